/*
 * Turns an annotation row into one or more features, with a text geometry and attributes for the
 * text, its symbol, its font and its callout. setRowAndTable sets up the state for the row, the
 * read methods fill a feature from the current part, and finishRead moves on to the next piece or
 * part until it sets done_. element_, textElement_, textSymbol_, shape_ and geometryType_ describe
 * the current part and have to be renewed together. When complex annotations are split, a
 * GeodbTextPlacer supplies the geometry of each piece in place of the converter.
 */
#include "annotation/geodbannotationfeature.h"
#include "annotation/geodbannotationproperty.h"

#include "annotation/geodbannotationcolors.h"
#include "annotation/geodbtextalignment.h"
#include "annotation/geodbtextattributes.h"
#include "annotation/geodbtextplacer.h"

#include "core/comresult.h"
#include "core/geodbfieldtypes.h"
#include "core/geodbkeywordtables.h"
#include "core/geodbutilitycenter.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/readersettings.h"
#include "core/status.h"
#include "geometry/geodbcompoundgeometry.h"
#include "geometry/geodbpathgeometry.h"
#include "geometry/geodbpointgeometry.h"

#include "arcobjects/annotation.h"
#include "arcobjects/geometrycollections.h"
#include "arcobjects/graphicslayer.h"
#include "arcobjects/dataset.h"
#include "arcobjects/geometryfactory.h"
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
#include <optional>

namespace {

const char* const kUtf16 = "utf-16le";

// The RGB value of a symbol's colour; none when it has no colour.
template <class Symbol>
std::optional<LONG> colorRgb(Symbol& symbol, IORXLogFile* log)
{
    // A symbol without a colour gives nullopt and not 0, because 0 is itself a colour, black.
    // Callers can then leave the colour attribute out.
    com::Ptr<IColor> color;
    noteComResult(symbol.get_Color(&color), log);
    if (!color)
        return std::nullopt;
    LONG rgb = 0;
    noteComResult(color->get_RGB(&rgb), log);
    return rgb;
}
// A text box's boundary: its four corners and the first once more.
constexpr LONG kClosedBoxPointCount = 5;

// determineGeometryType turns any other type away with a warning, and the row is then read without
// a geometry.
bool takenGeometryType(esriGeometryType type)
{
    return type == esriGeometryPoint || type == esriGeometryPolyline || type == esriGeometryPolygon ||
           type == esriGeometryPath || type == esriGeometryLine;
}

// The words of the classic line callout styles, built once.
const std::map<LONG, std::string>& classicCalloutStyles()
{
    static const std::map<LONG, std::string> words{{0, "base"},       {1, "midpoint"},   {2, "threepoint"},
                                                   {3, "fourpoint"},  {4, "underline"},  {5, "custom"},
                                                   {6, "circularCW"}, {7, "circularCCW"}};
    return words;
}

// Gives a scratch feature back to the session on every way out.
class ScratchFeature {
public:
    // A null session gives a null feature instead of a failure, so get() has to be checked before
    // use.
    ScratchFeature(IORXSession* session)
        : session_(session), feature_(session ? session->createFeature() : nullptr)
    {
    }
    ~ScratchFeature()
    {
        if (feature_)
            session_->destroyFeature(feature_);
    }
    // A copy would hold the same feature, and both destructors would then give it back to the
    // session.
    ScratchFeature(const ScratchFeature&) = delete;
    ScratchFeature& operator=(const ScratchFeature&) = delete;
    IORXFeature* get() const { return feature_; }

private:
    IORXSession* session_;
    IORXFeature* feature_;
};

}  // namespace

GeodbAnnotationFeature::GeodbAnnotationFeature(GeodbReaderSettings* settings)
    : GeodbAnnotationFeature(ORXPluginStatics::logFile(), settings)
{
}

GeodbAnnotationFeature::GeodbAnnotationFeature(IORXLogFile* log, GeodbReaderSettings* settings)
    : GeodbSpatialFeature(log, settings), display_(log, settings)
{
}

GeodbAnnotationFeature::~GeodbAnnotationFeature() = default;

// Prepares the first feature of a row. The element comes first, then its first part if the row is
// split, then the text element and symbol taken from that part, because each step reads what the
// one before it stored. Returns nonzero when the row cannot be used.
uint32_t GeodbAnnotationFeature::setRowAndTable(com::Ptr<IRow> row, com::Ptr<ITable> table)
{
    if (display_.initialize(com::Ptr<IDataset>(table)))
        return 1;
    annotationFeature_ = com::Ptr<IAnnotationFeature>(row);
    if (!annotationFeature_)
        return logNumberedMessage(log_, kORXError, kRowIsNoAnnotationOrDimension, "AnnotationFeature");
    com::Ptr<IElement> element;
    // A stored element that cannot be read fails its row, not its class.
    if (HRESULT hr = annotationFeature_->get_Annotation(&element); FAILED(hr))
        return reportAnnotationProperty(log_, "get", "Annotation", "IAnnotationFeature",
                                        "annotation feature class", tableName_, hr,
                                        getComErrorTextOf(annotationFeature_, IAnnotationFeature::iid));
    // element_ moves from part to part later on, while storedElement_ stays on the whole
    // annotation, which readCallout needs.
    element_ = storedElement_ = element;
    // The part state is cleared for each row. A partCount_ left over from an earlier multi-part
    // row would make finishRead ask for parts that this row does not have.
    partIndex_ = 0;
    partCount_ = 0;
    multiPart_ = nullptr;
    if (splitsParts() || splitsComplex()) {
        // An element that does not offer this interface leaves multiPart_ null and partCount_ 0,
        // and is then read whole.
        multiPart_ = com::Ptr<IMultiPartTextElement>(element_);
        if (multiPart_)
            noteComResult(multiPart_->get_PartCount(&partCount_), log_);
        if (partCount_ > 0)
            takePart(0);
    }
    // Has to follow takePart, since the text element and symbol are taken from whatever element_
    // holds at that moment.
    takeTextElement();
    const uint32_t attached = GeodbSpatialFeature::setRowAndTable(row, table);
    if (!splitsComplex())
        return failedAsOne(attached);
    // Every row is laid out afresh by a placer of its own.
    placer_ = std::make_unique<GeodbTextPlacer>(log_);
    // Counts the pieces of the parts already finished in this row, so that numbering runs on from
    // one part to the next.
    piecesOfEarlierParts_ = 0;
    if (placer_->setDisplayTransformation(display_.getDisplayTransformation()))
        return 1;
    // Steps to the first piece now, because readGeometry just fetches the placer's current piece
    // and does not advance it.
    placeCurrentPart();
    return 0;
}

// Missing settings count as no splitting, here and in splitsComplex.
bool GeodbAnnotationFeature::splitsParts() const
{
    return readerSettings_ && readerSettings_->splitMultiPartAnnos;
}

bool GeodbAnnotationFeature::splitsComplex() const
{
    return readerSettings_ && readerSettings_->splitComplexAnnos;
}

// Clears the symbol before looking for a new one, so a part that is no text element cannot keep
// the symbol of the part before it. determineGeometryType later treats a null in either member as
// an annotation without a geometry.
void GeodbAnnotationFeature::takeTextElement()
{
    textElement_ = com::Ptr<ITextElement>(element_);
    textSymbol_ = nullptr;
    if (textElement_) {
        com::Ptr<ITextSymbol> symbol;
        noteComResult(textElement_->get_Symbol(&symbol), log_);
        textSymbol_ = symbol;
    }
}

// Needs multiPart_ to be set, which a partCount_ above 0 guarantees. If the query yields nothing,
// element_ becomes null and determineGeometryType reports it.
void GeodbAnnotationFeature::takePart(LONG index)
{
    com::Ptr<IElement> part;
    noteComResult(multiPart_->QueryPart(index, &part), log_);
    element_ = part;
}

// A text that cannot be placed is read once, without a geometry.
void GeodbAnnotationFeature::placeCurrentPart()
{
    // shape_ is null after determineGeometryType has turned the geometry away, so there is nothing
    // to lay the text along.
    if (!shape_ || !textElement_ || !textSymbol_)
        return;
    // placeText returns 0 on success. The first nextPart call then makes the first piece current;
    // finishRead asks for the later ones.
    if (placer_->placeText(textElement_, textSymbol_, shape_, geometryType_) == 0)
        static_cast<void>(
            placer_->nextPart(textElement_, textSymbol_));  // a failed piece reads as no geometry
}

// Prefers the element's own geometry and falls back on the text path of a simple text symbol. The
// result is null when neither has one.
com::Ptr<IGeometry> GeodbAnnotationFeature::textGeometry()
{
    com::Ptr<IGeometry> geometry;
    noteComResult(element_->get_Geometry(&geometry), log_);
    if (geometry)
        return geometry;
    com::Ptr<ISimpleTextSymbol> simple(textSymbol_);
    com::Ptr<ITextPath> path;
    if (simple)
        noteComResult(simple->get_TextPath(&path), log_);
    if (path)
        noteComResult(path->get_Geometry(&geometry), log_);
    return geometry;
}

// Sets geometryType_ and shape_ for the current part and chooses the reader that converts the
// shape. A missing element, an unreadable type or an unsupported one is a warning and returns 0,
// with geometryType_ left at esriGeometryNull, so the row keeps its other attributes. Nonzero is
// kept for a failure while straightening or while setting up the reader.
uint32_t GeodbAnnotationFeature::determineGeometryType()
{
    // Both are reset first, so that an early return cannot leave the shape of the previous row or
    // part behind.
    geometryType_ = esriGeometryNull;
    shape_ = nullptr;
    if (!element_ || !textElement_ || !textSymbol_) {
        logNumberedMessage(log_, kORXWarning, kAnnotationElementMissing, tableName_);
        return 0;
    }
    com::Ptr<IGeometry> geometry = textGeometry();
    if (!geometry) {
        logNumberedMessage(log_, kORXWarning, kAnnotationElementMissing, tableName_);
        return 0;
    }
    esriGeometryType type = esriGeometryNull;
    if (FAILED(geometry->get_GeometryType(&type))) {
        logNumberedMessage(log_, kORXWarning, kGeometryTypeUnread, tableName_);
        return 0;
    }
    if (!takenGeometryType(type)) {
        logNumberedMessage(log_, kORXWarning, kTextGeometryOfOtherType, geometryTypeName(type));
        return 0;
    }
    geometryType_ = static_cast<int32_t>(type);
    // Curves are straightened just when complex annotations stay whole. When they are split, the
    // placer gets the original curve to lay the pieces along.
    if (!readerSettings_->splitComplexAnnos && straightenCurvedBaseline(geometry))
        return 1;
    shape_ = geometry;
    const uint32_t status =
        isMultiPart(geometry) ? createCurveGeometryReader(geometry) : createGeometryReader(geometry);
    return failedAsOne(status);
}

// A baseline with curves becomes a line through one point per character,
// at equal distances along the curve.
uint32_t GeodbAnnotationFeature::straightenCurvedBaseline(com::Ptr<IGeometry>& geometry)
{
    // A geometry without segments, such as a point, has no curve to straighten and is left as it
    // is.
    com::Ptr<ISegmentCollection> segments(geometry);
    if (!segments)
        return 0;
    // A failed query counts as no curves, so the baseline then keeps its form.
    VARIANT_BOOL nonLinear = VARIANT_FALSE;
    if (FAILED(segments->HasNonLinearSegments(&nonLinear)) || !nonLinear)
        return 0;
    com::Bstr text;
    noteComResult(textElement_->get_Text(text.out()), log_);
    const LONG count = static_cast<LONG>(text.length());
    com::Ptr<IConstructMultipoint> divided;
    com::Ptr<IPointCollection> line;
    // `geometry` is replaced on the last step, so each failure on the way leaves the caller's
    // baseline untouched.
    if (FAILED(CoCreateInstance(CLSID_Multipoint, nullptr, CLSCTX_ALL, IID_IConstructMultipoint,
                                reinterpret_cast<void**>(&divided))) ||
        FAILED(CoCreateInstance(CLSID_Polyline, nullptr, CLSCTX_ALL, IID_IPointCollection,
                                reinterpret_cast<void**>(&line))))
        return 1;
    if (FAILED(divided->ConstructDivideEqual(com::Ptr<ICurve>(geometry), count)))
        return 1;
    com::Ptr<IPointCollection> points(divided);
    LONG pointCount = 0;
    noteComResult(points->get_PointCount(&pointCount), log_);
    for (LONG i = 0; i < pointCount; ++i) {
        // The divided points are copied in the order of the multipoint, which becomes the order of
        // the line's vertices and with it the direction in which the text runs.
        com::Ptr<IPoint> point;
        noteComResult(points->get_Point(i, &point), log_);
        noteComResult(line->AddPoint(point, nullptr, nullptr), log_);
    }
    geometry = com::Ptr<IGeometry>(line);
    return 0;
}

// Gives back the geometry of the current piece or part. A geometry handed in from an earlier read
// is released first and its pointer cleared, so that a failure further down does not leave the
// caller with a released one.
uint32_t GeodbAnnotationFeature::readGeometry(IORXGeometry*& geometry, GeodbNameValueList& pairs)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    if (geometry) {
        tools->releaseGeometry(geometry);
        geometry = nullptr;
    }
    // The placer already holds the piece's finished geometry, so the converter and the symbol's
    // angle are not used on this path.
    if (splitsComplex() && placer_) {
        placer_->partGeometry(geometry);
        return 0;
    }
    double angle = 0.0;
    static_cast<void>(textSymbol_->get_Angle(&angle));
    if (!converter_ || converter_->readGeometry(geometry, pairs))
        return 1;
    // A null geometry is passed on as it is and is not wrapped in a text.
    if (geometry->isKind(kORXNull))
        return 0;
    // The text starts with an empty string and a size of 1.0 as placeholders. readText puts in the
    // real string and height once the attributes are read.
    geometry = tools->createText(geometry, "", 1.0, angle);
    return geometry ? 0 : 1;
}

// The base class fills the feature first, since the steps below look at its geometry and its type
// attribute. Annotation attributes are then added, unless the row has no usable geometry.
uint32_t GeodbAnnotationFeature::readFeature(IORXFeature& feature)
{
    if (GeodbSpatialFeature::readFeature(feature))
        return 1;
    ORXObsoleteStringImp type;
    feature.getAttribute("geodb_type", type);
    // Such a feature keeps the type the base class gave it and gets no annotation attributes,
    // which spares the methods below from a null text element or symbol.
    if (geometryType_ == esriGeometryNull || type.str() == "geodb_undefined")
        return 0;
    if (readAnnotationAttributes(feature))
        return 1;
    // The value counts from 0 across the whole row. With 3 pieces from earlier parts and a placer
    // count of 1, it is 1 + 3 - 1 = 3.
    if (splitsComplex() && placer_)
        feature.setAttributeInt("geodb_text_part_count", placer_->partCount() + piecesOfEarlierParts_ - 1);
    feature.setAttribute("geodb_text_feat_class_name", feature.getFeatureType());
    feature.setAttribute("geodb_type", "geodb_annotation");
    return 0;
}

// The pieces of a split row carry the row's fields, read once; the row's
// element is the whole annotation, no piece's, and is left out of them.
uint32_t GeodbAnnotationFeature::readAttributes(IORXFeature& feature)
{
    if (!splitsParts() && !splitsComplex())
        return GeodbSpatialFeature::readAttributes(feature);
    // The second and later features of a split row are filled from the cache, so the row's fields
    // are not fetched again.
    if (attributeCache_) {
        copyCachedRow(feature);
        return 0;
    }
    if (GeodbSpatialFeature::readAttributes(feature))
        return 1;
    const std::u16string field(kAnnoElementField);
    // Each UTF-16 unit is narrowed to one char, which keeps the name intact as long as it is plain
    // ASCII.
    const std::string element(field.begin(), field.end());
    feature.removeAttribute(element.c_str());
    // The base class may have filled the cache itself. The element then has to go from there too,
    // or the next piece would get it back when the cached row is copied.
    if (attributeCache_) {
        attributeCache_->removeAttribute(element.c_str());
        return 0;
    }
    return cacheRowAttributes(feature);
}

// Moves on after a feature has been read: first to the next piece of the current part, then to the
// next part, and last to the end of the row. done_ is set just when both are used up.
uint32_t GeodbAnnotationFeature::finishRead()
{
    if (splitsComplex() && placer_ && !placer_->isDone()) {
        static_cast<void>(
            placer_->nextPart(textElement_, textSymbol_));  // a failed piece reads as no geometry
        return 0;
    }
    // partIndex_ is raised as the last test, so it moves just when the row is split and has parts.
    // With two parts the first pass raises it to 1 and reads on; the next raises it to 2 and ends
    // the row.
    if ((splitsParts() || splitsComplex()) && partCount_ > 0 && ++partIndex_ < partCount_)
        return nextPartOfRow();
    done_ = 1;
    return 0;
}

// Repeats for a later part what setRowAndTable did for the first, in the same order: part, text
// element, geometry, placement.
uint32_t GeodbAnnotationFeature::nextPartOfRow()
{
    takePart(partIndex_);
    takeTextElement();
    if (determineGeometryType())
        return 1;
    if (!splitsComplex() || !placer_)
        return 0;
    // The finished part's pieces are added before placeCurrentPart gives the placer a new text,
    // since the count is read from that same placer.
    piecesOfEarlierParts_ += placer_->partCount();
    placeCurrentPart();
    return 0;
}

// Writes the attributes that are specific to annotations. It relies on readFeature having ruled
// out a null text element and symbol. Ids of -1 mean that there is none, and their attributes are
// left out.
uint32_t GeodbAnnotationFeature::readAnnotationAttributes(IORXFeature& feature)
{
    noteComResult(annotationFeature_->get_LinkedFeatureID(&linkedFeatureId_), log_);
    if (linkedFeatureId_ != -1)
        feature.setAttributeInt("geodb_linked_feature_id", linkedFeatureId_);
    LONG classId = -1;
    // The class id belongs to the newer interface; a row without it keeps -1 and gets no
    // attribute.
    if (com::Ptr<IAnnotationFeature2> second(annotationFeature_); second)
        noteComResult(second->get_AnnotationClassID(&classId), log_);
    if (classId != -1)
        feature.setAttributeInt("geodb_anno_class_id", classId);
    LONG symbolId = -1;
    com::Ptr<ISymbolCollectionElement> collection(element_);
    // The interface is required here, and readFont later uses it on the same element without
    // asking again.
    if (!collection)
        throw com::ComError(E_POINTER);
    noteComResult(collection->get_SymbolID(&symbolId), log_);
    if (symbolId != -1)
        feature.setAttributeInt("geodb_symbol_id", symbolId);
    readSimpleTextSymbol(feature);
    readFormattedTextSymbol(feature);
    VARIANT_BOOL scale = VARIANT_FALSE;
    noteComResult(textElement_->get_ScaleText(&scale), log_);
    feature.setAttribute("geodb_text_scale", boolText(scale != VARIANT_FALSE).c_str());
    if (readText(feature))
        return 1;
    feature.setAttributeReal("geodb_text_ref_scale", display_.referenceScale());
    // The size of one point on the ground, in map units. With a map unit of one metre and a
    // reference scale of 1000 it is 1000 times kMetresPerPoint; with a unit of half a metre it is
    // twice that.
    feature.setAttributeReal("geodb_text_point_scale_factor",
                             kMetresPerPoint / display_.metresPerUnit() * display_.referenceScale());
    VARIANT_BOOL rightToLeft = VARIANT_FALSE;
    // A symbol that is no simple text symbol is written as running left to right.
    if (com::Ptr<ISimpleTextSymbol> simple(textSymbol_); simple)
        noteComResult(simple->get_RightToLeft(&rightToLeft), log_);
    feature.setAttribute("geodb_right_to_left", boolText(rightToLeft != VARIANT_FALSE).c_str());
    readTextColor(feature);
    std::string horizontal, vertical;
    textAlignmentNames(textSymbol_, horizontal, vertical);
    feature.setAttribute("geodb_h_align", horizontal.c_str());
    feature.setAttribute("geodb_v_align", vertical.c_str());
    if (readFont(feature))
        return 1;
    // Only the first feature of a row carries the callout.
    const bool firstOfRow = partIndex_ == 0 && (!placer_ || placer_->partCount() == 1);
    // The callout belongs to the whole annotation, so repeating it on each piece would draw one
    // leader several times over.
    return firstOfRow ? readCallout(feature) : 0;
}

void GeodbAnnotationFeature::readSimpleTextSymbol(IORXFeature& feature)
{
    com::Ptr<ISimpleTextSymbol> simple(textSymbol_);
    // The attributes are left out, not written as zeros, when the symbol does not have these
    // properties. readFormattedTextSymbol does the same.
    if (!simple)
        return;
    LONG breakCharacter = 0;
    VARIANT_BOOL clip = VARIANT_FALSE;
    double x = 0.0, y = 0.0;
    noteComResult(simple->get_BreakCharacter(&breakCharacter), log_);
    noteComResult(simple->get_Clip(&clip), log_);
    noteComResult(simple->get_XOffset(&x), log_);
    noteComResult(simple->get_YOffset(&y), log_);
    feature.setAttributeInt("geodb_text_break_char", breakCharacter);
    feature.setAttribute("geodb_text_clip", boolText(clip != VARIANT_FALSE).c_str());
    feature.setAttributeReal("geodb_text_x_offset", x);
    feature.setAttributeReal("geodb_text_y_offset", y);
}

void GeodbAnnotationFeature::readFormattedTextSymbol(IORXFeature& feature)
{
    com::Ptr<IFormattedTextSymbol> formatted(textSymbol_);
    if (!formatted)
        return;
    TextSpacing spacing;
    // Results are dropped on purpose here: a property that cannot be read keeps the value
    // TextSpacing starts with, and the others are still written.
    static_cast<void>(formatted->get_Leading(&spacing.lineSpacing));
    static_cast<void>(formatted->get_CharacterSpacing(&spacing.characterSpacing));
    static_cast<void>(formatted->get_CharacterWidth(&spacing.characterWidth));
    static_cast<void>(formatted->get_WordSpacing(&spacing.wordSpacing));
    static_cast<void>(formatted->get_FlipAngle(&spacing.flipAngle));
    setTextSpacingAttributes(feature, spacing);
}

// Writes the text with its formatting tags removed and, where that changes it, the stored text as
// well. The same pass completes the text geometry made by readGeometry, which has neither its
// string nor its height yet.
uint32_t GeodbAnnotationFeature::readText(IORXFeature& feature)
{
    com::Bstr stored;
    noteComResult(textElement_->get_Text(stored.out()), log_);
    com::Bstr plain;
    // A symbol that cannot parse tags has its stored text taken as plain, so the two are equal and
    // the second attribute is not written.
    if (com::Ptr<ITextFormatting> parser(textSymbol_); parser)
        noteComResult(parser->TextWithoutTags(stored.get(), plain.out()), log_);
    else
        plain = stored;
    const std::string plainBytes = utf16Bytes(plain.view());
    const std::string storedBytes = utf16Bytes(stored.view());
    IORXText* text = nullptr;
    // A feature without a text geometry leaves `text` null, and the method then writes attributes
    // alone.
    if (IORXGeometry* geometry = feature.getGeometry(); geometry && geometry->isKind(kORXText)) {
        // The geometry is taken off the feature so that it can be changed, and each way out below
        // has to put it back, or the feature ends up without one.
        IORXGeometry* taken = ORXPluginStatics::geometryTools()->removeGeometry(feature, true);
        text = static_cast<IORXText*>(taken->castTo(kORXText));
        text->setTextString(plainBytes.data(), plainBytes.size(), kUtf16);
    }
    feature.setAttributeEncoded("geodb_text_string", plainBytes.data(),
                                static_cast<uint32_t>(plainBytes.size()), kUtf16);
    if (plainBytes != storedBytes) {
        feature.setAttributeEncoded("geodb_text_string_with_format_tags", storedBytes.data(),
                                    static_cast<uint32_t>(storedBytes.size()), kUtf16);
        IORXSession* session = nullptr;
        if (getUtilityService(log_, session)) {
            // The string is set but the height is not, so the feature gets its geometry back even
            // though the read fails.
            if (text)
                feature.setGeometry(text);
            return 1;
        }
    }
    double size = 0.0;
    static_cast<void>(textSymbol_->get_Size(&size));
    // The height covers all lines of the text, one more than the number of line feeds. Two lines
    // joined by one line feed at size 10 give 20, which toMapUnits then converts.
    const auto lines = static_cast<double>(std::count(stored.view().begin(), stored.view().end(), u'\n') + 1);
    const double height = display_.toMapUnits(lines * size);
    feature.setAttributeReal("geodb_text_size", height);
    if (text) {
        text->setSize(height);
        feature.setGeometry(text);
    }
    return 0;
}

// A symbol without a colour leaves the colour attributes off the feature.
void GeodbAnnotationFeature::readTextColor(IORXFeature& feature)
{
    if (const std::optional<LONG> rgb = colorRgb(*textSymbol_, log_))
        setTextColorAttributes(feature, *rgb);
}

// Writes the font attributes. A symbol without a font is a warning, and fixed defaults stand in
// for what would have been read.
uint32_t GeodbAnnotationFeature::readFont(IORXFeature& feature)
{
    com::Ptr<IFont> font;
    noteComResult(textSymbol_->get_Font(&font), log_);
    if (!font) {
        logNumberedMessage(log_, kORXWarning, kTextSymbolWithoutFont);
        feature.setAttribute("geodb_font_name", "Arial");
        for (const char* name :
             {"geodb_font_bold", "geodb_font_underline", "geodb_font_strikethrough", "geodb_font_italic"})
            feature.setAttribute(name, "false");
        feature.setAttributeInt16("geodb_font_weight", 400);
        feature.setAttributeInt16("geodb_font_charset", 0);
        feature.setAttributeReal("geodb_font_size", 10.0);
        return 0;
    }
    com::Bstr name;
    noteComResult(font->get_Name(name.out()), log_);
    feature.setAttributeFromString("geodb_font_name",
                                   ORXObsoleteStringImp(SuperString(name.get()).stdStringRef()));
    double size = 0.0;
    // The size comes from the element and not from the font object, and it serves both size
    // attributes.
    noteComResult(com::Ptr<ISymbolCollectionElement>(element_)->get_Size(&size), log_);
    feature.setAttributeReal("geodb_font_size", size);
    feature.setAttributeReal("geodb_font_point_size", size);
    IORXSession* session = nullptr;
    if (getUtilityService(log_, session))
        return 1;
    // IFont uses the Win32 BOOL, where true is 1, unlike the VARIANT_BOOL of the other interfaces,
    // where true is -1. Comparing with FALSE works for both.
    BOOL bold = FALSE, italic = FALSE, underline = FALSE, strikethrough = FALSE;
    SHORT weight = 0, charset = 0;
    noteComResult(font->get_Bold(&bold), log_);
    noteComResult(font->get_Italic(&italic), log_);
    noteComResult(font->get_Underline(&underline), log_);
    noteComResult(font->get_Strikethrough(&strikethrough), log_);
    noteComResult(font->get_Weight(&weight), log_);
    noteComResult(font->get_Charset(&charset), log_);
    feature.setAttribute("geodb_font_bold", boolText(bold != FALSE).c_str());
    feature.setAttribute("geodb_font_italic", boolText(italic != FALSE).c_str());
    feature.setAttribute("geodb_font_underline", boolText(underline != FALSE).c_str());
    feature.setAttribute("geodb_font_strikethrough", boolText(strikethrough != FALSE).c_str());
    feature.setAttributeInt16("geodb_font_weight", weight);
    feature.setAttributeInt16("geodb_font_charset", charset);
    return 0;
}

// Works on storedElement_, because element_ may be one part of the annotation by now. The kind of
// background decides what is written; no background, or one that is no line callout, adds nothing
// and counts as success.
uint32_t GeodbAnnotationFeature::readCallout(IORXFeature& feature)
{
    com::Ptr<ITextElement> element(storedElement_);
    com::Ptr<ITextSymbol> symbol;
    if (element)
        noteComResult(element->get_Symbol(&symbol), log_);
    if (!element || !symbol) {
        logNumberedMessage(log_, kORXWarning, kAnnotationElementMissing, tableName_);
        return 0;
    }
    com::Ptr<IFormattedTextSymbol> formatted(symbol);
    // Reading the background needs this interface, so a symbol without it throws instead of being
    // taken for one without a callout.
    if (!formatted)
        throw com::ComError(E_POINTER);
    com::Ptr<ITextBackground> background;
    if (HRESULT hr = formatted->get_Background(&background); FAILED(hr))
        return logNumberedMessage(log_, kORXError, kCalloutBackgroundUnread, int64ToString(hr),
                                  getComErrorTextOf(formatted.GetInterfacePtr(), IID_IFormattedTextSymbol));
    // The simple callout is tried first and returns at once. Margins, style and text box are
    // written just for the classic line callout below.
    if (com::Ptr<ISimpleLineCallout> simple(background); simple) {
        if (readCalloutAnchorAndTolerance(feature, com::Ptr<ICallout>(background)))
            return 1;
        return readSimpleLineCallout(feature, simple);
    }
    if (com::Ptr<ILineCallout> line(background); line) {
        if (readCalloutAnchorAndTolerance(feature, com::Ptr<ICallout>(background)))
            return 1;
        readLineCallout(feature, line);
        readTextBox(feature, background);
    }
    return 0;
}

// Writes a geometry as a text attribute. The geometry is converted by the same kinds of reader as
// a feature's own, set on a scratch feature, and turned into text by that feature. A failed
// conversion returns 1 before the attribute is set.
uint32_t GeodbAnnotationFeature::setGeometryText(IORXFeature& feature, const char* name,
                                                 com::Ptr<IGeometry> geometry, int32_t geometryType)
{
    IORXSession* session = nullptr;
    if (getUtilityService(log_, session))
        return 1;
    ScratchFeature scratch(session);
    if (!scratch.get())
        return 1;
    // A leader of several parts reads as the parts it has, not as one path
    // bridging them.
    LONG parts = 1;
    // A point skips the count and keeps 1, which leads to the point reader below. If the count
    // cannot be read, it also stays at 1 and a line is read as a single path.
    if (com::Ptr<IGeometryCollection> collection(geometry); collection && geometryType != esriGeometryPoint)
        noteComResult(collection->get_GeometryCount(&parts), log_);
    IORXGeometry* read = nullptr;
    GeodbNameValueList pairs;
    if (parts > 1) {
        GeodbCompoundGeometry reader(log_, 0, 1, readerSettings_);
        if (reader.setSourceGeometry(geometry, geometryType) || reader.readGeometry(read, pairs) || !read)
            return 1;
    } else {
        std::unique_ptr<GeodbAtomicGeometry> reader;
        if (geometryType == esriGeometryPoint)
            reader = std::make_unique<GeodbPointGeometry>(log_, readerSettings_);
        else
            reader = std::make_unique<GeodbPathGeometry>(log_, 0, 0, 0, readerSettings_);
        if (reader->setSourceGeometry(geometry, geometryType) || reader->readGeometry(read, pairs) || !read)
            return 1;
    }
    scratch.get()->setGeometry(read);
    ORXObsoleteStringImp text;
    scratch.get()->getGeometryAsText(text);
    // An empty text leaves the attribute out. The name is declared along with the value, so that
    // the feature knows it holds a geometry and not ordinary text.
    if (!text.str().empty()) {
        feature.setAttributeFromString(name, text);
        feature.declareGeometryTextAttribute(name);
    }
    return 0;
}

// Serves both kinds of callout. The tolerance is converted to map units; the anchor is written as
// it is stored, without a conversion.
uint32_t GeodbAnnotationFeature::readCalloutAnchorAndTolerance(IORXFeature& feature, ICallout* callout)
{
    if (!callout)
        throw com::ComError(E_POINTER);
    double tolerance = 0.0;
    noteComResult(callout->get_LeaderTolerance(&tolerance), log_);
    feature.setAttributeReal("geodb_text_leader_line_tolerance", display_.toMapUnits(tolerance));
    com::Ptr<IPoint> anchor;
    noteComResult(callout->get_AnchorPoint(&anchor), log_);
    // Starts as true, so an anchor whose state cannot be told counts as empty and is left out
    // without failing the row.
    VARIANT_BOOL empty = VARIANT_TRUE;
    if (!anchor || FAILED(anchor->get_IsEmpty(&empty)) || empty)
        return 0;
    return setGeometryText(feature, "geodb_text_leader_line_anchor_point", com::Ptr<IGeometry>(anchor),
                           esriGeometryPoint);
}

// The leader's line and its symbol are both optional, and a missing one just leaves its attributes
// out. A line that is there but cannot be converted fails the read.
uint32_t GeodbAnnotationFeature::readSimpleLineCallout(IORXFeature& feature, ISimpleLineCallout* callout)
{
    com::Ptr<IPolyline> line;
    noteComResult(callout->get_LineGeometry(&line), log_);
    if (line &&
        setGeometryText(feature, "geodb_text_leader_line", com::Ptr<IGeometry>(line), esriGeometryPolyline))
        return 1;
    com::Ptr<ILineSymbol> symbol;
    noteComResult(callout->get_LineSymbol(&symbol), log_);
    if (symbol)
        readLineSymbol(feature, symbol, "geodb_text_leader_line_width", "geodb_text_leader_line_color");
    return 0;
}

// Gap, margins and line widths all go through toMapUnits, so they share one unit with the text
// height.
void GeodbAnnotationFeature::readLineCallout(IORXFeature& feature, ILineCallout* callout)
{
    double gap = 0.0;
    noteComResult(callout->get_Gap(&gap), log_);
    feature.setAttributeReal("geodb_text_lc_gap", display_.toMapUnits(gap));
    LONG style = 0;
    noteComResult(callout->get_Style(&style), log_);
    const auto& words = classicCalloutStyles();
    const auto word = words.find(style);
    // A style outside the table gives an empty word: 3 is written as "fourpoint", 8 as "".
    feature.setAttribute("geodb_text_lc_style", word == words.end() ? "" : word->second.c_str());
    com::Ptr<ITextMargins> margins(callout);
    // The margins are expected on each line callout, so a missing interface throws, while the
    // leader and accent bar further down may be absent.
    if (!margins)
        throw com::ComError(E_POINTER);
    double left = 0.0, right = 0.0, top = 0.0, bottom = 0.0;
    noteComResult(margins->get_LeftMargin(&left), log_);
    noteComResult(margins->get_RightMargin(&right), log_);
    noteComResult(margins->get_TopMargin(&top), log_);
    noteComResult(margins->get_BottomMargin(&bottom), log_);
    feature.setAttributeReal("geodb_text_lc_margin_left", display_.toMapUnits(left));
    feature.setAttributeReal("geodb_text_lc_margin_right", display_.toMapUnits(right));
    feature.setAttributeReal("geodb_text_lc_margin_top", display_.toMapUnits(top));
    feature.setAttributeReal("geodb_text_lc_margin_bottom", display_.toMapUnits(bottom));
    com::Ptr<ILineSymbol> leader, accent;
    noteComResult(callout->get_LeaderLine(&leader), log_);
    if (leader)
        readLineSymbol(feature, leader, "geodb_text_leader_line_width", "geodb_text_leader_line_color");
    noteComResult(callout->get_AccentBar(&accent), log_);
    if (accent)
        readLineSymbol(feature, accent, "geodb_text_lc_accent_bar_width", "geodb_text_lc_accent_bar_color");
}

// Shared by leader lines and the accent bar; the caller picks the attribute names. The width is
// written in any case, the colour just when the symbol has one, as fractions of 255.
void GeodbAnnotationFeature::readLineSymbol(IORXFeature& feature, ILineSymbol* symbol, const char* widthName,
                                            const char* colorName)
{
    double width = 0.0;
    noteComResult(symbol->get_Width(&width), log_);
    feature.setAttributeReal(widthName, display_.toMapUnits(width));
    if (const std::optional<LONG> rgb = colorRgb(*symbol, log_))
        feature.setAttributeFromString(colorName, ORXObsoleteStringImp(colorFractions(*rgb)));
}

// Measures the box around the text and writes its four corners. Each obstacle is logged as a
// warning and ends the method before any corner is written, so a feature has all eight attributes
// or none.
void GeodbAnnotationFeature::readTextBox(IORXFeature& feature, ITextBackground* background)
{
    com::Ptr<IDisplayTransformation> transformation = display_.getDisplayTransformation();
    if (!transformation) {
        logNumberedMessage(log_, kORXWarning, kTextBoxNotMeasured,
                           "Cannot access the Annotation Feature Class display tranformation");
        return;
    }
    IGeodbUtilityCenter* center = utilityCenterInstance();
    HDC context = center ? center->createMeasureContext() : nullptr;
    if (!context) {
        logNumberedMessage(log_, kORXWarning, kTextBoxNotMeasured,
                           "Failed to create mock display for text placement");
        return;
    }
    com::Ptr<IFormattedTextSymbol> formatted(textSymbol_);
    // The background is taken off while measuring, so that the boundary is that of the text alone
    // and does not take in the callout.
    noteComResult(formatted->put_Background(nullptr), log_);
    // Puts the background back on every return below, since the symbol is used again after this
    // method. It holds plain pointers: `formatted` is declared earlier and so outlives it, and
    // `background` belongs to the caller.
    struct PutBack {
        IFormattedTextSymbol* symbol;
        ITextBackground* background;
        ~PutBack() { static_cast<void>(symbol->put_Background(background)); }
    } putBack{formatted, background};
    com::Ptr<IPolygon> boundary;
    if (FAILED(CoCreateInstance(CLSID_Polygon, nullptr, CLSCTX_ALL, IID_IPolygon,
                                reinterpret_cast<void**>(&boundary))) ||
        FAILED(com::Ptr<ISymbol>(textSymbol_)->QueryBoundary(context, transformation, shape_, boundary))) {
        logNumberedMessage(log_, kORXWarning, kTextBoxNotMeasured,
                           "Cannot retrieve symbol boundary from ArcObjects");
        return;
    }
    com::Ptr<IPointCollection> points(boundary);
    if (!points) {
        logNumberedMessage(log_, kORXWarning, kTextBoxNotMeasured,
                           "Cannot retrieve boundary as a polygon from ArcObjects");
        return;
    }
    // Corner i has its x at 2 * i and its y at 2 * i + 1.
    std::array<double, 8> corners{};
    LONG count = 0;
    noteComResult(points->get_PointCount(&count), log_);
    // Five points are the closed box, and its own corners are used, which keeps a rotated box
    // rotated. The fifth repeats the first and is skipped. Any other count has no four corners to
    // take, so the text envelope is used.
    if (count == kClosedBoxPointCount) {
        for (LONG i = 0; i < 4; ++i) {
            com::Ptr<IPoint> corner;
            noteComResult(points->get_Point(i, &corner), log_);
            noteComResult(corner->QueryCoords(&corners[2 * i], &corners[2 * i + 1]), log_);
        }
    } else {
        com::Ptr<IEnvelope> envelope;
        if (FAILED(CoCreateInstance(CLSID_Envelope, nullptr, CLSCTX_ALL, IID_IEnvelope,
                                    reinterpret_cast<void**>(&envelope))) ||
            FAILED(com::Ptr<ITextEnvelope>(textSymbol_)
                       ->QueryTextEnvelope(context, transformation, shape_, envelope))) {
            logNumberedMessage(log_, kORXWarning, kTextBoxNotMeasured,
                               "Cannot retrieve textbox envelope from ArcObjects");
            return;
        }
        double xmin = 0.0, ymin = 0.0, xmax = 0.0, ymax = 0.0;
        noteComResult(envelope->QueryCoords(&xmin, &ymin, &xmax, &ymax), log_);
        // Goes round from the lower left, with the sides parallel to the axes. An envelope from 0,
        // 0 to 10, 5 gives (0, 0), (10, 0), (10, 5) and (0, 5).
        corners = {xmin, ymin, xmax, ymin, xmax, ymax, xmin, ymax};
    }
    for (int i = 0; i < 4; ++i) {
        // Attribute names count from 1 and the array from 0, so x3 and y3 come from positions 4
        // and 5.
        const std::string n = std::to_string(i + 1);
        feature.setAttributeReal(("geodb_text_lc_textbox_x" + n).c_str(), corners[2 * i]);
        feature.setAttributeReal(("geodb_text_lc_textbox_y" + n).c_str(), corners[2 * i + 1]);
    }
}
