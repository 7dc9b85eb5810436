// The routing table against the rules it encodes.  The expected route of
// every one of the 625 pairs is derived here from the rules as they are
// written (which pairs are refused or written as text, which conversions
// are visit bodies, which cells are compared with nodata, which field holds
// the mode), independently of the table.

#include "coercion/routing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "coercion/kernels.h"

namespace {

using namespace coercion;
using I = ORX_Interpretation;

// These lists split the interpretations into the categories the rules speak of. STRING is in none
// of them and is tested by name wherever it matters.
const std::vector<I> kNumeric = {I::REAL64, I::REAL32, I::UINT64, I::INT64, I::UINT32,
                                 I::INT32,  I::UINT16, I::INT16,  I::UINT8, I::INT8};
const std::vector<I> kChannels8 = {I::GRAY8, I::RED8, I::GREEN8, I::BLUE8, I::ALPHA8};
const std::vector<I> kChannels16 = {I::GRAY16, I::RED16, I::GREEN16, I::BLUE16, I::ALPHA16};
const std::vector<I> kRgb = {I::RGB24, I::RGB48};
const std::vector<I> kRgba = {I::RGBA32, I::RGBA64};

// Takes the set first so that a braced list can be written directly at the call.
bool in(const std::vector<I>& set, I value)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}
bool isChannel(I i)
{
    return in(kChannels8, i) || in(kChannels16, i);
}
bool isPixel(I i)
{
    return in(kRgb, i) || in(kRgba, i);
}
bool isReal(I i)
{
    return i == I::REAL64 || i == I::REAL32;
}

// The pairs whose conversion is the body of the visit rather than a kernel.
bool isVisitBody(I s, I d)
{
    // Gathers the channels of both widths, since RGBA sources reach either width through a visit
    // body.
    const std::vector<I> allChannels = [] {
        std::vector<I> all = kChannels8;
        all.insert(all.end(), kChannels16.begin(), kChannels16.end());
        return all;
    }();
    // Answers only for pairs that are converted: expectedRoute deals with refused pairs and with
    // pixels written as text before it asks.
    switch (s) {
    case I::REAL32: return in({I::INT32, I::INT16, I::INT8}, d);
    case I::REAL64: return in({I::INT64, I::INT32, I::INT16, I::INT8}, d);
    case I::UINT64:
        // UINT64 goes to the 16-bit channels and pixels by a visit body but to their 8-bit
        // counterparts by a kernel.
        return in({I::UINT64, I::UINT16, I::INT16, I::REAL32, I::REAL64, I::RGB48, I::RGBA64}, d) ||
               in(kChannels16, d);
    case I::INT64: return isReal(d);
    case I::UINT32: return in({I::UINT32, I::REAL32}, d);
    case I::INT32: return in({I::INT32, I::REAL32}, d);
    case I::UINT16:
    case I::INT16:
    case I::UINT8:
    case I::INT8: return isReal(d);
    case I::RGB24: return in({I::RGB24, I::RGBA32}, d);
    case I::RGB48: return in({I::RGB48, I::RGBA64}, d);
    case I::RGBA32:
        // UINT8 and INT8 are absent here, so RGBA32 reaches them by a kernel, while RGBA64 has
        // them as visit bodies.
        return in({I::REAL32, I::REAL64, I::UINT64, I::INT64, I::UINT32, I::INT32, I::UINT16, I::INT16,
                   I::RGBA32, I::RGBA64},
                  d) ||
               in(allChannels, d);
    case I::RGBA64: return in({I::REAL32, I::REAL64, I::UINT8, I::INT8, I::RGBA64}, d) || in(allChannels, d);
    case I::STRING: return in({I::UINT8, I::UINT16, I::STRING}, d);
    // The default covers the ten single channels, each with three visit bodies: the two real types
    // and STRING.
    default: return isChannel(s) && (isReal(d) || d == I::STRING);
    }
}

// Derives a route by elimination, so the order of the tests matters. For example GRAY8 to UINT8 is
// not refused, not text and has no pixel source, so it comes out as a Scalar kernel with
// ColorToNumeric and nodata honoured.
ConversionRoute expectedRoute(I s, I d)
{
    // These defaults are what a refused pair or a pixel written as text keeps, because both return
    // before the later branches can change them.
    ConversionRoute r{};
    r.readsCopyChannel = false;
    r.nodata = NodataUse::Ignored;
    r.modeField = ModeField::None;
    // Ten numeric sources to STRING and STRING to the two real types make the 12 refusals counted
    // in the pair test.
    const bool refused = (in(kNumeric, s) && d == I::STRING) || (s == I::STRING && isReal(d));
    if (refused) {
        r.visit = VisitKind::Refusing;
        r.family = ConversionFamily::Refused;
        return r;
    }
    if (isPixel(s) && d == I::STRING) {
        r.visit = VisitKind::ColourToText;
        r.family = ConversionFamily::ColourText;
        return r;
    }
    r.visit = isVisitBody(s, d) ? VisitKind::Body : VisitKind::Kernel;

    // The mode field by categories: colour (pixels and channels) against the
    // rest, STRING counting as numeric.
    const bool sourceColour = isPixel(s) || isChannel(s);
    const bool destinationColour = isPixel(d) || isChannel(d);
    // Read only in the scalar branch below. The pixel branches name their mode field directly, and
    // the text branches leave it at None.
    const ModeField byCategory =
        sourceColour ? (destinationColour ? ModeField::ColorToColor : ModeField::ColorToNumeric)
                     : (destinationColour ? ModeField::NumericToColor : ModeField::NumericToNumeric);

    // STRING has to be handled before the scalar branch: it is not a pixel, so it would otherwise
    // pass for a source holding one value.
    if (s == I::STRING) {
        r.family = d == I::STRING ? ConversionFamily::TextCopy : ConversionFamily::Text;
    } else if (d == I::STRING) {  // a single channel written as text
        r.family = ConversionFamily::ChannelText;
        r.nodata = NodataUse::Honoured;
    } else if (!isPixel(s)) {  // numeric and single channels hold one value
        r.family = ConversionFamily::Scalar;
        r.modeField = byCategory;
        r.nodata = NodataUse::Honoured;
    } else if (isPixel(d)) {
        r.family = ConversionFamily::Pixel;
        r.modeField = ModeField::ColorToColor;
    } else if (isChannel(d)) {
        // RGB24 to RED8 is a Channel route, RGBA32 to RED8 an RgbaChannel one. Both can copy a
        // channel, and nodata counts only on that copy path.
        r.family = in(kRgb, s) ? ConversionFamily::Channel : ConversionFamily::RgbaChannel;
        r.modeField = ModeField::ColorToColor;
        r.readsCopyChannel = true;
        r.nodata = NodataUse::CopyPathOnly;
    } else {  // numeric destinations: the mean, after an RGB step for RGBA
        r.family = in(kRgb, s) ? ConversionFamily::Mean : ConversionFamily::RgbStep;
        r.modeField = ModeField::ColorToNumeric;
    }
    return r;
}

// Spells the order out in full, so moving an entry of kVisitOrder fails here even if visitIndex
// moves along with it.
TEST(Routing, VisitOrderHoldsEveryInterpretationOnce)
{
    const std::vector<I> order = {
        I::RGB24,   I::RGBA32, I::RGB48,  I::RGBA64, I::GRAY8,   I::GRAY16, I::RED8,   I::RED16, I::GREEN8,
        I::GREEN16, I::BLUE8,  I::BLUE16, I::ALPHA8, I::ALPHA16, I::REAL64, I::REAL32, I::INT64, I::UINT64,
        I::INT32,   I::UINT32, I::INT16,  I::UINT16, I::INT8,    I::UINT8,  I::STRING};
    // An ASSERT, because the loop indexes kVisitOrder by the length of the expected list.
    ASSERT_EQ(order.size(), kVisitOrder.size());
    for (size_t k = 0; k < order.size(); ++k) {
        EXPECT_EQ(kVisitOrder[k], order[k]) << k;
        EXPECT_EQ(visitIndex(order[k]), static_cast<int>(k));
    }
    // Values that have no place in the order give -1 rather than some valid index.
    for (int value : {-1, 16, 63, 72, 255, 257})
        EXPECT_EQ(visitIndex(static_cast<I>(value)), -1);
}

// Compares each field of the route separately, so a failure shows which part of a table entry
// disagrees with the rules.
TEST(Routing, EveryPairRoutesAsTheRulesSay)
{
    int bodies = 0, refusing = 0, text = 0;
    for (I s : kVisitOrder) {
        for (I d : kVisitOrder) {
            // Names the pair in failure messages, which would otherwise not tell which of the 625
            // iterations failed.
            SCOPED_TRACE(std::string(interpretationName(s)) + " -> " + std::string(interpretationName(d)));
            const ConversionRoute expected = expectedRoute(s, d);
            const ConversionRoute actual = routeOf(s, d);
            EXPECT_EQ(actual.visit, expected.visit);
            EXPECT_EQ(actual.family, expected.family);
            EXPECT_EQ(actual.modeField, expected.modeField);
            EXPECT_EQ(actual.readsCopyChannel, expected.readsCopyChannel);
            EXPECT_EQ(actual.nodata, expected.nodata);
            // Counts the expected routes, not the actual ones, so the totals below check the
            // derivation itself.
            bodies += expected.visit == VisitKind::Body;
            refusing += expected.visit == VisitKind::Refusing;
            text += expected.visit == VisitKind::ColourToText;
            // The run-time kernels exist exactly for the pairs with a cell kernel.
            EXPECT_EQ(cellKernel(s, d) != nullptr,
                      expected.visit == VisitKind::Kernel || expected.visit == VisitKind::Body);
        }
        // Depends on the source alone, hence its place in the outer loop.
        EXPECT_EQ(colourTextKernel(s) != nullptr, isPixel(s));
    }
    // By source: REAL32 3, REAL64 4, UINT64 12, INT64, UINT32 and INT32 2 each, the four small
    // integers 8, RGB24 and RGB48 4, RGBA32 20, RGBA64 15, STRING 3 and the single channels 30.
    // With 12 refusals and 4 colour texts, 504 of the 625 pairs are left as kernels.
    EXPECT_EQ(bodies, 105);
    EXPECT_EQ(refusing, 12);
    EXPECT_EQ(text, 4);
}

// An unknown value on either side gives a refusal or a null kernel, so a caller can test the
// result instead of checking the interpretation first.
TEST(Routing, UnknownInterpretationsAreRefused)
{
    EXPECT_EQ(conversionOf(static_cast<I>(16), I::UINT8), Conversion::Refused);
    EXPECT_EQ(conversionOf(I::UINT8, I::NONE), Conversion::Refused);
    EXPECT_EQ(cellKernel(I::UINT8, static_cast<I>(300)), nullptr);
    EXPECT_EQ(colourTextKernel(I::NONE), nullptr);
}

}  // namespace
