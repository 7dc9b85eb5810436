/*
 * Keeps byte strings, and a growable list of them, behind the host's IORXString and
 * IORXStringArray interfaces. Text comes in as a C string, where null counts as empty, or as
 * pointer and length, which keeps embedded zero bytes. Searches and removals in the list turn
 * their argument into a string view and meet in the private Bytes methods, so the host-object,
 * std::string and C-string variants agree on what a match is. A search yields an index or
 * kORXNotFound, which the yes/no queries test for. Element access does not check its index, which
 * must be below count().
 */
#include "core/orxobsoletestringimp.h"

#include "core/smallstrings.h"
#include "core/stringutilities.h"

#include <algorithm>
#include <cstring>
#include <functional>

// The result is the caller's own pointer, null included, not a pointer to the stored copy.
const char* ORXObsoleteStringImp::assign(const char* text)
{
    text_.assign(text ? text : "");
    return text;
}

void ORXObsoleteStringImp::assignN(const char* text, int32_t length)
{
    // A negative length has to stop here: cast to size_t, -1 would become a huge size.
    if (!text || length <= 0) {
        text_.clear();
        return;
    }
    const auto size = static_cast<std::size_t>(length);
    // The host hands over the same attribute of row after row, mostly as
    // long as the row before: such a text is copied over the one held,
    // without the general replace.  (std::string::assign copies through a
    // temporary when the source lies inside the string itself.)
    const std::less<const char*> before;
    const char* held = text_.data();
    const bool inside = !before(text, held) && before(text, held + text_.size());
    // Example: "abcde" given "xyz" with length 3 becomes "xyzde" and is then cut to "xyz". A
    // longer text goes to assign, and so does a source inside the string, because memcpy must not
    // be given overlapping areas.
    if (size <= text_.size() && !inside) {
        std::memcpy(text_.data(), text, size);
        text_.resize(size);
        return;
    }
    text_.assign(text, size);
}

void ORXObsoleteStringImp::convert(Direction direction, wyn::ex::Encoding::Code encoding)
{
    // The result is built in a separate buffer, so text_ stays intact as the source while it is
    // read.
    std::string out;
    text_ = direction == Direction::ToEscaped ? wwjdEncode(out, text_, encoding)
                                              : wwjdDecode(out, text_, encoding);
}

ORXObsoleteStringArrayImp::ORXObsoleteStringArrayImp(const IORXStringArray& other)
{
    const uint32_t n = other.count();
    elements_.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        ORXObsoleteStringImp s;
        other.getElement(i, s);
        elements_.push_back(std::move(s));
    }
}

void ORXObsoleteStringArrayImp::appendString(const IORXString& text)
{
    elements_.emplace_back(std::string_view(text.data(), text.length()));
}

void ORXObsoleteStringArrayImp::append(const char* text)
{
    elements_.emplace_back(text ? text : "");
}

uint32_t ORXObsoleteStringArrayImp::getElement(uint32_t index, IORXString& out) const
{
    const ORXObsoleteStringImp& e = elements_[index];
    out.assignN(e.data(), static_cast<int32_t>(e.length()));
    return 0;
}

uint32_t ORXObsoleteStringArrayImp::setElement(uint32_t index, const IORXString& text)
{
    // Setting an element to its own text works, since assignN notices a source inside the held
    // string and leaves the copy to std::string.
    elements_[index].assignN(text.data(), static_cast<int32_t>(text.length()));
    return 0;
}

bool ORXObsoleteStringArrayImp::containsString(const IORXString& text) const
{
    return indexOfString(text) != kORXNotFound;
}

bool ORXObsoleteStringArrayImp::find(const char* text) const
{
    return indexOfBytes(text ? text : "") != kORXNotFound;
}

void ORXObsoleteStringArrayImp::appendSplit(const char* text, const char* separator)
{
    std::vector<std::string_view> pieces;
    // Only the first character of separator counts, so ", " splits at the comma; null and "" both
    // pass the zero character. The pieces are views into text and become copies only in the loop
    // below.
    splitStringView(text ? text : "", pieces, separator ? separator[0] : '\0');
    elements_.reserve(elements_.size() + pieces.size());
    for (std::string_view p : pieces)
        elements_.emplace_back(p);
}

void ORXObsoleteStringArrayImp::appendSplitText(const char* text, const char* delimiters)
{
    std::vector<std::string_view> tokens;
    splitTokens(text ? text : "", delimiters ? delimiters : "", tokens);
    for (std::string_view t : tokens)
        elements_.emplace_back(t);
}

uint32_t ORXObsoleteStringArrayImp::removeAllString(const IORXString& text)
{
    return removeAllBytes(std::string_view(text.data(), text.length()));
}

uint32_t ORXObsoleteStringArrayImp::removeAll(const char* text)
{
    return removeAllBytes(text ? text : "");
}

bool ORXObsoleteStringArrayImp::containsStringIgnoreCase(const IORXString& text) const
{
    return indexOfStringIgnoreCase(text) != kORXNotFound;
}

uint32_t ORXObsoleteStringArrayImp::indexOfString(const IORXString& text) const
{
    return indexOfBytes(std::string_view(text.data(), text.length()));
}

uint32_t ORXObsoleteStringArrayImp::indexOf(const std::string& text) const
{
    return indexOfBytes(text);
}

uint32_t ORXObsoleteStringArrayImp::indexOfStringIgnoreCase(const IORXString& text) const
{
    return indexOfBytesIgnoreCase(std::string_view(text.data(), text.length()));
}

uint32_t ORXObsoleteStringArrayImp::indexOfIgnoreCase(const std::string& text) const
{
    return indexOfBytesIgnoreCase(text);
}

uint32_t ORXObsoleteStringArrayImp::indexOfBytes(std::string_view text) const
{
    // Searching from the front gives the lowest index when the text occurs more than once.
    for (std::size_t i = 0; i < elements_.size(); ++i)
        if (elements_[i].view() == text)
            return static_cast<uint32_t>(i);
    return kORXNotFound;
}

uint32_t ORXObsoleteStringArrayImp::indexOfBytesIgnoreCase(std::string_view text) const
{
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        const std::string_view e = elements_[i].view();
        // equalsIgnoreCase gives 0 for a match. It takes one count for both texts, so the sizes
        // must agree first; otherwise "ab" could match the start of "abc".
        if (e.size() == text.size() && equalsIgnoreCase(e.data(), text.data(), e.size()) == 0)
            return static_cast<uint32_t>(i);
    }
    return kORXNotFound;
}

uint32_t ORXObsoleteStringArrayImp::removeAllBytes(std::string_view text)
{
    // The size is taken before erasing because the result is the difference: removing "a" from
    // {"a", "b", "a"} leaves {"b"} and returns 3 - 1 = 2. The remaining elements keep their order,
    // but their indexes move down.
    const std::size_t before = elements_.size();
    std::erase_if(elements_, [text](const ORXObsoleteStringImp& e) { return e.view() == text; });
    return static_cast<uint32_t>(before - elements_.size());
}
