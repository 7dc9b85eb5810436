/*
 * Serves the bands of a raster from one source that delivers blocks with the cells of all bands
 * interleaved. Each band has its own populator; when one is asked for a tile, it reads the whole
 * block, keeps its own part and stores the other wanted bands' parts in the tile registry, which
 * saves reading the block again for them. Populators of the same cache id and raster size share a
 * list of band ids, counted in a table local to this code. createBandCachePopulators sets up the
 * bands and fills that list.
 */
#include "coercion/interleavedbandcachepopulator.h"

#include "coercion/cellmodel.h"

#include "orx/iorxrasterband.h"
#include "orx/iorxtile.h"
#include "orx/iorxtileregistry.h"

#include <cstring>
#include <map>
#include <tuple>

namespace {

using Key = std::tuple<uint32_t, uint32_t, uint32_t>;

// The id list shared by the populators of one key, with the number of them alive. A count of 0
// marks an entry that the table has just created.
struct Use {
    InterleavedBandCachePopulator::BandIds bandIds;
    uint32_t count = 0;
};

// The sets of populators alive, by (cache id, raster rows, raster
// columns).  Populators are made, asked and ended by one thread at a time.
std::map<Key, Use>& uses()
{
    static std::map<Key, Use> table;
    return table;
}

// Advanced by createBandCachePopulators, once for each set of bands.
uint32_t nextBandCacheId = 0;

// Takes the pointer by reference and nulls it, so that a later cleanup cannot destroy the same
// source twice.
void destroySource(IORXRasterInterleavedTilePopulator*& source)
{
    if (source)
        source->destroy();
    source = nullptr;
}

}  // namespace

// Takes over the source, which the destructor destroys. bandCount_ reads the member
// interpretations_, as the parameter has been moved from by then; interpretations_ must therefore
// be declared before bandCount_ in the class.
InterleavedBandCachePopulator::InterleavedBandCachePopulator(IORXRasterInterleavedTilePopulator* source,
                                                             uint32_t cacheId, uint32_t rasterRows,
                                                             uint32_t rasterColumns, BandIds bandIds,
                                                             Interpretations interpretations,
                                                             uint32_t bandIndex, uint32_t layout,
                                                             IORXRasterTools& tileFactory)
    : source_(source), bandIds_(std::move(bandIds)), cacheId_(cacheId), rasterRows_(rasterRows),
      rasterColumns_(rasterColumns), interpretations_(std::move(interpretations)),
      bandCount_(uint32_t(interpretations_->size())), bandIndex_(bandIndex), layout_(layout), pixelBytes_(0),
      tileFactory_(tileFactory)
{
    // Size of one pixel across all bands: cells of 1, 2 and 4 bytes give 7.
    for (ORX_Interpretation interpretation : *interpretations_)
        pixelBytes_ += coercion::bytesPerCell(interpretation);
    registerUse();
}

InterleavedBandCachePopulator::~InterleavedBandCachePopulator()
{
    if (source_)
        source_->destroy();
    releaseUse();
}

void InterleavedBandCachePopulator::registerUse()
{
    // The first populator of a key supplies the list; later ones just raise the count and leave
    // the stored list alone.
    Use& use = uses()[{cacheId_, rasterRows_, rasterColumns_}];
    if (use.count == 0)
        use.bandIds = bandIds_;
    ++use.count;
}

// Finds the entry by the current cache id and size, so it must run before those members change.
// The last user removes the entry; the list itself lives on while another shared pointer holds it.
void InterleavedBandCachePopulator::releaseUse()
{
    auto found = uses().find({cacheId_, rasterRows_, rasterColumns_});
    if (found != uses().end() && --found->second.count == 0)
        uses().erase(found);
    bandIds_.reset();
}

uint32_t InterleavedBandCachePopulator::useCount(uint32_t cacheId, uint32_t rows, uint32_t columns)
{
    // Looks up with find because operator[] would add an empty entry for an unknown key.
    auto found = uses().find({cacheId, rows, columns});
    return found == uses().end() ? 0 : found->second.count;
}

// Tells the id that the next set of bands will get, without using it up.
uint32_t InterleavedBandCachePopulator::nextCacheId()
{
    return nextBandCacheId;
}

// The copy gets its own clone of the source but shares the id list and the interpretations. Its
// constructor counts it as a further user of the same key.
IORXBandTilePopulator* InterleavedBandCachePopulator::clone() const
{
    IORXRasterInterleavedTilePopulator* source = source_ ? source_->clone() : nullptr;
    return new InterleavedBandCachePopulator(source, cacheId_, rasterRows_, rasterColumns_, bandIds_,
                                             interpretations_, bandIndex_, layout_, tileFactory_);
}

void InterleavedBandCachePopulator::copyBand(const uint8_t* block, uint32_t band, uint32_t rows,
                                             uint32_t columns, uint8_t* tile) const
{
    // Bytes of the bands that come before this one within a pixel. With cells of 1, 2 and 4 bytes,
    // band 2 has offset 3.
    uint64_t offset = 0;
    for (uint32_t k = 0; k < band; ++k)
        offset += coercion::bytesPerCell((*interpretations_)[k]);
    const uint64_t cell = coercion::bytesPerCell((*interpretations_)[band]);
    const uint64_t rowCells = columns;
    switch (layout_) {
    case kPixelInterleavedLayout:
        // Cells lie pixelBytes_ apart in the block and are packed tightly in the tile. With 7-byte
        // pixels and offset 3, pixel 2 is read from byte 2 * 7 + 3 = 17.
        for (uint64_t p = 0; p < uint64_t(rows) * rowCells; ++p)
            std::memcpy(tile + p * cell, block + p * pixelBytes_ + offset, cell);
        break;
    case kLineInterleavedLayout:
        // Each row holds one run of cells per band, so a whole run is copied at once. With 10
        // columns, 7-byte pixels and offset 3, row 1 starts at byte 70 + 30 = 100.
        for (uint64_t r = 0; r < rows; ++r)
            std::memcpy(tile + r * rowCells * cell, block + r * rowCells * pixelBytes_ + rowCells * offset,
                        rowCells * cell);
        break;
    default:
        // Any other layout value is read as whole bands one after another. For 4 rows of 10
        // columns and offset 3, the band starts at byte 120.
        std::memcpy(tile, block + uint64_t(rows) * rowCells * offset, uint64_t(rows) * rowCells * cell);
        break;
    }
}

uint32_t InterleavedBandCachePopulator::populateTile(uint32_t firstRow, uint32_t firstColumn, IORXTile& tile)
{
    IORXTileRegistry& registry = tileFactory_.getTileRegistry();
    const std::vector<uint32_t>& ids = *bandIds_;
    // The id list is filled while the bands are being created, so a request that comes before it
    // is complete is refused here.
    if (bandIndex_ >= ids.size() || ids.size() != bandCount_)
        return 1;
    ORXBlockPattern pattern;
    if (registry.readBlockPattern(ids[bandIndex_], pattern))
        return 1;
    // A pattern without tile size, or a tile before the pattern's start,
    // has no tile index.
    if (pattern.tileRows == 0 || pattern.tileColumns == 0 || firstRow < pattern.firstRow ||
        firstColumn < pattern.firstColumn)
        return 1;

    // Collects the other bands that can take their part of this block. A band qualifies if it is
    // wanted and its pattern has the same start and tile size and covers at least the same area,
    // so that one tile index means the same cells in both. A band whose pattern cannot be read is
    // given this one.
    std::vector<uint32_t> served;
    for (uint32_t j = 0; j < bandCount_; ++j) {
        if (j == bandIndex_ || !registry.isBandWanted(ids[j]))
            continue;
        ORXBlockPattern other;
        if (registry.readBlockPattern(ids[j], other) == 0) {
            if (other.firstRow == pattern.firstRow && other.firstColumn == pattern.firstColumn &&
                other.tileRows == pattern.tileRows && other.tileColumns == pattern.tileColumns &&
                other.rows >= pattern.rows && other.columns >= pattern.columns)
                served.push_back(j);
        } else if (registry.setBlockPattern(ids[j], pattern) == 0) {
            served.push_back(j);
        }
    }

    const uint32_t rows = tile.getRows(), columns = tile.getColumns();
    // copyBand writes cells of the band's own width, so a tile with another cell size would be
    // filled wrongly or overrun.
    if (tile.getBitsPerCell() != coercion::bytesPerCell((*interpretations_)[bandIndex_]) * 8)
        return 1;
    std::vector<uint8_t> block(uint64_t(rows) * columns * pixelBytes_);
    if (source_->fillBlock(firstRow, rows, firstColumn, columns, block.data()))
        return 1;
    // Tile indexes count from the pattern's start: with a start of 100 and 256 rows per tile,
    // first row 612 gives index 2. The earlier checks rule out a division by zero and an unsigned
    // wrap.
    return distributeBlock(block.data(), rows, columns, (firstRow - pattern.firstRow) / pattern.tileRows,
                           (firstColumn - pattern.firstColumn) / pattern.tileColumns, served, tile);
}

uint32_t InterleavedBandCachePopulator::distributeBlock(const uint8_t* block, uint32_t rows, uint32_t columns,
                                                        uint32_t rowIndex, uint32_t columnIndex,
                                                        const std::vector<uint32_t>& served, IORXTile& own)
{
    IORXTileRegistry& registry = tileFactory_.getTileRegistry();
    const std::vector<uint32_t>& ids = *bandIds_;
    auto* ownCells = static_cast<uint8_t*>(own.getWritableCellData());
    if (!ownCells)
        return 1;
    // The requested tile is filled first. A later failure for another band still returns 1, and
    // tiles stored up to then remain in the registry.
    copyBand(block, bandIndex_, rows, columns, ownCells);
    for (uint32_t k : served) {
        // A tile that is already there is kept and not copied again, but its notice is still sent.
        if (!registry.hasTile(ids[k], rowIndex, columnIndex)) {
            IORXTile* cached = tileFactory_.createTile((*interpretations_)[k], rows, columns);
            if (!cached)
                return 1;
            copyBand(block, k, rows, columns, static_cast<uint8_t*>(cached->getWritableCellData()));
            // A tile that the registry refuses still belongs to this method and must be destroyed
            // here.
            if (registry.storeTile(ids[k], rowIndex, columnIndex, cached)) {
                cached->destroy();
                return 1;
            }
        }
        // Packs both indexes into one number, the row in the upper 16 bits: row 2 and column 3
        // give 0x20003. The halves stay distinct while the column index is below 0x10000.
        registry.tileNotice(ids[k], rowIndex * 0x10000u + columnIndex);
    }
    return 0;
}

// Returns 0 when the size has changed, 1 when it is the same as before, and otherwise the source's
// own non-zero answer. In the last two cases nothing is altered.
uint32_t InterleavedBandCachePopulator::updateDimensions(uint32_t rows, uint32_t columns)
{
    uint32_t newRows = 0, newColumns = 0;
    if (const uint32_t answer = source_->requestDimensions(rows, columns, newRows, newColumns))
        return answer;
    if (newRows == rasterRows_ && newColumns == rasterColumns_)
        return 1;
    // The old use is given up while the members still hold the old size, which is the key it is
    // counted under.
    releaseUse();
    rasterRows_ = newRows;
    rasterColumns_ = newColumns;
    IORXTileRegistry& registry = tileFactory_.getTileRegistry();
    // The first populator to reach the new size makes a list with a fresh id for each band; the
    // others find that list and join it. Either way, a populator then replaces the id in its own
    // slot with the registry's current band id, so the slots are filled in as the bands follow one
    // by one.
    auto found = uses().find({cacheId_, rasterRows_, rasterColumns_});
    if (found != uses().end() && found->second.bandIds) {
        ++found->second.count;
        bandIds_ = found->second.bandIds;
    } else {
        bandIds_ = std::make_shared<std::vector<uint32_t>>();
        for (uint32_t i = 0; i < bandCount_; ++i)
            bandIds_->push_back(registry.newBandId());
        uses()[{cacheId_, rasterRows_, rasterColumns_}] = {bandIds_, 1};
    }
    (*bandIds_)[bandIndex_] = registry.getCurrentBandId();
    return 0;
}

uint32_t InterleavedBandCachePopulator::passThroughRequest(uint32_t request, void* data)
{
    return source_->passThroughRequest(request, data);
}

// Takes over the source and the entries of both lists: whether it succeeds or fails, source is
// null and the lists are empty on return. Bands appended before a failure stay in the raster.
uint32_t createBandCachePopulators(IORXRaster& raster, IORXRasterInterleavedTilePopulator*& source,
                                   std::vector<IORXRasterBandProperties*>& bandProperties,
                                   std::vector<IORXTile*>& nodataValues, uint32_t layout,
                                   IORXRasterTools& tileFactory)
{
    const size_t n = bandProperties.size();
    if (nodataValues.size() != n || !source) {
        destroySource(source);
        destroyBandLists(bandProperties, nodataValues);
        return 1;
    }
    if (n == 0) {
        destroySource(source);
        return 0;
    }
    auto interpretations = std::make_shared<std::vector<ORX_Interpretation>>();
    interpretations->reserve(n);
    const uint32_t tileRows = bandProperties[0]->getTileRows(),
                   tileColumns = bandProperties[0]->getTileColumns();
    // One block is cut into tiles for all bands, so their tile sizes must agree with those of the
    // first band.
    for (IORXRasterBandProperties* properties : bandProperties) {
        interpretations->push_back(properties->getInterpretation());
        if (properties->getTileRows() != tileRows || properties->getTileColumns() != tileColumns) {
            destroySource(source);
            destroyBandLists(bandProperties, nodataValues);
            return 1;
        }
    }
    const uint32_t cacheId = nextBandCacheId++;
    const IORXRasterProperties& rasterProperties = raster.getProperties();
    const uint32_t rows = rasterProperties.getRowCount(), columns = rasterProperties.getColumnCount();
    // Every populator gets this same list while it is still being filled; ids pushed later are
    // seen by all of them.
    auto bandIds = std::make_shared<std::vector<uint32_t>>();
    bandIds->reserve(n);
    const InterleavedBandCachePopulator::Interpretations shared = interpretations;
    for (size_t i = 0; i < n; ++i) {
        // All bands but the last work on clones and the last takes the original: of three bands, 0
        // and 1 get clones. Clearing source at that point keeps the failure path from destroying
        // what the populator now owns.
        IORXRasterInterleavedTilePopulator* bandSource = i + 1 < n ? source->clone() : source;
        if (i + 1 == n)
            source = nullptr;
        auto* populator = new InterleavedBandCachePopulator(bandSource, cacheId, rows, columns, bandIds,
                                                            shared, uint32_t(i), layout, tileFactory);
        IORXRasterBand* band =
            tileFactory.createBand(populator, rasterProperties.clone(), bandProperties[i], nodataValues[i]);
        // The entries have been passed to createBand, so they are nulled before the failure check;
        // destroyBandLists then skips them.
        bandProperties[i] = nullptr;
        nodataValues[i] = nullptr;
        if (band)
            bandIds->push_back(band->getId());
        if (!band || raster.appendBand(band)) {
            // The refused band has taken its populator and entries.
            if (band)
                band->destroy();
            destroySource(source);
            destroyBandLists(bandProperties, nodataValues);
            return 1;
        }
    }
    bandProperties.clear();
    nodataValues.clear();
    return 0;
}

uint32_t announceBlockPatternToAllBands(uint32_t firstRow, uint32_t rows, uint32_t firstColumn,
                                        uint32_t columns, uint32_t tileRows, uint32_t tileColumns,
                                        IORXRaster& raster)
{
    // A failing band does not stop the others from being told. The last non-zero status wins:
    // answers of 0, 3, 0 and 5 return 5.
    uint32_t answer = 0;
    for (uint32_t i = 0; i < raster.getBandCount(); ++i)
        if (IORXRasterBand* band = raster.getBand(i))
            if (const uint32_t status =
                    band->announceBlockPattern(firstRow, rows, firstColumn, columns, tileRows, tileColumns))
                answer = status;
    return answer;
}

void destroyBandLists(std::vector<IORXRasterBandProperties*>& bandProperties,
                      std::vector<IORXTile*>& nodataValues)
{
    // Null entries are those already handed to a band. Clearing the lists afterwards leaves no
    // pointers to destroyed objects with the caller.
    for (IORXRasterBandProperties* entry : bandProperties)
        if (entry)
            entry->destroy();
    for (IORXTile* entry : nodataValues)
        if (entry)
            entry->destroy();
    bandProperties.clear();
    nodataValues.clear();
}
