// Classic annotation objects: colours, line symbols, callouts, text
// symbols and text elements, the annotation class extension with its
// display, and the annotation feature over a row.  Symbols and elements are
// values: getting or putting a part copies it.  An element is stored in its
// row's element field as the engine's own record (a JSON document).
#pragma once

#include "arcobjects/annotation.h"
#include "arcobjects/geometrytopology.h"
#include "arcobjects/engine/fieldaccess.h"
#include "arcobjects/table.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <nlohmann/json.hpp>

#include <span>
#include <utility>

namespace aoengine {

// The record form of the engine's annotation objects.
struct IAnnotationRecord : IUnknown {
    // The id marks an object as one of this engine's own, so asking for it tells the engine's
    // symbols and elements from other implementations of the same public interfaces. record()
    // returns a C++ value instead of an HRESULT: failures come as exceptions, and the caller must
    // be built with the same compiler and JSON library.
    static constexpr IID iid = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C10");
    virtual nlohmann::json record() = 0;
};

// A new object from its record; null for a record of no known kind or a
// damaged one.
com::Ptr<IUnknown> objectFromRecord(const nlohmann::json& record);
// The same, throwing RecordDamaged (or a JSON error) for a damaged record.
com::Ptr<IUnknown> makeObject(const nlohmann::json& record);
// The record of any of the engine's annotation objects; null for others.
nlohmann::json recordOf(IUnknown* object);
// A CIM object of a record whose kind begins with "cim".
com::Ptr<IUnknown> cimObjectFromRecord(const nlohmann::json& record);
// A text as its UTF-16 code units, so that every text comes back exactly,
// and back.
nlohmann::json unitsOf(std::u16string_view text);
// JSON strings hold UTF-8, and a lone surrogate has no valid UTF-8 form, so texts travel as
// numbers. "Aé" is [65, 233], while a character above U+FFFF takes two entries: U+1F600 is [55357,
// 56832]. An entry is therefore a code unit and not a character.
std::u16string textOf(const nlohmann::json& units);
// A property of a class extension kept as a JSON text (null when absent or
// not JSON), and a value as such a text.
nlohmann::json jsonProperty(IPropertySet* properties, const char16_t* name);
std::u16string jsonText(const nlohmann::json& value);
// Keeps a class extension's properties with its owner class.
HRESULT keepExtensionProperties(IClass* owner, const char* extensionClsid,
                                std::span<const std::pair<const char16_t*, com::Variant>> values, REFIID iid);
// The record kept in a row's element field (null when it holds none), and
// storing one there.
HRESULT readStoredRecord(const FieldAccess& fields, nlohmann::json& record, REFIID iid);
HRESULT storeRecord(const FieldAccess& fields, const nlohmann::json& record);
// A geometry as a text of its encoding (empty for none), and back.
HRESULT encodeGeometry(IUnknown* geometry, std::string& text);
// Because an empty text stands for no geometry, the elements below can keep their shape in a plain
// string that starts empty. A geometry handed out here carries a reference that the caller must
// release, by the usual COM rule.
HRESULT decodeGeometry(const std::string& text, IGeometry** out);

// A colour packed into one number: red in the low byte, then green, then blue, as the upgrade
// takes it apart. 33023 is 255 + 128 * 256, so red 255, green 128, blue 0.
class RgbColor : public com::Object<RgbColor, IColor, IAnnotationRecord, ISupportErrorInfo> {
public:
    explicit RgbColor(LONG rgb = 0) : rgb_(rgb) {}
    HRESULT get_RGB(LONG* rgb) override;
    HRESULT put_RGB(LONG rgb) override;
    nlohmann::json record() override;

private:
    LONG rgb_;
};

// The colour is kept as a number and no colour object is held. A caller that changes a colour
// obtained from get_Color must hand it back with put_Color before the line takes it over.
class SimpleLineSymbol
    : public com::Object<SimpleLineSymbol, ILineSymbol, IAnnotationRecord, ISupportErrorInfo> {
public:
    HRESULT get_Width(double* points) override;
    HRESULT put_Width(double points) override;
    HRESULT get_Color(IColor** color) override;
    HRESULT put_Color(IColor* color) override;
    nlohmann::json record() override;
    static com::Ptr<ILineSymbol> fromRecord(const nlohmann::json& record);

private:
    double width_ = 1.0;
    // Starts as a present value of 0, which is black, and not as an empty optional; the empty
    // state means no colour at all. SimpleFillSymbol differs: its colour starts out empty.
    std::optional<LONG> rgb_ = 0;
};

class SimpleFillSymbol
    : public com::Object<SimpleFillSymbol, IFillSymbol, IAnnotationRecord, ISupportErrorInfo> {
public:
    HRESULT get_Color(IColor** color) override;
    HRESULT put_Color(IColor* color) override;
    HRESULT get_Outline(ILineSymbol** outline) override;
    HRESULT put_Outline(ILineSymbol* outline) override;
    HRESULT get_Style(LONG* style) override;
    HRESULT put_Style(LONG style) override;
    nlohmann::json record() override;
    static com::Ptr<IFillSymbol> fromRecord(const nlohmann::json& record);

private:
    std::optional<LONG> rgb_;
    nlohmann::json outline_ = nullptr;
    LONG style_ = 0;
};

// Line, polygon and group elements; each answers the interfaces of its kind.
class GraphicElement : public com::Object<GraphicElement, IElement, ILineElement, IFillShapeElement,
                                          IGroupElement, IAnnotationRecord, ISupportErrorInfo> {
public:
    enum class Kind { Line, Polygon, Group };
    explicit GraphicElement(Kind kind) : kind_(kind) {}

    // The class inherits the interfaces of all three kinds, so this override has to hold back
    // those that don't fit kind_. Callers learn what an element is by asking for an interface; a
    // line that answered IGroupElement would pass for a group. COM also expects the answer to stay
    // the same for an object's whole life, so kind_ must not change after construction.
    HRESULT QueryInterface(REFIID riid, void** out) override;
    HRESULT get_Geometry(IGeometry** geometry) override;
    HRESULT put_Geometry(IGeometry* geometry) override;
    HRESULT get_Symbol(ILineSymbol** symbol) override;
    HRESULT put_Symbol(ILineSymbol* symbol) override;
    HRESULT get_Symbol(IFillSymbol** symbol) override;
    HRESULT put_Symbol(IFillSymbol* symbol) override;
    HRESULT AddElement(IElement* element) override;
    HRESULT get_ElementCount(LONG* count) override;
    HRESULT get_Element(LONG index, IElement** element) override;
    nlohmann::json record() override;
    static com::Ptr<IElement> fromRecord(const nlohmann::json& record);

private:
    Kind kind_;
    std::string geometry_;  // the shape's encoding, in hexadecimal
    nlohmann::json symbol_ = nullptr;
    // Members are records and not pointers. Changing an element after AddElement leaves the group
    // as it was, and a group added to itself becomes a copy inside it, so no reference cycle can
    // arise.
    std::vector<nlohmann::json> elements_;
};

// Balloon, line and simple line callouts.
class Callout
    : public com::Object<Callout, ICallout, ITextBackground, ILineCallout, ITextMargins, ISimpleLineCallout,
                         IBalloonCallout, IAnnotationRecord, ISupportErrorInfo> {
public:
    enum class Kind { Balloon, Line, SimpleLine };
    explicit Callout(Kind kind) : kind_(kind) {}

    // The upgrade sorts callouts by asking for ILineCallout first and ISimpleLineCallout second. A
    // simple line callout that also answered ILineCallout would be turned into the wrong CIM
    // callout.
    HRESULT QueryInterface(REFIID riid, void** out) override;

    HRESULT get_AnchorPoint(IPoint** anchor) override;
    HRESULT put_AnchorPoint(IPoint* anchor) override;
    HRESULT get_LeaderTolerance(double* points) override;
    HRESULT put_LeaderTolerance(double points) override;
    HRESULT get_Gap(double* points) override;
    HRESULT put_Gap(double points) override;
    HRESULT get_Style(LONG* style) override;
    HRESULT put_Style(LONG style) override;
    HRESULT get_LeaderLine(ILineSymbol** symbol) override;
    HRESULT put_LeaderLine(ILineSymbol* symbol) override;
    HRESULT get_AccentBar(ILineSymbol** symbol) override;
    HRESULT put_AccentBar(ILineSymbol* symbol) override;
    HRESULT get_Border(IFillSymbol** symbol) override;
    // A putref method usually keeps the caller's object. Here the border goes into border_ as a
    // record, so later changes to the passed symbol don't reach the callout.
    HRESULT putref_Border(IFillSymbol* symbol) override;
    HRESULT get_LeftMargin(double* points) override;
    HRESULT get_RightMargin(double* points) override;
    HRESULT get_TopMargin(double* points) override;
    HRESULT get_BottomMargin(double* points) override;
    // The order is left, top, right, bottom, the same as in margins_. The CIM's own PutMargins
    // takes left, right, top, bottom, so values can't be passed from one to the other by position.
    HRESULT PutMargins(double left, double top, double right, double bottom) override;
    HRESULT get_LineGeometry(IPolyline** line) override;
    HRESULT put_LineGeometry(IPolyline* line) override;
    HRESULT get_LineSymbol(ILineSymbol** symbol) override;
    HRESULT put_LineSymbol(ILineSymbol* symbol) override;
    nlohmann::json record() override;
    static com::Ptr<ITextBackground> fromRecord(const nlohmann::json& record);

private:
    Kind kind_;
    // Empty means that the callout has no anchor; (0, 0) is a real place and can't serve as that
    // sign. The pair holds x and y alone, so a z value or spatial reference of the point isn't
    // kept.
    std::optional<std::pair<double, double>> anchor_;
    double tolerance_ = 0.0;
    double gap_ = 0.0;
    LONG style_ = 0;
    double margins_[4] = {0.0, 0.0, 0.0, 0.0};  // left, top, right, bottom
    // A default-made json is null, so these five parts start unset without an initialiser.
    nlohmann::json leader_, accent_, border_, lineSymbol_, lineGeometry_;
};

// One set of fields stands behind all these interfaces. The upgrade depends on this: it is handed
// an ITextSymbol and asks the same object for ISimpleTextSymbol and IFormattedTextSymbol to read
// its offsets, spacing and background.
class TextSymbol
    : public com::Object<TextSymbol, ITextSymbol, ISimpleTextSymbol, IFormattedTextSymbol, ITextFormatting,
                         ITextEnvelope, ISymbol, IClone, IAnnotationRecord, ISupportErrorInfo> {
public:
    HRESULT Clone(IClone** copy) override;
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;
    HRESULT get_Color(IColor** color) override;
    HRESULT put_Color(IColor* color) override;
    HRESULT get_Font(IFont** font) override;
    HRESULT put_Font(IFont* font) override;
    HRESULT get_Size(double* points) override;
    HRESULT put_Size(double points) override;
    HRESULT get_Angle(double* degrees) override;
    HRESULT put_Angle(double degrees) override;
    // Classic codes run left 0, center 1, right 2, full 3. The CIM has right and center the other
    // way round, so a code must go through cimHorizontalAlignment before it is put on a CIM
    // symbol; vertical codes pass unchanged.
    HRESULT get_HorizontalAlignment(LONG* alignment) override;
    HRESULT put_HorizontalAlignment(LONG alignment) override;
    HRESULT get_VerticalAlignment(LONG* alignment) override;
    HRESULT put_VerticalAlignment(LONG alignment) override;
    HRESULT get_Text(BSTR* text) override;
    HRESULT put_Text(BSTR text) override;
    HRESULT get_BreakCharacter(LONG* character) override;
    HRESULT put_BreakCharacter(LONG character) override;
    HRESULT get_Clip(VARIANT_BOOL* clip) override;
    HRESULT put_Clip(VARIANT_BOOL clip) override;
    HRESULT get_XOffset(double* points) override;
    HRESULT put_XOffset(double points) override;
    HRESULT get_YOffset(double* points) override;
    HRESULT put_YOffset(double points) override;
    HRESULT get_RightToLeft(VARIANT_BOOL* rightToLeft) override;
    HRESULT put_RightToLeft(VARIANT_BOOL rightToLeft) override;
    HRESULT get_TextPath(ITextPath** path) override;
    HRESULT put_TextPath(ITextPath* path) override;
    HRESULT get_Leading(double* points) override;
    HRESULT put_Leading(double points) override;
    HRESULT get_CharacterSpacing(double* spacing) override;
    HRESULT put_CharacterSpacing(double spacing) override;
    HRESULT get_CharacterWidth(double* width) override;
    HRESULT put_CharacterWidth(double width) override;
    HRESULT get_WordSpacing(double* spacing) override;
    HRESULT put_WordSpacing(double spacing) override;
    HRESULT get_FlipAngle(double* degrees) override;
    HRESULT put_FlipAngle(double degrees) override;
    HRESULT get_Background(ITextBackground** background) override;
    HRESULT put_Background(ITextBackground* background) override;
    HRESULT TextWithoutTags(BSTR text, BSTR* plain) override;
    HRESULT LineLayout(HDC context, IDisplayTransformation* transformation, IGeometry* anchor,
                       VARIANT* lines) override;
    HRESULT GetTextSize(HDC context, IDisplayTransformation* transformation, BSTR text, double* width,
                        double* height) override;
    // The envelope is the caller's own object, to be filled in place, so it must exist before the
    // call. QueryBoundary takes its polygon in the same way.
    HRESULT QueryTextEnvelope(HDC context, IDisplayTransformation* transformation, IGeometry* geometry,
                              IEnvelope* envelope) override;
    HRESULT QueryBoundary(HDC context, IDisplayTransformation* transformation, IGeometry* geometry,
                          IPolygon* boundary) override;
    nlohmann::json record() override;
    static com::Ptr<ITextSymbol> fromRecord(const nlohmann::json& record);
    // Fills an object that already exists, where fromRecord makes a new one.
    void load(const nlohmann::json& record);

private:
    struct LineMeasures {
        std::vector<double> widths;  // one per line, points
        double lineHeight = 0.0, externalLeading = 0.0;
    };
    HRESULT measureLines(HDC context, std::u16string_view text, LineMeasures& measures);
    // The text box around the symbol's text at a point, in map units:
    // corners counter-clockwise from the lower left.
    HRESULT textBox(HDC context, IDisplayTransformation* transformation, IGeometry* geometry,
                    double margins[4], double corners[8]);

    nlohmann::json font_ = nullptr;  // null: no font
    std::optional<LONG> rgb_ = 0;
    double size_ = 10.0;
    double angle_ = 0.0;
    LONG horizontal_ = 0;
    LONG vertical_ = 3;
    std::u16string text_;
    LONG breakCharacter_ = 0;
    bool clip_ = false;
    double xOffset_ = 0.0, yOffset_ = 0.0;
    bool rightToLeft_ = false;
    // cimTextSymbol repeats these start values, and those of size, angle and alignment above, in
    // the locals it passes to the getters. If one changes here, the local has to follow, or a
    // getter that leaves its argument alone will yield a different symbol.
    double leading_ = 0.0, characterSpacing_ = 0.0, characterWidth_ = 100.0, wordSpacing_ = 100.0;
    double flipAngle_ = 0.0;
    // Holds the callout as a record, so copying a symbol copies its callout and two symbols don't
    // share one.
    nlohmann::json background_ = nullptr;
};

// Turning a text element turns its geometry and its text: the angle of
// its symbol is the text's angle.
class TextElement
    : public com::Object<TextElement, IElement, ITextElement, ISymbolCollectionElement, IMultiPartTextElement,
                         IClone, ITransform2D, IAnnotationRecord, ISupportErrorInfo> {
public:
    HRESULT Rotate(IPoint* origin, double angle) override;
    HRESULT Clone(IClone** copy) override;
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;
    HRESULT get_Geometry(IGeometry** geometry) override;
    HRESULT put_Geometry(IGeometry* geometry) override;
    HRESULT get_Text(BSTR* text) override;
    HRESULT put_Text(BSTR text) override;
    HRESULT get_Symbol(ITextSymbol** symbol) override;
    HRESULT put_Symbol(ITextSymbol* symbol) override;
    HRESULT get_ScaleText(VARIANT_BOOL* scale) override;
    HRESULT put_ScaleText(VARIANT_BOOL scale) override;
    HRESULT get_SymbolID(LONG* id) override;
    HRESULT put_SymbolID(LONG id) override;
    HRESULT get_Size(double* points) override;
    HRESULT put_Size(double points) override;
    HRESULT get_TextPath(ITextPath** path) override;
    HRESULT SharedSymbol(LONG id, ITextSymbol* symbol) override;
    HRESULT put_FontName(BSTR name) override;
    HRESULT put_Italic(VARIANT_BOOL italic) override;
    HRESULT put_Underline(VARIANT_BOOL underline) override;
    HRESULT put_Bold(VARIANT_BOOL bold) override;
    HRESULT put_Color(IColor* color) override;
    HRESULT put_XOffset(double points) override;
    HRESULT put_YOffset(double points) override;
    HRESULT put_FlipAngle(double degrees) override;
    HRESULT put_HorizontalAlignment(LONG alignment) override;
    HRESULT put_VerticalAlignment(LONG alignment) override;
    HRESULT put_CharacterWidth(double width) override;
    HRESULT put_CharacterSpacing(double spacing) override;
    HRESULT put_WordSpacing(double spacing) override;
    HRESULT put_Leading(double points) override;
    // The element has no field for an anchor: it belongs to the callout kept as the background of
    // the symbol, and the upgrade looks for it there.
    HRESULT put_AnchorPoint(IPoint* anchor) override;
    HRESULT putref_Background(ITextBackground* background) override;
    HRESULT get_IsMultipart(VARIANT_BOOL* multipart) override;
    HRESULT InsertPart(LONG index, BSTR text, IGeometry* geometry) override;
    HRESULT DeletePart(LONG index) override;
    HRESULT get_PartCount(LONG* count) override;
    HRESULT QueryPart(LONG index, IElement** part) override;
    nlohmann::json record() override;
    static com::Ptr<IElement> fromRecord(const nlohmann::json& record);

private:
    // A part has a text and a shape of its own. Symbol, scaling and symbol id are held once, for
    // the whole element.
    struct Part {
        std::u16string text;
        std::string geometry;  // the shape's encoding, in hexadecimal
    };
    // Overrides change the element's copy of its symbol.
    template <class Edit>
    HRESULT editSymbol(const char* faultPoint, Edit edit);
    HRESULT editFont(const char* key, nlohmann::json value);

    std::vector<Part> parts_;
    std::u16string text_;
    nlohmann::json symbol_ = nullptr;
    bool scaleText_ = true;
    std::string geometry_;  // the shape's encoding, in hexadecimal
    // -1 marks a symbol that comes from no collection. 0 is a real id: cimReference names the
    // symbol for ids from 0 up.
    LONG symbolId_ = -1;
    // Separate from the size inside symbol_. The upgrade reads the symbol's size and not this one,
    // so the two have to agree for the text to keep its height.
    double size_ = 10.0;
};

// Points on the page to map units at a reference scale.
class DisplayTransformation
    : public com::Object<DisplayTransformation, IDisplayTransformation, ISupportErrorInfo> {
public:
    // The object keeps two numbers and no link to the class extension, so one made earlier doesn't
    // follow a later change of scale or units. By the relation above, 72 points, one inch on
    // paper, are 25.4 m on the ground at 1:1000: 25.4 map units when a unit is 1 m, about 83.3
    // when it is 0.3048 m.
    DisplayTransformation(double referenceScale, double metresPerUnit)
        : referenceScale_(referenceScale), metresPerUnit_(metresPerUnit)
    {
    }
    HRESULT FromPoints(double points, double* mapUnits) override;
    HRESULT get_ReferenceScale(double* scale) override;
    HRESULT get_Resolution(double* dpi) override;

private:
    double referenceScale_;
    double metresPerUnit_;
};

class AnnoClassExtension : public com::Object<AnnoClassExtension, IAnnoClass, IAnnoClassDisplay,
                                              IClassExtension, IDisplay, ISupportErrorInfo> {
public:
    HRESULT Init(IClass* ownerClass, IPropertySet* properties) override;
    HRESULT Shutdown() override;
    HRESULT get_ReferenceScale(double* scale) override;
    HRESULT get_ReferenceScaleUnits(LONG* units) override;
    HRESULT get_SymbolCollection(ISymbolCollection** symbols) override;
    HRESULT get_AnnoClasses(IAnnotationClassCollection** classes) override;
    HRESULT get_AllowSymbolOverrides(VARIANT_BOOL* allow) override;
    HRESULT put_AllowSymbolOverrides(VARIANT_BOOL allow) override;
    HRESULT put_ReferenceScale(double scale) override;
    HRESULT put_ReferenceScaleUnits(LONG units) override;
    HRESULT putref_SymbolCollection(ISymbolCollection* symbols) override;
    HRESULT putref_AnnoClasses(IAnnotationClassCollection* classes) override;
    HRESULT UpdateProperties() override;
    HRESULT get_Display(IDisplay** display) override;
    HRESULT get_DisplayTransformation(IDisplayTransformation** transformation) override;

private:
    void readProperties(IPropertySet* properties);
    void measureUnits();

    // A counted pointer here would make a cycle, class to extension and back, and neither would be
    // released. The raw pointer is good only while the class lives.
    IClass* owner_ = nullptr;  // the class owns its extension
    double referenceScale_ = 0.0;
    LONG units_ = 0;
    double metresPerUnit_ = 1.0;
    bool allowOverrides_ = true;
    nlohmann::json symbols_ = nlohmann::json::array();
    nlohmann::json classes_ = nlohmann::json::array();
};

// The annotation feature of a row of an annotation class.
class AnnotationFeature
    : public com::Object<AnnotationFeature, IAnnotationFeature, IAnnotationFeature2, ISupportErrorInfo> {
public:
    // The counted pointer is moved into fields_, the object's one field, so the feature shares the
    // row with its caller and keeps it alive, and has no other state that could fall out of step
    // with the row.
    explicit AnnotationFeature(com::Ptr<IRowBuffer> row) : fields_(std::move(row)) {}
    HRESULT get_Annotation(IElement** element) override;
    HRESULT put_Annotation(IElement* element) override;
    HRESULT get_LinkedFeatureID(LONG* id) override;
    HRESULT put_LinkedFeatureID(LONG id) override;
    HRESULT get_AnnotationClassID(LONG* id) override;
    HRESULT put_AnnotationClassID(LONG id) override;
    HRESULT get_Status(LONG* status) override;
    HRESULT put_Status(LONG status) override;

private:
    FieldAccess fields_;
};

void registerAnnotationClasses();

}  // namespace aoengine
