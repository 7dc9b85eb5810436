// Text measured through a device context agrees with FreeType's own
// advances and metrics of the Arial-metric font, computed here directly.
#include "win/fontface.h"
#include "win/gdi.h"

#include "com/fault.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// What the font file says, read without the code under test.
struct IndependentFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // Takes the folder from FontFace but opens the file with FreeType alone. The checks are EXPECT
    // because ASSERT returns from the function, which a constructor does not allow; a missing font
    // therefore shows up as a failure here first.
    explicit IndependentFace(const char* file)
    {
        EXPECT_EQ(FT_Init_FreeType(&library), 0);
        const std::string path = std::string(win::FontFace::fontFolder()) + "/" + file;
        EXPECT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
    }
    // The face belongs to the library and has to be freed before it.
    ~IndependentFace()
    {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    // Adds the advances in font units and rounds once at the end, since rounding each letter would
    // let the error grow with the text. With 2048 units per em, 10000 units at em 13 are 63.48 and
    // give 63. Each UTF-16 unit is looked up as one character, so the text must not contain
    // surrogate pairs, and no kerning is added.
    long width(const std::u16string& text, long em) const
    {
        long units = 0;
        for (char16_t c : text) {
            EXPECT_EQ(FT_Load_Char(face, c, FT_LOAD_NO_SCALE), 0);
            units += face->glyph->advance.x;
        }
        return std::lround(static_cast<double>(units) * em / face->units_per_EM);
    }
    long ascent(long em) const
    {
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        return std::lround(static_cast<double>(os2->usWinAscent) * em / face->units_per_EM);
    }
    // usWinDescent is a positive distance below the baseline. It is rounded separately from the
    // ascent, so the line height is the sum of two rounded values.
    long descent(long em) const
    {
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        return std::lround(static_cast<double>(os2->usWinDescent) * em / face->units_per_EM);
    }
};

class MeasuringContext : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = CreateCompatibleDC(nullptr);
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override
    {
        // A font is set only if the test left it selected. It must be swapped out first, as a
        // selected font cannot be deleted.
        if (font) {
            SelectObject(context, previous);
            EXPECT_TRUE(DeleteObject(font));
        }
        EXPECT_TRUE(DeleteDC(context));
    }
    // Holds one font at a time: a second call overwrites font and previous, so the caller must
    // first put previous back and delete the font. An ASSERT in here leaves only this method and
    // not the test that called it.
    void select(LONG height, LONG weight, BYTE italic)
    {
        LOGFONTW description;
        description.lfHeight = height;
        description.lfWeight = weight;
        description.lfItalic = italic;
        std::u16string name = u"Arial";
        std::copy(name.begin(), name.end(), description.lfFaceName);
        font = CreateFontIndirectW(&description);
        ASSERT_NE(font, nullptr);
        previous = SelectObject(context, font);
        ASSERT_NE(previous, nullptr);
    }
    HDC context = nullptr;
    HFONT font = nullptr;
    HGDIOBJ previous = nullptr;
};

TEST_F(MeasuringContext, ExtentsAreTheFontsAdvances)
{
    struct Case {
        const char* file;
        LONG weight;
        BYTE italic;
        LONG em;
        std::u16string text;
    };
    const Case cases[] = {
        {"LiberationSans-Regular.ttf", FW_NORMAL, 0, 13, u"Main Street"},
        {"LiberationSans-Regular.ttf", FW_NORMAL, 0, 1333, u"Wij"},
        {"LiberationSans-Bold.ttf", FW_BOLD, 0, 40, u"Harbour Road 12"},
        {"LiberationSans-Italic.ttf", FW_NORMAL, 1, 27, u"\u00c5s \u00fcber"},
        {"LiberationSans-Regular.ttf", FW_NORMAL, 0, 20, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        IndependentFace expected(c.file);
        // A negative height asks for the em size and not the cell height, so -13 gives an em of
        // 13, the size the independent face is scaled to.
        select(-c.em, c.weight, c.italic);
        SIZE size;
        // The empty row expects a width of 0 but the full height, which depends on the font and
        // not on the text.
        ASSERT_TRUE(GetTextExtentPoint32W(context, c.text.data(), static_cast<int>(c.text.size()), &size));
        EXPECT_EQ(size.cx, expected.width(c.text, c.em));
        EXPECT_EQ(size.cy, expected.ascent(c.em) + expected.descent(c.em));
        TEXTMETRICW metrics;
        ASSERT_TRUE(GetTextMetricsW(context, &metrics));
        EXPECT_EQ(metrics.tmAscent, expected.ascent(c.em));
        EXPECT_EQ(metrics.tmDescent, expected.descent(c.em));
        // Internal leading is the part of the cell height beyond the em.
        EXPECT_EQ(metrics.tmInternalLeading, metrics.tmHeight - c.em);
        EXPECT_EQ(metrics.tmItalic, c.italic);
        // The font is given back in each round because select overwrites the members. The null
        // tells TearDown that nothing is left to undo.
        SelectObject(context, previous);
        EXPECT_TRUE(DeleteObject(font));
        font = nullptr;
    }
}

TEST_F(MeasuringContext, CellHeightAndResolution)
{
    // A positive height is the cell height: ascent plus descent.
    select(100, FW_NORMAL, 0);
    TEXTMETRICW metrics;
    ASSERT_TRUE(GetTextMetricsW(context, &metrics));
    // Ascent and descent are rounded to whole pixels separately, so their sum may miss the
    // requested 100 by one.
    EXPECT_NEAR(metrics.tmHeight, 100, 1);
    EXPECT_EQ(GetDeviceCaps(context, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(context, LOGPIXELSX), 96);
    // An index without an answer gives 0, and so does a null context.
    EXPECT_EQ(GetDeviceCaps(context, 12), 0);
    EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSY), 0);
    // A selected font cannot be deleted.
    EXPECT_FALSE(DeleteObject(font));
}

TEST_F(MeasuringContext, FailuresAnswerFalse)
{
    SIZE size;
    EXPECT_FALSE(GetTextExtentPoint32W(nullptr, u"a", 1, &size));
    EXPECT_FALSE(GetTextExtentPoint32W(context, nullptr, 1, &size));
    TEXTMETRICW metrics;
    EXPECT_TRUE(GetTextMetricsW(context, &metrics));  // the stock font
    // Cell height less internal leading is the em size, so the stock font has an em of 16.
    EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, 16);
    com::faults().arm("GetTextMetricsW", E_FAIL, u"", 1);
    // The same call succeeded just above, so the failure comes from the armed fault.
    EXPECT_FALSE(GetTextMetricsW(context, &metrics));
    com::faults().arm("CreateFontIndirectW", E_FAIL, u"", 1);
    LOGFONTW description;
    EXPECT_EQ(CreateFontIndirectW(&description), nullptr);
}

}  // namespace
