// Makes names obey the rules of their target: a case convention, a maximum
// length, forbidden characters, reserved and taken names, and uniqueness
// among the names already given out, which the fixer can remember.
#pragma once

#include "core/orxtvalhashdictionary.h"
#include "wyn/ustring.h"

#include <cstdint>
#include <vector>

using UStringSet = ORXTValHashDictionary<wyn::ex::UString, uint8_t>;
using UStringMap = ORXTValHashDictionary<wyn::ex::UString, wyn::ex::UString>;

uint64_t hashUString(const wyn::ex::UString& key);
bool equalUString(const wyn::ex::UString& a, const wyn::ex::UString& b);
UStringSet makeUStringSet(uint32_t size = 17);

// Case modes.
enum NameCaseMode : uint32_t {
    kCaseUpper = 0,
    kCaseLower = 1,
    kCaseUnchanged = 2,
    kCaseFirstLower = 3,
    kCaseFirstUpper = 4,
    kCaseLetterFirst = 5,       // "Q_" before a name that does not begin with an ASCII letter
    kCaseUpperLetterFirst = 6,  // upper case, then as 5
    kCaseLowerLetterFirst = 7,  // lower case, then "q_" as 5
    kCaseNoLeadingDigit = 8,    // "_" before a name that begins with a digit
};

// Request flags of legalizeName.
enum NameFixFlags : uint32_t {
    kFixLength = 0x01,
    kFixForbidden = 0x02,
    kFixCase = 0x04,
    kFixUnique = 0x08,
    kFixTaken = 0x10,
    kFixReserved = 0x20,
    kFixMapping = 0x40,
};

struct NameFixer {
    NameFixer();

    uint32_t caseMode = kCaseUnchanged;
    uint32_t maximumLength = 0;   // in code points; 0 = no limit
    bool wholeNameLength = true;  // false: the part up to the first "." does not count
    bool remember = false;
    bool caseSensitive = false;
    char16_t replacement = u'_';
    std::vector<char32_t> forbidden;
    UStringSet reserved;  // case-folded
    UStringSet exempt;
    UStringSet taken;
    UStringSet used;
    UStringMap mapping;
};

wyn::ex::UString legalizeName(NameFixer& fixer, wyn::ex::UString name, uint32_t flags);
wyn::ex::UString convertNameCase(wyn::ex::UString name, uint32_t caseMode, uint32_t maximumLength);
// The first candidate of base, base00, base01, ... that collides with none of
// the sets; empty when the numbering runs out of room.
wyn::ex::UString makeUniqueName(wyn::ex::UString base, uint32_t maximumLength, bool caseSensitive,
                                const wyn::ex::UString& asked, const UStringSet& taken,
                                const UStringSet& used, const UStringSet& reserved);

// The first `count` code points of the text.
wyn::ex::UString truncateCodePoints(const wyn::ex::UString& text, uint32_t count);
[[nodiscard]] uint32_t codePointCount(const wyn::ex::UString& text);
