/*
 * Binds a dataset that is a feature class and describes its geometry to readers, schema features
 * and metadata features. Opening takes the class, its shape field name and its geometry
 * definition; initialising for reading then adds the spatial reference and the coordinate system
 * name derived from it, and the schema and metadata methods rely on that stored state. Overrides
 * of base steps run the base table's part first, except preparing for writing, which fills the
 * shared description before the base reads on. Status results are 0 for success and nonzero for
 * failure, while many single COM reads that fail are only noted and leave a default value behind.
 */
#include "dataset/geodbfeatureclass.h"

#include "core/comresult.h"
#include "core/geodbmessages.h"
#include "core/geodbspatialreference.h"
#include "core/status.h"

#include "core/geodbfieldtypes.h"
#include "core/geodbformattypes.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/readersettings.h"
#include "core/smallstrings.h"
#include "core/superstring.h"

#include "arcobjects/geodatabase.h"
#include "arcobjects/geometry.h"
#include "arcobjects/geometryenums.h"
#include "arcobjects/spatialreference.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometrytools.h"
#include "orx/iorxlogfile.h"
#include "orx/orxpluginutil.h"

namespace {

std::string datasetName(com::Ptr<IDataset> dataset)
{
    com::Bstr name;
    (void)dataset->get_Name(name.out());  // a failure leaves the name empty
    return SuperString(name.get()).stdString();
}

// Missing reader settings count as off, so junction and edge classes then keep their network
// keywords instead of the plain point and polyline ones.
bool readsNetworkAsSimple(const GeodbReaderSettings* settings)
{
    return settings && settings->ignoreNetworkInfo;
}

bool hasZValues(com::Ptr<IGeometryDef> definition)
{
    VARIANT_BOOL hasZ = VARIANT_FALSE;
    (void)definition->get_HasZ(&hasZ);  // a failure reads as no Z
    // VARIANT_TRUE is -1, not 1, so the flag is tested against VARIANT_FALSE.
    return hasZ != VARIANT_FALSE;
}

bool hasMValues(com::Ptr<IGeometryDef> definition)
{
    VARIANT_BOOL hasM = VARIANT_FALSE;
    (void)definition->get_HasM(&hasM);  // a failure reads as no measures
    return hasM != VARIANT_FALSE;
}

// The first field of the list whose type is geometry; -1 when none.
LONG geometryFieldIndex(com::Ptr<IFields> fields)
{
    LONG count = 0;
    (void)fields->get_FieldCount(&count);  // a failure reads as no fields
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IField> field;
        (void)fields->get_Field(i, &field);  // a failure leaves no field
        // Starts as a type other than geometry, so a field that cannot be fetched or asked is
        // passed over and the search goes on.
        esriFieldType type = esriFieldTypeSmallInteger;
        if (field)
            (void)field->get_Type(&type);  // a failure reads as no geometry
        if (type == esriFieldTypeGeometry)
            return i;
    }
    return -1;
}

}  // namespace

// Construction for reading: the caller already knows the kind. The writing constructor has none to
// pass; there the kind comes from the geodb_type setting in readGeometryKindSetting or from an
// existing class in initializeForWriting.
GeodbFeatureClass::GeodbFeatureClass(const IORXString& tableName, IORXLogFile* log, int32_t datasetKind,
                                     const IORXString& whereClause, GeodbReaderSettings* settings)
    : GeodbTable(tableName, log, whereClause, settings)
{
    datasetKind_ = datasetKind;
}

GeodbFeatureClass::GeodbFeatureClass(IORXLogFile* log, const IORXString& featureTypeName,
                                     ParameterDictionary* settingsDictionary,
                                     std::shared_ptr<GeodbAttributeDefinitions> definition,
                                     GeodbWriterSettings* settings)
    : GeodbTable(log, featureTypeName, settingsDictionary, std::move(definition), settings)
{
}

// Defined here because the header only forward-declares GeodbSpatialReference, and the unique_ptr
// member needs the complete type to delete it.
GeodbFeatureClass::~GeodbFeatureClass() = default;

com::Ptr<IFeatureClass> GeodbFeatureClass::featureClass() const
{
    return featureClass_;
}

com::Ptr<IGeometryDef> GeodbFeatureClass::geometryDef() const
{
    return geometryDef_;
}

uint32_t GeodbFeatureClass::open(com::Ptr<IDataset> dataset)
{
    // The base goes first: readGeometryDef below searches fieldsEdit_, which this class does not
    // fill itself when opening.
    if (GeodbTable::open(dataset))
        return 1;
    // The assignment asks the dataset for IFeatureClass. A plain table does not have it, which
    // leaves the pointer null and ends in the error below.
    featureClass_ = dataset;
    if (!featureClass_)
        return logNumberedMessage(log_, kORXError, kDatasetNotAFeatureClass, datasetName(dataset));
    if (readShapeFieldName() || readGeometryDef())
        return 1;
    return 0;
}

uint32_t GeodbFeatureClass::readShapeFieldName()
{
    com::Bstr name;
    if (FAILED(featureClass_->get_ShapeFieldName(name.out())))
        return logNumberedMessage(log_, kORXError, kShapeFieldNameUnread, tableName_.str());
    shapeFieldName_ = ORXObsoleteStringImp(SuperString(name.get()).stdString());
    return 0;
}

uint32_t GeodbFeatureClass::readGeometryDef()
{
    com::Ptr<IFields> fields(fieldsEdit_);
    // Without a geometry field the index is -1 and get_Field is left to refuse it. A failed result
    // or an empty field ends in the logged error.
    const LONG index = geometryFieldIndex(fields);
    com::Ptr<IField> field;
    HRESULT hr = fields->get_Field(index, &field);
    if (SUCCEEDED(hr) && field) {
        // Dropping the old definition first means a failed read leaves null, not the definition of
        // an earlier open. The same hr carries both calls, so the message shows the result of
        // whichever failed.
        geometryDef_ = nullptr;
        hr = field->get_GeometryDef(&geometryDef_);
    }
    if (FAILED(hr) || !field)
        return logNumberedMessage(log_, kORXError, kGeometryDefUnread, tableName_.str(), int64ToString(hr),
                                  getComErrorText(fieldsEdit_, IFieldsEdit::iid));
    return 0;
}

// An open class answers the name read by readShapeFieldName. Before that the name is worked out on
// each call: the geometry field in the field list wins, then GEODB_SHAPE_NAME, then "Shape". The
// list comes first because a class being created must be given the name its field really has. The
// setting is not consulted once a geometry field is found. The result refers to a member that a
// later call may overwrite, so create takes a copy.
const IORXString& GeodbFeatureClass::getShapeFieldName()
{
    if (isOpen())
        return shapeFieldName_;
    std::string name = "Shape";
    com::Ptr<IFields> fields(fieldsEdit_);
    const LONG index = fields ? geometryFieldIndex(fields) : -1;
    if (index >= 0) {
        com::Ptr<IField> field;
        noteComResult(fields->get_Field(index, &field), log_);
        com::Bstr fieldName;
        if (field && SUCCEEDED(field->get_Name(fieldName.out())))
            name = SuperString(fieldName.get()).stdString();
    } else if (settingsDictionary_) {
        lookupParameter(*settingsDictionary_, "GEODB_SHAPE_NAME", name);
    }
    shapeFieldName_ = ORXObsoleteStringImp(name);
    return shapeFieldName_;
}

uint32_t GeodbFeatureClass::initializeForReading(com::Ptr<IDataset> dataset)
{
    if (GeodbTable::initializeForReading(dataset))
        return 1;
    // This has to come before the next call, since it makes the geodbSpatialReference_ object that
    // derives the coordinate system name.
    if (setupSpatialReference())
        return 1;
    return failedAsOne(geodbSpatialReference_->coordSysFromSpatialReference(coordSysName_, tableName_));
}

uint32_t GeodbFeatureClass::setupSpatialReference()
{
    // A class that answers IGeoDataset gives its own spatial reference; otherwise the one of the
    // feature dataset holding it is used. A failed read is only noted, so the reference may stay
    // null.
    com::Ptr<IGeoDataset> geoDataset(featureClass_);
    if (geoDataset) {
        spatialReference_ = nullptr;
        noteComResult(geoDataset->get_SpatialReference(&spatialReference_), log_);
    } else {
        featureDataset_ = nullptr;
        noteComResult(featureClass_->get_FeatureDataset(&featureDataset_), log_);
        (void)readFeatureDatasetSpatialReference();  // warned; reading goes on without one
    }
    // Made anew after the reference is read, so applySpatialReference must follow to hand the
    // reference over.
    geodbSpatialReference_ = std::make_unique<GeodbSpatialReference>();
    return applySpatialReference();
}

uint32_t GeodbFeatureClass::readFeatureDatasetSpatialReference()
{
    com::Ptr<IGeoDataset> geoDataset(featureDataset_);
    if (!geoDataset) {
        // Missing a feature dataset is no failure: the status stays 0 and spatialReference_ keeps
        // what it held.
        logNumberedMessage(log_, kORXWarning, kNoSpatialReference, tableName_.str());
        return 0;
    }
    spatialReference_ = nullptr;
    noteComResult(geoDataset->get_SpatialReference(&spatialReference_), log_);
    // On a first reading set-up the object does not exist yet and gets the reference later from
    // applySpatialReference. In defineForWriting it is made beforehand, so it is given the
    // reference here.
    if (geodbSpatialReference_)
        geodbSpatialReference_->setSpatialReference(spatialReference_);
    return 0;
}

// A virtual step of its own, so a derived class can change what is handed over. It needs
// geodbSpatialReference_ to exist, and passes on a null reference as it is.
uint32_t GeodbFeatureClass::applySpatialReference()
{
    geodbSpatialReference_->setSpatialReference(spatialReference_);
    return 0;
}

// The feature type decides first, and the shape type only when the feature type has no case of its
// own. A status of 0 with supported false means nothing failed but there is no keyword, and
// keyword is then left untouched. For example, a simple edge gives geodb_simple_edge, or
// geodb_polyline when ignoreNetworkInfo is set. Derived classes can override the answer, and the
// schema, metadata and writing set-up all build on it.
uint32_t GeodbFeatureClass::getGeometryKeyword(std::string& keyword, bool& supported)
{
    supported = false;
    // A failed read of the type leaves simple, so the shape type then decides.
    esriFeatureType featureType = esriFTSimple;
    noteComResult(featureClass_->get_FeatureType(&featureType), log_);
    const std::string display = formatDisplayName_.getLossyConversion(wyn::ex::Encoding::System);
    const bool simpleNetwork = readsNetworkAsSimple(readerSettings_);
    switch (featureType) {
    case esriFTSimpleJunction: keyword = simpleNetwork ? "geodb_point" : "geodb_simple_junction"; break;
    case esriFTSimpleEdge: keyword = simpleNetwork ? "geodb_polyline" : "geodb_simple_edge"; break;
    case esriFTComplexJunction:
        // Complex junctions read as points whatever ignoreNetworkInfo says. Without reader
        // settings they are unsupported, which makes initializeForWriting refuse such a class.
        if (!readerSettings_) {
            logNumberedMessage(log_, kORXWarning, kShapeTypeNotHandled, display, tableName_.str());
            return 0;
        }
        keyword = "geodb_point";
        break;
    case esriFTComplexEdge: keyword = simpleNetwork ? "geodb_polyline" : "geodb_complex_edge"; break;
    case esriFTRasterCatalogItem: keyword = "geodb_raster"; break;
    default: {
        // Starting from the null shape makes a failed read end like a class without a shape: a
        // warning and no keyword.
        LONG shapeType = esriGeometryNull;
        noteComResult(featureClass_->get_ShapeType(&shapeType), log_);
        switch (shapeType) {
        case esriGeometryNull:
            if (log_)
                log_->logMessageNum(kNullShapeType, kORXWarning);
            return 0;
        case esriGeometryPoint: keyword = "geodb_point"; break;
        case esriGeometryMultipoint: keyword = "geodb_multipoint"; break;
        case esriGeometryPolyline:
        case esriGeometryLine: keyword = "geodb_polyline"; break;
        case esriGeometryPolygon: keyword = "geodb_polygon"; break;
        case esriGeometryMultiPatch: keyword = "geodb_multipatch"; break;
        default:
            logNumberedMessage(log_, kORXWarning, kShapeTypeNotHandled, display, tableName_.str());
            return 0;
        }
    }
    }
    supported = true;
    return 0;
}

uint32_t GeodbFeatureClass::setGeometryListAttribute(IORXFeature& feature, bool& supported)
{
    // This value stays when the kind is unsupported, and the list attribute is still written with
    // it.
    std::string value = "orx_no_geom";
    std::string keyword;
    if (getGeometryKeyword(keyword, supported))
        return 1;
    if (supported) {
        // Some keywords tested here, such as geodb_dimension, geodb_arc and geodb_annotation, are
        // not given by getGeometryKeyword above; they can only come from an override of it.
        if (keyword == "geodb_point" || keyword == "geodb_multipoint" || keyword == "geodb_simple_junction" ||
            keyword == "geodb_dimension") {
            value = "orx_point";
        } else if (keyword == "geodb_polyline" || keyword == "geodb_arc" || keyword == "geodb_simple_edge" ||
                   keyword == "geodb_complex_edge") {
            value = "orx_line";
        } else if (keyword == "geodb_polygon" || keyword == "geodb_ellipse") {
            // Polygons split at arcs are delivered as lines, so they must be announced as lines.
            // getSchema makes the same switch to geodb_polyline, and the two have to agree.
            // Ellipses are not affected.
            value = keyword == "geodb_polygon" && readerSettings_ && readerSettings_->splitAtArcs
                        ? "orx_line"
                        : "orx_area";
        } else if (keyword == "geodb_raster") {
            value = "orx_raster";
        } else if (keyword == "geodb_annotation") {
            value = "orx_text";
        } else {
            logNumberedMessage(log_, kORXWarning, kShapeTypeNotHandled,
                               formatDisplayName_.getLossyConversion(wyn::ex::Encoding::System),
                               tableName_.str());
        }
    }
    ORXObsoleteStringArrayImp list;
    list.append(value);
    feature.setListAttribute("orx_geometry", list);
    return 0;
}

uint32_t GeodbFeatureClass::getSchema(IORXFeature& feature, bool& ready)
{
    if (GeodbTable::getSchema(feature, ready))
        return 1;
    std::string keyword;
    // The answer overwrites what the base put into ready, so an unsupported geometry leaves ready
    // false although the status is 0.
    if (getGeometryKeyword(keyword, ready))
        return 1;
    if (readerSettings_ && readerSettings_->splitAtArcs && keyword == "geodb_polygon")
        keyword = "geodb_polyline";
    feature.setAttribute("orx_geometry{0}", keyword.c_str());
    feature.setCoordSys(coordSysName_.data());
    // A copy gets the same shape field: its name and whether it holds Z
    // values and measures.
    if (readerSettings_ && readerSettings_->aliasMode == kAliasSchema)
        return 0;
    feature.setAttribute(kShapeNameSetting, getShapeFieldName().data());
    feature.setAttribute(kHasZValuesSetting, hasZValues(geometryDef_) ? "yes" : "no");
    feature.setAttribute(kHasMeasuresSetting, hasMValues(geometryDef_) ? "yes" : "no");
    return 0;
}

uint32_t GeodbFeatureClass::getMetadataSchema(IORXFeature& feature, bool& ready)
{
    if (GeodbTable::getMetadataSchema(feature, ready))
        return 1;
    feature.setSchemaAttribute("orx_dimension", "integer");
    feature.setSchemaAttribute("orx_min_x", "double");
    feature.setSchemaAttribute("orx_max_x", "double");
    feature.setSchemaAttribute("orx_min_y", "double");
    feature.setSchemaAttribute("orx_max_y", "double");
    // The Z limits are declared under the same condition on which addExtentMetadata sets them;
    // change both together.
    if (hasZValues(geometryDef_)) {
        feature.setSchemaAttribute("orx_min_z", "double");
        feature.setSchemaAttribute("orx_max_z", "double");
    }
    feature.setCoordSys(coordSysName_.data());
    return 0;
}

uint32_t GeodbFeatureClass::addGeometryMetadata(IORXFeature& feature, bool& ready)
{
    // Stays false until every part is in place. An unsupported geometry returns 0 here with ready
    // false, after the spatial column flag and the geometry list have been set.
    ready = false;
    feature.setAttribute("orx_contains_spatial_column", "yes");
    bool supported = false;
    if (setGeometryListAttribute(feature, supported))
        return 1;
    if (!supported)
        return 0;
    if (addExtentMetadata(feature))
        return 1;
    feature.setAttributeInt("orx_dimension", hasZValues(geometryDef_) ? 3 : 2);
    feature.setCoordSys(coordSysName_.data());
    ready = true;
    return 0;
}

uint32_t GeodbFeatureClass::addExtentMetadata(IORXFeature& feature)
{
    com::Ptr<IGeoDataset> geoDataset(featureClass_);
    com::Ptr<IEnvelope> extent;
    noteComResult(geoDataset->get_Extent(&extent), log_);
    // A limit that cannot be read is noted and stays 0.0.
    double xMin = 0.0, xMax = 0.0, yMin = 0.0, yMax = 0.0;
    noteComResult(extent->get_XMin(&xMin), log_);
    noteComResult(extent->get_XMax(&xMax), log_);
    noteComResult(extent->get_YMin(&yMin), log_);
    noteComResult(extent->get_YMax(&yMax), log_);
    feature.setAttributeReal("orx_min_x", xMin);
    feature.setAttributeReal("orx_max_x", xMax);
    feature.setAttributeReal("orx_min_y", yMin);
    feature.setAttributeReal("orx_max_y", yMax);
    // Five corners make a closed clockwise ring, the last repeating the first. An extent of 0 to
    // 10 by 0 to 5 gives (0,0), (0,5), (10,5), (10,0), (0,0).
    const double xs[5] = {xMin, xMin, xMax, xMax, xMin};
    const double ys[5] = {yMin, yMax, yMax, yMin, yMin};
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    IORXLine* line = nullptr;
    if (hasZValues(geometryDef_)) {
        double zMin = 0.0, zMax = 0.0;
        noteComResult(extent->get_ZMin(&zMin), log_);
        noteComResult(extent->get_ZMax(&zMax), log_);
        feature.setAttributeReal("orx_min_z", zMin);
        feature.setAttributeReal("orx_max_z", zMax);
        // Z follows X: zMin on the xMin side and zMax on the xMax side. The ring therefore closes
        // in Z too, and its own limits cover the whole Z range.
        const double zs[5] = {zMin, zMin, zMax, zMax, zMin};
        if (tools)
            line = tools->createLineXYZ(5, xs, ys, zs);
    } else if (tools) {
        line = tools->createLineXY(5, xs, ys);
    }
    // Without the geometry tools the limits are still reported as attributes and only the outline
    // is left out.
    if (tools && line)
        feature.setGeometry(tools->createAreaFromLine(line));
    return 0;
}

// The writing side of the feature class comes with the writer's feature
// class creation and writing cursors.

uint32_t GeodbFeatureClass::prepareForWriting()
{
    if (!writerSettings_)
        return logNumberedMessage(log_, kORXError, kUnexpectedObject);
    VARIANT_BOOL flag = VARIANT_FALSE;
    noteComResult(geometryDef_->get_HasZ(&flag), log_);
    description_.hasZ = flag;
    // Reset between the two reads, so that a failed measure read does not take over the Z answer.
    flag = VARIANT_FALSE;
    noteComResult(geometryDef_->get_HasM(&flag), log_);
    description_.hasM = flag;
    com::Ptr<ISpatialReference> reference;
    noteComResult(geometryDef_->get_SpatialReference(&reference), log_);
    description_.spatialReference = reference;
    // Runs last so that the description already holds the Z, measure and spatial reference facts
    // of the existing class.
    return failedAsOne(GeodbTable::prepareForWriting());
}
