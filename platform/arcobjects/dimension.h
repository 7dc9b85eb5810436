// Dimension features: a measured distance drawn on the map, with its begin,
// end, dimension line and text points, its angles and its style.  A
// dimension class keeps them in fields of its own (names below).
#pragma once

#include "arcobjects/esrienums.h"
#include "arcobjects/fields.h"
#include "arcobjects/geometry.h"

struct IDimensionShape : IUnknown {
    static constexpr IID iid = com::makeGuid("D07B504E-10AC-11D4-80D7-00C04F601565");
    virtual HRESULT get_BeginDimensionPoint(IPoint** point) = 0;
    virtual HRESULT put_BeginDimensionPoint(IPoint* point) = 0;
    virtual HRESULT get_EndDimensionPoint(IPoint** point) = 0;
    virtual HRESULT put_EndDimensionPoint(IPoint* point) = 0;
    virtual HRESULT get_DimensionLinePoint(IPoint** point) = 0;
    virtual HRESULT put_DimensionLinePoint(IPoint* point) = 0;
    virtual HRESULT get_TextPoint(IPoint** point) = 0;
    virtual HRESULT put_TextPoint(IPoint* point) = 0;
    virtual HRESULT get_ExtensionLineAngle(double* radians) = 0;
    virtual HRESULT put_ExtensionLineAngle(double radians) = 0;
    virtual HRESULT get_TextAngle(double* radians) = 0;
    virtual HRESULT put_TextAngle(double radians) = 0;
};

struct IDimensionFeature : IUnknown {
    static constexpr IID iid = com::makeGuid("5C305710-DA7F-11D3-80CE-00C04F601565");
    virtual HRESULT get_StyleID(LONG* id) = 0;
    virtual HRESULT put_StyleID(LONG id) = 0;
    // The distance from the begin to the end point.
    virtual HRESULT get_Length(double* length) = 0;
    virtual HRESULT get_CustomLength(double* length) = 0;
    virtual HRESULT put_CustomLength(double length) = 0;
    virtual HRESULT get_UseCustomLength(VARIANT_BOOL* use) = 0;
    virtual HRESULT put_UseCustomLength(VARIANT_BOOL use) = 0;
    virtual HRESULT get_DimensionType(LONG* type) = 0;
    virtual HRESULT put_DimensionType(LONG type) = 0;
    virtual HRESULT get_DimensionLineDisplay(LONG* display) = 0;
    virtual HRESULT put_DimensionLineDisplay(LONG display) = 0;
    virtual HRESULT get_ExtensionLineDisplay(LONG* display) = 0;
    virtual HRESULT put_ExtensionLineDisplay(LONG display) = 0;
    virtual HRESULT get_MarkerDisplay(LONG* display) = 0;
    virtual HRESULT put_MarkerDisplay(LONG display) = 0;
    virtual HRESULT get_DimensionShape(IDimensionShape** shape) = 0;
    virtual HRESULT put_DimensionShape(IDimensionShape* shape) = 0;
};

// A named style dimensions are drawn in; a class refers to its styles by id.
struct IDimensionStyle : IUnknown {
    static constexpr IID iid = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C50");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    // -1 until the style is added to a class's styles.
    virtual HRESULT get_ID(LONG* id) = 0;
};

// The styles of a dimension class.  A missing name or index answers S_FALSE
// and no style.
struct IDimensionStyles : IUnknown {
    static constexpr IID iid = com::makeGuid("81875328-DE54-11D3-80CE-00C04F601565");
    virtual HRESULT get_StyleCount(LONG* count) = 0;
    // Adds a copy of the style under the next free id.
    virtual HRESULT AddStyle(IDimensionStyle* style) = 0;
    virtual HRESULT get_Style(LONG index, IDimensionStyle** style) = 0;
    virtual HRESULT FindStyle(BSTR name, IDimensionStyle** style) = 0;
};

// The dimension class extension: the class's styles and reference scale.
// Changes are kept with the class by UpdateProperties.
struct IDimensionClassExtension : IUnknown {
    static constexpr IID iid = com::makeGuid("6FEF6FD2-7D4A-4B4C-9E63-2E4B7A1E5C51");
    virtual HRESULT get_DimensionStyles(IDimensionStyles** styles) = 0;
    virtual HRESULT UpdateProperties() = 0;
    virtual HRESULT get_ReferenceScale(double* scale) = 0;
    virtual HRESULT put_ReferenceScale(double scale) = 0;
    virtual HRESULT get_ReferenceScaleUnits(LONG* units) = 0;
    virtual HRESULT put_ReferenceScaleUnits(LONG units) = 0;
};

inline constexpr IID IID_IDimensionShape = IDimensionShape::iid;
inline constexpr IID IID_IDimensionStyle = IDimensionStyle::iid;
inline constexpr IID IID_IDimensionStyles = IDimensionStyles::iid;
inline constexpr IID IID_IDimensionClassExtension = IDimensionClassExtension::iid;
inline constexpr CLSID CLSID_DimensionStyle = com::makeGuid("C08E2878-F9FF-11D3-80D3-00C04F601565");
inline constexpr CLSID CLSID_DimensionClassDescription =
    com::makeGuid("38C48FE5-BCE6-43DE-81B4-B7C15BB4AE25");
inline constexpr IID IID_IDimensionFeature = IDimensionFeature::iid;
inline constexpr CLSID CLSID_DimensionShape = com::makeGuid("D27A074A-10AD-11D4-80D7-00C04F601565");
inline constexpr const char* kDimensionFeatureClsid = "{496764fc-e0c9-11d3-80ce-00c04f601565}";
inline constexpr const char* kDimensionExtensionClsid = "{48f935e2-da66-11d3-80ce-00c04f601565}";
// Extension properties of a dimension class.
inline constexpr const char16_t* kDimReferenceScaleProperty = u"ReferenceScale";
inline constexpr const char16_t* kDimReferenceScaleUnitsProperty = u"ReferenceScaleUnits";
inline constexpr const char16_t* kDimStylesProperty = u"DimensionStyles";

// The fields a dimension class keeps its features in: doubles, except the
// style id, the type and the three displays (long integers) and the custom
// length flag (a short integer, 0 or 1).
inline constexpr const char16_t* kDimStyleIdField = u"STYLEID";
inline constexpr const char16_t* kDimUseCustomLengthField = u"USECUSTOMLENGTH";
inline constexpr const char16_t* kDimCustomLengthField = u"CUSTOMLENGTH";
inline constexpr const char16_t* kDimTypeField = u"DIMTYPE";
inline constexpr const char16_t* kDimLineDisplayField = u"DIMDISPLAY";
inline constexpr const char16_t* kDimExtensionDisplayField = u"EXTDISPLAY";
inline constexpr const char16_t* kDimMarkerDisplayField = u"MARKERDISPLAY";
inline constexpr const char16_t* kDimBeginXField = u"BEGINX";
inline constexpr const char16_t* kDimBeginYField = u"BEGINY";
inline constexpr const char16_t* kDimEndXField = u"ENDX";
inline constexpr const char16_t* kDimEndYField = u"ENDY";
inline constexpr const char16_t* kDimLineXField = u"DIMX";
inline constexpr const char16_t* kDimLineYField = u"DIMY";
inline constexpr const char16_t* kDimTextXField = u"TEXTX";
inline constexpr const char16_t* kDimTextYField = u"TEXTY";
inline constexpr const char16_t* kDimExtensionAngleField = u"EXTANGLE";
inline constexpr const char16_t* kDimTextAngleField = u"TEXTANGLE";

// Every dimension field with its type, in the order a new class lists them.
struct DimensionFieldSpec {
    const char16_t* name;
    esriFieldType type;
};
inline constexpr DimensionFieldSpec kDimensionFields[] = {
    {kDimStyleIdField, esriFieldTypeInteger},       {kDimUseCustomLengthField, esriFieldTypeSmallInteger},
    {kDimCustomLengthField, esriFieldTypeDouble},   {kDimTypeField, esriFieldTypeInteger},
    {kDimLineDisplayField, esriFieldTypeInteger},   {kDimExtensionDisplayField, esriFieldTypeInteger},
    {kDimMarkerDisplayField, esriFieldTypeInteger}, {kDimBeginXField, esriFieldTypeDouble},
    {kDimBeginYField, esriFieldTypeDouble},         {kDimEndXField, esriFieldTypeDouble},
    {kDimEndYField, esriFieldTypeDouble},           {kDimLineXField, esriFieldTypeDouble},
    {kDimLineYField, esriFieldTypeDouble},          {kDimTextXField, esriFieldTypeDouble},
    {kDimTextYField, esriFieldTypeDouble},          {kDimExtensionAngleField, esriFieldTypeDouble},
    {kDimTextAngleField, esriFieldTypeDouble}};

COM_SMARTPTR_TYPEDEF(IDimensionShape);
COM_SMARTPTR_TYPEDEF(IDimensionFeature);
COM_SMARTPTR_TYPEDEF(IDimensionStyle);
COM_SMARTPTR_TYPEDEF(IDimensionStyles);
COM_SMARTPTR_TYPEDEF(IDimensionClassExtension);
