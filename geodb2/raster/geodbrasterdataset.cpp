/*
 * Reads and writes a geodatabase raster dataset as ORX features. For reading, initializeForReading
 * opens the dataset and finds its coordinate system, then readNextFeature hands out a single
 * feature and afterwards reports the end. For writing, an existing dataset goes through
 * initializeForWriting, and a new one through defineForWriting and then create. Both ways leave
 * rasterDataset_ and storageDefinition_ for writeFeature, which binds them to a
 * GeodbRasterFeature. The flag freshlyDefined_ tells the two apart until the first successful
 * write.
 */
#include "raster/geodbrasterdataset.h"

#include "raster/geodbrasterfeature.h"
#include "raster/rastercom.h"

#include "coercion/cellmodel.h"
#include "coercion/tilehelpers.h"
#include "core/geodbformattypes.h"
#include "core/geodbkeywordtables.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/readersettings.h"
#include "core/smallstrings.h"
#include "core/superstring.h"
#include "core/writersettings.h"
#include "dataset/geodbfields.h"
#include "core/geodbspatialreference.h"
#include "core/geodbutilities.h"

#include "arcobjects/dataset.h"
#include "arcobjects/fdoerrors.h"
#include "arcobjects/fields.h"
#include "arcobjects/geometry.h"
#include "arcobjects/geometryfactory.h"
#include "arcobjects/raster.h"
#include "arcobjects/spatialreference.h"
#include "arcobjects/table.h"
#include "orx/iorxfeature.h"
#include "orx/iorxraster.h"
#include "orx/iorxrasterband.h"

using namespace georaster;

namespace {

constexpr const char* kRasterDatasetWord = "raster dataset";
constexpr const char* kDefaultConfigKeyword = "DEFAULTS";
// Mosaic methods that take further settings.
constexpr uint32_t kMosaicByAttribute = 4;
// Both numbers are compared with the mosaicMethod setting, which is itself handed to
// put_MosaicMethod, so they have to stay equal to the geodatabase's own method values.
constexpr uint32_t kMosaicLockRaster = 5;

}  // namespace

GeodbRasterDataset::GeodbRasterDataset(const IORXString& name, IORXLogFile* log,
                                       GeodbReaderSettings* settings)
    : GeodbPlainDataset(log, name, kKindRaster), readerSettings_(settings)
{
}

// The pixel type is only a starting value; defineForWriting replaces it with the one that fits the
// raster's first band.
GeodbRasterDataset::GeodbRasterDataset(IORXLogFile* log, const IORXString& name,
                                       const GeodbWriterParameters* parameters, std::shared_ptr<void>,
                                       GeodbWriterSettings* settings)
    : GeodbPlainDataset(log, name, kKindRaster), writerSettings_(settings), parameters_(parameters),
      pixelType_(PT_UCHAR)
{
}

GeodbRasterDataset::~GeodbRasterDataset() = default;

// Keeps the object under two interfaces: datasetObject_ serves metadata, privileges and the test
// for a mosaic dataset, rasterDataset_ the raster itself. The second is queried from the first,
// and a null result is how an object of another kind is recognised.
uint32_t GeodbRasterDataset::open(com::Ptr<IDataset> dataset)
{
    datasetObject_ = dataset;
    rasterDataset_ = com::Ptr<IRasterDataset>(dataset);
    if (rasterDataset_)
        return 0;
    if (!dataset)
        return logNumberedMessage(log_, kORXError, kUnexpectedObject);
    SuperString objectName;
    (void)dataset->get_Name(objectName.bstrOut());  // a nameless object is named empty in the message
    return logNumberedMessage(log_, kORXError, kNotARasterDataset, textOf(objectName.bstr()));
}

// Afterwards spatialReference_ exists in any case, even if it wraps a null reference, so
// initializeForReading can use it without a test.
void GeodbRasterDataset::readSpatialReference()
{
    const com::Ptr<IGeoDataset> geo(rasterDataset_);
    if (geo) {
        // Released first, so that a failing call cannot leave the reference of an earlier dataset
        // behind.
        esriSpatialReference_.Release();
        (void)geo->get_SpatialReference(&esriSpatialReference_);  // a dataset without one answers null
    } else {
        logNumberedMessage(log_, kORXWarning, kNoSpatialReference, name_.str());
    }
    spatialReference_ = std::make_unique<GeodbSpatialReference>();
    spatialReference_->setSpatialReference(esriSpatialReference_);
}

// The order matters: open supplies rasterDataset_, the spatial reference is read from that, and
// the coordinate system name comes from the spatial reference. readNextFeature later puts this
// name on the feature.
uint32_t GeodbRasterDataset::initializeForReading(com::Ptr<IDataset> dataset)
{
    if (open(dataset))
        return 1;
    readSpatialReference();
    if (spatialReference_->coordSysFromSpatialReference(coordSysName_, name_))
        return 1;
    if (readerSettings_)
        readerSettings_->currentTableName = name_;
    return 0;
}

// Declares the raster geometry and then, if the first band has an attribute table, that table's
// columns. A raster without such a table is complete with the geometry alone and is no error.
uint32_t GeodbRasterDataset::getSchema(IORXFeature& feature, bool& ready)
{
    ready = true;
    feature.setFeatureType(name_.data());
    feature.setAttribute("orx_geometry{0}", "geodb_raster");
    if (readFirstBandTable(rasterDataset_, log_, "GeodbRasterDataset::getSchema", attributeTable_))
        return 1;
    if (!attributeTable_)
        return 0;
    com::Ptr<IFields> fields;
    if (FAILED(attributeTable_->get_Fields(&fields)))
        return 1;
    GeodbFields declared(log_, readerSettings_);
    declared.setFields(fields, nullptr);
    if (declared.declareSchemaAttributes(feature))
        return 1;
    return 0;
}

// Declares the attributes that getMetadata fills; its "yes" takes up exactly the three characters
// of orx_contains_spatial_column.
uint32_t GeodbRasterDataset::getMetadataSchema(IORXFeature& feature, bool& ready)
{
    ready = true;
    feature.setFeatureType(name_.data());
    declareSchemaAttributes(feature, {{"orx_geometry{0}", "geodb_metadata"},
                                      {"geodb_metadata_string", "char(254)"},
                                      {"orx_contains_spatial_column", "char(3)"}});
    return 0;
}

// An object that offers no metadata interface is an error. One without a document, or whose XML
// cannot be fetched, still gives a valid feature that merely lacks geodb_metadata_string, and
// writeMetadataFeature takes such a feature as having nothing to write.
uint32_t GeodbRasterDataset::getMetadata(IORXFeature& feature, bool& ready)
{
    ready = true;
    feature.setFeatureType(name_.data());
    feature.setAttribute("orx_contains_spatial_column", "yes");
    ORXObsoleteStringArrayImp geometry;
    geometry.append("orx_raster");
    feature.setListAttribute("orx_geometry", geometry);
    feature.setGeometryType(kORXFeatureNone);
    feature.setAttribute("geodb_type", "geodb_metadata");
    const com::Ptr<IMetadata> metadata(datasetObject_);
    if (!metadata)
        return reportNullPointer(log_);
    com::Ptr<IPropertySet> properties;
    (void)metadata->get_Metadata(&properties);  // no document leaves the attribute out
    const com::Ptr<IXmlPropertySet2> xml(properties);
    if (!xml)
        return 0;
    SuperString path(""), text;
    if (SUCCEEDED(xml->GetXml(path.bstr(), text.bstrOut())))
        feature.setAttributeFromString("geodb_metadata_string", ORXObsoleteStringImp(textOf(text.bstr())));
    return 0;
}

// A result of 0 stands both for no privileges and for an object that cannot tell them; the caller
// cannot distinguish the two. Calling this before the dataset is opened throws.
uint32_t GeodbRasterDataset::getPrivileges()
{
    if (!datasetObject_)
        throw com::ComError(E_POINTER);
    com::Ptr<IName> fullName;
    com::check(datasetObject_->get_FullName(&fullName));
    const com::Ptr<ISQLPrivilege> privileges(fullName);
    LONG value = 0;
    if (!privileges || FAILED(privileges->get_SQLPrivileges(&value)))
        return 0;
    return uint32_t(value);
}

// The first successful call produces the feature and the next one only sets done. featureRead_ is
// set last, so a failed read is not mistaken for a finished one.
uint32_t GeodbRasterDataset::readNextFeature(IORXFeature& feature, bool& produced, bool& done)
{
    if (featureRead_) {
        done = true;
        return 0;
    }
    // The query gives null for a plain raster dataset, which skips this block. For a mosaic
    // dataset the rule must be in place before the raster is fetched, as it decides which of
    // several overlapping images supplies a cell.
    if (const com::Ptr<IMosaicDataset> mosaic{datasetObject_}) {
        com::Ptr<IMosaicFunction> function;
        if (HRESULT hr = mosaic->get_MosaicFunction(&function); FAILED(hr)) {
            GEODB_LOG_COM_ERROR(log_, "IMosaicDataset::get_MosaicFunction", hr);
            return 1;
        }
        if (applyMosaicFunction(function))
            return 1;
    }
    const auto rasterFeature = std::make_unique<GeodbRasterFeature>(log_, readerSettings_);
    // Set before the fetch, so it is also true when the fetch fails; the returned status has to be
    // looked at first.
    produced = true;
    if (rasterFeature->attachRasterDataset(rasterDataset_) || rasterFeature->fetchFeature(feature))
        return 1;
    feature.setCoordSys(coordSysName_.data());
    featureRead_ = true;
    return 0;
}

// Puts the settings a method depends on first, then the method, the operator and the direction. A
// missing order field or lock list only brings a warning, and the method is set all the same. If
// the function refuses a value, the method returns 1 and the properties put before it stay as they
// were set.
uint32_t GeodbRasterDataset::applyMosaicFunction(com::Ptr<IMosaicFunction> function)
{
    if (!function || !readerSettings_)
        throw com::ComError(E_POINTER);
    const MosaicMethodSettings& rule = readerSettings_->mosaicSettings;
    const std::string methodName = mosaicMethodName(rule.mosaicMethod);
    if (rule.mosaicMethod == kMosaicByAttribute) {
        com::Variant base(rule.orderBaseValue);
        if (HRESULT hr = function->put_OrderByBaseValue(base); FAILED(hr)) {
            GEODB_LOG_COM_ERROR(log_, "IMosaicFunction::put_OrderByBaseValue", hr);
            return 1;
        }
        if (!rule.orderField.empty()) {
            SuperString field(rule.orderField.c_str());
            if (HRESULT hr = function->put_OrderByFieldName(field.bstr()); FAILED(hr)) {
                GEODB_LOG_COM_ERROR(log_, "IMosaicFunction::put_OrderByFieldName", hr);
                return 1;
            }
            logNumberedMessage(log_, kORXInform, kMosaicOrderSet, name_.str(), rule.orderField,
                               doubleToString(rule.orderBaseValue));
        } else {
            logNumberedMessage(log_, kORXWarning, kMosaicOrderMissing, methodName);
        }
    } else if (rule.mosaicMethod == kMosaicLockRaster) {
        if (!rule.lockRasterIds.empty()) {
            SuperString ids(rule.lockRasterIds.c_str());
            if (HRESULT hr = function->put_LockRasterID(ids.bstr()); FAILED(hr)) {
                GEODB_LOG_COM_ERROR(log_, "IMosaicFunction::put_LockRasterID", hr);
                return 1;
            }
            logNumberedMessage(log_, kORXInform, kMosaicLockSet, name_.str(), rule.lockRasterIds);
        } else {
            logNumberedMessage(log_, kORXWarning, kMosaicLockMissing, methodName);
        }
    }
    if (HRESULT hr = function->put_MosaicMethod(LONG(rule.mosaicMethod)); FAILED(hr)) {
        GEODB_LOG_COM_ERROR(log_, "IMosaicFunction::put_MosaicMethod", hr);
        return 1;
    }
    if (HRESULT hr = function->put_MosaicOperatorType(LONG(rule.mosaicOperator)); FAILED(hr)) {
        GEODB_LOG_COM_ERROR(log_, "IMosaicFunction::put_MosaicOperatorType", hr);
        return 1;
    }
    if (HRESULT hr = function->put_Ascending(rule.ascending ? VARIANT_TRUE : VARIANT_FALSE); FAILED(hr)) {
        GEODB_LOG_COM_ERROR(log_, "IMosaicFunction::put_Ascending", hr);
        return 1;
    }
    logNumberedMessage(log_, kORXInform, kMosaicRuleSet, name_.str(), methodName,
                       mosaicOperatorName(rule.mosaicOperator), rule.ascending ? "ascending" : "descending");
    return 0;
}

// Prepares writing into a dataset that already exists. A storage definition already held is kept;
// otherwise it is read from the dataset. With freshlyDefined_ false, the raster has to agree with
// the colour map the dataset has.
uint32_t GeodbRasterDataset::initializeForWriting(com::Ptr<IDataset> dataset)
{
    if (open(dataset))
        return 1;
    if (!storageDefinition_) {
        com::Ptr<IRasterStorageDefReader> reader =
            createRunningObject<IRasterStorageDefReader>(CLSID_RasterStorageDefReader);
        if (!reader)
            throw com::ComError(E_POINTER);
        (void)reader->putref_RasterDataset(rasterDataset_);  // a failure shows as no storage definition
        (void)reader->get_StorageDef(&storageDefinition_);   // the same; the writing feature reports it
    }
    kind_ = kKindRaster;
    readSpatialReference();
    freshlyDefined_ = false;
    return 0;
}

// Creates nothing yet: it records the workspace, coordinate system, band count, pixel type and
// origin from the feature, and create makes the dataset from them.
uint32_t GeodbRasterDataset::defineForWriting(IORXFeature& feature, com::Ptr<IUnknown> workspace)
{
    rasterWorkspace_ = com::Ptr<IRasterWorkspaceEx>(workspace);
    coordSysName_ = ORXObsoleteStringImp(feature.getCoordSys());
    spatialReference_ = std::make_unique<GeodbSpatialReference>();
    const IORXGeometry* geometry = feature.getGeometryConst();
    // A feature without a geometry and one whose geometry is no raster both end up as null here
    // and share one message.
    const auto* raster = geometry ? static_cast<const IORXRaster*>(geometry->castTo(kORXRaster)) : nullptr;
    if (!raster)
        return logNumberedMessage(log_, kORXError, kNotARaster, name_.str());
    // Alpha bands are left out, just as prepareColormap leaves them out, so three colour bands and
    // an ALPHA8 band define a dataset of 3 bands.
    bandCount_ = 0;
    for (uint32_t i = 0; i < raster->getBandCount(); ++i) {
        const ORX_Interpretation interpretation = raster->getBand(i)->getProperties().getInterpretation();
        if (interpretation != ORX_Interpretation::ALPHA8 && interpretation != ORX_Interpretation::ALPHA16)
            ++bandCount_;
    }
    const IORXRasterBand* first = raster->getBandCount() ? raster->getBand(0) : nullptr;
    if (!first)
        return logNumberedMessage(log_, kORXError, kRasterWithoutBand, name_.str());
    // A raster dataset has one pixel type for all its bands, and the first band decides it.
    const ORX_Interpretation interpretation = first->getProperties().getInterpretation();
    if (esriPixelTypeFromInterpretation(interpretation, pixelType_))
        return logNumberedMessage(log_, kORXError, kNoPixelType,
                                  std::string(coercion::interpretationName(interpretation)));
    // The origin is derived from cell 0, 0 with half-cell offsets; buildStorageDefinition later
    // puts it into the storage definition.
    coercion::rasterCellToWorld(*raster, 0, 0, originX_, originY_, 0.5, 0.5);
    kind_ = kKindRaster;
    freshlyDefined_ = true;
    return 0;
}

// The default keyword is used silently when there are no parameters at all, and with a warning
// when they lack this one.
std::string GeodbRasterDataset::getConfigurationKeyword()
{
    std::string keyword = kDefaultConfigKeyword;
    if (parameters_ && !lookupParameter(*parameters_, "GEODB_CONFIG_KEYWORD", keyword))
        logNumberedMessage(log_, kORXWarning, kNoConfigurationKeyword, name_.str(), kDefaultConfigKeyword);
    return keyword;
}

// Turns coordSysName_ into esriSpatialReference_, which create then gives to the raster
// definition. It uses spatialReference_ without a test, so create makes sure beforehand that one
// exists.
uint32_t GeodbRasterDataset::resolveSpatialReference()
{
    if (!writerSettings_)
        return reportNullPointer(log_);
    SpatialDomainSettings domain{};
    return spatialReference_->spatialReferenceForNewDataset(coordSysName_, name_,
                                                            ORXObsoleteStringImp(kRasterDatasetWord),
                                                            *writerSettings_, domain, esriSpatialReference_);
}

// Makes the dataset from what defineForWriting recorded, and throws if no raster workspace was
// given. The spatial reference and the storage definition are both completed before
// CreateRasterDataset, since that call takes them as input.
uint32_t GeodbRasterDataset::create()
{
    const std::string keyword = getConfigurationKeyword();
    if (!spatialReference_)
        spatialReference_ = std::make_unique<GeodbSpatialReference>();
    if (resolveSpatialReference())
        return 1;
    rasterDefinition_ = createRunningObject<IRasterDef>(CLSID_RasterDef);
    if (!rasterDefinition_)
        throw com::ComError(E_POINTER);
    SuperString description(kRasterDatasetWord);
    (void)rasterDefinition_->put_Description(description.bstr());  // the description is informative
    (void)rasterDefinition_->putref_SpatialReference(esriSpatialReference_);  // creation reports a refusal
    if (buildStorageDefinition())
        return 1;
    if (!rasterWorkspace_)
        throw com::ComError(E_POINTER);
    // The address of this pointer is handed out for the new dataset; releasing it first drops any
    // earlier one and leaves null if the creation fails.
    rasterDataset_.Release();
    SuperString name(name_.data()), configuration(keyword.c_str());
    const HRESULT hr = rasterWorkspace_->CreateRasterDataset(
        name.bstr(), LONG(bandCount_), rstPixelType(pixelType_), storageDefinition_, configuration.bstr(),
        rasterDefinition_, nullptr, &rasterDataset_);
    if (SUCCEEDED(hr))
        return 0;
    // A name already in use gets a message of its own; other failures are reported with the result
    // code and the COM error text.
    if (hr == fdo::E_TABLE_ALREADY_EXISTS)
        return logNumberedMessage(log_, kORXError, kDatasetExists, kRasterDatasetWord, name_.str());
    return logNumberedMessage(log_, kORXError, kDatasetNotCreated, kRasterDatasetWord, name_.str(),
                              resultText(hr), getComErrorText(rasterWorkspace_, IRasterWorkspaceEx::iid));
}

// Tells three cases apart. An absent parameter returns 0 with applied false, "75" returns 0 with
// applied true and value 75, and text that is no integer is logged and returns 1. The value counts
// only when applied is true.
uint32_t GeodbRasterDataset::applyIntegerParameter(const char* keyword, bool& applied, int32_t& value)
{
    applied = false;
    std::string text;
    if (!parameters_ || !lookupParameter(*parameters_, keyword, text))
        return 0;
    if (!textToInt(text.c_str(), value)) {
        logNumberedMessage(log_, kORXError, kParameterNotInteger, keyword, name_.str(), text);
        return 1;
    }
    applied = true;
    return 0;
}

// Starts a new storage definition and gives it the origin, then the compression and pyramid
// parameters. An absent parameter is not put, so the object's own default stands. A refused
// origin, an unknown compression or a non-integer number stops the creation here.
uint32_t GeodbRasterDataset::buildStorageDefinition()
{
    storageDefinition_ = createRunningObject<IRasterStorageDef>(CLSID_RasterStorageDef);
    com::Ptr<IPoint> origin = createRunningObject<IPoint>(CLSID_Point);
    if (!origin || !storageDefinition_)
        throw com::ComError(E_POINTER);
    com::check(origin->put_X(originX_));
    com::check(origin->put_Y(originY_));
    if (HRESULT hr = storageDefinition_->putref_Origin(origin); FAILED(hr))
        return logNumberedMessage(log_, kORXError, kOriginRefused, name_.str(), resultText(hr),
                                  getComErrorText(storageDefinition_, IRasterStorageDef::iid));
    // The storage definition takes every value; what it cannot use shows
    // when the dataset is created.
    std::string text;
    if (parameters_ && lookupParameter(*parameters_, "GEODB_COMPRESSION_TYPE", text)) {
        // A compression no dataset knows would be stored as "unknown" and
        // read back as such: it is refused before anything is made.
        const int32_t compression = rasterCompressionFromText(ORXObsoleteStringImp(text));
        if (compression < 0)
            return logNumberedMessage(log_, kORXError, kUnknownMosaicValue, text, "GEODB_COMPRESSION_TYPE",
                                      kCompressionWords);
        (void)storageDefinition_->put_CompressionType(esriRasterCompressionType(compression));
    }
    // Both variables serve two parameters. applyIntegerParameter resets applied on each call, so a
    // quality of 80 is not put as the pyramid level when no level is given.
    bool applied = false;
    int32_t value = 0;
    if (applyIntegerParameter("GEODB_COMPRESSION_QUALITY", applied, value))
        return 1;
    if (applied)
        (void)storageDefinition_->put_CompressionQuality(value);
    if (parameters_ && lookupParameter(*parameters_, "GEODB_PYRAMID_RESAMPLE_TYPE", text))
        (void)storageDefinition_->put_PyramidResampleType(
            rstResamplingTypes(pyramidResampleFromText(ORXObsoleteStringImp(text))));
    if (applyIntegerParameter("GEODB_PYRAMID_LEVEL", applied, value))
        return 1;
    if (applied)
        (void)storageDefinition_->put_PyramidLevel(value);
    return 0;
}

// Each call writes through a GeodbRasterFeature of its own, bound to the dataset and storage
// definition prepared earlier, so initializeForWriting or create has to have succeeded before. The
// description takes the dataset's name on the first call and keeps it.
uint32_t GeodbRasterDataset::writeFeature(IORXFeature& feature)
{
    if (!descriptionNamed_) {
        description_.name = name_;
        descriptionNamed_ = true;
    }
    if (kind_ != kKindRaster) {
        logNumberedMessage(log_, kORXError, kNoWritingFeature, name_.str());
        return 1;
    }
    GeodbRasterFeature rasterFeature(log_, description_, writerSettings_, kind_);
    (void)rasterFeature.bindForWriting(rasterDataset_, storageDefinition_,
                                       freshlyDefined_);  // binding keeps them
    if (rasterFeature.writeFeature(feature))
        return 1;
    // Cleared only after a success: the next raster then has to match the colour map this one
    // left, while another attempt after a failure still counts as the first.
    freshlyDefined_ = false;
    return 0;
}

// Shared by the raster and the mosaic dataset. A feature without geodb_metadata_string leaves the
// existing metadata alone and returns 0.
uint32_t writeMetadataFeature(com::Ptr<IMetadata> metadata, IORXFeature& feature, IORXLogFile* log)
{
    ORXObsoleteStringImp text;
    if (!feature.getAttribute("geodb_metadata_string", text))
        return 0;
    return writeMetadataXml(std::move(metadata), text, log);
}

// Queries rasterDataset_ and not datasetObject_, because create fills only the former; this way it
// works for new and for opened datasets.
uint32_t GeodbRasterDataset::writeMetadata(IORXFeature& feature)
{
    return writeMetadataFeature(com::Ptr<IMetadata>(rasterDataset_), feature, log_);
}
