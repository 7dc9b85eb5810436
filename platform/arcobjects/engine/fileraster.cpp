/*
 * Presents a raster file on disk through the dataset interfaces of the geodatabase, for reading
 * only. open reads the file, checks the band asked for and builds the object, whose constructor
 * turns the file's description into info_. The bands made by Item get the dataset as their source,
 * and readCells serves cells from the file on demand, with info_ as the measure for band numbers,
 * pixel type and size. Whatever would need the geodatabase itself ends in notOffered, which
 * answers E_NOTIMPL with the reason.
 */
#include "arcobjects/engine/fileraster.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/engine/rastercatalog.h"
#include "arcobjects/engine/workspacefactory.h"
#include "arcobjects/geometry.h"
#include "arcobjects/geometryfactory.h"
#include "com/fault.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace aoengine {

namespace {

// The tile size the storage definition gives for a file: the file has none
// of the geodatabase's, so readers take its cells in tiles of this size.
constexpr LONG kFileTileSide = 128;

}  // namespace

// A negative band stands for the whole file, any other for that single band. Band numbers within
// the dataset start at 0 in both cases and fileBand turns them into the file's: opened for band 2,
// the dataset has one band, number 0, which reads the file's band 2. file must not be null, as it
// is used at once.
FileRasterDataset::FileRasterDataset(std::u16string path, std::unique_ptr<RasterFile> file, LONG band,
                                     com::Ptr<IWorkspace> workspace, com::Ptr<ISpatialReference> reference)
    : path_(std::move(path)), file_(std::move(file)), firstBand_(band), workspace_(std::move(workspace)),
      reference_(std::move(reference))
{
    const RasterFileInfo& source = file_->info();
    info_.bands = firstBand_ < 0 ? source.bands : 1;
    // Cells narrower than a byte are read as bytes.
    info_.pixelType = source.pixelType <= PT_U4 ? PT_UCHAR : source.pixelType;
    info_.tileWidth = info_.tileHeight = kFileTileSide;
    info_.compression = esriRasterCompressionUncompressed;
    info_.pyramidLevel = 0;
    info_.hasGrid = true;
    info_.anchorX = source.originX;
    info_.anchorY = source.originY;
    info_.cellX = source.cellX;
    info_.cellY = source.cellY;
    info_.columns = source.columns;
    info_.rows = source.rows;
    // One entry per band of the dataset, empty where the file has no nodata value. readCells
    // indexes this list after checking the band against info_.bands, so both must keep the same
    // length.
    for (LONG b = 0; b < info_.bands; ++b)
        info_.nodata.push_back(file_->nodata(fileBand(b)));
}

// dataset is set to null before the first step that can fail, so an error never leaves a stale
// pointer with the caller. The coordinate system is resolved before the object is made, and a
// failure there fails the whole call.
HRESULT FileRasterDataset::open(const std::u16string& path, LONG band, com::Ptr<IWorkspace> workspace,
                                IRasterDataset** dataset)
{
    AOE_CHECK_OUT(dataset);
    *dataset = nullptr;
    std::string why;
    std::unique_ptr<RasterFile> file = RasterFile::open(localPath(path), why);
    if (!file)
        return fail(E_FAIL, u"The raster " + path + u" cannot be read: " + utf16(why) + u".",
                    IRasterCatalogItem::iid);
    // Bands are numbered from 0 but named from 1 in the message: asking a file of 3 bands for band
    // 3 reports that there is no band 4. A negative number passes, as it means all bands.
    if (band >= file->info().bands)
        return fail(E_INVALIDARG,
                    u"The raster " + path + u" has no band " + utf16(std::to_string(band + 1)) + u".",
                    IRasterCatalogItem::iid);
    com::Ptr<ISpatialReference> reference;
    if (HRESULT hr = spatialReferenceFromWkt(file->info().coordinateSystem, reference); FAILED(hr))
        return hr;
    auto made =
        com::make<FileRasterDataset>(path, std::move(file), band, std::move(workspace), std::move(reference));
    *dataset = static_cast<IRasterDataset*>(made.Detach());
    return S_OK;
}

HRESULT FileRasterDataset::QueryInterface(REFIID riid, void** out)
{
    // The class implements IGeoDataset in any case, so without this test a file with no coordinate
    // system would offer the interface and have no reference to give. reference_ is set in the
    // constructor and not changed afterwards here, so the answer stays the same for the object's
    // life, as COM demands.
    if (riid == IID_IGeoDataset && !reference_) {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    return Object::QueryInterface(riid, out);
}

// what must be a phrase that completes "it ...", such as "keeps its file name"; the full stop is
// added here. iid names the interface the error is reported for.
HRESULT FileRasterDataset::notOffered(std::string_view what, REFIID iid) const
{
    return fail(E_NOTIMPL,
                u"The raster file " + path_ + u" is not the geodatabase's: it " + utf16(what) + u".", iid);
}

// The format is told from the file name alone, not from the contents: a path ending in .tif gives
// TIF, and one without an extension gives an empty text.
HRESULT FileRasterDataset::get_Format(BSTR* format)
{
    COM_FAULT_POINT("IRasterDataset::get_Format");
    std::string extension = std::filesystem::path(localPath(path_)).extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    // The parameter is an unsigned char because toupper is undefined for the negative values a
    // plain char can have.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return copyText(utf16(extension), format);
}

HRESULT FileRasterDataset::get_CompressionType(BSTR* compression)
{
    COM_FAULT_POINT("IRasterDataset::get_CompressionType");
    return copyText(u"None", compression);
}

// As in the other refusals with an out pointer, it is checked and set to null first, so a caller
// that ignores the HRESULT finds null and no leftover.
HRESULT FileRasterDataset::CreateDefaultRaster(IRaster** raster)
{
    COM_FAULT_POINT("IRasterDataset::CreateDefaultRaster");
    AOE_CHECK_OUT(raster);
    *raster = nullptr;
    return notOffered("is read band by band", IRasterDataset::iid);
}

HRESULT FileRasterDataset::get_Count(LONG* count)
{
    COM_FAULT_POINT("IRasterBandCollection::get_Count");
    AOE_CHECK_OUT(count);
    *count = info_.bands;
    return S_OK;
}

// Each call makes a new band object. The band gets the dataset twice: as a counted pointer, which
// keeps it alive as long as the band, and as a plain reference to read through, which would dangle
// without the first. The cast to IRasterDataset picks one of several IUnknown bases.
HRESULT FileRasterDataset::Item(LONG index, IRasterBand** band)
{
    COM_FAULT_POINT("IRasterBandCollection::Item");
    AOE_CHECK_OUT(band);
    *band = nullptr;
    if (index < 0 || index >= info_.bands)
        return fail(E_INVALIDARG, "There is no band of that index.", IRasterBandCollection::iid);
    *band = static_cast<IRasterBand*>(
        com::make<PlainBand>(com::Ptr<IUnknown>(static_cast<IRasterDataset*>(this)), *this, index).Detach());
    return S_OK;
}

// The name is the file name without folder and last extension, so a.b.tif is called a.b.
HRESULT FileRasterDataset::get_Name(BSTR* name)
{
    COM_FAULT_POINT("IDataset::get_Name");
    return copyText(utf16(std::filesystem::path(localPath(path_)).stem().string()), name);
}

HRESULT FileRasterDataset::get_FullName(IName** name)
{
    COM_FAULT_POINT("IDataset::get_FullName");
    AOE_CHECK_OUT(name);
    *name = nullptr;
    return notOffered("has no name in the geodatabase", IDataset::iid);
}

HRESULT FileRasterDataset::get_BrowseName(BSTR* name)
{
    COM_FAULT_POINT("IDataset::get_BrowseName");
    return get_Name(name);
}

HRESULT FileRasterDataset::put_BrowseName(BSTR)
{
    COM_FAULT_POINT("IDataset::put_BrowseName");
    return notOffered("keeps its file name", IDataset::iid);
}

HRESULT FileRasterDataset::get_Type(esriDatasetType* type)
{
    COM_FAULT_POINT("IDataset::get_Type");
    AOE_CHECK_OUT(type);
    *type = esriDTRasterDataset;
    return S_OK;
}

HRESULT FileRasterDataset::get_Category(BSTR* category)
{
    COM_FAULT_POINT("IDataset::get_Category");
    return copyText(u"Raster File", category);
}

HRESULT FileRasterDataset::get_Subsets(IEnumDataset** subsets)
{
    COM_FAULT_POINT("IDataset::get_Subsets");
    AOE_CHECK_OUT(subsets);
    *subsets = nullptr;
    return notOffered("holds no datasets", IDataset::iid);
}

HRESULT FileRasterDataset::get_Workspace(IWorkspace** workspace)
{
    COM_FAULT_POINT("IDataset::get_Workspace");
    return copyPointer(workspace_, workspace);
}

HRESULT FileRasterDataset::get_PropertySet(IPropertySet** properties)
{
    COM_FAULT_POINT("IDataset::get_PropertySet");
    AOE_CHECK_OUT(properties);
    *properties = nullptr;
    return notOffered("keeps no properties of the geodatabase", IDataset::iid);
}

// Must stay in step with Delete, which refuses; CanRename and Rename form the same kind of pair.
HRESULT FileRasterDataset::CanDelete(VARIANT_BOOL* canDelete)
{
    COM_FAULT_POINT("IDataset::CanDelete");
    AOE_CHECK_OUT(canDelete);
    *canDelete = VARIANT_FALSE;
    return S_OK;
}

HRESULT FileRasterDataset::Delete()
{
    COM_FAULT_POINT("IDataset::Delete");
    return notOffered("is not deleted through it", IDataset::iid);
}

HRESULT FileRasterDataset::CanRename(VARIANT_BOOL* canRename)
{
    COM_FAULT_POINT("IDataset::CanRename");
    AOE_CHECK_OUT(canRename);
    *canRename = VARIANT_FALSE;
    return S_OK;
}

HRESULT FileRasterDataset::Rename(BSTR)
{
    COM_FAULT_POINT("IDataset::Rename");
    return notOffered("keeps its file name", IDataset::iid);
}

HRESULT FileRasterDataset::get_SpatialReference(ISpatialReference** reference)
{
    COM_FAULT_POINT("IGeoDataset::get_SpatialReference");
    return copyPointer(reference_, reference);
}

HRESULT FileRasterDataset::get_Extent(IEnvelope** extent)
{
    COM_FAULT_POINT("IGeoDataset::get_Extent");
    return extentEnvelope(extent);
}

// The edges come from the file's own description and not from the origin and cell size copied into
// info_.
HRESULT FileRasterDataset::extentEnvelope(IEnvelope** extent)
{
    const RasterFileInfo& file = file_->info();
    return newEnvelope(file.minX(), file.minY(), file.maxX(), file.maxY(), extent);
}

// Hands out a pointer to the member itself, valid only while the dataset lives; rasterInfo gives a
// copy instead.
HRESULT FileRasterDataset::bandGrid(const RasterInfo*& grid)
{
    grid = &info_;
    return S_OK;
}

const BandSource::Refusals& FileRasterDataset::bandRefusals() const
{
    // Static because the function returns a reference, which must stay valid after the call.
    static constexpr Refusals kRefusals{"A raster file a mosaic dataset refers to is read only.",
                                        "A band's size is its file's.", "A band's extent is its file's.",
                                        "A band's nodata value is its file's."};
    return kRefusals;
}

HRESULT FileRasterDataset::rasterInfo(RasterInfo& info)
{
    info = info_;
    return S_OK;
}

// row and column may be negative or lie past the file's end. The whole plane is first filled with
// nodata or zero and its mask cleared, then the part that overlaps the file is written over. A
// failed read therefore leaves the fill in the block and not its former cells.
HRESULT FileRasterDataset::readCells(LONG band, int64_t row, int64_t column, PixelBlock& block, LONG plane)
{
    // The types must match because cells are stored at a stride taken from info_.pixelType; a
    // plane of narrower cells would be written past its end.
    if (band < 0 || band >= info_.bands || block.type(plane) != info_.pixelType)
        return fail(E_INVALIDARG, "The pixel block's plane is not of the band's pixel type.",
                    IRawPixels::iid);
    const uint32_t bytes = pixelTypeBytes(info_.pixelType);
    const int64_t width = block.width(), height = block.height();
    const uint64_t count = uint64_t(width) * uint64_t(height);
    const std::optional<double> nodata = info_.nodata[size_t(band)];
    uint8_t* cells = block.cells(plane);
    uint8_t* mask = block.mask(plane);
    // The mask has one bit per cell, rounded up to whole bytes: 10 cells take 2. A clear bit marks
    // a cell without data.
    std::memset(mask, 0, (count + 7) / 8);
    // Cells beyond the file hold the nodata value, or zero without one.
    for (uint64_t k = 0; k < count; ++k)
        storeCell(info_.pixelType, nodata.value_or(0), cells + k * bytes);
    // The window cut to the file.
    const int64_t top = std::max<int64_t>(row, 0), bottom = std::min<int64_t>(row + height, info_.rows);
    // With a block 128 wide at column -28 and a file of 500 columns, left is 0 and right is 100,
    // so the block's first 28 columns keep the fill. At column 450, right is 500 and only 50
    // columns are read.
    const int64_t left = std::max<int64_t>(column, 0),
                  right = std::min<int64_t>(column + width, info_.columns);
    bool outside = top > row || left > column || bottom < row + height || right < column + width;
    // A window wholly beside the file skips the read, which would otherwise get a width or height
    // of zero or less. The call still succeeds, with nothing but fill.
    if (top < bottom && left < right) {
        std::vector<double> values;
        std::string why;
        if (!file_->read(fileBand(band), LONG(left), LONG(top), LONG(right - left), LONG(bottom - top),
                         values, why))
            return fail(E_FAIL, u"The raster " + path_ + u" cannot be read: " + utf16(why) + u".",
                        IRawPixels::iid);
        size_t k = 0;
        // values holds just the cut window, row by row, so k simply counts up while at is the
        // place in the whole block. At column -28, the file's first column lands at position 28 of
        // its block row.
        for (int64_t r = top; r < bottom; ++r)
            for (int64_t c = left; c < right; ++c, ++k) {
                const uint64_t at = uint64_t(r - row) * uint64_t(width) + uint64_t(c - column);
                storeCell(info_.pixelType, values[k], cells + at * bytes);
                // A nodata cell is still stored with its value, but its mask bit stays clear.
                if (!isNodataValue(values[k], nodata))
                    setMaskBit(mask, at);
            }
    }
    // The mask is needed when cells can be missing, either by the nodata value or by lying outside
    // the file. Without the second test, the zeros filled in around a file that has no nodata
    // value would pass for real cells.
    block.setHasMask(plane, nodata.has_value() || outside);
    return S_OK;
}

}  // namespace aoengine
