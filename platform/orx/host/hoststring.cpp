/*
 * Copies string arrays between the interface form, the host's own array and plain vectors. Arrays
 * of any class are read through count and getElement, one element at a time; the member toVector
 * reads its own items directly. Each result holds its own texts.
 */
#include "orx/host/hoststring.h"

namespace orxhost {

HostStringArray::HostStringArray(std::initializer_list<std::string_view> items)
{
    items_.reserve(items.size());
    for (std::string_view s : items)
        items_.emplace_back(s);
}

HostStringArray::HostStringArray(const IORXStringArray& other)
{
    const uint32_t n = other.count();
    items_.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        // A fresh text for each element, since it is moved from below.
        ORXSimpleString s;
        other.getElement(i, s);
        items_.push_back(std::move(s));
    }
}

std::vector<std::string> HostStringArray::toVector() const
{
    std::vector<std::string> out;
    out.reserve(items_.size());
    for (const ORXSimpleString& s : items_)
        out.push_back(s.str());
    return out;
}

std::vector<std::string> toVector(const IORXStringArray& array)
{
    std::vector<std::string> out;
    out.reserve(array.count());
    for (uint32_t i = 0; i < array.count(); ++i) {
        HostString s;
        array.getElement(i, s);
        out.push_back(s.str());
    }
    return out;
}

}  // namespace orxhost
