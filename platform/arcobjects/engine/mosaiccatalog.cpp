/*
 * Keeps the items and the boundary of a mosaic dataset as two feature classes, found through names
 * stored in the mosaic's record. Rasters enter through addRasters, which writes rows with a
 * footprint and cell sizes; calculateCellSizeRanges then widens those sizes and buildBoundary
 * joins the footprints. Overviews take two steps: defineOverviews writes rows without an image
 * path, then generateOverviews renders the primary items into files and fills the paths in. The
 * category column tells the two kinds of row apart. Row changes run inside a store write scope
 * that is committed once the steps before it have succeeded.
 */
#include "arcobjects/engine/mosaiccatalog.h"

#include "arcobjects/engine/cursorrows.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/fieldobjects.h"
#include "arcobjects/engine/fileraster.h"
#include "arcobjects/engine/geometry/geosbridge.h"
#include "arcobjects/engine/mosaicraster.h"
#include "arcobjects/engine/rastercatalog.h"
#include "arcobjects/engine/rasterprojection.h"
#include "arcobjects/engine/rastertypeobjects.h"
#include "arcobjects/engine/shapeseam.h"
#include "arcobjects/engine/store.h"
#include "arcobjects/engine/workspacefactory.h"
#include "arcobjects/fdoerrors.h"
#include "arcobjects/geometrycollections.h"
#include "arcobjects/geometryfactory.h"
#include "arcobjects/geometrytopology.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "com/variant.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

namespace aoengine {

namespace {

// These two keys lead from the mosaic's record to its classes: create writes them, and openClass,
// mosaicOwnedClasses and drop read them.
constexpr const char16_t* kCatalogProperty = u"CatalogName";
constexpr const char16_t* kBoundaryProperty = u"BoundaryName";
// Columns are found by these names at run time, so changing one would lose the column in catalogs
// that are already stored.
constexpr const char16_t* kShapeField = u"Shape";
constexpr const char16_t* kNameField = u"Name";
constexpr const char16_t* kPathField = u"Path";
constexpr const char16_t* kTagField = u"Tag";
constexpr const char16_t* kCategoryField = u"Category";
// This column doubles as the item's own cell size: insertItem writes it, and
// calculateCellSizeRanges, defineOverviews, renderOverview and items read it back as such.
constexpr const char16_t* kLowField = u"LowPS";
constexpr const char16_t* kHighField = u"HighPS";
constexpr const char16_t* kMinField = u"MinPS";
constexpr const char16_t* kMaxField = u"MaxPS";
// What the mosaic dataset's record says of its cells.
constexpr std::u16string_view kBandCountProperty = u"BandCount";
constexpr std::u16string_view kPixelTypeProperty = u"PixelType";
// An item stays visible until it would show fewer than this many cells
// across (its pyramid halves it that often).
constexpr double kSmallestView = 256;
// Points taken along each side of a raster's outline when it is moved into
// the mosaic's coordinate system.
constexpr int kPointsPerSide = 16;
// The overview defaults: each level coarser by this factor, tiles of this
// many cells a side.
constexpr LONG kDefaultOverviewFactor = 3;
constexpr LONG kDefaultOverviewTile = 5120;
// No extent needs more overview levels than this.
constexpr int kMostOverviewLevels = 32;

// The tag of an item that shows one band of its file: "Band <n>".
constexpr std::u16string_view kBandTag = u"Band ";

// The file band an item's tag names (from 0), or -1 for all of them.
LONG fileBandOf(const std::u16string& tag)
{
    // "Band 3" gives 2. An empty tag, or one such as "Overview", lacks the prefix and gives -1; so
    // does a prefix with no number behind it, as strtol then returns 0.
    if (!tag.starts_with(kBandTag))
        return -1;
    return LONG(std::strtol(utf8(tag.substr(kBandTag.size())).c_str(), nullptr, 10)) - 1;
}

// The items class is a catalog of raster items (its rows answer as such);
// the boundary class is a plain feature class.
HRESULT createClass(Workspace& workspace, const std::u16string& name, ISpatialReference* reference,
                    std::vector<FieldDef> attributes, esriFeatureType featureType)
{
    // The given attributes come after the fields the footprint layout brings along. An empty list,
    // as for the boundary class, leaves just that layout.
    DatasetRecord layout = footprintLayout(reference);
    for (FieldDef& def : attributes)
        layout.fields.push_back(std::move(def));
    com::Ptr<IFields> fields = makeFields(layout, {}, {});
    com::Ptr<IFeatureClass> created;
    return workspace.createFeatureClass(0, com::Bstr(name).get(), fields, nullptr, nullptr, featureType,
                                        com::Bstr(std::u16string_view(kShapeField)).get(), nullptr, &created);
}

// An entry with the right key but no string value is passed over. Absent and empty look the same
// to callers, which treat both as not set.
std::u16string propertyOf(const DatasetRecord& record, std::u16string_view key)
{
    for (const auto& [entry, value] : record.extProperties)
        if (entry == key && value.vt == VT_BSTR)
            return std::u16string(view(value.bstrVal));
    return {};
}

// The class is searched by name on each call, so the methods that walk many rows look their
// indexes up once before the walk.
LONG fieldIndex(IFeatureClass* items, const char16_t* name)
{
    LONG index = -1;
    (void)items->FindField(com::Bstr(std::u16string_view(name)).get(), &index);  // -1 stays
    return index;
}

HRESULT putValue(IRowBuffer* row, LONG index, const com::Variant& value)
{
    return row->put_Value(index, value);
}

// A value that cannot be read or converted comes back as 0, the same as a stored 0. Callers that
// divide by a cell size therefore test it for being above 0 first.
double numberOf(IRow* row, LONG index)
{
    com::Variant value, converted;
    if (FAILED(row->get_Value(index, value.out())) || FAILED(converted.changeType(VT_R8, &value)))
        return 0;
    return converted.dblVal;
}

// Null and non-string values give an empty text. generateOverviews relies on this: an empty path
// marks an overview that has no image yet.
std::u16string textOf(IRow* row, LONG index)
{
    com::Variant value;
    if (FAILED(row->get_Value(index, value.out())) || value.vt != VT_BSTR)
        return {};
    return std::u16string(view(value.bstrVal));
}

HRESULT makeRectangle(double minX, double minY, double maxX, double maxY, IGeometry** out)
{
    com::Ptr<IEnvelope> envelope;
    com::Ptr<ISegmentCollection> polygon;
    if (HRESULT hr = CoCreateInstance(CLSID_Envelope, nullptr, 23, IEnvelope::iid,
                                      reinterpret_cast<void**>(&envelope));
        FAILED(hr))
        return hr;
    if (HRESULT hr = CoCreateInstance(CLSID_Polygon, nullptr, 23, ISegmentCollection::iid,
                                      reinterpret_cast<void**>(&polygon));
        FAILED(hr))
        return hr;
    if (HRESULT hr = envelope->PutCoords(minX, minY, maxX, maxY); FAILED(hr))
        return hr;
    if (HRESULT hr = polygon->SetRectangle(envelope); FAILED(hr))
        return hr;
    // QueryInterface gives the caller a reference of its own, which outlives the local pointers.
    return polygon->QueryInterface(IGeometry::iid, reinterpret_cast<void**>(out));
}

// The rings of a polygon as GEOS polygons (every ring its own face: the
// union makes holes where rings overlap as they should).
HRESULT addFaces(IGeometry* shape, std::vector<GEOSGeometry*>& faces)
{
    // Faces are appended to the caller's list and belong to the caller, also when a later ring
    // fails and this returns an error. A shape that is no collection of rings adds nothing.
    com::Ptr<IGeometryCollection> rings(shape);
    if (!rings)
        return S_OK;
    LONG count = 0;
    if (HRESULT hr = rings->get_GeometryCount(&count); FAILED(hr))
        return hr;
    GEOSContextHandle_t h = geosContext();
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IGeometry> ring;
        if (HRESULT hr = rings->get_Geometry(i, &ring); FAILED(hr))
            return hr;
        com::Ptr<IPointCollection> points(ring);
        LONG n = 0;
        // A closed triangle has four points, the last repeating the first, so a shorter ring
        // encloses no area and is skipped.
        if (!points || FAILED(points->get_PointCount(&n)) || n < 4)
            continue;
        std::vector<WKSPoint> coords(static_cast<size_t>(n));
        if (HRESULT hr = points->QueryWKSPoints(0, n, coords.data()); FAILED(hr))
            return hr;
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(h, unsigned(n), 2);
        for (LONG k = 0; k < n; ++k)
            GEOSCoordSeq_setXY_r(h, sequence, unsigned(k), coords[size_t(k)].X, coords[size_t(k)].Y);
        // Ownership moves along: the ring takes the sequence and the polygon takes the ring, so
        // only the finished face has to be destroyed later. A ring that GEOS refuses, such as an
        // unclosed one, gives null and adds no face.
        GEOSGeometry* linear = GEOSGeom_createLinearRing_r(h, sequence);
        if (GEOSGeometry* face = linear ? GEOSGeom_createPolygon_r(h, linear, nullptr, 0) : nullptr)
            faces.push_back(face);
    }
    return S_OK;
}

HRESULT addRing(const GEOSGeometry* ring, IGeometryCollection* polygon)
{
    GEOSContextHandle_t h = geosContext();
    // Both the ring and its sequence are borrowed from the union that holds them, so nothing is
    // freed here; the coordinates are copied out.
    const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(h, ring);
    unsigned size = 0;
    if (!sequence || !GEOSCoordSeq_getSize_r(h, sequence, &size) || size < 4)
        return S_OK;
    std::vector<WKSPoint> coords(size);
    for (unsigned k = 0; k < size; ++k)
        GEOSCoordSeq_getXY_r(h, sequence, k, &coords[k].X, &coords[k].Y);
    com::Ptr<IPointCollection> points;
    if (HRESULT hr = CoCreateInstance(CLSID_Ring, nullptr, 23, IPointCollection::iid,
                                      reinterpret_cast<void**>(&points));
        FAILED(hr))
        return hr;
    if (HRESULT hr = points->AddWKSPoints(LONG(size), coords.data()); FAILED(hr))
        return hr;
    return polygon->AddGeometry(com::Ptr<IGeometry>(points), nullptr, nullptr);
}

// The union of the faces as a polygon (simplified: exterior rings
// clockwise, holes inside them).
HRESULT unionPolygon(std::vector<GEOSGeometry*>& faces, IGeometry** out)
{
    GEOSContextHandle_t h = geosContext();
    // The collection takes over the faces, and the list is cleared right after. Without that, the
    // cleanup loop in buildBoundary would destroy them a second time.
    GeosGeometry bag(
        GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, faces.data(), unsigned(faces.size())));
    faces.clear();
    GeosGeometry merged(bag ? GEOSUnaryUnion_r(h, bag.get()) : nullptr);
    if (!merged)
        return fail(E_FAIL, "The footprints cannot be joined: " + geosLastError(),
                    IMosaicDatasetOperation::iid);
    com::Ptr<IGeometryCollection> polygon;
    if (HRESULT hr = CoCreateInstance(CLSID_Polygon, nullptr, 23, IGeometryCollection::iid,
                                      reinterpret_cast<void**>(&polygon));
        FAILED(hr))
        return hr;
    // A single polygon counts as one part and yields itself, so this loop serves both one joined
    // area and several separate ones. Parts that are no polygon, such as stray lines, are left
    // out.
    const int parts = GEOSGetNumGeometries_r(h, merged.get());
    for (int p = 0; p < parts; ++p) {
        const GEOSGeometry* face = GEOSGetGeometryN_r(h, merged.get(), p);
        if (GEOSGeomTypeId_r(h, face) != GEOS_POLYGON)
            continue;
        if (HRESULT hr = addRing(GEOSGetExteriorRing_r(h, face), polygon); FAILED(hr))
            return hr;
        for (int i = 0; i < GEOSGetNumInteriorRings_r(h, face); ++i)
            if (HRESULT hr = addRing(GEOSGetInteriorRingN_r(h, face, i), polygon); FAILED(hr))
                return hr;
    }
    // Outer rings and holes were added to one flat list in whatever direction GEOS gave them, so
    // the polygon needs this step before it is handed out.
    if (com::Ptr<ITopologicalOperator> simplify(polygon); simplify)
        if (HRESULT hr = simplify->Simplify(); FAILED(hr))
            return hr;
    return polygon->QueryInterface(IGeometry::iid, reinterpret_cast<void**>(out));
}

HRESULT makeFilter(const std::u16string& where, IQueryFilter** out)
{
    if (HRESULT hr = CoCreateInstance(CLSID_QueryFilter, nullptr, 23, IQueryFilter::iid,
                                      reinterpret_cast<void**>(out));
        FAILED(hr))
        return hr;
    return (*out)->put_WhereClause(com::Bstr(where).get());
}

// Walks the rows of a search, stopping at the first failure.
template <class Visit>
HRESULT eachRow(IFeatureClass* items, const std::u16string& where, Visit visit)
{
    // An empty condition leaves the filter null, which makes the search return every row.
    com::Ptr<IQueryFilter> filter;
    if (!where.empty())
        if (HRESULT hr = makeFilter(where, &filter); FAILED(hr))
            return hr;
    com::Ptr<ITable> table(items);
    com::Ptr<ICursor> cursor;
    // VARIANT_FALSE asks for a cursor that does not recycle its row object. addItems keeps rows
    // after the cursor has moved on, and with recycling they would all turn into the same row.
    if (HRESULT hr = table->Search(filter, VARIANT_FALSE, &cursor); FAILED(hr))
        return hr;
    return eachCursorRow(cursor, visit);
}

// An item added from a raster dataset of a file geodatabase names it by
// its name inside the geodatabase's folder: that dataset is its raster.
HRESULT openGeodatabaseRaster(const std::u16string& path, IRasterDataset** dataset, bool& inGeodatabase)
{
    // S_OK has two meanings here, told apart by this flag: false means that nothing was opened and
    // the path should be tried as a file, true means that the dataset has been filled in.
    inGeodatabase = false;
    // "C:\data\base.gdb\dem" splits into the folder "C:\data\base.gdb" and the dataset "dem". A
    // path without a backslash, or with one at its end, has no such pair and is left to the file
    // reader.
    const size_t cut = path.rfind(u'\\');
    if (cut == std::u16string::npos || cut + 1 == path.size())
        return S_OK;
    const com::Bstr folder(std::u16string_view(path).substr(0, cut));
    com::Ptr<IWorkspaceFactory> factory;
    if (HRESULT hr = CoCreateInstance(CLSID_FileGDBWorkspaceFactory, nullptr, 23, IWorkspaceFactory::iid,
                                      reinterpret_cast<void**>(&factory));
        FAILED(hr))
        return hr;
    VARIANT_BOOL isWorkspace = VARIANT_FALSE;
    if (FAILED(factory->IsWorkspace(folder.get(), &isWorkspace)) || isWorkspace == VARIANT_FALSE)
        return S_OK;
    // Set before the open, so that the caller takes whatever follows as the final answer for this
    // path.
    inGeodatabase = true;
    com::Ptr<IWorkspace> source;
    if (HRESULT hr = factory->OpenFromFile(folder.get(), 0, &source); FAILED(hr))
        return hr;
    const com::Ptr<IRasterWorkspaceEx> rasters(source);
    if (!rasters)
        return fail(E_NOINTERFACE, u"The geodatabase of the item " + path + u" keeps no rasters.",
                    IRasterCatalogItem::iid);
    return rasters->OpenRasterDataset(com::Bstr(std::u16string_view(path).substr(cut + 1)).get(), dataset);
}

// These conditions have to agree with the numbers insertItem writes into the category column;
// otherwise the walks over primary items or overviews would miss their rows.
const std::u16string kPrimaryItems = u"Category = 1";
const std::u16string kOverviewItems = u"Category = 2";

}  // namespace

HRESULT makePolygon(const std::vector<WKSPoint>& ring, IGeometry** out)
{
    // The points are taken as one ring, in the given order, and the ring is not closed here: the
    // caller repeats the first point at the end, as footprint does.
    com::Ptr<IPointCollection> points;
    com::Ptr<IGeometryCollection> polygon;
    if (HRESULT hr = CoCreateInstance(CLSID_Ring, nullptr, 23, IPointCollection::iid,
                                      reinterpret_cast<void**>(&points));
        FAILED(hr))
        return hr;
    if (HRESULT hr = CoCreateInstance(CLSID_Polygon, nullptr, 23, IGeometryCollection::iid,
                                      reinterpret_cast<void**>(&polygon));
        FAILED(hr))
        return hr;
    // The cast is needed because the COM method takes a non-const pointer.
    if (HRESULT hr = points->AddWKSPoints(LONG(ring.size()), const_cast<WKSPoint*>(ring.data())); FAILED(hr))
        return hr;
    if (HRESULT hr = polygon->AddGeometry(com::Ptr<IGeometry>(points), nullptr, nullptr); FAILED(hr))
        return hr;
    return polygon->QueryInterface(IGeometry::iid, reinterpret_cast<void**>(out));
}

HRESULT mosaicItemRaster(IRowBuffer* row, com::Ptr<IWorkspace> workspace, IRasterDataset** dataset)
{
    AOE_CHECK_OUT(dataset);
    *dataset = nullptr;
    // The columns are looked up in the row's own fields, so a row buffer is enough and the items
    // class need not be open.
    com::Ptr<IFields> fields;
    if (HRESULT hr = row->get_Fields(&fields); FAILED(hr))
        return hr;
    LONG pathIndex = -1, tagIndex = -1;
    (void)fields->FindField(com::Bstr(std::u16string_view(kPathField)).get(), &pathIndex);  // -1 stays
    (void)fields->FindField(com::Bstr(std::u16string_view(kTagField)).get(), &tagIndex);    // -1 stays
    com::Variant path, tag;
    // This is also where an overview ends up that has been defined but not generated, since its
    // path is still empty.
    if (pathIndex < 0 || FAILED(row->get_Value(pathIndex, path.out())) || path.vt != VT_BSTR ||
        SysStringLen(path.bstrVal) == 0)
        return fail(fdo::E_TABLE_NOT_FOUND, u"The catalog row names no raster.", IRasterCatalogItem::iid);
    // -1 asks for the whole file. It stays when the row has no tag column, a null tag or a tag
    // that names no band.
    LONG band = -1;
    if (tagIndex >= 0 && SUCCEEDED(row->get_Value(tagIndex, tag.out())) && tag.vt == VT_BSTR)
        band = fileBandOf(std::u16string(view(tag.bstrVal)));
    const std::u16string text(view(path.bstrVal));
    bool inGeodatabase = false;
    // The geodatabase is tried first, as its path looks like that of a file in a folder. The file
    // reader gets its turn only when the folder proves to be no geodatabase.
    if (HRESULT hr = openGeodatabaseRaster(text, dataset, inGeodatabase); inGeodatabase || FAILED(hr))
        return hr;
    return FileRasterDataset::open(text, band, std::move(workspace), dataset);
}

int32_t recordNumber(const DatasetRecord& record, std::u16string_view name)
{
    // Only a 32-bit integer entry counts. A missing entry, or one of another type, reads as 0.
    for (const auto& [entry, stored] : record.extProperties)
        if (entry == name && stored.vt == VT_I4)
            return stored.lVal;
    return 0;
}

// Collects by name what belongs to some other dataset: the raster datasets that carry a
// RasterCatalog property, and the two classes of each mosaic dataset. A property that is not set
// adds nothing, so no empty name gets into the set.
std::set<std::u16string> mosaicOwnedClasses(const Catalog& catalog)
{
    std::set<std::u16string> owned;
    for (const auto& record : catalog.datasets()) {
        // The raster datasets of raster catalog items.
        if (!propertyOf(*record, u"RasterCatalog").empty())
            owned.insert(record->name);
        if (record->type == esriDTMosaicDataset)
            for (const char16_t* property : {kCatalogProperty, kBoundaryProperty})
                if (std::u16string name = propertyOf(*record, property); !name.empty())
                    owned.insert(std::move(name));
    }
    return owned;
}

HRESULT MosaicCatalog::create(Workspace& workspace, DatasetRecord& mosaic, ISpatialReference* reference)
{
    // A mosaic named Hills gets the classes AMD_Hills_CAT and AMD_Hills_BND. Both names are
    // checked before either class is made, so a boundary name already in use does not leave an
    // items class behind.
    const std::u16string items = u"AMD_" + mosaic.name + u"_CAT";
    const std::u16string boundary = u"AMD_" + mosaic.name + u"_BND";
    for (const std::u16string& name : {items, boundary})
        if (HRESULT hr = workspace.checkNewName(name, IMosaicWorkspaceExtension::iid); FAILED(hr))
            return hr;
    if (HRESULT hr = createClass(
            workspace, items, reference,
            {plainField(kNameField, esriFieldTypeString, 255),
             plainField(kPathField, esriFieldTypeString, 1024),
             plainField(kTagField, esriFieldTypeString, 64), plainField(kCategoryField, esriFieldTypeInteger),
             plainField(kLowField, esriFieldTypeDouble), plainField(kHighField, esriFieldTypeDouble),
             plainField(kMinField, esriFieldTypeDouble), plainField(kMaxField, esriFieldTypeDouble)},
            esriFTRasterCatalogItem);
        FAILED(hr))
        return hr;
    if (HRESULT hr = createClass(workspace, boundary, reference, {}, esriFTSimple); FAILED(hr))
        return hr;
    // The names go into the record after both classes exist, so a failure above leaves the record
    // unchanged. They are appended, not replaced: after a second call propertyOf would still find
    // the first pair.
    mosaic.extProperties.emplace_back(kCatalogProperty, com::Variant(std::u16string_view(items)));
    mosaic.extProperties.emplace_back(kBoundaryProperty, com::Variant(std::u16string_view(boundary)));
    return S_OK;
}

HRESULT MosaicCatalog::openClass(std::u16string_view property, IFeatureClass** out) const
{
    *out = nullptr;
    // A property that is not set, a class that has been dropped and a record of another type all
    // end in the same error. The returned object is the caller's to release.
    const std::u16string name = propertyOf(mosaic_, property);
    auto record = workspace_.store().catalog().find(name);
    if (name.empty() || !record || record->type != esriDTFeatureClass)
        return fail(fdo::E_TABLE_NOT_FOUND, u"The mosaic dataset " + mosaic_.name + u" has lost its catalog.",
                    IMosaicDataset::iid);
    return workspace_.datasetObject(record, IID_IFeatureClass, reinterpret_cast<void**>(out));
}

HRESULT MosaicCatalog::catalog(IFeatureClass** out) const
{
    return openClass(kCatalogProperty, out);
}

HRESULT MosaicCatalog::addRasters(IAddRastersParameters* parameters)
{
    if (!parameters)
        return fail(E_POINTER, "The add needs its parameters.", IMosaicDatasetOperation::iid);
    com::Ptr<IUnknown> crawlerObject, typeObject;
    LONG duplicates = esriDuplicateItemsAllow;
    if (FAILED(parameters->get_Crawler(&crawlerObject)) || FAILED(parameters->get_RasterType(&typeObject)) ||
        FAILED(parameters->get_DuplicateItemsAction(&duplicates)))
        return fail(E_INVALIDARG, "The add parameters cannot be read.", IMosaicDatasetOperation::iid);
    // Collecting sources and reading templates use members of the engine's own classes, so the
    // interfaces are cast back to them. A missing crawler or type casts to null and is refused
    // here too.
    auto* crawler = dynamic_cast<Crawler*>(crawlerObject.GetInterfacePtr());
    auto* type = dynamic_cast<RasterType*>(typeObject.GetInterfacePtr());
    if (!crawler || !type)
        return fail(E_INVALIDARG, "The add needs a crawler and a raster type of this engine.",
                    IMosaicDatasetOperation::iid);
    const bool tableCrawler = dynamic_cast<TableCrawler*>(crawler) != nullptr;
    // The table crawler and the table type go together: one without the other is refused,
    // whichever of the two it is.
    if (tableCrawler != (type->name() == kTableType))
        return fail(E_INVALIDARG, u"The raster type " + type->name() + u" does not read that input.",
                    IMosaicDatasetOperation::iid);
    std::vector<ItemSource> sources;
    if (HRESULT hr = crawler->collect(*type, sources); FAILED(hr))
        return hr;
    // Every raster is read before anything is written, so that an unreadable
    // one leaves the catalog as it was.
    for (ItemSource& source : sources) {
        // A source that already carries its raster information from the crawler is not read from
        // disk again.
        if (source.info)
            continue;
        RasterFileInfo info;
        std::string why;
        if (!readRasterFile(localPath(source.path), info, why))
            return fail(E_FAIL, u"The raster " + source.path + u" cannot be read: " + utf16(why) + u".",
                        IMosaicDatasetOperation::iid);
        source.info = info;
    }
    // Nothing found is no error. Returning here avoids starting a write for it.
    if (sources.empty())
        return S_FALSE;
    // An error return below leaves the scope without a commit, so the items of one call are meant
    // to arrive together or not at all.
    Store::WriteScope scope(workspace_.store());
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    bool added = false;
    if (HRESULT hr = addItems(*type, sources, duplicates, added); FAILED(hr))
        return hr;
    if (HRESULT hr = scope.commit(); FAILED(hr))
        return hr;
    // S_FALSE also covers the case where sources were found but each was left out as a duplicate.
    return added ? S_OK : S_FALSE;
}

HRESULT MosaicCatalog::addItems(const RasterType& type, std::vector<ItemSource>& sources, LONG duplicates,
                                bool& added)
{
    com::Ptr<IFeatureClass> items;
    if (HRESULT hr = catalog(&items); FAILED(hr))
        return hr;
    const LONG pathIndex = fieldIndex(items, kPathField);
    // Keyed by path, with a list of rows for each, because one file can have several items: one
    // for the whole raster and one for each band.
    std::map<std::u16string, std::vector<com::Ptr<IRow>>> held;
    if (HRESULT hr = eachRow(items, kPrimaryItems,
                             [&](IRow* row) {
                                 held[textOf(row, pathIndex)].emplace_back(row);
                                 return S_OK;
                             });
        FAILED(hr))
        return hr;
    // The table type adds whole rasters whatever its templates say. The two choices are
    // independent: with both on, a file of 3 bands gives 4 rows.
    const bool wholeRasters = type.templateEnabled(kWholeRasterTemplate) || type.name() == kTableType;
    const bool bands = type.templateEnabled(kBandTemplate);
    for (const ItemSource& source : sources) {
        // Paths are compared as exact text. With the action that allows duplicates neither branch
        // applies, and new rows are added beside the old ones.
        auto existing = held.find(source.path);
        if (existing != held.end() && duplicates == esriDuplicateItemsExclude)
            continue;
        if (existing != held.end() && duplicates == esriDuplicateItemsOverwrite) {
            for (const auto& row : existing->second)
                if (HRESULT hr = row->Delete(); FAILED(hr))
                    return hr;
            // The rows are gone, so the entry goes too; a second source with the same path would
            // otherwise delete them again.
            held.erase(existing);
        }
        if (wholeRasters) {
            if (HRESULT hr = insertItem(items, source, {source.name, u""}); FAILED(hr))
                return hr;
            added = true;
        }
        // Bands count from 1 here: the first band of "dem" becomes the item "dem_b1" with the tag
        // "Band 1", which fileBandOf turns back into file band 0. The information must be present,
        // which addRasters ensures before calling.
        for (LONG band = 1; bands && band <= source.info->bands; ++band) {
            const std::u16string number = utf16(std::to_string(band));
            if (HRESULT hr = insertItem(items, source, {source.name + u"_b" + number, u"Band " + number});
                FAILED(hr))
                return hr;
            added = true;
        }
    }
    return S_OK;
}

HRESULT MosaicCatalog::footprint(const ItemSource& source, IGeometry** out, double& cell) const
{
    const RasterFileInfo& info = *source.info;
    // One number stands for both directions: cells of 10 by 12 give 11. This holds when the
    // outline need not be moved; otherwise it is worked out anew below.
    cell = (info.cellX + info.cellY) / 2;
    std::string why;
    com::Ptr<ISpatialReference> reference(mosaic_.spatialReference);
    // A null transform has two meanings: with no reason given, the raster already fits the
    // mosaic's coordinates and a plain rectangle will do; with a reason, it cannot be placed and
    // the item is refused.
    const std::unique_ptr<CoordinateTransform> transform =
        CoordinateTransform::between(info.coordinateSystem, coordinateSystemText(reference), why);
    if (!transform && why.empty())
        return makeRectangle(info.minX(), info.minY(), info.maxX(), info.maxY(), out);
    const auto refused = [&](const std::string& reason) {
        return fail(E_FAIL,
                    u"The raster " + source.path + u" cannot be placed in the mosaic dataset " +
                        mosaic_.name + u": " + utf16(reason) + u".",
                    IMosaicDatasetOperation::iid);
    };
    if (!transform)
        return refused(why);
    // The file's outline, clockwise from its upper-left corner, with points
    // along each side, so that the moved outline follows a curved edge.
    std::vector<double> x, y;
    // The first corner is repeated as the fifth, so that side 3 can run from corner 3 to corner 4
    // without wrapping the index.
    const double corners[5][2] = {{info.minX(), info.maxY()},
                                  {info.maxX(), info.maxY()},
                                  {info.maxX(), info.minY()},
                                  {info.minX(), info.minY()},
                                  {info.minX(), info.maxY()}};
    for (int side = 0; side < 4; ++side)
        for (int k = 0; k < kPointsPerSide; ++k) {
            // The fraction runs from 0 to 15/16 and stops short of the next corner, which the next
            // side supplies. Each corner is thus taken once, and the outline has 4 times 16, or
            // 64, points.
            const double t = double(k) / kPointsPerSide;
            x.push_back(corners[side][0] + t * (corners[side + 1][0] - corners[side][0]));
            y.push_back(corners[side][1] + t * (corners[side + 1][1] - corners[side][1]));
        }
    std::vector<int> moved;
    // The coordinates are replaced in place, and the third list tells for each point whether it
    // could be moved.
    transform->move(x, y, moved);
    std::vector<WKSPoint> ring;
    for (size_t k = 0; k < x.size(); ++k) {
        // One point that cannot be moved refuses the raster, as a ring without it would show a
        // wrong footprint.
        if (!moved[k])
            return refused("its outline lies outside the mosaic's coordinate system");
        ring.push_back({x[k], y[k]});
    }
    // Point 65 repeats the first and closes the ring, as makePolygon expects.
    ring.push_back(ring.front());
    const auto [left, right] = std::minmax_element(x.begin(), x.end());
    const auto [bottom, top] = std::minmax_element(y.begin(), y.end());
    // The moved bounds are spread over the file's own cell counts. A box of 2000 by 1500 units
    // with 100 columns and 50 rows gives 20 and 30, so the cell is 25.
    cell = ((*right - *left) / info.columns + (*top - *bottom) / info.rows) / 2;
    return makePolygon(ring, out);
}

HRESULT MosaicCatalog::insertItem(IFeatureClass* items, const ItemSource& source, ItemValues values)
{
    com::Ptr<IFeature> item;
    // The new feature reaches the catalog with Store at the end; a failure on the way returns
    // before that.
    if (HRESULT hr = items->CreateFeature(&item); FAILED(hr))
        return hr;
    com::Ptr<IGeometry> shape;
    double cell = 0;
    if (HRESULT hr = footprint(source, &shape, cell); FAILED(hr))
        return hr;
    if (HRESULT hr = item->putref_Shape(shape); FAILED(hr))
        return hr;
    // A low of 0 stands for no ranges given. defineOverviews passes sizes of its own, and the cell
    // derived from the footprint is then not used.
    if (values.low == 0) {
        // Until the ranges are worked out, an item shows at its own cell size.
        values.low = values.high = values.maximum = cell;
        values.minimum = 0;
    }
    const std::pair<const char16_t*, com::Variant> columns[] = {
        {kNameField, com::Variant(std::u16string_view(values.name))},
        {kPathField, com::Variant(std::u16string_view(source.path))},
        {kTagField, com::Variant(std::u16string_view(values.tag))},
        {kCategoryField, com::Variant(int32_t(values.category))},
        {kLowField, com::Variant(values.low)},
        {kHighField, com::Variant(values.high)},
        {kMinField, com::Variant(values.minimum)},
        {kMaxField, com::Variant(values.maximum)}};
    for (const auto& [fieldName, value] : columns)
        if (HRESULT hr = putValue(item, fieldIndex(items, fieldName), value); FAILED(hr))
            return hr;
    return item->Store();
}

HRESULT MosaicCatalog::calculateCellSizeRanges()
{
    com::Ptr<IFeatureClass> items;
    if (HRESULT hr = catalog(&items); FAILED(hr))
        return hr;
    // The low column is read but not rewritten, so the item's own cell size survives and running
    // this again gives the same ranges.
    const LONG low = fieldIndex(items, kLowField), high = fieldIndex(items, kHighField);
    const LONG minimum = fieldIndex(items, kMinField), maximum = fieldIndex(items, kMaxField);
    Store::WriteScope scope(workspace_.store());
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    // An item shows from the finest view (0) until its pyramid, halving its
    // cells each level, is down to the smallest view.
    HRESULT hr = eachRow(items, kPrimaryItems, [&](IRow* row) {
        com::Ptr<IFeature> item(row);
        com::Ptr<IEnvelope> box;
        double width = 0, height = 0;
        const double cell = numberOf(row, low);
        // An item without a usable extent or cell size keeps its values, and the walk goes on. The
        // negated test also catches a cell that is not a number.
        if (!item || FAILED(item->get_Extent(&box)) || FAILED(box->get_Width(&width)) ||
            FAILED(box->get_Height(&height)) || !(cell > 0))
            return S_OK;
        // An item 10000 units across with cells of 10 spans 1000 cells. Halving gives 500 and then
        // 250, which is no longer above 256, so the cell doubles twice and the item shows up to a
        // cell size of 40. A span of exactly 256 is not halved.
        double span = std::max(width, height) / cell, top = cell;
        while (span > kSmallestView) {
            span /= 2;
            top *= 2;
        }
        if (HRESULT put = putValue(row, high, com::Variant(top)); FAILED(put))
            return put;
        if (HRESULT put = putValue(row, minimum, com::Variant(0.0)); FAILED(put))
            return put;
        if (HRESULT put = putValue(row, maximum, com::Variant(top)); FAILED(put))
            return put;
        return row->Store();
    });
    if (FAILED(hr))
        return hr;
    return scope.commit();
}

HRESULT MosaicCatalog::buildBoundary(bool append)
{
    com::Ptr<IFeatureClass> items, boundaries;
    if (HRESULT hr = catalog(&items); FAILED(hr))
        return hr;
    if (HRESULT hr = openClass(kBoundaryProperty, &boundaries); FAILED(hr))
        return hr;
    // These are raw pointers, so there must be no early return between here and the loop that
    // destroys them. That is why the steps below pass one result along instead of returning.
    std::vector<GEOSGeometry*> faces;
    const auto collectFace = [&](IRow* row) {
        com::Ptr<IFeature> feature(row);
        com::Ptr<IGeometry> shape;
        if (!feature || FAILED(feature->get_Shape(&shape)) || !shape)
            return S_OK;
        return addFaces(shape, faces);
    };
    Store::WriteScope scope(workspace_.store());
    HRESULT hr = scope.begin();
    if (SUCCEEDED(hr))
        hr = eachRow(items, kPrimaryItems, collectFace);
    // The old boundary has to be read before the next step deletes its rows, or appending would
    // lose it.
    if (SUCCEEDED(hr) && append)
        hr = eachRow(boundaries, u"", collectFace);
    // The old rows go whether appending or not, since the joined shape replaces them; the class
    // ends up with one row at most.
    if (SUCCEEDED(hr))
        hr = eachRow(boundaries, u"", [](IRow* row) { return row->Delete(); });
    com::Ptr<IGeometry> joined;
    // Without faces the joined shape stays null and no row is written, which leaves an empty
    // boundary that is still committed.
    if (SUCCEEDED(hr) && !faces.empty())
        hr = unionPolygon(faces, &joined);
    // After a union the list is already empty, so this frees faces only when an earlier step
    // failed before they were handed over.
    for (GEOSGeometry* face : faces)
        GEOSGeom_destroy_r(geosContext(), face);
    if (FAILED(hr))
        return hr;
    if (joined) {
        com::Ptr<IFeature> row;
        if (HRESULT made = boundaries->CreateFeature(&row); FAILED(made))
            return made;
        if (HRESULT put = row->putref_Shape(joined); FAILED(put))
            return put;
        if (HRESULT stored = row->Store(); FAILED(stored))
            return stored;
    }
    return scope.commit();
}

HRESULT MosaicCatalog::boundary(IGeometry** out) const
{
    *out = nullptr;
    com::Ptr<IFeatureClass> boundaries;
    if (HRESULT hr = openClass(kBoundaryProperty, &boundaries); FAILED(hr))
        return hr;
    // The shape of the first row that has one is taken, and later rows are passed over. A boundary
    // class without rows gives S_OK with a null shape, which callers have to expect.
    return eachRow(boundaries, u"", [&](IRow* row) {
        com::Ptr<IFeature> feature(row);
        return *out || !feature ? S_OK : feature->get_Shape(out);
    });
}

HRESULT MosaicCatalog::extent(IEnvelope** out) const
{
    // The envelope is made before the items are read, so a catalog without primary items returns
    // S_OK with the envelope as it was created, its coordinates not set.
    if (HRESULT hr =
            CoCreateInstance(CLSID_Envelope, nullptr, 23, IEnvelope::iid, reinterpret_cast<void**>(out));
        FAILED(hr))
        return hr;
    com::Ptr<IFeatureClass> items;
    if (HRESULT hr = catalog(&items); FAILED(hr))
        return hr;
    bool first = true;
    return eachRow(items, kPrimaryItems, [&](IRow* row) {
        com::Ptr<IFeature> feature(row);
        com::Ptr<IEnvelope> box;
        if (!feature || FAILED(feature->get_Extent(&box)) || !box)
            return S_OK;
        double x0, y0, x1, y1;
        if (HRESULT hr = box->QueryCoords(&x0, &y0, &x1, &y1); FAILED(hr))
            return hr;
        // The first box sets the coordinates outright, because the new envelope has none to be
        // joined with; the later ones widen it.
        if (first) {
            first = false;
            return (*out)->PutCoords(x0, y0, x1, y1);
        }
        return (*out)->Union(box);
    });
}

HRESULT MosaicCatalog::defineOverviews(DefineOverviewsParameters& parameters)
{
    com::Ptr<IFeatureClass> items;
    if (HRESULT hr = catalog(&items); FAILED(hr))
        return hr;
    const LONG low = fieldIndex(items, kLowField);
    // Ends as the largest low value among the primary items, so the coarsest of them sets where
    // the overviews start. It stays 0 when there are no usable items.
    double finest = 0;
    if (HRESULT hr = eachRow(items, kPrimaryItems,
                             [&](IRow* row) {
                                 finest = std::max(finest, numberOf(row, low));
                                 return S_OK;
                             });
        FAILED(hr))
        return hr;
    // Cleared before the early return below, so that an empty catalog reports no levels instead of
    // those of an earlier call.
    parameters.definedLevels = 0;
    com::Ptr<IEnvelope> box;
    if (HRESULT hr = extent(&box); FAILED(hr))
        return hr;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!(finest > 0) || FAILED(box->QueryCoords(&x0, &y0, &x1, &y1)))
        return S_OK;  // nothing to make overviews of
    // A factor of 0 and tile sizes of 0 or less mean that the caller left the choice to the
    // defaults.
    const LONG factor = parameters.factor ? parameters.factor : kDefaultOverviewFactor;
    const LONG columns = parameters.tileColumns > 0 ? parameters.tileColumns : kDefaultOverviewTile;
    const LONG rows = parameters.tileRows > 0 ? parameters.tileRows : kDefaultOverviewTile;
    // With a coarsest item of 10 and the factor 3, the first level has cells of 30. The tile size
    // reported next belongs to this first level, as the loop makes the cell coarser afterwards:
    // 5120 cells of 30 are 153600 units.
    double cell = parameters.pixelSize > 0 ? parameters.pixelSize : finest * factor;
    parameters.tileWidth = columns * cell;
    parameters.tileHeight = rows * cell;
    Store::WriteScope scope(workspace_.store());
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    // The old overview rows are replaced as a whole. Images already on disk are not touched here.
    if (HRESULT hr = eachRow(items, kOverviewItems, [](IRow* row) { return row->Delete(); }); FAILED(hr))
        return hr;
    // An extent of 900000 units a side, starting at cells of 30 with the default factor and tile,
    // needs 30000 cells, then 10000 at 90 and 3334 at 270. That fits one tile of 5120, so three
    // levels are defined.
    for (int level = 1; level <= kMostOverviewLevels; ++level, cell *= factor) {
        // The empty path marks the overview as not yet generated. No coordinate system is set,
        // since the extent is already in that of the mosaic.
        ItemSource source{u"", u"", RasterFileInfo{}};
        RasterFileInfo& info = *source.info;
        info.columns = LONG(std::ceil((x1 - x0) / cell));
        info.rows = LONG(std::ceil((y1 - y0) / cell));
        // The count was rounded up, so the nominal cell would reach past the extent: 3334 cells of
        // 270 are 900180 units. Dividing the extent by the count keeps the footprint on its edges,
        // and the floor of 1 avoids dividing by zero for a flat extent.
        info.originX = x0, info.originY = y1, info.cellX = (x1 - x0) / std::max<LONG>(info.columns, 1);
        info.cellY = (y1 - y0) / std::max<LONG>(info.rows, 1);
        // A level starts where the one before it ends: cells from 30 to 90 for the first, from 90
        // to 270 for the second. The low value is the nominal cell, which renderOverview later
        // uses for its grid.
        ItemValues values{u"Overview_L" + utf16(std::to_string(level)),
                          u"Overview",
                          kOverviewItem,
                          cell,
                          cell * factor,
                          cell,
                          cell * factor};
        if (HRESULT hr = insertItem(items, source, std::move(values)); FAILED(hr))
            return hr;
        ++parameters.definedLevels;
        // A level that fits one tile is the last worth having. A positive level count in the
        // parameters can end the loop sooner, but does not carry it past this point.
        const bool fits = info.columns <= columns && info.rows <= rows;
        if (fits || (parameters.levels > 0 && level >= parameters.levels))
            break;
    }
    return scope.commit();
}

std::u16string MosaicCatalog::overviewFolder() const
{
    // Both generateOverviews and drop take the folder from here, so that what the one writes the
    // other removes. It is built with a backslash and goes through localPath before any file
    // access.
    return utf16(workspace_.store().location()) + u"\\" + mosaic_.name + u".Overviews";
}

HRESULT MosaicCatalog::renderOverview(IRow* overview, const std::string& image) const
{
    com::Ptr<IFeature> feature(overview);
    com::Ptr<IEnvelope> box;
    // The grid comes from the stored row alone, so an overview can be rendered long after it was
    // defined and without the parameters used then.
    MosaicView::Dataset::Grid grid;
    double right = 0, bottom = 0;
    if (!feature || FAILED(feature->get_Extent(&box)) || !box ||
        FAILED(box->QueryCoords(&grid.left, &bottom, &right, &grid.top)))
        return fail(E_FAIL, u"An overview of " + mosaic_.name + u" has no footprint.",
                    IMosaicDatasetOperation::iid);
    com::Ptr<IFeatureClass> items;
    if (HRESULT hr = catalog(&items); FAILED(hr))
        return hr;
    grid.cell = numberOf(overview, fieldIndex(items, kLowField));
    if (!(grid.cell > 0))
        return fail(E_FAIL, u"An overview of " + mosaic_.name + u" has no cell size.",
                    IMosaicDatasetOperation::iid);
    // Rounded to the nearest whole cell, and at least one, so that a footprint smaller than a cell
    // still gives an image: 900000 units at 270 make 3333 columns.
    grid.columns = std::max<int64_t>(1, std::llround((right - grid.left) / grid.cell));
    grid.rows = std::max<int64_t>(1, std::llround((grid.top - bottom) / grid.cell));
    std::vector<MosaicItem> primary;
    // Qualified because the local pointer to the items class hides the method of the same name.
    if (HRESULT hr = this->items(u"", primary); FAILED(hr))
        return hr;
    // The list holds the overviews as well. They have to go, or an overview would be drawn from
    // other overviews, among them the very one being made.
    std::erase_if(primary, [](const MosaicItem& item) { return item.category != kPrimaryItem; });
    const std::string system = coordinateSystemText(com::Ptr<ISpatialReference>(mosaic_.spatialReference));
    // Band count and pixel type come from the mosaic's record and read as 0 when they are not
    // stored there.
    MosaicView::Dataset dataset{mosaic_.name, recordNumber(mosaic_, kBandCountProperty),
                                rstPixelType(recordNumber(mosaic_, kPixelTypeProperty)), system, grid};
    std::unique_ptr<MosaicView> view;
    if (HRESULT hr = MosaicView::build(std::move(dataset), std::move(primary), MosaicRule{}, view);
        FAILED(hr))
        return hr;
    // The file is described by the grid the view settled on, not by the one asked for, so that its
    // size and origin match the cells that are read.
    const RasterInfo& cells = view->grid();
    RasterFileInfo file;
    file.columns = LONG(cells.columns), file.rows = LONG(cells.rows), file.bands = cells.bands;
    file.pixelType = cells.pixelType;
    file.originX = cells.anchorX, file.originY = cells.anchorY, file.cellX = file.cellY = grid.cell;
    file.coordinateSystem = coordinateSystemWkt(system);
    // The bands are held in memory together as doubles until the file is written, so memory use
    // grows with both the grid and the number of bands.
    std::vector<std::vector<double>> bands(size_t(cells.bands));
    for (LONG band = 0; band < cells.bands; ++band)
        if (HRESULT hr = view->readBand(band, bands[size_t(band)]); FAILED(hr))
            return hr;
    std::string why;
    if (!writeRasterFile(image, file, bands, cells.nodata, why))
        return fail(E_FAIL,
                    u"The overview image " + utf16(image) + u" cannot be written: " + utf16(why) + u".",
                    IMosaicDatasetOperation::iid);
    return S_OK;
}

HRESULT MosaicCatalog::generateOverviews(const GenerateOverviewsParameters& parameters)
{
    com::Ptr<IFeatureClass> items;
    if (HRESULT hr = catalog(&items); FAILED(hr))
        return hr;
    const LONG path = fieldIndex(items, kPathField), name = fieldIndex(items, kNameField);
    const std::u16string folder = overviewFolder();
    std::error_code made;
    // A folder that already exists is no error. It is made before the write scope begins, so a
    // failure here has touched no rows.
    std::filesystem::create_directories(localPath(folder), made);
    if (made)
        return fail(E_FAIL,
                    u"The overview folder " + folder + u" cannot be made: " + utf16(made.message()) + u".",
                    IMosaicDatasetOperation::iid);
    Store::WriteScope scope(workspace_.store());
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    // An overview without a path has no image yet; finished ones are made
    // again only when asked.
    HRESULT hr = eachRow(items, kOverviewItems, [&](IRow* row) {
        // The path in the row decides, not the disk: an overview whose image file has been removed
        // still counts as finished.
        const bool missing = textOf(row, path).empty();
        if (!(missing ? parameters.missing : parameters.finished))
            return S_OK;
        // The file is named after the row, as in Overview_L1.tif, so a level that is defined and
        // generated again gets the same file name.
        const std::u16string image = folder + u"\\" + textOf(row, name) + u".tif";
        // The image is written before its path is stored. A failed render therefore leaves the
        // path empty, and the overview still counts as missing on the next run.
        if (HRESULT rendered = renderOverview(row, localPath(image)); FAILED(rendered))
            return rendered;
        if (HRESULT put = putValue(row, path, com::Variant(std::u16string_view(image))); FAILED(put))
            return put;
        return row->Store();
    });
    if (FAILED(hr))
        return hr;
    // The paths are committed together at the end. If a later overview fails, images written
    // before it stay on disk although their rows were not committed.
    return scope.commit();
}

HRESULT MosaicCatalog::select(ISelectionParameters* parameters, ICursor** cursor)
{
    *cursor = nullptr;
    // The filter and the flag are read from the engine's own class, so parameters of another
    // implementation, or null, are refused.
    auto* selection = dynamic_cast<SelectionParameters*>(parameters);
    if (!selection)
        return fail(E_INVALIDARG, "The selection needs selection parameters of this engine.",
                    IMosaicDatasetOperation::iid);
    com::Ptr<IFeatureClass> items;
    if (HRESULT hr = catalog(&items); FAILED(hr))
        return hr;
    com::Ptr<ITable> table(items);
    // Selecting everything overrides a filter that may also be set. The category is not
    // restricted, so overviews can be among the rows.
    return table->Search(selection->selectAll ? nullptr : selection->filter.GetInterfacePtr(), VARIANT_FALSE,
                         cursor);
}

bool MosaicCatalog::hasField(std::u16string_view name) const
{
    com::Ptr<IFeatureClass> items;
    // A catalog that cannot be opened answers false, the same as a field that is not there. The
    // view is copied into a string because fieldIndex needs a terminated text.
    return SUCCEEDED(catalog(&items)) && fieldIndex(items, std::u16string(name).c_str()) >= 0;
}

HRESULT MosaicCatalog::items(const std::u16string& orderField, std::vector<MosaicItem>& out) const
{
    out.clear();
    com::Ptr<IFeatureClass> items;
    if (HRESULT hr = catalog(&items); FAILED(hr))
        return hr;
    const LONG path = fieldIndex(items, kPathField), tag = fieldIndex(items, kTagField);
    const LONG category = fieldIndex(items, kCategoryField), low = fieldIndex(items, kLowField);
    const LONG minimum = fieldIndex(items, kMinField), maximum = fieldIndex(items, kMaxField);
    // No order field is a valid request and leaves the order values alone, whereas a name the
    // catalog does not know is refused before any row is read.
    const LONG order = orderField.empty() ? -1 : fieldIndex(items, orderField.c_str());
    if (!orderField.empty() && order < 0)
        return fail(E_INVALIDARG, u"The catalog of " + mosaic_.name + u" has no field " + orderField + u".",
                    IMosaicDataset::iid);
    // Primary items and overviews are returned together in the order of the search. Nothing is
    // sorted here; the order value is just handed on with the item.
    return eachRow(items, u"", [&](IRow* row) {
        com::Ptr<IFeature> feature(row);
        com::Ptr<IEnvelope> box;
        MosaicItem item;
        if (!feature || FAILED(feature->get_Extent(&box)) || !box ||
            FAILED(box->QueryCoords(&item.minX, &item.minY, &item.maxX, &item.maxY)) ||
            FAILED(row->get_OID(&item.id)))
            return S_OK;  // an item without a footprint shows nowhere
        item.category = LONG(numberOf(row, category));
        item.path = textOf(row, path);
        item.cellSize = numberOf(row, low);
        item.minimumCell = numberOf(row, minimum);
        item.maximumCell = numberOf(row, maximum);
        // For an overview the tag names no band, so this gives -1 and the whole image is used.
        item.fileBand = fileBandOf(textOf(row, tag));
        if (order >= 0) {
            com::Variant value, number;
            // A value that is null or cannot be turned into a number leaves the order value at its
            // default, and the item stays in the list.
            if (SUCCEEDED(row->get_Value(order, value.out())) && SUCCEEDED(number.changeType(VT_R8, &value)))
                item.orderValue = number.dblVal;
        }
        out.push_back(std::move(item));
        return S_OK;
    });
}

HRESULT MosaicCatalog::drop()
{
    // The overview images go with the dataset; a folder that cannot be
    // removed is left behind, as the rest of the dataset is gone.
    std::error_code removed;
    std::filesystem::remove_all(localPath(overviewFolder()), removed);
    // The items class goes first, and a failed delete stops the loop, so the boundary class then
    // remains. The names in the mosaic's record are not removed here.
    for (const char16_t* property : {kCatalogProperty, kBoundaryProperty}) {
        com::Ptr<IFeatureClass> owned;
        if (FAILED(openClass(property, &owned)))
            continue;  // never made, or dropped by hand
        com::Ptr<IDataset> dataset(owned);
        if (HRESULT hr = dataset->Delete(); FAILED(hr))
            return hr;
    }
    return S_OK;
}

}  // namespace aoengine
