// The writing side of GeodbProAnnoFeature: a host feature becomes the CIM
// text graphic of a Pro annotation row (text, text symbol, point shape)
// with the row's annotation class id and linked feature id.  The symbol is
// a label class's or a collection symbol when the feature names one, else
// a new symbol; an attribute the feature lacks leaves a shared symbol's
// value alone and gives a new symbol its default.
#include "annotation/geodbproannofeature.h"
#include "annotation/geodbannotationproperty.h"

#include "annotation/geodbannotationcolors.h"
#include "annotation/geodbtextalignment.h"
#include "annotation/geodbtextsymbolbuilder.h"

#include "core/geodbutilities.h"
#include "core/comresult.h"
#include "core/geodbmessages.h"
#include "core/hostgeometrykinds.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/smallstrings.h"
#include "core/status.h"
#include "core/superstring.h"
#include "core/writersettings.h"
#include "dataset/geodbesriobjects.h"
#include "core/tabledescription.h"
#include "geometry/geodbpointgeometry.h"

#include "arcobjects/annotation.h"
#include "arcobjects/cim.h"
#include "arcobjects/geometryfactory.h"
#include "arcobjects/row.h"
#include "arcobjects/table.h"
#include "com/bstr.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometryall.h"
#include "orx/iorxgeometrytools.h"
#include "orx/orxpluginutil.h"

#include <string>

namespace {

// Both text sources in putGraphicText are asked for their bytes in this encoding, and
// textOfUtf16Bytes decodes them; the name and the decoder have to change together.
const char* const kUtf16 = "utf-16le";
constexpr const char* kClassKind = "pro annotation feature class";
// Stands for "no id" both ways: the ids in buildTextGraphic start with it, and it is what the row
// gets as linked feature or annotation class id when the feature names none. A host feature that
// says -1 outright is therefore treated like one that says nothing.
constexpr LONG kNoId = -1;
// Fourth value of the colours made in makeRGBColor; host colours bring only red, green and blue.
constexpr double kOpaque = 255.0;

// Esri's text reading directions.
constexpr LONG kLeftToRight = 0;
constexpr LONG kRightToLeft = 1;

// The sizes are compared first, so a word never matches by its beginning alone: "Bold" is not
// "Bold Italic". A result of 0 from equalsIgnoreCase is the match.
bool sameWord(const std::string& text, const char* word)
{
    const std::string other(word);
    return text.size() == other.size() && equalsIgnoreCase(text.c_str(), word, other.size()) == 0;
}

// Whatever is not listed here counts as no, the empty string included, so a flag attribute with an
// unknown word switches the property off rather than failing the feature.
bool isYesValue(const std::string& value)
{
    return value == "1" || value == "T" || value == "t" || sameWord(value, "Y") || sameWord(value, "true") ||
           sameWord(value, "YES");
}

// The alignments a word outside the tables gets.
constexpr LONG kLeftAlignment = 0;
constexpr LONG kBottomAlignment = 3;

// The counterpart of the style test in setTextFont: the names given here are the words compared
// there, so a changed spelling has to be changed in both places or a shared symbol's bold and
// italic are no longer recognised.
const char* fontStyleName(bool bold, bool italic)
{
    if (bold)
        return italic ? "Bold Italic" : "Bold";
    return italic ? "Italic" : "Regular";
}

// The text symbol a symbol reference holds; null when it holds none.
com::Ptr<ICIMTextSymbol> textSymbolOf(ICIMSymbolReference* reference)
{
    return answerOrThrow<ICIMTextSymbol>(reference, &ICIMSymbolReference::get_Symbol);
}

// The last element of a label class or symbol array that has the id; the
// last one wins where several have it.
template <class I, class Array>
com::Ptr<I> lastWithId(const com::Ptr<Array>& array, int32_t id, IORXLogFile* log)
{
    // A null array leaves the count at 0 and gives null. An element that lacks the interface, or
    // whose id cannot be read, is passed over. With the ids 3, 5, 3 and a search for 3 the third
    // element is returned, since the loop does not stop at the first match.
    com::Ptr<I> found;
    LONG count = 0;
    if (array)
        noteComResult(array->get_Count(&count), log);
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IUnknown> element;
        noteComResult(array->get_Element(i, &element), log);
        com::Ptr<I> candidate(element);
        LONG elementId = kNoId;
        if (candidate && SUCCEEDED(candidate->get_ID(&elementId)) && elementId == id)
            found = candidate;
    }
    return found;
}

}  // namespace

GeodbProAnnoFeature::GeodbProAnnoFeature(IORXLogFile* log, const TableDescription& description,
                                         GeodbWriterSettings* settings)
    : GeodbSpatialFeature(log, description, kKindProAnnotation, settings)
{
}

// The steps depend on their order: the row and the class extension come first because the symbol
// lookups and the id setters use them, then the graphic is built with text and symbol, then it
// gets its place and goes to the row, and last the ordinary fields are written. A non-zero return
// means that the feature was not written.
uint32_t GeodbProAnnoFeature::writeFeature(IORXFeature& feature)
{
    // A direct insert writes into a row, a buffered one into a row buffer.
    annotationFeature_ =
        rowBuffer_ ? com::Ptr<IMEAnnotationFeature>(rowBuffer_) : com::Ptr<IMEAnnotationFeature>(row_);
    takeClassExtension(table_);
    feature.setAttribute("geodb_type", "geodb_pro_annotation");
    // Comes before the shape because writeGeometry and writeCurveGeometry put their point into
    // textGraphic_ and then hand that graphic to the row; text and symbol have to be complete by
    // then.
    if (buildTextGraphic(feature))
        return 1;
    // The graphic and its ids are written by the annotation feature; field
    // values of the same names that a host carries along would overwrite them.
    for (const char16_t* field :
         {kAnnoElementField, kAnnoFeatureIdField, kAnnoClassIdField, kAnnoSymbolIdField, kAnnoStatusField}) {
        // Each UTF-16 unit is narrowed to one char, which keeps the name intact only while the
        // field names are plain ASCII.
        const std::u16string name(field);
        feature.removeAttribute(std::string(name.begin(), name.end()).c_str());
    }
    // A feature with neither a shape nor a host text is refused only when it inserts; an update
    // without a place passes both branches and still writes its fields.
    if (writesShape(feature) || holdsText(feature)) {
        if (writeShape(feature))
            return 1;
    } else if (inserts(feature)) {
        // A row without a graphic cannot be read again: nothing is stored.
        return logNumberedMessage(log_, kORXError, kTextWithoutLocation, tableName_);
    }
    // Names the non-spatial base on purpose of the call path: the geometry has already gone into
    // the graphic, so only the remaining attributes are left to write.
    return failedAsOne(GeodbNonSpatialFeature::writeFeature(feature));
}

// A host text has no classic geometry type, but it is the text's place.
bool GeodbProAnnoFeature::holdsText(IORXFeature& feature) const
{
    const IORXGeometry* geometry = feature.getGeometryConst();
    return geometry && geometry->isKind(hostkind::kText);
}

// An update may leave the row's graphic as it is; an insert makes one.
bool GeodbProAnnoFeature::inserts(IORXFeature& feature) const
{
    // Without writer settings, or when the lookup finds no mode for the feature type, the feature
    // counts as an insert; otherwise the operation of the current feature decides. A null type is
    // looked up as the empty string.
    const char* type = feature.getFeatureType();
    return !writerSettings_ || !writerSettings_->writerModes().lookup(type ? type : "") ||
           writerSettings_->currentFeatureOperation == kOperationInsert;
}

// Points, as geometry objects or as the feature's own coordinates, place
// the text at their first vertex; a text geometry at its location.
uint32_t GeodbProAnnoFeature::writeShape(IORXFeature& feature)
{
    // A feature without a geometry object can still be placed by its own coordinates, but only if
    // its type is point. Any geometry that is not a point goes to writeGeometry, which refuses
    // whatever cannot be cast to a text.
    IORXGeometry* geometry = feature.getGeometry();
    if (!geometry)
        return feature.getGeometryType() == kORXTypePoint
                   ? writeCurveGeometry(feature)
                   : logNumberedMessage(log_, kORXError, kNotPathSegments);
    if (geometry->isKind(hostkind::kPoint))
        return writeCurveGeometry(feature);
    return writeGeometry(*geometry, feature.getFeatureType());
}

uint32_t GeodbProAnnoFeature::reportPropertyError(const char* property, const char* interfaceName, HRESULT hr)
{
    // The COM error text is taken from the row, or from the row buffer when there is no row,
    // whichever object the failing call was made on. Callers return the result as their own
    // status.
    return reportAnnotationProperty(
        log_, "set", property, interfaceName, kClassKind, tableName_, hr,
        getComErrorText(row_ ? com::Ptr<IUnknown>(row_) : com::Ptr<IUnknown>(rowBuffer_),
                        IMEAnnotationFeature::iid));
}

// Fills textGraphic_, symbolReference_ and textSymbol_ for one feature and sets the row's two ids;
// the graphic gets its place afterwards. Class and collection symbol may both be named: the
// collection is looked up second and so wins, while the row keeps the class id. With class 2 known
// and symbol 7 unknown, the symbol of class 2 stays in use; with both unknown a new symbol is
// made.
uint32_t GeodbProAnnoFeature::buildTextGraphic(IORXFeature& feature)
{
    // Null when the row or row buffer does not offer the annotation interface. Such a broken
    // precondition throws, whereas a property that cannot be set is logged and returned as a
    // status.
    if (!annotationFeature_)
        throw com::ComError(E_POINTER);
    int32_t linked = kNoId;
    feature.getAttributeInt32("geodb_linked_feature_id", linked);
    if (HRESULT hr = annotationFeature_->put_LinkedFeatureID(com::Variant(linked)); FAILED(hr))
        return reportPropertyError("LinkedFeatureID", "IMEAnnotationFeature", hr);
    // These members outlive the call, so the symbol of an earlier feature is dropped before the
    // lookups fill them again.
    symbolReference_ = nullptr;
    textSymbol_ = nullptr;
    int32_t classId = kNoId;
    feature.getAttributeInt32("geodb_anno_class_id", classId);
    // An id without a usable symbol falls back to -1, so the row is not tied to a class that the
    // table does not have.
    if (classId != kNoId && !takeSymbolReference(findLabelClassSymbol(classId)))
        classId = kNoId;
    if (HRESULT hr = annotationFeature_->put_AnnotationClassID(classId); FAILED(hr))
        return reportPropertyError("AnnotationClassID", "IMEAnnotationFeature", hr);
    int32_t symbolId = kNoId;
    feature.getAttributeInt32("geodb_symbol_id", symbolId);
    if (symbolId != kNoId && !takeSymbolReference(findCollectionSymbol(symbolId)))
        symbolId = kNoId;

    textGraphic_ = makeEsriObject<ICIMTextGraphic>(CLSID_CIMTextGraphic);
    if (!textGraphic_)
        return reportNullPointer(log_);
    if (const uint32_t status = putGraphicText(feature); status)
        return status;
    // Tested after the lookups, which have reset unknown ids to -1: an id that was named but not
    // found does not make the symbol shared, and the new symbol gets its defaults.
    const bool shared = classId != kNoId || symbolId != kNoId;
    if (!shared && makeOwnSymbol())
        return 1;
    // The symbol's properties are set later through textSymbol_ and the symbol is not put again,
    // so this relies on the graphic holding the same object and not a copy.
    if (HRESULT hr = textGraphic_->put_Symbol(symbolReference_); FAILED(hr))
        return reportPropertyError("Symbol", "ICIMTextGraphic", hr);
    // Has to follow the text and symbol, which the row needs to resolve the graphic, and precede
    // the properties: the reload replaces the graphic and its symbol, and values set earlier would
    // stay on the objects left behind.
    if (symbolId != kNoId && reloadCollectionSymbol())
        return 1;
    return setTextSymbolProperties(feature, shared);
}

// A null reference leaves the current symbol untouched, which is what lets a label class symbol
// survive an unknown collection id. True says only that there was a reference; if it holds no text
// symbol, setTextSymbolProperties throws unless a reload has supplied one.
bool GeodbProAnnoFeature::takeSymbolReference(com::Ptr<ICIMSymbolReference> reference)
{
    if (!reference)
        return false;
    symbolReference_ = reference;
    textSymbol_ = textSymbolOf(symbolReference_);
    return true;
}

// A host text geometry takes precedence over the attribute: geodb_text_string is read only when
// the geometry is missing or is no text. Being unable to read the text is an error, but an empty
// text is accepted.
uint32_t GeodbProAnnoFeature::putGraphicText(IORXFeature& feature)
{
    std::string bytes;
    bool read = false;
    const IORXGeometry* geometry = feature.getGeometryConst();
    if (const auto* text = geometry ? static_cast<const IORXText*>(geometry->castTo(kORXText)) : nullptr) {
        read = text->getTextEncoded(kUtf16, bytes) != 0;
    } else {
        ORXObsoleteStringImp value;
        read = feature.getAttributeEncoded("geodb_text_string", kUtf16, value) != 0;
        bytes = value.str();
    }
    if (!read)
        return logNumberedMessage(log_, kORXError, kTextStringMissing, "geodb_text_string");
    const std::u16string text = textOfUtf16Bytes(bytes);
    // An empty text gives no BSTR.
    const com::Bstr value = text.empty() ? com::Bstr() : com::Bstr(std::u16string_view(text));
    if (HRESULT hr = textGraphic_->put_Text(value.get()); FAILED(hr))
        return reportPropertyError("Text", "ICIMTextGraphic", hr);
    return 0;
}

uint32_t GeodbProAnnoFeature::makeOwnSymbol()
{
    textSymbol_ = makeEsriObject<ICIMTextSymbol>(CLSID_CIMTextSymbol);
    // The reference is made only when the text symbol was, so the one null test below covers both
    // objects.
    symbolReference_ = textSymbol_ ? makeEsriObject<ICIMSymbolReference>(CLSID_CIMSymbolReference) : nullptr;
    if (!symbolReference_)
        return reportNullPointer(log_);
    if (HRESULT hr = symbolReference_->put_Symbol(textSymbol_); FAILED(hr))
        return reportPropertyError("Symbol", "ICIMSymbolReference", hr);
    return 0;
}

// The label class already keeps its symbol as a reference, which is returned as it is. Null, for
// an unknown id or a class without a text symbol, makes the caller go on without the class.
com::Ptr<ICIMSymbolReference> GeodbProAnnoFeature::findLabelClassSymbol(int32_t id)
{
    if (!classExtension_)
        throw com::ComError(E_POINTER);
    com::Ptr<IArrayOfCIMLabelClass> classes;
    noteComResult(classExtension_->get_LabelClassCollection(&classes), log_);
    com::Ptr<ICIMSymbolReference> found;
    if (com::Ptr<ICIMLabelClass> labelClass = lastWithId<ICIMLabelClass>(classes, id, log_); labelClass)
        noteComResult(labelClass->get_TextSymbol(&found), log_);
    // The id is part of the key, so each unknown id of a table is reported once: features with the
    // ids 4, 4 and 9 give two warnings. Without writer settings there is no place to remember them
    // and nothing is logged.
    if (!found && writerSettings_)
        logNumberedMessageOnce(writerSettings_->reportedWarnings,
                               onceKey(tableName_, kAnnotationClassUnknown) + "." + std::to_string(id), log_,
                               kORXWarning, kAnnotationClassUnknown, tableName_, std::to_string(id),
                               "geodb_anno_class_id");
    return found;
}

// Unlike a label class, the collection holds bare symbols, so a new reference is wrapped around
// the one found. For id 7 the reference carries that symbol and the name "7". When either cannot
// be set, null is returned and the caller treats the symbol as not found.
com::Ptr<ICIMSymbolReference> GeodbProAnnoFeature::findCollectionSymbol(int32_t id)
{
    if (!classExtension_)
        throw com::ComError(E_POINTER);
    com::Ptr<IArrayOfCIMSymbolIdentifier> symbols;
    noteComResult(classExtension_->get_SymbolCollection(&symbols), log_);
    com::Ptr<IUnknown> symbol;
    if (com::Ptr<ICIMSymbolIdentifier> identifier = lastWithId<ICIMSymbolIdentifier>(symbols, id, log_);
        identifier)
        noteComResult(identifier->get_Symbol(&symbol), log_);
    if (!symbol) {
        if (writerSettings_)
            logNumberedMessageOnce(writerSettings_->reportedWarnings,
                                   onceKey(tableName_, kSymbolIdUnknown) + "." + std::to_string(id), log_,
                                   kORXWarning, kSymbolIdUnknown, tableName_, std::to_string(id),
                                   "geodb_symbol_id");
        return nullptr;
    }
    com::Ptr<ICIMSymbolReference> reference = makeEsriObject<ICIMSymbolReference>(CLSID_CIMSymbolReference);
    if (!reference)
        throw com::ComError(E_POINTER);
    // The name ties the reference to the collection's symbol of that id.
    if (FAILED(reference->put_Symbol(symbol)) ||
        FAILED(reference->put_SymbolName(SuperString(std::to_string(id)).bstr())))
        return nullptr;
    return reference;
}

// The annotation feature resolves a collection symbol when it takes the
// graphic: the graphic read back carries the symbol the row draws with.
uint32_t GeodbProAnnoFeature::reloadCollectionSymbol()
{
    // The graphic goes to the row here before its location is known, so it gets a point at 0, 0
    // for the time being. The real point is put by writeGeometry or writeCurveGeometry, which hand
    // the graphic over again.
    com::Ptr<IPoint> placeholder = makeEsriObject<IPoint>(CLSID_Point);
    if (!placeholder)
        return reportNullPointer(log_);
    noteComResult(placeholder->PutCoords(0.0, 0.0), log_);
    if (HRESULT hr = textGraphic_->put_Shape(com::Ptr<IGeometry>(placeholder)); FAILED(hr))
        return reportPropertyError("Shape", "ICIMTextGraphic", hr);
    if (putAnnotation())
        return 1;
    com::Ptr<IUnknown> stored;
    if (HRESULT hr = annotationFeature_->get_Annotation(&stored); FAILED(hr))
        throw com::ComError(hr);
    // From here on the graphic read back is the current one. The reference and text symbol below
    // have to be taken from it as well, or later properties would change a symbol that the written
    // graphic does not use.
    textGraphic_ = com::Ptr<ICIMTextGraphic>(stored);
    if (!textGraphic_)
        throw com::ComError(E_POINTER);
    symbolReference_ = nullptr;
    noteComResult(textGraphic_->get_Symbol(&symbolReference_), log_);
    textSymbol_ = textSymbolOf(symbolReference_);
    return 0;
}

// Hands the current graphic to the row. It is the last step of both shape writers, and a change to
// the graphic or its symbol belongs before it.
uint32_t GeodbProAnnoFeature::putAnnotation()
{
    com::Ptr<ICIMGraphic> graphic(textGraphic_);
    if (HRESULT hr = annotationFeature_->put_Annotation(graphic); FAILED(hr))
        return reportPropertyError("Annotation", "IMEAnnotationFeature", hr);
    return 0;
}

// Applies the attributes in a fixed order and stops at the first property that fails, returning
// its status. A symbol is required: the check guards a shared or reloaded reference that held no
// text symbol.
uint32_t GeodbProAnnoFeature::setTextSymbolProperties(IORXFeature& feature, bool shared)
{
    if (!textSymbol_)
        throw com::ComError(E_POINTER);
    using Setter = HRESULT (ICIMTextSymbol::*)(double);
    struct Real {
        const char* attribute;
        const char* property;
        Setter put;
        // Used only when the feature lacks the attribute and the symbol is new; a shared symbol
        // keeps its own value instead.
        double fallback;
    };
    // A further plain number needs just a row in one of these tables. For a new symbol without
    // attributes these give height 10, angle 0 and no offset.
    const Real leading[] = {{"geodb_font_size", "Height", &ICIMTextSymbol::put_Height, 10.0},
                            {"geodb_text_angle", "Angle", &ICIMTextSymbol::put_Angle, 0.0},
                            {"geodb_text_x_offset", "OffsetX", &ICIMTextSymbol::put_OffsetX, 0.0},
                            {"geodb_text_y_offset", "OffsetY", &ICIMTextSymbol::put_OffsetY, 0.0}};
    const Real trailing[] = {
        {"geodb_text_line_spacing", "LineGap", &ICIMTextSymbol::put_LineGap, 0.0},
        {"geodb_text_char_spacing", "LetterSpacing", &ICIMTextSymbol::put_LetterSpacing, 0.0},
        {"geodb_text_character_width", "LetterWidth", &ICIMTextSymbol::put_LetterWidth, 100.0},
        {"geodb_text_word_spacing", "WordSpacing", &ICIMTextSymbol::put_WordSpacing, 100.0},
        {"geodb_text_flip_angle", "FlipAngle", &ICIMTextSymbol::put_FlipAngle, 0.0}};
    // A host text's own rotation is its angle when no attribute says one.
    const IORXGeometry* geometry = feature.getGeometryConst();
    const auto* hostText =
        geometry ? static_cast<const IORXText*>(geometry->castTo(hostkind::kText)) : nullptr;
    // Works through either table with the same rule: the attribute if given, else the host text's
    // rotation for the angle, else the default for a new symbol, else nothing.
    auto putReals = [&](const auto& reals) -> uint32_t {
        for (const Real& real : reals) {
            double value = real.fallback;
            const bool given = feature.getAttributeReal64(real.attribute, value);
            // The setter marks the angle row of the table. The host text's rotation applies to a
            // shared symbol too: a text turned by 30 without geodb_text_angle gets 30, with an
            // attribute of 45 it gets 45, and without a host text a shared symbol's angle stays.
            const bool turned = !given && hostText && real.put == &ICIMTextSymbol::put_Angle;
            if (turned)
                value = hostText->getRotation();
            else if (!given && shared)
                continue;
            if (HRESULT hr = (textSymbol_.GetInterfacePtr()->*real.put)(value); FAILED(hr))
                return reportPropertyError(real.property, "ICIMTextSymbol", hr);
        }
        return 0;
    };
    if (const uint32_t status = putReals(leading); status)
        return status;
    if (const uint32_t status = setTextDirection(feature, shared); status)
        return status;
    if (const uint32_t status = setTextColor(feature, shared); status)
        return status;
    if (const uint32_t status = setTextAlignment(feature, shared); status)
        return status;
    if (const uint32_t status = setTextFont(feature, shared); status)
        return status;
    return putReals(trailing);
}

// Only "true" and "false" are known words, in upper or lower case; the wider yes words of the font
// flags do not count here. Any other word that is present gives left to right, on a shared symbol
// as well, with a warning.
uint32_t GeodbProAnnoFeature::setTextDirection(IORXFeature& feature, bool shared)
{
    ORXObsoleteStringImp value;
    const bool present = feature.getAttribute("geodb_right_to_left", value) != 0;
    if (!present && shared)
        return 0;
    const std::string word = value.str();
    LONG direction = kLeftToRight;
    if (sameWord(word, "true")) {
        direction = kRightToLeft;
    } else if (!sameWord(word, "false") && writerSettings_) {
        // Said once per table: a feature without the attribute is the rule.
        logNumberedMessageOnce(writerSettings_->reportedWarnings, onceKey(tableName_, kRightToLeftUnknown),
                               log_, kORXWarning, kRightToLeftUnknown, "geodb_right_to_left", tableName_,
                               word);
    }
    if (HRESULT hr = textSymbol_->put_TextDirection(direction); FAILED(hr))
        return reportPropertyError("TextDirection", "ICIMTextSymbol", hr);
    return 0;
}

// The colour is not a plain property of the text symbol: it is wrapped in a solid fill, the fill
// in a layer array and the array in a polygon symbol, which the text symbol then takes. Setting a
// colour therefore replaces the whole polygon symbol of a shared symbol, with all its layers.
uint32_t GeodbProAnnoFeature::setTextColor(IORXFeature& feature, bool shared)
{
    ORXObsoleteStringImp integers, fractions;
    const bool hasIntegers = feature.getAttribute("geodb_color", integers) != 0;
    // The fractions are read only when geodb_color is absent, so the integer colour wins where a
    // feature has both.
    const bool hasFractions = !hasIntegers && feature.getAttribute("geodb_text_color", fractions) != 0;
    if (!hasIntegers && !hasFractions && shared)
        return 0;
    com::Ptr<ICIMRGBColor> colour;
    // Goes by the text and not by the attribute's presence: a geodb_color that is present but
    // empty counts as given, keeps geodb_text_color from being read and ends as black, on a shared
    // symbol too.
    const bool byIntegers = !integers.str().empty();
    if (const uint32_t status =
            makeRGBColor(byIntegers ? integers.str() : fractions.str(), byIntegers, colour);
        status)
        return status;
    com::Ptr<ICIMSolidFill> fill = makeEsriObject<ICIMSolidFill>(CLSID_CIMSolidFill);
    if (!fill)
        return reportNullPointer(log_);
    if (HRESULT hr = fill->put_Color(colour); FAILED(hr))
        return reportPropertyError("Color", "ICIMSolidFill", hr);
    com::Ptr<ICIMSymbolLayer> layer(fill);
    com::Ptr<IArrayOfCIMSymbolLayer> layers =
        makeEsriObject<IArrayOfCIMSymbolLayer>(CLSID_ArrayOfCIMSymbolLayer);
    // Made only when the layer array was, so a single null test covers both.
    com::Ptr<ICIMPolygonSymbol> polygon =
        layers ? makeEsriObject<ICIMPolygonSymbol>(CLSID_CIMPolygonSymbol) : nullptr;
    if (!polygon)
        return reportNullPointer(log_);
    noteComResult(layers->Add(layer), log_);
    if (HRESULT hr = polygon->put_SymbolLayers(layers); FAILED(hr))
        return reportPropertyError("SymbolLayers", "ICIMPolygonSymbol", hr);
    if (HRESULT hr = textSymbol_->put_Symbol(polygon); FAILED(hr))
        return reportPropertyError("Symbol", "ICIMTextSymbol", hr);
    return 0;
}

// Components above 255 are refused and fractions clamped, as for classic
// texts: a value outside 0-255 is no colour.  No text gives black.
uint32_t GeodbProAnnoFeature::makeRGBColor(const std::string& text, bool integers,
                                           com::Ptr<ICIMRGBColor>& colour)
{
    // Created before the text is read, so on an error the output may already hold a colour without
    // values; the caller uses it only when the status is 0.
    colour = makeEsriObject<ICIMRGBColor>(CLSID_CIMRGBColor);
    if (!colour)
        return reportNullPointer(log_);
    ColorComponents components;
    std::string bad;
    // The text is read in the mode its attribute calls for, and the piece that could not be read
    // goes into the message. Empty text skips the reading and leaves the components as they were
    // initialised.
    if (!text.empty() && readColorText(text, integers ? ColorTextMode::Integers : ColorTextMode::Fractions,
                                       components, bad) != ColorTextResult::Read)
        return integers
                   ? logNumberedMessage(log_, kORXError, kColorNotInteger, bad, "geodb_color", tableName_)
                   : logNumberedMessage(log_, kORXError, kMeasureNotANumber, bad, "geodb_text_color",
                                        tableName_);
    com::Ptr<IDoubleArray> values = makeEsriObject<IDoubleArray>(CLSID_DoubleArray);
    if (!values)
        return reportNullPointer(log_);
    // The order is fixed: red, green, blue, then opacity. Components of 255, 0 and 0 become the
    // values 255, 0, 0, 255.
    for (double value : {static_cast<double>(components.red), static_cast<double>(components.green),
                         static_cast<double>(components.blue), kOpaque})
        noteComResult(values->Add(value), log_);
    if (HRESULT hr = colour->put_Values(values); FAILED(hr))
        return reportPropertyError("Values", "ICIMRGBColor", hr);
    return 0;
}

uint32_t GeodbProAnnoFeature::setTextAlignment(IORXFeature& feature, bool shared)
{
    ORXObsoleteStringImp word;
    // The attribute has to stand left of the "or", since the call also fills the word. For a new
    // symbol without the attribute the word is empty and the fallback code is used.
    if (feature.getAttribute("geodb_h_align", word) || !shared)
        if (HRESULT hr = textSymbol_->put_HorizontalAlignment(
                alignmentCode(kProHorizontalAlignments, word.str(), kLeftAlignment));
            FAILED(hr))
            return reportPropertyError("HorizontalAlignment", "ICIMTextSymbol", hr);
    // Cleared so that a feature without geodb_v_align does not have its horizontal word looked up
    // in the vertical table.
    word = ORXObsoleteStringImp();
    if (feature.getAttribute("geodb_v_align", word) || !shared)
        if (HRESULT hr = textSymbol_->put_VerticalAlignment(
                alignmentCode(kProVerticalAlignments, word.str(), kBottomAlignment));
            FAILED(hr))
            return reportPropertyError("VerticalAlignment", "ICIMTextSymbol", hr);
    return 0;
}

uint32_t GeodbProAnnoFeature::setTextFont(IORXFeature& feature, bool shared)
{
    // The preset value is the default: it stays when the attribute is missing and is then written
    // only to a new symbol. The underline and strikethrough flags below work the same way with
    // "false".
    ORXObsoleteStringImp family("Arial");
    if (feature.getAttribute("geodb_font_name", family) || !shared)
        if (HRESULT hr = textSymbol_->put_FontFamilyName(SuperString(family.str()).bstr()); FAILED(hr))
            return reportPropertyError("FontFamilyName", "ICIMTextSymbol", hr);
    // Bold and italic share one style name, so the current name has to be read before the new one
    // is put; otherwise changing one flag would lose the other.
    com::Bstr style;
    noteComResult(textSymbol_->get_FontStyleName(style.out()), log_);
    const std::string current = SuperString(style.get()).stdStringRef();
    // A flag the feature lacks keeps what the shared symbol's style says.
    auto flag = [&](const char* name, bool fromStyle) {
        ORXObsoleteStringImp value("false");
        if (!feature.getAttribute(name, value) && shared && fromStyle)
            value = ORXObsoleteStringImp("true");
        return isYesValue(value.str());
    };
    const bool bold = flag("geodb_font_bold", sameWord(current, "Bold") || sameWord(current, "Bold Italic"));
    const bool italic =
        flag("geodb_font_italic", sameWord(current, "Italic") || sameWord(current, "Bold Italic"));
    if (HRESULT hr = textSymbol_->put_FontStyleName(SuperString(fontStyleName(bold, italic)).bstr());
        FAILED(hr))
        return reportPropertyError("FontStyleName", "ICIMTextSymbol", hr);
    ORXObsoleteStringImp underline("false"), strikethrough("false");
    if (feature.getAttribute("geodb_font_underline", underline) || !shared)
        if (HRESULT hr =
                textSymbol_->put_Underline(isYesValue(underline.str()) ? VARIANT_TRUE : VARIANT_FALSE);
            FAILED(hr))
            return reportPropertyError("Underline", "ICIMTextSymbol", hr);
    if (feature.getAttribute("geodb_font_strikethrough", strikethrough) || !shared)
        if (HRESULT hr = textSymbol_->put_Strikethrough(isYesValue(strikethrough.str()) ? VARIANT_TRUE
                                                                                        : VARIANT_FALSE);
            FAILED(hr))
            return reportPropertyError("Strikethrough", "ICIMTextSymbol", hr);
    return 0;
}

// Places a host text at its location. The graphic must already have been built, because the point
// is put into textGraphic_ before the graphic goes to the row.
uint32_t GeodbProAnnoFeature::writeGeometry(IORXGeometry& geometry, const std::string& name)
{
    const auto* text = static_cast<IORXText*>(geometry.castTo(kORXText));
    if (!text)
        return logNumberedMessage(log_, kORXError, kNotPathSegments);
    // The location may itself be any geometry; only a point is taken, and a text without one is
    // refused with the same message as a feature that has no place at all.
    IORXGeometry* location = const_cast<IORXText*>(text)->getLocation();
    if (!location || !location->isKind(hostkind::kPoint))
        return logNumberedMessage(log_, kORXError, kTextWithoutLocation, tableName_);
    geometryType_ = esriGeometryPoint;
    // The target has to be set before the parts are written, since the writer stores its point
    // there. The check runs ahead of the writing, so a location it refuses never reaches the
    // graphic.
    GeodbPointGeometry writer(log_, description_);
    // The writer puts the point it builds as the graphic's shape.
    if (writer.setTargetObject(com::Ptr<IUnknown>(textGraphic_), esriGeometryPoint))
        return 1;
    if (writer.checkGeometry(*location, ORXObsoleteStringImp(tableName_)) ||
        writer.writeGeometryParts(*location, name))
        return 1;
    return putAnnotation();
}

// A point that the geometry tools do not take for one leaves the text
// without a place: it is refused rather than stored without a shape.
uint32_t GeodbProAnnoFeature::writeCurveGeometry(IORXFeature& feature)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    const IORXGeometry* geometry = feature.getGeometryConst();
    // A geometry object is judged by the geometry tools, and without the tools it counts as not
    // placed. A feature without a geometry object needs at least one coordinate, because
    // coordinate 0 is read below.
    const bool placed = geometry ? tools && tools->isPointGeometry(*geometry) : feature.numCoords() > 0;
    if (!placed)
        return logNumberedMessage(log_, kORXError, kTextWithoutLocation, tableName_);
    // A point geometry object, or the feature's first coordinate.
    const auto* hostPoint = geometry ? static_cast<const IORXPoint*>(geometry->castTo(kORXPoint)) : nullptr;
    // A geometry that passes the tools' test but cannot be cast to a point also falls back to the
    // feature's first coordinate. Only x and y are carried over.
    const double x = hostPoint ? hostPoint->getX() : feature.getXCoordinate(0);
    const double y = hostPoint ? hostPoint->getY() : feature.getYCoordinate(0);
    com::Ptr<IPoint> point = makeEsriObject<IPoint>(CLSID_Point);
    if (!point)
        throw com::ComError(E_POINTER);
    // The result code is logged as a signed decimal: E_FAIL, 0x80004005, appears as -2147467259.
    if (HRESULT hr = point->put_X(x); FAILED(hr))
        return logNumberedMessage(log_, kORXError, kCoordinateNotSet, int64ToString(static_cast<int32_t>(hr)),
                                  getComErrorText(point, IGeometry::iid));
    if (HRESULT hr = point->put_Y(y); FAILED(hr))
        return logNumberedMessage(log_, kORXError, kCoordinateNotSet, int64ToString(static_cast<int32_t>(hr)),
                                  getComErrorText(point, IGeometry::iid));
    // The point is complete before it becomes the shape, and the graphic goes to the row only
    // after that, so a coordinate that fails leaves the row without this graphic's new place.
    if (HRESULT hr = textGraphic_->put_Shape(com::Ptr<IGeometry>(point)); FAILED(hr))
        return reportPropertyError("Shape", "ICIMTextGraphic", hr);
    return putAnnotation();
}
