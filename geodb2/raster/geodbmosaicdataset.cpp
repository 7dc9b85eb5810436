/*
 * Turns text parameters into the settings and COM objects that a mosaic dataset is written with. A
 * new dataset goes through defineForWriting, which fills the creation parameters and finds the
 * workspace's mosaic extension, and then create, which passes both to that extension; an existing
 * one goes through initializeForWriting, which opens it and reads only the writer parameters. Both
 * routes share readWriterParameters, so raster type, duplicate handling, finishing steps and
 * overview storage follow the same rules. Custom bands come last, since they need a dataset
 * created here that has received rasters. Failures come back as non-zero statuses after a logged
 * message, while a helper object that cannot be made throws.
 */
#include "raster/geodbmosaicdataset.h"

#include "raster/mosaicproducts.h"
#include "raster/rastercom.h"

#include "core/geodbformattypes.h"
#include "core/geodbkeywordtables.h"
#include "core/geodbmessages.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/smallstrings.h"
#include "core/status.h"
#include "core/superstring.h"
#include "core/writersettings.h"
#include "core/geodbspatialreference.h"

#include "arcobjects/dataset.h"
#include "arcobjects/fdoerrors.h"
#include "arcobjects/esrisystem.h"
#include "arcobjects/mosaic.h"
#include "arcobjects/mosaicoperations.h"
#include "arcobjects/rastertype.h"
#include "arcobjects/raster.h"
#include "arcobjects/spatialreference.h"
#include "arcobjects/workspace.h"
#include "com/comerror.h"
#include "orx/iorxfeature.h"
#include "wyn/exceptions.h"

#include <functional>
#include <utility>

using namespace georaster;

namespace {

constexpr const char* kMosaicDatasetWord = "mosaic dataset";
constexpr const char* kSourceFile = "geodbmosaicdataset";
// PIXEL_TYPE numbers 0 to 10 name cell types.
constexpr uint16_t kLargestPixelTypeNumber = 10;
// The raster type of tables and raster catalogs goes by two names.
constexpr const char* kTableType = "Table";
constexpr const char* kTableCatalogType = "Table / Raster Catalog";
// The product whose bands BAND_INFO gives.
constexpr const char* kCustomProduct = "CUSTOM";

}  // namespace

// The parameters and settings are kept as plain pointers and are not owned, so they must outlive
// this object. Null parameters make every keyword count as not given; null settings make create
// fail in makeSpatialReference. nameU_ can be built from name_ because the base class is
// constructed first. The shared pointer is ignored.
GeodbMosaicDataset::GeodbMosaicDataset(IORXLogFile* log, const IORXString& name,
                                       const GeodbWriterParameters* parameters, std::shared_ptr<void>,
                                       GeodbWriterSettings* settings)
    : GeodbPlainDataset(log, name, kKindMosaicDataset), nameU_(name_.str().c_str()), settings_(settings),
      parameters_(parameters)
{
}

// Defined here rather than in the header because the header only forward-declares
// GeodbSpatialReference, and destroying the unique_ptr that holds it needs the complete type.
GeodbMosaicDataset::~GeodbMosaicDataset() = default;

// Empty until open or create has run.
com::Ptr<IMosaicDataset> GeodbMosaicDataset::mosaicDataset() const
{
    return mosaicDataset_;
}

// Empty until readStorageParameters has run, which both writing routes reach as the last step of
// readWriterParameters.
com::Ptr<IRasterStorageDef> GeodbMosaicDataset::overviewStorage() const
{
    return overviewStorage_;
}

// Never returns. The return type lets each reading method end in a plain return statement. For
// getSchema the text is "getSchema() not implemented for geodbmosaicdataset".
uint32_t GeodbMosaicDataset::notImplemented(const char* operation)
{
    throw wyn::ex::Exception(std::string(operation) + "() not implemented for " + kSourceFile);
}

uint32_t GeodbMosaicDataset::initializeForReading(com::Ptr<IDataset>)
{
    return notImplemented("initializeForReading");
}

uint32_t GeodbMosaicDataset::getSchema(IORXFeature&, bool&)
{
    return notImplemented("getSchema");
}

uint32_t GeodbMosaicDataset::getMetadataSchema(IORXFeature&, bool&)
{
    return notImplemented("getMetadataSchema");
}

uint32_t GeodbMosaicDataset::getMetadata(IORXFeature&, bool&)
{
    return notImplemented("getMetadata");
}

uint32_t GeodbMosaicDataset::getPrivileges()
{
    return notImplemented("getPrivileges");
}

// Clears value first, because callers reuse one string for several keywords and must not see the
// text of the one before. With no parameters the answer is false.
bool GeodbMosaicDataset::parameter(const char* keyword, std::string& value) const
{
    value.clear();
    return parameters_ && lookupParameter(*parameters_, keyword, value);
}

// Binds to an existing dataset and finds its workspace's mosaic extension. The cast to
// IMosaicDataset is the type test: it gives null both for a null dataset and for a dataset of
// another kind, and the branch below tells these apart to log the right message.
uint32_t GeodbMosaicDataset::open(com::Ptr<IDataset> dataset)
{
    dataset_ = dataset;
    mosaicDataset_ = com::Ptr<IMosaicDataset>(dataset_);
    if (!mosaicDataset_) {
        if (!dataset_)
            return logNumberedMessage(log_, kORXError, kUnexpectedObject);
        SuperString datasetName;
        (void)dataset_->get_Name(datasetName.bstrOut());  // an unnamed dataset is named empty
        return logNumberedMessage(log_, kORXError, kNotAMosaicDataset, datasetName.stdString());
    }
    // The workspace must be known before findMosaicExtension, which looks the extension up by it.
    if (HRESULT hr = dataset_->get_Workspace(&workspace_); FAILED(hr))
        return logNumberedMessage(log_, kORXError, kDatasetWorkspaceMissing, name_.str(), resultText(hr),
                                  getComErrorText(dataset_, IDataset::iid));
    return failedAsOne(findMosaicExtension());
}

// Needs workspace_ to be set, by open from the dataset or by defineForWriting from its argument. A
// helper object that cannot be made throws, while a workspace without the extension is a logged
// failure.
uint32_t GeodbMosaicDataset::findMosaicExtension()
{
    extensionFinder_ =
        createRunningObject<IMosaicWorkspaceExtensionHelper>(CLSID_MosaicWorkspaceExtensionHelper);
    if (!extensionFinder_)
        throw com::ComError(E_POINTER);
    // Drops the extension of an earlier call, so that a failed lookup cannot leave the old one in
    // use.
    mosaicExtension_.Release();
    if (HRESULT hr = extensionFinder_->FindExtension(workspace_, &mosaicExtension_); FAILED(hr))
        return logNumberedMessage(log_, kORXError, kMosaicExtensionNotFound, kMosaicDatasetWord, name_.str(),
                                  resultText(hr),
                                  getComErrorText(extensionFinder_, IMosaicWorkspaceExtensionHelper::iid));
    return 0;
}

// Prepares an existing dataset. PRODUCT_DEF, BAND_INFO, NUMBER_BANDS and PIXEL_TYPE are not read
// here, since they describe a dataset still to be created. created_ is not set either, so
// writeCustomBandDefinitions does nothing for a dataset that was only opened.
uint32_t GeodbMosaicDataset::initializeForWriting(com::Ptr<IDataset> dataset)
{
    if (open(dataset))
        return 1;
    if (readWriterParameters())
        return 1;
    kind_ = kKindMosaicDataset;
    spatialReference_.Release();
    if (com::Ptr<IGeoDataset> geo(mosaicDataset_); geo)
        (void)geo->get_SpatialReference(&spatialReference_);  // none is warned about below
    // A missing spatial reference is a warning, not a failure: the record below is still made,
    // around a null reference.
    if (!spatialReference_)
        logNumberedMessage(log_, kORXWarning, kNoSpatialReference, name_.str());
    spatialReferenceRecord_ = std::make_unique<GeodbSpatialReference>();
    spatialReferenceRecord_->setSpatialReference(spatialReference_);
    return 0;
}

// Gathers what create needs without creating anything. The parameters are read before the
// extension is sought, so a bad value fails before that lookup.
uint32_t GeodbMosaicDataset::defineForWriting(IORXFeature& feature, com::Ptr<IUnknown> workspace)
{
    workspace_ = com::Ptr<IWorkspace>(workspace);
    spatialReferenceRecord_ = std::make_unique<GeodbSpatialReference>();
    // A feature may have no coordinate system. The null is turned into an empty string here, and
    // create refuses an empty one.
    const char* coordinateSystem = feature.getCoordSys();
    coordinateSystem_ = ORXObsoleteStringImp(coordinateSystem ? coordinateSystem : "");
    if (readDefinitionParameters())
        return 1;
    if (findMosaicExtension())
        return 1;
    kind_ = kKindMosaicDataset;
    createParameters_ =
        createRunningObject<ICreateMosaicDatasetParameters>(CLSID_CreateMosaicDatasetParameters);
    if (!createParameters_)
        throw com::ComError(E_POINTER);
    // A value the parameters refuse shows when the dataset is created.
    if (bandCount_ != 0)
        (void)createParameters_->put_BandCount(LONG(bandCount_));
    // Band count 0 and pixel type -1 mean not given, and the creation parameters then keep their
    // own defaults. Cell type number 0 is a real choice, which is why 0 cannot stand for an absent
    // pixel type.
    if (pixelType_ != -1)
        (void)createParameters_->put_PixelType(rstPixelType(pixelType_));
    if (!productDefinition_.empty() && productBands())
        return 1;
    return 0;
}

// Reads what only a new dataset needs, then the writer parameters shared with existing ones.
uint32_t GeodbMosaicDataset::readDefinitionParameters()
{
    std::string value;
    // NONE in any letter case counts like an absent product, so productDefinition_ stays empty and
    // defineForWriting skips productBands.
    if (parameter("PRODUCT_DEF", value) && !value.empty() && !equalsIgnoreCaseKey(value, "NONE"))
        productDefinition_ = value;
    // Entries are separated by semicolons and their pieces by commas: "Red,630,690;NIR,760,900"
    // gives two entries, which writeCustomBandDefinitions takes apart later.
    if (parameter("BAND_INFO", value))
        bandInfo_ = splitAt(value, ';');
    // Text that does not read as a number is passed over and leaves the count at 0, unlike
    // PIXEL_TYPE below, where it is an error.
    if (parameter("NUMBER_BANDS", value)) {
        uint16_t count = 0;
        if (textToUShort(value.c_str(), count))
            bandCount_ = count;
    }
    if (parameter("PIXEL_TYPE", value) && !value.empty()) {
        uint16_t number = 0;
        // The range is checked before conversion: "10" goes on to pixelTypeFromNumber, while "11"
        // and "abc" are both logged as invalid.
        if (!textToUShort(value.c_str(), number) || number > kLargestPixelTypeNumber)
            return logNumberedMessage(log_, kORXError, kParameterNumberInvalid, "PIXEL_TYPE", value);
        if (pixelTypeFromNumber(number, pixelType_))
            return 1;
    }
    return readWriterParameters();
}

// Reads the settings that apply to new and existing datasets alike. Keywords that are not given
// leave the member defaults: duplicates allowed, cell sizes and boundary on, overviews off.
uint32_t GeodbMosaicDataset::readWriterParameters()
{
    std::string value;
    if (parameter("RASTER_TYPE", value)) {
        // validateRasterType may rewrite value, so the member is set only afterwards and holds the
        // name that was settled on.
        if (validateRasterType(value))
            return 1;
        rasterTypeParameter_ = value;
    }
    if (parameter("RASTER_TYPE_FILE", value))
        rasterTypeFile_ = value;
    if (parameter("RASTER_TEMPLATE", value))
        rasterTemplateParameter_ = value;
    // A word other than these three leaves the action unchanged, which is Allow by default.
    if (parameter("DUPLICATE_ITEM_ACTION", value)) {
        if (equalsIgnoreCaseKey(value, "ALLOW"))
            duplicateAction_ = DuplicateAction::Allow;
        else if (equalsIgnoreCaseKey(value, "EXCLUDE"))
            duplicateAction_ = DuplicateAction::Exclude;
        else if (equalsIgnoreCaseKey(value, "OVERWRITE"))
            duplicateAction_ = DuplicateAction::Overwrite;
    }
    if (const uint32_t status = readOverviewNumbers())
        return status;
    // Only NO switches this step off, in any letter case; other text leaves it on. BOUNDARY works
    // the same way.
    if (parameter("CELL_SIZE_RANGE", value) && equalsIgnoreCaseKey(value, "NO"))
        updateCellSizes_ = false;
    if (parameter("BOUNDARY", value) && equalsIgnoreCaseKey(value, "NO"))
        buildBoundary_ = false;
    // Must come after the two switches above, because asking for overviews overrides them. With
    // CELL_SIZE_RANGE and BOUNDARY both NO and OVERVIEW YES, all three steps end up on.
    if (parameter("OVERVIEW", value) && equalsIgnoreCaseKey(value, "YES"))
        buildBoundary_ = buildOverviews_ = updateCellSizes_ = true;
    return readStorageParameters();
}

// Each table row pairs a keyword with a reader that writes straight into its member. Numbers are
// read in table order, so those before a failing one are already stored when the error is
// returned.
uint32_t GeodbMosaicDataset::readOverviewNumbers()
{
    // A number counts only when it is given; the first one given that does
    // not read as its kind of number fails.
    const std::pair<const char*, std::function<bool(const std::string&)>> numbers[] = {
        {"GEODB_OVERVIEW_FACTOR",
         [this](const std::string& text) { return textToUShort(text.c_str(), overviewFactor_); }},
        {"GEODB_OVERVIEW_LEVEL",
         [this](const std::string& text) { return textToShort(text.c_str(), overviewLevel_); }},
        {"GEODB_OVERVIEW_PIXEL_SIZE",
         [this](const std::string& text) { return textToDouble(text, overviewPixelSize_); }},
        {"GEODB_OVERVIEW_NUM_COLS",
         [this](const std::string& text) { return textToUShort(text.c_str(), overviewColumns_); }},
        {"GEODB_OVERVIEW_NUM_ROWS",
         [this](const std::string& text) { return textToUShort(text.c_str(), overviewRows_); }},
    };
    std::string value;
    for (const auto& [keyword, read] : numbers)
        if (parameter(keyword, value) && !value.empty() && !read(value))
            return logNumberedMessage(log_, kORXError, kParameterNumberInvalid, keyword, value);
    return 0;
}

uint32_t GeodbMosaicDataset::readStorageParameters()
{
    // A new definition is made on each call, so codes from an earlier reading do not carry over.
    // It exists even when no storage keyword is given.
    overviewStorage_ = createRunningObject<IRasterStorageDef>(CLSID_RasterStorageDef);
    if (!overviewStorage_)
        throw com::ComError(E_POINTER);
    // The storage definition takes every code; the overviews show what it
    // could not use.
    std::string value;
    if (parameter("GEODB_COMPRESSION_TYPE", value)) {
        // A negative code means the word is not known; the message then lists the accepted words.
        const int32_t compression = rasterCompressionFromText(ORXObsoleteStringImp(value));
        if (compression < 0)
            return logNumberedMessage(log_, kORXError, kUnknownMosaicValue, value, "GEODB_COMPRESSION_TYPE",
                                      kCompressionWords);
        (void)overviewStorage_->put_CompressionType(esriRasterCompressionType(compression));
    }
    if (parameter("GEODB_COMPRESSION_QUALITY", value)) {
        int32_t quality = 0;
        if (!textToInt(value.c_str(), quality)) {
            logNumberedMessage(log_, kORXError, kParameterNotInteger, "GEODB_COMPRESSION_QUALITY",
                               name_.str(), value);
            return 1;
        }
        (void)overviewStorage_->put_CompressionQuality(quality);
    }
    if (parameter("GEODB_OVERVIEW_RESAMPLE_TYPE", value))
        (void)overviewStorage_->put_PyramidResampleType(
            rstResamplingTypes(pyramidResampleFromText(ORXObsoleteStringImp(value))));
    return 0;
}

// Accepts a raster type whose name is in the installed list, compared without regard to case; text
// then keeps the caller's spelling. The two table names are handled only after the list has been
// searched, and there text is replaced by the other name: "table", if not listed, becomes "Table /
// Raster Catalog".
uint32_t GeodbMosaicDataset::validateRasterType(std::string& text)
{
    // The list is fetched on the first call and kept for later ones. A failed fetch leaves it
    // null, so the next call tries again.
    if (!rasterTypeNames_) {
        com::Ptr<IRasterTypeNameSource> source =
            createRunningObject<IRasterTypeNameSource>(rastertypes::kNameSourceClass);
        HRESULT hr = E_POINTER;
        if (source)
            hr = source->get_RasterTypeNames(&rasterTypeNames_);
        if (FAILED(hr) || !rasterTypeNames_)
            return logNumberedMessage(log_, kORXError, kRasterTypeListFailed);
    }
    LONG count = 0;
    com::check(rasterTypeNames_->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        SuperString name;
        com::check(rasterTypeNames_->get_Element(i, name.bstrOut()));
        if (equalsIgnoreCaseKey(textOf(name.bstr()), text))
            return 0;
    }
    if (equalsIgnoreCaseKey(text, kTableType)) {
        text = kTableCatalogType;
        return 0;
    }
    if (equalsIgnoreCaseKey(text, kTableCatalogType)) {
        text = kTableType;
        return 0;
    }
    return logNumberedMessage(log_, kORXError, kRasterTypeNotInstalled, text, name_.str());
}

// Settles the reference the new dataset is created with, from the coordinate system kept by
// defineForWriting. Without that call there is no record, and the null pointer is reported. The
// domain settings only serve the call and are dropped afterwards.
uint32_t GeodbMosaicDataset::makeSpatialReference()
{
    if (!settings_ || !spatialReferenceRecord_)
        return reportNullPointer(log_);
    SpatialDomainSettings domain{};
    return spatialReferenceRecord_->spatialReferenceForNewDataset(coordinateSystem_, name_,
                                                                  ORXObsoleteStringImp(kMosaicDatasetWord),
                                                                  *settings_, domain, spatialReference_);
}

// Needs defineForWriting first, which supplies the extension, the creation parameters and the
// coordinate system. An existing dataset of the same name gets its own message instead of the
// general creation failure.
uint32_t GeodbMosaicDataset::create()
{
    if (makeSpatialReference())
        return 1;
    if (coordinateSystem_.str().empty())
        return logNumberedMessage(log_, kORXError, kMosaicWithoutCoordinateSystem, name_.str());
    // Null here means that no extension lookup has succeeded, which is an error in the order of
    // calls and not in the data, so it throws.
    if (!mosaicExtension_)
        throw com::ComError(E_POINTER);
    mosaicDataset_.Release();
    SuperString name(name_.str().c_str());
    const HRESULT hr = mosaicExtension_->CreateMosaicDataset(name.bstr(), spatialReference_,
                                                             createParameters_, nullptr, &mosaicDataset_);
    if (hr == fdo::E_TABLE_ALREADY_EXISTS)
        return logNumberedMessage(log_, kORXError, kDatasetExists, kMosaicDatasetWord, name_.str());
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kMosaicNotCreated, name_.str(), resultText(hr),
                                  getComErrorText(mosaicExtension_, IMosaicWorkspaceExtension::iid));
    // Set only after a successful creation; writeCustomBandDefinitions relies on it to tell a new
    // dataset from an opened one.
    created_ = true;
    return 0;
}

// Called from defineForWriting once createParameters_ exists. The array is filled completely
// before it is handed over, one property set for each band, in the order productBandsOf gives
// them.
uint32_t GeodbMosaicDataset::productBands()
{
    productProperties_ = createRunningObject<IArray>(CLSID_Array);
    if (!productProperties_ || !createParameters_)
        throw com::ComError(E_POINTER);
    for (const ProductBand& band : productBandsOf(productDefinition_))
        addBandRow(band.name, band.minimum, band.maximum);
    SuperString keyword(productDefinition_.c_str());
    (void)createParameters_->put_ProductDefinitionKeyword(keyword.bstr());  // the band list's call reports
    if (HRESULT hr = createParameters_->putref_ProductDefinitionProperties(productProperties_); FAILED(hr))
        return logNumberedMessage(log_, kORXError, kProductBandsRefused, productDefinition_, resultText(hr),
                                  getComErrorText(createParameters_, ICreateMosaicDatasetParameters::iid));
    return 0;
}

// Appends one band to productProperties_, which productBands must have made. The wavelength limits
// go in as text, like the name.
void GeodbMosaicDataset::addBandRow(const char* name, const char* minimum, const char* maximum)
{
    com::Ptr<IPropertySet> row = createRunningObject<IPropertySet>(CLSID_PropertySet);
    if (!row)
        throw com::ComError(E_POINTER);
    const std::pair<const char*, const char*> properties[] = {
        {"BandName", name}, {"WavelengthMin", minimum}, {"WavelengthMax", maximum}};
    for (const auto& [property, text] : properties) {
        SuperString key(property);
        const com::Variant value = textVariant(text);
        (void)row->SetProperty(key.bstr(), value);  // a property set takes every text
    }
    com::check(productProperties_->Add(row));
}

// Runs after rasters have been added. With no custom bands to write it returns 0 silently; with
// bands but no rasters it warns and still returns 0, so the other finishing steps can go on.
uint32_t GeodbMosaicDataset::writeCustomBandDefinitions()
{
    const bool custom = !bandInfo_.empty() && productDefinition_ == kCustomProduct && created_;
    if (!custom)
        return 0;
    if (addedCount_ == 0) {
        logNumberedMessageU(log_, kORXWarning, kCustomBandsWithoutRasters, nameU_);
        return 0;
    }
    com::Ptr<IMosaicBandProperties> bands(mosaicDataset_);
    if (!bands)
        throw com::ComError(E_POINTER);
    // The position in BAND_INFO is the zero-based band index: in "Red,630,690;NIR,760,900", NIR is
    // written to band 1. Bands written before a failing entry stay written.
    for (size_t band = 0; band < bandInfo_.size(); ++band) {
        const std::vector<std::string> pieces = splitAt(bandInfo_[band], ',');
        if (pieces.size() != 3)
            return logNumberedMessage(log_, kORXError, kBandInfoMalformed);
        // An entry with an empty piece is skipped but still uses up its index. If the second of
        // three entries is skipped, the third is still written to band 2.
        if (pieces[0].empty() || pieces[1].empty() || pieces[2].empty())
            continue;
        const char* names[] = {"BandName", "WavelengthMin", "WavelengthMax"};
        HRESULT hr = S_OK;
        for (size_t i = 0; i < 3; ++i) {
            SuperString key(names[i]);
            const com::Variant value = textVariant(pieces[i].c_str());
            hr = bands->SetBandProperty(key.bstr(), LONG(band), value);
        }
        // The name and the lower end show in the upper end's answer.
        if (FAILED(hr))
            return logNumberedMessage(log_, kORXError, kCustomBandRefused, productDefinition_, resultText(hr),
                                      getComErrorText(bands, IMosaicBandProperties::iid));
    }
    return 0;
}

// Empty for a dataset that was only opened, since defineForWriting alone makes the creation
// parameters.
com::Ptr<ICreateMosaicDatasetParameters> GeodbMosaicDataset::createParameters() const
{
    return createParameters_;
}
