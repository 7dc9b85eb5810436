/*
 * Keeps a raster's cells in fixed-size tiles on an unbounded grid, and serves them through
 * datasets, bands and rasters. The first write fixes the anchor and cell size; later writes must
 * fit that grid but may extend it in any direction, so row and column numbers can be negative.
 * Raster::Write leads to writeBlock, which places the block, merges it into tiles, rebuilds the
 * pyramids and widens the extent in one write scope. All methods share info_, which changes in
 * memory before it is saved and is put back when saving fails.
 */
#include "arcobjects/engine/rasterdataset.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/featuredataset.h"
#include "arcobjects/engine/nameobjects.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/engine/shapeseam.h"
#include "arcobjects/engine/systemobjects.h"
#include "arcobjects/fdoerrors.h"
#include "arcobjects/geometryfactory.h"
#include "arcobjects/table.h"
#include "com/fault.h"
#include "com/variant.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace aoengine {

namespace {

// How far a block may lie off the dataset's cell grid, in cells, and how
// far its cell size may differ, relatively, before it is refused.
constexpr double kGridTolerance = 1e-6;
// Pyramid levels beyond this one would hold a single cell of any raster
// the engine can store.
constexpr LONG kMaxPyramidLevel = 30;

// Division rounding down, where C++ rounds toward zero. Cells left of or above the anchor have
// negative numbers: column -1 with 256-cell tiles belongs to tile -1, while plain division would
// put it in tile 0. Likewise -300 gives -2 and -256 gives -1. The divisor must not be 0.
int64_t floorDiv(int64_t a, int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// A block of the band filled with its nodata value (zero without one).
void fillEmpty(const RasterInfo& info, LONG band, uint8_t* cells, uint64_t count)
{
    const uint32_t bytes = info.cellBytes();
    if (!info.nodata[size_t(band)]) {
        std::memset(cells, 0, count * bytes);
        return;
    }
    // Eight bytes hold the widest cell, a double. The value is encoded once and then copied into
    // each cell.
    uint8_t cell[8];
    storeCell(info.pixelType, *info.nodata[size_t(band)], cell);
    for (uint64_t i = 0; i < count; ++i)
        std::memcpy(cells + i * bytes, cell, bytes);
}

}  // namespace

// One nodata slot per band is ensured here, so the other methods can index nodata by band without
// a size check. Slots added by the resize are empty, meaning no nodata value.
RasterDataset::RasterDataset(Workspace& workspace, std::shared_ptr<DatasetRecord> record, RasterInfo info)
    : workspace_(workspace), workspaceRef_(static_cast<IWorkspace*>(&workspace)), record_(std::move(record)),
      info_(std::move(info))
{
    info_.nodata.resize(size_t(info_.bands));
}

RasterDataset::~RasterDataset()
{
    // The workspace is told by ID that this object is gone. It is still alive at this point,
    // because workspaceRef_ is released only after the destructor's body.
    workspace_.forgetDataset(record_->id);
}

// A dataset without a coordinate system does not offer IGeoDataset, so callers can test for one by
// asking for the interface. The answer follows the record and can change after
// AlterSpatialReference.
HRESULT RasterDataset::QueryInterface(REFIID riid, void** out)
{
    if (riid == IID_IGeoDataset && !record_->spatialReference) {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    return Object::QueryInterface(riid, out);
}

// Checks everything first, then writes the record and the raster's description in one scope, so
// that neither is committed without the other. The new dataset has no grid and no extent; both
// come with the first written block.
HRESULT RasterDataset::create(Workspace& workspace, std::u16string_view name, LONG bands,
                              rstPixelType pixelType, IRasterStorageDef* storage, IRasterDef* rasterDef,
                              BSTR configKeyword, IRasterDataset** dataset)
{
    if (bands <= 0 || bands > 0xFFFF)
        return fail(E_INVALIDARG, "A raster dataset has from 1 to 65535 bands.", IRasterWorkspaceEx::iid);
    if (pixelTypeBytes(pixelType) == 0)
        return fail(E_INVALIDARG, "Raster datasets hold no cells of that pixel type.",
                    IRasterWorkspaceEx::iid);
    RasterInfo info;
    info.bands = bands;
    info.pixelType = pixelType;
    // A null storage definition is allowed and leaves the defaults of RasterInfo. A definition of
    // a foreign class is refused, since only RasterStorageDef can pass its settings on.
    if (auto* own = dynamic_cast<RasterStorageDef*>(storage))
        own->applyTo(info);
    else if (storage)
        return fail(E_INVALIDARG, "The storage definition is not one of this engine's.",
                    IRasterWorkspaceEx::iid);
    // Tested after applyTo, because that is where the caller's tile size arrives. The limits also
    // keep the tile sizes usable as divisors.
    if (info.tileWidth <= 0 || info.tileHeight <= 0 || info.tileWidth > 4096 || info.tileHeight > 4096)
        return fail(E_INVALIDARG, "Raster tiles are from 1 to 4096 cells wide and high.",
                    IRasterWorkspaceEx::iid);
    info.nodata.assign(size_t(bands), std::nullopt);

    auto record = std::make_shared<DatasetRecord>();
    record->name = std::u16string(name);
    record->type = esriDTRasterDataset;
    record->configKeyword = std::u16string(view(configKeyword));
    if (rasterDef) {
        com::Ptr<ISpatialReference> reference;
        if (HRESULT hr = rasterDef->get_SpatialReference(&reference); FAILED(hr))
            return hr;
        // The raster definition may hold no reference; the record's pointer is then null and the
        // dataset won't offer IGeoDataset.
        record->spatialReference = com::Ptr<IUnknown>(reference);
    }
    Store& store = workspace.store();
    Store::WriteScope scope(store);
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    if (HRESULT hr = createRasterTables(store); FAILED(hr))
        return hr;
    if (HRESULT hr = store.catalog().insert(record); FAILED(hr))
        return hr;
    // The record has its ID only once the catalog has inserted it, and the description is stored
    // under that ID, so the insert must come first.
    info.dataset = record->id;
    if (HRESULT hr = saveRasterInfo(store, info); FAILED(hr))
        return hr;
    if (HRESULT hr = scope.commit(); FAILED(hr))
        return hr;
    return workspace.datasetObject(record, IRasterDataset::iid, reinterpret_cast<void**>(dataset));
}

// The record is shared and can be marked as dropped while objects for the dataset are still held.
// Methods that read or change stored data call this first; `iid` is the interface the error is
// reported under.
HRESULT RasterDataset::checkAlive(REFIID iid)
{
    if (record_->dropped)
        return fail(fdo::E_TABLE_NOT_FOUND, u"The raster dataset " + record_->name + u" no longer exists.",
                    iid);
    return S_OK;
}

// Writes info_ as it stands. It does not undo the change in memory when it fails, so callers keep
// a copy of info_ and put it back.
HRESULT RasterDataset::saveInfo()
{
    Store::WriteScope scope(workspace_.store());
    HRESULT hr = scope.begin();
    if (SUCCEEDED(hr))
        hr = saveRasterInfo(workspace_.store(), info_);
    if (SUCCEEDED(hr))
        hr = scope.commit();
    return hr;
}

HRESULT RasterDataset::get_Format(BSTR* format)
{
    COM_FAULT_POINT("IRasterDataset::get_Format");
    return copyText(u"GDB", format);
}

HRESULT RasterDataset::get_CompressionType(BSTR* compression)
{
    COM_FAULT_POINT("IRasterDataset::get_CompressionType");
    // Any compression other than uncompressed is reported as LZ77.
    return copyText(info_.compression == esriRasterCompressionUncompressed ? u"None" : u"LZ77", compression);
}

HRESULT RasterDataset::CreateDefaultRaster(IRaster** raster)
{
    COM_FAULT_POINT("IRasterDataset::CreateDefaultRaster");
    return CreateFullRaster(raster);
}

HRESULT RasterDataset::CreateFullRaster(IRaster** raster)
{
    COM_FAULT_POINT("IRasterDataset2::CreateFullRaster");
    AOE_CHECK_OUT(raster);
    *raster = nullptr;
    if (HRESULT hr = checkAlive(IRasterDataset2::iid); FAILED(hr))
        return hr;
    // The raster gets both a counted pointer, which keeps this dataset alive, and a plain
    // reference, through which it calls the class's own methods.
    auto made = com::make<Raster>(com::Ptr<IRasterDataset>(static_cast<IRasterDataset2*>(this)), *this);
    *raster = static_cast<IRaster*>(made.Detach());
    return S_OK;
}

HRESULT RasterDataset::get_Count(LONG* count)
{
    COM_FAULT_POINT("IRasterBandCollection::get_Count");
    AOE_CHECK_OUT(count);
    *count = info_.bands;
    return S_OK;
}

HRESULT RasterDataset::Item(LONG index, IRasterBand** band)
{
    COM_FAULT_POINT("IRasterBandCollection::Item");
    AOE_CHECK_OUT(band);
    *band = nullptr;
    // Bands are counted from 0, so a dataset of three bands answers 0, 1 and 2.
    if (index < 0 || index >= info_.bands)
        return fail(E_INVALIDARG, "No such band: " + std::to_string(index) + ".", IRasterBandCollection::iid);
    auto made =
        com::make<RasterBand>(com::Ptr<IRasterDataset>(static_cast<IRasterDataset2*>(this)), *this, index);
    *band = static_cast<IRasterBand*>(made.Detach());
    return S_OK;
}

// Changes only the coordinate system on record: the grid and the cells stay as they are and
// nothing is reprojected. A null reference removes the coordinate system.
HRESULT RasterDataset::AlterSpatialReference(ISpatialReference* reference)
{
    COM_FAULT_POINT("IRasterDatasetEdit::AlterSpatialReference");
    if (HRESULT hr = checkAlive(IRasterDatasetEdit::iid); FAILED(hr))
        return hr;
    // saveRecord writes the record itself, so the new value has to be set before the call, and the
    // old one is kept for a failure.
    com::Ptr<IUnknown> before = record_->spatialReference;
    record_->spatialReference = com::Ptr<IUnknown>(reference);
    HRESULT hr = workspace_.store().saveRecord(*record_);
    if (FAILED(hr))
        record_->spatialReference = before;
    return hr;
}

HRESULT RasterDataset::AlterColormap(IRasterColormap* colormap)
{
    COM_FAULT_POINT("IRasterDatasetEdit::AlterColormap");
    if (HRESULT hr = checkAlive(IRasterDatasetEdit::iid); FAILED(hr))
        return hr;
    std::vector<std::pair<LONG, LONG>> entries;
    // The entries are read before info_ is touched, so a colour map that can't be read changes
    // nothing.
    if (HRESULT hr = RasterColormap::entriesOf(colormap, entries); FAILED(hr))
        return hr;
    const RasterInfo before = info_;
    info_.hasColormap = true;
    info_.colormap = std::move(entries);
    HRESULT hr = saveInfo();
    if (FAILED(hr))
        info_ = before;
    return hr;
}

HRESULT RasterDataset::DeleteColormap()
{
    COM_FAULT_POINT("IRasterDatasetEdit::DeleteColormap");
    if (HRESULT hr = checkAlive(IRasterDatasetEdit::iid); FAILED(hr))
        return hr;
    const RasterInfo before = info_;
    info_.hasColormap = false;
    info_.colormap.clear();
    HRESULT hr = saveInfo();
    if (FAILED(hr))
        info_ = before;
    return hr;
}

namespace {

// Each band has its own property: band 0 uses AttributeTable0, band 1 uses AttributeTable1.
std::u16string attributeTableKey(LONG band)
{
    return u"AttributeTable" + utf16(std::to_string(band));
}

}  // namespace

// Gives an empty string for a band without a table. A property of the right name that holds no
// text counts as none.
std::u16string RasterDataset::attributeTableName(LONG band) const
{
    const std::u16string key = attributeTableKey(band);
    for (const auto& [entry, value] : record_->extProperties)
        if (entry == key && value.vt == VT_BSTR)
            return std::u16string(view(value.bstrVal));
    return {};
}

// Links a table to a band by storing the table's name in the dataset's record; a null table
// removes the link. The table itself is neither copied nor changed.
HRESULT RasterDataset::setAttributeTable(LONG band, ITable* table)
{
    if (HRESULT hr = checkAlive(IRasterBandEdit::iid); FAILED(hr))
        return hr;
    std::u16string name;
    if (table) {
        const std::shared_ptr<DatasetRecord> found = workspace_.recordOf(table);
        // Finding a record isn't enough: the catalog must hold this same record under its ID. That
        // turns away a table of another geodatabase whose ID happens to match one here.
        if (!found || found->type != esriDTTable || workspace_.store().catalog().byId(found->id) != found)
            return fail(E_INVALIDARG, "A band's attribute table is a table of the band's geodatabase.",
                        IRasterBandEdit::iid);
        name = found->name;
    }
    const auto before = record_->extProperties;
    const std::u16string key = attributeTableKey(band);
    // The old entry is removed first, so a band never has two tables and attributeTableName can
    // stop at the first match.
    std::erase_if(record_->extProperties, [&](const auto& entry) { return entry.first == key; });
    if (!name.empty())
        record_->extProperties.emplace_back(key, com::Variant(std::u16string_view(name)));
    HRESULT hr = workspace_.store().saveRecord(*record_);
    if (FAILED(hr))
        record_->extProperties = before;
    return hr;
}

HRESULT RasterDataset::openAttributeTable(LONG band, ITable** table)
{
    const std::u16string name = attributeTableName(band);
    // No table is not an error. The out-parameter stays as the caller set it, which is null when
    // the call comes from BandInfo::get_AttributeTable.
    if (name.empty())
        return S_OK;
    auto record = workspace_.store().catalog().find(name);
    // Only the name was stored, so the table may have been deleted or replaced by another kind of
    // dataset since; it is looked up afresh each time.
    if (!record || record->type != esriDTTable)
        return fail(fdo::E_TABLE_NOT_FOUND,
                    u"The attribute table " + name + u" of " + record_->name + u" no longer exists.",
                    IRasterBand::iid);
    return workspace_.datasetObject(record, IID_ITable, reinterpret_cast<void**>(table));
}

HRESULT RasterDataset::bandColormap(LONG band, IRasterColormap** colormap)
{
    // The new object gets its entries from info_ and Detach hands its reference to the caller.
    // Without a colour map the result is S_OK and the pointer stays null.
    if (bandHasColormap(band))
        *colormap = static_cast<IRasterColormap*>(com::make<RasterColormap>(info_.colormap).Detach());
    return S_OK;
}

// Sets the value for later reads and writes; tiles already stored are not rewritten. Cells filled
// with an earlier value would then read as data, so the value belongs before the first write, as
// in addRasterCatalogItem.
HRESULT RasterDataset::defineNodata(LONG band, double value)
{
    if (band < 0 || band >= info_.bands)
        return fail(E_INVALIDARG, "No such band: " + std::to_string(band) + ".", IRasterDatasetEdit::iid);
    const RasterInfo before = info_;
    info_.nodata[size_t(band)] = value;
    HRESULT hr = saveInfo();
    if (FAILED(hr))
        info_ = before;
    return hr;
}

HRESULT RasterDataset::get_SpatialReference(ISpatialReference** reference)
{
    COM_FAULT_POINT("IGeoDataset::get_SpatialReference");
    AOE_CHECK_OUT(reference);
    return queryOut(record_->spatialReference.GetInterfacePtr(), IID_ISpatialReference, reference);
}

HRESULT RasterDataset::get_Extent(IEnvelope** extent)
{
    COM_FAULT_POINT("IGeoDataset::get_Extent");
    return extentEnvelope(extent);
}

// The extent starts at the first row and column and not at the anchor, and rows count downward.
// With anchorX 100, cellX 10, firstColumn -2 and 5 columns, x runs from 80 to 130. With anchorY
// 500, cellY 10, firstRow 1 and 4 rows, y runs from 450 to 490.
HRESULT RasterDataset::extentEnvelope(IEnvelope** extent)
{
    const double xMin = info_.anchorX + double(info_.firstColumn) * info_.cellX;
    const double yMax = info_.anchorY - double(info_.firstRow) * info_.cellY;
    return newEnvelope(xMin, yMax - double(info_.rows) * info_.cellY,
                       xMin + double(info_.columns) * info_.cellX, yMax, extent);
}

HRESULT RasterDataset::bandGrid(const RasterInfo*& grid)
{
    // This points at the live description, not a copy: later writes show through it, and it is
    // valid only while the dataset lives.
    grid = &info_;
    return S_OK;
}

const BandSource::Refusals& RasterDataset::bandRefusals() const
{
    // Static, because the method returns a reference that outlives the call.
    static constexpr Refusals kRefusals{
        "Bands are written through a raster of their dataset.", "A band's size is its dataset's.",
        "A band's extent is its dataset's.", "A band's nodata value comes from the masks written into it."};
    return kRefusals;
}

HRESULT RasterDataset::get_Metadata(IPropertySet** properties)
{
    COM_FAULT_POINT("IMetadata::get_Metadata");
    return metadataOf(*record_, properties);
}

HRESULT RasterDataset::put_Metadata(IPropertySet* properties)
{
    COM_FAULT_POINT("IMetadata::put_Metadata");
    if (HRESULT hr = checkAlive(IID_IMetadata); FAILED(hr))
        return hr;
    return storeMetadata(workspace_.store(), *record_, properties, IID_IMetadata);
}

// Row and column count from the top-left cell of the extent, unlike in writePlane, where they are
// grid numbers. The window may reach past the extent on any side. The plane is filled with nodata
// first and then overlaid with the stored tiles, so gaps need no further handling.
HRESULT RasterDataset::readCells(LONG band, int64_t row, int64_t column, PixelBlock& block, LONG plane)
{
    if (HRESULT hr = checkAlive(IRawPixels::iid); FAILED(hr))
        return hr;
    // Another type passes if its cells have the same width. The bytes are then copied unconverted,
    // and nodata is still judged by the band's own type.
    if (block.type(plane) != info_.pixelType && pixelTypeBytes(block.type(plane)) != info_.cellBytes())
        return fail(E_INVALIDARG, "The pixel block's plane is not of the band's pixel type.",
                    IRawPixels::iid);
    const uint32_t bytes = info_.cellBytes();
    const int64_t width = block.width(), height = block.height();
    uint8_t* cells = block.cells(plane);
    fillEmpty(info_, band, cells, uint64_t(width) * uint64_t(height));

    // The window in grid cells, cut to the extent.
    const int64_t top = std::max(info_.firstRow + row, info_.firstRow);
    // With firstRow 10, 100 rows, row -5 and height 20, the window is grid rows 5 to 25, cut to 10
    // to 25. The 15 rows that remain land from block row 5 on.
    const int64_t bottom = std::min(info_.firstRow + row + height, info_.firstRow + info_.rows);
    const int64_t left = std::max(info_.firstColumn + column, info_.firstColumn);
    const int64_t right = std::min(info_.firstColumn + column + width, info_.firstColumn + info_.columns);
    std::vector<uint8_t> tile;
    // The tests on top < bottom and left < right skip windows that lie wholly outside the extent,
    // where the cut leaves nothing.
    for (int64_t tileRow = floorDiv(top, info_.tileHeight);
         top < bottom && tileRow * info_.tileHeight < bottom; ++tileRow) {
        for (int64_t tileColumn = floorDiv(left, info_.tileWidth);
             left < right && tileColumn * info_.tileWidth < right; ++tileColumn) {
            bool found = false;
            if (HRESULT hr = readRasterBlock(workspace_.store(), info_, record_->name, band, tileRow,
                                             tileColumn, tile, found);
                FAILED(hr))
                return hr;
            // A tile that was never written isn't stored; its cells keep the nodata filled in
            // above.
            if (!found)
                continue;
            // The part of the tile inside the window, as half-open ranges of grid cells. It is
            // never empty for the tiles these loops visit.
            const int64_t r0 = std::max(top, tileRow * info_.tileHeight);
            const int64_t r1 = std::min(bottom, (tileRow + 1) * info_.tileHeight);
            const int64_t c0 = std::max(left, tileColumn * info_.tileWidth);
            const int64_t c1 = std::min(right, (tileColumn + 1) * info_.tileWidth);
            // The same cell has two offsets: in the block it counts from the window's corner, in
            // the tile from the tile's corner. With 128-cell tiles, grid row 130 is row 2 of tile
            // row 1.
            for (int64_t r = r0; r < r1; ++r)
                std::memcpy(cells + (uint64_t(r - info_.firstRow - row) * uint64_t(width) +
                                     uint64_t(c0 - info_.firstColumn - column)) *
                                        bytes,
                            tile.data() +
                                (uint64_t(r - tileRow * info_.tileHeight) * uint64_t(info_.tileWidth) +
                                 uint64_t(c0 - tileColumn * info_.tileWidth)) *
                                    bytes,
                            uint64_t(c1 - c0) * bytes);
        }
    }

    uint8_t* mask = block.mask(plane);
    const uint64_t count = uint64_t(width) * uint64_t(height);
    // One bit per cell, rounded up to whole bytes: 10 cells take 2 bytes. Bits left clear mark
    // nodata.
    std::memset(mask, 0, (count + 7) / 8);
    const std::optional<double> nodata = info_.nodata[size_t(band)];
    // The mask is derived from the cell values alone, as no mask is read from the store. A cell
    // written as valid data but equal to the nodata value therefore comes back masked.
    for (uint64_t i = 0; i < count; ++i)
        if (!isNodataValue(loadCell(info_.pixelType, cells + i * bytes), nodata))
            setMaskBit(mask, i);
    block.setHasMask(plane, nodata.has_value());
    return S_OK;
}

// Turns a top-left corner in map units into grid row and column, and fixes the grid on the first
// write. It changes info_ and does not undo that on failure, so the caller must keep a copy, as
// writeBlock does.
HRESULT RasterDataset::placeGrid(double x, double y, double cellX, double cellY, int64_t& row,
                                 int64_t& column)
{
    // Written as !(cell > 0) so that NaN is refused along with zero and negative sizes.
    if (!(cellX > 0) || !(cellY > 0) || !std::isfinite(x) || !std::isfinite(y))
        return fail(E_INVALIDARG, "A raster written into a dataset needs a size and an extent.",
                    IRasterEdit::iid);
    if (!info_.hasGrid) {
        info_.hasGrid = true;
        info_.cellX = cellX;
        info_.cellY = cellY;
        // A given origin is the centre of a cell while the anchor is a corner, hence the half
        // cell: origin (5, 95) with cells of 10 gives anchor (0, 100). Without an origin the
        // block's own corner becomes the anchor.
        info_.anchorX = info_.origin ? info_.origin->first - cellX / 2 : x;
        info_.anchorY = info_.origin ? info_.origin->second + cellY / 2 : y;
    }
    // The tolerance is relative: cells of 30 may differ by 0.00003. From here on the stored size
    // is used and not the given one.
    if (std::fabs(cellX - info_.cellX) > kGridTolerance * info_.cellX ||
        std::fabs(cellY - info_.cellY) > kGridTolerance * info_.cellY)
        return fail(E_INVALIDARG,
                    u"The raster's cells are not of the size of the cells of " + record_->name + u".",
                    IRasterEdit::iid);
    // Anchor (0, 100) and cells of 10 put the corner (-20, 130) at column -2 and row -3. A corner
    // at x = 25 gives 2.5 and is refused, since cells are never resampled.
    const double columns = (x - info_.anchorX) / info_.cellX;
    const double rows = (info_.anchorY - y) / info_.cellY;
    // The bound of 1e15 stays below the point where doubles stop holding every whole number, and
    // within what int64_t can take after rounding.
    if (std::fabs(columns - std::round(columns)) > kGridTolerance ||
        std::fabs(rows - std::round(rows)) > kGridTolerance || std::fabs(columns) > 1e15 ||
        std::fabs(rows) > 1e15)
        return fail(E_INVALIDARG, u"The raster does not lie on the cell grid of " + record_->name + u".",
                    IRasterEdit::iid);
    column = int64_t(std::llround(columns));
    row = int64_t(std::llround(rows));
    return S_OK;
}

// Writes one band at grid row and column, tile by tile. It may give the band its nodata value, so
// info_ has to be saved afterwards. It opens no write scope; writeBlock holds one around all
// bands.
HRESULT RasterDataset::writePlane(PixelBlock& block, LONG plane, int64_t row, int64_t column)
{
    const uint32_t bytes = info_.cellBytes();
    const int64_t width = block.width(), height = block.height();
    uint8_t* cells = block.cells(plane);
    const uint8_t* mask = block.mask(plane);
    const bool masked = block.hasMask(plane);
    // A band without a nodata value takes the value under its first masked
    // cell, so that a writer's own nodata value comes back on reading.
    if (masked && !info_.nodata[size_t(plane)])
        for (uint64_t i = 0; i < uint64_t(width) * uint64_t(height); ++i)
            if (!maskBit(mask, i)) {
                // Taken before any tile is filled or written, so that new tiles and masked cells
                // below already use this value.
                info_.nodata[size_t(plane)] = loadCell(info_.pixelType, cells + i * bytes);
                break;
            }
    // The zeros are never written for a masked cell: if the mask has a clear bit, the search above
    // has given the band a value.
    uint8_t nodataCell[8] = {};
    if (info_.nodata[size_t(plane)])
        storeCell(info_.pixelType, *info_.nodata[size_t(plane)], nodataCell);

    std::vector<uint8_t> tile;
    const int64_t tileCells = int64_t(info_.tileWidth) * info_.tileHeight;
    for (int64_t tileRow = floorDiv(row, info_.tileHeight); tileRow * info_.tileHeight < row + height;
         ++tileRow) {
        for (int64_t tileColumn = floorDiv(column, info_.tileWidth);
             tileColumn * info_.tileWidth < column + width; ++tileColumn) {
            bool found = false;
            // The block may cover only part of a tile, so the stored tile is read first and
            // merged; writing the block's part alone would lose the cells around it.
            if (HRESULT hr = readRasterBlock(workspace_.store(), info_, record_->name, plane, tileRow,
                                             tileColumn, tile, found);
                FAILED(hr))
                return hr;
            if (!found) {
                // The buffer is reused between tiles, so a new tile must be sized and filled
                // completely or it would carry cells of the previous one.
                tile.resize(uint64_t(tileCells) * bytes);
                fillEmpty(info_, plane, tile.data(), uint64_t(tileCells));
            }
            const int64_t r0 = std::max(row, tileRow * info_.tileHeight);
            const int64_t r1 = std::min(row + height, (tileRow + 1) * info_.tileHeight);
            const int64_t c0 = std::max(column, tileColumn * info_.tileWidth);
            const int64_t c1 = std::min(column + width, (tileColumn + 1) * info_.tileWidth);
            for (int64_t r = r0; r < r1; ++r) {
                uint8_t* target =
                    tile.data() + (uint64_t(r - tileRow * info_.tileHeight) * uint64_t(info_.tileWidth) +
                                   uint64_t(c0 - tileColumn * info_.tileWidth)) *
                                      bytes;
                // Index of the row's first cell in the block. The mask is numbered the same way,
                // so it serves for both the copy and the mask test.
                const uint64_t first = uint64_t(r - row) * uint64_t(width) + uint64_t(c0 - column);
                std::memcpy(target, cells + first * bytes, uint64_t(c1 - c0) * bytes);
                // Masked cells get the band's nodata value and not what the writer left beneath
                // them: with nodata -9999 and 0 under the mask, -9999 is stored. The 0 would read
                // back as data.
                if (masked)
                    for (int64_t c = 0; c < c1 - c0; ++c)
                        if (!maskBit(mask, first + uint64_t(c)))
                            std::memcpy(target + uint64_t(c) * bytes, nodataCell, bytes);
            }
            if (HRESULT hr = writeRasterBlock(workspace_.store(), info_, plane, tileRow, tileColumn, tile);
                FAILED(hr))
                return hr;
        }
    }
    // The base tiles must be written before this, since the first pyramid level is computed from
    // what the store holds.
    return buildPyramids(plane, row, column, row + height, column + width);
}

// Rebuilds the pyramid tiles touched by a changed window, given as half-open ranges of grid cells.
// Levels go upward because each one is read from the level just below; a pyramid level of 0 builds
// nothing.
HRESULT RasterDataset::buildPyramids(LONG band, int64_t top, int64_t left, int64_t bottom, int64_t right)
{
    std::vector<uint8_t> tile(info_.blockBytes());
    for (LONG level = 1; level <= std::min(info_.pyramidLevel, kMaxPyramidLevel); ++level) {
        // The window is halved outward so that a partly changed group of cells is included. Rows 3
        // to 8 become 1 to 4 on level 1 and 0 to 2 on level 2. The end is lowered by 1 and raised
        // again because it is exclusive.
        top = floorDiv(top, 2);
        left = floorDiv(left, 2);
        bottom = floorDiv(bottom - 1, 2) + 1;
        right = floorDiv(right - 1, 2) + 1;
        for (int64_t tileRow = floorDiv(top, info_.tileHeight); tileRow * info_.tileHeight < bottom;
             ++tileRow)
            for (int64_t tileColumn = floorDiv(left, info_.tileWidth); tileColumn * info_.tileWidth < right;
                 ++tileColumn) {
                if (HRESULT hr = reduceTile(band, level, tileRow, tileColumn, tile); FAILED(hr))
                    return hr;
                if (HRESULT hr =
                        writeRasterBlock(workspace_.store(), info_, band, tileRow, tileColumn, tile, level);
                    FAILED(hr))
                    return hr;
            }
    }
    return S_OK;
}

// Computes a whole tile of a level from the level below, where each cell covers two rows and two
// columns. Cells outside the changed window are computed again as well, because the caller
// overwrites the complete tile.
HRESULT RasterDataset::reduceTile(LONG band, LONG level, int64_t tileRow, int64_t tileColumn,
                                  std::vector<uint8_t>& tile)
{
    const uint32_t bytes = info_.cellBytes();
    const int64_t tileHeight = info_.tileHeight, tileWidth = info_.tileWidth;
    const std::optional<double> nodata = info_.nodata[size_t(band)];
    fillEmpty(info_, band, tile.data(), uint64_t(tileHeight * tileWidth));
    // The level below, tile by tile as the cells need them.
    std::map<std::pair<int64_t, int64_t>, std::vector<uint8_t>> below;
    // Gives S_OK with a value, S_FALSE for a cell without data, or a failure from the store.
    // Callers must compare with S_OK, as SUCCEEDED would also let S_FALSE through.
    auto cellBelow = [&](int64_t row, int64_t column, double& value) -> HRESULT {
        const auto key = std::make_pair(floorDiv(row, tileHeight), floorDiv(column, tileWidth));
        auto found = below.find(key);
        if (found == below.end()) {
            std::vector<uint8_t> cells;
            bool stored = false;
            if (HRESULT hr = readRasterBlock(workspace_.store(), info_, record_->name, band, key.first,
                                             key.second, cells, stored, level - 1);
                FAILED(hr))
                return hr;
            // An absent tile is remembered as an empty vector, so it is asked for once and not
            // again for each of its cells.
            found = below.emplace(key, stored ? std::move(cells) : std::vector<uint8_t>()).first;
        }
        if (found->second.empty())
            return S_FALSE;
        const int64_t local = (row - key.first * tileHeight) * tileWidth + (column - key.second * tileWidth);
        value = loadCell(info_.pixelType, found->second.data() + uint64_t(local) * bytes);
        return isNodataValue(value, nodata) ? S_FALSE : S_OK;
    };
    const bool nearest = info_.pyramidResample == RSP_NearestNeighbor;
    const bool integral = info_.pixelType != PT_FLOAT && info_.pixelType != PT_DOUBLE;
    for (int64_t r = 0; r < tileHeight; ++r)
        for (int64_t c = 0; c < tileWidth; ++c) {
            // Doubling works on grid numbers and holds for negative tiles too: tile row -1 with
            // 128 rows starts at row -128, which covers rows -256 and -255 below.
            const int64_t row = 2 * (tileRow * tileHeight + r), column = 2 * (tileColumn * tileWidth + c);
            double sum = 0, value = 0;
            int cells = 0;
            // k runs over the group as (0,0), (0,1), (1,0), (1,1). Nearest takes the top-left cell
            // alone, so the result is nodata when that cell is, whatever the other three hold.
            for (int64_t k = 0; k < (nearest ? 1 : 4); ++k) {
                const HRESULT hr = cellBelow(row + k / 2, column + k % 2, value);
                if (FAILED(hr))
                    return hr;
                // Cells without data are left out of the mean and don't pull it down: 10 and 20
                // beside two nodata cells give 15. For integer types the mean is rounded: 1, 2, 2,
                // 2 gives 1.75, stored as 2.
                if (hr == S_OK) {
                    sum += value;
                    ++cells;
                }
            }
            // A cell without data below stays nodata; the others take the
            // cell below (nearest) or the mean of the cells below.
            if (cells > 0)
                storeCell(info_.pixelType, integral ? std::round(sum / cells) : sum / cells,
                          tile.data() + uint64_t(r * tileWidth + c) * bytes);
        }
    return S_OK;
}

// Writes a block whose top-left corner is (x, y). Tiles, pyramids and description go into one
// write scope, so a failure in any band commits none of them.
HRESULT RasterDataset::writeBlock(PixelBlock& block, double x, double y, double cellX, double cellY)
{
    if (HRESULT hr = checkAlive(IRasterEdit::iid); FAILED(hr))
        return hr;
    // Surplus planes are accepted and ignored; plane n goes to band n.
    if (block.planes() < info_.bands)
        return fail(E_INVALIDARG, "The pixel block has fewer planes than the dataset has bands.",
                    IRasterEdit::iid);
    // The type must match exactly, as the bytes go into the tiles without conversion. All planes
    // are checked before the first is written.
    for (LONG plane = 0; plane < info_.bands; ++plane)
        if (block.type(plane) != info_.pixelType)
            return fail(E_INVALIDARG,
                        u"Plane " + utf16(std::to_string(plane)) +
                            u" of the pixel block is not of the pixel type of " + record_->name + u".",
                        IRasterEdit::iid);
    // placeGrid, writePlane and the extent update below all change info_, so one copy taken before
    // them covers every way to fail.
    const RasterInfo before = info_;
    int64_t row = 0, column = 0;
    HRESULT hr = placeGrid(x, y, cellX, cellY, row, column);
    Store::WriteScope scope(workspace_.store());
    if (SUCCEEDED(hr))
        hr = scope.begin();
    // A block without cells writes no tiles and leaves the extent alone, but the grid it has fixed
    // is still saved.
    for (LONG plane = 0; SUCCEEDED(hr) && plane < info_.bands && block.width() > 0 && block.height() > 0;
         ++plane)
        hr = writePlane(block, plane, row, column);
    if (SUCCEEDED(hr) && block.width() > 0 && block.height() > 0) {
        if (info_.rows == 0 || info_.columns == 0) {
            info_.firstRow = row;
            info_.firstColumn = column;
            info_.rows = block.height();
            info_.columns = block.width();
        } else {
            // The extent grows to the box around old and new cells. Rows 0 to 100 joined with a
            // block at row -20 of height 50 give firstRow -20 and 120 rows. Gaps inside the box
            // read as empty cells. The sizes are computed before firstRow and firstColumn change,
            // since they need the old values.
            const int64_t top = std::min(info_.firstRow, row);
            const int64_t left = std::min(info_.firstColumn, column);
            info_.rows = std::max(info_.firstRow + info_.rows, row + block.height()) - top;
            info_.columns = std::max(info_.firstColumn + info_.columns, column + block.width()) - left;
            info_.firstRow = top;
            info_.firstColumn = left;
        }
    }
    // Saved after the planes and the extent, because both change what is stored here.
    if (SUCCEEDED(hr))
        hr = saveRasterInfo(workspace_.store(), info_);
    if (SUCCEEDED(hr))
        hr = scope.commit();
    if (FAILED(hr))
        info_ = before;
    return hr;
}

// The counted pointer and the reference are for the same dataset: the first keeps it alive, the
// second gives access to the class's methods.
RasterBand::RasterBand(com::Ptr<IRasterDataset> dataset, RasterDataset& owner, LONG index)
    : dataset_(std::move(dataset)), owner_(owner), index_(index)
{
}

HRESULT RasterBand::AlterAttributeTable(ITable* table)
{
    COM_FAULT_POINT("IRasterBandEdit::AlterAttributeTable");
    return owner_.setAttributeTable(index_, table);
}

// Size and extent are copied from the dataset when the raster is made. A write that extends the
// dataset later does not change them, and setting them here does not change the dataset.
Raster::Raster(com::Ptr<IRasterDataset> dataset, RasterDataset& owner)
    : dataset_(std::move(dataset)), owner_(owner)
{
    const RasterInfo& info = owner_.info();
    width_ = band::cellCount(info.columns);
    height_ = band::cellCount(info.rows);
    xMin_ = info.anchorX + double(info.firstColumn) * info.cellX;
    yMax_ = info.anchorY - double(info.firstRow) * info.cellY;
    xMax_ = xMin_ + double(info.columns) * info.cellX;
    yMin_ = yMax_ - double(info.rows) * info.cellY;
}

HRESULT Raster::CreatePixelBlock(IPnt* size, IPixelBlock** block)
{
    COM_FAULT_POINT("IRaster::CreatePixelBlock");
    AOE_CHECK_OUT(block);
    *block = nullptr;
    LONG columns = 0, rows = 0;
    if (HRESULT hr = band::blockSize(size, columns, rows, IRaster::iid); FAILED(hr))
        return hr;
    // One plane per band, all of the dataset's pixel type, which is the form writeBlock demands.
    const RasterInfo& info = owner_.info();
    *block = static_cast<IPixelBlock3*>(
        com::make<PixelBlock>(columns, rows, std::vector<rstPixelType>(size_t(info.bands), info.pixelType))
            .Detach());
    return S_OK;
}

// Reads from a cell of this raster, whose extent may have been moved away from the dataset's. The
// corner must be whole but may be negative; readCells fills what lies outside with nodata.
HRESULT Raster::Read(IPnt* topLeft, IPixelBlock* block)
{
    COM_FAULT_POINT("IRaster::Read");
    double x = 0, y = 0;
    auto* own = dynamic_cast<PixelBlock*>(block);
    if (!own || !topLeft || FAILED(topLeft->get_X(&x)) || FAILED(topLeft->get_Y(&y)) || std::floor(x) != x ||
        std::floor(y) != y || width_ <= 0 || height_ <= 0)
        return fail(E_INVALIDARG, "Reading needs a pixel block of the raster and a whole top-left cell.",
                    IRaster::iid);
    const RasterInfo& info = owner_.info();
    // The raster has no cell size of its own: it follows from extent and size, so changing one
    // without the other usually ends in the refusal below.
    const double cellX = (xMax_ - xMin_) / width_, cellY = (yMax_ - yMin_) / height_;
    if (std::fabs(cellX - info.cellX) > kGridTolerance * info.cellX ||
        std::fabs(cellY - info.cellY) > kGridTolerance * info.cellY)
        return fail(E_NOTIMPL, "Rasters are read at the cell size of their dataset.", IRaster::iid);
    const double datasetLeft = info.anchorX + double(info.firstColumn) * info.cellX;
    const double datasetTop = info.anchorY - double(info.firstRow) * info.cellY;
    // Converts the raster's cell to one counted from the dataset's extent. With the dataset's left
    // edge at 100, the raster's at 130 and cells of 10, x = 2 becomes column 5.
    const int64_t column = std::llround((xMin_ - datasetLeft) / cellX + x);
    const int64_t row = std::llround((datasetTop - yMax_) / cellY + y);
    // A block with fewer planes gets only the first bands; planes beyond the last band are left
    // untouched.
    for (LONG plane = 0; plane < std::min(own->planes(), info.bands); ++plane)
        if (HRESULT hr = owner_.readCells(plane, row, column, *own, plane); FAILED(hr))
            return hr;
    return S_OK;
}

HRESULT Raster::get_Width(LONG* width)
{
    COM_FAULT_POINT("IRasterProps::get_Width");
    AOE_CHECK_OUT(width);
    *width = width_;
    return S_OK;
}

// Affects only this raster, and through the derived cell size where and whether it can read or
// write. Set it together with the extent; 0 is accepted here but refused by Read and Write.
HRESULT Raster::put_Width(LONG width)
{
    COM_FAULT_POINT("IRasterProps::put_Width");
    if (width < 0)
        return fail(E_INVALIDARG, "A raster's width is not negative.", IRasterProps::iid);
    width_ = width;
    return S_OK;
}

HRESULT Raster::get_Height(LONG* height)
{
    COM_FAULT_POINT("IRasterProps::get_Height");
    AOE_CHECK_OUT(height);
    *height = height_;
    return S_OK;
}

HRESULT Raster::put_Height(LONG height)
{
    COM_FAULT_POINT("IRasterProps::put_Height");
    if (height < 0)
        return fail(E_INVALIDARG, "A raster's height is not negative.", IRasterProps::iid);
    height_ = height;
    return S_OK;
}

HRESULT Raster::get_Extent(IEnvelope** extent)
{
    COM_FAULT_POINT("IRasterProps::get_Extent");
    return newEnvelope(xMin_, yMin_, xMax_, yMax_, extent);
}

// The corners are taken unchecked. A reversed or empty extent shows up only later, as a cell size
// that Read or placeGrid refuses.
HRESULT Raster::put_Extent(IEnvelope* extent)
{
    COM_FAULT_POINT("IRasterProps::put_Extent");
    if (!extent)
        return fail(E_POINTER, "A raster's extent is an envelope.", IRasterProps::iid);
    return extent->QueryCoords(&xMin_, &yMin_, &xMax_, &yMax_);
}

// One value has to stand for the whole raster, so it is that of band 0; other bands may differ.
// Without one the VARIANT stays empty and the call still succeeds.
HRESULT Raster::get_NoDataValue(VARIANT* value)
{
    COM_FAULT_POINT("IRasterProps::get_NoDataValue");
    AOE_CHECK_OUT(value);
    VariantInit(value);
    const RasterInfo& info = owner_.info();
    if (info.bands > 0 && info.nodata[0])
        return variantOfCell(info.pixelType, *info.nodata[0], value);
    return S_OK;
}

HRESULT Raster::put_NoDataValue(VARIANT)
{
    COM_FAULT_POINT("IRasterProps::put_NoDataValue");
    return fail(E_NOTIMPL, "A raster's nodata value comes from the masks written into it.",
                IRasterProps::iid);
}

HRESULT Raster::get_PixelType(rstPixelType* type)
{
    COM_FAULT_POINT("IRasterProps::get_PixelType");
    AOE_CHECK_OUT(type);
    *type = owner_.info().pixelType;
    return S_OK;
}

HRESULT Raster::get_SpatialReference(ISpatialReference** reference)
{
    COM_FAULT_POINT("IRasterProps::get_SpatialReference");
    return owner_.get_SpatialReference(reference);
}

HRESULT Raster::CanEdit(VARIANT_BOOL* canEdit)
{
    COM_FAULT_POINT("IRasterEdit::CanEdit");
    AOE_CHECK_OUT(canEdit);
    *canEdit = VARIANT_TRUE;
    return S_OK;
}

// Turns the cell into map coordinates and leaves the rest to writeBlock. Unlike Read it does not
// ask for a whole cell: placeGrid decides whether the corner falls on the dataset's grid.
HRESULT Raster::Write(IPnt* topLeft, IPixelBlock* block)
{
    COM_FAULT_POINT("IRasterEdit::Write");
    double x = 0, y = 0;
    auto* own = dynamic_cast<PixelBlock*>(block);
    if (!own || !topLeft || FAILED(topLeft->get_X(&x)) || FAILED(topLeft->get_Y(&y)))
        return fail(E_INVALIDARG, "Writing needs a pixel block of the raster and a top-left cell.",
                    IRasterEdit::iid);
    if (width_ <= 0 || height_ <= 0)
        return fail(E_INVALIDARG, "A raster written into a dataset needs a size and an extent.",
                    IRasterEdit::iid);
    const double cellX = (xMax_ - xMin_) / width_, cellY = (yMax_ - yMin_) / height_;
    // With xMin_ 100 and cells of 10, x = 3 gives 130; y counts down from the top edge.
    return owner_.writeBlock(*own, xMin_ + x * cellX, yMax_ - y * cellY, cellX, cellY);
}

// There is nothing to flush, as each Write has committed its block before it returns.
HRESULT Raster::Refresh()
{
    COM_FAULT_POINT("IRasterEdit::Refresh");
    return S_OK;
}

HRESULT RasterStorageDefReader::get_StorageDef(IRasterStorageDef** storage)
{
    COM_FAULT_POINT("IRasterStorageDefReader::get_StorageDef");
    AOE_CHECK_OUT(storage);
    *storage = nullptr;
    // The cast is to RasterInfoSource and not to RasterDataset, so whatever class can describe
    // itself as a RasterInfo is accepted. A null dataset fails the cast as well.
    auto* source = dynamic_cast<RasterInfoSource*>(dataset_.GetInterfacePtr());
    if (!source)
        return fail(E_INVALIDARG, "The reader is given no raster dataset of this engine.",
                    IRasterStorageDefReader::iid);
    RasterInfo info;
    if (HRESULT hr = source->rasterInfo(info); FAILED(hr))
        return hr;
    auto definition = com::make<RasterStorageDef>();
    definition->fillFrom(info);
    *storage = static_cast<IRasterStorageDef*>(definition.Detach());
    return S_OK;
}

// Removes the stored raster data under this record's ID. Unlike saveInfo it opens no write scope
// itself.
HRESULT RasterDataset::deleteOwnRecords()
{
    return deleteRasterRecords(workspace_.store(), record_->id);
}

}  // namespace aoengine
