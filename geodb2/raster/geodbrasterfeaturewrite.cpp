// GeodbRasterFeature: storing a host raster into a raster dataset, block
// by block, with nodata masks from an alpha band or the bands' nodata
// values.
#include "raster/geodbrasterfeature.h"

#include "coercion/interleavedbandcachepopulator.h"
#include "raster/rastercom.h"

#include "coercion/cellmodel.h"
#include "coercion/tilehelpers.h"
#include "core/geodbkeywordtables.h"
#include "core/geodbutilitycenter.h"
#include "core/numberedmessages.h"
#include "core/status.h"

#include "arcobjects/geometry.h"
#include "arcobjects/geometryfactory.h"
#include "arcobjects/raster.h"
#include "orx/iorxfeature.h"
#include "orx/iorxraster.h"
#include "orx/iorxrasterband.h"
#include "orx/iorxrastertools.h"

#include <cmath>
#include <cstring>
#include <type_traits>

using namespace georaster;

namespace {

// Only the two single-channel alpha kinds count. Their bands get no plane in the dataset and serve
// as a mask instead.
bool isAlpha(ORX_Interpretation interpretation)
{
    return interpretation == ORX_Interpretation::ALPHA8 || interpretation == ORX_Interpretation::ALPHA16;
}

ORX_Interpretation interpretationOf(const IORXRasterBand& band)
{
    return band.getProperties().getInterpretation();
}

// A NaN nodata value stands for the NaN cells: compared as numbers it
// would equal none, and the band would be stored without its nodata.
template <class T>
bool isNodataCell(T cell, T value)
{
    // The NaN test is compiled for floating types only; integer cells go straight to the
    // comparison. With a nodata value of -9999 a NaN cell compares unequal and so stays data.
    if constexpr (std::is_floating_point_v<T>)
        if (std::isnan(value))
            return std::isnan(cell);
    return cell == value;
}

// The shape of a block: full, short in rows, short in columns, short in
// both; each keeps its own tiles.
uint32_t shapeOf(bool shortRows, bool shortColumns)
{
    // The result, 0 to 3, indexes the four tile lists of writeBlocks: 0 for a full block, 1 for
    // short rows, 2 for short columns, 3 for both.
    return (shortRows ? 1u : 0u) | (shortColumns ? 2u : 0u);
}

}  // namespace

// Once the raster tools are found, storing takes the geometry out of the feature and destroys it,
// so the feature has no raster afterwards, whether the store succeeded or not.
uint32_t GeodbRasterFeature::writeFeature(IORXFeature& feature)
{
    return failedAsOne(storeRow(feature));
}

// Decides which source the nodata masks come from. If there is an alpha band and some band has a
// nodata value, the nodata values win and the result is 1; otherwise it is 0 and an alpha band, if
// present, makes the masks.
uint8_t GeodbRasterFeature::checkAlphaBands(IORXRaster& hostRaster)
{
    uint32_t alphaBands = 0;
    bool nodata = false;
    for (uint32_t i = 0; i < hostRaster.getBandCount(); ++i) {
        const IORXRasterBand* band = hostRaster.getBand(i);
        if (!band)
            continue;
        alphaBands += isAlpha(interpretationOf(*band)) ? 1 : 0;
        // A nodata value on any band counts, one on an alpha band included.
        nodata = nodata || band->getNodataValue() != nullptr;
    }
    if (alphaBands > 0 && nodata) {
        logNumberedMessage(writeLog_, kORXWarning, kAlphaWithNodata, name_.str());
        return 1;
    }
    // Several alpha bands are no reason to ignore alpha: writeBlock applies the first and skips
    // the rest.
    if (alphaBands > 1)
        logNumberedMessage(writeLog_, kORXWarning, kSeveralAlphaBands, name_.str());
    return 0;
}

// Both colour map steps that can fail early, reading the old map and preparing the new one, come
// before the first block is written. Then the full raster is made, the block size chosen and the
// blocks written, and the dataset's colour map is exchanged last.
uint32_t GeodbRasterFeature::storeRow(IORXFeature& feature)
{
    IORXRasterTools* factory = nullptr;
    if (const uint32_t status = getRasterTools(writeLog_, name_.str(), factory))
        return status;
    // From here the geometry belongs to this method, which must destroy it on each way out.
    IORXGeometry* geometry = feature.detachGeometry();
    // The kind is checked before the cast, so that a missing geometry or one of another kind ends
    // up as null and is reported below.
    IORXRaster* hostRaster = geometry && geometry->isOfKind(kORXRaster)
                                 ? static_cast<IORXRaster*>(geometry->castTo(kORXRaster))
                                 : nullptr;
    if (!hostRaster) {
        // The guard that destroys the geometry is not set up yet, so a geometry of the wrong kind
        // is destroyed by hand.
        if (geometry)
            geometry->destroy();
        return logNumberedMessage(writeLog_, kORXError, kNotARaster, name_.str());
    }
    // Destroys the geometry on every later return and also when a COM check throws. hostRaster
    // points into that geometry and must not be used beyond this scope.
    struct RasterEnd {
        IORXGeometry* geometry;
        ~RasterEnd() { geometry->destroy(); }
    } end{geometry};

    const uint8_t alphaIgnored = checkAlphaBands(*hostRaster);
    com::Ptr<IRasterColormap> existingColormap;
    if (readFirstBandColormap(existingColormap))
        return 1;
    com::Ptr<IRasterColormap> newColormap;
    if (prepareColormap(*hostRaster, *factory, existingColormap, newColormap))
        return 1;

    const com::Ptr<IRasterDataset2> full(rasterDataset_);
    if (!full)
        throw com::ComError(E_POINTER);
    raster_.Release();
    // A call that succeeds but yields no raster is treated as a failure too, since writeBlock uses
    // raster_ unchecked.
    if (HRESULT hr = full->CreateFullRaster(&raster_); FAILED(hr) || !raster_)
        return logNumberedMessage(writeLog_, kORXError, kDatasetRasterNotMade, name_.str(), resultText(hr),
                                  getComErrorText(full, IRasterDataset2::iid));
    if (!storageDefinition_)
        return logNumberedMessage(writeLog_, kORXError, kNoStorageDefinition, name_.str());
    LONG tileHeight = 0, tileWidth = 0;
    com::check(storageDefinition_->get_TileHeight(&tileHeight));
    com::check(storageDefinition_->get_TileWidth(&tileWidth));
    const uint32_t rows = hostRaster->getProperties().getRowCount();
    const uint32_t columns = hostRaster->getProperties().getColumnCount();
    // A tile size the raster cannot hold is taken as the raster's own, so
    // that no block reaches past it.
    const uint32_t blockHeight = tileHeight > 0 && uint32_t(tileHeight) <= rows ? uint32_t(tileHeight) : rows;
    // Each side is chosen on its own: a raster of 100 rows and 600 columns with tiles of 128 by
    // 128 gets blocks 100 rows high and 128 columns wide. A raster without rows or columns gets a
    // block side of 0, and the loops in writeBlocks then write no block.
    const uint32_t blockWidth =
        tileWidth > 0 && uint32_t(tileWidth) <= columns ? uint32_t(tileWidth) : columns;
    // A refused pattern is only a warning because writeBlock asks the bands for each block
    // explicitly, whether or not they accepted the announcement.
    if (announceBlockPatternToAllBands(0, rows, 0, columns, blockHeight, blockWidth, *hostRaster))
        logNumberedMessage(writeLog_, kORXWarning, kBandRefusesPattern, name_.str());

    if (const uint32_t status = writeBlocks(*hostRaster, *factory, alphaIgnored, blockWidth, blockHeight))
        return status;

    // The colour map changes only once every block is written, so that a
    // failed store leaves the dataset's colour map as it was.
    const com::Ptr<IRasterDatasetEdit> edit(rasterDataset_);
    if (!edit)
        throw com::ComError(E_POINTER);
    // The old map is removed even when no new one follows, so a host raster that yields no colour
    // map leaves the dataset without one.
    if (existingColormap)
        if (HRESULT hr = edit->DeleteColormap(); FAILED(hr)) {
            GEODB_LOG_COM_ERROR(writeLog_, "IRasterDatasetEdit::DeleteColormap", hr);
            return 1;
        }
    if (newColormap)
        if (HRESULT hr = edit->AlterColormap(newColormap); FAILED(hr)) {
            GEODB_LOG_COM_ERROR(writeLog_, "IRasterDatasetEdit::AlterColormap", hr);
            return 1;
        }
    return 0;
}

// Walks the raster in rows of blocks, left to right. The block sizes must not be 0 unless the
// matching raster side is 0, or the loops would not advance. A failure ends both loops through
// status rather than by a return, so that the tiles are still destroyed below.
uint32_t GeodbRasterFeature::writeBlocks(IORXRaster& hostRaster, IORXRasterTools& factory,
                                         uint8_t alphaIgnored, uint32_t tileWidth, uint32_t tileHeight)
{
    const uint32_t rows = hostRaster.getProperties().getRowCount();
    const uint32_t columns = hostRaster.getProperties().getColumnCount();
    // Planes are numbered by the dataset's bands: alpha bands have none.
    planes_.clear();
    int32_t plane = 0;
    for (uint32_t i = 0; i < hostRaster.getBandCount(); ++i) {
        const IORXRasterBand* band = hostRaster.getBand(i);
        // Bands red, green, blue, alpha give 0, 1, 2, -1; with alpha first they give -1, 0, 1, 2.
        // A null band takes a number as well, but writeBlock fails on it before the number is
        // used.
        planes_.push_back(band && isAlpha(interpretationOf(*band)) ? -1 : plane++);
    }
    // One tile per block shape and interpretation, refilled for every block
    // and every band of that interpretation.
    std::vector<std::pair<ORX_Interpretation, IORXTile*>> tiles[4];
    uint32_t status = 0;
    for (uint32_t rowOffset = 0; status == 0 && rowOffset < rows; rowOffset += tileHeight) {
        // Only the last row and the last column of blocks can be short, so blocks of one shape
        // have one size and can share tiles. A raster of 600 by 600 cells in blocks of 256 has
        // offsets 0, 256 and 512 and a last side of 88: four full blocks, two short in rows, two
        // short in columns and one of 88 by 88.
        const uint32_t blockRows = std::min(tileHeight, rows - rowOffset);
        for (uint32_t columnOffset = 0; status == 0 && columnOffset < columns; columnOffset += tileWidth) {
            const uint32_t blockColumns = std::min(tileWidth, columns - columnOffset);
            status =
                writeBlock(hostRaster, factory, alphaIgnored, rowOffset, columnOffset, blockRows,
                           blockColumns, tiles[shapeOf(blockRows < tileHeight, blockColumns < tileWidth)]);
        }
    }
    for (auto& shape : tiles)
        for (auto& [interpretation, tile] : shape)
            tile->destroy();
    return status;
}

// Builds a pixel block of exactly this block's size, moves raster_ onto the block's place, fills
// planes and masks band by band, and writes the result. The tiles passed in must be those of this
// block's shape, since a cached tile is refilled without checking its size.
uint32_t GeodbRasterFeature::writeBlock(IORXRaster& hostRaster, IORXRasterTools& factory,
                                        uint8_t alphaIgnored, uint32_t rowOffset, uint32_t columnOffset,
                                        uint32_t blockRows, uint32_t blockColumns,
                                        std::vector<std::pair<ORX_Interpretation, IORXTile*>>& tiles)
{
    com::Ptr<IPnt> size = createRunningObject<IPnt>(CLSID_Pnt);
    if (!size)
        throw com::ComError(E_POINTER);
    // Points are x before y, so columns come first.
    com::check(size->SetCoords(blockColumns, blockRows));
    pixelBlock_.Release();
    com::Ptr<IPixelBlock> created;
    // The new block must also offer IPixelBlock3, through which the planes and masks are reached
    // by reference; a block without it counts as not made.
    if (FAILED(raster_->CreatePixelBlock(size, &created)) || !(pixelBlock_ = com::Ptr<IPixelBlock3>(created)))
        return logNumberedMessage(writeLog_, kORXError, kPixelBlockNotMade, name_.str());
    if (placeRasterOnBlock(hostRaster, rowOffset, columnOffset, blockRows, blockColumns))
        return 1;

    // Widened before multiplying: 65536 by 65536 cells would wrap to 0 in 32 bits.
    const uint64_t cells = uint64_t(blockRows) * blockColumns;
    bool alphaApplied = false;
    for (uint32_t i = 0; i < hostRaster.getBandCount(); ++i) {
        IORXRasterBand* band = hostRaster.getBand(i);
        if (!band)
            return logNumberedMessage(writeLog_, kORXError, kTileNotFilled, name_.str());
        const ORX_Interpretation interpretation = interpretationOf(*band);
        IORXTile* tile = nullptr;
        // Red, green and blue bands of 8 bits need three tiles, while five REAL32 bands share one.
        for (auto& [cached, cachedTile] : tiles)
            if (cached == interpretation)
                tile = cachedTile;
        if (!tile) {
            tile = factory.createTile(interpretation, blockRows, blockColumns);
            if (!tile)
                return logNumberedMessage(writeLog_, kORXError, kTileNotFilled, name_.str());
            tiles.emplace_back(interpretation, tile);
        }
        // Overwrites what the previous band or block left in the tile. That is harmless because
        // those cells were already copied into a pixel block or turned into masks.
        if (band->fillTile(*tile, rowOffset, columnOffset))
            return logNumberedMessage(writeLog_, kORXError, kTileNotFilled, name_.str());
        if (isAlpha(interpretation)) {
            // An alpha mask and nodata masks do not compete here: alphaIgnored is 0 with an alpha
            // band present only if checkAlphaBands found no nodata value. The first alpha band
            // masks all planes at once, and further alpha bands are skipped.
            if (!alphaIgnored && !alphaApplied) {
                if (const uint32_t status =
                        applyAlphaMask(hostRaster, tile->getCellData(), interpretation, cells))
                    return status;
                alphaApplied = true;
            }
            continue;
        }
        // Alpha bands have left the loop pass above, so the plane number is not negative here and
        // the conversion to unsigned keeps it.
        if (copyTileIntoPixelBlock(tile->getCellData(), blockRows, blockColumns, tile->getBitsPerCell() / 8,
                                   uint32_t(planes_[i]), interpretation))
            return 1;
        // A plane whose mask cannot be written would store its nodata cells
        // as data: the feature fails instead.
        if (const IORXTile* nodata = band->getNodataValue())
            if (const uint32_t status =
                    applyNodataMask(nodata, tile->getCellData(), uint32_t(planes_[i]), interpretation, cells))
                return status;
    }

    com::Ptr<IPnt> topLeft = createRunningObject<IPnt>(CLSID_Pnt);
    if (!topLeft)
        throw com::ComError(E_POINTER);
    // The block goes to the corner of raster_, not to its offsets in the host raster:
    // placeRasterOnBlock has already shrunk raster_ to this block and given it the block's extent.
    // Adding the offsets here would shift the block twice.
    com::check(topLeft->SetCoords(0, 0));
    const com::Ptr<IRasterEdit> edit(raster_);
    if (!edit)
        throw com::ComError(E_POINTER);
    if (HRESULT hr = edit->Write(topLeft, pixelBlock_); FAILED(hr))
        return logNumberedMessage(writeLog_, kORXError, kBlockNotWritten, name_.str(), resultText(hr),
                                  getComErrorText(edit, IRasterEdit::iid));
    (void)edit->Refresh();  // refreshing shows the new cells; writing them has succeeded
    return 0;
}

// Makes raster_ cover just this block, in cells and in world coordinates, so that writing at (0,
// 0) lands in the right place of the dataset.
uint32_t GeodbRasterFeature::placeRasterOnBlock(const IORXRaster& hostRaster, uint32_t rowOffset,
                                                uint32_t columnOffset, uint32_t blockRows,
                                                uint32_t blockColumns)
{
    const com::Ptr<IRasterProps> properties(raster_);
    if (!properties)
        throw com::ComError(E_POINTER);
    com::check(properties->put_Height(LONG(blockRows)));
    com::check(properties->put_Width(LONG(blockColumns)));
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    // The two calls take opposite corners, with the row and column one past the block's end. A
    // block of 256 by 256 at row 256 and column 0 uses row 512, column 0 for the minima and row
    // 256, column 256 for the maxima. Rows count downwards, so the larger row gives the smaller y.
    coercion::rasterCellToWorld(hostRaster, rowOffset + blockRows, columnOffset, xMin, yMin, 0, 1);
    coercion::rasterCellToWorld(hostRaster, rowOffset, columnOffset + blockColumns, xMax, yMax, 0, 1);
    com::Ptr<IEnvelope> envelope = createRunningObject<IEnvelope>(CLSID_Envelope);
    if (!envelope)
        throw com::ComError(E_POINTER);
    com::check(envelope->put_XMin(xMin));
    com::check(envelope->put_YMin(yMin));
    com::check(envelope->put_XMax(xMax));
    com::check(envelope->put_YMax(yMax));
    com::check(properties->put_Extent(envelope));
    return 0;
}

// Gives the plane its pixel type first and fetches its array afterwards, so that the array matches
// the cells about to be copied.
uint32_t GeodbRasterFeature::copyTileIntoPixelBlock(const void* cells, uint32_t rows, uint32_t columns,
                                                    uint32_t bytesPerCell, uint32_t plane,
                                                    ORX_Interpretation interpretation)
{
    int32_t pixelType = 0;
    if (esriPixelTypeFromInterpretation(interpretation, pixelType))
        return logNumberedMessage(writeLog_, kORXError, kNoPixelType,
                                  std::string(coercion::interpretationName(interpretation)));
    if (HRESULT hr = pixelBlock_->put_PixelType(LONG(plane), rstPixelType(pixelType)); FAILED(hr))
        return logNumberedMessage(writeLog_, kORXError, kPlaneTypeRefused,
                                  std::string(coercion::interpretationName(interpretation)),
                                  std::to_string(plane), name_.str(), resultText(hr),
                                  getComErrorText(pixelBlock_, IPixelBlock3::iid));
    com::Variant data;
    SAFEARRAY* array = nullptr;
    void* target = nullptr;
    // A block of 256 by 256 cells of 2 bytes takes 131072 bytes.
    const uint64_t bytes = uint64_t(rows) * columns * bytesPerCell;
    // The array is fetched by reference, so the copy changes the pixel block itself and nothing
    // has to be put back. An array smaller than the cells is refused, as the copy would run past
    // its end.
    if (FAILED(pixelBlock_->get_PixelDataByRef(LONG(plane), &data)) || !(array = arrayOf(data)) ||
        elementCount(array) * SafeArrayGetElemsize(array) < bytes ||
        FAILED(SafeArrayAccessData(array, &target)))
        return logNumberedMessage(writeLog_, kORXError, kPlaneNotAccessible, name_.str());
    std::memcpy(target, cells, bytes);
    (void)SafeArrayUnaccessData(array);  // unlocking an array that was locked does not fail
    return 0;
}

// Turns one alpha tile into the nodata mask of each stored plane. Only alpha 0 hides a cell; a
// partly transparent cell, say of alpha 1, stays data and its degree of transparency is not
// stored.
uint32_t GeodbRasterFeature::applyAlphaMask(IORXRaster& hostRaster, const void* alpha,
                                            ORX_Interpretation interpretation, uint64_t cells)
{
    for (uint32_t i = 0; i < hostRaster.getBandCount(); ++i) {
        // Skips the alpha bands, which have no plane to mask.
        if (planes_[i] < 0)
            continue;
        // A cell of alpha 0 has no data.
        const uint32_t status = interpretation == ORX_Interpretation::ALPHA8
                                    ? writeNodataMask<uint8_t>(alpha, 0, uint32_t(planes_[i]), cells)
                                    : writeNodataMask<uint16_t>(alpha, 0, uint32_t(planes_[i]), cells);
        if (status)
            return status;
    }
    return 0;
}

uint32_t GeodbRasterFeature::applyNodataMask(const IORXTile* nodata, const void* cells, uint32_t plane,
                                             ORX_Interpretation interpretation, uint64_t count)
{
    using enum ORX_Interpretation;
    // Without a nodata value or cells there is nothing to mask, which is a success.
    if (!nodata || !cells)
        return 0;
    const void* value = nodata->getCellData();
    // The mask writer reads cells of the nodata value's width; a value of
    // another width than its band's would read past the band's cells, and
    // the channel kinds are read as the unsigned cells they are.
    ORX_Interpretation kind = nodata->getInterpretation();
    // The band is then stored without a mask and the store goes on, with a warning.
    if (coercion::bytesPerCell(kind) != coercion::bytesPerCell(interpretation) || !value) {
        logNumberedMessage(writeLog_, kORXWarning, kNodataWithoutMask,
                           std::string(coercion::interpretationName(interpretation)));
        return 0;
    }
    if (kind == RED8 || kind == GREEN8 || kind == BLUE8 || kind == GRAY8)
        kind = UINT8;
    if (kind == RED16 || kind == GREEN16 || kind == BLUE16 || kind == GRAY16)
        kind = UINT16;
    switch (kind) {
    case REAL64: return writeNodataMask<double>(cells, *static_cast<const double*>(value), plane, count);
    case REAL32: return writeNodataMask<float>(cells, *static_cast<const float*>(value), plane, count);
    case UINT32:
    // Signed cells are compared as unsigned ones of the same width. Only equality matters, and
    // equal bits mean equal integers: an INT16 value of -9999 reads as 55537 in both the cell and
    // the nodata value.
    case INT32: return writeNodataMask<uint32_t>(cells, *static_cast<const uint32_t*>(value), plane, count);
    case UINT16:
    case INT16: return writeNodataMask<uint16_t>(cells, *static_cast<const uint16_t*>(value), plane, count);
    case UINT8:
    case INT8: return writeNodataMask<uint8_t>(cells, *static_cast<const uint8_t*>(value), plane, count);
    // Kinds without a comparison above, such as UINT64, are stored unmasked with a warning.
    default:
        logNumberedMessage(writeLog_, kORXWarning, kNodataWithoutMask,
                           std::string(coercion::interpretationName(interpretation)));
        return 0;
    }
}

// Writes the plane's mask with one bit per cell, the highest bit of a byte first: 1 for data, 0
// for nodata. It replaces the whole mask, so a second call for the same plane does not add to the
// first.
template <class T>
uint32_t GeodbRasterFeature::writeNodataMask(const void* cells, T value, uint32_t plane, uint64_t count)
{
    com::Variant mask;
    SAFEARRAY* array = nullptr;
    void* bits = nullptr;
    // Reached by reference, so the bits go straight into the pixel block. Elements must be single
    // bytes, because the code below addresses the mask byte by byte.
    if (FAILED(pixelBlock_->get_NoDataMaskByRef(LONG(plane), &mask)) || !(array = arrayOf(mask)) ||
        SafeArrayGetElemsize(array) != 1 || FAILED(SafeArrayAccessData(array, &bits)))
        return logNumberedMessage(writeLog_, kORXError, kPlaneNotAccessible, name_.str());
    const uint64_t n = array->rgsabound[0].cElements;
    auto* bytes = static_cast<uint8_t*>(bits);
    // Starts with all cells as nodata, and the loop sets only the bits of data cells. Spare bits
    // after the last cell stay 0.
    std::memset(bytes, 0, n);
    const auto* typed = static_cast<const T*>(cells);
    // Bounded by the cells and by the mask's bits, whichever ends first. Cell 10 lies in byte 1
    // under 0x80 >> 2, which is 0x20.
    for (uint64_t p = 0; p < count && p < 8 * n; ++p)
        if (!isNodataCell(typed[p], value))
            bytes[p / 8] |= uint8_t(0x80u >> (p % 8));
    (void)SafeArrayUnaccessData(array);  // unlocking an array that was locked does not fail
    return 0;
}
