/*
 * Turns one table row at a time into host features. A row setter stores the row as a feature
 * buffer; setRowAndTable also inspects the shape at once and puts a matching converter in
 * converter_, while the other setters leave that to determineGeometryType. readFeature then takes
 * attributes from the row and geometry from the converter, and can run several times for one row
 * until finishRead sets done_. Shapes with non-linear segments fill attributeCache_ on the first
 * piece, and later pieces copy from it. endReadingRow clears this state between rows but may keep
 * a point reader.
 */
#include "dataset/geodbspatialfeature.h"

#include "geometry/geodbshaperefusal.h"

#include "core/comresult.h"
#include "core/status.h"
#include "geometry/geodbcompoundgeometry.h"
#include "core/geodbformattypes.h"
#include "core/geodbmessages.h"
#include "geometry/geodbpathgeometry.h"
#include "geometry/geodbmultipatchgeometry.h"
#include "geometry/geodbpointgeometry.h"

#include "core/geodbtypevisitor.h"
#include "core/geodbutilitycenter.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/readersettings.h"

#include "arcobjects/geodatabase.h"
#include "arcobjects/geometry.h"
#include "arcobjects/geometrycollections.h"
#include "arcobjects/geometryenums.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometryall.h"
#include "orx/iorxgeometrytools.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxsession.h"
#include "orx/orxpluginutil.h"

namespace {

// Callers chain these calls with ||, so the first attribute that is missing ends a rebuild before
// it has created anything.
bool readReal(const IORXFeature& feature, const char* name, double& value)
{
    return feature.getAttributeReal(name, value) != 0;
}

}  // namespace

GeodbSpatialFeature::GeodbSpatialFeature(IORXLogFile* log, GeodbReaderSettings* settings)
    : GeodbNonSpatialFeature(log, settings)
{
}

// A writer has no shape to inspect, so its geometry type comes from the dataset kind and is known
// before the first row.
GeodbSpatialFeature::GeodbSpatialFeature(IORXLogFile* log, const TableDescription& description,
                                         int32_t datasetKind, GeodbWriterSettings* settings)
    : GeodbNonSpatialFeature(log, description, settings),
      geometryType_(geometryTypeOfKind(datasetKind, esriGeometryAny))
{
}

GeodbSpatialFeature::~GeodbSpatialFeature()
{
    // The converter would go by itself, but attributeCache_ is a raw pointer that this object has
    // to give back.
    converter_.reset();
    destroyAttributeCache();
}

// The cache feature was created by the host session, so it is destroyed through the session and
// not with delete. The pointer is cleared in every case, because a non-null cache tells
// readAttributes that it is on a later piece of the same row.
void GeodbSpatialFeature::destroyAttributeCache()
{
    if (!attributeCache_)
        return;
    IORXSession* session = nullptr;
    if (!getUtilityService(log_, session) && session)
        session->destroyFeature(attributeCache_);
    attributeCache_ = nullptr;
}

void GeodbSpatialFeature::endReadingRow()
{
    GeodbNonSpatialFeature::endReadingRow();
    geometryType_ = 0;
    derivedInterface_ = nullptr;
    featureBuffer_ = nullptr;
    // A cache that outlived its row would put this row's attributes on the next one.
    destroyAttributeCache();
    // The point reader stays for the next row's point, without this one.
    if (pointReader_ && converter_.get() == pointReader_) {
        // pointReader_ is a second, non-owning pointer to the object in converter_. While the two
        // agree, only the source shape is let go and the reader itself survives.
        pointReader_->releaseSource();
    } else {
        // Any other converter belongs to this row alone. The alias is cleared with it so that it
        // cannot point at a destroyed object.
        converter_.reset();
        pointReader_ = nullptr;
    }
}

uint32_t GeodbSpatialFeature::setRowAndTable(com::Ptr<IRow> row, com::Ptr<ITable> table)
{
    // Set first, because determineGeometryType throws without a buffer, and copied before the row
    // is moved from below.
    featureBuffer_ = row;
    if (determineGeometryType())
        return 1;
    return failedAsOne(GeodbNonSpatialFeature::setRowAndTable(std::move(row), std::move(table)));
}

// Does not look at the shape: beginNextPointRow also comes through here while writing, with a new
// row that has no shape to read yet.
uint32_t GeodbSpatialFeature::setRow(com::Ptr<IRow> row)
{
    featureBuffer_ = row;
    return GeodbNonSpatialFeature::setRow(row);
}

uint32_t GeodbSpatialFeature::setRowBuffer(com::Ptr<IRowBuffer> buffer, com::Ptr<ICursor> cursor,
                                           com::Ptr<ITable> table)
{
    featureBuffer_ = buffer;
    keptPointWriter_.reset();  // it writes into the buffer before
    return GeodbNonSpatialFeature::setRowBuffer(buffer, cursor, table);
}

uint32_t GeodbSpatialFeature::setRowWithCursor(com::Ptr<IRow> row, com::Ptr<ICursor> cursor,
                                               com::Ptr<ITable> table)
{
    featureBuffer_ = row;
    return GeodbNonSpatialFeature::setRowWithCursor(row, cursor, table);
}

// Needs geometryType_ to be set already. Points are answered without asking for a part collection.
// For the rest the count decides: a polygon of one ring gives 1 and is single, an outer ring with
// a hole gives 2 and is multi-part. A count that cannot be read stays 0 and so also counts as
// multi-part.
bool GeodbSpatialFeature::isMultiPart(const com::Ptr<IGeometry>& shape)
{
    if (geometryType_ == esriGeometryPoint)
        return false;
    if (geometryType_ == esriGeometryMultiPatch)
        return true;
    com::Ptr<IGeometryCollection> parts(shape);
    LONG count = 0;
    noteComResult(parts->get_GeometryCount(&count), log_);
    return count != 1;
}

// Chooses the converter for the current row. A missing shape or an unreadable geometry type is no
// failure: the type becomes esriGeometryNull and the row is still read for its attributes.
// Coordinates that are not finite, or a converter that refuses the shape, do fail the row.
uint32_t GeodbSpatialFeature::determineGeometryType()
{
    if (!featureBuffer_)
        throw com::ComError(E_POINTER, nullptr);
    com::Ptr<IGeometry> shape;
    noteComResult(featureBuffer_->get_Shape(&shape), log_);
    if (!shape) {
        geometryType_ = esriGeometryNull;
        return 0;
    }
    // Tested before a converter is chosen, so that none is handed NaN or infinite coordinates.
    if (!hasOnlyFiniteVertices(shape)) {
        LONG oid = 0;
        // The object id serves only the message; it stays 0 if the buffer is not a row.
        if (com::Ptr<IRow> row = com::Ptr<IRow>(featureBuffer_))
            noteComResult(row->get_OID(&oid), log_);
        return logNumberedMessage(log_, kORXError, kShapeCoordinateNotReadable, tableName_,
                                  std::to_string(oid));
    }
    esriGeometryType type = esriGeometryNull;
    if (FAILED(shape->get_GeometryType(&type))) {
        logNumberedMessage(log_, kORXWarning, kGeometryTypeUnread, tableName_);
        geometryType_ = esriGeometryNull;
        return 0;
    }
    // Stored before the calls below, since isMultiPart and the reader factories use the member and
    // not the local value.
    geometryType_ = static_cast<int32_t>(type);
    uint32_t status = 0;
    if (geometryType_ == esriGeometryMultiPatch)
        status = createMultipatchReader(shape);
    else if (isMultiPart(shape))
        status = createCurveGeometryReader(shape);
    else
        status = createGeometryReader(shape);
    if (status)
        return 1;
    // A shape object can exist and still hold nothing. Treating it as null makes readFeature
    // report geodb_undefined and lets finishRead end the row after one feature.
    if (!converter_ || converter_->isEmpty())
        geometryType_ = esriGeometryNull;
    return 0;
}

uint32_t GeodbSpatialFeature::createGeometryReader(const com::Ptr<IGeometry>& shape)
{
    if (geometryType_ == esriGeometryPoint || geometryType_ == esriGeometryMultipoint) {
        // A run of point rows shares one reader. The second test makes sure that the reader is
        // still the one converter_ owns before it is used again.
        if (!pointReader_ || converter_.get() != pointReader_) {
            auto made = std::make_unique<GeodbPointGeometry>(log_, readerSettings_);
            pointReader_ = made.get();
            converter_ = std::move(made);
        }
        return failedAsOne(pointReader_->setSourceGeometry(shape, geometryType_));
    }
    auto path =
        std::make_unique<GeodbPathGeometry>(log_, readerSettings_->splitAtArcs, 0, 0, readerSettings_);
    GeodbPathGeometry& reader = *path;
    // The assignment that follows destroys a kept point reader, so its alias must go. The
    // reference taken above stays valid, because moving the unique_ptr does not move the object.
    pointReader_ = nullptr;
    converter_ = std::move(path);
    return failedAsOne(reader.setSourceGeometry(shape, geometryType_));
}

// Used according to the number of parts, not because the shape has curves: determineGeometryType
// comes here when isMultiPart is true.
uint32_t GeodbSpatialFeature::createCurveGeometryReader(const com::Ptr<IGeometry>& shape)
{
    auto compound =
        std::make_unique<GeodbCompoundGeometry>(log_, readerSettings_->splitAtArcs, 0, readerSettings_);
    GeodbCompoundGeometry& reader = *compound;
    pointReader_ = nullptr;
    converter_ = std::move(compound);
    return failedAsOne(reader.setSourceGeometry(shape, geometryType_));
}

uint32_t GeodbSpatialFeature::createMultipatchReader(const com::Ptr<IGeometry>& shape)
{
    auto multipatch = std::make_unique<GeodbMultipatchGeometry>(log_, readerSettings_);
    GeodbMultipatchGeometry& reader = *multipatch;
    pointReader_ = nullptr;
    converter_ = std::move(multipatch);
    return reader.setSourceGeometry(shape);
}

// An existing cache means the row itself was read for an earlier piece, so it is not read again.
uint32_t GeodbSpatialFeature::readAttributes(IORXFeature& feature)
{
    if (attributeCache_) {
        copyCachedRow(feature);
        return 0;
    }
    if (GeodbNonSpatialFeature::readFeature(feature))
        return 1;
    // Added before the row is cached, so that later pieces carry the dataset name too.
    if (!readerSettings_->featureDatasetName.empty())
        feature.setAttributeFromString("geodb_feature_dataset",
                                       ORXObsoleteStringImp(readerSettings_->featureDatasetName));
    // Only shapes with non-linear segments are cached. For others a further call would read the
    // row again.
    if (geometryType_ == esriGeometryNull || !converter_ || converter_->hasNonLinearSegments() == 0)
        return 0;
    return cacheRowAttributes(feature);
}

// Runs before readFeature adds the geometry, so the copy does not pick up the type, axes or angles
// that belong to the first piece alone.
uint32_t GeodbSpatialFeature::cacheRowAttributes(IORXFeature& feature)
{
    IORXSession* session = nullptr;
    if (getUtilityService(log_, session) || !session)
        return 1;
    attributeCache_ = session->createFeature();
    if (!attributeCache_)
        return 1;
    feature.copyAttributesTo(*attributeCache_);
    return 0;
}

// A later piece is a feature of the row's type with the row's attributes.
void GeodbSpatialFeature::copyCachedRow(IORXFeature& feature)
{
    feature.setFeatureType(tableName_.c_str());
    attributeCache_->copyAttributesTo(feature);
}

uint32_t GeodbSpatialFeature::readGeometry(IORXGeometry*& geometry, GeodbNameValueList& pairs)
{
    return failedAsOne(converter_->readGeometry(geometry, pairs));
}

uint32_t GeodbSpatialFeature::readGeometryIntoFeature(IORXFeature& feature)
{
    return converter_->readGeometryIntoFeature(feature);
}

// Until setGeometry is called the geometry belongs to this method. Attributes are taken from it
// first, and the visitor supplies the keyword that ends up in geodb_type.
uint32_t GeodbSpatialFeature::readRichGeometry(IORXFeature& feature)
{
    // Classic coordinates need no tools; geometry objects are made by them.
    if (!ORXPluginStatics::geometryTools())
        return reportNoGeometryTools(log_, tableName_);
    IORXGeometry* geometry = nullptr;
    GeodbNameValueList pairs;
    if (readGeometry(geometry, pairs))
        return 1;
    if (!geometry)
        return 1;
    GeodbTypeVisitor visitor(GeodbTypeVisitor::kUndefined);
    // The feature has not taken the geometry yet, so it has to be released here.
    if (geometry->acceptGeometryVisitorConst(visitor)) {
        if (ORXGeometryTools* tools = ORXPluginStatics::geometryTools())
            tools->releaseGeometry(geometry);
        return 1;
    }
    // Text, arcs and ellipses keep all the converter's pairs; other kinds keep just
    // geodb_feature_is_simple.
    const bool keepsPairs =
        geometry->isKind(kORXText) || geometry->isKind(kORXArc) || geometry->isKind(kORXEllipse);
    if (const auto* text = static_cast<const IORXText*>(geometry->castTo(kORXText))) {
        feature.setAttributeReal("geodb_text_angle", text->getRotation());
    } else if (const auto* arc = static_cast<const IORXArc*>(geometry->castTo(kORXArcWithAxes))) {
        double rotation = 0.0, primary = 0.0, secondary = 0.0, start = 0.0, sweep = 0.0;
        arc->getAxesAndAngles(rotation, primary, secondary, start, sweep);
        feature.setAttributeReal("geodb_rotation", rotation);
        feature.setAttributeReal("geodb_primary_axis", primary);
        feature.setAttributeReal("geodb_secondary_axis", secondary);
        feature.setAttributeReal("geodb_start_angle", start);
        feature.setAttributeReal("geodb_sweep_angle", sweep);
    } else if (const auto* ellipse = static_cast<const IORXEllipse*>(geometry->castTo(kORXEllipse))) {
        feature.setAttributeReal("geodb_rotation", ellipse->getRotation());
        feature.setAttributeReal("geodb_primary_axis", ellipse->getPrimaryAxis());
        feature.setAttributeReal("geodb_secondary_axis", ellipse->getSecondaryAxis());
    }
    feature.setGeometry(geometry);
    // The list is flat: name, value, name, value. With 5 entries the loop handles those at 0 and 2
    // and skips the name at 4, which has no value.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        if (keepsPairs || pairs[i] == "geodb_feature_is_simple")
            feature.setAttribute(pairs[i].c_str(), pairs[i + 1].c_str());
    }
    // Set after the pairs, so the visitor's keyword wins over a pair of the same name.
    feature.setAttribute("geodb_type", visitor.getKeyword().c_str());
    return 0;
}

// Attributes come first, because caching must see the feature before its geometry is added.
// Annotation takes the rich path even when the reader asks for classic geometry.
uint32_t GeodbSpatialFeature::readFeature(IORXFeature& feature)
{
    if (readAttributes(feature))
        return 1;
    // A relationship read from the row has no shape of its own.
    if (!readRelationship_) {
        if (geometryType_ == esriGeometryNull) {
            feature.setAttribute("geodb_type", "geodb_undefined");
        } else if (!readerSettings_->useRichGeometry && !isAnnotationFeature()) {
            if (readGeometryIntoFeature(feature))
                return 1;
            // Only lines and areas come with arcs and ellipses.
            if (geometryType_ != esriGeometryPoint && geometryType_ != esriGeometryMultipoint)
                rebuildClassicCurve(feature);
        } else if (readRichGeometry(feature)) {
            return 1;
        }
    }
    if (readerSettings_->mergeFeatureLinkedAnnos && readLinkedAnnotation(feature))
        return 1;
    logPieceOid(feature);
    return 0;
}

// Reads the id back from the finished feature, so a row that comes in three pieces logs the same
// id three times. Nothing is logged when the feature has no geodb_oid.
void GeodbSpatialFeature::logPieceOid(IORXFeature& feature)
{
    if (!readerSettings_->logOid)
        return;
    int32_t oid = 0;
    if (feature.getAttributeInt("geodb_oid", oid))
        logNumberedMessage(log_, kORXInform, kObjectIdOfPiece, int64ToString(oid));
}

// The answer is in done_, not in the return value, which is 0 either way. A row without geometry
// is done after one feature; otherwise the converter must have handed out its last piece.
uint32_t GeodbSpatialFeature::finishRead()
{
    if (geometryType_ != esriGeometryNull && converter_ && converter_->isExhausted() == 0)
        return 0;
    done_ = 1;
    return 0;
}

void GeodbSpatialFeature::rebuildClassicCurve(IORXFeature& feature)
{
    ORXObsoleteStringImp type;
    if (!feature.getAttribute("geodb_type", type))
        return;
    if (type.str() == "geodb_arc")
        rebuildArc(feature);
    else if (type.str() == "geodb_ellipse")
        rebuildEllipse(feature);
}

// Everything is read before the first point is created, so each early return leaves the classic
// feature as it was with nothing to release.
void GeodbSpatialFeature::rebuildArc(IORXFeature& feature)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    if (!tools)
        return;
    const int32_t dimension = feature.getDimension();
    double startX, startY, endX, endY, primary, secondary, rotation, startAngle, sweep;
    if (!readReal(feature, "geodb_arc_start_x", startX) || !readReal(feature, "geodb_arc_start_y", startY) ||
        !readReal(feature, "geodb_arc_end_x", endX) || !readReal(feature, "geodb_arc_end_y", endY) ||
        !readReal(feature, "geodb_primary_axis", primary) ||
        !readReal(feature, "geodb_secondary_axis", secondary) ||
        !readReal(feature, "geodb_rotation", rotation) ||
        !readReal(feature, "geodb_start_angle", startAngle) || !readReal(feature, "geodb_sweep_angle", sweep))
        return;
    // The arc's centre is the feature's first coordinate; its start and end come from attributes.
    double cx = 0.0, cy = 0.0, cz = 0.0;
    if (feature.getCoordinate3D(0, cx, cy, cz) != 0)
        return;
    IORXPoint* centre = nullptr;
    IORXPoint* start = nullptr;
    IORXPoint* end = nullptr;
    // A 3D arc needs both end heights as well; without them it stays classic.
    if (dimension == 3) {
        double startZ = 0.0, endZ = 0.0;
        if (!readReal(feature, "geodb_arc_start_z", startZ) || !readReal(feature, "geodb_arc_end_z", endZ))
            return;
        centre = tools->createPoint3D(cx, cy, cz);
        start = tools->createPoint3D(startX, startY, startZ);
        end = tools->createPoint3D(endX, endY, endZ);
    } else {
        centre = tools->createPoint2D(cx, cy);
        start = tools->createPoint2D(startX, startY);
        end = tools->createPoint2D(endX, endY);
    }
    IORXArc* arc = tools->createArc(centre, rotation, primary, secondary, startAngle, sweep, start, end);
    // The new arc takes over the three points. When none is made they still belong to this method
    // and are released here.
    if (!arc) {
        tools->releaseGeometry(centre);
        tools->releaseGeometry(start);
        tools->releaseGeometry(end);
        return;
    }
    feature.setGeometry(arc);
    feature.setAttribute("geodb_type", "geodb_arc");
    // The arc object now holds its end points, so the attributes that described them are removed.
    // Axes, rotation and angles stay on the feature.
    for (const char* name : {"geodb_arc_start_x", "geodb_arc_start_y", "geodb_arc_start_z", "geodb_arc_end_x",
                             "geodb_arc_end_y", "geodb_arc_end_z", "geodb_original_arc_direction"})
        feature.removeAttribute(name);
}

// Works like rebuildArc, but a full ellipse needs no end points or angles: the centre, two axes
// and the rotation are enough.
void GeodbSpatialFeature::rebuildEllipse(IORXFeature& feature)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    if (!tools)
        return;
    double primary, secondary, rotation;
    if (!readReal(feature, "geodb_primary_axis", primary) ||
        !readReal(feature, "geodb_secondary_axis", secondary) ||
        !readReal(feature, "geodb_rotation", rotation))
        return;
    double cx = 0.0, cy = 0.0, cz = 0.0;
    if (feature.getCoordinate3D(0, cx, cy, cz) != 0)
        return;
    // Any dimension other than 2 gives a 3D centre here, whereas rebuildArc treats any dimension
    // other than 3 as 2D.
    IORXPoint* centre =
        feature.getDimension() == 2 ? tools->createPoint2D(cx, cy) : tools->createPoint3D(cx, cy, cz);
    IORXEllipse* ellipse = tools->createEllipse(centre, primary, secondary, rotation, 0);
    // As with arcs, the centre is released here only if no ellipse took it over.
    if (!ellipse) {
        tools->releaseGeometry(centre);
        return;
    }
    feature.setGeometry(ellipse);
    feature.setAttribute("geodb_type", "geodb_ellipse");
}

// readLinkedAnnotation: dataset/geodblinkedannotation.cpp.
