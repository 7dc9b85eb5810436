// The writing side of GeodbFeatureClass: defining a new class from a
// feature type's settings (its geometry kind, feature dataset, Z values,
// spatial domain and index grids), creating it, and taking an existing
// class for writing.
#include "dataset/geodbfeatureclass.h"

#include "dataset/geodbesriobjects.h"

#include "core/comresult.h"
#include "core/geodbmessages.h"
#include "core/geodbformattypes.h"
#include "core/geodbutilitycenter.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/smallstrings.h"
#include "core/stringutilities.h"
#include "core/superstring.h"
#include "core/writersettings.h"
#include "core/geodbspatialreference.h"
#include "core/geodbutilities.h"

#include "arcobjects/esrisystem.h"
#include "arcobjects/fdoerrors.h"
#include "arcobjects/geodatabase.h"
#include "arcobjects/geometryenums.h"
#include "arcobjects/gpenvironment.h"
#include "com/apartment.h"
#include "orx/iorxfeature.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxsession.h"

#include <cctype>
#include <cmath>

namespace {

// Two results of CreateFeatureClass for which create reports a refused domain range in place of
// its general creation error. The cast is needed because HRESULT is signed and these values have
// the top bit set.
constexpr HRESULT kAboveHighBound = static_cast<HRESULT>(0x8004030D);
constexpr HRESULT kBelowLowBound = static_cast<HRESULT>(0x8004030C);

// The grid size that asks the geoprocessing tool for the environment's.
constexpr double kEnvironmentGridSize = -1.0;

// The installed release computes grids from an environment from 9.2 on.
bool from92(const GeodbWriterSettings& settings)
{
    // The minor number counts only for major 9: 9.1 is refused, 9.2 accepted, and 10.0 accepted
    // although its minor number is below 2.
    return settings.releaseMajor > 9 || (settings.releaseMajor == 9 && settings.releaseMinor >= 2);
}

// Other is kept apart from No so that callers can warn about the text before they treat it as NO.
enum class YesNo { Yes, No, Other };

// Case does not matter, but blanks are not trimmed, so "yes" is Yes while " yes" is Other. An
// empty text counts as No and brings no warning.
YesNo readYesNo(std::string value)
{
    for (char& c : value)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (value == "YES" || value == "Y")
        return YesNo::Yes;
    if (value == "NO" || value == "N" || value.empty())
        return YesNo::No;
    return YesNo::Other;
}

// Grid settings come in two spellings, GEODB_GRID{1} and GEODB_GRID_1_, numbered from 1. Where
// both are given, the braced one is looked up first and wins.
std::string bracedGridKey(int i)
{
    return "GEODB_GRID{" + std::to_string(i) + "}";
}
std::string underscoredGridKey(int i)
{
    return "GEODB_GRID_" + std::to_string(i) + "_";
}

// Used when GEODB_AVG_NUM_POINTS is absent or unusable. A type without a case of its own, points
// among them, gets 1.
LONG defaultAverageNumPoints(int32_t geometryType)
{
    switch (geometryType) {
    case esriGeometryMultipoint: return 10;
    case esriGeometryPolyline: return 20;
    case esriGeometryPolygon: return 40;
    default: return 1;
    }
}

}  // namespace

uint32_t GeodbFeatureClass::defineForWriting(IORXFeature& schema, com::Ptr<IUnknown> workspace)
{
    if (GeodbTable::defineForWriting(schema, workspace))
        return 1;
    const char* coordSys = schema.getCoordSys();
    // This object and the coordinate system name must be set before the feature dataset is
    // resolved. Resolving may create a dataset, and buildSpatialReference fails without the object
    // and takes the name from coordSysName_.
    geodbSpatialReference_ = std::make_unique<GeodbSpatialReference>();
    coordSysName_ = ORXObsoleteStringImp(coordSys ? coordSys : "");
    if (resolveFeatureDataset(schema) || readGeometryKindSetting(schema))
        return 1;
    if (readDoubleSetting(classXYScale_, "GEODB_XYSCALE"))
        return 1;
    // Comes after the kind is settled, because a multipatch gets Z values by its kind alone.
    return readHasZ(schema);
}

uint32_t GeodbFeatureClass::readGeometryKindSetting(IORXFeature& schema)
{
    if (!settingsDictionary_)
        return reportNullPointer(log_);
    std::string keyword;
    if (!lookupParameter(*settingsDictionary_, "geodb_type", keyword))
        return logNumberedMessage(log_, kORXError, kUnexpectedObject);
    datasetKind_ = static_cast<int32_t>(geodbTypeCode(keyword, ""));
    ORXObsoleteStringImp schemaType;
    schema.getAttribute("geodb_type", schemaType);
    // A point setting becomes multipoint when the schema also names a point kind and its geometry
    // is an aggregate. One feature then carries several points, which a point class cannot hold,
    // so the kind is changed with a warning.
    if (keyword == "geodb_point" &&
        (schemaType.str() == "geodb_point" || schemaType.str() == "geodb_multipoint") &&
        schema.getGeometryType() == kORXFeatureAggregate) {
        datasetKind_ = kKindMultipoint;
        logNumberedMessage(log_, kORXWarning, kMultipointFromPointSetting, schema.getFeatureType());
    }
    return 0;
}

// The GEODB_FEATURE_DATASET setting wins over the schema's geodb_feature_dataset attribute. With
// neither, the class stands alone in the workspace. Otherwise the named dataset is opened, or
// created when it is not found, and featureDataset_ is set for create to use.
uint32_t GeodbFeatureClass::resolveFeatureDataset(IORXFeature& schema)
{
    std::string name;
    if (settingsDictionary_)
        lookupParameter(*settingsDictionary_, "GEODB_FEATURE_DATASET", name);
    if (name.empty()) {
        ORXObsoleteStringImp attribute;
        schema.getAttribute("geodb_feature_dataset", attribute);
        name = attribute.str();
    }
    if (name.empty())
        return 0;
    if (IGeodbUtilityCenter* center = utilityCenterInstance())
        if (IORXSession* session = center->getSessionObject()) {
            ORXObsoleteStringImp fixed;
            // The session adjusts the name before the lookup, so that opening and creating use the
            // same one. Without a centre or session the name goes on as given.
            session->fixName(formatTypeName(writerSettings_ ? writerSettings_->formatType : 0).c_str(),
                             name.c_str(), "", fixed);
            name = fixed.str();
        }
    if (openFeatureDataset(name))
        return 1;
    // An existing dataset brings its own spatial reference; one is built from the settings only
    // for a dataset to be created.
    if (featureDataset_)
        return readFeatureDatasetSpatialReference();
    logNumberedMessage(log_, kORXInform, kFeatureDatasetToBeCreated,
                       narrow(formatDisplayName_, wyn::ex::Encoding::Default), name);
    return createFeatureDataset(name);
}

// Has three outcomes: found gives 0 with featureDataset_ set, not found gives 0 with it null, and
// any other failure is logged and returned. The caller must therefore look at featureDataset_ as
// well as the status.
uint32_t GeodbFeatureClass::openFeatureDataset(const std::string& name)
{
    if (!workspace_)
        throw com::ComError(E_POINTER, nullptr);
    featureDataset_ = nullptr;
    const HRESULT hr = workspace_->OpenFeatureDataset(SuperString(name).bstr(), &featureDataset_);
    if (SUCCEEDED(hr))
        return 0;
    featureDataset_ = nullptr;
    // A plain E_FAIL is taken as not found too, which leads resolveFeatureDataset on to creation.
    if (hr == E_FAIL || hr == fdo::E_FEATURE_DATASET_NOT_FOUND)
        return 0;
    return logNumberedMessage(log_, kORXError, kFeatureDatasetNotOpened, name, hresultText(hr),
                              getComErrorText(workspace_, IFeatureWorkspace::iid));
}

uint32_t GeodbFeatureClass::createFeatureDataset(const std::string& name)
{
    // The reference has to exist before the dataset, since CreateFeatureDataset takes it. The null
    // check on workspace_ was made by openFeatureDataset, which runs before this.
    if (buildSpatialReference(name, true))
        return 1;
    featureDataset_ = nullptr;
    const HRESULT hr =
        workspace_->CreateFeatureDataset(SuperString(name).bstr(), spatialReference_, &featureDataset_);
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kFeatureDatasetNotCreated, hresultText(hr),
                                  getComErrorText(workspace_, IFeatureWorkspace::iid));
    return 0;
}

// A GEODB_HAS_Z_VALUES setting decides alone, even when it is NO and the features are
// three-dimensional. Only without it does the writer's Z mode count.
uint32_t GeodbFeatureClass::readHasZ(IORXFeature& schema)
{
    description_.hasZ = false;
    std::string value;
    if (settingsDictionary_ && lookupParameter(*settingsDictionary_, "GEODB_HAS_Z_VALUES", value)) {
        switch (readYesNo(value)) {
        case YesNo::Yes: {
            description_.hasZ = true;
            std::string keyword;
            if (lookupParameter(*settingsDictionary_, "geodb_type", keyword) &&
                keyword == "geodb_annotation") {
                // Annotation never gets Z values from this setting: a YES is taken back with a
                // warning.
                description_.hasZ = false;
                logNumberedMessage(log_, kORXWarning, kAnnotationWithoutZ, tableName_.str());
            }
            break;
        }
        case YesNo::No: break;
        case YesNo::Other:
            logNumberedMessage(log_, kORXWarning, kYesNoExpected, "GEODB_HAS_Z_VALUES", tableName_.str(),
                               "NO");
            break;
        }
        return 0;
    }
    // Without writer settings the mode is automatic: a schema of dimension 3 gives Z values, one
    // of dimension 2 does not, unless the kind is multipatch.
    const uint32_t zMode =
        writerSettings_ ? writerSettings_->spatialDomain.zMode : SpatialDomainSettings::kAutoDetectZ;
    if (zMode == SpatialDomainSettings::kHasZ)
        description_.hasZ = true;
    else if (zMode == SpatialDomainSettings::kAutoDetectZ &&
             (schema.getDimension() == 3 || datasetKind_ == kKindMultipatch))
        description_.hasZ = true;
    return 0;
}

uint32_t GeodbFeatureClass::create()
{
    if (featureDataset_) {
        com::Bstr datasetName;
        (void)com::Ptr<IDataset>(featureDataset_)->get_Name(datasetName.out());  // only named in the message
        logNumberedMessage(log_, kORXInform, kClassCreationInDatasetStarts,
                           narrow(formatDisplayName_, wyn::ex::Encoding::Default), tableName_.str(),
                           SuperString(datasetName.get()).stdString());
    } else {
        logNumberedMessage(log_, kORXInform, kClassCreationStarts,
                           narrow(formatDisplayName_, wyn::ex::Encoding::Default), tableName_.str());
    }
    // These kinds are refused before any field or class is made, so nothing has to be undone.
    if (datasetKind_ == 11 || datasetKind_ == 12 || datasetKind_ == 13) {
        ORXObsoleteStringImp keyword;
        if (IGeodbUtilityCenter* center = utilityCenterInstance())
            center->kindKeyword(static_cast<uint32_t>(datasetKind_), keyword);
        return logNumberedMessage(log_, kORXError, kCannotCreateKind, keyword.str());
    }
    // The fields must be in place before getShapeFieldName is called below, because it takes the
    // name from the geometry field in the list.
    if (createFieldList())
        return 1;
    com::Ptr<IUID> clsid = makeEsriObject<IUID>(CLSID_UID);
    if (!clsid)
        throw com::ComError(E_POINTER, nullptr);
    (void)clsid->put_Value(
        com::Variant(wyn::ex::UString(newClassInstanceClsid()).utf16()));  // a valid identifier text
    // Stays null when the class has no extension, and is passed on as null.
    com::Ptr<IUID> extension;
    if (const char* extensionClsid = newClassExtensionClsid()) {
        extension = makeEsriObject<IUID>(CLSID_UID);
        if (!extension)
            throw com::ComError(E_POINTER, nullptr);
        (void)extension->put_Value(com::Variant(wyn::ex::UString(extensionClsid).utf16()));  // as above
    }
    const ORXObsoleteStringImp keyword = getConfigurationKeyword();
    // Copied because getShapeFieldName answers a reference to a member that later calls can
    // change.
    const ORXObsoleteStringImp shapeName(getShapeFieldName());
    featureClass_ = nullptr;
    HRESULT hr = S_OK;
    const SuperString name(tableName_.str());
    // A class in a feature dataset must be created through that dataset, so that it belongs to it
    // and shares its spatial reference. The other branch makes a stand-alone class from the same
    // fields and identifiers.
    if (featureDataset_) {
        hr = featureDataset_->CreateFeatureClass(
            name.bstr(), com::Ptr<IFields>(fieldsEdit_), clsid, extension, newClassFeatureType(),
            SuperString(shapeName.str()).bstr(), SuperString(keyword.str()).bstr(), &featureClass_);
    } else {
        if (!workspace_)
            throw com::ComError(E_POINTER, nullptr);
        hr = workspace_->CreateFeatureClass(name.bstr(), com::Ptr<IFields>(fieldsEdit_), clsid, extension,
                                            newClassFeatureType(), SuperString(shapeName.str()).bstr(),
                                            SuperString(keyword.str()).bstr(), &featureClass_);
    }
    if (SUCCEEDED(hr))
        return afterCreate();
    if (hr == fdo::E_TABLE_ALREADY_EXISTS)
        return logNumberedMessage(log_, kORXError, kDatasetExists, "feature class", tableName_.str());
    // The bound that was refused is named first and the opposite one second; the next case swaps
    // the two words.
    if (hr == kAboveHighBound)
        return logNumberedMessage(log_, kORXError, kDomainRangeRefused, "high", tableName_.str(), "low");
    if (hr == kBelowLowBound)
        return logNumberedMessage(log_, kORXError, kDomainRangeRefused, "low", tableName_.str(), "high");
    return logNumberedMessage(log_, kORXError, kDatasetNotCreated, "feature class", tableName_.str(),
                              hresultText(hr), getComErrorText(workspace_, IFeatureWorkspace::iid));
}

const char* GeodbFeatureClass::newClassInstanceClsid() const
{
    return kFeatureClassClsid;
}

uint32_t GeodbFeatureClass::addSystemFields()
{
    if (GeodbTable::addSystemFields())
        return 1;
    // The shape field follows the base table's system fields, which fixes its place in the field
    // list.
    return addShapeField();
}

uint32_t GeodbFeatureClass::addShapeField()
{
    com::Ptr<IFieldEdit> field =
        makeSystemField(esriFieldTypeGeometry, "GEODB_SHAPE_NAME", "Shape", "GEODB_SHAPE_ALIAS", "Shape");
    // The definition is built and attached before the field joins the list, so the list never
    // receives a geometry field without one. This also leaves geometryDef_ set for the new class.
    if (buildGeometryDef())
        return 1;
    const HRESULT hr = field->putref_GeometryDef(geometryDef_);
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kGeometryDefRefused, hresultText(hr),
                                  getComErrorText(field, IFieldEdit::iid));
    return addField(com::Ptr<IField>(field));
}

uint32_t GeodbFeatureClass::buildGeometryDef()
{
    // geometryDef_ and edit are two interfaces of one object, so what is put through edit can be
    // read back through geometryDef_. A null object gives a null edit and raises E_POINTER.
    geometryDef_ = makeEsriObject<IGeometryDef>(CLSID_GeometryDef);
    com::Ptr<IGeometryDefEdit> edit(geometryDef_);
    if (!edit)
        throw com::ComError(E_POINTER, nullptr);
    const int32_t geometryType = geometryTypeOfKind(datasetKind_, esriGeometryPolygon);
    // A kind without a geometry type cannot become a feature class, so the definition is given up
    // here.
    if (!geometryType) {
        logNumberedMessage(log_, kORXError, kUnexpectedObject);
        return 1;
    }
    (void)edit->put_GeometryType(geometryType);  // every type of the table is one the definition takes
    // A given count replaces the default only when it is a whole number of zero or more. For a
    // polygon class, "25" gives 25, while "abc" or "-5" silently keeps 40.
    LONG points = defaultAverageNumPoints(geometryType);
    std::string value;
    int32_t given = 0;
    if (settingsDictionary_ && lookupParameter(*settingsDictionary_, "GEODB_AVG_NUM_POINTS", value) &&
        textToInt(value.c_str(), given) && given >= 0)
        points = given;
    (void)edit->put_AvgNumPoints(points);  // a count of zero or more is always taken
    if (setSpatialIndexGrids(edit))
        return 1;
    // The Z flag put here must precede buildSpatialReference, which reads it back from the
    // definition to tell whether Z settings are required.
    VARIANT_BOOL hasM = VARIANT_FALSE;
    (void)readHasMeasures(hasM);
    (void)edit->put_HasM(hasM);
    (void)edit->put_HasZ(description_.hasZ ? VARIANT_TRUE : VARIANT_FALSE);
    // Inside a feature dataset the dataset's spatial reference holds, so none is built or put on
    // the definition.
    if (!featureDataset_) {
        if (buildSpatialReference(tableName_.str(), false))
            return 1;
        (void)edit->putref_SpatialReference(spatialReference_);  // checked when the class is created
    }
    return 0;
}

// The setting outranks the writer's own choice. Unclear text is warned about and taken as NO, so
// the status is 0 on every path.
uint32_t GeodbFeatureClass::readHasMeasures(VARIANT_BOOL& hasM)
{
    std::string value;
    if (settingsDictionary_ && lookupParameter(*settingsDictionary_, "GEODB_HAS_MEASURES", value)) {
        const YesNo answer = readYesNo(value);
        if (answer == YesNo::Other)
            logNumberedMessage(log_, kORXWarning, kYesNoExpected, "GEODB_HAS_MEASURES", tableName_.str(),
                               "NO");
        hasM = answer == YesNo::Yes ? VARIANT_TRUE : VARIANT_FALSE;
        return 0;
    }
    hasM = writerSettings_ && writerSettings_->spatialDomain.hasMeasures ? VARIANT_TRUE : VARIANT_FALSE;
    return 0;
}

// The first grid alone decides. A missing, empty, non-numeric or zero size means no grid settings,
// and sizes given for later grids are then ignored. A negative size passes here and is refused by
// setSpatialIndexGrids.
bool GeodbFeatureClass::hasGridSettings()
{
    if (!settingsDictionary_)
        return false;
    std::string value;
    if (!lookupParameter(*settingsDictionary_, bracedGridKey(1), value) &&
        !lookupParameter(*settingsDictionary_, underscoredGridKey(1), value))
        return false;
    double size = 0.0;
    return !value.empty() && textToDouble(value, size) && size != 0.0;
}

// The geoprocessing tool sets the grids the environment gives.
uint32_t GeodbFeatureClass::setGridsFromEnvironment(com::Ptr<IGeometryDefEdit> edit,
                                                    com::Ptr<IUnknown> environment)
{
    com::Ptr<IGPUtilities> utilities = makeEsriObject<IGPUtilities>(CLSID_GPUtilities);
    if (!utilities)
        return reportNullPointer(log_);
    const com::Ptr<IGPEnvironmentManager> manager(environment);
    // The tool is handed the same definition object under its other interface, so the grids it
    // sets land in the definition being built.
    const com::Ptr<IGeometryDef> definition(edit);
    const HRESULT hr = utilities->SetGridIndex(manager, nullptr, kEnvironmentGridSize, kEnvironmentGridSize,
                                               kEnvironmentGridSize, nullptr, definition);
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kGridIndexNotSet, tableName_.str(), hresultText(hr),
                                  getComErrorText(utilities, IGPUtilities::iid));
    return 0;
}

// Grids come from the first source that applies: the GEODB_GRID settings, the geoprocessing
// environment where the installed product can use it, or one grid of the writer's size.
uint32_t GeodbFeatureClass::setSpatialIndexGrids(com::Ptr<IGeometryDefEdit> edit)
{
    auto countRefused = [&](HRESULT hr) {
        return logNumberedMessage(log_, kORXError, kGridCountRefused, tableName_.str(), hresultText(hr),
                                  getComErrorText(edit, IGeometryDefEdit::iid));
    };
    if (hasGridSettings()) {
        int count = 0;
        // Counts upward from 1 in either spelling and stops at the first gap: with grids 1, 2 and
        // 4 given, the count is 2 and grid 4 is not used.
        while (settingsDictionary_->contains(bracedGridKey(count + 1)) ||
               settingsDictionary_->contains(underscoredGridKey(count + 1)))
            ++count;
        if (count == 0)
            return logNumberedMessage(log_, kORXError, kNoGridGiven, tableName_.str());
        // The count is set first, since the sizes below are put by index into that many grids.
        if (HRESULT hr = edit->put_GridCount(count); FAILED(hr))
            return countRefused(hr);
        for (int i = 1; i <= count; ++i) {
            std::string value;
            if (!lookupParameter(*settingsDictionary_, bracedGridKey(i), value))
                lookupParameter(*settingsDictionary_, underscoredGridKey(i), value);
            double size = 0.0;
            // A later grid may be 0, but text that is no number, or a negative size, ends the
            // definition with an error.
            if (!textToDouble(value, size) || size < 0.0)
                return logNumberedMessage(log_, kORXError, kGridSizeNotANumber, bracedGridKey(i),
                                          tableName_.str(), value);
            // Settings are numbered from 1 and the definition's grids from 0, so GEODB_GRID{1}
            // goes to index 0.
            if (HRESULT hr = edit->put_GridSize(i - 1, size); FAILED(hr))
                return logNumberedMessage(log_, kORXError, kGridSizeRefused, bracedGridKey(i),
                                          tableName_.str(), hresultText(hr),
                                          getComErrorText(edit, IGeometryDefEdit::iid));
        }
        return 0;
    }
    com::Ptr<IUnknown> environment;
    if (IGeodbUtilityCenter* center = utilityCenterInstance())
        center->getComObject(environment);
    // An environment alone is not enough: the product must be ArcGIS Pro or release 9.2 or later,
    // otherwise the single grid below is used.
    if (environment && writerSettings_ && (writerSettings_->productIsArcGISPro || from92(*writerSettings_)))
        return setGridsFromEnvironment(edit, environment);
    // One grid of the writer's size; a class created by this writer gets
    // sizes estimated from its features at the end.
    if (HRESULT hr = edit->put_GridCount(1); FAILED(hr))
        return countRefused(hr);
    double size = writerSettings_ ? writerSettings_->spatialDomain.gridSize1 : 0.0;
    // A size that is not a number is put as 0, the same as when there are no writer settings.
    if (std::isnan(size))
        size = 0.0;
    if (HRESULT hr = edit->put_GridSize(0, size); FAILED(hr))
        return logNumberedMessage(log_, kORXError, kGridSizeRefused, bracedGridKey(1), tableName_.str(),
                                  hresultText(hr), getComErrorText(edit, IGeometryDefEdit::iid));
    return 0;
}

// Fills spatialReference_ for a new feature dataset or class. A feature dataset takes the writer's
// domain unchanged, while a class may replace parts of it with its own settings. Needs writer
// settings and the object made in defineForWriting; without either it fails with no message of its
// own.
uint32_t GeodbFeatureClass::buildSpatialReference(const std::string& name, bool forFeatureDataset)
{
    if (!writerSettings_ || !geodbSpatialReference_)
        return 1;
    const SpatialDomainSettings& writer = writerSettings_->spatialDomain;
    // A copy, so that one class's settings do not alter the writer's domain, which the next
    // classes share.
    SpatialDomainSettings domain = writer;
    if (!forFeatureDataset) {
        // Zero means GEODB_XYSCALE was not given or was zero, and the writer's XY and Z domain
        // stays. Any other scale makes both XY origins required, and the Z origin and scale too
        // when the class holds Z values, so that a domain is not mixed from two sources.
        if (classXYScale_ != 0.0) {
            if (readRequiredDoubleSetting(domain.xOrigin, "GEODB_XORIGIN") ||
                readRequiredDoubleSetting(domain.yOrigin, "GEODB_YORIGIN"))
                return 1;
            domain.xyScale = classXYScale_;
            VARIANT_BOOL hasZ = VARIANT_FALSE;
            if (!geometryDef_)
                throw com::ComError(E_POINTER, nullptr);
            (void)geometryDef_->get_HasZ(&hasZ);  // a new definition always answers
            if (hasZ && (readRequiredDoubleSetting(domain.zOrigin, "GEODB_ZORIGIN") ||
                         readRequiredDoubleSetting(domain.zScale, "GEODB_ZSCALE")))
                return 1;
        }
        // The measure settings are optional and do not depend on the XY scale; a missing one keeps
        // the writer's value.
        if (readDoubleSetting(domain.mOrigin, "GEODB_MEASURES_ORIGIN") ||
            readDoubleSetting(domain.mScale, "GEODB_MEASURES_SCALE"))
            return 1;
    }
    const ORXObsoleteStringImp kind(forFeatureDataset ? "feature dataset" : "feature class");
    spatialReference_ = nullptr;
    return geodbSpatialReference_->spatialReferenceForNewDataset(
               coordSysName_, ORXObsoleteStringImp(name), kind, *writerSettings_, domain, spatialReference_)
               ? 1
               : 0;
}

// For settings without which a domain would be incomplete: a missing key is an error, whereas
// readDoubleSetting lets it pass.
uint32_t GeodbFeatureClass::readRequiredDoubleSetting(double& out, const char* key)
{
    std::string value;
    if (!settingsDictionary_ || !lookupParameter(*settingsDictionary_, key, value))
        return logNumberedMessage(log_, kORXError, kRequiredSettingMissing, key, tableName_.str());
    if (!textToDouble(value, out))
        return logNumberedMessage(log_, kORXError, kParameterNotInteger, key, tableName_.str(), value);
    return 0;
}

// A missing key is success and leaves out as it was, so the caller's starting value serves as the
// default.
uint32_t GeodbFeatureClass::readDoubleSetting(double& out, const char* key)
{
    std::string value;
    if (!settingsDictionary_ || !lookupParameter(*settingsDictionary_, key, value))
        return 0;
    // Parsed into a local first, so that text which is not a number cannot disturb the caller's
    // default.
    double number = 0.0;
    if (!textToDouble(value, number))
        return logNumberedMessage(log_, kORXError, kParameterNotInteger, key, tableName_.str(), value);
    out = number;
    return 0;
}

// Takes an existing class for writing, with its kind worked out from the class itself and not from
// geodb_type. It uses the same keyword as reading does, but an unsupported geometry is an error
// here instead of a skipped part.
uint32_t GeodbFeatureClass::initializeForWriting(com::Ptr<IDataset> dataset)
{
    if (GeodbTable::initializeForWriting(dataset))
        return 1;
    std::string keyword;
    bool supported = false;
    if (getGeometryKeyword(keyword, supported))
        return 1;
    if (!supported)
        return logNumberedMessage(log_, kORXError, kUnexpectedObject);
    datasetKind_ = static_cast<int32_t>(geodbTypeCode(keyword, ""));
    return 0;
}

com::Ptr<IFeatureDataset> GeodbFeatureClass::featureDataset() const
{
    return featureDataset_;
}

com::Ptr<ISpatialReference> GeodbFeatureClass::spatialReference() const
{
    return spatialReference_;
}

// The class is held as featureClass_, as table_ and as the base's table object. All three must
// name the same class, so they are set together here and in afterCreate, and cleared together in
// discardCreatedClass.
void GeodbFeatureClass::bindCreatedClass(com::Ptr<IFeatureClass> created)
{
    featureClass_ = created;
    table_ = featureClass_;
    setTableObject(com::Ptr<IUnknown>(featureClass_));
}

uint32_t GeodbFeatureClass::discardCreatedClass(uint32_t status)
{
    // Must run before the references are cleared, as the dataset is reached through featureClass_.
    // With no class there is nothing to delete, and only the references are reset.
    if (com::Ptr<IDataset> dataset{featureClass_})
        (void)dataset->Delete();  // the failure that led here is what is reported
    featureClass_ = nullptr;
    table_ = nullptr;
    setTableObject(nullptr);
    // Handing the status back unchanged lets a caller clean up and return its failure in one
    // statement.
    return status;
}

uint32_t GeodbFeatureClass::afterCreate()
{
    // create has already filled featureClass_. The table references follow before the base step
    // runs, so that it works on the new class.
    table_ = featureClass_;
    setTableObject(com::Ptr<IUnknown>(featureClass_));
    return GeodbTable::afterCreate();
}
