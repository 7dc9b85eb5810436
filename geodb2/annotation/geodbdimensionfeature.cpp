/*
 * Turns a geodatabase dimension row into feature attributes. setRowAndTable has to succeed first,
 * because it fills dimension_, which the other read methods dereference. determineGeometryType
 * takes the row's geometry type from the dimension line point and leaves it in geometryType_.
 * readFeature lets the base class read the row, then uses that type to decide whether
 * readDimensionAttributes adds the style, lengths, display flags, angles and four points of the
 * dimension.
 */
#include "annotation/geodbdimensionfeature.h"

#include "arcobjects/geometryenums.h"
#include "core/comresult.h"
#include "core/geodbmessages.h"
#include "core/geodbfieldtypes.h"
#include "core/numberedmessages.h"
#include "core/status.h"

#include "arcobjects/dimension.h"
#include "arcobjects/row.h"
#include "arcobjects/table.h"
#include "orx/iorxfeature.h"
#include "orx/iorxlogfile.h"

#include <string>

GeodbDimensionFeature::GeodbDimensionFeature(IORXLogFile* log, GeodbReaderSettings* settings)
    : GeodbSpatialFeature(log, settings)
{
}

GeodbDimensionFeature::~GeodbDimensionFeature() = default;

uint32_t GeodbDimensionFeature::setRowAndTable(com::Ptr<IRow> row, com::Ptr<ITable> table)
{
    // A failed query other than a missing interface throws.
    dimension_ = com::Ptr<IDimensionFeature>(row);
    // Null here means the row lacks the dimension interface; the base class is then not given the
    // row or table. On success dimension_ is in place before the base method runs.
    if (!dimension_)
        return logNumberedMessage(log_, kORXError, kRowIsNoAnnotationOrDimension, "DimensionFeature");
    return failedAsOne(GeodbSpatialFeature::setRowAndTable(row, table));
}

uint32_t GeodbDimensionFeature::determineGeometryType()
{
    com::Ptr<IDimensionShape> shape;
    noteComResult(dimension_->get_DimensionShape(&shape), log_);
    com::Ptr<IPoint> point;
    noteComResult(shape->get_DimensionLinePoint(&point), log_);
    com::Ptr<IGeometry> geometry(point);
    esriGeometryType type = esriGeometryNull;
    // An unreadable type is only a warning: the method still returns 0, and the null type makes
    // readFeature skip the dimension attributes.
    if (!geometry || FAILED(geometry->get_GeometryType(&type))) {
        logNumberedMessage(log_, kORXWarning, kGeometryTypeUnread, tableName_);
        geometryType_ = esriGeometryNull;
        return 0;
    }
    geometryType_ = static_cast<int32_t>(type);
    return createGeometryReader(geometry);
}

uint32_t GeodbDimensionFeature::readFeature(IORXFeature& feature)
{
    if (GeodbSpatialFeature::readFeature(feature))
        return 1;
    // Such a row still counts as read, but keeps only what the base class put in the feature.
    if (geometryType_ == esriGeometryNull)
        return 0;
    return readDimensionAttributes(feature);
}

void GeodbDimensionFeature::readPoint(IORXFeature& feature, IPoint* point, const char* prefix,
                                      bool emptyGivesZero)
{
    if (!point)
        throw com::ComError(E_POINTER, nullptr);
    double x = 0.0, y = 0.0, z = 0.0;
    VARIANT_BOOL empty = VARIANT_FALSE;
    // Emptiness is queried only on request; otherwise the flag stays false and the coordinates are
    // always queried. An empty point with the flag set is written as 0, 0, 0.
    if (emptyGivesZero)
        noteComResult(point->get_IsEmpty(&empty), log_);
    if (!empty) {
        noteComResult(point->QueryCoords(&x, &y), log_);
        com::Ptr<IZAware> aware;
        VARIANT_BOOL zAware = VARIANT_FALSE;
        // Z is fetched only from a point that reports itself Z aware; any other still gets a _z
        // attribute, with the value 0.
        if (SUCCEEDED(point->QueryInterface(IID_IZAware, reinterpret_cast<void**>(&aware))) && aware &&
            SUCCEEDED(aware->get_ZAware(&zAware)) && zAware)
            noteComResult(point->get_Z(&z), log_);
    }
    const std::string name(prefix);
    feature.setAttributeReal((name + "_x").c_str(), x);
    feature.setAttributeReal((name + "_y").c_str(), y);
    feature.setAttributeReal((name + "_z").c_str(), z);
}

uint32_t GeodbDimensionFeature::readDimensionAttributes(IORXFeature& feature)
{
    // The getters' results are not tested: each value starts at zero.
    LONG styleId = 0, type = 0, lineDisplay = 0, extensionDisplay = 0, markerDisplay = 0;
    double length = 0.0, customLength = 0.0;
    VARIANT_BOOL useCustom = VARIANT_FALSE;
    static_cast<void>(dimension_->get_StyleID(&styleId));
    static_cast<void>(dimension_->get_Length(&length));
    static_cast<void>(dimension_->get_CustomLength(&customLength));
    static_cast<void>(dimension_->get_UseCustomLength(&useCustom));
    static_cast<void>(dimension_->get_DimensionType(&type));
    feature.setAttributeInt("geodb_dim_style_id", styleId);
    feature.setAttributeReal("geodb_dim_length", length);
    feature.setAttributeReal("geodb_dim_custom_length", customLength);
    // VARIANT_TRUE is -1, not 1, hence the comparison with VARIANT_FALSE.
    feature.setAttribute("geodb_dim_using_custom_length", boolText(useCustom != VARIANT_FALSE).c_str());
    // Only the low byte is kept, so 258 would be stored as 2; the three display values below are
    // narrowed the same way.
    feature.setAttributeUInt8("geodb_dim_type", static_cast<uint8_t>(type & 0xFF));
    static_cast<void>(dimension_->get_DimensionLineDisplay(&lineDisplay));
    static_cast<void>(dimension_->get_ExtensionLineDisplay(&extensionDisplay));
    static_cast<void>(dimension_->get_MarkerDisplay(&markerDisplay));
    feature.setAttributeUInt8("geodb_dim_line_display", static_cast<uint8_t>(lineDisplay & 0xFF));
    feature.setAttributeUInt8("geodb_dim_extn_line_display", static_cast<uint8_t>(extensionDisplay & 0xFF));
    feature.setAttributeUInt8("geodb_dim_marker_display", static_cast<uint8_t>(markerDisplay & 0xFF));

    com::Ptr<IDimensionShape> shape;
    noteComResult(dimension_->get_DimensionShape(&shape), log_);
    // The attributes set above stay in the feature when this throws.
    if (!shape)
        throw com::ComError(E_POINTER, nullptr);
    double textAngle = 0.0, extensionAngle = 0.0;
    static_cast<void>(shape->get_TextAngle(&textAngle));
    static_cast<void>(shape->get_ExtensionLineAngle(&extensionAngle));
    feature.setAttributeReal("geodb_dim_text_angle", textAngle);
    feature.setAttributeReal("geodb_dim_extn_line_angle", extensionAngle);
    com::Ptr<IPoint> text, begin, end, line;
    noteComResult(shape->get_TextPoint(&text), log_);
    noteComResult(shape->get_BeginDimensionPoint(&begin), log_);
    noteComResult(shape->get_EndDimensionPoint(&end), log_);
    noteComResult(shape->get_DimensionLinePoint(&line), log_);
    // Only the text point may be empty and fall back to zeros. The prefix yields geodb_dim_text_x,
    // _y and _z.
    readPoint(feature, text, "geodb_dim_text", true);
    readPoint(feature, begin, "geodb_dim_begin_dimension", false);
    readPoint(feature, end, "geodb_dim_end_dimension", false);
    readPoint(feature, line, "geodb_dim_line", false);
    // Reached only once the four points are written, since readPoint throws on a null one.
    feature.setAttribute("geodb_type", "geodb_dimension");
    return 0;
}
