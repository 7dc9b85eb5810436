// The writing side of GeodbDimensionFeature: the geodb_dim_ attributes of a
// host feature become the properties of the row's dimension feature and a
// new dimension shape; the host feature's own geometry is not written.
#include "annotation/geodbdimensionfeature.h"
#include "annotation/geodbannotationproperty.h"

#include "arcobjects/fdoerrors.h"
#include "core/geodbfieldtypes.h"
#include "core/geodbformattypes.h"
#include "core/geodbmessages.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/status.h"
#include "dataset/geodbesriobjects.h"
#include "core/tabledescription.h"

#include "arcobjects/dimension.h"
#include "arcobjects/geometryfactory.h"
#include "arcobjects/row.h"
#include "orx/iorxfeature.h"

#include <string>

namespace {

// Ninety degrees in radians. It is the extension line angle of a feature that gives none, which
// sets the extension lines square to the dimension line.
constexpr double kRightAngle = 1.5707963267948966;

}  // namespace

// hasZ_ is taken from the table and not from the feature, so all points built by
// pointFromAttributes() follow the class in having a Z or not.
GeodbDimensionFeature::GeodbDimensionFeature(IORXLogFile* log, const TableDescription& description,
                                             GeodbWriterSettings* settings)
    : GeodbSpatialFeature(log, description, kKindDimension, settings), hasZ_(description.hasZ)
{
}

// Reports success without touching the geometry, so that a caller checking the status goes on. The
// row's shape comes from writeDimensionShape() instead.
uint32_t GeodbDimensionFeature::writeGeometry(IORXGeometry&, const std::string&)
{
    return 0;
}

// Curves are passed over in the same way as in writeGeometry().
uint32_t GeodbDimensionFeature::writeCurveGeometry(IORXFeature&)
{
    return 0;
}

// Sets the dimension's properties and shape first, then removes the attributes that would
// overwrite them, and only then lets the remaining attributes be written. The caller's feature is
// changed by the removal.
uint32_t GeodbDimensionFeature::writeFeature(IORXFeature& feature)
{
    // A direct insert writes into a row, a buffered one into a row buffer.
    dimension_ = rowBuffer_ ? com::Ptr<IDimensionFeature>(rowBuffer_) : com::Ptr<IDimensionFeature>(row_);
    // The properties must come first, because writeDimensionProperties() is where a missing
    // dimension_ is caught. The first failure ends the row before its ordinary attributes are
    // written.
    if (writeDimensionProperties(feature) || writeDimensionShape(feature))
        return 1;
    // The dimension's own fields hold what was just set: attributes of the
    // same names (a copied row's field values) must not override it.
    for (const DimensionFieldSpec& field : kDimensionFields) {
        // Each UTF-16 unit is narrowed to one char, which is right only for ASCII, so the names in
        // kDimensionFields must stay within it.
        const std::u16string name(field.name);
        feature.removeAttribute(std::string(name.begin(), name.end()).c_str());
    }
    // Goes past the direct base GeodbSpatialFeature, since the shape is already set and only plain
    // attributes are left to write.
    return failedAsOne(GeodbNonSpatialFeature::writeFeature(feature));
}

uint32_t GeodbDimensionFeature::writeDimensionProperties(IORXFeature& feature)
{
    int32_t styleId = 0;
    // The style is the one attribute a feature must have; the others below have defaults or are
    // left alone. A result of 1 means that the attribute was found.
    if (feature.getAttributeInt32("geodb_dim_style_id", styleId) != 1)
        return logNumberedMessage(log_, kORXError, kDimensionAttributeMissing, "geodb_dim_style_id",
                                  tableName_);
    if (!dimension_)
        throw com::ComError(E_POINTER);
    if (HRESULT hr = dimension_->put_StyleID(styleId); FAILED(hr)) {
        // An invalid argument is taken to mean that the class has no style of this id, so the
        // message names the id instead of giving the general property error.
        if (hr == E_INVALIDARG)
            return logNumberedMessage(log_, kORXError, kDimensionStyleUnknown, int64ToString(styleId),
                                      tableName_);
        return reportFeaturePropertyError("StyleID", hr);
    }
    int32_t type = 0;
    (void)feature.getAttributeInt32("geodb_dim_type", type);  // absent: 0
    if (HRESULT hr = dimension_->put_DimensionType(type); FAILED(hr))
        return reportFeaturePropertyError("DimensionType", hr);
    ORXObsoleteStringImp useCustom("false");
    (void)feature.getAttribute("geodb_dim_using_custom_length", useCustom);  // absent: false
    if (HRESULT hr = dimension_->put_UseCustomLength(textToVariantBoolValue(useCustom.str())); FAILED(hr))
        return reportFeaturePropertyError("UseCustomLength", hr);
    // Written even when UseCustomLength is false, so a row being updated does not keep an older
    // length.
    double customLength = 0.0;
    (void)feature.getAttributeReal64("geodb_dim_custom_length", customLength);  // absent: 0
    if (HRESULT hr = dimension_->put_CustomLength(customLength); FAILED(hr))
        return reportFeaturePropertyError("CustomLength", hr);
    // The displays are set only when given: the row keeps its own otherwise.
    const AttributeProperty<IDimensionFeature, LONG> displays[] = {
        {"geodb_dim_line_display", "DimensionLineDisplay", &IDimensionFeature::put_DimensionLineDisplay},
        {"geodb_dim_extn_line_display", "ExtensionLineDisplay", &IDimensionFeature::put_ExtensionLineDisplay},
        {"geodb_dim_marker_display", "MarkerDisplay", &IDimensionFeature::put_MarkerDisplay}};
    for (const auto& display : displays) {
        int32_t value = 0;
        // Skipping differs from the defaults used above: a 0 written here would replace the
        // display setting that the row already has.
        if (feature.getAttributeInt32(display.attribute, value) != 1)
            continue;
        if (HRESULT hr = ((*dimension_).*display.put)(value); FAILED(hr))
            return reportFeaturePropertyError(display.property, hr);
    }
    return 0;
}

// The coordinates go both ways: they come in as fallback values and go out as the ones used, ready
// for the next point. The prefix "geodb_dim_line" makes it read geodb_dim_line_x, geodb_dim_line_y
// and geodb_dim_line_z. With emptyAtOrigin false, a point at the origin is kept as a real point.
com::Ptr<IPoint> GeodbDimensionFeature::pointFromAttributes(IORXFeature& feature, const char* prefix,
                                                            double& x, double& y, double& z,
                                                            bool emptyAtOrigin)
{
    com::Ptr<IPoint> point = makeEsriObject<IPoint>(CLSID_Point);
    if (!point)
        throw com::ComError(E_POINTER);
    const std::string name(prefix);
    (void)feature.getAttributeReal64((name + "_x").c_str(), x);  // absent: keeps the value held
    (void)feature.getAttributeReal64((name + "_y").c_str(), y);
    (void)feature.getAttributeReal64((name + "_z").c_str(), z);
    // Exactly zero everywhere is how reading gives an empty text point.
    if (emptyAtOrigin && x == 0.0 && y == 0.0 && z == 0.0) {
        (void)point->SetEmpty();  // a new point takes emptiness
        return point;
    }
    (void)point->PutCoords(x, y);  // a new point takes any coordinates
    // Z awareness is switched on before the value is put, since a point that is not Z-aware does
    // not count its Z. Without hasZ_ the Z read above still matters for the origin test: 0, 0, 5
    // gives a point at 0, 0 and not an empty one.
    if (hasZ_) {
        com::Ptr<IZAware> aware(point);
        if (!aware)
            throw com::ComError(E_POINTER);
        (void)aware->put_ZAware(VARIANT_TRUE);  // as above
        (void)point->put_Z(z);
    }
    return point;
}

// Builds the whole shape first and hands it to the dimension in one call at the end. It uses
// dimension_ without a test, so writeDimensionProperties() has to have succeeded before.
uint32_t GeodbDimensionFeature::writeDimensionShape(IORXFeature& feature)
{
    com::Ptr<IDimensionShape> shape = makeEsriObject<IDimensionShape>(CLSID_DimensionShape);
    if (!shape)
        throw com::ComError(E_POINTER);
    // One set of coordinates for the three points, so that an absent end
    // coordinate repeats the begin's and an absent line coordinate the end's.
    double x = 0.0, y = 0.0, z = 0.0;
    // The order of the entries is what makes the fallback work. With a begin of 10, 20 and an end
    // giving only x = 30, the end becomes 30, 20, and a line point without attributes becomes 30,
    // 20 as well.
    const AttributeProperty<IDimensionShape, IPoint*> corners[] = {
        {"geodb_dim_begin_dimension", "BeginDimensionPoint", &IDimensionShape::put_BeginDimensionPoint},
        {"geodb_dim_end_dimension", "EndDimensionPoint", &IDimensionShape::put_EndDimensionPoint},
        {"geodb_dim_line", "DimensionLinePoint", &IDimensionShape::put_DimensionLinePoint}};
    for (const auto& corner : corners) {
        com::Ptr<IPoint> point = pointFromAttributes(feature, corner.attribute, x, y, z, false);
        if (HRESULT hr = ((*shape).*corner.put)(point); FAILED(hr))
            return reportShapePropertyError(corner.property, hr, shape);
    }
    // The text point must not inherit from the line point. After the reset, a feature without text
    // coordinates arrives at 0, 0, 0 and gets an empty point.
    x = y = z = 0.0;
    com::Ptr<IPoint> text = pointFromAttributes(feature, "geodb_dim_text", x, y, z, true);
    if (HRESULT hr = shape->put_TextPoint(text); FAILED(hr))
        return reportShapePropertyError("TextPoint", hr, shape);
    // The starting values are the defaults, since a missing attribute leaves its variable alone.
    double extensionAngle = kRightAngle, textAngle = 0.0;
    (void)feature.getAttributeReal64("geodb_dim_extn_line_angle", extensionAngle);
    (void)feature.getAttributeReal64("geodb_dim_text_angle", textAngle);
    if (HRESULT hr = shape->put_ExtensionLineAngle(extensionAngle); FAILED(hr))
        return reportShapePropertyError("ExtensionLineAngle", hr, shape);
    if (HRESULT hr = shape->put_TextAngle(textAngle); FAILED(hr))
        return reportShapePropertyError("TextAngle", hr, shape);
    // The dimension judges the shape only now, when all its parts are there, so problems between
    // the points show up in this result and not in the calls above.
    const HRESULT hr = dimension_->put_DimensionShape(shape);
    if (SUCCEEDED(hr))
        return 0;
    // An incomplete or invalid shape comes from the feature's data, so both get a message of their
    // own; other codes are reported as a property failure.
    if (hr == fdo::E_DIMENSION_SHAPE_INCOMPLETE)
        return logNumberedMessage(log_, kORXError, kDimensionShapeIncomplete, tableName_);
    if (hr == fdo::E_DIMENSION_SHAPE_INVALID)
        return logNumberedMessage(log_, kORXError, kDimensionShapeInvalid, tableName_);
    return reportFeaturePropertyError("DimensionShape", hr);
}

// For failures of the row's dimension object. Those of the shape go through the function below,
// because the error text is fetched by object and interface.
uint32_t GeodbDimensionFeature::reportFeaturePropertyError(const char* property, HRESULT hr)
{
    return reportAnnotationProperty(log_, "set", property, "IDimensionFeature", "dimension feature class",
                                    tableName_, hr, getComErrorTextOf(dimension_, IDimensionFeature::iid));
}

uint32_t GeodbDimensionFeature::reportShapePropertyError(const char* property, HRESULT hr,
                                                         IDimensionShape* shape)
{
    return reportAnnotationProperty(log_, "set", property, "IDimensionShape", "dimension feature class",
                                    tableName_, hr, getComErrorTextOf(shape, IDimensionShape::iid));
}
