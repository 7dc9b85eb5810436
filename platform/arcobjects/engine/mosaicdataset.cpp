/*
 * Serves one mosaic dataset of a geodatabase as a COM object, and holds the objects that create
 * and open such datasets. FindExtension turns a workspace into an extension, which makes a new
 * DatasetRecord or looks one up by name and has the workspace hand out the dataset object for it.
 * Operations on items go through a short-lived MosaicCatalog over that shared record, so the
 * lasting state is the record and the classes it names. Raster questions go through mosaicView,
 * which keeps a built MosaicView until the store or the mosaic rule changes.
 */
#include "arcobjects/engine/mosaicdataset.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/featuredataset.h"
#include "arcobjects/engine/mosaiccatalog.h"
#include "arcobjects/engine/nameobjects.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/engine/rasterprojection.h"
#include "arcobjects/engine/store.h"
#include "arcobjects/engine/shapeseam.h"
#include "arcobjects/engine/systemobjects.h"
#include "arcobjects/fdoerrors.h"
#include "arcobjects/geometryfactory.h"
#include "com/fault.h"
#include "com/bstr.h"
#include "com/variant.h"

#include <string>

namespace aoengine {

namespace {

// Keys of the record's extended properties. They are stored with the dataset, so changing a text
// here makes existing records read as if they had no such value; recordNumber then answers 0.
constexpr const char16_t* kBandCountProperty = u"BandCount";
constexpr const char16_t* kPixelTypeProperty = u"PixelType";
constexpr const char16_t* kProductProperty = u"ProductDefinition";
constexpr const char16_t* kReferencedProperty = u"Referenced";

// Builds the key under which a value of one band is kept: "BandName" and band 2 give "BandName.2".
// Reader and writers share it, and since the dot is always there, a band's key cannot equal a
// dataset-wide one such as "BandCount".
std::u16string bandKey(std::u16string_view property, LONG band)
{
    std::u16string key(property);
    key += u'.';
    // to_string yields only digits and perhaps a minus sign, so widening each char gives the same
    // character in UTF-16.
    for (char c : std::to_string(band))
        key += char16_t(c);
    return key;
}
// Cell types a mosaic dataset can be made with (unsigned 1 bit to 64-bit
// real).
constexpr LONG kLargestPixelType = PT_DOUBLE;

}  // namespace

MosaicDataset::MosaicDataset(Workspace& workspace, std::shared_ptr<DatasetRecord> record)
    : workspace_(workspace), workspaceRef_(static_cast<IWorkspace*>(&workspace)), record_(std::move(record))
{
}

// Tells the workspace, by record id, that this object is gone, so that a later open does not count
// on it. The record itself stays; the dataset is not deleted by releasing its object.
MosaicDataset::~MosaicDataset()
{
    workspace_.forgetDataset(record_->id);
}

namespace {

// The band rows of the product's property sets as "<name>.<band>" entries.
HRESULT addProductBands(IArray* bands, DatasetRecord& record)
{
    LONG count = 0;
    if (HRESULT hr = bands->get_Count(&count); FAILED(hr))
        return hr;
    for (LONG band = 0; band < count; ++band) {
        com::Ptr<IUnknown> element;
        if (HRESULT hr = bands->get_Element(band, &element); FAILED(hr))
            return hr;
        // Constructing the pointer asks the element for IPropertySet; a null element, or one of
        // another kind, leaves row null and is refused below.
        com::Ptr<IPropertySet> row(element);
        if (!row)
            return fail(E_INVALIDARG, "A product band is not a property set.",
                        ICreateMosaicDatasetParameters::iid);
        for (const char16_t* property : {u"BandName", u"WavelengthMin", u"WavelengthMax"}) {
            com::Variant value;
            if (HRESULT hr = row->GetProperty(com::Bstr(std::u16string_view(property)).get(), &value);
                FAILED(hr))
                return hr;
            record.extProperties.emplace_back(bandKey(property, band), value);
        }
    }
    return S_OK;
}

}  // namespace

// A record without the property counts as not referenced, because recordNumber gives 0 for a
// missing value. The create method below adds no such entry itself.
bool mosaicIsReferenced(const DatasetRecord& record)
{
    return recordNumber(record, kReferencedProperty) != 0;
}

// Fills a record in memory first, then writes the catalog classes and the record in one write
// scope, and finally asks the workspace for the object. The caller has already checked the name
// and the spatial reference; neither is checked here.
HRESULT MosaicDataset::create(Workspace& workspace, std::u16string_view name, ISpatialReference* reference,
                              ICreateMosaicDatasetParameters* parameters, IMosaicDataset** dataset)
{
    // These values are recorded when no parameters are given: 0 bands, an unknown pixel type and
    // an empty product keyword. SetBandProperty takes a recorded count of 0 to mean that there is
    // no upper limit to check against.
    LONG bands = 0;
    rstPixelType pixelType = PT_UNKNOWN;
    com::Bstr product;
    com::Ptr<IArray> productBands;
    if (parameters) {
        if (HRESULT hr = parameters->get_BandCount(&bands); FAILED(hr))
            return hr;
        if (HRESULT hr = parameters->get_PixelType(&pixelType); FAILED(hr))
            return hr;
        if (HRESULT hr = parameters->get_ProductDefinitionKeyword(product.out()); FAILED(hr))
            return hr;
        if (HRESULT hr = parameters->get_ProductDefinitionProperties(&productBands); FAILED(hr))
            return hr;
    }
    auto record = std::make_shared<DatasetRecord>();
    record->name = std::u16string(name);
    record->type = esriDTMosaicDataset;
    record->spatialReference = com::Ptr<IUnknown>(reference);
    record->extProperties.emplace_back(kBandCountProperty, com::Variant(int32_t(bands)));
    record->extProperties.emplace_back(kPixelTypeProperty, com::Variant(int32_t(pixelType)));
    record->extProperties.emplace_back(kProductProperty, com::Variant(view(product.get())));
    // Done before the write scope begins, so a malformed product band fails the call while nothing
    // has been written.
    if (productBands)
        if (HRESULT hr = addProductBands(productBands, *record); FAILED(hr))
            return hr;
    Store& store = workspace.store();
    Store::WriteScope scope(store);
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    // Must come before the insert: it notes the names of the two new classes in the record, and a
    // record stored earlier would lack them. Failure here or at the insert returns without
    // reaching the commit.
    if (HRESULT hr = MosaicCatalog::create(workspace, *record, reference); FAILED(hr))
        return hr;
    if (HRESULT hr = store.catalog().insert(record); FAILED(hr))
        return hr;
    if (HRESULT hr = scope.commit(); FAILED(hr))
        return hr;
    // Asked for after the commit, so a caller is handed an object only for a dataset that was
    // stored.
    return workspace.datasetObject(record, IMosaicDataset::iid, reinterpret_cast<void**>(dataset));
}

// A client can hold this object after the dataset was dropped, for instance through another object
// sharing the record. Operations call this first to get a clear error instead of working on
// classes that are gone. The iid names the interface the error is reported for.
HRESULT MosaicDataset::checkAlive(REFIID iid)
{
    if (record_->dropped)
        return fail(fdo::E_TABLE_NOT_FOUND, u"The mosaic dataset " + record_->name + u" no longer exists.",
                    iid);
    return S_OK;
}

// Common answer of the unsupported operations. The argument completes a sentence, so it must be a
// verb phrase: "merge items" gives "The engine's mosaic datasets do not merge items."
HRESULT MosaicDataset::notOffered(std::string_view operation)
{
    return fail(E_NOTIMPL, std::string("The engine's mosaic datasets do not ") + std::string(operation) + ".",
                IMosaicDatasetOperation::iid);
}

// Returns the item class itself as a table, so rows changed through it are the mosaic's own items.
// The out value is cleared before the first step that can fail, and QueryInterface gives the
// caller a reference of its own.
HRESULT MosaicDataset::get_Catalog(ITable** catalog)
{
    COM_FAULT_POINT("IMosaicDataset::get_Catalog");
    AOE_CHECK_OUT(catalog);
    *catalog = nullptr;
    if (HRESULT hr = checkAlive(IMosaicDataset::iid); FAILED(hr))
        return hr;
    com::Ptr<IFeatureClass> items;
    if (HRESULT hr = MosaicCatalog(workspace_, *record_).catalog(&items); FAILED(hr))
        return hr;
    return items->QueryInterface(IID_ITable, reinterpret_cast<void**>(catalog));
}

HRESULT MosaicDataset::get_Referenced(VARIANT_BOOL* referenced)
{
    COM_FAULT_POINT("IMosaicDataset::get_Referenced");
    AOE_CHECK_OUT(referenced);
    *referenced = VARIANT_FALSE;
    if (HRESULT hr = checkAlive(IMosaicDataset::iid); FAILED(hr))
        return hr;
    if (mosaicIsReferenced(*record_))
        *referenced = VARIANT_TRUE;
    return S_OK;
}

HRESULT MosaicDataset::AddRasters(IAddRastersParameters* parameters, IUnknown*)
{
    COM_FAULT_POINT("IMosaicDatasetOperation::AddRasters");
    if (HRESULT hr = checkAlive(IMosaicDatasetOperation::iid); FAILED(hr))
        return hr;
    // MosaicCatalog keeps nothing but references to the workspace and the record, so making a new
    // one for each call costs little and loses no state.
    return MosaicCatalog(workspace_, *record_).addRasters(parameters);
}

HRESULT MosaicDataset::UpdateItems(IUnknown*, IUnknown*)
{
    return notOffered("update items");
}

HRESULT MosaicDataset::CalculateCellSizeRanges(IUnknown* parameters, IUnknown*)
{
    COM_FAULT_POINT("IMosaicDatasetOperation::CalculateCellSizeRanges");
    if (HRESULT hr = checkAlive(IMosaicDatasetOperation::iid); FAILED(hr))
        return hr;
    // The ranges follow from the items alone; the parameters choose nothing.
    (void)parameters;
    return MosaicCatalog(workspace_, *record_).calculateCellSizeRanges();
}

HRESULT MosaicDataset::BuildBoundary(IUnknown* parameters, IUnknown*)
{
    COM_FAULT_POINT("IMosaicDatasetOperation::BuildBoundary");
    if (HRESULT hr = checkAlive(IMosaicDatasetOperation::iid); FAILED(hr))
        return hr;
    // The parameters are optional here: null, or an object of another class, makes the cast give
    // null, and the boundary is then built without appending.
    auto* given = dynamic_cast<BuildBoundaryParameters*>(parameters);
    return MosaicCatalog(workspace_, *record_).buildBoundary(given ? given->append : false);
}

HRESULT MosaicDataset::DefineOverviews(IUnknown* parameters, IUnknown*)
{
    COM_FAULT_POINT("IMosaicDatasetOperation::DefineOverviews");
    if (HRESULT hr = checkAlive(IMosaicDatasetOperation::iid); FAILED(hr))
        return hr;
    // Unlike the boundary, overviews have no default. The cast looks for the engine's own class,
    // so null and foreign implementations of the parameters alike end in E_INVALIDARG.
    auto* given = dynamic_cast<DefineOverviewsParameters*>(parameters);
    if (!given)
        return fail(E_INVALIDARG, "Overviews are defined with overview definition parameters.",
                    IMosaicDatasetOperation::iid);
    return MosaicCatalog(workspace_, *record_).defineOverviews(*given);
}

HRESULT MosaicDataset::GenerateOverviews(IUnknown* parameters, IUnknown*)
{
    COM_FAULT_POINT("IMosaicDatasetOperation::GenerateOverviews");
    if (HRESULT hr = checkAlive(IMosaicDatasetOperation::iid); FAILED(hr))
        return hr;
    auto* given = dynamic_cast<GenerateOverviewsParameters*>(parameters);
    if (!given)
        return fail(E_INVALIDARG, "Overviews are generated with overview generation parameters.",
                    IMosaicDatasetOperation::iid);
    // The parameters are passed on as const here, while defineOverviews takes its own by plain
    // reference and may change the caller's object.
    return MosaicCatalog(workspace_, *record_).generateOverviews(*given);
}

HRESULT MosaicDataset::BuildFootprints(IUnknown*, IUnknown*)
{
    return notOffered("build footprints other than the items' extents");
}

HRESULT MosaicDataset::BuildSeamlines(IUnknown*, IUnknown*)
{
    return notOffered("build seamlines");
}

HRESULT MosaicDataset::ComputeStatistics(IUnknown*, IUnknown*)
{
    return notOffered("compute statistics");
}

HRESULT MosaicDataset::ColorBalance(IUnknown*, IUnknown*)
{
    return notOffered("balance colours");
}

HRESULT MosaicDataset::SynchronizeItems(IUnknown*, IUnknown*)
{
    return notOffered("synchronize items");
}

HRESULT MosaicDataset::RemoveItems(IUnknown*, IUnknown*)
{
    return notOffered("remove items other than through the selected rows");
}

HRESULT MosaicDataset::MergeItems(IUnknown*, IUnknown*)
{
    return notOffered("merge items");
}

HRESULT MosaicDataset::SplitItems(IUnknown*, IUnknown*)
{
    return notOffered("split items");
}

HRESULT MosaicDataset::ImportGeometry(IUnknown*, IUnknown*)
{
    return notOffered("import geometry");
}

HRESULT MosaicDataset::ExportGeometry(IUnknown*, IUnknown*)
{
    return notOffered("export geometry");
}

// Hands out the boundary of the items. Before one was built the call still succeeds, with a null
// geometry, so callers must test the pointer as well as the result.
HRESULT MosaicDataset::get_OverviewGeometry(IUnknown** geometry)
{
    COM_FAULT_POINT("IMosaicDatasetOperation::get_OverviewGeometry");
    AOE_CHECK_OUT(geometry);
    *geometry = nullptr;
    com::Ptr<IGeometry> boundary;
    if (HRESULT hr = MosaicCatalog(workspace_, *record_).boundary(&boundary); FAILED(hr))
        return hr;
    *geometry = com::Ptr<IUnknown>(boundary).Detach();
    return S_OK;
}

HRESULT MosaicDataset::SelectCatalogItems(ISelectionParameters* parameters, IUnknown*, ICursor** cursor)
{
    COM_FAULT_POINT("IMosaicDatasetOperation::SelectCatalogItems");
    AOE_CHECK_OUT(cursor);
    *cursor = nullptr;
    if (HRESULT hr = checkAlive(IMosaicDatasetOperation::iid); FAILED(hr))
        return hr;
    return MosaicCatalog(workspace_, *record_).select(parameters, cursor);
}

HRESULT MosaicDataset::DeleteMosaicDataset(IUnknown*, IUnknown*)
{
    COM_FAULT_POINT("IMosaicDatasetDeletion::DeleteMosaicDataset");
    // Overview images and item caches are rows of the catalog: they go
    // with it whatever the parameters say.
    return Delete();
}

HRESULT MosaicDataset::get_Metadata(IPropertySet** properties)
{
    COM_FAULT_POINT("IMetadata::get_Metadata");
    return metadataOf(*record_, properties);
}

HRESULT MosaicDataset::put_Metadata(IPropertySet* properties)
{
    COM_FAULT_POINT("IMetadata::put_Metadata");
    if (HRESULT hr = checkAlive(IID_IMetadata); FAILED(hr))
        return hr;
    return storeMetadata(workspace_.store(), *record_, properties, IID_IMetadata);
}

// Each call makes a new function object, but all of them are given the same rule_, whose version
// mosaicView compares to notice a change.
HRESULT MosaicDataset::get_MosaicFunction(IMosaicFunction** function)
{
    COM_FAULT_POINT("IMosaicDataset::get_MosaicFunction");
    AOE_CHECK_OUT(function);
    *function = nullptr;
    if (HRESULT hr = checkAlive(IMosaicDataset::iid); FAILED(hr))
        return hr;
    // The lambda captures a bare this, so it must not outlive the dataset. The function is given a
    // counted pointer to the dataset along with it for that reason.
    auto hasField = [this](std::u16string_view name) {
        return MosaicCatalog(workspace_, *record_).hasField(name);
    };
    *function = static_cast<IMosaicFunction*>(
        com::make<MosaicFunction>(com::Ptr<IUnknown>(static_cast<IMosaicDataset*>(this)), rule_, hasField)
            .Detach());
    return S_OK;
}

// Gives the view of the current items and rule, rebuilding it when it is out of date. The pointer
// is borrowed from view_ and is good only until a later call rebuilds it, so callers use it at
// once and do not keep it.
HRESULT MosaicDataset::mosaicView(MosaicView*& out)
{
    out = nullptr;
    if (HRESULT hr = checkAlive(IRawPixels::iid); FAILED(hr))
        return hr;
    // Any write to the geodatabase may have changed the items.
    const int64_t changes = workspace_.store().totalChanges();
    // If the view was built at change count 41 and rule version 3, it is reused while both still
    // hold; a write that takes the count to 42, even to an unrelated table, forces a rebuild.
    if (!view_ || changes != viewChanges_ || rule_->version != viewRule_) {
        // Dropped first, so that a failure below leaves no view at all and the next call tries
        // again instead of serving the outdated one.
        view_.reset();
        std::vector<MosaicItem> items;
        // An empty name tells items() to read no order values; only ordering by attribute needs
        // them.
        const std::u16string orderField =
            rule_->method == MosaicMethod::ByAttribute ? rule_->orderField : u"";
        if (HRESULT hr = MosaicCatalog(workspace_, *record_).items(orderField, items); FAILED(hr))
            return hr;
        MosaicView::Dataset dataset{
            record_->name, LONG(recordNumber(*record_, kBandCountProperty)),
            rstPixelType(recordNumber(*record_, kPixelTypeProperty)),
            coordinateSystemText(com::Ptr<ISpatialReference>(record_->spatialReference))};
        if (HRESULT hr = MosaicView::build(std::move(dataset), std::move(items), *rule_, view_); FAILED(hr))
            return hr;
        // Noted only once the build succeeded. The count is the one taken before the items were
        // read, so a write made in between shows as a difference on the next call.
        viewChanges_ = changes;
        viewRule_ = rule_->version;
    }
    out = view_.get();
    return S_OK;
}

HRESULT MosaicDataset::rasterInfo(RasterInfo& info)
{
    MosaicView* current = nullptr;
    if (HRESULT hr = mosaicView(current); FAILED(hr))
        return hr;
    // Assigned by value, so the caller's copy does not depend on the view, which a later call may
    // replace.
    info = current->grid();
    return S_OK;
}

HRESULT MosaicDataset::get_Format(BSTR* format)
{
    COM_FAULT_POINT("IRasterDataset::get_Format");
    return copyText(u"AMD", format);
}

HRESULT MosaicDataset::get_CompressionType(BSTR* compression)
{
    COM_FAULT_POINT("IRasterDataset::get_CompressionType");
    return copyText(u"None", compression);
}

HRESULT MosaicDataset::CreateDefaultRaster(IRaster** raster)
{
    COM_FAULT_POINT("IRasterDataset::CreateDefaultRaster");
    AOE_CHECK_OUT(raster);
    *raster = nullptr;
    return fail(E_NOTIMPL, "A mosaic dataset is read through its bands.", IRasterDataset::iid);
}

// The count comes from the built view's grid, not directly from the record, so the call can fail
// when the items cannot be read. Item checks its index against the same number.
HRESULT MosaicDataset::get_Count(LONG* count)
{
    COM_FAULT_POINT("IRasterBandCollection::get_Count");
    AOE_CHECK_OUT(count);
    MosaicView* current = nullptr;
    if (HRESULT hr = mosaicView(current); FAILED(hr))
        return hr;
    *count = current->grid().bands;
    return S_OK;
}

// Makes a new band object on each call. It refers to this dataset directly, so it is also given a
// counted pointer that keeps the dataset alive. Indexes start at 0: with 3 bands, 2 is accepted
// and 3 is refused.
HRESULT MosaicDataset::Item(LONG index, IRasterBand** band)
{
    COM_FAULT_POINT("IRasterBandCollection::Item");
    AOE_CHECK_OUT(band);
    *band = nullptr;
    MosaicView* current = nullptr;
    if (HRESULT hr = mosaicView(current); FAILED(hr))
        return hr;
    if (index < 0 || index >= current->grid().bands)
        return fail(E_INVALIDARG, "The mosaic dataset has no band of that index.",
                    IRasterBandCollection::iid);
    *band = static_cast<IRasterBand*>(
        com::make<PlainBand>(com::Ptr<IUnknown>(static_cast<IMosaicDataset*>(this)), *this, index).Detach());
    return S_OK;
}

// Looks the key up by exact comparison, so letter case matters. A property that was not set is no
// error: the result is S_OK with an empty variant.
HRESULT MosaicDataset::GetBandProperty(BSTR name, LONG band, VARIANT* value)
{
    COM_FAULT_POINT("IMosaicBandProperties::GetBandProperty");
    AOE_CHECK_OUT(value);
    // VariantInit does not release what the variant held; it is treated as plain output memory,
    // which the caller must have cleared if it was used before.
    VariantInit(value);
    const std::u16string key = bandKey(view(name), band);
    for (const auto& [entry, stored] : record_->extProperties)
        if (entry == key)
            return VariantCopy(value, &stored);
    return S_OK;
}

// Replaces the band's value or adds it, then saves the whole record, so the value lasts beyond
// this object. Property names are not limited to the three that product definitions bring.
HRESULT MosaicDataset::SetBandProperty(BSTR name, LONG band, VARIANT value)
{
    COM_FAULT_POINT("IMosaicBandProperties::SetBandProperty");
    if (HRESULT hr = checkAlive(IMosaicBandProperties::iid); FAILED(hr))
        return hr;
    const LONG bands = LONG(recordNumber(*record_, kBandCountProperty));
    // With 4 recorded bands, 3 passes and 4 is refused. With 0 recorded, any band from 0 up is
    // accepted, as there is no count to compare with.
    if (band < 0 || (bands > 0 && band >= bands))
        return fail(E_INVALIDARG, "The mosaic dataset has no band of that index.",
                    IMosaicBandProperties::iid);
    const std::u16string key = bandKey(view(name), band);
    // Replacing in place keeps one entry per key. GetBandProperty returns the first match, so a
    // second entry appended for the same key would not be seen.
    bool replaced = false;
    for (auto& [entry, stored] : record_->extProperties)
        if (entry == key) {
            stored = com::Variant(value);
            replaced = true;
        }
    if (!replaced)
        record_->extProperties.emplace_back(key, com::Variant(value));
    return workspace_.store().saveRecord(*record_);
}

HRESULT MosaicDataset::get_SpatialReference(ISpatialReference** reference)
{
    COM_FAULT_POINT("IGeoDataset::get_SpatialReference");
    AOE_CHECK_OUT(reference);
    return queryOut(record_->spatialReference.GetInterfacePtr(), IID_ISpatialReference, reference);
}

// Worked out from the items on request, not stored in the record, so it follows rasters as they
// are added.
HRESULT MosaicDataset::get_Extent(IEnvelope** extent)
{
    COM_FAULT_POINT("IGeoDataset::get_Extent");
    AOE_CHECK_OUT(extent);
    *extent = nullptr;
    return MosaicCatalog(workspace_, *record_).extent(extent);
}

HRESULT CreateMosaicDatasetParameters::get_PixelType(rstPixelType* type)
{
    COM_FAULT_POINT("ICreateMosaicDatasetParameters::get_PixelType");
    AOE_CHECK_OUT(type);
    *type = pixelType_;
    return S_OK;
}

HRESULT CreateMosaicDatasetParameters::put_PixelType(rstPixelType type)
{
    COM_FAULT_POINT("ICreateMosaicDatasetParameters::put_PixelType");
    // The range test relies on the enumeration's order: the types a mosaic dataset can have run
    // from 0 to PT_DOUBLE, and values beyond are refused. A refused value leaves the earlier one
    // in place.
    if (LONG(type) < 0 || LONG(type) > kLargestPixelType)
        return fail(E_INVALIDARG, "No such pixel type.", ICreateMosaicDatasetParameters::iid);
    pixelType_ = type;
    return S_OK;
}

HRESULT CreateMosaicDatasetParameters::get_BandCount(LONG* count)
{
    COM_FAULT_POINT("ICreateMosaicDatasetParameters::get_BandCount");
    AOE_CHECK_OUT(count);
    *count = bandCount_;
    return S_OK;
}

HRESULT CreateMosaicDatasetParameters::put_BandCount(LONG count)
{
    COM_FAULT_POINT("ICreateMosaicDatasetParameters::put_BandCount");
    // The upper limit is inclusive: 65535 passes and 65536 is refused, with the earlier count
    // kept.
    if (count < 0 || count > 0xFFFF)
        return fail(E_INVALIDARG, "A mosaic dataset has from 1 to 65535 bands.",
                    ICreateMosaicDatasetParameters::iid);
    bandCount_ = count;
    return S_OK;
}

// Holds the workspace twice: as the engine's own class, for the calls, and as a counted interface
// pointer, so that the workspace lives as long as the extension.
MosaicWorkspaceExtension::MosaicWorkspaceExtension(Workspace& workspace, com::Ptr<IWorkspace> reference)
    : workspace_(workspace), reference_(std::move(reference))
{
}

HRESULT CreateMosaicDatasetParameters::get_ProductDefinitionKeyword(BSTR* keyword)
{
    COM_FAULT_POINT("ICreateMosaicDatasetParameters::get_ProductDefinitionKeyword");
    return copyText(productKeyword_, keyword);
}

HRESULT CreateMosaicDatasetParameters::put_ProductDefinitionKeyword(BSTR keyword)
{
    COM_FAULT_POINT("ICreateMosaicDatasetParameters::put_ProductDefinitionKeyword");
    // Copied into a string of its own, so the caller can free the BSTR after the call.
    productKeyword_ = std::u16string(view(keyword));
    return S_OK;
}

// Shares the array rather than copying it, and gives null when none was set. GetInterfacePtr adds
// no reference, so one is added here for the caller to release.
HRESULT CreateMosaicDatasetParameters::get_ProductDefinitionProperties(IArray** bands)
{
    COM_FAULT_POINT("ICreateMosaicDatasetParameters::get_ProductDefinitionProperties");
    AOE_CHECK_OUT(bands);
    *bands = productBands_.GetInterfacePtr();
    if (*bands)
        (*bands)->AddRef();
    return S_OK;
}

// Null is accepted and removes an earlier product definition; create then adds no band entries.
// The array is read when the dataset is created, so elements added to it until then still count.
HRESULT CreateMosaicDatasetParameters::putref_ProductDefinitionProperties(IArray* bands)
{
    COM_FAULT_POINT("ICreateMosaicDatasetParameters::putref_ProductDefinitionProperties");
    productBands_ = bands;
    return S_OK;
}

HRESULT Array::get_Count(LONG* count)
{
    COM_FAULT_POINT("IArray::get_Count");
    AOE_CHECK_OUT(count);
    *count = LONG(elements_.size());
    return S_OK;
}

// An element may itself be null, in which case the call succeeds and gives null. The added
// reference belongs to the caller.
HRESULT Array::get_Element(LONG index, IUnknown** element)
{
    COM_FAULT_POINT("IArray::get_Element");
    AOE_CHECK_OUT(element);
    *element = nullptr;
    if (index < 0 || size_t(index) >= elements_.size())
        return fail(E_INVALIDARG, "No element at that index.", IArray::iid);
    *element = elements_[size_t(index)].GetInterfacePtr();
    if (*element)
        (*element)->AddRef();
    return S_OK;
}

// Appends whatever is given, null included, without looking at its type; users of the array check
// the elements, as addProductBands does.
HRESULT Array::Add(IUnknown* element)
{
    COM_FAULT_POINT("IArray::Add");
    elements_.emplace_back(element);
    return S_OK;
}

// Checks what MosaicDataset::create takes for granted: that the name can be used and that there is
// a spatial reference. The unnamed text argument has no effect, and the parameters may be null.
HRESULT MosaicWorkspaceExtension::CreateMosaicDataset(BSTR name, ISpatialReference* reference,
                                                      ICreateMosaicDatasetParameters* parameters, BSTR,
                                                      IMosaicDataset** dataset)
{
    COM_FAULT_POINT("IMosaicWorkspaceExtension::CreateMosaicDataset");
    AOE_CHECK_OUT(dataset);
    *dataset = nullptr;
    if (HRESULT hr = workspace_.checkNewName(view(name), IMosaicWorkspaceExtension::iid); FAILED(hr))
        return hr;
    if (!reference)
        return fail(E_INVALIDARG, "A mosaic dataset needs a spatial reference.",
                    IMosaicWorkspaceExtension::iid);
    return MosaicDataset::create(workspace_, view(name), reference, parameters, dataset);
}

HRESULT MosaicWorkspaceExtension::OpenMosaicDataset(BSTR name, IMosaicDataset** dataset)
{
    COM_FAULT_POINT("IMosaicWorkspaceExtension::OpenMosaicDataset");
    AOE_CHECK_OUT(dataset);
    *dataset = nullptr;
    auto record = workspace_.store().catalog().find(view(name));
    // A dataset of another type under that name gets the same answer as a missing name, so a table
    // or feature class is not opened as a mosaic.
    if (!record || record->type != esriDTMosaicDataset)
        return fail(fdo::E_TABLE_NOT_FOUND,
                    u"There is no mosaic dataset " + std::u16string(view(name)) + u".",
                    IMosaicWorkspaceExtension::iid);
    return workspace_.datasetObject(record, IMosaicDataset::iid, reinterpret_cast<void**>(dataset));
}

HRESULT MosaicWorkspaceExtensionHelper::FindExtension(IWorkspace* workspace,
                                                      IMosaicWorkspaceExtension** extension)
{
    COM_FAULT_POINT("IMosaicWorkspaceExtensionHelper::FindExtension");
    AOE_CHECK_OUT(extension);
    *extension = nullptr;
    // Needs the engine's concrete Workspace, since the extension works on its store directly. A
    // null workspace also fails the cast and gives E_INVALIDARG.
    auto* own = dynamic_cast<Workspace*>(workspace);
    if (!own)
        return fail(E_INVALIDARG, "The workspace is not one of this engine's geodatabases.",
                    IMosaicWorkspaceExtensionHelper::iid);
    *extension = static_cast<IMosaicWorkspaceExtension*>(
        com::make<MosaicWorkspaceExtension>(*own, com::Ptr<IWorkspace>(workspace)).Detach());
    return S_OK;
}

// The item and boundary classes go with the mosaic dataset.
HRESULT MosaicDataset::deleteOwnRecords()
{
    // The catalog has only the workspace and the record to find the classes by, so the record must
    // still hold the names noted at creation when this runs.
    return MosaicCatalog(workspace_, *record_).drop();
}

}  // namespace aoengine
