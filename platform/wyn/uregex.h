#pragma once
// Regular expressions of the toolkit, over ICU.
//
// URegex takes ICU's syntax, with one difference kept from the toolkit's
// older dialect: '$' is the end-of-text anchor only at the end of the
// pattern, of a group or of an alternative (before ')' or '|'); anywhere
// else it is a literal dollar sign, so "^$\(.*\)" matches "$(name)".
// An anchor '$' matches only at the very end of the text.
//
// ObsoleteRegexp is the older dialect: '.', '[...]', '*', '+', '?', '|',
// '(...)', '^', '$' and '\' escapes as above, but no repetition counts, so
// '{' and '}' are ordinary characters ("^geodb_text{[0-9]+}." matches
// "geodb_text{12}.x").  It matches narrow texts byte by byte (each byte is
// one character) and toolkit strings code unit by code unit.

#include "wyn/ustring.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace wyn::ex {

namespace detail {
class CompiledPattern;
}

// Where a match lies and what its groups captured (group 0 is the match).
struct RegexMatch {
    struct Group {
        bool matched = false;
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    std::vector<Group> groups;

    std::size_t begin() const { return groups.empty() ? 0 : groups[0].begin; }
    std::size_t end() const { return groups.empty() ? 0 : groups[0].end; }
};

enum RegexFlags : uint32_t {
    RegexNone = 0,
    RegexCaseInsensitive = 1,  // Unicode case-insensitive matching
    RegexDotAll = 2,           // '.' also matches line ends
};

class URegex {
public:
    // Throws RegexException when the pattern does not compile.
    explicit URegex(const UString& pattern, uint32_t flags = RegexNone);
    ~URegex();
    URegex(URegex&&) noexcept;
    URegex& operator=(URegex&&) noexcept;

    // True when the pattern matches the whole text.
    bool matches(const UString& text, RegexMatch* match = nullptr) const;
    // True when the pattern matches somewhere at or after `from`.
    bool find(const UString& text, RegexMatch* match = nullptr, std::size_t from = 0) const;
    // The text of group i of a match over `text`; empty when it took no part.
    static UString group(const UString& text, const RegexMatch& match, std::size_t i);

private:
    std::unique_ptr<detail::CompiledPattern> pattern_;
};

class ObsoleteRegexp {
public:
    // Throws RegexException when the pattern does not compile.
    explicit ObsoleteRegexp(std::string_view pattern);
    ~ObsoleteRegexp();
    ObsoleteRegexp(ObsoleteRegexp&&) noexcept;
    ObsoleteRegexp& operator=(ObsoleteRegexp&&) noexcept;

    // Byte positions for narrow texts, code unit positions for UString.
    bool matches(std::string_view text, RegexMatch* match = nullptr) const;
    bool find(std::string_view text, RegexMatch* match = nullptr, std::size_t from = 0) const;
    bool matches(const char* text, RegexMatch* match = nullptr) const
    {
        return matches(std::string_view(text ? text : ""), match);
    }
    bool find(const char* text, RegexMatch* match = nullptr, std::size_t from = 0) const
    {
        return find(std::string_view(text ? text : ""), match, from);
    }
    bool matches(const UString& text, RegexMatch* match = nullptr) const;
    bool find(const UString& text, RegexMatch* match = nullptr, std::size_t from = 0) const;

private:
    std::unique_ptr<detail::CompiledPattern> pattern_;
};

}  // namespace wyn::ex
