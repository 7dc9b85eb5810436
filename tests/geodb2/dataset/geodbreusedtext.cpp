// The one text a field list lends to each row: each text reads back at its
// own length whatever the texts before it, and a text that cannot grow the
// allocation leaves the earlier text whole.  The host's bytes read into it
// are lent as they lie, whole or cut.
#include "dataset/geodbreusedtext.h"

#include "testsupport.h"

#include "com/comerror.h"
#include "com/fault.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ReusedText, EachTextHasItsOwnLengthWhateverCameBefore)
{
    GeodbReusedText reused;
    // Short, past the first allocation, shorter again, empty, a pair
    // outside the basic plane.
    const std::u16string texts[] = {u"abc", std::u16string(100, u'x'), u"de",
                                    u"",    std::u16string(64, u'y'),  u"z\U0001F600"};
    for (const std::u16string& text : texts) {
        const std::string bytes = testsupport::utf16leBytes(text);
        BSTR held = reused.assign(bytes.data(), text.size());
        if (text.empty()) {
            EXPECT_EQ(held, nullptr);  // the empty text is the null text
            continue;
        }
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(SysStringLen(held), text.size());
        EXPECT_EQ(com::bstrView(held), text);
        EXPECT_EQ(held[text.size()], u'\0');
    }
    BSTR braced = reused.assign(u"{a}");
    EXPECT_EQ(com::bstrView(braced), u"{a}");
    EXPECT_EQ(SysStringLen(braced), 3u);
}

TEST(ReusedText, ATextThatCannotGrowLeavesTheEarlierOne)
{
    GeodbReusedText reused;
    const std::string shortText = testsupport::utf16leBytes(u"kept");
    BSTR held = reused.assign(shortText.data(), 4);
    const std::string longText = testsupport::utf16leBytes(std::u16string(200, u'w'));
    com::faults().arm("SysAllocString", E_OUTOFMEMORY, u"no memory", 1);
    EXPECT_THROW(reused.assign(longText.data(), 200), CAtlException);
    EXPECT_EQ(com::bstrView(held), u"kept");
    // A text that fits takes no allocation.
    com::faults().arm("SysAllocString", E_OUTOFMEMORY, u"no memory", 1);
    EXPECT_EQ(com::bstrView(reused.assign(shortText.data(), 2)), u"ke");
    EXPECT_EQ(com::faults().fired("SysAllocString"), 0);
}

// Bytes given as a string (some odd, some from inside the text held, some
// past the first allocation) are held as given and ended by two NULs; lent,
// their first code units are the text, at the length asked.
TEST(ReusedText, BytesGivenAsAStringAreLentAsTheyLie)
{
    GeodbReusedText reused;
    struct Case {
        std::u16string given;
        size_t lent;  // code units
    };
    const Case cases[] = {
        {u"abc", 3},
        {u"abcdef", 4},
        {std::u16string(200, u'w'), 200},
        {u"Z\u00fcrich \U0001F600", 9},
        {std::u16string(u"a\0b", 3), 3},
        {u"x", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lent);
        const std::string bytes = testsupport::utf16leBytes(c.given);
        reused.assignN(bytes.data(), static_cast<int32_t>(bytes.size()));
        ASSERT_EQ(reused.view(), bytes);
        EXPECT_EQ(reused.data()[bytes.size()], '\0');
        EXPECT_EQ(reused.data()[bytes.size() + 1], '\0');
        BSTR lent = reused.lend(c.lent);
        if (c.lent == 0) {
            EXPECT_EQ(lent, nullptr);
            continue;
        }
        ASSERT_NE(lent, nullptr);
        EXPECT_EQ(SysStringLen(lent), c.lent);
        EXPECT_EQ(com::bstrView(lent), std::u16string_view(c.given).substr(0, c.lent));
        EXPECT_EQ(lent[c.lent], u'\0');
        EXPECT_EQ(reused.length(), 2 * c.lent);
    }
    // An odd count of bytes, and the text's own tail given again.
    reused.assignN("abc", 3);
    EXPECT_EQ(reused.view(), "abc");
    EXPECT_STREQ(reused.data(), "abc");
    reused.assignN(reused.data() + 1, 2);
    EXPECT_EQ(reused.view(), "bc");
    reused.assign("");
    EXPECT_TRUE(reused.empty());
    EXPECT_STREQ(reused.data(), "");
    reused.assign("plain");
    reused.toEncoding0();
    reused.fromEncoding0();
    EXPECT_EQ(reused.view(), "plain");
}

TEST(ReusedText, BytesThatCannotGrowTheAllocationLeaveTheEarlierOnes)
{
    GeodbReusedText reused;
    reused.assignN("kept", 4);
    const std::string longer(300, 'l');
    com::faults().arm("SysAllocString", E_OUTOFMEMORY, u"no memory", 1);
    EXPECT_THROW(reused.assignN(longer.data(), static_cast<int32_t>(longer.size())), CAtlException);
    EXPECT_EQ(reused.view(), "kept");
    reused.assignN(longer.data(), static_cast<int32_t>(longer.size()));
    EXPECT_EQ(reused.view(), longer);
}

}  // namespace
