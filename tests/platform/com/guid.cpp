// GUID text forms.
#include "com/guid.h"

#include <gtest/gtest.h>

#include <unordered_set>

TEST(Guid, CompileTimeAndRuntimeParsingAgree)
{
    // Being constexpr, this makes the compiler parse the text, and the static_assert then checks
    // the fields during the build.
    constexpr GUID g = com::makeGuid("{DF0B3D60-548F-101B-8E65-08002B2BD119}");
    static_assert(g.Data1 == 0xDF0B3D60u && g.Data2 == 0x548F && g.Data4[7] == 0x19);
    GUID parsed;
    // The runtime parser gets the same identifier in lower case and without braces, while
    // formatGuid below writes upper case with braces.
    ASSERT_TRUE(com::parseGuid("df0b3d60-548f-101b-8e65-08002b2bd119", parsed));
    EXPECT_EQ(parsed, g);
    EXPECT_EQ(com::formatGuid(g), "{DF0B3D60-548F-101B-8E65-08002B2BD119}");
}

TEST(Guid, MalformedTextsAreRejected)
{
    const char* bad[] = {
        "",
        "{}",
        "DF0B3D60-548F-101B-8E65-08002B2BD11",     // one digit short
        "DF0B3D60-548F-101B-8E65-08002B2BD1190",   // one digit long
        "{DF0B3D60-548F-101B-8E65-08002B2BD119",   // unclosed
        "DF0B3D60-548F-101B-8E65-08002B2BD119}",   // unopened
        "DF0B3D60+548F-101B-8E65-08002B2BD119",    // wrong separator
        "DF0B3D6G-548F-101B-8E65-08002B2BD119",    // not hex
        "DF0B3D60548F-101B-8E65-08002B2BD119--",   // dash misplaced
        "(DF0B3D60-548F-101B-8E65-08002B2BD119)",  // wrong brackets
    };
    for (const char* text : bad) {
        // The output starts as a recognisable value, so a parser that writes some fields before it
        // finds the error is caught.
        GUID g = com::makeGuid("11111111-1111-1111-1111-111111111111");
        const GUID before = g;
        EXPECT_FALSE(com::parseGuid(text, g)) << text;
        EXPECT_EQ(g, before) << "output changed for " << text;
    }
    GUID g;
    // The accented letter is one UTF-16 unit, which leaves the last group with 11 characters
    // instead of 12. As UTF-8 it would take two bytes and make up the usual length of 38.
    EXPECT_FALSE(com::parseGuid(std::u16string_view(u"{DF0B3D60-548F-101B-8E65-08002B2BD1\u00e9}"), g));
}

TEST(Guid, RegistryStyleWrappers)
{
    CLSID clsid;
    EXPECT_EQ(CLSIDFromString(u"{0C733A67-2A1C-11CE-ADE5-00AA0044773D}", &clsid), S_OK);
    EXPECT_EQ(clsid, com::makeGuid("0C733A67-2A1C-11CE-ADE5-00AA0044773D"));
    // Braces are required here, although parseGuid takes the same text without them.
    EXPECT_EQ(CLSIDFromString(u"0C733A67-2A1C-11CE-ADE5-00AA0044773D", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromString(u"nonsense", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromString(nullptr, &clsid), E_INVALIDARG);
    IID iid;
    // The last group is one digit short. A malformed text gives E_INVALIDARG here, not the
    // CO_E_CLASSSTRING of CLSIDFromString.
    EXPECT_EQ(IIDFromString(u"{0C733A67-2A1C-11CE-ADE5-00AA0044773}", &iid), E_INVALIDARG);

    // The text form has 38 characters, and the terminating null makes 39. A buffer of 38 therefore
    // gets 0.
    OLECHAR buffer[39];
    EXPECT_EQ(StringFromGUID2(clsid, buffer, 39), 39);
    // The value is still the one parsed first, so the failed calls in between left clsid alone.
    EXPECT_EQ(std::u16string_view(buffer), u"{0C733A67-2A1C-11CE-ADE5-00AA0044773D}");
    EXPECT_EQ(StringFromGUID2(clsid, buffer, 38), 0);
}

TEST(Guid, OrderingAndHashing)
{
    // The first field decides before the last byte is looked at: a has 1 there and b has 0, so b
    // comes first.
    GUID a = com::makeGuid("00000001-0000-0000-0000-000000000000");
    GUID b = com::makeGuid("00000000-0000-0000-0000-000000000001");
    EXPECT_TRUE(b < a);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(a < a);
    std::unordered_set<GUID> set{a, b, a};
    EXPECT_EQ(set.size(), 2u);
}

TEST(Guid, EqualityLooksAtEveryByte)
{
    static_assert(com::makeGuid("0C733A67-2A1C-11CE-ADE5-00AA0044773D") ==
                  com::makeGuid("0c733a67-2a1c-11ce-ade5-00aa0044773d"));
    const GUID base = com::makeGuid("0C733A67-2A1C-11CE-ADE5-00AA0044773D");
    for (size_t byte = 0; byte < sizeof(GUID); ++byte) {
        GUID changed = base;
        // Flipping one bit always changes the byte, so a comparison that skips any of the 16
        // positions fails for that index.
        reinterpret_cast<unsigned char*>(&changed)[byte] ^= 0x10;
        EXPECT_FALSE(changed == base) << "byte " << byte;
        EXPECT_TRUE(changed != base) << "byte " << byte;
    }
    EXPECT_TRUE(GUID(base) == base);
}
