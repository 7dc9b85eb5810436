// The one text a field list lends to each row: each text reads back at its
// own length whatever the texts before it, and a text that cannot grow the
// allocation leaves the earlier text whole.
#include "dataset/geodbreusedtext.h"

#include "com/comerror.h"
#include "com/fault.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string utf16le(const std::u16string& text)
{
    std::string bytes;
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

TEST(ReusedText, EachTextHasItsOwnLengthWhateverCameBefore)
{
    GeodbReusedText reused;
    // Short, past the first allocation, shorter again, empty, a pair
    // outside the basic plane.
    const std::u16string texts[] = {u"abc", std::u16string(100, u'x'), u"de",
                                    u"",    std::u16string(64, u'y'),  u"z\U0001F600"};
    for (const std::u16string& text : texts) {
        const std::string bytes = utf16le(text);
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
    const std::string shortText = utf16le(u"kept");
    BSTR held = reused.assign(shortText.data(), 4);
    const std::string longText = utf16le(std::u16string(200, u'w'));
    com::faults().arm("SysAllocString", E_OUTOFMEMORY, u"no memory", 1);
    EXPECT_THROW(reused.assign(longText.data(), 200), CAtlException);
    EXPECT_EQ(com::bstrView(held), u"kept");
    // A text that fits takes no allocation.
    com::faults().arm("SysAllocString", E_OUTOFMEMORY, u"no memory", 1);
    EXPECT_EQ(com::bstrView(reused.assign(shortText.data(), 2)), u"ke");
    EXPECT_EQ(com::faults().fired("SysAllocString"), 0);
}

}  // namespace
