// Classic annotation: text elements with their text symbols, fonts,
// colours and callouts, the text path that lays characters along a
// baseline, and the annotation feature and class extension that hold them.
// Lengths on the page are in points; the display transformation turns them
// into map units at the class's reference scale.
#pragma once

#include "arcobjects/fields.h"
#include "arcobjects/geometry.h"
#include "arcobjects/geometrycollections.h"
#include "win/gdi.h"
#include "win/olefont.h"

struct IColor : IUnknown {
    static constexpr IID iid = com::makeGuid("7EE9C496-D123-11D0-8383-080009B996CC");
    // Red in the lowest byte, then green and blue.
    virtual HRESULT get_RGB(LONG* rgb) = 0;
    virtual HRESULT put_RGB(LONG rgb) = 0;
};

struct IDisplayTransformation : IUnknown {
    static constexpr IID iid = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C01");
    virtual HRESULT FromPoints(double points, double* mapUnits) = 0;
    virtual HRESULT get_ReferenceScale(double* scale) = 0;
    // Pixels per inch of the display.
    virtual HRESULT get_Resolution(double* dpi) = 0;
};

struct IDisplay : IUnknown {
    static constexpr IID iid = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C02");
    virtual HRESULT get_DisplayTransformation(IDisplayTransformation** transformation) = 0;
};

struct ISymbolCollection;
struct IAnnotationClassCollection;

// The display an annotation class draws on, and changing what its
// extension holds: the changes are kept in the class's extension
// properties by UpdateProperties.
struct IAnnoClassDisplay : IUnknown {
    static constexpr IID iid = com::makeGuid("129B8BF2-5D9D-45AE-864C-876F930A8CFB");
    virtual HRESULT get_Display(IDisplay** display) = 0;
    virtual HRESULT get_AllowSymbolOverrides(VARIANT_BOOL* allow) = 0;
    virtual HRESULT put_AllowSymbolOverrides(VARIANT_BOOL allow) = 0;
    virtual HRESULT put_ReferenceScale(double scale) = 0;
    virtual HRESULT put_ReferenceScaleUnits(LONG units) = 0;
    virtual HRESULT putref_SymbolCollection(ISymbolCollection* symbols) = 0;
    virtual HRESULT putref_AnnoClasses(IAnnotationClassCollection* classes) = 0;
    virtual HRESULT UpdateProperties() = 0;
};
using IAnnoClassAdmin = IAnnoClassDisplay;

struct ISymbol : IUnknown {
    static constexpr IID iid = com::makeGuid("7914E5F9-C892-11D0-8BB6-080009EE4E41");
    // The outline the symbol draws around a geometry, as a polygon.
    virtual HRESULT QueryBoundary(HDC context, IDisplayTransformation* transformation, IGeometry* geometry,
                                  IPolygon* boundary) = 0;
};

struct ILineSymbol : IUnknown {
    static constexpr IID iid = com::makeGuid("7914E5FB-C892-11D0-8BB6-080009EE4E41");
    virtual HRESULT get_Width(double* points) = 0;
    virtual HRESULT put_Width(double points) = 0;
    virtual HRESULT get_Color(IColor** color) = 0;
    virtual HRESULT put_Color(IColor* color) = 0;
};

// What a formatted text symbol draws behind its text.
struct ITextBackground : IUnknown {
    static constexpr IID iid = com::makeGuid("B65A3E70-2993-11D1-9A43-0080C7EC5C96");
};

struct ICallout : IUnknown {
    static constexpr IID iid = com::makeGuid("C8D09ED0-4FBB-11D1-9A72-0080C7EC5C96");
    virtual HRESULT get_AnchorPoint(IPoint** anchor) = 0;
    virtual HRESULT put_AnchorPoint(IPoint* anchor) = 0;
    virtual HRESULT get_LeaderTolerance(double* points) = 0;
    virtual HRESULT put_LeaderTolerance(double points) = 0;
};

struct ITextMargins : IUnknown {
    static constexpr IID iid = com::makeGuid("C8D09ED4-4FBB-11D1-9A72-0080C7EC5C96");
    virtual HRESULT get_LeftMargin(double* points) = 0;
    virtual HRESULT get_RightMargin(double* points) = 0;
    virtual HRESULT get_TopMargin(double* points) = 0;
    virtual HRESULT get_BottomMargin(double* points) = 0;
    virtual HRESULT PutMargins(double left, double top, double right, double bottom) = 0;
};

struct IFillSymbol;

struct ILineCallout : IUnknown {
    static constexpr IID iid = com::makeGuid("C8D09ED1-4FBB-11D1-9A72-0080C7EC5C96");
    virtual HRESULT get_Gap(double* points) = 0;
    virtual HRESULT put_Gap(double points) = 0;
    virtual HRESULT get_Style(LONG* style) = 0;
    virtual HRESULT put_Style(LONG style) = 0;
    virtual HRESULT get_LeaderLine(ILineSymbol** symbol) = 0;
    virtual HRESULT put_LeaderLine(ILineSymbol* symbol) = 0;
    virtual HRESULT get_AccentBar(ILineSymbol** symbol) = 0;
    virtual HRESULT put_AccentBar(ILineSymbol* symbol) = 0;
    // The fill drawn around the text box; none draws no border.
    virtual HRESULT get_Border(IFillSymbol** symbol) = 0;
    virtual HRESULT putref_Border(IFillSymbol* symbol) = 0;
};

struct ISimpleLineCallout : IUnknown {
    static constexpr IID iid = com::makeGuid("AD134202-770B-47AB-80BD-E3457C5E3168");
    virtual HRESULT get_LineGeometry(IPolyline** line) = 0;
    virtual HRESULT put_LineGeometry(IPolyline* line) = 0;
    virtual HRESULT get_LineSymbol(ILineSymbol** symbol) = 0;
    virtual HRESULT put_LineSymbol(ILineSymbol* symbol) = 0;
};

struct IBalloonCallout : IUnknown {
    static constexpr IID iid = com::makeGuid("C8D09ED3-4FBB-11D1-9A72-0080C7EC5C96");
    virtual HRESULT get_Style(LONG* style) = 0;
    virtual HRESULT put_Style(LONG style) = 0;
};

struct ITextPath;

struct ITextSymbol : IUnknown {
    static constexpr IID iid = com::makeGuid("A80B5E91-7F9C-11D0-9410-080009EEBECB");
    virtual HRESULT get_Color(IColor** color) = 0;
    virtual HRESULT put_Color(IColor* color) = 0;
    virtual HRESULT get_Font(IFont** font) = 0;
    virtual HRESULT put_Font(IFont* font) = 0;
    virtual HRESULT get_Size(double* points) = 0;
    virtual HRESULT put_Size(double points) = 0;
    virtual HRESULT get_Angle(double* degrees) = 0;
    virtual HRESULT put_Angle(double degrees) = 0;
    virtual HRESULT get_HorizontalAlignment(LONG* alignment) = 0;
    virtual HRESULT put_HorizontalAlignment(LONG alignment) = 0;
    virtual HRESULT get_VerticalAlignment(LONG* alignment) = 0;
    virtual HRESULT put_VerticalAlignment(LONG alignment) = 0;
    virtual HRESULT get_Text(BSTR* text) = 0;
    virtual HRESULT put_Text(BSTR text) = 0;
};

struct ISimpleTextSymbol : IUnknown {
    static constexpr IID iid = com::makeGuid("A80B5E8C-7F9C-11D0-9410-080009EEBECB");
    virtual HRESULT get_BreakCharacter(LONG* character) = 0;
    virtual HRESULT put_BreakCharacter(LONG character) = 0;
    virtual HRESULT get_Clip(VARIANT_BOOL* clip) = 0;
    virtual HRESULT put_Clip(VARIANT_BOOL clip) = 0;
    virtual HRESULT get_XOffset(double* points) = 0;
    virtual HRESULT put_XOffset(double points) = 0;
    virtual HRESULT get_YOffset(double* points) = 0;
    virtual HRESULT put_YOffset(double points) = 0;
    virtual HRESULT get_RightToLeft(VARIANT_BOOL* rightToLeft) = 0;
    virtual HRESULT put_RightToLeft(VARIANT_BOOL rightToLeft) = 0;
    virtual HRESULT get_TextPath(ITextPath** path) = 0;
    virtual HRESULT put_TextPath(ITextPath* path) = 0;
};

struct IFormattedTextSymbol : IUnknown {
    static constexpr IID iid = com::makeGuid("B65A3E72-2993-11D1-9A43-0080C7EC5C96");
    virtual HRESULT get_Leading(double* points) = 0;
    virtual HRESULT put_Leading(double points) = 0;
    virtual HRESULT get_CharacterSpacing(double* spacing) = 0;
    virtual HRESULT put_CharacterSpacing(double spacing) = 0;
    virtual HRESULT get_CharacterWidth(double* width) = 0;
    virtual HRESULT put_CharacterWidth(double width) = 0;
    virtual HRESULT get_WordSpacing(double* spacing) = 0;
    virtual HRESULT put_WordSpacing(double spacing) = 0;
    virtual HRESULT get_FlipAngle(double* degrees) = 0;
    virtual HRESULT put_FlipAngle(double degrees) = 0;
    virtual HRESULT get_Background(ITextBackground** background) = 0;
    virtual HRESULT put_Background(ITextBackground* background) = 0;
};

// The text's formatting tags and line layout.
struct ITextFormatting : IUnknown {
    static constexpr IID iid = com::makeGuid("BF5BD367-5223-49C0-8DB0-FBC9D7CF36BB");
    // The text with its formatting tags taken out and its entities decoded.
    virtual HRESULT TextWithoutTags(BSTR text, BSTR* plain) = 0;
    // One baseline per line of the symbol's text at an anchor point: an
    // array of doubles, x1 y1 x2 y2 per line, in map units.
    virtual HRESULT LineLayout(HDC context, IDisplayTransformation* transformation, IGeometry* anchor,
                               VARIANT* lines) = 0;
};

struct ITextEnvelope : IUnknown {
    static constexpr IID iid = com::makeGuid("8E1B88F1-0A46-11D4-8276-0080C79F0371");
    // Width and height of a text in the symbol's font, in points.
    virtual HRESULT GetTextSize(HDC context, IDisplayTransformation* transformation, BSTR text, double* width,
                                double* height) = 0;
    // The envelope of the symbol's text drawn at a geometry, in map units.
    virtual HRESULT QueryTextEnvelope(HDC context, IDisplayTransformation* transformation,
                                      IGeometry* geometry, IEnvelope* envelope) = 0;
};

// Lays a text's characters one after the other along a baseline: each
// position is where a character's advance starts, each angle the
// baseline's direction there.
struct ITextPath : IUnknown {
    static constexpr IID iid = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C03");
    virtual HRESULT get_Geometry(IGeometry** geometry) = 0;
    virtual HRESULT putref_Geometry(IGeometry* geometry) = 0;
    // Measures the symbol's text; positions start again at the beginning.
    virtual HRESULT Setup(HDC context, IDisplayTransformation* transformation, ITextSymbol* symbol) = 0;
    // S_OK with the next character's position and angle (degrees); S_FALSE
    // after the last character.
    virtual HRESULT Next(double* x, double* y, double* degrees) = 0;
};

// Cuts a formatted text into runs of equal formatting.
struct ITextParser : IUnknown {
    static constexpr IID iid = com::makeGuid("55D9F654-5CDE-4842-8E47-70518079FE1A");
    // E_INVALIDARG for a text whose tags or entities are malformed (a bare
    // "&" or "<").
    virtual HRESULT put_Text(BSTR text) = 0;
    virtual HRESULT putref_TextSymbol(ITextSymbol* symbol) = 0;
    // Readies the first run.
    virtual HRESULT Reset() = 0;
    // S_OK with the next run's symbol, whose text is the run's text; S_FALSE
    // after the last run.
    virtual HRESULT Next(ITextSymbol** run) = 0;
};

struct IElement : IUnknown {
    static constexpr IID iid = com::makeGuid("C5D7B5A1-1E5B-11D1-A3B6-0000F8774F0F");
    virtual HRESULT get_Geometry(IGeometry** geometry) = 0;
    virtual HRESULT put_Geometry(IGeometry* geometry) = 0;
};

// A fill of an area, with its outline.
struct IFillSymbol : IUnknown {
    static constexpr IID iid = com::makeGuid("A9360292-5828-11D0-98BF-00805F7CED21");
    virtual HRESULT get_Color(IColor** color) = 0;
    virtual HRESULT put_Color(IColor* color) = 0;
    virtual HRESULT get_Outline(ILineSymbol** outline) = 0;
    virtual HRESULT put_Outline(ILineSymbol* outline) = 0;
    // 0 solid, 1 hollow (only the outline shows).
    virtual HRESULT get_Style(LONG* style) = 0;
    virtual HRESULT put_Style(LONG style) = 0;
};

// Graphic elements: a line, an area, or a group of elements.
struct ILineElement : IUnknown {
    static constexpr IID iid = com::makeGuid("FF44A611-DCF6-11D0-838B-080009B996CC");
    virtual HRESULT get_Symbol(ILineSymbol** symbol) = 0;
    virtual HRESULT put_Symbol(ILineSymbol* symbol) = 0;
};

struct IFillShapeElement : IUnknown {
    static constexpr IID iid = com::makeGuid("3E150C0D-19F5-11D3-9F9E-00C04F6BC8DD");
    virtual HRESULT get_Symbol(IFillSymbol** symbol) = 0;
    virtual HRESULT put_Symbol(IFillSymbol* symbol) = 0;
};

struct IGroupElement : IUnknown {
    static constexpr IID iid = com::makeGuid("803577D1-F8A3-11D0-83AF-080009B996CC");
    virtual HRESULT AddElement(IElement* element) = 0;
    virtual HRESULT get_ElementCount(LONG* count) = 0;
    virtual HRESULT get_Element(LONG index, IElement** element) = 0;
};

struct ITextElement : IUnknown {
    static constexpr IID iid = com::makeGuid("204034D2-F6EA-11D0-83AD-080009B996CC");
    virtual HRESULT get_Text(BSTR* text) = 0;
    virtual HRESULT put_Text(BSTR text) = 0;
    // A copy of the element's symbol; putting one copies it in.
    virtual HRESULT get_Symbol(ITextSymbol** symbol) = 0;
    virtual HRESULT put_Symbol(ITextSymbol* symbol) = 0;
    virtual HRESULT get_ScaleText(VARIANT_BOOL* scale) = 0;
    virtual HRESULT put_ScaleText(VARIANT_BOOL scale) = 0;
};

// A text element made of several texts, each along its own geometry.
struct IMultiPartTextElement : IUnknown {
    static constexpr IID iid = com::makeGuid("B0DB3A18-85C0-4C1B-97D2-A9501552ECAF");
    virtual HRESULT get_IsMultipart(VARIANT_BOOL* multipart) = 0;
    // Inserts a part before `index` (at the end when index is the count).
    virtual HRESULT InsertPart(LONG index, BSTR text, IGeometry* geometry) = 0;
    virtual HRESULT DeletePart(LONG index) = 0;
    virtual HRESULT get_PartCount(LONG* count) = 0;
    // A text element of the part's text and geometry, with the element's symbol.
    virtual HRESULT QueryPart(LONG index, IElement** part) = 0;
};

struct ISymbolCollectionElement : IUnknown {
    static constexpr IID iid = com::makeGuid("9AEC8465-B8C8-4099-95A8-49815539A8A7");
    virtual HRESULT get_SymbolID(LONG* id) = 0;
    virtual HRESULT put_SymbolID(LONG id) = 0;
    virtual HRESULT get_Size(double* points) = 0;
    virtual HRESULT put_Size(double points) = 0;
    virtual HRESULT get_TextPath(ITextPath** path) = 0;
    // The element draws with a symbol of its class's collection; the
    // setters below override that symbol's properties for this element.
    virtual HRESULT SharedSymbol(LONG id, ITextSymbol* symbol) = 0;
    virtual HRESULT put_Text(BSTR text) = 0;
    virtual HRESULT put_FontName(BSTR name) = 0;
    virtual HRESULT put_Italic(VARIANT_BOOL italic) = 0;
    virtual HRESULT put_Underline(VARIANT_BOOL underline) = 0;
    virtual HRESULT put_Bold(VARIANT_BOOL bold) = 0;
    virtual HRESULT put_Color(IColor* color) = 0;
    virtual HRESULT put_XOffset(double points) = 0;
    virtual HRESULT put_YOffset(double points) = 0;
    virtual HRESULT put_FlipAngle(double degrees) = 0;
    virtual HRESULT put_HorizontalAlignment(LONG alignment) = 0;
    virtual HRESULT put_VerticalAlignment(LONG alignment) = 0;
    virtual HRESULT put_CharacterWidth(double width) = 0;
    virtual HRESULT put_CharacterSpacing(double spacing) = 0;
    virtual HRESULT put_WordSpacing(double spacing) = 0;
    virtual HRESULT put_Leading(double points) = 0;
    virtual HRESULT put_AnchorPoint(IPoint* anchor) = 0;
    virtual HRESULT putref_Background(ITextBackground* background) = 0;
};

// The text symbols of an annotation class, by id.  A missing id answers
// S_FALSE and no symbol.
struct ISymbolCollection : IUnknown {
    static constexpr IID iid = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C04");
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Symbol(LONG id, ITextSymbol** symbol) = 0;
    virtual HRESULT Add(LONG id, ITextSymbol* symbol) = 0;
    // Adds a symbol under a name with the next free id.
    virtual HRESULT AddSymbol(ITextSymbol* symbol, BSTR name, LONG* id) = 0;
};

// One annotation class of an annotation feature class: its id, name and
// the id of the symbol it draws with.
struct IAnnotationClassProperties : IUnknown {
    static constexpr IID iid = com::makeGuid("59A8EEBA-8EF7-4143-B497-4EFCAF6A2405");
    virtual HRESULT get_ClassID(LONG* id) = 0;
    virtual HRESULT put_ClassID(LONG id) = 0;
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_SymbolID(LONG* id) = 0;
    virtual HRESULT put_SymbolID(LONG id) = 0;
};

// The annotation classes of an annotation feature class, by class id.  A
// missing id answers S_FALSE and no properties.
struct IAnnotationClassCollection : IUnknown {
    static constexpr IID iid = com::makeGuid("2B35E113-9F11-43D5-914F-5C7055DB37BC");
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_NextClassID(LONG* id) = 0;
    virtual HRESULT QueryItem(LONG classId, IAnnotationClassProperties** properties) = 0;
    virtual HRESULT Add(IAnnotationClassProperties* properties) = 0;
};

// What a new annotation feature class must hold.
using IAnnotationClassDescription = IObjectClassDescription;

// The annotation class extension.
struct IAnnoClass : IUnknown {
    static constexpr IID iid = com::makeGuid("4D10C41B-D7E0-11D2-9F41-00C04F6BC6A5");
    virtual HRESULT get_ReferenceScale(double* scale) = 0;
    virtual HRESULT get_ReferenceScaleUnits(LONG* units) = 0;
    virtual HRESULT get_SymbolCollection(ISymbolCollection** symbols) = 0;
    virtual HRESULT get_AnnoClasses(IAnnotationClassCollection** classes) = 0;
};

struct IAnnotationFeature : IUnknown {
    static constexpr IID iid = com::makeGuid("CE8F3970-E9BE-11D1-A232-080009B6F22B");
    virtual HRESULT get_Annotation(IElement** element) = 0;
    virtual HRESULT put_Annotation(IElement* element) = 0;
    virtual HRESULT get_LinkedFeatureID(LONG* id) = 0;
    virtual HRESULT put_LinkedFeatureID(LONG id) = 0;
};

struct IAnnotationFeature2 : IUnknown {
    static constexpr IID iid = com::makeGuid("CE8F3974-E9BE-11D1-A232-080009B6F22B");
    virtual HRESULT get_AnnotationClassID(LONG* id) = 0;
    virtual HRESULT put_AnnotationClassID(LONG id) = 0;
    virtual HRESULT get_Status(LONG* status) = 0;
    virtual HRESULT put_Status(LONG status) = 0;
};

inline constexpr CLSID CLSID_RgbColor = com::makeGuid("7EE9C492-D123-11D0-8383-080009B996CC");
inline constexpr CLSID CLSID_TextSymbol = com::makeGuid("A80B5E8D-7F9C-11D0-9410-080009EEBECB");
inline constexpr CLSID CLSID_TextElement = com::makeGuid("204034D1-F6EA-11D0-83AD-080009B996CC");
inline constexpr CLSID CLSID_SimpleLineSymbol = com::makeGuid("7914E5F9-C892-11D0-8BB6-080009EE4E41");
inline constexpr CLSID CLSID_SimpleFillSymbol = com::makeGuid("7914E603-C892-11D0-8BB6-080009EE4E41");
inline constexpr CLSID CLSID_LineElement = com::makeGuid("8AB7FBE1-D871-11D0-8389-080009B996CC");
inline constexpr CLSID CLSID_PolygonElement = com::makeGuid("3A9767C7-F253-11D0-83A4-080009B996CC");
inline constexpr CLSID CLSID_GroupElement = com::makeGuid("803577D2-F8A3-11D0-83AF-080009B996CC");
inline constexpr CLSID CLSID_LineCallout = com::makeGuid("C8D09ED2-4FBB-11D1-9A72-0080C7EC5C96");
inline constexpr CLSID CLSID_SimpleLineCallout = com::makeGuid("AD134203-770B-47AB-80BD-E3457C5E3168");
inline constexpr CLSID CLSID_BalloonCallout = com::makeGuid("C8D09ED5-4FBB-11D1-9A72-0080C7EC5C96");
inline constexpr CLSID CLSID_TextPath = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C05");
inline constexpr CLSID CLSID_TextParser = com::makeGuid("D7099B91-E298-499E-9757-72BB39E55CF3");
inline constexpr CLSID CLSID_SymbolCollection = com::makeGuid("0E5D8C66-8D91-11D3-9FCA-00C04F6BC6A5");
inline constexpr CLSID CLSID_AnnotationClassDescription =
    com::makeGuid("9089ABBB-12A7-11D3-9FA1-00C04F6BC626");
inline constexpr CLSID CLSID_AnnotationClassCollection =
    com::makeGuid("1D5849F3-0D33-11D2-A26F-080009B6F22B");
inline constexpr CLSID CLSID_AnnotationClassProperties =
    com::makeGuid("01004145-0D1C-11D2-A26F-080009B6F22B");
// The annotation class extension and the annotation feature class.
inline constexpr const char* kAnnotationFeatureClsid = "{E3676993-C682-11D2-8A2A-006097AFF44E}";
inline constexpr const char* kAnnotationExtensionClsid = "{24429589-D711-11D2-9F41-00C04F6BC6A5}";
// Extension properties of an annotation class.
inline constexpr const char16_t* kAnnoReferenceScaleProperty = u"ReferenceScale";
inline constexpr const char16_t* kAnnoReferenceScaleUnitsProperty = u"ReferenceScaleUnits";
inline constexpr const char16_t* kAnnoSymbolsProperty = u"Symbols";
inline constexpr const char16_t* kAnnoClassesProperty = u"Classes";
inline constexpr const char16_t* kAnnoAllowOverridesProperty = u"AllowSymbolOverrides";
// The fields of an annotation class that hold the element and its ids.
inline constexpr const char16_t* kAnnoElementField = u"ELEMENT";
inline constexpr const char16_t* kAnnoFeatureIdField = u"FEATUREID";
inline constexpr const char16_t* kAnnoClassIdField = u"ANNOTATIONCLASSID";
inline constexpr const char16_t* kAnnoSymbolIdField = u"SYMBOLID";
inline constexpr const char16_t* kAnnoStatusField = u"STATUS";

inline constexpr IID IID_IColor = IColor::iid;
inline constexpr IID IID_IMultiPartTextElement = IMultiPartTextElement::iid;
inline constexpr IID IID_IFillSymbol = IFillSymbol::iid;
inline constexpr IID IID_ILineElement = ILineElement::iid;
inline constexpr IID IID_IFillShapeElement = IFillShapeElement::iid;
inline constexpr IID IID_IGroupElement = IGroupElement::iid;
inline constexpr IID IID_IDisplayTransformation = IDisplayTransformation::iid;
inline constexpr IID IID_IDisplay = IDisplay::iid;
inline constexpr IID IID_IAnnoClassDisplay = IAnnoClassDisplay::iid;
inline constexpr IID IID_ISymbol = ISymbol::iid;
inline constexpr IID IID_ILineSymbol = ILineSymbol::iid;
inline constexpr IID IID_ITextBackground = ITextBackground::iid;
inline constexpr IID IID_ICallout = ICallout::iid;
inline constexpr IID IID_ITextMargins = ITextMargins::iid;
inline constexpr IID IID_ILineCallout = ILineCallout::iid;
inline constexpr IID IID_ISimpleLineCallout = ISimpleLineCallout::iid;
inline constexpr IID IID_IBalloonCallout = IBalloonCallout::iid;
inline constexpr IID IID_ITextSymbol = ITextSymbol::iid;
inline constexpr IID IID_ISimpleTextSymbol = ISimpleTextSymbol::iid;
inline constexpr IID IID_IFormattedTextSymbol = IFormattedTextSymbol::iid;
inline constexpr IID IID_ITextFormatting = ITextFormatting::iid;
inline constexpr IID IID_ITextEnvelope = ITextEnvelope::iid;
inline constexpr IID IID_ITextPath = ITextPath::iid;
inline constexpr IID IID_IElement = IElement::iid;
inline constexpr IID IID_ITextParser = ITextParser::iid;
inline constexpr IID IID_ITextElement = ITextElement::iid;
inline constexpr IID IID_ISymbolCollectionElement = ISymbolCollectionElement::iid;
inline constexpr IID IID_ISymbolCollection = ISymbolCollection::iid;
inline constexpr IID IID_IAnnoClass = IAnnoClass::iid;
inline constexpr IID IID_IAnnotationClassProperties = IAnnotationClassProperties::iid;
inline constexpr IID IID_IAnnotationClassCollection = IAnnotationClassCollection::iid;
inline constexpr IID IID_IAnnotationFeature = IAnnotationFeature::iid;
inline constexpr IID IID_IAnnotationFeature2 = IAnnotationFeature2::iid;

COM_SMARTPTR_TYPEDEF(IColor);
COM_SMARTPTR_TYPEDEF(IDisplayTransformation);
COM_SMARTPTR_TYPEDEF(IDisplay);
COM_SMARTPTR_TYPEDEF(IAnnoClassDisplay);
COM_SMARTPTR_TYPEDEF(ISymbol);
COM_SMARTPTR_TYPEDEF(ILineSymbol);
COM_SMARTPTR_TYPEDEF(ITextBackground);
COM_SMARTPTR_TYPEDEF(ICallout);
COM_SMARTPTR_TYPEDEF(ITextMargins);
COM_SMARTPTR_TYPEDEF(ILineCallout);
COM_SMARTPTR_TYPEDEF(ISimpleLineCallout);
COM_SMARTPTR_TYPEDEF(IBalloonCallout);
COM_SMARTPTR_TYPEDEF(ITextSymbol);
COM_SMARTPTR_TYPEDEF(ISimpleTextSymbol);
COM_SMARTPTR_TYPEDEF(IFormattedTextSymbol);
COM_SMARTPTR_TYPEDEF(ITextFormatting);
COM_SMARTPTR_TYPEDEF(ITextEnvelope);
COM_SMARTPTR_TYPEDEF(ITextPath);
COM_SMARTPTR_TYPEDEF(IElement);
COM_SMARTPTR_TYPEDEF(ITextParser);
COM_SMARTPTR_TYPEDEF(ITextElement);
COM_SMARTPTR_TYPEDEF(ISymbolCollectionElement);
COM_SMARTPTR_TYPEDEF(ISymbolCollection);
COM_SMARTPTR_TYPEDEF(IAnnoClass);
COM_SMARTPTR_TYPEDEF(IAnnotationFeature);
COM_SMARTPTR_TYPEDEF(IAnnotationFeature2);
