/*
 * Answers the schema and geometry keyword questions for both annotation kinds, and works out the
 * text scale that writing needs. The shared base takes the plain feature class schema and adds the
 * declarations of the table that annotationSchema() returns, so here the two kinds differ in that
 * table, the keyword and the dataset kind. For classic annotation, prepareForWriting leaves its
 * result in the description, where the features written afterwards read it, so it has to run
 * before them.
 */
#include "annotation/geodbannotationfeatureclass.h"

#include "core/comresult.h"
#include "core/geodbformattypes.h"
#include "core/geodbkeywordtables.h"
#include "core/geodbmessages.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/smallstrings.h"
#include "core/status.h"

#include "core/geodbspatialreference.h"

#include "arcobjects/annotation.h"
#include "arcobjects/dataset.h"
#include "arcobjects/spatialreference.h"
#include "arcobjects/table.h"
#include "orx/iorxfeature.h"

#include <string>
#include <utility>

namespace {

using Declaration = std::pair<const char*, const char*>;

// The names stand here without the geometry-attribute prefix, which getSchema puts in front of
// each one. An attribute added here is therefore declared for the classic kind without any other
// change in this class.
constexpr Declaration kClassicSchema[] = {{"geodb_text_angle", "double"},
                                          {"geodb_text_string", "char(254)"},
                                          {"geodb_text_size", "double"},
                                          {"geodb_text_color", "char(254)"},
                                          {"geodb_text_ref_scale", "double"},
                                          {"geodb_text_scale", "boolean"},
                                          {"geodb_color", "char(50)"},
                                          {"geodb_right_to_left", "boolean"},
                                          {"geodb_font_name", "char(254)"},
                                          {"geodb_font_bold", "boolean"},
                                          {"geodb_font_italic", "boolean"},
                                          {"geodb_font_underline", "boolean"},
                                          {"geodb_font_strikethrough", "boolean"},
                                          {"geodb_font_weight", "smallint"},
                                          {"geodb_font_charset", "smallint"},
                                          {"geodb_h_align", "char(50)"},
                                          {"geodb_v_align", "char(50)"},
                                          {"geodb_text_line_spacing", "double"},
                                          {"geodb_text_break_char", "integer"},
                                          {"geodb_text_clip", "boolean"},
                                          {"geodb_text_x_offset", "double"},
                                          {"geodb_text_y_offset", "double"},
                                          {"geodb_linked_feature_id", "integer"},
                                          {"geodb_font_size", "double"},
                                          {"geodb_text_string_with_format_tags", "char(254)"},
                                          {"geodb_text_part_count", "integer"}};

constexpr Declaration kProSchema[] = {
    {"geodb_text_angle", "double"},          {"geodb_text_flip_angle", "double"},
    {"geodb_text_string", "char(254)"},      {"geodb_text_size", "double"},
    {"geodb_text_color", "char(254)"},       {"geodb_linked_feature_id", "integer"},
    {"geodb_anno_class_id", "integer"},      {"geodb_symbol_id", "integer"},
    {"geodb_text_x_offset", "double"},       {"geodb_text_y_offset", "double"},
    {"geodb_text_ref_scale", "double"},      {"geodb_text_point_scale_factor", "double"},
    {"geodb_right_to_left", "boolean"},      {"geodb_color", "char(50)"},
    {"geodb_h_align", "char(50)"},           {"geodb_v_align", "char(50)"},
    {"geodb_font_name", "char(254)"},        {"geodb_font_bold", "boolean"},
    {"geodb_font_italic", "boolean"},        {"geodb_font_underline", "boolean"},
    {"geodb_font_strikethrough", "boolean"}, {"geodb_text_line_spacing", "double"},
    {"geodb_text_char_spacing", "double"},   {"geodb_text_character_width", "double"},
    {"geodb_text_word_spacing", "double"}};

// Compared without regard to case in getSchema, so the spelling here need not match the case in
// which a table stores the field.
constexpr const char* kElementField = "Element";
constexpr double kMetresPerInch = 0.0254;
constexpr double kPointsPerInch = 72.0;

}  // namespace

uint32_t GeodbAnnotationKindClass::getSchema(IORXFeature& feature, bool& ready)
{
    // The base class has to fill the feature first, because the loop at the end removes a field
    // that the base has put there.
    if (GeodbFeatureClass::getSchema(feature, ready))
        return 1;
    // The first classic entry, for example, is declared as "orx_geomattr{0}.geodb_text_angle" with
    // the type "double".
    for (const Declaration& attribute : annotationSchema().attributes)
        feature.setAttribute((std::string("orx_geomattr{0}.") + attribute.first).c_str(), attribute.second);
    // The names are gathered into a list of their own, so taking an attribute off the feature does
    // not shift the indexes being walked.
    ORXObsoleteStringArrayImp names;
    feature.getAttributeNames(names);
    const std::string element(kElementField);
    for (uint32_t i = 0; i < names.count(); ++i) {
        const std::string name(names.getElementText(i));
        // A result of 0 means equal, as with strcmp. The lengths are compared first because the
        // comparison covers just the given number of characters: "ELEMENT" is removed, while
        // "ElementID" would match on its first seven and must stay.
        if (name.size() == element.size() &&
            equalsIgnoreCase(name.c_str(), element.c_str(), element.size()) == 0)
            feature.removeAttribute(name.c_str());
    }
    return 0;
}

uint32_t GeodbAnnotationKindClass::getGeometryKeyword(std::string& keyword, bool& supported)
{
    keyword = annotationSchema().geometryKeyword;
    supported = true;
    return 0;
}

GeodbAnnotationFeatureClass::GeodbAnnotationFeatureClass(const IORXString& tableName, IORXLogFile* log,
                                                         const IORXString& whereClause,
                                                         GeodbReaderSettings* settings, int32_t datasetKind)
    : GeodbAnnotationKindClass(tableName, log, datasetKind, whereClause, settings)
{
}

const GeodbAnnotationKindClass::AnnotationSchema& GeodbAnnotationFeatureClass::annotationSchema() const
{
    // The object is static, so the returned reference stays valid after the call, and its span
    // points at a table that lives as long as the program.
    static constexpr AnnotationSchema kClassic{kClassicSchema, "geodb_annotation"};
    return kClassic;
}

// Typographic points one map unit covers at the class's reference scale,
// from the class as stored: its extension's scale (0 counts as 1), and the
// metres of its coordinates' unit, or of the scale's own units where the
// coordinates have none.
uint32_t GeodbAnnotationFeatureClass::prepareForWriting()
{
    // The constructor asks the object for IClass, so a null here means the class is not open or
    // does not offer that interface.
    com::Ptr<IClass> objectClass(featureClass_);
    if (!objectClass)
        throw com::ComError(E_POINTER);
    com::Ptr<IUnknown> extension;
    noteComResult(objectClass->get_Extension(&extension), log_);
    com::Ptr<IAnnoClass> annotation(extension);
    // Without the annotation extension there is no reference scale to work from, so writing stops
    // here with a numbered error that becomes the status.
    if (!annotation)
        return logNumberedMessage(log_, kORXError, kNoAnnotationClassExtension, tableName_.str());
    double scale = 0.0;
    noteComResult(annotation->get_ReferenceScale(&scale), log_);
    // The scale is a divisor below, so a 0 left as it is would make the result infinite.
    if (scale == 0.0)
        scale = 1.0;
    com::Ptr<ISpatialReference> reference;
    if (com::Ptr<IGeoDataset> geo(featureClass_); geo)
        noteComResult(geo->get_SpatialReference(&reference), log_);
    double metres = 1.0;
    // A class with no spatial reference at all does not pass this test either. It takes the else
    // branch, where the wrapper is given the null reference.
    if (com::Ptr<IUnknownCoordinateSystem>(reference)) {
        LONG units = 0;
        noteComResult(annotation->get_ReferenceScaleUnits(&units), log_);
        metres = unitToMetres(units);
    } else {
        GeodbSpatialReference wrapped;
        wrapped.setSpatialReference(reference);
        metres = wrapped.metresPerUnit();
    }
    // This equals metres * 72 / 0.0254 / scale. With metres as map units and a scale of 1000 it
    // gives 2834.65 / 1000, about 2.835 points per map unit; with feet (0.3048 m) it gives 864 /
    // 1000 = 0.864.
    description_.pointsPerMapUnit = 1.0 / ((1.0 / metres) * kMetresPerInch * (1.0 / kPointsPerInch)) / scale;
    return failedAsOne(GeodbFeatureClass::prepareForWriting());
}

GeodbProAnnoFeatureClass::GeodbProAnnoFeatureClass(const IORXString& tableName, IORXLogFile* log,
                                                   const IORXString& whereClause,
                                                   GeodbReaderSettings* settings)
    : GeodbAnnotationKindClass(tableName, log, kKindProAnnotation, whereClause, settings)
{
}

const GeodbAnnotationKindClass::AnnotationSchema& GeodbProAnnoFeatureClass::annotationSchema() const
{
    // Static for the same reason as the classic schema: callers keep a reference to it.
    static constexpr AnnotationSchema kPro{kProSchema, "geodb_pro_annotation"};
    return kPro;
}
