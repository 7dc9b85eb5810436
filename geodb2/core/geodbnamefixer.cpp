/*
 * Turns a wanted name into one its target accepts. legalizeName drives the work: it lets exempt
 * names through, reuses a remembered answer, then cuts, changes case, replaces forbidden
 * characters and finally numbers the name until it collides with nothing. The flags choose which
 * of these rules apply. All state sits in the NameFixer passed in, and with remember set each call
 * can add to it, so results depend on the order of calls. Lengths count code points, not UTF-16
 * units.
 */
#include "core/geodbnamefixer.h"

#include "wyn/uregex.h"

#include <algorithm>
#include <cstdio>

namespace {

using wyn::ex::UString;

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The first code point as a text of its own, and the rest.
std::pair<UString, UString> splitFirst(const UString& name)
{
    // The name must not be empty, or the second substr would throw; convertNameCase returns early
    // for that case. A leading high surrogate takes its partner along, so the pair is not split.
    const std::u16string_view text = name.utf16();
    const size_t length = text.size() >= 2 && text[0] >= 0xD800 && text[0] <= 0xDBFF ? 2 : 1;
    return {UString(text.substr(0, length)), UString(text.substr(length))};
}

// Parameter references such as $(NAME) keep their form.
bool isParameterReference(const UString& name)
{
    static const wyn::ex::URegex pattern(UString("^$\\(.*\\)"));
    return pattern.matches(name);
}

// Reads one code point and moves i past it; i must be inside the text. The pair D83D DE00 gives
// 0x10000 + 0xF400 + 0x200 = 0x1F600 and moves i by two. An unpaired surrogate is returned as it
// is and counts as one.
char32_t codePointAt(std::u16string_view text, size_t& i)
{
    char32_t c = text[i++];
    if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    return c;
}

UString replaceForbidden(const UString& name, const std::vector<char32_t>& forbidden, char16_t replacement)
{
    const std::u16string_view text = name.utf16();
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        const char32_t c = codePointAt(text, i);
        // A forbidden code point becomes one replacement even if it took two units, so the number
        // of code points, and with it a length limit already applied, stays the same.
        if (std::find(forbidden.begin(), forbidden.end(), c) != forbidden.end())
            out += replacement;
        else
            out.append(text.substr(start, i - start));
    }
    return UString::fromUtf16(std::move(out));
}

// Stands in for the set of any rule that is switched off; static because callers hold references
// to it.
const UStringSet& emptySet()
{
    static const UStringSet set = makeUStringSet(5);
    return set;
}

}  // namespace

// Works on the exact text. Ignoring case is done by folding keys before they are stored or looked
// up, so both sides must fold alike.
uint64_t hashUString(const UString& key)
{
    return fnv1a64(key.rawData());
}

bool equalUString(const UString& a, const UString& b)
{
    return a == b;
}

UStringSet makeUStringSet(uint32_t size)
{
    return UStringSet(hashUString, size, equalUString);
}

NameFixer::NameFixer()
    : reserved(makeUStringSet()), exempt(makeUStringSet()), taken(makeUStringSet()), used(makeUStringSet()),
      mapping(hashUString, 17, equalUString)
{
}

uint32_t codePointCount(const UString& text)
{
    const std::u16string_view units = text.utf16();
    uint32_t count = 0;
    for (size_t i = 0; i < units.size(); ++count)
        codePointAt(units, i);
    return count;
}

UString truncateCodePoints(const UString& text, uint32_t count)
{
    // Stepping by code points keeps a surrogate pair whole at the cut. A shorter text comes back
    // complete.
    const std::u16string_view units = text.utf16();
    size_t i = 0;
    for (uint32_t n = 0; n < count && i < units.size(); ++n)
        codePointAt(units, i);
    return UString(units.substr(0, i));
}

UString convertNameCase(UString name, uint32_t caseMode, uint32_t maximumLength)
{
    if (name.empty())
        return name;
    auto [first, rest] = splitFirst(name);
    // Modes 0 to 4 and unknown modes finish in this switch. The others go on below, where a prefix
    // may lengthen the name and maximumLength comes into play.
    switch (caseMode) {
    case kCaseUpper: return name.toUpper();
    case kCaseLower: return name.toLower();
    case kCaseFirstLower: return first.toLower() != first ? first.toLower() + rest : name;
    case kCaseFirstUpper: return first.toUpper() != first ? first.toUpper() + rest : name;
    case kCaseLetterFirst:
    case kCaseUpperLetterFirst:
    case kCaseLowerLetterFirst:
    case kCaseNoLeadingDigit: break;
    default: return name;
    }
    if (caseMode == kCaseUpperLetterFirst)
        name = name.toUpper();
    else if (caseMode == kCaseLowerLetterFirst)
        name = name.toLower();
    if (isParameterReference(name))
        return name;
    const char16_t c = name.utf16()[0];
    if (caseMode == kCaseNoLeadingDigit) {
        if (isDigit(c))
            name = UString("_") + name;
    } else if (!isAsciiLetter(c)) {
        name = UString(caseMode == kCaseLowerLetterFirst ? "q_" : "Q_") + name;
    }
    // The cut takes from the end, so the prefix survives: "1road" in mode 6 becomes "Q_1ROAD", and
    // with a limit of 6 "Q_1ROA".
    return maximumLength ? truncateCodePoints(name, maximumLength) : name;
}

UString makeUniqueName(UString base, uint32_t maximumLength, bool caseSensitive, const UString& asked,
                       const UStringSet& taken, const UStringSet& used, const UStringSet& reserved)
{
    UString candidate = base;
    for (uint32_t counter = 0;; ++counter) {
        const UString key = caseSensitive ? candidate : candidate.foldCase();
        // The asked name itself may stay although it is in taken, but not if it is in used or
        // reserved. Reserved names are compared folded even when caseSensitive is set.
        const bool collides = used.contains(key) || (candidate != asked && taken.contains(key)) ||
                              (!reserved.empty() && reserved.contains(candidate.foldCase()));
        if (!collides)
            return candidate;
        char digits[16];
        std::snprintf(digits, sizeof digits, "%02u", counter);
        const UString suffix(digits);
        const uint32_t suffixLength = static_cast<uint32_t>(suffix.length());
        // No room for the number: an empty name is the failure result, which the caller must
        // expect.
        if (suffixLength > 10 || (maximumLength && suffixLength > maximumLength))
            return UString();
        // The base stays cut for later rounds. With limit 5, "road" gives "roa00" to "roa99", then
        // "ro100". The first candidate is not cut here, so the base must already fit.
        if (maximumLength && codePointCount(base) + suffixLength > maximumLength)
            base = truncateCodePoints(base, maximumLength - suffixLength);
        candidate = base + suffix;
    }
}

UString legalizeName(NameFixer& fixer, UString name, uint32_t flags)
{
    if (fixer.exempt.contains(name))
        return name;
    const bool useMapping = fixer.remember && (flags & kFixMapping);
    // Without this the second request for a name would find its own earlier result in used and get
    // a number.
    if (useMapping)
        if (const UString* known = fixer.mapping.lookup(name))
            return *known;

    uint32_t limit = (flags & kFixLength) ? fixer.maximumLength : 0;
    const bool dotForbidden =
        std::find(fixer.forbidden.begin(), fixer.forbidden.end(), U'.') != fixer.forbidden.end();
    const size_t dot = name.find(u'.');
    // The qualifier is added to the limit: "db.roads" with a maximum of 5 may have 3 + 5 = 8 code
    // points. A forbidden dot will be replaced and so separates nothing.
    if (limit && !fixer.wholeNameLength && !dotForbidden && dot != UString::npos)
        limit += codePointCount(name.substr(0, dot + 1));

    UString work = limit ? truncateCodePoints(name, limit) : name;
    if (flags & kFixCase)
        work = convertNameCase(work, fixer.caseMode, limit);
    if ((flags & kFixForbidden) && !fixer.forbidden.empty())
        work = replaceForbidden(work, fixer.forbidden, fixer.replacement);

    const UString result = makeUniqueName(
        work, limit, fixer.caseSensitive, name, (flags & kFixTaken) ? fixer.taken : emptySet(),
        (flags & kFixUnique) ? fixer.used : emptySet(), (flags & kFixReserved) ? fixer.reserved : emptySet());
    if (fixer.remember) {
        if (flags & kFixMapping)
            fixer.mapping.set(name, result);
        // Folded just as makeUniqueName folds its lookup key, or the name would not be found
        // again. The 1 is a filler value.
        if (flags & kFixUnique)
            fixer.used.insert(fixer.caseSensitive ? result : result.foldCase(), 1);
    }
    return result;
}
