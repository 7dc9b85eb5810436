// The name fixer: case modes, lengths, forbidden characters and uniqueness.
#include "core/geodbnamefixer.h"

#include <gtest/gtest.h>

namespace {

using wyn::ex::UString;

std::string fix(NameFixer& fixer, const char* name, uint32_t flags)
{
    return legalizeName(fixer, UString(name), flags).toUtf8();
}

TEST(NameFixer, CaseModes)
{
    struct Case {
        const char* name;
        uint32_t mode;
        uint32_t length;
        const char* result;
    } cases[] = {
        {"MixedCase", kCaseUpper, 0, "MIXEDCASE"},
        {"MixedCase", kCaseLower, 0, "mixedcase"},
        {"MixedCase", kCaseUnchanged, 0, "MixedCase"},
        {"MixedCase", 9, 0, "MixedCase"},
        {"MixedCase", kCaseFirstLower, 0, "mixedCase"},
        {"mixedCase", kCaseFirstUpper, 0, "MixedCase"},
        {"3d", kCaseFirstUpper, 0, "3d"},
        {"\xc3\xa9t\xc3\xa9", kCaseFirstUpper, 0, "\xc3\x89t\xc3\xa9"},
        {"3dModel", kCaseLetterFirst, 0, "Q_3dModel"},
        {"Model", kCaseLetterFirst, 0, "Model"},
        {"\xc3\xa9t\xc3\xa9", kCaseLetterFirst, 0, "Q_\xc3\xa9t\xc3\xa9"},
        {"12345", kCaseLetterFirst, 5, "Q_123"},
        {"abc", kCaseUpperLetterFirst, 0, "ABC"},
        {"_abc", kCaseUpperLetterFirst, 0, "Q__ABC"},
        {"Texture", kCaseLowerLetterFirst, 0, "texture"},
        {"3D", kCaseLowerLetterFirst, 0, "q_3d"},
        {"3D", kCaseNoLeadingDigit, 0, "_3D"},
        {"D3", kCaseNoLeadingDigit, 0, "D3"},
        {"$(NAME)", kCaseLetterFirst, 0, "$(NAME)"},
        {"$(name)", kCaseUpperLetterFirst, 0, "$(NAME)"},
        {"$x", kCaseLetterFirst, 0, "Q_$x"},
        {"", kCaseLetterFirst, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(convertNameCase(UString(c.name), c.mode, c.length).toUtf8(), c.result)
            << c.name << " " << c.mode;
}

TEST(NameFixer, LengthIsCountedInCodePoints)
{
    NameFixer fixer;
    fixer.maximumLength = 3;
    // One character outside the basic plane takes two UTF-16 units.
    EXPECT_EQ(fix(fixer, "\xf0\x9f\x98\x80\xf0\x9f\x98\x80xyz", kFixLength),
              "\xf0\x9f\x98\x80\xf0\x9f\x98\x80x");
    fixer.caseMode = kCaseUpperLetterFirst;
    fixer.maximumLength = 5;
    EXPECT_EQ(fix(fixer, "abcdefg", kFixLength | kFixCase), "ABCDE");
}

TEST(NameFixer, PartBeforeTheFirstDotDoesNotCount)
{
    NameFixer fixer;
    fixer.maximumLength = 6;
    fixer.wholeNameLength = false;
    EXPECT_EQ(fix(fixer, "abc.defghijk", kFixLength), "abc.defghi");
    fixer.forbidden = {U'.'};
    EXPECT_EQ(fix(fixer, "abc.defghijk", kFixLength), "abc.de");
    fixer.wholeNameLength = true;
    fixer.forbidden.clear();
    EXPECT_EQ(fix(fixer, "abc.defghijk", kFixLength), "abc.de");
    EXPECT_EQ(fix(fixer, "abcdefghijk", 0), "abcdefghijk");  // no length flag, no limit
}

TEST(NameFixer, ForbiddenCharacters)
{
    NameFixer fixer;
    fixer.forbidden = {U' ', U'-', U'\U0001F600'};
    fixer.replacement = u'_';
    EXPECT_EQ(fix(fixer, "a b-c\xf0\x9f\x98\x80", kFixForbidden), "a_b_c_");
    EXPECT_EQ(fix(fixer, "a b", 0), "a b");
}

TEST(NameFixer, UniqueNamesAreNumbered)
{
    NameFixer fixer;
    fixer.remember = true;
    EXPECT_EQ(fix(fixer, "image", kFixUnique), "image");
    EXPECT_EQ(fix(fixer, "image", kFixUnique), "image00");
    EXPECT_EQ(fix(fixer, "image", kFixUnique), "image01");
    // Without case sensitivity Image collides with image.
    EXPECT_EQ(fix(fixer, "Image", kFixUnique), "Image02");
    EXPECT_EQ(fixer.used.size(), 4u);

    NameFixer sensitive;
    sensitive.remember = true;
    sensitive.caseSensitive = true;
    EXPECT_EQ(fix(sensitive, "image", kFixUnique), "image");
    EXPECT_EQ(fix(sensitive, "Image", kFixUnique), "Image");

    NameFixer forgetful;  // without remember nothing is recorded
    EXPECT_EQ(fix(forgetful, "image", kFixUnique), "image");
    EXPECT_EQ(fix(forgetful, "image", kFixUnique), "image");
}

TEST(NameFixer, NumberingKeepsTheLengthLimit)
{
    NameFixer fixer;
    fixer.remember = true;
    fixer.maximumLength = 4;
    EXPECT_EQ(fix(fixer, "abcdef", kFixLength | kFixUnique), "abcd");
    EXPECT_EQ(fix(fixer, "abcdef", kFixLength | kFixUnique), "ab00");
    EXPECT_EQ(fix(fixer, "abcdef", kFixLength | kFixUnique), "ab01");

    // A limit shorter than the suffix leaves no unique name.
    NameFixer tiny;
    tiny.remember = true;
    tiny.maximumLength = 1;
    EXPECT_EQ(fix(tiny, "a", kFixLength | kFixUnique), "a");
    EXPECT_EQ(fix(tiny, "a", kFixLength | kFixUnique), "");
}

TEST(NameFixer, MappingGivesTheSameAnswerTwice)
{
    NameFixer fixer;
    fixer.remember = true;
    EXPECT_EQ(fix(fixer, "tex", kFixUnique | kFixMapping), "tex");
    EXPECT_EQ(fix(fixer, "other", kFixUnique | kFixMapping), "other");
    EXPECT_EQ(fix(fixer, "tex", kFixUnique | kFixMapping), "tex");
    EXPECT_EQ(fixer.used.size(), 2u);                   // the second "tex" added nothing
    EXPECT_EQ(fix(fixer, "tex", kFixUnique), "tex00");  // without the mapping it is a new name
}

TEST(NameFixer, TakenReservedAndExemptNames)
{
    NameFixer fixer;
    fixer.taken.insert(UString("road"), 1);
    fixer.reserved.insert(UString("select"), 1);
    fixer.exempt.insert(UString("3 raw name"), 1);
    fixer.caseMode = kCaseUpper;
    fixer.forbidden = {U' '};

    EXPECT_EQ(fix(fixer, "road", kFixTaken), "road");  // the name asked for may be taken
    EXPECT_EQ(fix(fixer, "roa", kFixTaken), "roa");
    EXPECT_EQ(fix(fixer, "ROAD", kFixTaken | kFixCase), "ROAD");
    NameFixer asked;
    asked.taken.insert(UString("road"), 1);
    asked.caseMode = kCaseLower;
    EXPECT_EQ(fix(asked, "Road", kFixTaken | kFixCase), "road00");
    EXPECT_EQ(fix(asked, "Road", kFixCase), "road");

    EXPECT_EQ(fix(fixer, "Select", kFixReserved), "Select00");
    EXPECT_EQ(fix(fixer, "Select", 0), "Select");
    EXPECT_EQ(fix(fixer, "3 raw name", 0x7F), "3 raw name");
}

}  // namespace
