// The one text a field list lends to each row: each text reads back at its
// own length whatever the texts before it, and a text that cannot grow the
// allocation leaves the earlier text whole.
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

}  // namespace
