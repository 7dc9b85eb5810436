/*
 * Adds raster files to a catalog by copying each one into a dataset of its own and storing a
 * feature row that points to it. addRasterCatalogItem drives the work: it checks the catalog,
 * opens the file, computes the footprint, creates and tags the item dataset, defines nodata
 * values, copies the cells and stores the row last. The row and the item dataset are tied by name,
 * in the row's raster field and in the owner property on the dataset's record. RasterCatalogItem
 * follows the same field back from a row to its dataset.
 */
#include "arcobjects/engine/rastercatalog.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/fieldobjects.h"
#include "arcobjects/engine/mosaiccatalog.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/engine/rasterdataset.h"
#include "arcobjects/engine/rasterfile.h"
#include "arcobjects/engine/rasterprojection.h"
#include "arcobjects/engine/shapeseam.h"
#include "arcobjects/engine/store.h"
#include "arcobjects/engine/workspacefactory.h"
#include "arcobjects/fdoerrors.h"
#include "arcobjects/geometryfactory.h"
#include "com/bstr.h"
#include "com/fault.h"
#include "com/variant.h"

#include <algorithm>
#include <filesystem>

namespace aoengine {

namespace {

constexpr const char16_t* kShapeField = u"Shape";
constexpr const char16_t* kNameField = u"Name";
// Cells copied at once from an item's file, whatever its width.
constexpr uint64_t kStripCells = 1 << 20;
// Points taken along each side of an item's outline when it is moved into
// the catalog's coordinate system.
constexpr int kPointsPerSide = 16;

// Reports every refusal here under IRasterWorkspaceEx, since the catalog functions are free
// functions without an interface of their own.
HRESULT refused(HRESULT hr, const std::u16string& text)
{
    return fail(hr, text, IRasterWorkspaceEx::iid);
}

}  // namespace

// Only WKT whose text starts with PROJCS or GEOGCS is accepted, and the prefix also picks the
// class to create. Empty text succeeds with a null reference, so a caller can't take S_OK to mean
// that a reference exists.
HRESULT spatialReferenceFromWkt(const std::string& given, com::Ptr<ISpatialReference>& reference)
{
    reference = nullptr;
    if (given.empty())
        return S_OK;
    const std::string wkt = esriCoordinateSystemWkt(given);
    // rfind with position 0 can match only at the start, so a PROJCS that contains a GEOGCS counts
    // as projected and not as geographic.
    const bool projected = wkt.rfind("PROJCS", 0) == 0;
    if (!projected && wkt.rfind("GEOGCS", 0) != 0)
        return refused(E_INVALIDARG, u"The raster's coordinate system is of no kind this engine keeps.");
    com::Ptr<IESRISpatialReferenceGEN> made;
    if (HRESULT hr =
            CoCreateInstance(projected ? CLSID_ProjectedCoordinateSystem : CLSID_GeographicCoordinateSystem,
                             nullptr, 23, IESRISpatialReferenceGEN::iid, reinterpret_cast<void**>(&made));
        FAILED(hr))
        return hr;
    LONG read = 0;
    if (HRESULT hr = made->ImportFromESRISpatialReference(com::Bstr(utf16(wkt)).get(), &read); FAILED(hr))
        return hr;
    // The out value is set only after the import succeeds; on each failure path it stays null.
    reference = com::Ptr<ISpatialReference>(made);
    return S_OK;
}

namespace {

// The file's outline in the catalog's coordinate system.
HRESULT footprintOf(const RasterFileInfo& info, const std::string& catalogSystem, const std::u16string& path,
                    IGeometry** out)
{
    // A null transform has two meanings, told apart by the text: with a reason in it the systems
    // can't be related and the file is refused, without one the outline is used as it is.
    std::string why;
    const std::unique_ptr<CoordinateTransform> transform =
        CoordinateTransform::between(info.coordinateSystem, catalogSystem, why);
    if (!transform && !why.empty())
        return refused(E_FAIL,
                       u"The raster " + path + u" cannot be placed in the catalog: " + utf16(why) + u".");
    // The corners run clockwise from the top left, and the first is repeated as the fifth so that
    // side 3 can read corner side + 1.
    const double corners[5][2] = {{info.minX(), info.maxY()},
                                  {info.maxX(), info.maxY()},
                                  {info.maxX(), info.minY()},
                                  {info.minX(), info.minY()},
                                  {info.minX(), info.maxY()}};
    std::vector<double> x, y;
    for (int side = 0; side < 4; ++side)
        for (int k = 0; k < kPointsPerSide; ++k) {
            // A straight edge can turn into a curve in another coordinate system, so points
            // between the corners are moved too. With 16 steps t runs from 0 to 15/16; the far
            // corner is left to the next side, which gives 64 points without duplicates.
            const double t = double(k) / kPointsPerSide;
            x.push_back(corners[side][0] + t * (corners[side + 1][0] - corners[side][0]));
            y.push_back(corners[side][1] + t * (corners[side + 1][1] - corners[side][1]));
        }
    // Each flag starts at 1 so that the outline passes the check below when there is no transform
    // to set them.
    std::vector<int> moved(x.size(), 1);
    if (transform)
        transform->move(x, y, moved);
    std::vector<WKSPoint> ring;
    for (size_t k = 0; k < x.size(); ++k) {
        if (!moved[k])
            return refused(E_FAIL,
                           u"The raster " + path + u" lies outside the coordinate system of the catalog.");
        ring.push_back({x[k], y[k]});
    }
    // Repeating the first point closes the ring, making 65 points.
    ring.push_back(ring.front());
    return makePolygon(ring, out);
}

// A name for the item dataset that no dataset holds yet.
std::u16string itemName(Workspace& workspace, const std::u16string& catalog)
{
    // Numbers are tried from 1 up: if RCI_Roads_1 is taken, RCI_Roads_2 is returned. Nothing is
    // reserved here; the name counts as taken once RasterDataset::create has inserted its record.
    for (int64_t n = 1;; ++n) {
        std::u16string name = u"RCI_" + catalog + u"_" + utf16(std::to_string(n));
        if (!workspace.store().catalog().find(name))
            return name;
    }
}

// Copies the file's cells into the item dataset, strip by strip.
HRESULT copyCells(const RasterFile& file, RasterDataset& dataset, const std::u16string& path)
{
    const RasterFileInfo& info = file.info();
    // The cell type comes from the dataset and not from the file, because addRasterCatalogItem may
    // have widened it and writeBlock refuses planes of another type.
    const rstPixelType type = dataset.info().pixelType;
    const uint32_t bytes = pixelTypeBytes(type);
    // A strip holds as many full rows as fit in 1048576 cells: 349 rows for a width of 3000. For a
    // width of 2000000 the division gives 0, which the clamp raises to one row. Both sizes of the
    // file must be at least 1 here.
    const LONG strip =
        LONG(std::clamp<uint64_t>(kStripCells / uint64_t(info.columns), 1, uint64_t(info.rows)));
    std::vector<double> cells;
    for (LONG row = 0; row < info.rows; row += strip) {
        // The last strip is cut to the rows that remain, so its block is lower than the others.
        const LONG rows = std::min<LONG>(strip, info.rows - row);
        auto block =
            com::make<PixelBlock>(info.columns, rows, std::vector<rstPixelType>(size_t(info.bands), type));
        for (LONG band = 0; band < info.bands; ++band) {
            std::string why;
            if (!file.read(band, 0, row, info.columns, rows, cells, why))
                return refused(E_FAIL, u"The raster " + path + u" cannot be read: " + utf16(why) + u".");
            const std::optional<double> nodata = file.nodata(band);
            uint8_t* target = block->cells(band);
            uint8_t* mask = block->mask(band);
            for (size_t k = 0; k < cells.size(); ++k) {
                storeCell(type, cells[k], target + k * bytes);
                // A set bit marks a cell with data. Bits are only set and never cleared here, so
                // the code counts on a new block's mask starting out clear.
                if (!isNodataValue(cells[k], nodata))
                    setMaskBit(mask, k);
            }
            block->setHasMask(band, nodata.has_value());
        }
        // The block is placed by its top-left corner, and y falls as rows rise: with originY 1000
        // and cellY 10, the strip from row 349 on starts at y = -2490.
        if (HRESULT hr = dataset.writeBlock(*block, info.originX, info.originY - double(row) * info.cellY,
                                            info.cellX, info.cellY);
            FAILED(hr))
            return hr;
    }
    return S_OK;
}

}  // namespace

// The record keeps the feature class type; the feature type alone sets a catalog apart. Code that
// tests record.type therefore still sees a feature class.
bool isRasterCatalog(const DatasetRecord& record)
{
    return record.type == esriDTFeatureClass && record.featureType == esriFTRasterCatalogItem;
}

esriDatasetType shownDatasetType(const DatasetRecord& record)
{
    return isRasterCatalog(record) ? esriDTRasterCatalog : record.type;
}

DatasetRecord footprintLayout(ISpatialReference* reference)
{
    DatasetRecord layout;
    layout.fields.push_back(plainField(u"OBJECTID", esriFieldTypeOID));
    FieldDef shape = plainField(kShapeField, esriFieldTypeGeometry);
    shape.geometry = std::make_shared<GeometryDefData>();
    shape.geometry->geometryType = esriGeometryPolygon;
    // The reference is held as a plain IUnknown, so readers of the layout have to query it for
    // ISpatialReference, as addRasterCatalogItem does.
    shape.geometry->spatialReference = unknownOf(reference);
    layout.fields.push_back(shape);
    return layout;
}

HRESULT createRasterCatalog(Workspace& workspace, BSTR name, ISpatialReference* reference, BSTR configKeyword,
                            IUnknown** catalog)
{
    AOE_CHECK_OUT(catalog);
    *catalog = nullptr;
    DatasetRecord layout = footprintLayout(reference);
    layout.fields.push_back(plainField(kNameField, esriFieldTypeString, 255));
    layout.fields.push_back(plainField(kCatalogRasterField.data(), esriFieldTypeString, 255));
    com::Ptr<IFields> fields = makeFields(layout, {}, {});
    com::Ptr<IFeatureClass> created;
    if (HRESULT hr = workspace.createFeatureClass(0, name, fields, nullptr, nullptr, esriFTRasterCatalogItem,
                                                  com::Bstr(std::u16string_view(kShapeField)).get(),
                                                  configKeyword, &created);
        FAILED(hr))
        return hr;
    // The query gives the caller a reference of its own, since `created` releases the one it holds
    // on return.
    return created->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(catalog));
}

HRESULT addRasterCatalogItem(Workspace& workspace, BSTR catalogName, BSTR path, LONG* oid)
{
    AOE_CHECK_OUT(oid);
    *oid = -1;
    const std::u16string catalogText(view(catalogName)), pathText(view(path));
    auto record = workspace.store().catalog().find(catalogText);
    // A mosaic dataset's catalog of items is filled by the mosaic dataset.
    if (!record || !isRasterCatalog(*record) || record->findField(kCatalogRasterField) < 0)
        return refused(fdo::E_TABLE_NOT_FOUND, u"There is no raster catalog " + catalogText + u".");
    std::string why;
    // The file, its coordinate system and its footprint are all checked before anything is
    // created, so a file that can't be placed leaves no item dataset behind.
    std::unique_ptr<RasterFile> file = RasterFile::open(localPath(pathText), why);
    if (!file)
        return refused(E_FAIL, u"The raster " + pathText + u" cannot be read: " + utf16(why) + u".");
    const RasterFileInfo& info = file->info();
    com::Ptr<ISpatialReference> reference;
    if (HRESULT hr = spatialReferenceFromWkt(info.coordinateSystem, reference); FAILED(hr))
        return hr;

    com::Ptr<IFeatureClass> catalog;
    if (HRESULT hr = workspace.datasetObject(record, IID_IFeatureClass, reinterpret_cast<void**>(&catalog));
        FAILED(hr))
        return hr;
    const int shapeIndex = record->shapeIndex();
    com::Ptr<ISpatialReference> catalogReference;
    // Without a geometry definition the catalog's reference stays null, and the footprint is made
    // against whatever text coordinateSystemText gives for that.
    if (shapeIndex >= 0 && record->fields[size_t(shapeIndex)].geometry)
        catalogReference =
            com::Ptr<ISpatialReference>(record->fields[size_t(shapeIndex)].geometry->spatialReference);
    com::Ptr<IGeometry> footprint;
    if (HRESULT hr = footprintOf(info, coordinateSystemText(catalogReference), pathText, &footprint);
        FAILED(hr))
        return hr;

    // The item's own dataset, with the file's cells, nodata values and
    // coordinate system.
    const std::u16string name = itemName(workspace, catalogText);
    auto definition = com::make<RasterDef>();
    (void)definition->putref_SpatialReference(reference);  // a definition takes any reference
    auto storage = com::make<RasterStorageDef>();
    // Pixel types up to PT_U4 pack several cells into a byte. They are widened to PT_UCHAR, so
    // that each cell has at least one byte and can be addressed by its byte offset in copyCells.
    const rstPixelType type = info.pixelType <= PT_U4 ? PT_UCHAR : info.pixelType;
    com::Ptr<IRasterDataset> made;
    if (HRESULT hr = RasterDataset::create(workspace, name, info.bands, type,
                                           static_cast<IRasterStorageDef*>(storage.GetInterfacePtr()),
                                           static_cast<IRasterDef*>(definition.GetInterfacePtr()),
                                           com::Bstr(std::u16string_view(u"DEFAULTS")).get(), &made);
        FAILED(hr))
        return hr;
    // defineNodata and writeBlock belong to the class and not to IRasterDataset, hence the cast to
    // the concrete type.
    auto* dataset = dynamic_cast<RasterDataset*>(made.GetInterfacePtr());
    auto itemRecord = workspace.store().catalog().find(name);
    if (!dataset || !itemRecord)
        return refused(E_UNEXPECTED, u"The item dataset " + name + u" was not made.");
    // The owner property marks the dataset as part of this catalog. It is saved in a write scope
    // of its own, after the one in which create inserted the record.
    itemRecord->extProperties.emplace_back(std::u16string(kCatalogOwnerProperty),
                                           com::Variant(std::u16string_view(catalogText)));
    {
        Store::WriteScope scope(workspace.store());
        HRESULT hr = scope.begin();
        if (SUCCEEDED(hr))
            hr = workspace.store().catalog().save(*itemRecord);
        if (SUCCEEDED(hr))
            hr = scope.commit();
        if (FAILED(hr))
            return hr;
    }
    // Nodata values have to be in place before the cells. Otherwise writePlane would take a band's
    // value from the first masked cell it meets, and a band with no masked cell would lose the
    // value its file declares.
    for (LONG band = 0; band < info.bands; ++band)
        if (const std::optional<double> nodata = file->nodata(band))
            if (HRESULT hr = dataset->defineNodata(band, *nodata); FAILED(hr))
                return hr;
    if (HRESULT hr = copyCells(*file, *dataset, pathText); FAILED(hr))
        return hr;

    com::Ptr<IFeature> row;
    // The new feature is filled in memory and written by Store, after the cells have been copied,
    // so a stored row doesn't point to a half-filled dataset.
    if (HRESULT hr = catalog->CreateFeature(&row); FAILED(hr))
        return hr;
    if (HRESULT hr = row->putref_Shape(footprint); FAILED(hr))
        return hr;
    // The shown name is the file name without folder and extension: /data/dem.tif gives dem.
    const std::u16string stem = utf16(std::filesystem::path(localPath(pathText)).stem().string());
    LONG nameIndex = -1, rasterIndex = -1;
    (void)catalog->FindField(com::Bstr(std::u16string_view(kNameField)).get(), &nameIndex);
    (void)catalog->FindField(com::Bstr(kCatalogRasterField).get(), &rasterIndex);
    if (HRESULT hr = row->put_Value(nameIndex, com::Variant(std::u16string_view(stem))); FAILED(hr))
        return hr;
    // This is the generated dataset name, which get_RasterDataset later opens; the file's path is
    // not kept in the row.
    if (HRESULT hr = row->put_Value(rasterIndex, com::Variant(std::u16string_view(name))); FAILED(hr))
        return hr;
    if (HRESULT hr = row->Store(); FAILED(hr))
        return hr;
    // The object ID is read after Store, when the row is in the table. On every earlier failure
    // the caller gets -1.
    return row->get_OID(oid);
}

// The workspace is held twice: as the class, for its own methods, and as a counted pointer that
// keeps it alive as long as the item.
RasterCatalogItem::RasterCatalogItem(com::Ptr<IRowBuffer> row, Workspace& workspace)
    : row_(std::move(row)), workspace_(workspace), workspaceRef_(static_cast<IWorkspace*>(&workspace))
{
}

HRESULT RasterCatalogItem::get_RasterDataset(IRasterDataset** dataset)
{
    COM_FAULT_POINT("IRasterCatalogItem::get_RasterDataset");
    AOE_CHECK_OUT(dataset);
    *dataset = nullptr;
    com::Ptr<IFields> fields;
    if (HRESULT hr = row_->get_Fields(&fields); FAILED(hr))
        return hr;
    LONG index = -1;
    // A missing field is reported by an index of -1 and not by a failure, which is what lets the
    // next test tell the two kinds of item apart.
    if (HRESULT hr = fields->FindField(com::Bstr(kCatalogRasterField).get(), &index); FAILED(hr))
        return hr;
    // An item of a mosaic dataset names a raster file instead.
    if (index < 0)
        return mosaicItemRaster(row_, workspaceRef_, dataset);
    com::Variant value;
    if (index < 0 || FAILED(row_->get_Value(index, value.out())) || value.vt != VT_BSTR)
        return fail(fdo::E_TABLE_NOT_FOUND, u"The catalog row names no raster dataset.",
                    IRasterCatalogItem::iid);
    // The dataset is looked up by name at each call and not cached, so a dataset deleted since
    // then shows up as an error from the workspace.
    return workspace_.OpenRasterDataset(value.bstrVal, dataset);
}

}  // namespace aoengine
