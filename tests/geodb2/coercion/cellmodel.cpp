// The interpretation table, the options record and the choice of the mode
// field.

#include "coercion/cellmodel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using coercion::CellKind;
using coercion::InterpretationCoercionOptions;
using I = ORX_Interpretation;

// Checks the interpretation lookups against a table of expected properties, then the default
// options, the mode picked for a source and destination pair, and when a data range is needed.
// Each row holds a raw integer that is cast to the enum, so values without an enumerator go
// through the same lookups as named ones. A channelType is itself an interpretation value, such as
// 8 for UINT8, with -1 standing for none. The mode and range tests set option fields on a local
// record, so nothing carries over between tests.
struct InfoRow {
    int value;
    const char* name;
    uint32_t size;
    CellKind kind;
    bool alpha;
    int channelType;
};

TEST(CellModel, InterpretationTableIncludingGapsAndUnknownValues)
{
    // Unknown values answer like NULL except for the name, which is empty. For colours the size is
    // channels times channel size: RGBA64 has 4 channels of UINT16, so 4 * 2 = 8 bytes. A size of
    // 0 does not by itself mean unknown, as STRING reports 0 too while having kind Text and
    // channel type UINT8.
    const std::vector<InfoRow> rows = {
        {-1, "NULL", 0, CellKind::None, false, -1},
        {0, "REAL64", 8, CellKind::Numeric, false, 0},
        {1, "REAL32", 4, CellKind::Numeric, false, 1},
        {2, "UINT64", 8, CellKind::Numeric, false, 2},
        {3, "INT64", 8, CellKind::Numeric, false, 3},
        {4, "UINT32", 4, CellKind::Numeric, false, 4},
        {5, "INT32", 4, CellKind::Numeric, false, 5},
        {6, "UINT16", 2, CellKind::Numeric, false, 6},
        {7, "INT16", 2, CellKind::Numeric, false, 7},
        {8, "UINT8", 1, CellKind::Numeric, false, 8},
        {9, "INT8", 1, CellKind::Numeric, false, 9},
        {10, "RGB24", 3, CellKind::MultiChannel, false, 8},
        {11, "RGBA32", 4, CellKind::MultiChannel, true, 8},
        {12, "RGB48", 6, CellKind::MultiChannel, false, 6},
        {13, "RGBA64", 8, CellKind::MultiChannel, true, 6},
        {14, "GRAY8", 1, CellKind::SingleChannel, false, 8},
        {15, "GRAY16", 2, CellKind::SingleChannel, false, 6},
        {16, "", 0, CellKind::None, false, -1},
        {63, "", 0, CellKind::None, false, -1},
        {64, "RED8", 1, CellKind::SingleChannel, false, 8},
        {65, "RED16", 2, CellKind::SingleChannel, false, 6},
        {66, "GREEN8", 1, CellKind::SingleChannel, false, 8},
        {67, "GREEN16", 2, CellKind::SingleChannel, false, 6},
        {68, "BLUE8", 1, CellKind::SingleChannel, false, 8},
        {69, "BLUE16", 2, CellKind::SingleChannel, false, 6},
        {70, "ALPHA8", 1, CellKind::SingleChannel, true, 8},
        {71, "ALPHA16", 2, CellKind::SingleChannel, true, 6},
        {72, "", 0, CellKind::None, false, -1},
        {255, "", 0, CellKind::None, false, -1},
        {256, "STRING", 0, CellKind::Text, false, 8},
        {300, "", 0, CellKind::None, false, -1},
    };
    for (const InfoRow& row : rows) {
        const auto i = static_cast<I>(row.value);
        SCOPED_TRACE(row.value);
        EXPECT_EQ(coercion::interpretationName(i), row.name);
        EXPECT_EQ(coercion::bytesPerCell(i), row.size);
        EXPECT_EQ(coercion::cellKind(i), row.kind);
        EXPECT_EQ(coercion::hasAlphaChannel(i), row.alpha);
        EXPECT_EQ(static_cast<int>(coercion::channelCellType(i)), row.channelType);
        // The expectation is derived from the kind, so single channels such as GRAY8 and ALPHA8
        // count as colours just like whole pixels, while Text and None do not.
        const bool colour = row.kind == CellKind::SingleChannel || row.kind == CellKind::MultiChannel;
        EXPECT_EQ(coercion::isColourInterpretation(i), colour);
    }
}

TEST(CellModel, DefaultOptionsAreTheDriversDefaults)
{
    // Callers that pass a default record depend on these values. With numericToColorMode at 2, for
    // example, numeric cells going into colour need a data range unless the caller changes the
    // mode.
    const InterpretationCoercionOptions options;
    EXPECT_EQ(options.colorToColorMode, 3u);
    EXPECT_EQ(options.colorToNumericMode, 1u);
    EXPECT_EQ(options.numericToColorMode, 2u);
    EXPECT_EQ(options.numericToNumericMode, 1u);
    EXPECT_EQ(options.roundingRule, 1u);
    EXPECT_EQ(options.premultiplyAlpha, 0u);
    EXPECT_EQ(options.transparentNodata, 0u);
    EXPECT_EQ(options.copyChannel, 0u);
}

TEST(CellModel, ModeFieldFollowsTheCategoriesWithStringOnTheNumericSide)
{
    InterpretationCoercionOptions options;
    // Four distinct values show which field was picked. They also show that the chosen field comes
    // back unchanged, with no check that it is a known mode.
    options.colorToColorMode = 10;
    options.colorToNumericMode = 11;
    options.numericToColorMode = 12;
    options.numericToNumericMode = 13;
    struct Case {
        I source, destination;
        uint32_t mode;
    };
    // STRING counts as numeric on either side: into RGB24 it takes numericToColorMode (12), and
    // from RGBA64 it takes colorToNumericMode (11).
    const std::vector<Case> cases = {
        {I::STRING, I::RGB24, 12}, {I::GRAY8, I::INT16, 11},   {I::RED16, I::ALPHA8, 10},
        {I::REAL64, I::INT8, 13},  {I::STRING, I::STRING, 13}, {I::RGBA64, I::STRING, 11},
        {I::UINT8, I::GRAY16, 12}, {I::RGB24, I::RGBA64, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(coercion::interpretationName(c.source));
        EXPECT_EQ(coercion::chooseCoercionMode(c.source, c.destination, options), c.mode);
    }
}

TEST(CellModel, MinMaxIsNeededOnlyForModeTwoAndNeverWithString)
{
    InterpretationCoercionOptions options;  // numericToColorMode 2
    EXPECT_TRUE(coercion::coercionNeedsMinMax(I::UINT8, I::RGB24, options));
    // The mode chosen for this pair is also 2, so the mode alone cannot decide: STRING has to be
    // ruled out separately, as source and as destination.
    EXPECT_FALSE(coercion::coercionNeedsMinMax(I::STRING, I::RGB24, options));
    EXPECT_FALSE(coercion::coercionNeedsMinMax(I::UINT8, I::UINT16, options));
    // Only the field for the pair's own category matters. UINT8 into UINT16 needed no range while
    // this was 1, although numericToColorMode was already 2.
    options.numericToNumericMode = 2;
    EXPECT_TRUE(coercion::coercionNeedsMinMax(I::UINT8, I::UINT16, options));
    EXPECT_FALSE(coercion::coercionNeedsMinMax(I::STRING, I::UINT16, options));
    EXPECT_FALSE(coercion::coercionNeedsMinMax(I::UINT8, I::STRING, options));
}

}  // namespace
