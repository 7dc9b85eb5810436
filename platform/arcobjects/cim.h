// Pro annotation: text graphics of the cartographic information model with
// their text symbols, fill and stroke layers, colours, callouts and
// leaders, and the annotation feature and class extension that hold them.
// Lengths are in points.
#pragma once

#include "arcobjects/esrisystem.h"
#include "arcobjects/geometry.h"

// CIM objects hold the objects put into them (a text symbol changed after
// it was put into its reference changes the reference's symbol); an
// annotation feature stores a copy of the graphic it is given.
struct ICIMSymbolReference : IUnknown {
    // Callers reach an interface by passing this id to QueryInterface, which compares whole GUIDs.
    // Several ids in this header differ only in their last byte (20 here, 24 for ICIMGraphic), so
    // a new one must end in a byte that neither an interface nor a class id below has taken.
    static constexpr IID iid = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C20");
    // The symbol comes back as plain IUnknown, so the caller queries it for the kind it expects,
    // such as ICIMTextSymbol. By COM rules the reference handed out is the caller's to release.
    virtual HRESULT get_Symbol(IUnknown** symbol) = 0;
    virtual HRESULT put_Symbol(IUnknown* symbol) = 0;
    // By COM rules the caller frees the returned BSTR, while a BSTR passed to a put method stays
    // the property of the one who passes it.
    virtual HRESULT get_SymbolName(BSTR* name) = 0;
    virtual HRESULT put_SymbolName(BSTR name) = 0;
};

// What every CIM graphic answers; the annotation feature takes graphics.
struct ICIMGraphic : IUnknown {
    // There are no methods beyond IUnknown: a successful query for this id is the whole answer.
    static constexpr IID iid = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C24");
};

// This derives from IUnknown and not from ICIMGraphic, so a text graphic pointer does not convert
// to a graphic pointer; go from one to the other with QueryInterface.
struct ICIMTextGraphic : IUnknown {
    static constexpr IID iid = com::makeGuid("3B5FC4E0-7BFF-4334-8A53-1BB3DC8736AE");
    // The text symbol is two steps away: this call gives the reference, and the reference's own
    // get_Symbol gives the object to query for ICIMTextSymbol.
    virtual HRESULT get_Symbol(ICIMSymbolReference** symbol) = 0;
    virtual HRESULT put_Symbol(ICIMSymbolReference* symbol) = 0;
    virtual HRESULT get_Text(BSTR* text) = 0;
    virtual HRESULT put_Text(BSTR text) = 0;
    virtual HRESULT get_Shape(IGeometry** shape) = 0;
    virtual HRESULT put_Shape(IGeometry* shape) = 0;
    // The count bounds a loop over get_Leader. Leaders can be read and added here but not removed
    // or replaced, so a graphic with fewer leaders has to be built anew.
    virtual HRESULT get_LeaderCount(LONG* count) = 0;
    virtual HRESULT get_Leader(LONG index, IUnknown** leader) = 0;
    // The parameter is untyped, so the compiler accepts any COM object here; ICIMLeader is the
    // interface that carries a leader's point.
    virtual HRESULT AddLeader(IUnknown* leader) = 0;
};

// The order of the methods is the binary layout callers are compiled against, so none may be moved
// or inserted. Note that the two halves are ordered differently: get_Symbol and get_Callout end
// the getters, but put_Symbol and put_Callout begin the setters.
struct ICIMTextSymbol : IUnknown {
    static constexpr IID iid = com::makeGuid("AF7F0540-47FF-466E-9EE5-1506E04D0E61");
    virtual HRESULT get_Height(double* points) = 0;
    // Angles are in degrees, unlike the lengths around them, which are in points.
    virtual HRESULT get_Angle(double* degrees) = 0;
    virtual HRESULT get_OffsetX(double* points) = 0;
    virtual HRESULT get_OffsetY(double* points) = 0;
    virtual HRESULT get_TextDirection(LONG* direction) = 0;
    virtual HRESULT get_LineGap(double* gap) = 0;
    virtual HRESULT get_LetterSpacing(double* spacing) = 0;
    virtual HRESULT get_LetterWidth(double* width) = 0;
    virtual HRESULT get_WordSpacing(double* spacing) = 0;
    virtual HRESULT get_FlipAngle(double* degrees) = 0;
    // Alignments, like the text direction, are plain LONG values, so the compiler does not stop
    // one from being passed where another is meant.
    virtual HRESULT get_HorizontalAlignment(LONG* alignment) = 0;
    virtual HRESULT get_VerticalAlignment(LONG* alignment) = 0;
    virtual HRESULT get_FontFamilyName(BSTR* name) = 0;
    virtual HRESULT get_FontStyleName(BSTR* name) = 0;
    // A VARIANT_BOOL that is true holds -1 and not 1, so compare with VARIANT_FALSE or
    // VARIANT_TRUE and never with 1.
    virtual HRESULT get_Underline(VARIANT_BOOL* underline) = 0;
    virtual HRESULT get_Strikethrough(VARIANT_BOOL* strikethrough) = 0;
    // The polygon symbol that fills the glyphs.
    virtual HRESULT get_Symbol(IUnknown** symbol) = 0;
    // What the callout can do is found by querying it: ICIMCallout for the leader tolerance,
    // ICIMLineCallout or ICIMSimpleLineCallout for the line symbols.
    virtual HRESULT get_Callout(IUnknown** callout) = 0;
    // The text has no colour property of its own. Its colour is set by way of this polygon symbol:
    // symbol, layer, ICIMSolidFill, then the colour object.
    virtual HRESULT put_Symbol(IUnknown* symbol) = 0;
    virtual HRESULT put_Callout(IUnknown* callout) = 0;
    virtual HRESULT put_Height(double points) = 0;
    virtual HRESULT put_Angle(double degrees) = 0;
    virtual HRESULT put_OffsetX(double points) = 0;
    virtual HRESULT put_OffsetY(double points) = 0;
    virtual HRESULT put_TextDirection(LONG direction) = 0;
    virtual HRESULT put_LineGap(double gap) = 0;
    virtual HRESULT put_LetterSpacing(double spacing) = 0;
    virtual HRESULT put_LetterWidth(double width) = 0;
    virtual HRESULT put_WordSpacing(double spacing) = 0;
    virtual HRESULT put_FlipAngle(double degrees) = 0;
    virtual HRESULT put_HorizontalAlignment(LONG alignment) = 0;
    virtual HRESULT put_VerticalAlignment(LONG alignment) = 0;
    virtual HRESULT put_FontFamilyName(BSTR name) = 0;
    virtual HRESULT put_FontStyleName(BSTR name) = 0;
    virtual HRESULT put_Underline(VARIANT_BOOL underline) = 0;
    virtual HRESULT put_Strikethrough(VARIANT_BOOL strikethrough) = 0;
};

// Polygon and line symbols: their layers.
struct ICIMMultiLayerSymbol : IUnknown {
    static constexpr IID iid = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C21");
    virtual HRESULT get_LayerCount(LONG* count) = 0;
    // Layers of different kinds share one list, so each is queried for ICIMSolidFill, ICIMStroke
    // and the like to learn what it is.
    virtual HRESULT get_Layer(LONG index, IUnknown** layer) = 0;
    // Layers can be added one at a time but not taken out through this interface; for a polygon
    // symbol, put_SymbolLayers takes a whole array instead.
    virtual HRESULT AddLayer(IUnknown* layer) = 0;
};

// The layers a polygon symbol is given as one array.
struct IArrayOfCIMSymbolLayer;

struct ICIMPolygonSymbol : IUnknown {
    static constexpr IID iid = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C25");
    virtual HRESULT get_SymbolLayers(IArrayOfCIMSymbolLayer** layers) = 0;
    // The array interface is only declared ahead at this point, which is enough for a pointer
    // parameter; its methods become usable after its definition below.
    virtual HRESULT put_SymbolLayers(IArrayOfCIMSymbolLayer* layers) = 0;
};

// Fills and strokes are the layers of symbols.
struct ICIMSymbolLayer : IUnknown {
    static constexpr IID iid = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C26");
};

// The arrays of CIM objects: symbol layers, label classes, symbol
// identifiers.  Elements are handed out as they are held.
struct ICIMArray : IUnknown {
    // This base has no id of its own, so it cannot be queried for; callers query for one of the
    // derived arrays. Those add no methods, so count, element and add sit in the same slots in all
    // three.
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Element(LONG index, IUnknown** element) = 0;
    // The element is untyped even in the derived arrays: a label class array does not reject a
    // symbol layer at compile time.
    virtual HRESULT Add(IUnknown* element) = 0;
};

// The separate type and id keep the arrays apart although their methods are the same: a label
// class array pointer cannot be passed to put_SymbolLayers.
struct IArrayOfCIMSymbolLayer : ICIMArray {
    static constexpr IID iid = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C27");
};

struct IArrayOfCIMLabelClass : ICIMArray {
    static constexpr IID iid = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C28");
};

struct IArrayOfCIMSymbolIdentifier : ICIMArray {
    static constexpr IID iid = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C29");
};

// A label class of a Pro annotation class: its id, name and text symbol.
struct ICIMLabelClass : IUnknown {
    static constexpr IID iid = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C2A");
    virtual HRESULT get_ID(LONG* id) = 0;
    virtual HRESULT put_ID(LONG id) = 0;
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    // As with a text graphic, the symbol is wrapped in a reference, so one more get_Symbol is
    // needed to reach the text symbol itself.
    virtual HRESULT get_TextSymbol(ICIMSymbolReference** symbol) = 0;
    virtual HRESULT put_TextSymbol(ICIMSymbolReference* symbol) = 0;
};

// A symbol of a Pro annotation class's collection: its id and symbol (the
// symbol through get_Symbol and put_Symbol of ICIMSymbolReference's slots).
struct ICIMSymbolIdentifier : IUnknown {
    static constexpr IID iid = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C2B");
    virtual HRESULT get_ID(LONG* id) = 0;
    virtual HRESULT put_ID(LONG id) = 0;
    // This cannot be reached through a pointer cast to ICIMSymbolReference. Counting from 0,
    // IUnknown fills slots 0 to 2 and the id methods 3 and 4, so get_Symbol is slot 5 here but
    // slot 3 there.
    virtual HRESULT get_Symbol(IUnknown** symbol) = 0;
    virtual HRESULT put_Symbol(IUnknown* symbol) = 0;
};

// Only a mark of the kind, without methods; the colour is read through ICIMSolidFill, which has to
// be queried for separately.
struct ICIMFill : IUnknown {
    static constexpr IID iid = com::makeGuid("68A3ED23-362E-4FFF-8D25-E58A7F483B40");
};

struct ICIMSolidFill : IUnknown {
    static constexpr IID iid = com::makeGuid("E8C6D99D-3FC4-4422-B2E9-AFDF47D13123");
    virtual HRESULT get_Color(IUnknown** color) = 0;
    virtual HRESULT put_Color(IUnknown* color) = 0;
};

// The width is here and the colour is in ICIMSolidStroke. Neither derives from the other, so
// setting both on a stroke takes two interfaces.
struct ICIMStroke : IUnknown {
    static constexpr IID iid = com::makeGuid("338ACC79-8DBD-47BD-87C6-BE078244836A");
    virtual HRESULT get_Width(double* points) = 0;
    virtual HRESULT put_Width(double points) = 0;
};

struct ICIMSolidStroke : IUnknown {
    static constexpr IID iid = com::makeGuid("3E1CBBB2-E82B-402F-9425-A06F228D9158");
    virtual HRESULT get_Color(IUnknown** color) = 0;
    virtual HRESULT put_Color(IUnknown* color) = 0;
};

struct ICIMRGBColor : IUnknown {
    static constexpr IID iid = com::makeGuid("54222300-126B-4B4D-9A97-D662A8B2B60C");
    // Reading goes value by value, with this count as the bound, while writing replaces the values
    // together through one array.
    virtual HRESULT get_ValueCount(LONG* count) = 0;
    virtual HRESULT get_Value(LONG index, double* value) = 0;
    // Red, green, blue and alpha.
    virtual HRESULT put_Values(IDoubleArray* values) = 0;
};

struct ICIMCallout : IUnknown {
    static constexpr IID iid = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C22");
    virtual HRESULT get_LeaderTolerance(double* points) = 0;
    virtual HRESULT put_LeaderTolerance(double points) = 0;
};

// Tells the callouts of the line family.
struct ICIMLineCalloutFamily : IUnknown {
    // The id alone carries the meaning, so the test is whether the query succeeds, not a call.
    static constexpr IID iid = com::makeGuid("C0036309-C305-487D-8C49-EE99EA335F8E");
};

struct ICIMTextMargin : IUnknown {
    static constexpr IID iid = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C23");
    virtual HRESULT get_Left(double* points) = 0;
    virtual HRESULT get_Right(double* points) = 0;
    virtual HRESULT get_Top(double* points) = 0;
    virtual HRESULT get_Bottom(double* points) = 0;
    // All four margins are set at once, in the order left, right, top, bottom: PutMargins(1, 2, 3,
    // 4) puts 2 on the right and 3 on the top. To change one margin, read the other three first
    // and pass them back.
    virtual HRESULT PutMargins(double left, double right, double top, double bottom) = 0;
};

struct ICIMLineCallout : IUnknown {
    static constexpr IID iid = com::makeGuid("C572EDDA-AC74-43A4-851D-25258F22C87D");
    virtual HRESULT get_Gap(double* points) = 0;
    virtual HRESULT put_Gap(double points) = 0;
    virtual HRESULT get_LineStyle(LONG* style) = 0;
    virtual HRESULT put_LineStyle(LONG style) = 0;
    // The margins are an object of their own; query it for ICIMTextMargin to read or set the four
    // lengths.
    virtual HRESULT get_TextMargin(IUnknown** margins) = 0;
    virtual HRESULT put_TextMargin(IUnknown* margins) = 0;
    // The leader line and the accent bar have separate symbols, so changing the look of one does
    // not set the other.
    virtual HRESULT get_LeaderLineSymbol(IUnknown** symbol) = 0;
    virtual HRESULT put_LeaderLineSymbol(IUnknown* symbol) = 0;
    virtual HRESULT get_AccentBarSymbol(IUnknown** symbol) = 0;
    virtual HRESULT put_AccentBarSymbol(IUnknown* symbol) = 0;
};

// The leader line methods have the same names as in ICIMLineCallout but other slots (3 here, 9
// there, counting from 0), so the two interfaces are not interchangeable and code that handles
// both callouts must query for each.
struct ICIMSimpleLineCallout : IUnknown {
    static constexpr IID iid = com::makeGuid("0A05C59D-7F20-4BAD-96EF-492A96908DFC");
    virtual HRESULT get_LeaderLineSymbol(IUnknown** symbol) = 0;
    virtual HRESULT put_LeaderLineSymbol(IUnknown* symbol) = 0;
};

struct ICIMLeader : IUnknown {
    static constexpr IID iid = com::makeGuid("F32A2B08-B97E-426C-B420-A875A50E4CE7");
    // The point is typed as general geometry, so its coordinates are read after querying it for a
    // point interface.
    virtual HRESULT get_Point(IGeometry** point) = 0;
    virtual HRESULT put_Point(IGeometry* point) = 0;
};

struct IMEAnnotationFeatureClassExtension : IUnknown {
    static constexpr IID iid = com::makeGuid("A857C7D8-81E7-4284-AE4F-4D3BADE609BE");
    virtual HRESULT get_ReferenceScale(double* scale) = 0;
    // The index of the class's field of an annotation field type (5: the
    // symbol id), -1 when it has none.
    virtual HRESULT FindFieldIndex(LONG fieldType, LONG* index) = 0;
    // The class's label classes and symbols; null when it has none.
    virtual HRESULT get_LabelClassCollection(IArrayOfCIMLabelClass** classes) = 0;
    // A null collection is a normal result, so check the pointer as well as the HRESULT before
    // asking for its count.
    virtual HRESULT get_SymbolCollection(IArrayOfCIMSymbolIdentifier** symbols) = 0;
};

struct IMEAnnotationFeature : IUnknown {
    static constexpr IID iid = com::makeGuid("9EA108B1-22BB-4E08-AAD1-3CB4D197E11A");
    // The graphic, a copy; putting one stores a copy.
    virtual HRESULT get_Annotation(IUnknown** graphic) = 0;
    // Since get_Annotation hands out a copy, changing that graphic alone leaves the feature as it
    // was. An edit reads the graphic, changes it and puts it back here.
    virtual HRESULT put_Annotation(IUnknown* graphic) = 0;
    virtual HRESULT get_AnnotationClassID(LONG* id) = 0;
    virtual HRESULT put_AnnotationClassID(LONG id) = 0;
    // The id is a VARIANT, so look at its type before reading a number from it. By COM rules the
    // caller initialises it before the call and clears it afterwards.
    virtual HRESULT get_LinkedFeatureID(VARIANT* id) = 0;
    virtual HRESULT put_LinkedFeatureID(VARIANT id) = 0;
};

// Passed to FindFieldIndex to find the symbol id field. It is a field type and not a field index;
// the index is what that call returns.
inline constexpr LONG kAnnotationSymbolIdFieldType = 5;

// Class ids name what is created, interface ids what is asked of it: the text graphic's class id
// differs from ICIMTextGraphic's id, and the two must not be swapped.
inline constexpr CLSID CLSID_CIMTextGraphic = com::makeGuid("C5F66B77-63E3-4856-8E75-B1306DDEB732");
inline constexpr CLSID CLSID_CIMSymbolReference = com::makeGuid("355648E7-1541-4A12-A450-6CEABC5E75F1");
inline constexpr CLSID CLSID_CIMTextSymbol = com::makeGuid("90D99063-9086-40BE-A327-9F7ED7036ACE");
inline constexpr CLSID CLSID_CIMPolygonSymbol = com::makeGuid("73D1F01A-32E3-43C9-9C45-CB4827ABF997");
inline constexpr CLSID CLSID_CIMLineSymbol = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C34");
inline constexpr CLSID CLSID_CIMSolidFill = com::makeGuid("B48AE4EC-8CE5-4253-B779-71DBD89A9054");
inline constexpr CLSID CLSID_CIMSolidStroke = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C36");
inline constexpr CLSID CLSID_CIMRGBColor = com::makeGuid("C7A9FCBB-28BD-4E6C-8C82-C90E3382EB25");
inline constexpr CLSID CLSID_CIMLineCallout = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C38");
inline constexpr CLSID CLSID_CIMSimpleLineCallout = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C39");
inline constexpr CLSID CLSID_CIMBalloonCallout = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C3A");
inline constexpr CLSID CLSID_CIMLeader = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C3B");
inline constexpr CLSID CLSID_CIMTextMargin = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C3C");
// Each array interface has its own class, so the array to create is chosen by the kind of element
// it will hold.
inline constexpr CLSID CLSID_ArrayOfCIMSymbolLayer = com::makeGuid("2287EDFA-7FEC-4686-A6AB-74D2EDB26DA9");
inline constexpr CLSID CLSID_ArrayOfCIMLabelClass = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C3D");
inline constexpr CLSID CLSID_ArrayOfCIMSymbolIdentifier =
    com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C3E");
// The series of last bytes skips from 3E to 40 here because 3F belongs to the annotation
// extension, whose class id is kept as text below.
inline constexpr CLSID CLSID_CIMLabelClass = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C40");
inline constexpr CLSID CLSID_CIMSymbolIdentifier = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C41");
// Extension properties of a Pro annotation class: its label classes and
// symbols as the records of their CIM objects (JSON texts).
inline constexpr const char16_t* kProLabelClassesProperty = u"LabelClasses";
// The property names are UTF-16 text, while the extension's class id below is narrow text in
// braces and must be parsed before it can be compared with a CLSID.
inline constexpr const char16_t* kProSymbolsProperty = u"Symbols";
// The extension of Pro annotation classes.
inline constexpr const char* kProAnnotationExtensionClsid = "{6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C3F}";

// These names copy the iid members, so each GUID is written once, in its interface, and a change
// there carries over to here.
inline constexpr IID IID_ICIMSymbolReference = ICIMSymbolReference::iid;
inline constexpr IID IID_ICIMTextGraphic = ICIMTextGraphic::iid;
inline constexpr IID IID_ICIMGraphic = ICIMGraphic::iid;
inline constexpr IID IID_ICIMPolygonSymbol = ICIMPolygonSymbol::iid;
inline constexpr IID IID_ICIMSymbolLayer = ICIMSymbolLayer::iid;
inline constexpr IID IID_IArrayOfCIMSymbolLayer = IArrayOfCIMSymbolLayer::iid;
inline constexpr IID IID_IArrayOfCIMLabelClass = IArrayOfCIMLabelClass::iid;
inline constexpr IID IID_IArrayOfCIMSymbolIdentifier = IArrayOfCIMSymbolIdentifier::iid;
inline constexpr IID IID_ICIMLabelClass = ICIMLabelClass::iid;
inline constexpr IID IID_ICIMSymbolIdentifier = ICIMSymbolIdentifier::iid;
inline constexpr IID IID_ICIMTextSymbol = ICIMTextSymbol::iid;
inline constexpr IID IID_ICIMMultiLayerSymbol = ICIMMultiLayerSymbol::iid;
inline constexpr IID IID_ICIMFill = ICIMFill::iid;
inline constexpr IID IID_ICIMSolidFill = ICIMSolidFill::iid;
inline constexpr IID IID_ICIMStroke = ICIMStroke::iid;
inline constexpr IID IID_ICIMSolidStroke = ICIMSolidStroke::iid;
inline constexpr IID IID_ICIMRGBColor = ICIMRGBColor::iid;
inline constexpr IID IID_ICIMCallout = ICIMCallout::iid;
inline constexpr IID IID_ICIMLineCalloutFamily = ICIMLineCalloutFamily::iid;
inline constexpr IID IID_ICIMTextMargin = ICIMTextMargin::iid;
inline constexpr IID IID_ICIMLineCallout = ICIMLineCallout::iid;
inline constexpr IID IID_ICIMSimpleLineCallout = ICIMSimpleLineCallout::iid;
inline constexpr IID IID_ICIMLeader = ICIMLeader::iid;
inline constexpr IID IID_IMEAnnotationFeatureClassExtension = IMEAnnotationFeatureClassExtension::iid;
inline constexpr IID IID_IMEAnnotationFeature = IMEAnnotationFeature::iid;

// Each interface with an iid has one line here and one in the list of ids above; ICIMArray has no
// iid and is in neither. A new interface needs both lines to be used like the others.
COM_SMARTPTR_TYPEDEF(ICIMSymbolReference);
COM_SMARTPTR_TYPEDEF(ICIMTextGraphic);
COM_SMARTPTR_TYPEDEF(ICIMGraphic);
COM_SMARTPTR_TYPEDEF(ICIMPolygonSymbol);
COM_SMARTPTR_TYPEDEF(ICIMSymbolLayer);
COM_SMARTPTR_TYPEDEF(IArrayOfCIMSymbolLayer);
COM_SMARTPTR_TYPEDEF(IArrayOfCIMLabelClass);
COM_SMARTPTR_TYPEDEF(IArrayOfCIMSymbolIdentifier);
COM_SMARTPTR_TYPEDEF(ICIMLabelClass);
COM_SMARTPTR_TYPEDEF(ICIMSymbolIdentifier);
COM_SMARTPTR_TYPEDEF(ICIMTextSymbol);
COM_SMARTPTR_TYPEDEF(ICIMMultiLayerSymbol);
COM_SMARTPTR_TYPEDEF(ICIMFill);
COM_SMARTPTR_TYPEDEF(ICIMSolidFill);
COM_SMARTPTR_TYPEDEF(ICIMStroke);
COM_SMARTPTR_TYPEDEF(ICIMSolidStroke);
COM_SMARTPTR_TYPEDEF(ICIMRGBColor);
COM_SMARTPTR_TYPEDEF(ICIMCallout);
COM_SMARTPTR_TYPEDEF(ICIMLineCalloutFamily);
COM_SMARTPTR_TYPEDEF(ICIMTextMargin);
COM_SMARTPTR_TYPEDEF(ICIMLineCallout);
COM_SMARTPTR_TYPEDEF(ICIMSimpleLineCallout);
COM_SMARTPTR_TYPEDEF(ICIMLeader);
COM_SMARTPTR_TYPEDEF(IMEAnnotationFeatureClassExtension);
COM_SMARTPTR_TYPEDEF(IMEAnnotationFeature);
