/*
 * Compiles and runs two regular expression dialects on ICU. Both classes pass their pattern
 * through translate, which rewrites it into ICU syntax, and hold the result as a CompiledPattern.
 * Their matches then go through CompiledPattern::run, which works on UTF-16 units. Narrow text is
 * first widened one byte to one unit, so positions in the result are byte offsets there and code
 * unit offsets for UString.
 */
#include "wyn/uregex.h"

#include "wyn/exceptions.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <string>

namespace wyn::ex {

namespace detail {

// An ICU pattern is immutable and may be shared by threads; each match
// makes its own matcher.
class CompiledPattern {
public:
    CompiledPattern(const std::u16string& icuPattern, uint32_t flags)
    {
        // The flags are mapped one by one, so bits other than these two have no effect.
        uint32_t icuFlags = 0;
        if (flags & RegexCaseInsensitive)
            icuFlags |= UREGEX_CASE_INSENSITIVE;
        if (flags & RegexDotAll)
            icuFlags |= UREGEX_DOTALL;
        UParseError parseError{};
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString source(false, icuPattern.data(), static_cast<int32_t>(icuPattern.size()));
        pattern_.reset(icu::RegexPattern::compile(source, icuFlags, parseError, status));
        // The reported offset refers to the translated pattern, which may be longer than the one
        // the caller wrote.
        if (U_FAILURE(status) || !pattern_)
            throw RegexException("invalid regular expression at offset " + std::to_string(parseError.offset) +
                                 ": " + u_errorName(status));
    }

    // With `whole` set, `from` is only range-checked and the match must cover the full text. False
    // stands for no match, a `from` past the end and an ICU failure alike, and leaves *match as it
    // was.
    bool run(std::u16string_view text, bool whole, size_t from, RegexMatch* match) const
    {
        // A `from` equal to the length is allowed, since a pattern such as "a*" can match the
        // empty text there.
        if (from > text.size())
            return false;
        // Aliasing the caller's buffer avoids a copy; the matcher lives only
        // for this call.
        const icu::UnicodeString subject(false, text.data(), static_cast<int32_t>(text.size()));
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> m(pattern_->matcher(subject, status));
        if (U_FAILURE(status))
            return false;
        bool found;
        if (whole) {
            found = m->matches(status);
        } else {
            found = m->find(static_cast<int64_t>(from), status);
        }
        if (U_FAILURE(status) || !found)
            return false;
        if (match) {
            // groupCount() leaves out group 0, hence the extra entry.
            match->groups.assign(static_cast<size_t>(m->groupCount()) + 1, {});
            for (int32_t g = 0; g <= m->groupCount(); ++g) {
                const int32_t b = m->start(g, status);
                const int32_t e = m->end(g, status);
                // ICU gives -1 for a group that took no part; its entry then keeps matched ==
                // false.
                if (U_SUCCESS(status) && b >= 0)
                    match->groups[static_cast<size_t>(g)] = {true, static_cast<size_t>(b),
                                                             static_cast<size_t>(e)};
                status = U_ZERO_ERROR;
            }
        }
        return true;
    }

private:
    std::unique_ptr<icu::RegexPattern> pattern_;
};

}  // namespace detail

namespace {

// True when the '$' at pattern[i] ends the pattern, a group or an
// alternative, and is therefore an anchor.
template <class Char>
bool isAnchorDollar(std::basic_string_view<Char> pattern, size_t i)
{
    return i + 1 == pattern.size() || pattern[i + 1] == Char(')') || pattern[i + 1] == Char('|');
}

// Rewrites the toolkit dialect into ICU syntax.  In a bracket expression
// nothing is rewritten for URegex; for the older dialect '[', '&' and '\'
// are literal there and get escaped.
template <class Char>
std::u16string translate(std::basic_string_view<Char> pattern, bool obsolete)
{
    std::u16string out;
    out.reserve(pattern.size() + 8);
    bool inBracket = false;
    size_t bracketStart = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Goes through the unsigned type first: a signed char holding byte 0xE9 would otherwise
        // widen to 0xFFE9 instead of 0x00E9.
        const auto c = static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(pattern[i]));
        if (inBracket) {
            // A ']' first in the set (after '[' or "[^") is a member.
            const bool first =
                i == bracketStart + 1 || (i == bracketStart + 2 && pattern[bracketStart + 1] == Char('^'));
            if (c == u']' && !first) {
                inBracket = false;
                out += c;
            } else if (obsolete && (c == u'[' || c == u'&' || c == u'\\' || c == u']')) {
                // A ']' that comes first in the set arrives here too: "[]a]" becomes "[\]a]".
                out += u'\\';
                out += c;
            } else if (!obsolete && c == u'\\' && i + 1 < pattern.size()) {
                // Copied as a pair so that an escaped ']' does not end the set.
                out += c;
                out += static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(pattern[++i]));
            } else {
                out += c;
            }
            continue;
        }
        // The escaped character is copied without being examined, so "\$" and "\[" keep their
        // meaning. A lone backslash at the end falls through to the last branch.
        if (c == u'\\' && i + 1 < pattern.size()) {
            out += c;
            out += static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(pattern[++i]));
        } else if (c == u'[') {
            inBracket = true;
            bracketStart = i;
            out += c;
        } else if (c == u'$') {
            // ICU's own '$' would also match before a final line break, while \z does not.
            // "a$|b$c" becomes "a\z|b\$c".
            out += isAnchorDollar(pattern, i) ? u"\\z" : u"\\$";
        } else if (obsolete && (c == u'{' || c == u'}')) {
            out += u'\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

std::u16string latin1Units(std::string_view bytes)
{
    std::u16string out(bytes.size(), u'\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        out[i] = static_cast<unsigned char>(bytes[i]);
    return out;
}

}  // namespace

URegex::URegex(const UString& pattern, uint32_t flags)
    : pattern_(std::make_unique<detail::CompiledPattern>(translate(pattern.utf16(), false), flags))
{
}

// Defined here rather than in the header because destroying the unique_ptr needs the complete
// CompiledPattern.
URegex::~URegex() = default;
// A moved-from object holds no pattern; it may be destroyed or assigned to, but not matched with.
URegex::URegex(URegex&&) noexcept = default;
URegex& URegex::operator=(URegex&&) noexcept = default;

bool URegex::matches(const UString& text, RegexMatch* match) const
{
    return pattern_->run(text.utf16(), true, 0, match);
}

bool URegex::find(const UString& text, RegexMatch* match, std::size_t from) const
{
    return pattern_->run(text.utf16(), false, from, match);
}

// `text` must be the one the match was made on, as the stored positions are applied to it
// directly. An unmatched group and one that captured nothing both give an empty string.
UString URegex::group(const UString& text, const RegexMatch& match, std::size_t i)
{
    if (i >= match.groups.size() || !match.groups[i].matched)
        return {};
    const auto& g = match.groups[i];
    return text.substr(g.begin, g.end - g.begin);
}

ObsoleteRegexp::ObsoleteRegexp(std::string_view pattern)
    : pattern_(std::make_unique<detail::CompiledPattern>(translate(pattern, true), RegexNone))
{
}

ObsoleteRegexp::~ObsoleteRegexp() = default;
ObsoleteRegexp::ObsoleteRegexp(ObsoleteRegexp&&) noexcept = default;
ObsoleteRegexp& ObsoleteRegexp::operator=(ObsoleteRegexp&&) noexcept = default;

bool ObsoleteRegexp::matches(std::string_view text, RegexMatch* match) const
{
    return pattern_->run(latin1Units(text), true, 0, match);
}

bool ObsoleteRegexp::find(std::string_view text, RegexMatch* match, std::size_t from) const
{
    return pattern_->run(latin1Units(text), false, from, match);
}

bool ObsoleteRegexp::matches(const UString& text, RegexMatch* match) const
{
    return pattern_->run(text.utf16(), true, 0, match);
}

// The pattern was widened byte by byte, so a byte above 0x7F in it stands for the character U+0080
// to U+00FF of the same number, also when the text is a UString.
bool ObsoleteRegexp::find(const UString& text, RegexMatch* match, std::size_t from) const
{
    return pattern_->run(text.utf16(), false, from, match);
}

}  // namespace wyn::ex
