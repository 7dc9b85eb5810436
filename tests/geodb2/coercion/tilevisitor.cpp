// The destination tile visitor and the coercion visitor: every pair through
// the double dispatch against the kernels run directly, the nodata value
// conversion, the refusals and the tiles a visitor must not trust.

#include "coercion/tilevisitor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "coercion/coercionvisitor.h"
#include "coercion/kernels.h"
#include "coercion/routing.h"
#include "com/fault.h"
#include "tiletest.h"

namespace {

using namespace tiletest;
using coercion::InterpretationCoercionOptions;
using coercion::ORXInterpretationCoercionTileVisitor;
using coercion::ORXTTileVisitor;

constexpr uint32_t kTextWidth = 8;

uint32_t cellBytesOf(I interpretation)
{
    return interpretation == I::STRING ? kTextWidth : coercion::bytesPerCell(interpretation);
}

// Six cells of S: a byte pattern for fixed-size cells (reals get every kind
// of value from it, NaN and infinities included), integer texts for STRING.
TilePtr sourceTile(I s, uint32_t seed)
{
    if (s == I::STRING)
        return textTile({"12", "7", "300", "x", "-5", "12"}, kTextWidth);
    TilePtr t = tile(s, 2, 3);
    auto bytes = static_cast<orxhost::MemoryTile&>(*t).bytes();
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 37 + seed * 101 + 11);
    // The last cell repeats the first, so that a nodata value equal to the
    // first cell has company.
    const uint32_t size = cellBytesOf(s);
    std::memcpy(bytes.data() + 5 * size, bytes.data(), size);
    return t;
}

// A one-cell tile holding cell `index` of t.
TilePtr cellOf(const IORXTile& t, uint32_t index)
{
    const uint32_t size = t.getBitsPerCell() / 8;
    TilePtr one = tile(t.getInterpretation(), 1, 1, t.getInterpretation() == I::STRING ? size : 0);
    std::memcpy(one->getWritableCellData(), static_cast<const unsigned char*>(t.getCellData()) + index * size,
                size);
    return one;
}

struct Scenario {
    const char* name;
    InterpretationCoercionOptions options;
    bool nodata;
    bool range;
};

InterpretationCoercionOptions allModes(uint32_t mode)
{
    InterpretationCoercionOptions options;
    options.colorToColorMode = options.colorToNumericMode = options.numericToColorMode =
        options.numericToNumericMode = mode;
    return options;
}

TEST(TileVisitor, EveryPairThroughTheDispatchMatchesItsKernel)
{
    InterpretationCoercionOptions premultiplied = allModes(0);
    premultiplied.premultiplyAlpha = 1;
    premultiplied.copyChannel = 1;
    premultiplied.roundingRule = 2;
    const std::vector<Scenario> scenarios = {
        {"defaults", {}, false, false},
        {"defaults with nodata and range", {}, true, true},
        {"plain with nodata", allModes(0), true, false},
        {"clamp", allModes(1), false, false},
        {"data range", allModes(2), true, true},
        {"type limits", allModes(3), true, false},
        {"copy channel, premultiply, ceiling", premultiplied, true, true},
        {"refused modes", allModes(4), true, true},
    };
    for (const Scenario& scenario : scenarios) {
        for (I s : coercion::kVisitOrder) {
            const TilePtr source = sourceTile(s, 1);
            const TilePtr nodata = cellOf(*source, 0);
            const TilePtr minTile = cellOf(*source, 1);
            const TilePtr maxTile = cellOf(*source, 2);
            for (I d : coercion::kVisitOrder) {
                SCOPED_TRACE(std::string(scenario.name) + ": " +
                             std::string(coercion::interpretationName(s)) + " -> " +
                             std::string(coercion::interpretationName(d)));
                TilePtr destination = tile(d, 2, 3, kTextWidth);
                fillPattern(*destination);
                const TilePtr destinationNodata = sourceTile(d, 2);  // its first cell is the nodata cell
                const TilePtr destinationNodataCell = cellOf(*destinationNodata, 0);
                ORXInterpretationCoercionTileVisitor visitor(
                    source.get(), scenario.nodata ? nodata.get() : nullptr,
                    scenario.nodata ? destinationNodataCell.get() : nullptr,
                    scenario.range ? minTile.get() : nullptr, scenario.range ? maxTile.get() : nullptr,
                    scenario.options);
                const uint32_t status = destination->accept(visitor);

                // The same conversion run directly.
                std::vector<unsigned char> expected(6 * cellBytesOf(d), 0xa5);
                uint32_t expectedStatus = 1;
                const auto route = coercion::routeOf(s, d);
                if (route.visit == coercion::VisitKind::ColourToText) {
                    coercion::colourTextKernel(s)(1, 6, source->getCellData(), expected.data(), kTextWidth);
                    expectedStatus = 0;
                } else if (route.visit != coercion::VisitKind::Refusing) {
                    std::vector<unsigned char> nodataCell(std::max<uint32_t>(cellBytesOf(s), 1), 0);
                    std::memcpy(nodataCell.data(), nodata->getCellData(),
                                s == I::STRING ? 1 : cellBytesOf(s));
                    expectedStatus = static_cast<uint32_t>(coercion::cellKernel(s, d)(
                        6, source->getCellData(), scenario.nodata ? nodataCell.data() : nullptr,
                        cellBytesOf(s), expected.data(),
                        scenario.nodata ? destinationNodataCell->getCellData() : nullptr, cellBytesOf(d),
                        scenario.range ? minTile->getCellData() : nullptr,
                        scenario.range ? maxTile->getCellData() : nullptr, scenario.options));
                }
                ASSERT_EQ(status, expectedStatus);
                ASSERT_EQ(bytesOf(*destination), expected);
            }
        }
    }
}

TEST(TileVisitor, NodataValueIsCopiedNotRescaled)
{
    // INT16 into REAL64 rescaled from the data range 0..5000 with nodata
    // -9999: the cells holding -9999 are nodata cells.
    const TilePtr source = tileOf<int16_t>(I::INT16, {-9999, 2500, 5000});
    const TilePtr nodata = tileOf<int16_t>(I::INT16, {-9999});
    const TilePtr minTile = tileOf<int16_t>(I::INT16, {0});
    const TilePtr maxTile = tileOf<int16_t>(I::INT16, {5000});
    const double destinationNodata = -1.0;
    std::vector<double> out(3, 7.0);
    ORXTTileVisitor<I::REAL64> visitor(out.data(), out.size(), nodata.get(), &destinationNodata,
                                       minTile.get(), maxTile.get(), allModes(2));
    EXPECT_EQ(source->accept(visitor), 0u);
    EXPECT_EQ(out[0], -1.0);
    EXPECT_EQ(out[1], 0.0);
    EXPECT_EQ(out[2], DBL_MAX);
    // A mode that the pair S to S would refuse does not refuse the visit.
    InterpretationCoercionOptions options = allModes(2);
    options.numericToColorMode = 9;
    const TilePtr colourSource = tileOf<uint8_t>(I::GRAY8, {3, 4});
    const TilePtr colourNodata = tileOf<uint8_t>(I::GRAY8, {3});
    std::vector<uint8_t> gray(2, 0);
    const uint8_t grayNodata = 99;
    options.colorToColorMode = 0;
    ORXTTileVisitor<I::GRAY8> channel(gray.data(), 2, colourNodata.get(), &grayNodata, nullptr, nullptr,
                                      options);
    EXPECT_EQ(colourSource->accept(channel), 0u);
    EXPECT_EQ(gray, (std::vector<uint8_t>{99, 4}));
}

TEST(TileVisitor, FailedNodataConversionIsPassedOnWithNothingWritten)
{
    const TilePtr source = tileOf<uint8_t>(I::UINT8, {1, 2});
    const TilePtr nodata = tileOf<uint8_t>(I::UINT8, {1});
    std::vector<uint16_t> out(2, 7);
    const uint16_t destinationNodata = 5;
    ORXTTileVisitor<I::UINT16> visitor(out.data(), 2, nodata.get(), &destinationNodata, nullptr, nullptr, {});
    com::faults().arm("IORXTile::acceptConst", 0x80004005);  // the nodata value's accept
    EXPECT_EQ(visitor.visitTile(*source, ORXTileKind<I::UINT8>{}), 0x80004005u);
    EXPECT_EQ(out, (std::vector<uint16_t>{7, 7}));
    // A refused pair still converts the nodata value first, and returns its failure.
    const TilePtr text = textTile({"1"}, 4);
    std::vector<double> reals(1, 7.0);
    ORXTTileVisitor<I::REAL64> refusing(reals.data(), 1, nodata.get(), nullptr, nullptr, nullptr, {});
    EXPECT_EQ(refusing.visitTile(*text, ORXTileKind<I::STRING>{}), 1u);  // nodata UINT8 into STRING refuses
    ORXTTileVisitor<I::REAL64> refusingClean(reals.data(), 1, nullptr, nullptr, nullptr, nullptr, {});
    EXPECT_EQ(text->accept(refusingClean), 1u);
    EXPECT_EQ(reals[0], 7.0);
    // A nodata value without a cell is refused.
    const TilePtr empty = tile(I::UINT8, 0, 1);
    ORXTTileVisitor<I::UINT16> emptyNodata(out.data(), 2, empty.get(), &destinationNodata, nullptr, nullptr,
                                           {});
    EXPECT_EQ(source->accept(emptyNodata), 1u);
}

// A tile that reports what it is told, over a buffer it does not own: it
// lets a test hand a visitor a tile whose claims do not match its cells.
class HostileTile final : public IORXTile {
public:
    HostileTile(I interpretation, uint32_t rows, uint32_t columns, uint32_t bitsPerCell, const void* cells)
        : interpretation_(interpretation), rows_(rows), columns_(columns), bits_(bitsPerCell), cells_(cells)
    {
    }
    void destroy() override {}
    uint32_t accept(IORXTileVisitor& visitor) override
    {
        return orxDispatchTileVisit(visitor, *this, interpretation_);
    }
    uint32_t accept(IORXTileVisitorConst& visitor) const override
    {
        return orxDispatchTileVisit(visitor, *this, interpretation_);
    }
    uint32_t getRows() const override { return rows_; }
    uint32_t getColumns() const override { return columns_; }
    I getCellType() const override { return interpretation_; }
    uint32_t getBitsPerChannel() const override { return 8; }
    I getInterpretation() const override { return interpretation_; }
    uint32_t getBitsPerCell() const override { return bits_; }
    uint32_t getChannelsPerCell() const override { return 1; }
    void* getWritableCellData() override { return const_cast<void*>(cells_); }
    void getWritableCellData(void*& cells) override { cells = const_cast<void*>(cells_); }
    const void* getCellData() const override { return cells_; }
    void getCellData(const void*& cells) const override { cells = cells_; }
    uint32_t copyCellsFrom(const void*, uint64_t) override { return 1; }

private:
    I interpretation_;
    uint32_t rows_, columns_, bits_;
    const void* cells_;
};

TEST(TileVisitor, TilesThatDoNotHoldTheirSlotsCellsAreRefusedUnread)
{
    std::vector<uint8_t> out(4, 7);
    ORXTTileVisitor<I::UINT8> visitor(out.data(), out.size(), nullptr, nullptr, nullptr, nullptr,
                                      allModes(0));
    // One-byte cells presented to the REAL64 slot, and a REAL64 tile whose
    // cells are one byte wide: neither is read as doubles.
    const TilePtr bytes = tileOf<uint8_t>(I::UINT8, {1, 2, 3, 4});
    EXPECT_EQ(visitor.visitTile(*bytes, ORXTileKind<I::REAL64>{}), 1u);
    const uint8_t four[4] = {1, 2, 3, 4};
    const HostileTile narrowReals(I::REAL64, 1, 4, 8, four);
    EXPECT_EQ(narrowReals.accept(visitor), 1u);
    // A tile outside the 25 interpretations ends at visitOtherTile.
    const HostileTile unknown(static_cast<I>(16), 1, 1, 8, four);
    EXPECT_EQ(unknown.accept(visitor), 1u);
    EXPECT_EQ(out, (std::vector<uint8_t>(4, 7)));
    // A range tile of another interpretation is not read either.
    const TilePtr wideMin = tileOf<uint16_t>(I::UINT16, {0});
    ORXTTileVisitor<I::UINT8> ranged(out.data(), out.size(), nullptr, nullptr, wideMin.get(), wideMin.get(),
                                     allModes(2));
    EXPECT_EQ(bytes->accept(ranged), 1u);
    EXPECT_EQ(out, (std::vector<uint8_t>(4, 7)));
}

TEST(TileVisitor, CellCountsDoNotWrapAndNeverExceedTheDestination)
{
    // 65536 x 65537 cells: their 32-bit product would be 65536, which a
    // destination of 65536 cells would seem to hold.
    const uint8_t cell[1] = {1};
    const HostileTile huge(I::UINT8, 65536, 65537, 8, cell);
    std::vector<uint8_t> out(65536, 7);
    ORXTTileVisitor<I::UINT8> visitor(out.data(), out.size(), nullptr, nullptr, nullptr, nullptr,
                                      allModes(0));
    EXPECT_EQ(huge.accept(visitor), 1u);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(coercion::tileCellCount(huge), 65536ull * 65537ull);
    // A destination tile smaller than the source.
    const TilePtr source = tileOf<uint8_t>(I::UINT8, {1, 2, 3});
    const TilePtr small = tile(I::UINT8, 1, 2);
    ORXInterpretationCoercionTileVisitor coercion(source.get(), nullptr, nullptr, nullptr, nullptr, {});
    EXPECT_EQ(small->accept(coercion), 1u);
}

TEST(TileVisitor, EmptyTilesRunTheNodataConversionAndTheModeCheck)
{
    const TilePtr empty = tile(I::UINT8, 0, 3);
    const TilePtr nodata = tileOf<uint8_t>(I::UINT8, {1});
    uint8_t untouched = 7;
    ORXTTileVisitor<I::UINT8> visitor(&untouched, 0, nodata.get(), &untouched, nullptr, nullptr, allModes(1));
    EXPECT_EQ(empty->accept(visitor), 0u);
    EXPECT_EQ(com::journal().count("IORXTile::acceptConst"), 2u);  // the tile and its nodata value
    ORXTTileVisitor<I::UINT8> refused(&untouched, 0, nullptr, nullptr, nullptr, nullptr, allModes(4));
    EXPECT_EQ(empty->accept(refused), 1u);
    EXPECT_EQ(untouched, 7);
}

TEST(TileVisitor, TextDestinationsAndTheOwnNodataCopy)
{
    // Tile form over 64 bits per cell: cells of 8 bytes, an 8-byte nodata copy.
    const TilePtr destination = tile(I::STRING, 1, 2, 8);
    char nodataText[9] = "NODATA!!";
    ORXTTileVisitor<I::STRING> tileForm(*destination, nullptr, nodataText, nullptr, nullptr, {});
    EXPECT_EQ(tileForm.destinationCellSize(), 8u);
    EXPECT_EQ(std::memcmp(tileForm.destinationNodataCell(), "NODATA!!", 8), 0);
    nodataText[0] = 'X';  // the visitor kept its own copy
    EXPECT_EQ(std::memcmp(tileForm.destinationNodataCell(), "NODATA!!", 8), 0);
    char buffer[2] = {};
    ORXTTileVisitor<I::STRING> bufferForm(buffer, 2, nullptr, nodataText, nullptr, nullptr, {});
    EXPECT_EQ(bufferForm.destinationCellSize(), 1u);
    // Pixels into text succeed whatever the options hold.
    const TilePtr pixels = tileOf<uint8_t>(I::RGB24, {1, 2, 3, 40, 50, 60});
    EXPECT_EQ(pixels->accept(tileForm), 0u);
    EXPECT_EQ(std::string(static_cast<const char*>(destination->getCellData()), 16), std::string("1,2,3\0\0\0"
                                                                                                 "40,50,6\0",
                                                                                                 16));
    // Text of pixels reads no range: range tiles of another kind do not matter.
    const TilePtr wideRange = tileOf<uint16_t>(I::UINT16, {0});
    ORXTTileVisitor<I::STRING> withRange(*destination, nullptr, nullptr, wideRange.get(), wideRange.get(),
                                         {});
    EXPECT_EQ(pixels->accept(withRange), 0u);
    // A channel nodata cell becomes the whole 8-byte destination nodata cell.
    const TilePtr channels = tileOf<uint8_t>(I::RED8, {7, 8});
    const TilePtr channelNodata = tileOf<uint8_t>(I::RED8, {8});
    ORXTTileVisitor<I::STRING> withNodata(*destination, channelNodata.get(), "nodata", nullptr, nullptr, {},
                                          7);
    EXPECT_EQ(channels->accept(withNodata), 0u);
    EXPECT_EQ(std::string(static_cast<const char*>(destination->getCellData()), 16),
              std::string("7\0\0\0\0\0\0\0nodata\0\0", 16));
    // A destination tile of another interpretation is refused.
    const TilePtr wrong = tile(I::UINT16, 1, 2);
    ORXTTileVisitor<I::UINT8> mismatched(*wrong, nullptr, nullptr, nullptr, nullptr, allModes(0));
    const TilePtr bytes = tileOf<uint8_t>(I::UINT8, {1, 2});
    EXPECT_EQ(bytes->accept(mismatched), 1u);
}

TEST(TileVisitor, ChannelNamesChangeNothingForOneValueSources)
{
    const std::vector<I> eight = {I::GRAY8, I::RED8, I::GREEN8, I::BLUE8, I::ALPHA8};
    for (I d : coercion::kVisitOrder) {
        if (d == I::STRING)
            continue;
        std::vector<unsigned char> first;
        for (I s : eight) {
            const TilePtr source = tileOf<uint8_t>(s, {0, 1, 127, 200, 255});
            TilePtr destination = tile(d, 1, 5);
            ORXInterpretationCoercionTileVisitor visitor(source.get(), nullptr, nullptr, nullptr, nullptr,
                                                         {});
            ASSERT_EQ(destination->accept(visitor), 0u);
            if (first.empty())
                first = bytesOf(*destination);
            else
                EXPECT_EQ(bytesOf(*destination), first) << coercion::interpretationName(d);
        }
    }
}

TEST(CoercionVisitor, TheDestinationAloneSelectsTheVisitorAndTheStatusPassesThrough)
{
    const TilePtr source = tileOf<uint16_t>(I::UINT16, {0, 65535, 32768});
    TilePtr gray = tile(I::GRAY8, 1, 3);
    ORXInterpretationCoercionTileVisitor visitor(source.get(), nullptr, nullptr, nullptr, nullptr,
                                                 allModes(3));
    EXPECT_EQ(gray->accept(visitor), 0u);
    EXPECT_EQ(cells<uint8_t>(*gray), (std::vector<uint8_t>{0, 255, 128}));
    // Without a destination nodata value nothing is substituted.
    const TilePtr nodata = tileOf<uint16_t>(I::UINT16, {0});
    ORXInterpretationCoercionTileVisitor noDestinationNodata(source.get(), nodata.get(), nullptr, nullptr,
                                                             nullptr, allModes(3));
    EXPECT_EQ(gray->accept(noDestinationNodata), 0u);
    EXPECT_EQ(cells<uint8_t>(*gray), (std::vector<uint8_t>{0, 255, 128}));
    const TilePtr grayNodata = tileOf<uint8_t>(I::GRAY8, {9});
    ORXInterpretationCoercionTileVisitor withNodata(source.get(), nodata.get(), grayNodata.get(), nullptr,
                                                    nullptr, allModes(3));
    EXPECT_EQ(gray->accept(withNodata), 0u);
    EXPECT_EQ(cells<uint8_t>(*gray), (std::vector<uint8_t>{9, 255, 128}));
    // The refusals of the pair and of the kernel come back unchanged.
    TilePtr text = tile(I::STRING, 1, 3, 4);
    EXPECT_EQ(text->accept(visitor), 1u);
    ORXInterpretationCoercionTileVisitor refused(source.get(), nullptr, nullptr, nullptr, nullptr,
                                                 allModes(5));
    EXPECT_EQ(gray->accept(refused), 1u);
    uint8_t cell = 0;
    HostileTile unknown(static_cast<I>(72), 1, 1, 8, &cell);
    EXPECT_EQ(unknown.accept(visitor), 1u);  // visitOtherTile
}

}  // namespace
