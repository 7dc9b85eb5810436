/*
 * Converts each toolkit string to bytes in the toolkit's default encoding, keeping the order, and
 * hands the finished list to the base class, which copies it.
 */
#include "orx/orxustringarrayadaptor.h"

#include "wyn/ustringarray.h"

namespace {

std::vector<std::string> utf8Of(const wyn::ex::UStringArray& strings)
{
    std::vector<std::string> out;
    out.reserve(strings.size());
    for (const wyn::ex::UString& s : strings)
        out.push_back(s.getLossyConversion(wyn::ex::Encoding::Default));
    return out;
}

}  // namespace

ORXUStringArrayAdaptor::ORXUStringArrayAdaptor(const wyn::ex::UStringArray& strings)
    : ORXSimpleStringArray(utf8Of(strings))
{
}
