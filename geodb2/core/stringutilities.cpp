/*
 * Converts text between the escaped form and the toolkit's encodings, splits, joins and quotes
 * lists held in one text, and rebuilds a hashed text dictionary. The two escaped-text conversions
 * try the strict toolkit calls first and turn to lossy ones when these throw. quoteField doubles
 * quotes through replaceAll and nextQuotedToken halves them through the same function, so both
 * must keep to one quoting rule. The conversions, quoteField and replaceAll finish their result
 * before they write out, which may therefore be the input; splitString, splitQuotedString and the
 * joins clear out first, so there it must not hold the input.
 */
#include "core/stringutilities.h"

#include "core/smallstrings.h"

#include "wyn/escapedtext.h"
#include "wyn/exceptions.h"

#include <algorithm>
#include <cstring>
#include <limits>

using wyn::ex::Encoding;
using wyn::ex::TranscodingException;
using wyn::ex::UString;

namespace {

bool hasByteAbove7F(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
}

// The decoding of the part the ASCII decoder left, into the target.
std::string decodeRest(std::string_view rest, Encoding target)
{
    try {
        // Text with a byte above 0x7F goes to the toolkit's own decoder, pure ASCII through a
        // UString read as escaped text. A transcoding exception from either leads to the lossy
        // attempt below.
        if (hasByteAbove7F(rest))
            return wyn::ex::detail::wwjdDecode(rest, target);
        return UString(rest, Encoding::Escaped).getAsEncoding(target);
    } catch (const TranscodingException&) {
    }
    try {
        return UString::lossyFrom(rest, Encoding::Escaped).getLossyConversion(target);
    } catch (const TranscodingException&) {
        // Only an unknown target gets here: keep the text undecoded rather
        // than lose it.
        return std::string(rest);
    }
}

template <class Piece, class Text>
void splitPlain(Text text, std::vector<Piece>& out, char separator)
{
    out.clear();
    if (text.empty())
        return;
    if (separator == '\0')
        separator = '\x01';
    out.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), separator)) + 1);
    size_t start = 0;
    // With a comma as separator, "a,,b," gives "a", "", "b" and "". After the last separator start
    // equals the size, where find answers npos and substr an empty piece. There is one piece more
    // than there are separators, so the reservation above is exact.
    for (;;) {
        const size_t at = text.find(separator, start);
        if (at == Text::npos) {
            out.emplace_back(text.substr(start));
            return;
        }
        out.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// A conversion between the escaped form and the encoding of the code: the
// text as it is when that encoding is the escaped form itself, otherwise
// what `convert` makes of it in the resolved encoding.
template <class Convert>
std::string& convertUnlessEscaped(std::string& out, const std::string& text, int32_t code, Convert convert)
{
    // The code is resolved first, so that a system or file name code is judged by the concrete
    // encoding behind it.
    const Encoding encoding(resolveEncoding(code));
    if (encoding.code() == Encoding::Escaped) {
        out = text;
        return out;
    }
    out = convert(encoding);
    return out;
}

}  // namespace

std::string& wwjdDecode(std::string& out, const std::string& text, int32_t targetEncoding)
{
    return convertUnlessEscaped(out, text, targetEncoding, [&text](Encoding target) {
        std::string result;
        std::string_view rest(text);
        // The leading part that the ASCII decoder can handle goes straight into result, and the
        // count it returns is cut from rest. Only what is left, possibly nothing, takes the slower
        // way through decodeRest. For a target without 7-bit ASCII the whole text goes that way.
        if (target.supports7BitASCII())
            rest.remove_prefix(wyn::ex::detail::wwjdDecode_tryascii(rest, result));
        if (!rest.empty())
            result += decodeRest(rest, target);
        return result;
    });
}

std::string& wwjdEncode(std::string& out, const std::string& text, int32_t encoding)
{
    return convertUnlessEscaped(out, text, encoding, [&text](Encoding source) {
        // Each attempt gives up more than the one before: a strict reading, then one with invalid
        // bytes replaced, and, when even that throws, a lossy reading of the same bytes in the
        // default encoding.
        try {
            return UString(text, source).getAsEncoding(Encoding::Escaped);
        } catch (const TranscodingException&) {
        }
        try {
            return UString::lossyFrom(text, source).getAsEncoding(Encoding::Escaped);
        } catch (const TranscodingException&) {
            return UString::lossyFrom(text, Encoding::Default).getAsEncoding(Encoding::Escaped);
        }
    });
}

std::string narrow(const UString& text, Encoding encoding)
{
    return text.getLossyConversion(encoding);
}

std::string narrow(std::u16string_view text, Encoding encoding)
{
    return UString(text).getLossyConversion(encoding);
}

UString widen(std::string_view bytes, Encoding encoding)
{
    return UString::lossyFrom(bytes, encoding);
}

void splitString(const std::string& text, std::vector<std::string>& out, char separator)
{
    splitPlain(std::string_view(text), out, separator);
}

void splitStringView(std::string_view text, std::vector<std::string_view>& out, char separator)
{
    splitPlain(text, out, separator);
}

// Adds to what out already holds instead of clearing it. The tokens are views into text, which
// must outlive them. With comma and blank as delimiters, " a,, b" gives "a" and "b"; with no
// delimiters a non-empty text is a single token.
void splitTokens(std::string_view text, std::string_view delimiters, std::vector<std::string_view>& out)
{
    size_t pos = 0;
    for (;;) {
        pos = text.find_first_not_of(delimiters, pos);
        if (pos == std::string_view::npos)
            return;
        size_t end = text.find_first_of(delimiters, pos);
        if (end == std::string_view::npos)
            end = text.size();
        out.push_back(text.substr(pos, end - pos));
        pos = end;
    }
}

void splitQuotedString(const std::string& text, std::vector<std::string>& out, char separator)
{
    out.clear();
    if (text.empty())
        return;
    // The count stops at the first NUL byte and includes separators between quotes. It only sizes
    // the reservation; the loop below still reads the whole text.
    const char* nul = static_cast<const char*>(std::memchr(text.data(), '\0', text.size()));
    const auto counted =
        std::string_view(text.data(), nul ? static_cast<size_t>(nul - text.data()) : text.size());
    out.reserve(static_cast<size_t>(std::count(counted.begin(), counted.end(), separator)) + 1);
    uint32_t position = 0;
    std::string token;
    while (nextQuotedToken(text, position, token, separator))
        out.push_back(token);
}

bool nextQuotedToken(const std::string& text, uint32_t& position, std::string& token, char separator)
{
    token.clear();
    // Positions are 32-bit; a longer text has no fields.
    if (text.size() >= std::numeric_limits<uint32_t>::max() - 2)
        return false;
    // Under the limit just tested, neither n + 1 nor i + 2 further down can wrap around.
    const auto n = static_cast<uint32_t>(text.size());
    const uint32_t p = position;
    if (p > n)
        return false;
    // Reached after a trailing separator: in "a," the first field leaves position at 2, which
    // equals n and yields one last empty field. Moving on to n + 1 makes the next call answer
    // false. An empty text would also yield one empty field here, which is why splitQuotedString
    // returns early for it.
    if (p == n) {
        position = n + 1;
        return true;
    }
    if (text == "\"") {
        // The lone quote is the only field: no empty one after it.
        token = text;
        position = n + 1;
        return true;
    }
    // A quote opens a quoted field only as its first character; further in, it is ordinary text,
    // so a"b stays as it is. When no separator is left, end is n and position becomes n + 1, which
    // ends the split.
    if (text[p] != '"') {
        const size_t at = text.find(separator, p);
        const uint32_t end = at == std::string::npos ? n : static_cast<uint32_t>(at);
        token.assign(text, p, end - p);
        position = end + 1;
        return true;
    }
    // Take the text "a""b",c with its quotes at 0, 2, 3 and 5. The pair at 2 and 3 is skipped as a
    // doubled quote, and the scan stops at 5. The field a""b becomes the token a"b, and position
    // moves to 7, the start of c. A separator between the quotes is passed over like other
    // characters.
    uint32_t i = p + 1;
    while (i < n) {
        if (text[i] == '"') {
            if (i + 1 < n && text[i + 1] == '"') {
                i += 2;
                continue;
            }
            break;
        }
        ++i;
    }
    const std::string field = text.substr(p + 1, i - (p + 1));
    replaceAll(token, field, "\"\"", "\"");
    // Past the closing quote and the separator behind it; without a closing
    // quote the field took the rest of the text and the split ends.
    position = i < n ? i + 2 : n + 1;
    return true;
}

void joinStrings(const std::vector<std::string>& items, std::string& out, const char* separator,
                 bool skipEmpty)
{
    const std::string_view sep(separator ? separator : "");
    out.clear();
    size_t total = 0;
    for (const auto& item : items)
        total += item.size() + sep.size();
    out.reserve(total);
    for (size_t i = 0; i < items.size(); ++i) {
        // Only non-empty items are appended in this mode, so a non-empty out means that an item
        // came before and a separator is due. The items "", "a", "", "b" give "a,b" here, but
        // ",a,,b" when empty ones are kept.
        if (skipEmpty) {
            if (items[i].empty())
                continue;
            if (!out.empty())
                out += sep;
        } else if (i > 0) {
            out += sep;
        }
        out += items[i];
    }
}

void joinQuoted(const std::vector<std::string>& items, std::string& out, char separator, const char* quote)
{
    out.clear();
    size_t total = 0;
    for (const auto& item : items)
        total += 2 * item.size() + 1;
    out.reserve(total);
    std::string quoted;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += separator;
        out += quoteField(quoted, items[i], separator, false, quote);
    }
}

std::string& quoteField(std::string& out, const std::string& item, char separator, bool force,
                        const char* quote)
{
    // An empty item stays unquoted unless forced. With a double quote as quote, a b"c becomes "a
    // b""c". The argument only sets the text put around the item: the character that gets doubled
    // is the double quote whatever is passed, and null puts nothing around.
    const bool needsQuotes = force || item.find('"') != std::string::npos ||
                             item.find(' ') != std::string::npos || item.find(separator) != std::string::npos;
    if (!needsQuotes) {
        out = item;
        return out;
    }
    const std::string_view q(quote ? quote : "");
    std::string doubled;
    replaceAll(doubled, item, "\"", "\"\"");
    std::string result;
    result.reserve(doubled.size() + 2 * q.size());
    result += q;
    result += doubled;
    result += q;
    out = std::move(result);
    return out;
}

std::string& replaceAll(std::string& out, const std::string& source, const std::string& search,
                        const std::string& replacement)
{
    // An empty search matches without advancing, so the loops below would never end.
    if (search.empty()) {
        out = source;
        return out;
    }
    std::string result;
    // Equal lengths allow overwriting in place; otherwise the parts between matches are copied one
    // after another. Both ways go on behind the match, so a replacement is not searched again:
    // replacing "aa" by "b" in "aaa" gives "ba".
    if (search.size() == replacement.size()) {
        result = source;
        for (size_t at = result.find(search); at != std::string::npos;
             at = result.find(search, at + search.size()))
            result.replace(at, search.size(), replacement);
    } else {
        size_t start = 0;
        for (size_t at = source.find(search); at != std::string::npos; at = source.find(search, start)) {
            result.append(source, start, at - start);
            result += replacement;
            start = at + search.size();
        }
        result.append(source, start, std::string::npos);
    }
    out = std::move(result);
    return out;
}

UString& trimCharacters(UString& out, const UString& text, const std::string& characters, int32_t mode)
{
    const std::u16string_view t = text.utf16();
    // The cast makes a listed byte such as 0xE9 match the code unit 0x00E9 instead of a
    // sign-extended value.
    auto listed = [&](char16_t c) {
        return std::any_of(characters.begin(), characters.end(),
                           [c](char b) { return c == static_cast<unsigned char>(b); });
    };
    if (t.empty() || mode < 1 || mode > 3) {
        out = text;
        return out;
    }
    size_t begin = 0;
    size_t end = t.size();
    // If every character is listed, begin reaches end in the first loop, the second stops at once
    // and the result is empty.
    if (mode & 1)
        while (begin < end && listed(t[begin]))
            ++begin;
    if (mode & 2)
        while (end > begin && listed(t[end - 1]))
            --end;
    out = UString(t.substr(begin, end - begin));
    return out;
}

void fillRepeated(void* destination, const void* element, std::size_t elementSize, std::size_t count)
{
    // Dividing finds out whether elementSize * count would overflow without computing it. Such a
    // request writes nothing.
    if (!destination || !element || elementSize == 0 || count == 0 ||
        count > std::numeric_limits<std::size_t>::max() / elementSize)
        return;
    auto* dst = static_cast<unsigned char*>(destination);
    const std::size_t total = elementSize * count;
    // The first copy uses memmove because the element may lie inside the destination. After it the
    // filled part doubles with each step: 5 elements of 4 bytes grow from 4 to 8, 16 and 20 bytes.
    // A chunk is never longer than the filled part, so the ranges given to memcpy do not overlap.
    std::memmove(dst, element, elementSize);
    std::size_t filled = elementSize;
    while (filled < total) {
        const std::size_t chunk = std::min(filled, total - filled);
        std::memcpy(dst + filled, dst, chunk);
        filled += chunk;
    }
}

uint64_t textDictionaryHash(const UString& key)
{
    // rehashTextDictionary derives an entry's slot from this value, so code that probes the slots
    // must use the same hash.
    uint64_t h = 14695981039346656037ull;
    for (const char c : key.rawData()) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

void rehashTextDictionary(TextDictionary& dictionary, uint32_t slotCount)
{
    if (slotCount <= dictionary.live)
        return;
    // Allocated before the swap, so a failed allocation leaves the dictionary as it was. After the
    // swap, old holds the former slots.
    std::vector<TextDictionarySlot> old(slotCount);
    old.swap(dictionary.slots);
    uint32_t live = 0;
    for (auto& entry : old) {
        if (entry.state != TextDictionarySlot::Live)
            continue;
        size_t i = textDictionaryHash(entry.key) % slotCount;
        // Probes slot by slot, wrapping at the end; slotCount exceeds the live count, so a free
        // slot turns up. Of two live entries with equal keys the first one moved stays and the
        // other is dropped, which is why live is counted anew.
        for (;; i = (i + 1) % slotCount) {
            TextDictionarySlot& slot = dictionary.slots[i];
            if (slot.state == TextDictionarySlot::Live) {
                if (slot.key == entry.key)
                    break;
                continue;
            }
            if (slot.state == TextDictionarySlot::Deleted)
                continue;
            slot.key = entry.key;
            slot.value = entry.value;
            slot.state = TextDictionarySlot::Live;
            ++live;
            break;
        }
    }
    dictionary.live = live;
    const float threshold = static_cast<float>(slotCount) * dictionary.maxLoad;
    // 16 slots at a load of 0.7 give 11.2, stored as 11. The upper bound keeps the conversion
    // within uint32_t, beyond which its result would be undefined; values outside the range, and
    // NaN, give 0.
    dictionary.threshold = threshold > 0 && threshold < 4294967040.0f ? static_cast<uint32_t>(threshold) : 0;
    dictionary.deleted = 0;
}
