// The writing side of GeodbAnnotationFeature: a host text (or a point with
// the text in attributes) becomes a text element with its own text symbol,
// anchored at the text's location and turned by its rotation, and is handed
// to the row's annotation interfaces before the row is stored.
#include "annotation/geodbannotationcolors.h"
#include "annotation/geodbannotationproperty.h"
#include "annotation/geodbannotationfeature.h"
#include "annotation/geodbtextplacer.h"
#include "annotation/geodbtextsymbolbuilder.h"

#include "dataset/geodbesriobjects.h"
#include "core/geodbutilities.h"
#include "core/geodbmessages.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/comresult.h"
#include "core/status.h"
#include "core/writersettings.h"
#include "core/geodbformattypes.h"
#include "core/orxobsoletestringimp.h"
#include "core/superstring.h"
#include "core/hostgeometrykinds.h"
#include "geometry/geodbcompoundgeometry.h"
#include "geometry/geodbpathgeometry.h"
#include "geometry/geodbpointgeometry.h"

#include "arcobjects/annotation.h"
#include "arcobjects/dataset.h"
#include "arcobjects/geometryfactory.h"
#include "arcobjects/geometrytopology.h"
#include "arcobjects/graphicslayer.h"
#include "arcobjects/row.h"
#include "arcobjects/table.h"
#include "com/bstr.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometryall.h"
#include "orx/iorxgeometrytools.h"
#include "orx/orxpluginutil.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

const char* const kUtf16 = "utf-16le";
// These two values reach the geodatabase as the annotation's status, through put_Status for a row
// or AddAnnotation for a batch.
constexpr LONG kPlaced = 0;
constexpr LONG kUnplaced = 1;
constexpr LONG kSolidFill = 0, kHollowFill = 1;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// Picks the element geometry for a host geometry. A null type means none fits: placeHostText
// reports that as an error, while writeGraphicElement makes no element for it.
esriGeometryType elementGeometryType(const IORXGeometry& geometry)
{
    if (geometry.isKind(hostkind::kPoint))
        return esriGeometryPoint;
    if (geometry.isKind(hostkind::kPath))
        return esriGeometryPath;
    if (geometry.isKind(hostkind::kArea))
        return esriGeometryPolygon;
    if (geometry.isKind(hostkind::kMultiCurve))
        return esriGeometryPolyline;
    return esriGeometryNull;
}

bool isGraphic(const IORXGeometry& geometry)
{
    return geometry.isKind(hostkind::kPath) || geometry.isKind(hostkind::kArea);
}

// Tells whether a geometry has to become a group of graphics. A collection of areas and lines
// qualifies, also when nested, but a single point among the parts makes the whole collection fail
// the test. An aggregate without parts passes, and a multi-curve passes without a look at its
// parts.
bool needsGroupElement(const IORXGeometry& geometry)
{
    if (!geometry.isCollectionCandidate())
        return false;
    if (geometry.isKind(hostkind::kAggregate) || geometry.isKind(hostkind::kMultiArea)) {
        const auto* collection = static_cast<const IORXAggregate*>(geometry.castTo(hostkind::kAggregate));
        for (unsigned i = 0; collection && i < collection->getPartCount(); ++i) {
            const IORXGeometry* part = collection->getPart(i);
            if (!part || !(isGraphic(*part) || needsGroupElement(*part)))
                return false;
        }
        return true;
    }
    return geometry.isKind(hostkind::kMultiCurve);
}

}  // namespace

GeodbAnnotationFeature::GeodbAnnotationFeature(IORXLogFile* log, const TableDescription& description,
                                               GeodbWriterSettings* settings)
    : GeodbSpatialFeature(log, description, kKindAnnotation, settings), display_(log, nullptr)
{
}

// Worked out by the class before the writing cursor was made.
double GeodbAnnotationFeature::pointsPerMapUnit() const
{
    // Without a description the answer is 0, which the symbol builder is then given as its scale.
    return description_ ? description_->pointsPerMapUnit : 0.0;
}

// Fills in what is the same for each failure in this class, so callers name the property and
// interface and return the answer as their status.
uint32_t GeodbAnnotationFeature::reportPropertyError(const char* property, const char* interfaceName,
                                                     HRESULT hr)
{
    return reportAnnotationProperty(log_, "set", property, interfaceName, "annotation feature class",
                                    tableName_, hr, getComErrorTextOf(annotationFeature_, IRowBuffer::iid));
}

// Writes one feature in a fixed order: the element with its text and symbol, then its place, then
// the remaining fields. Features without any text take a shorter path and become graphics.
uint32_t GeodbAnnotationFeature::writeFeature(IORXFeature& feature)
{
    // A direct insert writes into a row, a buffered one into a row buffer.
    annotationFeature_ =
        rowBuffer_ ? com::Ptr<IAnnotationFeature>(rowBuffer_) : com::Ptr<IAnnotationFeature>(row_);
    // With an insert batch no row is needed, because storeRow gives the element to the batch.
    // Otherwise the row must offer the annotation interface.
    if (!insertTarget_ && !annotationFeature_)
        return reportNullPointer(log_);
    IORXGeometry* geometry = feature.getGeometry();
    const bool hostText = geometry && geometry->isKind(hostkind::kText);
    // A feature counts as text when its geometry is a host text or when either text attribute is
    // there, even if that attribute is empty.
    if (!hostText && !feature.hasAttribute("geodb_text_string") &&
        !feature.hasAttribute("geodb_text_string_with_format_tags")) {
        // No text: lines, areas and collections of them become graphics.
        if (readGraphicColors(feature))
            return 1;
        // The condition also covers a missing geometry, which has logged nothing yet and so gets
        // its message here. A failed writeGeometry returns plain 1.
        if (!geometry || writeGeometry(*geometry, feature.getFeatureType()))
            return geometry ? 1 : logNumberedMessage(log_, kORXError, kNotPathSegments);
        return writeRowFields(feature);
    }
    if (!hostText) {
        // A point that carries its text in attributes is marked as classic annotation, unless its
        // type is already one of the four named here.
        const std::string type = textAttributeOr(feature, "geodb_type");
        if (geometry && geometry->isKind(hostkind::kPoint) && type != "geodb_annotation" &&
            type != "geodb_pro_annotation" && type != "geodb_arc" && type != "geodb_ellipse")
            feature.setAttribute("geodb_type", "geodb_annotation");
    }
    // This makes textElement_, which both ways of placing below need, so it cannot be moved after
    // them.
    if (writeAnnotationElement(feature))
        return 1;
    // The element carries the geometry; the row's shape follows from it.
    const uint32_t placed =
        hostText ? writeGeometry(*geometry, feature.getFeatureType()) : writeCurveGeometry(feature);
    if (placed)
        return 1;
    return writeRowFields(feature);
}

// The element and its ids are written by the element; field values of the
// same names that a host carries along (a feature read from another class)
// would overwrite them, so they are not written.
uint32_t GeodbAnnotationFeature::writeRowFields(IORXFeature& feature)
{
    for (const char16_t* field :
         {kAnnoElementField, kAnnoFeatureIdField, kAnnoClassIdField, kAnnoSymbolIdField, kAnnoStatusField}) {
        const std::u16string name(field);
        // The names are narrowed character by character, which keeps them intact as long as they
        // are plain ASCII.
        feature.removeAttribute(std::string(name.begin(), name.end()).c_str());
    }
    // The non-spatial version is called by name, passing over the direct base class, because the
    // geometry has already gone into the element.
    return failedAsOne(GeodbNonSpatialFeature::writeFeature(feature));
}

// Looks for the text in three places, and the first that has it wins: the attribute with format
// tags, the host text geometry, then the plain attribute. A host text with both attributes set is
// thus written with its format tags.
uint32_t GeodbAnnotationFeature::getTextString(IORXFeature& feature, std::u16string& text)
{
    ORXObsoleteStringImp bytes;
    if (feature.getAttributeEncoded("geodb_text_string_with_format_tags", kUtf16, bytes)) {
        text = textOfUtf16Bytes(bytes.str());
        return 0;
    }
    IORXGeometry* geometry = feature.getGeometry();
    if (auto* hostText = geometry ? static_cast<IORXText*>(geometry->castTo(kORXText)) : nullptr) {
        std::string raw;
        // A host text that cannot give its text is an error; the plain attribute is not tried in
        // its place.
        if (!hostText->getTextEncoded(kUtf16, raw))
            return logNumberedMessage(log_, kORXError, kTextStringMissing, "geodb_text_string");
        text = textOfUtf16Bytes(raw);
        return 0;
    }
    if (!feature.getAttributeEncoded("geodb_text_string", kUtf16, bytes))
        return logNumberedMessage(log_, kORXError, kTextStringMissing, "geodb_text_string");
    text = textOfUtf16Bytes(bytes.str());
    return 0;
}

// Builds the text element up to, but not including, its place. Depending on the ids given, it
// either gets a symbol of its own or shares one from the class's collection, with the feature's
// attributes laid over it.
uint32_t GeodbAnnotationFeature::writeAnnotationElement(IORXFeature& feature)
{
    std::u16string text;
    if (getTextString(feature, text))
        return 1;
    textElement_ = makeEsriObject<ITextElement>(CLSID_TextElement);
    // Cleared so that the element of an earlier feature cannot be handed over for this one. The
    // placing methods set it again.
    element_ = nullptr;
    if (!textElement_)
        return reportNullPointer(log_);
    // Stays -1, meaning no linked feature, when the attribute is missing. The member keeps the
    // value for storeRow, since a batch has no row to set it on.
    int32_t linked = -1;
    feature.getAttributeInt32("geodb_linked_feature_id", linked);
    linkedFeatureId_ = linked;
    if (!insertTarget_)
        if (HRESULT hr = annotationFeature_->put_LinkedFeatureID(linkedFeatureId_); FAILED(hr))
            return reportPropertyError("LinkedFeatureID", "IAnnotationFeature", hr);
    int32_t classId = -1;
    feature.getAttributeInt32("geodb_anno_class_id", classId);
    com::Ptr<IAnnoClass> extension;
    com::Ptr<IAnnotationClassProperties> properties;
    // An unknown class comes back as -1 in classId. If the feature asks for class 5 and the table
    // has none, -1 is stored, and without a symbol id the text gets its own symbol.
    if (classId != -1 && findAnnotationClass(classId, extension, properties) &&
        applyClassSymbol(extension, properties))
        return 1;
    // Taken after the lookup, so the batch receives the corrected id and not the one the feature
    // asked for.
    annotationClassId_ = classId;
    if (!insertTarget_) {
        com::Ptr<IAnnotationFeature2> second(annotationFeature_);
        if (!second)
            throw com::ComError(E_POINTER);
        if (HRESULT hr = second->put_AnnotationClassID(classId); FAILED(hr)) {
            const std::string call =
                "IAnnotationFeature2::put_AnnotationClassID(" + std::to_string(classId) + ")";
            GEODB_LOG_COM_ERROR(log_, call.c_str(), hr);
            return 1;
        }
    }
    int32_t symbolId = -1;
    // Comes after the class's symbol so that an explicit symbol id takes its place. If the id is
    // unknown it turns into -1, and the symbol shared from the class stays.
    if (feature.getAttributeInt32("geodb_symbol_id", symbolId) && symbolId != -1 && applySymbolId(symbolId))
        return 1;
    // Neither id is usable, so there is nothing to share and the whole symbol is built from the
    // feature's attributes.
    if (classId == -1 && symbolId == -1)
        return writeOwnSymbol(feature, text);
    com::Ptr<ISymbolCollectionElement> shared(textElement_);
    if (!shared)
        throw com::ComError(E_POINTER);
    // With a shared symbol the text is set through the collection interface, and just the
    // differences from that symbol follow as overrides.
    if (HRESULT hr = shared->put_Text(com::Bstr(text).get()); FAILED(hr))
        return logNumberedMessage(log_, kORXError, kElementTextNotSet, tableName_,
                                  int64ToString(static_cast<int32_t>(hr)),
                                  getComErrorTextOf(shared, ISymbolCollectionElement::iid));
    return symbolOverridesAllowed(feature) ? applySymbolOverrides(feature, text) : 0;
}

// The callback holds this feature's pointer, so a builder must not outlive the feature. The
// callers here keep it as a local or a temporary.
GeodbTextSymbolBuilder GeodbAnnotationFeature::symbolBuilder()
{
    return GeodbTextSymbolBuilder(log_, tableName_, pointsPerMapUnit(),
                                  [this](const char* property, const char* interfaceName, HRESULT hr) {
                                      return reportPropertyError(property, interfaceName, hr);
                                  });
}

uint32_t GeodbAnnotationFeature::writeOwnSymbol(IORXFeature& feature, const std::u16string& text)
{
    if (symbolBuilder().buildTextSymbol(feature, text, textSymbol_))
        return 1;
    // The callout goes into the symbol before the element receives the symbol, so it does not
    // matter whether the element keeps a reference or a copy.
    if (writeCallout(feature, textSymbol_))
        return 1;
    if (HRESULT hr = textElement_->put_Symbol(textSymbol_); FAILED(hr))
        return reportPropertyError("Symbol", "ITextElement", hr);
    if (HRESULT hr = textElement_->put_Text(com::Bstr(text).get()); FAILED(hr))
        return logNumberedMessage(log_, kORXError, kElementTextNotSet, tableName_,
                                  int64ToString(static_cast<int32_t>(hr)),
                                  getComErrorTextOf(textElement_, ITextElement::iid));
    // Text scales with the map unless the attribute says otherwise, as the value stays 1 when the
    // attribute is missing.
    int32_t scale = 1;
    feature.getAttributeBool("geodb_text_scale", scale);
    if (HRESULT hr = textElement_->put_ScaleText(scale == 1 ? VARIANT_TRUE : VARIANT_FALSE); FAILED(hr))
        return reportPropertyError("ScaleText", "ITextElement", hr);
    return 0;
}

// Asks the table anew on each call, so table_ must be set before an annotation class or symbol id
// can be looked up.
com::Ptr<IAnnoClass> GeodbAnnotationFeature::annotationExtension()
{
    const com::Ptr<IClass> table(table_);
    return answerOrThrow<IAnnoClass>(table.GetInterfacePtr(), &IClass::get_Extension);
}

// Looks up the class in the extension's collection. On success the extension and properties are
// filled for applyClassSymbol; otherwise classId is changed to -1, which callers must expect.
bool GeodbAnnotationFeature::findAnnotationClass(int32_t& classId, com::Ptr<IAnnoClass>& extension,
                                                 com::Ptr<IAnnotationClassProperties>& properties)
{
    extension = annotationExtension();
    com::Ptr<IAnnotationClassCollection> classes;
    if (extension)
        noteComResult(extension->get_AnnoClasses(&classes), log_);
    bool exists = false;
    if (classes) {
        // Only S_OK together with an object counts as found, so a success code such as S_FALSE is
        // treated as a missing class.
        exists = classes->QueryItem(classId, &properties) == S_OK && properties;
        if (!exists && writerSettings_)
            logNumberedMessageOnce(writerSettings_->reportedWarnings,
                                   onceKey(tableName_, kAnnotationClassUnknown) + "." +
                                       std::to_string(classId),
                                   log_, kORXWarning, kAnnotationClassUnknown, tableName_,
                                   std::to_string(classId), "geodb_anno_class_id");
    }
    if (!exists)
        classId = -1;
    return exists;
}

uint32_t GeodbAnnotationFeature::applyClassSymbol(IAnnoClass* extension,
                                                  IAnnotationClassProperties* properties)
{
    LONG symbolId = -1;
    if (HRESULT hr = properties->get_SymbolID(&symbolId); FAILED(hr)) {
        GEODB_LOG_COM_ERROR(log_, "ILabelEngineLayerProperties2::get_Symbol()", hr);
        return 1;
    }
    // Passing false tells shareSymbol that the id comes from the class and not from the feature,
    // so a failed lookup is an error and not a warning.
    return shareSymbol(extension, symbolId, false);
}

uint32_t GeodbAnnotationFeature::applySymbolId(int32_t& symbolId)
{
    com::Ptr<IAnnoClass> extension = annotationExtension();
    if (!extension)
        return reportNullPointer(log_);
    const uint32_t status = shareSymbol(extension, symbolId, true);
    // An unknown id has been warned about and is no failure. Setting it to -1 tells the caller
    // that no symbol was shared, so it can fall back on the class's symbol or build one.
    if (status == kSymbolIdUnknown) {
        symbolId = -1;
        return 0;
    }
    return status;
}

// The element takes the collection's symbol; a missing id is a warning
// (once per table and id) when `byId`, an error otherwise.
uint32_t GeodbAnnotationFeature::shareSymbol(IAnnoClass* extension, LONG symbolId, bool byId)
{
    com::Ptr<ISymbolCollection> symbols;
    noteComResult(extension->get_SymbolCollection(&symbols), log_);
    if (!symbols)
        return reportNullPointer(log_);
    com::Ptr<ITextSymbol> symbol;
    const HRESULT hr = symbols->get_Symbol(symbolId, &symbol);
    // With byId set, a failed lookup goes on to the next test instead, where it is treated like an
    // id that is not in the collection.
    if (FAILED(hr) && !byId) {
        GEODB_LOG_COM_ERROR(log_, "ISymbolCollection::get_Symbol", hr);
        return 1;
    }
    if (hr != S_OK || !symbol) {
        // The call succeeded but gave no symbol. For a class's symbol this is let through, and the
        // element simply shares nothing.
        if (!byId)
            return 0;
        if (writerSettings_)
            logNumberedMessageOnce(writerSettings_->reportedWarnings,
                                   onceKey(tableName_, kSymbolIdUnknown) + "." + std::to_string(symbolId),
                                   log_, kORXWarning, kSymbolIdUnknown, tableName_, std::to_string(symbolId),
                                   "geodb_symbol_id");
        // The message number serves as a marker that applySymbolId tells apart from 0 and from
        // real failures.
        return kSymbolIdUnknown;
    }
    com::Ptr<ISymbolCollectionElement> shared(textElement_);
    if (!shared)
        return reportNullPointer(log_);
    // The element is given both the id and the symbol, which links it to the collection's entry.
    if (HRESULT shareResult = shared->SharedSymbol(symbolId, symbol); FAILED(shareResult))
        return reportPropertyError("SharedSymbol", "ISymbolCollectionElement", shareResult);
    return 0;
}

// Makes or places element_ by the kind of geometry, then marks it placed and hands it over.
// Anything that is neither a group nor a graphic is taken for a text, so it ends in an error if it
// is not one.
uint32_t GeodbAnnotationFeature::writeGeometry(IORXGeometry& geometry, const std::string&)
{
    if (needsGroupElement(geometry)) {
        if (writeGroupElement(geometry, element_))
            return 1;
    } else if (isGraphic(geometry)) {
        if (writeGraphicElement(geometry, element_))
            return 1;
    } else if (placeHostText(geometry)) {
        return 1;
    }
    annotationStatus_ = kPlaced;
    return handOverElement();
}

// A text sits at its point, or along its line.
uint32_t GeodbAnnotationFeature::placeHostText(IORXGeometry& geometry)
{
    auto* hostText = static_cast<IORXText*>(geometry.castTo(kORXText));
    if (!hostText || !textElement_)
        return logNumberedMessage(log_, kORXError, kNotPathSegments);
    IORXGeometry* location = hostText->getLocation();
    const esriGeometryType type = location ? elementGeometryType(*location) : esriGeometryNull;
    // Covers a text with no location as well as one whose location is of a kind that no element
    // geometry fits.
    if (type == esriGeometryNull)
        return logNumberedMessage(log_, kORXError, kTextWithoutLocation, tableName_);
    // Both members now point to the same object through different interfaces, so geometry written
    // through element_ places the text.
    element_ = com::Ptr<IElement>(textElement_);
    if (writeIntoElement(*location, type, element_))
        return 1;
    // Must follow the placing, because the turn is made about the point read back from the
    // element.
    return rotateElement(hostText->getRotation());
}

uint32_t GeodbAnnotationFeature::readGraphicColors(IORXFeature& feature)
{
    GeodbTextSymbolBuilder builder = symbolBuilder();
    // The false argument chooses the form of colour text that geodb_text_color uses, not the
    // integer form of geodb_color.
    if (feature.attributeExists("orx_color") &&
        builder.buildColor(textAttributeOr(feature, "orx_color"), false, graphicColor_))
        return 1;
    if (feature.attributeExists("orx_fill_color") &&
        builder.buildColor(textAttributeOr(feature, "orx_fill_color"), false, graphicFillColor_))
        return 1;
    return 0;
}

// The writer whose shape becomes the element's geometry: a point writer
// for a point, the compound writer for several lines and for areas (which
// may hold holes), a path writer for one line.
uint32_t GeodbAnnotationFeature::createElementGeometryWriter(esriGeometryType type, IElement* element,
                                                             std::unique_ptr<IGeodbGeometry>& writer)
{
    // Without writer settings nothing asks for simplifying, so 0 is passed on.
    const uint32_t simplify = writerSettings_ ? writerSettings_->simplifyGeometry : 0;
    if (type == esriGeometryPolyline || type == esriGeometryPolygon) {
        auto compound =
            std::make_unique<GeodbCompoundGeometry>(log_, description_, simplify, writerSettings_);
        // The target and its type are set before any geometry is written, so that the finished
        // shape goes into the element and not into a row.
        if (compound->setTargetElement(com::Ptr<IUnknown>(element), type))
            return 1;
        writer = std::move(compound);
        return 0;
    }
    std::unique_ptr<GeodbAtomicGeometry> atomic;
    if (type == esriGeometryPoint)
        atomic = std::make_unique<GeodbPointGeometry>(log_, description_);
    else
        atomic = std::make_unique<GeodbPathGeometry>(log_, description_, simplify, 0);
    (void)atomic->setTargetElement(com::Ptr<IUnknown>(element), type);  // keeps the target; cannot fail
    writer = std::move(atomic);
    return 0;
}

uint32_t GeodbAnnotationFeature::writeIntoElement(IORXGeometry& geometry, esriGeometryType type,
                                                  IElement* element)
{
    std::unique_ptr<IGeodbGeometry> writer;
    if (createElementGeometryWriter(type, element, writer))
        return 1;
    const ORXObsoleteStringImp name(tableName_);
    // The check runs first, and a geometry that fails it is not written. Either failure comes out
    // as one status.
    return failedAsOne(writer->checkGeometry(geometry, name) ||
                       writer->writeGeometryParts(geometry, tableName_));
}

// Makes a line or polygon element with its symbol, then has the geometry written into it. The
// element is made first because the geometry writer needs it as its target.
uint32_t GeodbAnnotationFeature::writeGraphicElement(IORXGeometry& geometry, com::Ptr<IElement>& element)
{
    const esriGeometryType type = elementGeometryType(geometry);
    // The same line symbol draws a line element or the outline of an area, so graphicColor_
    // colours both.
    com::Ptr<ILineSymbol> line = makeEsriObject<ILineSymbol>(CLSID_SimpleLineSymbol);
    if (!line)
        return reportNullPointer(log_);
    if (graphicColor_ && FAILED(line->put_Color(graphicColor_)))
        return reportPropertyError("Color", "ILineSymbol", E_FAIL);
    if (type == esriGeometryPath) {
        com::Ptr<ILineElement> made = makeEsriObject<ILineElement>(CLSID_LineElement);
        if (!made)
            return reportNullPointer(log_);
        if (HRESULT hr = made->put_Symbol(line); FAILED(hr))
            return reportPropertyError("Symbol", "ILineElement", hr);
        element = com::Ptr<IElement>(made);
    } else if (type == esriGeometryPolygon) {
        com::Ptr<IFillSymbol> fill = makeEsriObject<IFillSymbol>(CLSID_SimpleFillSymbol);
        com::Ptr<IFillShapeElement> made = makeEsriObject<IFillShapeElement>(CLSID_PolygonElement);
        if (!fill || !made)
            return reportNullPointer(log_);
        (void)fill->put_Outline(line);  // a value the symbol keeps
        // Three cases: a fill colour gives a solid area, an outline colour alone gives a hollow
        // one, and with neither colour the new fill symbol keeps its default look.
        if (graphicFillColor_) {
            (void)fill->put_Color(graphicFillColor_);
            (void)fill->put_Style(kSolidFill);
        } else if (graphicColor_) {
            // Only the outline shows.
            (void)fill->put_Style(kHollowFill);
        }
        if (HRESULT hr = made->put_Symbol(fill); FAILED(hr))
            return reportPropertyError("Symbol", "IFillShapeElement", hr);
        element = com::Ptr<IElement>(made);
    } else {
        // No element is made for other kinds. The caller's pointer is left as it was, which a
        // group takes as a part to skip.
        return 0;
    }
    return writeIntoElement(geometry, type, element);
}

// Builds one element per part and nests groups as the collection nests. A line beside a multi-area
// of two areas gives a group with a line element and an inner group of two polygons.
uint32_t GeodbAnnotationFeature::writeGroupElement(IORXGeometry& geometry, com::Ptr<IElement>& element)
{
    auto* collection = static_cast<IORXAggregate*>(geometry.castTo(hostkind::kAggregate));
    com::Ptr<IGroupElement> group = makeEsriObject<IGroupElement>(CLSID_GroupElement);
    for (unsigned i = 0; collection && i < collection->getPartCount(); ++i) {
        IORXGeometry* part = collection->getPart(i);
        if (!part)
            return reportNullPointer(log_);
        // Declared inside the loop so that it is null for each part, and a part that makes no
        // element cannot add the previous one again.
        com::Ptr<IElement> member;
        if (needsGroupElement(*part) ? writeGroupElement(*part, member)
            : isGraphic(*part)       ? writeGraphicElement(*part, member)
                                     : 0)
            return 1;
        if (!member)
            continue;
        if (!group)
            throw com::ComError(E_POINTER);
        if (HRESULT hr = group->AddElement(member); FAILED(hr))
            return reportPropertyError("AddElement", "IGroupElement", hr);
    }
    // The group has no geometry written to it directly; what it shows comes from its members.
    element = com::Ptr<IElement>(group);
    return 0;
}

// Places a text that came as attributes. The feature's geometry must be a point to serve as the
// anchor, and the angle comes from an attribute instead of a host text's rotation.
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
    // A point geometry that is not a single point object gives null here, and the feature's first
    // coordinate is used instead.
    const double x = point ? point->getX() : feature.getXCoordinate(0);
    const double y = point ? point->getY() : feature.getYCoordinate(0);
    if (placeTextElement(x, y))
        return 1;
    double angle = 0.0;
    // When the attribute is missing the angle stays 0, and the turn changes nothing.
    feature.getAttributeReal64("geodb_text_angle", angle);
    if (rotateElement(angle))
        return 1;
    annotationStatus_ = kPlaced;
    return handOverElement();
}

// The text's angle turns the element about its anchor point, whichever
// symbol draws the text; a text along a line follows its line.
uint32_t GeodbAnnotationFeature::rotateElement(double angle)
{
    com::Ptr<IGeometry> geometry;
    noteComResult(element_->get_Geometry(&geometry), log_);
    com::Ptr<IPoint> anchor(geometry);
    // Text along a line has no point as its geometry, so it leaves here with success and without
    // being turned.
    if (!anchor)
        return 0;
    com::Ptr<ITransform2D> turn(element_);
    if (!turn)
        return reportNullPointer(log_);
    // The angle arrives in degrees and Rotate takes radians, so 90 becomes about 1.5708.
    if (HRESULT hr = turn->Rotate(anchor, angle * kRadiansPerDegree); FAILED(hr)) {
        GEODB_LOG_COM_ERROR(log_, "ITransform2D::Rotate()", hr);
        return 1;
    }
    return 0;
}

// The text's anchor point; the symbol already carries the text's angle.
uint32_t GeodbAnnotationFeature::placeTextElement(double x, double y)
{
    com::Ptr<IPoint> point = makeEsriObject<IPoint>(CLSID_Point);
    if (!point)
        return reportNullPointer(log_);
    HRESULT hr = point->PutCoords(x, y);
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kCoordinateNotSet, int64ToString(static_cast<int32_t>(hr)),
                                  getComErrorTextOf(point, IGeometry::iid));
    element_ = com::Ptr<IElement>(textElement_);
    if (!element_)
        throw com::ComError(E_POINTER);
    // The element needs its point before rotateElement runs, because that method reads the point
    // back as the centre of the turn.
    if (FAILED(hr = element_->put_Geometry(com::Ptr<IGeometry>(point))))
        return reportPropertyError("Geometry", "IElement", hr);
    return 0;
}

// The last step for the element, called once its symbol, text, place and angle are set. For a row
// it passes on the status and then the element; for a batch both wait in members until storeRow.
uint32_t GeodbAnnotationFeature::handOverElement()
{
    if (insertTarget_)
        return 0;  // the element goes to the batch when the row is stored
    com::Ptr<IAnnotationFeature2> second(annotationFeature_);
    if (!second)
        throw com::ComError(E_POINTER);
    if (HRESULT hr = second->put_Status(annotationStatus_); FAILED(hr))
        return reportPropertyError("Status", "IAnnotationFeature2", hr);
    if (HRESULT hr = annotationFeature_->put_Annotation(element_); FAILED(hr))
        return reportPropertyError("Annotation", "IAnnotationFeature", hr);
    return 0;
}

// Switches the feature to batch writing: once a batch is set, the id, status and annotation
// setters on the row are skipped. The table is still needed, because the annotation extension is
// looked up through it.
uint32_t GeodbAnnotationFeature::setInsertTargets(com::Ptr<IElementCollection> batch, com::Ptr<ITable> table)
{
    insertTarget_ = batch;
    table_ = table;
    return 0;
}

uint32_t GeodbAnnotationFeature::storeRow()
{
    if (!insertTarget_)
        return failedAsOne(GeodbSpatialFeature::storeRow());
    com::Ptr<IAnnotationElementCollection> target;
    if (HRESULT hr = insertTarget_.QueryInterface(IAnnotationElementCollection::iid, &target);
        FAILED(hr) && hr != E_NOINTERFACE)
        throw com::ComError(hr);
    if (!target)
        throw com::ComError(E_POINTER);
    // Delivers in one call what the row path sets piece by piece. The ids were kept by
    // writeAnnotationElement and the status by the placing methods, so those must have run for
    // this feature.
    if (HRESULT hr = target->AddAnnotation(element_, linkedFeatureId_, annotationClassId_, annotationStatus_);
        FAILED(hr))
        return logNumberedMessage(log_, kORXError, kElementNotBatched, tableName_,
                                  int64ToString(static_cast<int32_t>(hr)),
                                  getComErrorTextOf(target, IAnnotationElementCollection::iid));
    return 0;
}

bool GeodbAnnotationFeature::symbolOverridesAllowed(IORXFeature& feature)
{
    int32_t allowed = 1;
    feature.getAttributeBool("geodb_allow_symbol_overrides", allowed);
    // The feature's own refusal is a choice made by the data, so it is followed without a warning.
    if (allowed == 0)
        return false;
    com::Ptr<IAnnoClassAdmin> admin(annotationExtension());
    VARIANT_BOOL classAllows = VARIANT_TRUE;
    // Overrides are refused only on a clear no from the class. If it lacks the admin interface or
    // the call fails, they stay allowed.
    if (admin && SUCCEEDED(admin->get_AllowSymbolOverrides(&classAllows)) && classAllows == VARIANT_FALSE) {
        if (writerSettings_)
            logNumberedMessageOnce(writerSettings_->reportedWarnings,
                                   onceKey(tableName_, kSymbolOverridesNotAllowed), log_, kORXWarning,
                                   kSymbolOverridesNotAllowed, formatWordOf(writerSettings_->formatType),
                                   tableName_);
        return false;
    }
    return true;
}

// A symbol-collection element takes no font weight, character set, scale,
// break character, clipping or direction of its own.
void GeodbAnnotationFeature::warnIgnoredOverrides(IORXFeature& feature)
{
    if (!writerSettings_)
        return;
    for (const char* name :
         {"geodb_font_strikethrough", "geodb_font_weight", "geodb_font_charset", "geodb_text_scale",
          "geodb_text_break_char", "geodb_text_clip", "geodb_right_to_left"})
        if (feature.attributeExists(name)) {
            logNumberedMessageOnce(writerSettings_->reportedWarnings, onceKey(tableName_, kOverridesIgnored),
                                   log_, kORXWarning, kOverridesIgnored, tableName_, "geodb_anno_class_id");
            // The message does not name the attribute, so the first one found is enough.
            return;
        }
}

// Lays the feature's attributes over the shared symbol. A property is set only when its attribute
// is given, so the others keep following the symbol in the collection.
uint32_t GeodbAnnotationFeature::applySymbolOverrides(IORXFeature& feature, const std::u16string& text)
{
    warnIgnoredOverrides(feature);
    com::Ptr<ISymbolCollectionElement> element(textElement_);
    if (!element)
        return reportNullPointer(log_);
    GeodbTextSymbolBuilder builder = symbolBuilder();
    auto failed = [&](const char* property, HRESULT hr) {
        return reportPropertyError(property, "ISymbolCollectionElement", hr);
    };
    // Fills value as a side effect, which the lines using it rely on. An attribute that is there
    // but empty counts as not given.
    auto present = [&](const char* name, std::string& value) {
        value = textAttributeOr(feature, name);
        return feature.hasAttribute(name) && !value.empty();
    };
    std::string value;
    // NaN is the builder's sign that no size applies, and then the shared symbol's size stays.
    if (const double size = builder.textSymbolSize(feature, text); !std::isnan(size))
        if (HRESULT hr = element->put_Size(size); FAILED(hr))
            return failed("Size", hr);
    if (present("geodb_font_name", value))
        if (HRESULT hr = element->put_FontName(SuperString(value).bstr()); FAILED(hr))
            return failed("FontName", hr);
    const AttributeProperty<ISymbolCollectionElement, VARIANT_BOOL> flags[] = {
        {"geodb_font_italic", "Italic", &ISymbolCollectionElement::put_Italic},
        {"geodb_font_underline", "Underline", &ISymbolCollectionElement::put_Underline},
        {"geodb_font_bold", "Bold", &ISymbolCollectionElement::put_Bold}};
    // A flag given as false is set too, so a feature can switch off the bold of a bold shared
    // symbol.
    for (const auto& flag : flags)
        if (present(flag.attribute, value))
            if (HRESULT hr = (element.GetInterfacePtr()->*flag.put)(
                    GeodbTextSymbolBuilder::isTrueText(value) ? VARIANT_TRUE : VARIANT_FALSE);
                FAILED(hr))
                return failed(flag.property, hr);
    std::string integers, fractions;
    const bool hasIntegers = present("geodb_color", integers);
    // geodb_color wins over geodb_text_color. When both are given the second is not even read, and
    // hasIntegers tells the builder which form the text is in.
    if (hasIntegers || present("geodb_text_color", fractions)) {
        com::Ptr<IColor> color;
        if (builder.buildColor(hasIntegers ? integers : fractions, hasIntegers, color))
            return 1;
        if (HRESULT hr = element->put_Color(color); FAILED(hr))
            return failed("Color", hr);
    }
    const AttributeProperty<ISymbolCollectionElement, double> numbers[] = {
        {"geodb_text_x_offset", "XOffset", &ISymbolCollectionElement::put_XOffset},
        {"geodb_text_y_offset", "YOffset", &ISymbolCollectionElement::put_YOffset},
        {"geodb_text_flip_angle", "FlipAngle", &ISymbolCollectionElement::put_FlipAngle},
        {"geodb_text_character_width", "CharacterWidth", &ISymbolCollectionElement::put_CharacterWidth},
        {"geodb_text_char_spacing", "CharacterSpacing", &ISymbolCollectionElement::put_CharacterSpacing},
        {"geodb_text_word_spacing", "WordSpacing", &ISymbolCollectionElement::put_WordSpacing},
        {"geodb_text_line_spacing", "Leading", &ISymbolCollectionElement::put_Leading}};
    for (const auto& number : numbers) {
        double given = 0.0;
        // Whether a value was given is told by the return value and not by the number, so an
        // offset of 0 is written as a real override.
        if (feature.getAttributeReal64(number.attribute, given))
            if (HRESULT hr = (element.GetInterfacePtr()->*number.put)(given); FAILED(hr))
                return failed(number.property, hr);
    }
    // The builder translates the alignment words here as well, so an override accepts what the
    // builder understands.
    if (present("geodb_h_align", value))
        if (HRESULT hr = element->put_HorizontalAlignment(builder.horizontalAlignment(value)); FAILED(hr))
            return failed("HorizontalAlignment", hr);
    if (present("geodb_v_align", value))
        if (HRESULT hr = element->put_VerticalAlignment(builder.verticalAlignment(value)); FAILED(hr))
            return failed("VerticalAlignment", hr);
    // The callout comes last and goes to the element, not to the shared symbol, which other texts
    // may use too.
    return writeElementCallout(feature, element);
}
