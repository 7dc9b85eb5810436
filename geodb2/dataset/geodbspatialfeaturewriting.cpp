// The writing side of GeodbSpatialFeature: the host geometry is normalised,
// a converter chosen by the geometry and the class's shape kind builds the
// shape into the row buffer, then the attributes are written and the row
// stored.
#include "dataset/geodbspatialfeature.h"

#include "dataset/geodbmeasuretransfer.h"

#include "geometry/geodbcompoundgeometry.h"
#include "geometry/geodbmultipatchgeometry.h"
#include "geometry/geodbpathgeometry.h"
#include "geometry/geodbpointgeometry.h"

#include "core/geodbmessages.h"
#include "core/geodbutilitycenter.h"
#include "core/hostgeometrykinds.h"
#include "core/geodbformattypes.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/status.h"
#include "core/stringutilities.h"
#include "core/writersettings.h"

#include "arcobjects/geodatabase.h"
#include "arcobjects/geometry.h"
#include "arcobjects/geometryenums.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometryall.h"
#include "orx/iorxgeometrytools.h"
#include "orx/iorxlogfile.h"
#include "orx/orxpluginutil.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr uint32_t kHostAggregateType = 512;

constexpr int32_t kAnnotationShape = 7;

std::string textAttribute(const IORXFeature& feature, const char* name)
{
    ORXObsoleteStringImp value;
    feature.getAttribute(name, value);
    return value.str();
}

}  // namespace

uint32_t GeodbSpatialFeature::writeFeature(IORXFeature& feature)
{
    // Read by the cursor for this row when it gave it.
    std::string readType;
    std::string_view type;
    if (const std::string* given = std::exchange(givenType_, nullptr)) {
        type = *given;
    } else {
        readType = textAttribute(feature, "geodb_type");
        type = readType;
    }
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    if (!tools && writesShape(feature))
        return reportNoGeometryTools(log_, feature.getFeatureType() ? feature.getFeatureType() : "");
    if (tools && feature.getGeometryType() == kHostAggregateType && geometryType_ != kAnnotationShape) {
        IORXGeometry* original = tools->removeGeometry(feature, true);
        IORXAggregate* flat = tools->createAggregate();
        if (tools->flattenAggregate(original, *flat, true, false, false, false, true, true)) {
            flat->destroy();
            return logNumberedMessage(log_, kORXError, kAggregateNotFlattened);
        }
        feature.setGeometry(tools->convertGeometry(flat, kORXConvertAggregates));
    }
    if (tools && writerSettings_ && writerSettings_->formatType == kFormatKnowledgeGraph) {
        IORXGeometry* geometry = feature.getGeometry();
        if (geometry && (geometry->castTo(kORXArc) || geometry->castTo(kORXEllipse)))
            feature.setGeometry(
                tools->convertGeometry(tools->removeGeometry(feature, true), kORXConvertArcsToLines));
    }
    // A multipoint that says nothing of its kind goes into a point class as
    // a typed one does, so that a class made from a first point takes it.
    const IORXGeometry* held = feature.getGeometryConst();
    const bool untypedMultipoint = type.empty() && held && held->castTo(kORXMultiPoint);
    if (geometryType_ == esriGeometryPoint && feature.getGeometryType() == kHostAggregateType &&
        (type == "geodb_multipoint" || type == "geodb_point" || untypedMultipoint))
        return failedAsOne(writePointParts(feature));
    bool shapeWritten = false;
    if (writesShape(feature)) {
        IORXGeometry* geometry = feature.getGeometry();
        uint32_t status = 0;
        if ((geometry && geometry->isKind(hostkind::kRaster)) || type == "geodb_dimension" ||
            (geometry && geometry->isKind(hostkind::kPoint) &&
             (type == "geodb_annotation" || type == "geodb_pro_annotation" || type == "geodb_arc" ||
              type == "geodb_ellipse"))) {
            status = writeCurveGeometry(feature);
            shapeWritten = true;
        } else {
            if (uint32_t measured = applyMeasuresAttribute(feature))
                return measured;
            if (IORXGeometry* shape = feature.getGeometry()) {
                status = writeGeometry(*shape, keepShapeTypeName(feature.getFeatureType()));
                shapeWritten = true;
            }
        }
        if (status)
            return status;
    }
    if (!shapeWritten && clearReusedShape())
        return 1;
    return failedAsOne(GeodbNonSpatialFeature::writeFeature(feature));
}

// A buffer that every row fills still holds the shape of the row before:
// a row that writes none must not store that one.
uint32_t GeodbSpatialFeature::clearReusedShape()
{
    if (!reusedBuffer_ || !featureBuffer_)
        return 0;
    const HRESULT hr = featureBuffer_->putref_Shape(nullptr);
    if (SUCCEEDED(hr))
        return 0;
    return logNumberedMessage(log_, kORXError, kShapeNotStored, int64ToString(static_cast<int32_t>(hr)),
                              getComErrorText(featureBuffer_, IID_IFeatureBuffer));
}

bool GeodbSpatialFeature::writesShape(IORXFeature& feature) const
{
    const char* featureType = feature.getFeatureType();
    // Surfaces and solids have no classic geometry type: in a multipatch
    // class a feature's geometry object counts as a shape to write.
    const IORXGeometry* held = feature.getGeometryConst();
    const bool hasShape = feature.getGeometryType() != 0 ||
                          (geometryType_ == esriGeometryMultiPatch && held && !held->castTo(kORXNull));
    if (!writerSettings_ || writerSettings_->writerModes().empty() ||
        !writerSettings_->writerModes().lookup(featureType ? featureType : ""))
        return hasShape;
    switch (writerSettings_->currentFeatureOperation) {
    case kOperationInsert: return hasShape;
    case kOperationUpdate: return writerSettings_->updatesGeometry(featureType ? featureType : "");
    default: return false;
    }
}

uint32_t GeodbSpatialFeature::applyMeasuresAttribute(IORXFeature& feature)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    if (!tools)
        return 0;
    // A geometry the feature holds takes the measures where it is; one made
    // from classic coordinates becomes the feature's.
    IORXGeometry* held = feature.getGeometry();
    IORXGeometry* geometry = held ? held : tools->getFeatureGeometry(feature, 1);
    if (!geometry)
        return 0;
    ORXObsoleteStringImp text;
    uint32_t status = 0;
    if (!geometry->hasMeasures() && feature.getAttribute("geodb_measures", text)) {
        bool measured = false;
        status = shapeFieldHasMeasures(measured);
        if (!status && measured) {
            std::vector<double> measures;
            status = convertMeasuresToReals(measures, text.str());
            if (!status) {
                GeodbMeasureTransfer transfer{log_, measures};
                status = transferMeasuresToRichGeom(*geometry, transfer);
                if (!status && transfer.next != measures.size())
                    status = logNumberedMessage(log_, kORXError, kTooManyMeasures);
                else if (!status)
                    feature.removeAttribute("geodb_measures");
            }
        }
    }
    if (geometry != held)
        feature.setGeometry(geometry);
    return status;
}

uint32_t GeodbSpatialFeature::convertMeasuresToReals(std::vector<double>& measures, const std::string& text)
{
    measures.clear();
    std::vector<std::string> pieces;
    if (!text.empty())
        splitString(text, pieces, ',');
    for (const std::string& piece : pieces) {
        double value = 0.0;
        if (!textToDouble(piece, value)) {
            measures.clear();
            return logNumberedMessage(log_, kORXError, kUnsuitableObject,
                                      "GeodbSpatialFeature::convertMeasuresToReals");
        }
        measures.push_back(value);
    }
    return 0;
}

uint32_t GeodbSpatialFeature::shapeFieldHasMeasures(bool& measured)
{
    measured = false;
    com::Ptr<IFeatureClass> featureClass(table_);
    if (!featureClass)
        throw com::ComError(E_POINTER, nullptr);
    auto failed = [&](const char* what, HRESULT hr) {
        logErrorWithLocation(log_,
                             std::string("Error occurred using ") + what +
                                 ". HRESULT = " + int64ToString(static_cast<int32_t>(hr)) + ".",
                             __FILE__, __LINE__);
        return 1u;
    };
    com::Bstr name;
    HRESULT hr = featureClass->get_ShapeFieldName(name.out());
    if (FAILED(hr))
        return failed("Error trying to get shape field name", hr);
    com::Ptr<IClass> klass(table_);
    LONG index = -1;
    if (FAILED(hr = klass->FindField(name.get(), &index)))
        return failed("Error trying to find field", hr);
    com::Ptr<IFields> fields;
    if (FAILED(hr = klass->get_Fields(&fields)))
        return failed("Error trying to get fields", hr);
    com::Ptr<IField> field;
    if (!fields || FAILED(fields->get_Field(index, &field)) || !field)
        throw com::ComError(E_POINTER, nullptr);
    com::Ptr<IGeometryDef> definition;
    if (FAILED(hr = field->get_GeometryDef(&definition)))
        return failed("Error trying to get geometry def", hr);
    if (!definition)
        throw com::ComError(E_POINTER, nullptr);
    VARIANT_BOOL hasM = VARIANT_FALSE;
    if (FAILED(hr = definition->get_HasM(&hasM)))
        return failed("Error trying to determine if table has measures", hr);
    measured = hasM != VARIANT_FALSE;
    return 0;
}

// The converter of the shape kind and of the host shape's type: any
// geometry of a multipatch class to the multipatch writer (not the shapes
// built from a feature's own coordinates), points to the point writer,
// multipoints, aggregates and donuts to the compound writer, any other line
// or area to the path writer.
std::unique_ptr<IGeodbGeometry> GeodbSpatialFeature::makeShapeWriter(uint32_t hostType, bool fromFeature)
{
    const uint32_t simplify = writerSettings_ ? writerSettings_->simplifyGeometry : 0;
    if (geometryType_ == esriGeometryMultiPatch && !fromFeature) {
        auto multipatch = std::make_unique<GeodbMultipatchGeometry>(log_, description_, writerSettings_);
        if (multipatch->setTargetGeometry(featureBuffer_))
            return nullptr;
        return multipatch;
    }
    if (geometryType_ == esriGeometryPoint) {
        auto point = std::make_unique<GeodbPointGeometry>(log_, description_);
        if (point->setTargetFeatureBuffer(featureBuffer_, geometryType_))
            return nullptr;
        return point;
    }
    if (geometryType_ == esriGeometryMultipoint || hostType == kORXFeatureAggregate ||
        hostType == kORXFeatureDonut) {
        auto compound =
            std::make_unique<GeodbCompoundGeometry>(log_, description_, simplify, writerSettings_);
        if (compound->setTargetFeatureBuffer(featureBuffer_, geometryType_))
            return nullptr;
        return compound;
    }
    auto path = std::make_unique<GeodbPathGeometry>(log_, description_, simplify, 0);
    if (path->setTargetFeatureBuffer(featureBuffer_, geometryType_))
        return nullptr;
    return path;
}

// The rows of a buffer that every row fills are points of a point class
// alike: their writer, and its point, are made once.
IGeodbGeometry* GeodbSpatialFeature::shapeWriterFor(IORXGeometry& geometry,
                                                    std::unique_ptr<IGeodbGeometry>& made)
{
    if (keptPointWriter_)
        return keptPointWriter_.get();
    made = makeShapeWriter(static_cast<uint32_t>(geometry.getTypeCode()), false);
    if (made && reusedBuffer_ && geometryType_ == esriGeometryPoint) {
        static_cast<GeodbPointGeometry*>(made.get())->reusePoint();
        keptPointWriter_ = std::move(made);
        return keptPointWriter_.get();
    }
    return made.get();
}

uint32_t GeodbSpatialFeature::writeGeometry(IORXGeometry& geometry, const std::string& name)
{
    std::unique_ptr<IGeodbGeometry> made;
    IGeodbGeometry* writer = shapeWriterFor(geometry, made);
    if (!writer) {
        logErrorWithLocation(log_, "Writing " + name + " shapes of this kind is not available yet.", __FILE__,
                             __LINE__);
        return 1;
    }
    if (writer->checkGeometry(geometry, tableNameText()) || writer->writeGeometryParts(geometry, name))
        return 1;
    return 0;
}

const std::string& GeodbSpatialFeature::keepShapeTypeName(const char* type)
{
    // Mostly the name of the row before: copied over it in place.
    const std::string_view name = type ? type : "";
    if (name.size() == shapeTypeName_.size())
        std::memcpy(shapeTypeName_.data(), name.data(), name.size());
    else
        shapeTypeName_.assign(name);
    return shapeTypeName_;
}

const IORXString& GeodbSpatialFeature::tableNameText()
{
    if (tableNameText_.view() != tableName_)
        tableNameText_.str() = tableName_;
    return tableNameText_;
}

uint32_t GeodbSpatialFeature::writeCurveGeometry(IORXFeature& feature)
{
    std::unique_ptr<IGeodbGeometry> writer = makeShapeWriter(feature.getGeometryType(), true);
    if (!writer) {
        logErrorWithLocation(log_,
                             std::string("Writing ") + feature.getFeatureType() +
                                 " shapes of this kind is not available yet.",
                             __FILE__, __LINE__);
        return 1;
    }
    if (writer->checkFeatureGeometry(feature, tableNameText()) || writer->writeFeatureGeometryParts(feature))
        return 1;
    return 0;
}

uint32_t GeodbSpatialFeature::writePointParts(IORXFeature& feature)
{
    if (writerSettings_ && writerSettings_->formatType == kFormatKnowledgeGraph) {
        const std::string key = int64ToString(kPointsNotWrittenToGraph);
        if (writerSettings_->firstReport(key))
            logNumberedMessage(log_, kORXWarning, kPointsNotWrittenToGraph);
        return 0;
    }
    IORXGeometry* geometry = feature.getGeometry();
    return geometry ? writeRowPerPoint(*geometry, feature.getFeatureType(), feature) : 0;
}

uint32_t GeodbSpatialFeature::writeRowPerPoint(IORXGeometry& geometry, const std::string& name,
                                               IORXFeature& feature)
{
    if (writerSettings_)
        logNumberedMessageOnce(writerSettings_->reportedWarnings, onceKey(tableName_, kRowPerPoint), log_,
                               kORXWarning, kRowPerPoint, tableName_);
    bool first = true;
    auto writeOne = [&](IORXGeometry& point) {
        com::Ptr<IRow> extra;
        if (!first && beginNextPointRow(extra))
            return 1u;
        first = false;
        if (writeGeometry(point, name) || GeodbNonSpatialFeature::writeFeature(feature)) {
            if (extra)
                (void)extra->Delete();  // the failure of the feature is what is reported
            return 1u;
        }
        return 0u;
    };
    if (geometry.castTo(kORXPoint))
        return writeOne(geometry);
    auto* aggregate = static_cast<IORXAggregate*>(geometry.castTo(kORXAggregate));
    if (!aggregate) {
        logNumberedMessage(log_, kORXWarning, kNotAPoint, tableName_);
        return 0;
    }
    // Each point becomes its own row: the feature object stores one row
    // per call, so the next point starts from a fresh buffer.
    for (unsigned i = 0; i < aggregate->partCount(); ++i) {
        IORXGeometry* part = aggregate->getPart(i);
        if (!part || !part->castTo(kORXPoint)) {
            logNumberedMessage(log_, kORXWarning, kNotAPoint, tableName_);
            return 0;
        }
        if (writeOne(*part))
            return 1;
    }
    return 0;
}

// Outside an insert cursor a row is an object of its own, stored where it
// is: every point after the first gets a new one, or each would overwrite
// the point before it.
uint32_t GeodbSpatialFeature::beginNextPointRow(com::Ptr<IRow>& created)
{
    if (!row_ || cursor_)
        return 0;
    com::Ptr<IFeatureClass> featureClass(table_);
    if (!featureClass)
        throw com::ComError(E_POINTER, nullptr);
    com::Ptr<IFeature> feature;
    const HRESULT hr = featureClass->CreateFeature(&feature);
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kFeatureNotCreated, tableName_,
                                  int64ToString(static_cast<int32_t>(hr)),
                                  getComErrorText(featureClass, IFeatureClass::iid));
    created = feature;
    return setRow(created);
}
