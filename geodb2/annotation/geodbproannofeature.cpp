/*
 * Reads the rows of a Pro annotation class into host features, turning the text graphic's shape
 * into a host text geometry and its CIM text symbol into geodb_ attributes. setRowAndTable() must
 * come first, as it fetches the class extension, the reference scale and the row's graphic and
 * symbol that the other methods share. determineGeometryType() then chooses the type and the
 * reader, and readGeometry() makes a text geometry that still lacks its string and size.
 * readFeature() lets the base class read the row and then adds both, along with colours, font,
 * spacing and callout. Rows without a usable text graphic are kept, but without these attributes.
 */
#include "annotation/geodbproannofeature.h"
#include "annotation/geodbannotationproperty.h"

#include "annotation/geodbannotationcolors.h"
#include "annotation/geodbtextalignment.h"
#include "annotation/geodbtextattributes.h"

#include "core/comresult.h"
#include "core/geodbkeywordtables.h"
#include "core/geodbfieldtypes.h"
#include "core/geodbmessages.h"
#include "core/geodbutilitycenter.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/smallstrings.h"
#include "core/status.h"
#include "core/superstring.h"
#include "geometry/geodbpointgeometry.h"

#include "arcobjects/cim.h"
#include "arcobjects/dataset.h"
#include "arcobjects/row.h"
#include "arcobjects/table.h"
#include "com/bstr.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometryall.h"
#include "orx/iorxgeometrytools.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxsession.h"
#include "orx/orxpluginutil.h"

#include <algorithm>
#include <array>
#include <map>

namespace {

const char* const kUtf16 = "utf-16le";
// Inches in one point. Together with the metres in an inch below it turns points into metres: 72
// points come to 0.0254 m.
constexpr double kOneSeventySecond = 0.013888888888888888;
constexpr double kMetresPerInch = 0.0254;

// The CIM's line callout styles; it has no "custom".
const std::map<LONG, std::string> proLineCalloutStyleNames{
    {0, "base"},      {1, "midpoint"},   {2, "threepoint"}, {3, "fourpoint"},
    {4, "underline"}, {5, "circularCW"}, {6, "circularCCW"}};

// The first layer of a multi-layer symbol, asked for an interface.
template <class I>
com::Ptr<I> firstLayer(IUnknown* symbol)
{
    com::Ptr<ICIMMultiLayerSymbol> layers(symbol);
    LONG count = 0;
    // A symbol without layers and one whose layers cannot be counted give the same null, which
    // callers take as nothing to read.
    if (!layers || FAILED(layers->get_LayerCount(&count)) || count < 1)
        return nullptr;
    com::Ptr<IUnknown> layer;
    // A failure leaves the layer null, which the caller takes for no layer.
    (void)layers->get_Layer(0, &layer);
    // Null as well when the first layer does not have the interface asked for. Later layers are
    // not tried.
    return com::Ptr<I>(layer);
}

// Red, green and blue of a CIM colour on the 0-255 scale; false when it is
// no RGB colour.
bool rgbValues(IUnknown* colour, std::array<double, 3>& values)
{
    com::Ptr<ICIMRGBColor> rgb(colour);
    if (!rgb)
        return false;
    for (LONG i = 0; i < 3; ++i) {
        values[static_cast<size_t>(i)] = 0.0;
        // A component that cannot be read stays 0 and does not spoil the other two.
        static_cast<void>(rgb->get_Value(i, &values[static_cast<size_t>(i)]));
    }
    return true;
}

// Converts a copy, so the caller's variant keeps its type. Empty and null are refused first,
// because an empty variant would convert to 0 and pass for a real id. On false, out is left as it
// was.
bool variantInteger(const VARIANT& value, int32_t& out)
{
    com::Variant copy(value);
    if (copy.vt == VT_EMPTY || copy.vt == VT_NULL || FAILED(copy.changeType(VT_I4)))
        return false;
    out = copy.lVal;
    return true;
}

}  // namespace

// The lengths are compared first, as std::equal walks the length of text and could otherwise run
// past the end of host. The comparison is exact, including case.
bool hostStringEquals(const IORXString& host, const std::string& text)
{
    return host.length() == text.size() && std::equal(text.begin(), text.end(), host.data());
}

GeodbProAnnoFeature::GeodbProAnnoFeature(GeodbReaderSettings* settings)
    : GeodbProAnnoFeature(ORXPluginStatics::logFile(), settings)
{
}

GeodbProAnnoFeature::GeodbProAnnoFeature(IORXLogFile* log, GeodbReaderSettings* settings)
    : GeodbSpatialFeature(log, settings)
{
}

GeodbProAnnoFeature::~GeodbProAnnoFeature() = default;

// classExtension_ ends up null when the class has no extension or one of another kind;
// setRowAndTable() tests for that. A table that is no class at all is thrown.
void GeodbProAnnoFeature::takeClassExtension(com::Ptr<ITable> table)
{
    com::Ptr<IClass> objectClass(table);
    if (!objectClass)
        throw com::ComError(E_POINTER);
    com::Ptr<IUnknown> extension;
    noteComResult(objectClass->get_Extension(&extension), log_);
    classExtension_ = com::Ptr<IMEAnnotationFeatureClassExtension>(extension);
}

uint32_t GeodbProAnnoFeature::setRowAndTable(com::Ptr<IRow> row, com::Ptr<ITable> table)
{
    // A table that is no geographic dataset leaves spatialReference_ as it was.
    if (com::Ptr<IGeoDataset> geo(table); geo) {
        com::Ptr<ISpatialReference> reference;
        noteComResult(geo->get_SpatialReference(&reference), log_);
        spatialReference_.setSpatialReference(reference);
    }
    takeClassExtension(table);
    if (!classExtension_)
        return logNumberedMessage(log_, kORXError, kNoAnnotationClassExtension, tableName_);
    double scale = 0.0;
    noteComResult(classExtension_->get_ReferenceScale(&scale), log_);
    // A scale of 0 would turn each size from pointsToMapUnits() into 0, so 1 takes its place.
    referenceScale_ = scale == 0.0 ? 1.0 : scale;
    annotationFeature_ = com::Ptr<IMEAnnotationFeature>(row);
    if (!annotationFeature_)
        return logNumberedMessage(log_, kORXError, kRowIsNoAnnotationOrDimension, "AnnotationFeature");
    // Comes before the base step because determineGeometryType() looks at textGraphic_, which must
    // belong to this row by the time the type is asked for.
    if (const uint32_t status = takeTextGraphic())
        return status;
    return failedAsOne(GeodbSpatialFeature::setRowAndTable(row, table));
}

// A row whose annotation is no text graphic with a text symbol has no text
// to read: it is read without one (and said so) rather than ending the
// reading of its class.
uint32_t GeodbProAnnoFeature::takeTextGraphic()
{
    // Both are cleared first; otherwise a row without text would be read with the graphic and
    // symbol of the row before it.
    textGraphic_ = nullptr;
    textSymbol_ = nullptr;
    com::Ptr<IUnknown> graphic;
    // A stored graphic that cannot be read fails its row.
    if (HRESULT hr = annotationFeature_->get_Annotation(&graphic); FAILED(hr))
        return reportAnnotationProperty(log_, "get", "Annotation", "IMEAnnotationFeature",
                                        "pro annotation feature class", tableName_, hr,
                                        getComErrorText(annotationFeature_, IMEAnnotationFeature::iid));
    // The symbol is reached in two steps, from the graphic to a symbol reference and from there to
    // the symbol. A link that is missing or of another kind leaves the rest null, which ends in a
    // null textSymbol_.
    com::Ptr<ICIMTextGraphic> text(graphic);
    com::Ptr<ICIMSymbolReference> reference;
    if (text)
        noteComResult(text->get_Symbol(&reference), log_);
    com::Ptr<IUnknown> symbol;
    if (reference)
        noteComResult(reference->get_Symbol(&symbol), log_);
    textSymbol_ = com::Ptr<ICIMTextSymbol>(symbol);
    // The graphic is kept only along with its symbol, so a textGraphic_ that is set means that
    // textSymbol_ is set too. determineGeometryType() tests only the graphic and relies on this.
    if (textSymbol_)
        textGraphic_ = text;
    return 0;
}

// A missing, empty or unsuitable shape is only a warning: the status is 0 and geometryType_ stays
// esriGeometryNull, which readFeature() checks later. An error comes only from creating the
// reader.
uint32_t GeodbProAnnoFeature::determineGeometryType()
{
    geometryType_ = esriGeometryNull;
    com::Ptr<IGeometry> shape;
    if (textGraphic_)
        noteComResult(textGraphic_->get_Shape(&shape), log_);
    // Starts as true, so that a shape counts as empty unless it says otherwise.
    VARIANT_BOOL empty = VARIANT_TRUE;
    if (!shape || FAILED(shape->get_IsEmpty(&empty)) || empty) {
        logNumberedMessage(log_, kORXWarning, kAnnotationElementMissing, tableName_);
        return 0;
    }
    esriGeometryType type = esriGeometryNull;
    if (FAILED(shape->get_GeometryType(&type))) {
        logNumberedMessage(log_, kORXWarning, kGeometryTypeUnread, tableName_);
        return 0;
    }
    // Text can sit at a point, along a line or in an area; shapes of other types are read as if
    // there were none.
    switch (type) {
    case esriGeometryPoint:
    case esriGeometryPolyline:
    case esriGeometryPolygon:
    case esriGeometryPath:
    case esriGeometryLine: break;
    default:
        logNumberedMessage(log_, kORXWarning, kTextGeometryOfOtherType, geometryTypeName(type));
        return 0;
    }
    geometryType_ = static_cast<int32_t>(type);
    // A shape of several parts goes to the curve reader, the others to the plain geometry reader.
    return failedAsOne((isMultiPart(shape) ? createCurveGeometryReader(shape) : createGeometryReader(shape)));
}

uint32_t GeodbProAnnoFeature::readGeometry(IORXGeometry*& geometry, GeodbNameValueList& pairs)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    // The reference is about to be given a new geometry, so the one the caller passed in is
    // released here or it would be lost.
    if (geometry) {
        tools->releaseGeometry(geometry);
        geometry = nullptr;
    }
    double angle = 0.0;
    if (!textSymbol_)
        throw com::ComError(E_POINTER);
    // A failed call leaves the angle at 0, which makes level text.
    static_cast<void>(textSymbol_->get_Angle(&angle));
    if (!converter_)
        return 1;
    // A failed read may leave a half-made geometry behind. It is destroyed and the reference
    // cleared, so the caller never gets one along with an error.
    if (const uint32_t status = converter_->readGeometry(geometry, pairs); status) {
        if (geometry) {
            geometry->destroy();
            geometry = nullptr;
        }
        return status;
    }
    // A null geometry gives the text no place to stand, so it is handed back without being made
    // into a text.
    if (geometry->isKind(kORXNull))
        return 0;
    // The empty string and the size of 1.0 only hold the place; readProAttributes() puts in the
    // real ones. The angle is already the final one.
    geometry = tools->createText(geometry, "", 1.0, angle);
    return geometry ? 0 : 1;
}

uint32_t GeodbProAnnoFeature::readFeature(IORXFeature& feature)
{
    if (const uint32_t status = GeodbSpatialFeature::readFeature(feature); status)
        return status;
    ORXObsoleteStringImp type;
    feature.getAttribute("geodb_type", type);
    // Such a row keeps what the base class read and is not marked as annotation. The test also
    // keeps rows without a text symbol away from readProAttributes(), which throws for them.
    if (geometryType_ == esriGeometryNull || type.str() == "geodb_undefined")
        return 0;
    const uint32_t status = readProAttributes(feature);
    // The type is set only after everything was read, so a row that failed halfway is not marked
    // as a Pro annotation.
    if (status == 0)
        feature.setAttribute("geodb_type", "geodb_pro_annotation");
    return status;
}

uint32_t GeodbProAnnoFeature::finishRead()
{
    done_ = 1;
    return 0;
}

// Turns a length on paper, in points, into a length on the ground at the reference scale. With 72
// points, a scale of 1000 and metres as map units it gives 72 / 72 * 0.0254 * 1000 = 25.4. The
// spatial reference must give a nonzero number of metres per unit.
double GeodbProAnnoFeature::pointsToMapUnits(double points) const
{
    const double metres = spatialReference_.metresPerUnit();
    return (1.0 / metres) * (points * kOneSeventySecond * kMetresPerInch) * referenceScale_;
}

// Needs the graphic and symbol of the current row. Plain getters that fail leave their starting
// value in the attribute, while ids are written only when there is one.
uint32_t GeodbProAnnoFeature::readProAttributes(IORXFeature& feature)
{
    if (!textSymbol_)
        throw com::ComError(E_POINTER);
    com::Variant linked;
    int32_t id = -1;
    if (SUCCEEDED(annotationFeature_->get_LinkedFeatureID(linked.out())) && variantInteger(linked, id) &&
        id != -1)
        feature.setAttributeInt("geodb_linked_feature_id", id);
    LONG classId = -1;
    noteComResult(annotationFeature_->get_AnnotationClassID(&classId), log_);
    // As with the linked feature above, -1 means there is no id, and the attribute is then left
    // out instead of being set to -1.
    if (classId != -1)
        feature.setAttributeInt("geodb_anno_class_id", classId);
    LONG index = 0;
    noteComResult(classExtension_->FindFieldIndex(kAnnotationSymbolIdFieldType, &index), log_);
    com::Ptr<IRowBuffer> values(row_);
    if (!values)
        throw com::ComError(E_POINTER);
    com::Variant symbolId;
    // A negative index means the class has no symbol id field. id still holds the linked feature's
    // value here, but variantInteger() replaces it before it is compared.
    if (index >= 0 && SUCCEEDED(values->get_Value(index, symbolId.out())) && variantInteger(symbolId, id) &&
        id != -1)
        feature.setAttributeInt("geodb_symbol_id", id);

    com::Bstr text;
    noteComResult(textGraphic_->get_Text(text.out()), log_);
    // The text is passed on as raw UTF-16 bytes with the name of the encoding, so characters
    // outside the local code page are kept.
    const std::string bytes = utf16Bytes(text.view());
    feature.setAttributeEncoded("geodb_text_string", bytes.data(), static_cast<uint32_t>(bytes.size()),
                                kUtf16);
    double height = 0.0, angle = 0.0, x = 0.0, y = 0.0;
    static_cast<void>(textSymbol_->get_Height(&height));
    // Both font sizes stay in points as the symbol gives them; only geodb_text_size below is in
    // map units.
    feature.setAttributeReal("geodb_font_size", height);
    feature.setAttributeReal("geodb_font_point_size", height);
    static_cast<void>(textSymbol_->get_Angle(&angle));
    static_cast<void>(textSymbol_->get_OffsetX(&x));
    static_cast<void>(textSymbol_->get_OffsetY(&y));
    feature.setAttributeReal("geodb_text_angle", angle);
    feature.setAttributeReal("geodb_text_x_offset", x);
    feature.setAttributeReal("geodb_text_y_offset", y);
    // One more than the line breaks, so empty text still counts as one line. A 10 point text of
    // two lines is 20 points high, which at a scale of 1000 in metres makes a size of about 7.06.
    const auto lines = static_cast<double>(std::count(text.view().begin(), text.view().end(), u'\n') + 1);
    const double size = pointsToMapUnits(height * lines);
    feature.setAttributeReal("geodb_text_size", size);
    // Finishes the text that readGeometry() left without string and size. A null geometry or one
    // of another kind stays as it is.
    if (IORXGeometry* geometry = feature.getGeometry(); geometry && geometry->isKind(kORXText)) {
        IORXGeometry* taken = ORXPluginStatics::geometryTools()->removeGeometry(feature, true);
        if (auto* host = static_cast<IORXText*>(taken->castTo(kORXText))) {
            host->setTextString(bytes.data(), bytes.size(), kUtf16);
            host->setSize(size);
        }
        // Put back even when the cast gave nothing, since the geometry was taken off the feature
        // above and would be missing from it otherwise.
        feature.setGeometry(taken);
    }
    feature.setAttributeReal("geodb_text_ref_scale", referenceScale_);
    // The map length of a single point, by which a reader of the feature can convert other point
    // sizes.
    feature.setAttributeReal("geodb_text_point_scale_factor", pointsToMapUnits(1.0));
    // Only the value 1 counts as right to left; a direction that cannot be read stays 0 and is
    // written as false.
    LONG direction = 0;
    static_cast<void>(textSymbol_->get_TextDirection(&direction));
    feature.setAttribute("geodb_right_to_left", boolText(direction == 1).c_str());
    readColours(feature);
    readAlignments(feature);
    readFont(feature);
    TextSpacing spacing;
    static_cast<void>(textSymbol_->get_LineGap(&spacing.lineSpacing));
    static_cast<void>(textSymbol_->get_LetterSpacing(&spacing.characterSpacing));
    static_cast<void>(textSymbol_->get_LetterWidth(&spacing.characterWidth));
    static_cast<void>(textSymbol_->get_WordSpacing(&spacing.wordSpacing));
    static_cast<void>(textSymbol_->get_FlipAngle(&spacing.flipAngle));
    setTextSpacingAttributes(feature, spacing);
    // Unlike the steps before it, the callout can fail the row, and readFeature() then leaves
    // geodb_type alone.
    return failedAsOne(readCallout(feature));
}

void GeodbProAnnoFeature::readColours(IORXFeature& feature)
{
    com::Ptr<IUnknown> polygon;
    noteComResult(textSymbol_->get_Symbol(&polygon), log_);
    // The text colour is that of the first fill layer in the symbol that paints the letters. Only
    // a solid fill has a single colour, so with other fills the colour attributes are not set.
    com::Ptr<ICIMSolidFill> fill =
        firstLayer<ICIMFill>(polygon) ? firstLayer<ICIMSolidFill>(polygon) : nullptr;
    if (!fill)
        return;
    com::Ptr<IUnknown> colour;
    noteComResult(fill->get_Color(&colour), log_);
    std::array<double, 3> v{};
    if (!rgbValues(colour, v))
        return;
    setTextColorAttributes(feature, v[0], v[1], v[2]);
}

void GeodbProAnnoFeature::readAlignments(IORXFeature& feature)
{
    // An alignment that cannot be read goes into the word table as -1, so both attributes are
    // written in any case.
    LONG h = -1, v = -1;
    static_cast<void>(textSymbol_->get_HorizontalAlignment(&h));
    static_cast<void>(textSymbol_->get_VerticalAlignment(&v));
    feature.setAttribute("geodb_h_align", alignmentWord(kProHorizontalAlignments, h));
    feature.setAttribute("geodb_v_align", alignmentWord(kProVerticalAlignments, v));
}

void GeodbProAnnoFeature::readFont(IORXFeature& feature)
{
    com::Bstr family, style;
    noteComResult(textSymbol_->get_FontFamilyName(family.out()), log_);
    noteComResult(textSymbol_->get_FontStyleName(style.out()), log_);
    feature.setAttribute("geodb_font_name", SuperString(family.get()).stdStringRef().c_str());
    const std::string word = SuperString(style.get()).stdStringRef();
    // equalsIgnoreCase() returns 0 for a match. The size test keeps "Bold" from matching the start
    // of "Bold Italic". A style of "bold italic" thus sets both flags, while "Semibold" sets
    // neither.
    auto is = [&word](const std::string& name) {
        return word.size() == name.size() && equalsIgnoreCase(word.c_str(), name.c_str(), name.size()) == 0;
    };
    feature.setAttribute("geodb_font_bold", boolText(is("Bold") || is("Bold Italic")).c_str());
    feature.setAttribute("geodb_font_italic", boolText(is("Italic") || is("Bold Italic")).c_str());
    VARIANT_BOOL underline = VARIANT_FALSE, strikethrough = VARIANT_FALSE;
    static_cast<void>(textSymbol_->get_Underline(&underline));
    static_cast<void>(textSymbol_->get_Strikethrough(&strikethrough));
    feature.setAttribute("geodb_font_underline", boolText(underline != 0).c_str());
    feature.setAttribute("geodb_font_strikethrough", boolText(strikethrough != 0).c_str());
}

uint32_t GeodbProAnnoFeature::readCallout(IORXFeature& feature)
{
    com::Ptr<IUnknown> callout;
    noteComResult(textSymbol_->get_Callout(&callout), log_);
    com::Ptr<ICIMLineCalloutFamily> family(callout);
    com::Ptr<ICIMSimpleLineCallout> simple(callout);
    // No callout, or one of another kind, is no error; the feature just gets no callout
    // attributes.
    if (!family && !simple)
        return 0;
    if (const uint32_t status = readLeaderLine(feature, callout); status)
        return status;
    // A simple line callout has nothing but its leader line symbol to read, so it ends here. The
    // others go on to readLineCallout() for gap, margins and accent bar.
    if (simple) {
        com::Ptr<IUnknown> symbol;
        noteComResult(simple->get_LeaderLineSymbol(&symbol), log_);
        if (symbol)
            readLineSymbol(feature, symbol, "geodb_text_leader_line_width", "geodb_text_leader_line_color");
        return 0;
    }
    return readLineCallout(feature, callout);
}

uint32_t GeodbProAnnoFeature::readLeaderLine(IORXFeature& feature, IUnknown* callout)
{
    double tolerance = 0.0;
    if (com::Ptr<ICIMCallout> base(callout); base)
        static_cast<void>(base->get_LeaderTolerance(&tolerance));
    // Written before the leaders are looked at, so a callout without leaders still has its
    // tolerance, 0 if there was none to read.
    feature.setAttributeReal("geodb_text_leader_line_tolerance", pointsToMapUnits(tolerance));
    LONG count = 0;
    noteComResult(textGraphic_->get_LeaderCount(&count), log_);
    // A callout without a leader is no error. When there are several, only the first one gives the
    // anchor point.
    if (count < 1)
        return 0;
    com::Ptr<IUnknown> first;
    noteComResult(textGraphic_->get_Leader(0, &first), log_);
    com::Ptr<ICIMLeader> leader(first);
    if (!leader)
        return 0;
    com::Ptr<IGeometry> anchor;
    noteComResult(leader->get_Point(&anchor), log_);
    VARIANT_BOOL empty = VARIANT_TRUE;
    if (!anchor || FAILED(anchor->get_IsEmpty(&empty)) || empty)
        return 0;
    GeodbPointGeometry reader(log_, readerSettings_);
    if (const uint32_t status = reader.setSourceGeometry(anchor, esriGeometryPoint); status)
        return status;
    IORXSession* session = nullptr;
    if (const uint32_t status = getUtilityService(log_, session); status)
        return status;
    // The anchor has to become text, and the host offers that only for the geometry of a feature,
    // so a scratch feature carries the point. Each way out from here on must destroy it.
    IORXFeature* scratch = session->createFeature();
    IORXGeometry* point = nullptr;
    GeodbNameValueList pairs;
    // A reader that reports success but gives no point is turned into status 1, so the caller does
    // not take it for a good read.
    if (const uint32_t status = reader.readGeometry(point, pairs); status || !point) {
        session->destroyFeature(scratch);
        return status ? status : 1;
    }
    scratch->setGeometry(point);
    ORXObsoleteStringImp text;
    scratch->getGeometryAsText(text);
    if (!text.str().empty())
        feature.setAttributeFromString("geodb_text_leader_line_anchor_point", text);
    session->destroyFeature(scratch);
    return 0;
}

uint32_t GeodbProAnnoFeature::readLineCallout(IORXFeature& feature, IUnknown* callout)
{
    com::Ptr<ICIMLineCallout> line(callout);
    // readCallout() comes here for a member of the line callout family, so one without this
    // interface is treated as a failure and not skipped.
    if (!line)
        return 1;
    double gap = 0.0;
    LONG style = 0;
    static_cast<void>(line->get_Gap(&gap));
    static_cast<void>(line->get_LineStyle(&style));
    feature.setAttributeReal("geodb_text_lc_gap", pointsToMapUnits(gap));
    // A style outside the table is written as an empty string: 5 gives "circularCW", 7 gives "".
    // The attribute is there either way.
    const auto word = proLineCalloutStyleNames.find(style);
    feature.setAttribute("geodb_text_lc_style",
                         word == proLineCalloutStyleNames.end() ? "" : word->second.c_str());
    com::Ptr<IUnknown> marginObject;
    noteComResult(line->get_TextMargin(&marginObject), log_);
    // Margins are optional. Without them the four margin attributes are left out and not set to 0.
    if (com::Ptr<ICIMTextMargin> margins(marginObject); margins) {
        double left = 0.0, right = 0.0, top = 0.0, bottom = 0.0;
        static_cast<void>(margins->get_Left(&left));
        static_cast<void>(margins->get_Right(&right));
        static_cast<void>(margins->get_Top(&top));
        static_cast<void>(margins->get_Bottom(&bottom));
        feature.setAttributeReal("geodb_text_lc_margin_left", pointsToMapUnits(left));
        feature.setAttributeReal("geodb_text_lc_margin_right", pointsToMapUnits(right));
        feature.setAttributeReal("geodb_text_lc_margin_top", pointsToMapUnits(top));
        feature.setAttributeReal("geodb_text_lc_margin_bottom", pointsToMapUnits(bottom));
    }
    com::Ptr<IUnknown> leader, accent;
    noteComResult(line->get_LeaderLineSymbol(&leader), log_);
    // Leader line and accent bar each have a symbol of their own that may be missing, and then its
    // width and colour are not written.
    if (leader)
        readLineSymbol(feature, leader, "geodb_text_leader_line_width", "geodb_text_leader_line_color");
    noteComResult(line->get_AccentBarSymbol(&accent), log_);
    if (accent)
        readLineSymbol(feature, accent, "geodb_text_lc_accent_bar_width", "geodb_text_lc_accent_bar_color");
    return 0;
}

// Reads only the first layer of the symbol. The width is written for any kind of stroke, in map
// units, but the colour only for a solid one.
void GeodbProAnnoFeature::readLineSymbol(IORXFeature& feature, IUnknown* symbol, const char* widthName,
                                         const char* colorName)
{
    com::Ptr<ICIMStroke> stroke = firstLayer<ICIMStroke>(symbol);
    if (!stroke)
        return;
    double width = 0.0;
    static_cast<void>(stroke->get_Width(&width));
    feature.setAttributeReal(widthName, pointsToMapUnits(width));
    com::Ptr<ICIMSolidStroke> solid(stroke);
    if (!solid)
        return;
    com::Ptr<IUnknown> colour;
    noteComResult(solid->get_Color(&colour), log_);
    std::array<double, 3> v{};
    // A colour that is not RGB leaves the colour attribute out, although the width has been
    // written by then.
    if (rgbValues(colour, v))
        feature.setAttributeFromString(colorName, ORXObsoleteStringImp(colorFractions(v[0], v[1], v[2])));
}
