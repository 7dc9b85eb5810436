// The writing side of GeodbAnnotationFeature: a host text (or a point with
// the text in attributes) becomes a text element with its own text symbol,
// anchored at the text's location and turned by its rotation, and is handed
// to the row's annotation interfaces before the row is stored.
#include "annotation/geodbannotationcolors.h"
#include "annotation/geodbannotationfeature.h"
#include "annotation/geodbtextplacer.h"

#include "dataset/geodbesriobjects.h"
#include "core/geodbmessages.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/geodbformattypes.h"
#include "core/orxobsoletestringimp.h"
#include "core/superstring.h"

#include "arcobjects/annotation.h"
#include "arcobjects/dataset.h"
#include "arcobjects/geometryfactory.h"
#include "arcobjects/row.h"
#include "arcobjects/table.h"
#include "com/bstr.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometryall.h"
#include "orx/iorxgeometrytools.h"
#include "orx/orxpluginutil.h"

#include <algorithm>
#include <string_view>

namespace {

const char* const kUtf16 = "utf-16le";
constexpr double kDefaultTextPoints = 10.0;
constexpr LONG kPlaced = 0;
constexpr LONG kUnplaced = 1;

std::string textAttribute(const IORXFeature& feature, const char* name, const char* fallback = "")
{
    ORXObsoleteStringImp value;
    return feature.getAttribute(name, value) ? value.str() : std::string(fallback);
}

std::u16string fromUtf16Bytes(const std::string& bytes)
{
    std::u16string text(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return text;
}

// Alignment words as reading writes them; an unknown word keeps `fallback`.
LONG alignmentCode(const std::string& word, std::initializer_list<std::string_view> words, LONG fallback)
{
    LONG code = 0;
    for (std::string_view known : words) {
        if (word.size() == known.size() &&
            std::equal(word.begin(), word.end(), known.begin(),
                       [](char a, char b) { return (a | 0x20) == (b | 0x20); }))
            return code;
        ++code;
    }
    return fallback;
}

}  // namespace

GeodbAnnotationFeature::GeodbAnnotationFeature(IORXLogFile* log, const TableDescription& description,
                                               GeodbWriterSettings* settings)
    : GeodbSpatialFeature(log, description, kKindAnnotation, settings), display_(log, nullptr)
{
}

double GeodbAnnotationFeature::pointsPerMapUnit() const
{
    return 1.0 / display_.toMapUnits(1.0);
}

uint32_t GeodbAnnotationFeature::reportPropertyError(const char* property, const char* interfaceName,
                                                     HRESULT hr)
{
    return logNumberedMessage(log_, kORXError, kAnnotationPropertyNotSet, "set", property, interfaceName,
                              "annotation feature class", tableName_, int64ToString(static_cast<int32_t>(hr)),
                              getComErrorTextOf(annotationFeature_, IRowBuffer::iid));
}

uint32_t GeodbAnnotationFeature::writeFeature(IORXFeature& feature)
{
    // A direct insert writes into a row, a buffered one into a row buffer.
    annotationFeature_ =
        rowBuffer_ ? com::Ptr<IAnnotationFeature>(rowBuffer_) : com::Ptr<IAnnotationFeature>(row_);
    if (display_.initialize(com::Ptr<IDataset>(table_)))
        return 1;
    if (!annotationFeature_) {
        GEODB_LOG_NULL_POINTER(log_);
        return 1;
    }
    IORXGeometry* geometry = feature.getGeometry();
    if (!geometry || !geometry->isKind(kORXText)) {
        const std::string type = textAttribute(feature, "geodb_type");
        if (geometry && geometry->isKind(kORXPoint) && type != "geodb_annotation" &&
            type != "geodb_pro_annotation" && type != "geodb_arc" && type != "geodb_ellipse")
            feature.setAttribute("geodb_type", "geodb_annotation");
    }
    if (writeAnnotationElement(feature))
        return 1;
    // The element carries the geometry; the row's shape follows from it.
    const uint32_t placed = geometry && geometry->isKind(kORXText)
                                ? writeGeometry(*geometry, feature.getFeatureType())
                                : writeCurveGeometry(feature);
    if (placed)
        return 1;
    return GeodbNonSpatialFeature::writeFeature(feature) ? 1 : 0;
}

uint32_t GeodbAnnotationFeature::getTextString(IORXFeature& feature, std::u16string& text)
{
    ORXObsoleteStringImp bytes;
    if (feature.getAttributeEncoded("geodb_text_string_with_format_tags", kUtf16, bytes)) {
        text = fromUtf16Bytes(bytes.str());
        return 0;
    }
    IORXGeometry* geometry = feature.getGeometry();
    if (auto* hostText = geometry ? static_cast<IORXText*>(geometry->castTo(kORXText)) : nullptr) {
        std::string raw;
        if (!hostText->getTextEncoded(kUtf16, raw))
            return logNumberedMessage(log_, kORXError, kTextStringMissing, "geodb_text_string");
        text = fromUtf16Bytes(raw);
        return 0;
    }
    if (!feature.getAttributeEncoded("geodb_text_string", kUtf16, bytes))
        return logNumberedMessage(log_, kORXError, kTextStringMissing, "geodb_text_string");
    text = fromUtf16Bytes(bytes.str());
    return 0;
}

uint32_t GeodbAnnotationFeature::writeAnnotationElement(IORXFeature& feature)
{
    std::u16string text;
    if (getTextString(feature, text))
        return 1;
    textElement_ = makeEsriObject<ITextElement>(CLSID_TextElement);
    element_ = nullptr;
    if (!textElement_) {
        GEODB_LOG_NULL_POINTER(log_);
        return 1;
    }
    int32_t linked = -1;
    feature.getAttributeInt32("geodb_linked_feature_id", linked);
    linkedFeatureId_ = linked;
    if (HRESULT hr = annotationFeature_->put_LinkedFeatureID(linkedFeatureId_); FAILED(hr))
        return reportPropertyError("LinkedFeatureID", "IAnnotationFeature", hr);
    int32_t classId = -1;
    feature.getAttributeInt32("geodb_anno_class_id", classId);
    com::Ptr<IAnnotationFeature2> second(annotationFeature_);
    if (!second)
        throw com::ComError(E_POINTER);
    if (HRESULT hr = second->put_AnnotationClassID(classId); FAILED(hr))
        return reportPropertyError("AnnotationClassID", "IAnnotationFeature2", hr);
    if (buildTextSymbol(feature, text))
        return 1;
    if (HRESULT hr = textElement_->put_Symbol(textSymbol_); FAILED(hr))
        return reportPropertyError("Symbol", "ITextElement", hr);
    if (FAILED(textElement_->put_Text(com::Bstr(text).get())))
        return logNumberedMessage(log_, kORXError, kElementTextNotSet, tableName_);
    int32_t scale = 1;
    feature.getAttributeBool("geodb_text_scale", scale);
    if (HRESULT hr = textElement_->put_ScaleText(scale == 1 ? VARIANT_TRUE : VARIANT_FALSE); FAILED(hr))
        return reportPropertyError("ScaleText", "ITextElement", hr);
    return 0;
}

uint32_t GeodbAnnotationFeature::buildColor(IORXFeature& feature, com::Ptr<IColor>& color)
{
    color = makeEsriObject<IColor>(CLSID_RgbColor);
    if (!color)
        throw com::ComError(E_POINTER);
    const bool integers = feature.hasAttribute("geodb_color");
    const std::string text = integers ? textAttribute(feature, "geodb_color")
                                      : textAttribute(feature, "geodb_text_color", "0,0,0");
    if (text.empty())
        return 0;
    ColorComponents components;
    std::string bad;
    const ColorTextResult result =
        readColorText(text, integers ? ColorTextMode::Integers : ColorTextMode::Fractions, components, bad);
    if (result != ColorTextResult::Read)
        return integers
                   ? logNumberedMessage(log_, kORXError, kColorNotInteger, bad, "geodb_color", tableName_)
                   : logNumberedMessage(log_, kORXError, kMeasureNotANumber, bad, "geodb_text_color",
                                        tableName_);
    if (HRESULT hr = color->put_RGB(components.rgb()); FAILED(hr))
        return reportPropertyError("RGB", "IRgbColor", hr);
    return 0;
}

uint32_t GeodbAnnotationFeature::buildFont(IORXFeature& feature, com::Ptr<IFont>& font)
{
    font = makeEsriObject<IFont>(CLSID_StdFont);
    if (!font)
        throw com::ComError(E_POINTER);
    // Font properties take any value the host gives; their results are
    // not needed to go on.
    (void)font->put_Name(SuperString(textAttribute(feature, "geodb_font_name", "Arial")).bstr());
    int32_t flag = 0;
    if (feature.getAttributeBool("geodb_font_italic", flag))
        (void)font->put_Italic(flag ? TRUE : FALSE);
    flag = 0;
    if (feature.getAttributeBool("geodb_font_underline", flag))
        (void)font->put_Underline(flag ? TRUE : FALSE);
    flag = 0;
    if (feature.getAttributeBool("geodb_font_strikethrough", flag))
        (void)font->put_Strikethrough(flag ? TRUE : FALSE);
    flag = 0;
    if (feature.getAttributeBool("geodb_font_bold", flag))
        (void)font->put_Bold(flag ? TRUE : FALSE);
    return 0;
}

uint32_t GeodbAnnotationFeature::buildTextSymbol(IORXFeature& feature, const std::u16string& text)
{
    textSymbol_ = makeEsriObject<ITextSymbol>(CLSID_TextSymbol);
    if (!textSymbol_)
        throw com::ComError(E_POINTER);
    com::Ptr<IFont> font;
    if (buildFont(feature, font))
        return 1;
    if (HRESULT hr = textSymbol_->put_Font(font); FAILED(hr))
        return reportPropertyError("Font", "ITextSymbol", hr);
    com::Ptr<IColor> color;
    if (buildColor(feature, color))
        return 1;
    if (HRESULT hr = textSymbol_->put_Color(color); FAILED(hr))
        return reportPropertyError("Color", "ITextSymbol", hr);
    const LONG horizontal =
        alignmentCode(textAttribute(feature, "geodb_h_align"), {"left", "center", "right", "full"}, 0);
    if (HRESULT hr = textSymbol_->put_HorizontalAlignment(horizontal); FAILED(hr))
        return reportPropertyError("HorizontalAlignment", "ITextSymbol", hr);
    const LONG vertical =
        alignmentCode(textAttribute(feature, "geodb_v_align"), {"top", "center", "baseline", "bottom"}, 3);
    if (HRESULT hr = textSymbol_->put_VerticalAlignment(vertical); FAILED(hr))
        return reportPropertyError("VerticalAlignment", "ITextSymbol", hr);

    const double lines = 1.0 + static_cast<double>(std::count(text.begin(), text.end(), u'\n'));
    double points = kDefaultTextPoints;
    textAngle_ = 0.0;
    IORXGeometry* geometry = feature.getGeometry();
    auto* hostText = geometry ? static_cast<IORXText*>(geometry->castTo(kORXText)) : nullptr;
    if (feature.getAttributeReal64("geodb_font_point_size", points)) {
    } else if (hostText) {
        textAngle_ = hostText->getRotation();
        const double height = hostText->getHeight();
        if (height == 0.0)
            feature.getAttributeReal64("geodb_font_size", points);
        else
            points = height * pointsPerMapUnit() / lines;
    } else {
        feature.getAttributeReal64("geodb_text_angle", textAngle_);
        double size = 0.0;
        if (feature.getAttributeReal64("geodb_text_size", size) && size != 0.0)
            points = size * pointsPerMapUnit() / lines;
    }
    if (HRESULT hr = textSymbol_->put_Angle(textAngle_); FAILED(hr))
        return reportPropertyError("Angle", "ITextSymbol", hr);
    if (HRESULT hr = textSymbol_->put_Size(points); FAILED(hr))
        return reportPropertyError("Size", "ITextSymbol", hr);
    return 0;
}

uint32_t GeodbAnnotationFeature::writeGeometry(IORXGeometry& geometry, const std::string&)
{
    auto* hostText = static_cast<IORXText*>(geometry.castTo(kORXText));
    if (!hostText)
        return logNumberedMessage(log_, kORXError, kNotPathSegments);
    IORXGeometry* location = hostText->getLocation();
    auto* point = location ? static_cast<IORXPoint*>(location->castTo(kORXPoint)) : nullptr;
    if (!point)
        return logNumberedMessage(log_, kORXError, kTextWithoutLocation, tableName_);
    if (placeTextElement(point->getX(), point->getY()))
        return 1;
    annotationStatus_ = kPlaced;
    return handOverElement();
}

uint32_t GeodbAnnotationFeature::writeCurveGeometry(IORXFeature& feature)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    IORXGeometry* geometry = feature.getGeometry();
    if (!tools || !geometry || !tools->isPointGeometry(*geometry)) {
        // The text is kept, unplaced, rather than handed over as no element.
        element_ = com::Ptr<IElement>(textElement_);
        annotationStatus_ = kUnplaced;
        return handOverElement();
    }
    auto* point = static_cast<IORXPoint*>(geometry->castTo(kORXPoint));
    const double x = point ? point->getX() : feature.getXCoordinate(0);
    const double y = point ? point->getY() : feature.getYCoordinate(0);
    if (placeTextElement(x, y))
        return 1;
    annotationStatus_ = kPlaced;
    return handOverElement();
}

// The text's anchor point; the symbol already carries the text's angle.
uint32_t GeodbAnnotationFeature::placeTextElement(double x, double y)
{
    com::Ptr<IPoint> point = makeEsriObject<IPoint>(CLSID_Point);
    if (!point) {
        GEODB_LOG_NULL_POINTER(log_);
        return 1;
    }
    HRESULT hr = point->PutCoords(x, y);
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kCoordinateNotSet, int64ToString(static_cast<int32_t>(hr)),
                                  getComErrorTextOf(point, IGeometry::iid));
    element_ = com::Ptr<IElement>(textElement_);
    if (!element_)
        throw com::ComError(E_POINTER);
    if (FAILED(hr = element_->put_Geometry(com::Ptr<IGeometry>(point))))
        return reportPropertyError("Geometry", "IElement", hr);
    return 0;
}

uint32_t GeodbAnnotationFeature::handOverElement()
{
    com::Ptr<IAnnotationFeature2> second(annotationFeature_);
    if (!second)
        throw com::ComError(E_POINTER);
    if (HRESULT hr = second->put_Status(annotationStatus_); FAILED(hr))
        return reportPropertyError("Status", "IAnnotationFeature2", hr);
    if (HRESULT hr = annotationFeature_->put_Annotation(element_); FAILED(hr))
        return reportPropertyError("Annotation", "IAnnotationFeature", hr);
    return 0;
}
