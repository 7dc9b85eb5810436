// The CIM objects of Pro annotation: one record-backed class that answers
// the interfaces of its kind (text graphic, symbol reference, text symbol,
// polygon and line symbols, solid fill and stroke, colour, callouts,
// leader, text margin, label class, symbol identifier), the arrays of CIM
// objects and of reals, and the Pro annotation feature and class extension.
// A CIM object holds the objects put into it; its record is made from
// theirs when it is asked for.
#pragma once

#include "arcobjects/cim.h"
#include "arcobjects/engine/annotationobjects.h"

#include <map>
#include <string>
#include <vector>

namespace aoengine {

class CimObject
    : public com::Object<CimObject, ICIMTextGraphic, ICIMGraphic, ICIMSymbolReference, ICIMTextSymbol,
                         ICIMMultiLayerSymbol, ICIMPolygonSymbol, ICIMSymbolLayer, ICIMFill, ICIMSolidFill,
                         ICIMStroke, ICIMSolidStroke, ICIMRGBColor, ICIMCallout, ICIMLineCalloutFamily,
                         ICIMTextMargin, ICIMLineCallout, ICIMSimpleLineCallout, ICIMLeader, ICIMLabelClass,
                         ICIMSymbolIdentifier, IAnnotationRecord, ISupportErrorInfo> {
public:
    // The objects the record holds become objects of their own.
    explicit CimObject(nlohmann::json record);
    HRESULT QueryInterface(REFIID riid, void** out) override;
    nlohmann::json record() override;

    // ICIMTextGraphic (get_Symbol and put_Symbol of the graphic take a
    // symbol reference; those of the reference and the text symbol take
    // any symbol: one pair of slots serves them, told apart by kind).
    HRESULT get_Symbol(ICIMSymbolReference** symbol) override;
    HRESULT put_Symbol(ICIMSymbolReference* symbol) override;
    HRESULT get_Text(BSTR* text) override;
    HRESULT put_Text(BSTR text) override;
    HRESULT get_Shape(IGeometry** shape) override;
    HRESULT put_Shape(IGeometry* shape) override;
    HRESULT get_LeaderCount(LONG* count) override;
    HRESULT get_Leader(LONG index, IUnknown** leader) override;
    HRESULT AddLeader(IUnknown* leader) override;
    // ICIMSymbolReference, ICIMTextSymbol, ICIMSymbolIdentifier
    HRESULT get_Symbol(IUnknown** symbol) override;
    HRESULT put_Symbol(IUnknown* symbol) override;
    HRESULT get_SymbolName(BSTR* name) override;
    HRESULT put_SymbolName(BSTR name) override;
    HRESULT get_Height(double* value) override { return number("Height", 0.0, value); }
    HRESULT get_Angle(double* value) override { return number("Angle", 0.0, value); }
    HRESULT get_OffsetX(double* value) override { return number("OffsetX", 0.0, value); }
    HRESULT get_OffsetY(double* value) override { return number("OffsetY", 0.0, value); }
    HRESULT get_TextDirection(LONG* value) override { return integer("TextDirection", value); }
    HRESULT get_LineGap(double* value) override { return number("LineGap", 0.0, value); }
    HRESULT get_LetterSpacing(double* value) override { return number("LetterSpacing", 0.0, value); }
    HRESULT get_LetterWidth(double* value) override { return number("LetterWidth", 100.0, value); }
    HRESULT get_WordSpacing(double* value) override { return number("WordSpacing", 100.0, value); }
    HRESULT get_FlipAngle(double* value) override { return number("FlipAngle", 0.0, value); }
    HRESULT get_HorizontalAlignment(LONG* value) override { return integer("HorizontalAlignment", value); }
    HRESULT get_VerticalAlignment(LONG* value) override { return integer("VerticalAlignment", value); }
    HRESULT get_FontFamilyName(BSTR* name) override;
    HRESULT get_FontStyleName(BSTR* name) override;
    HRESULT get_Underline(VARIANT_BOOL* underline) override;
    HRESULT get_Strikethrough(VARIANT_BOOL* strikethrough) override;
    HRESULT get_Callout(IUnknown** callout) override { return child("callout", callout); }
    HRESULT put_Callout(IUnknown* callout) override { return putChild("callout", callout); }
    HRESULT put_Height(double value) override { return putSymbolNumber("Height", value); }
    HRESULT put_Angle(double value) override { return putSymbolNumber("Angle", value); }
    HRESULT put_OffsetX(double value) override { return putSymbolNumber("OffsetX", value); }
    HRESULT put_OffsetY(double value) override { return putSymbolNumber("OffsetY", value); }
    HRESULT put_TextDirection(LONG value) override { return putSymbolNumber("TextDirection", value); }
    HRESULT put_LineGap(double value) override { return putSymbolNumber("LineGap", value); }
    HRESULT put_LetterSpacing(double value) override { return putSymbolNumber("LetterSpacing", value); }
    HRESULT put_LetterWidth(double value) override { return putSymbolNumber("LetterWidth", value); }
    HRESULT put_WordSpacing(double value) override { return putSymbolNumber("WordSpacing", value); }
    HRESULT put_FlipAngle(double value) override { return putSymbolNumber("FlipAngle", value); }
    HRESULT put_HorizontalAlignment(LONG value) override
    {
        return putSymbolNumber("HorizontalAlignment", value);
    }
    HRESULT put_VerticalAlignment(LONG value) override { return putSymbolNumber("VerticalAlignment", value); }
    HRESULT put_FontFamilyName(BSTR name) override;
    HRESULT put_FontStyleName(BSTR name) override;
    HRESULT put_Underline(VARIANT_BOOL underline) override;
    HRESULT put_Strikethrough(VARIANT_BOOL strikethrough) override;
    // ICIMMultiLayerSymbol
    HRESULT get_LayerCount(LONG* count) override;
    HRESULT get_Layer(LONG index, IUnknown** layer) override;
    HRESULT AddLayer(IUnknown* layer) override;
    // ICIMPolygonSymbol: the layers as an array, a copy of the list.
    HRESULT get_SymbolLayers(IArrayOfCIMSymbolLayer** layers) override;
    HRESULT put_SymbolLayers(IArrayOfCIMSymbolLayer* layers) override;
    // ICIMSolidFill, ICIMSolidStroke
    HRESULT get_Color(IUnknown** color) override { return child("color", color); }
    HRESULT put_Color(IUnknown* color) override { return putChild("color", color); }
    // ICIMStroke
    HRESULT get_Width(double* value) override { return number("Width", 0.0, value); }
    HRESULT put_Width(double value) override { return putNumber("Width", value); }
    // ICIMRGBColor
    HRESULT get_ValueCount(LONG* count) override;
    HRESULT get_Value(LONG index, double* value) override;
    HRESULT put_Values(IDoubleArray* values) override;
    // ICIMCallout
    HRESULT get_LeaderTolerance(double* value) override { return number("LeaderTolerance", 0.0, value); }
    HRESULT put_LeaderTolerance(double value) override { return putNumber("LeaderTolerance", value); }
    // ICIMTextMargin
    HRESULT get_Left(double* value) override { return number("Left", 0.0, value); }
    HRESULT get_Right(double* value) override { return number("Right", 0.0, value); }
    HRESULT get_Top(double* value) override { return number("Top", 0.0, value); }
    HRESULT get_Bottom(double* value) override { return number("Bottom", 0.0, value); }
    HRESULT PutMargins(double left, double right, double top, double bottom) override;
    // ICIMLineCallout, ICIMSimpleLineCallout
    HRESULT get_Gap(double* value) override { return number("Gap", 0.0, value); }
    HRESULT put_Gap(double value) override { return putNumber("Gap", value); }
    HRESULT get_LineStyle(LONG* value) override { return integer("LineStyle", value); }
    HRESULT put_LineStyle(LONG value) override { return putNumber("LineStyle", value); }
    HRESULT get_TextMargin(IUnknown** margins) override { return child("margin", margins); }
    HRESULT put_TextMargin(IUnknown* margins) override { return putChild("margin", margins); }
    HRESULT get_LeaderLineSymbol(IUnknown** symbol) override { return child("leaderLine", symbol); }
    HRESULT put_LeaderLineSymbol(IUnknown* symbol) override { return putChild("leaderLine", symbol); }
    HRESULT get_AccentBarSymbol(IUnknown** symbol) override { return child("accentBar", symbol); }
    HRESULT put_AccentBarSymbol(IUnknown* symbol) override { return putChild("accentBar", symbol); }
    // ICIMLeader
    HRESULT get_Point(IGeometry** point) override;
    HRESULT put_Point(IGeometry* point) override;
    // ICIMLabelClass, ICIMSymbolIdentifier
    HRESULT get_ID(LONG* id) override { return integer("ID", id); }
    HRESULT put_ID(LONG id) override { return putNumber("ID", id); }
    HRESULT get_Name(BSTR* name) override;
    HRESULT put_Name(BSTR name) override;
    HRESULT get_TextSymbol(ICIMSymbolReference** symbol) override;
    HRESULT put_TextSymbol(ICIMSymbolReference* symbol) override;

private:
    std::string kind() const { return record_.value("kind", ""); }
    HRESULT number(const char* name, double fallback, double* value) { return stored(name, fallback, value); }
    HRESULT integer(const char* name, LONG* value) { return stored(name, LONG(0), value); }
    // A stored value, or fallback when there is none; a stored value of the
    // wrong kind fails the call that asks for it.
    template <class T>
    HRESULT stored(const char* name, T fallback, T* value);
    HRESULT putNumber(const char* name, double value);
    // A numeric property of a text symbol, behind its put_ fault point.
    HRESULT putSymbolNumber(const char* name, double value);
    HRESULT child(const char* name, IUnknown** out);
    HRESULT putChild(const char* name, IUnknown* object);
    HRESULT geometry(const char* name, IGeometry** out);
    // The items of a list of objects (leaders, layers).
    LONG itemCount(const char* list) const;
    HRESULT item(const char* list, LONG index, IUnknown** out);
    HRESULT addItem(const char* list, IUnknown* object);
    HRESULT putGeometry(const char* name, IGeometry* geometry);
    HRESULT putText(const char* name, BSTR text);

    nlohmann::json record_;  // the values of the object's own
    std::map<std::string, com::Ptr<IUnknown>> children_;
    std::map<std::string, std::vector<com::Ptr<IUnknown>>> lists_;
};

// An array of CIM objects, as it is given them.
class CimArray : public com::Object<CimArray, IArrayOfCIMSymbolLayer, IArrayOfCIMLabelClass,
                                    IArrayOfCIMSymbolIdentifier, ISupportErrorInfo> {
public:
    HRESULT get_Count(LONG* count) override;
    HRESULT get_Element(LONG index, IUnknown** element) override;
    HRESULT Add(IUnknown* element) override;

    const std::vector<com::Ptr<IUnknown>>& elements() const { return elements_; }

private:
    std::vector<com::Ptr<IUnknown>> elements_;
};

class DoubleArray : public com::Object<DoubleArray, IDoubleArray, ISupportErrorInfo> {
public:
    HRESULT get_Count(LONG* count) override;
    HRESULT get_Element(LONG index, double* value) override;
    HRESULT Add(double value) override;

private:
    std::vector<double> values_;
};

class ProAnnoClassExtension : public com::Object<ProAnnoClassExtension, IMEAnnotationFeatureClassExtension,
                                                 IClassExtension, ISupportErrorInfo> {
public:
    HRESULT Init(IClass* ownerClass, IPropertySet* properties) override;
    HRESULT Shutdown() override { return S_OK; }
    HRESULT get_ReferenceScale(double* scale) override;
    HRESULT FindFieldIndex(LONG fieldType, LONG* index) override;
    HRESULT get_LabelClassCollection(IArrayOfCIMLabelClass** classes) override;
    HRESULT get_SymbolCollection(IArrayOfCIMSymbolIdentifier** symbols) override;

private:
    double referenceScale_ = 0.0;
    LONG symbolIdField_ = -1;
    // The records of the label classes and symbols; each request hands out
    // objects of their own, so a writer's changes stay with its row.
    nlohmann::json labelClasses_;
    nlohmann::json symbols_;
};

class ProAnnotationFeature
    : public com::Object<ProAnnotationFeature, IMEAnnotationFeature, ISupportErrorInfo> {
public:
    explicit ProAnnotationFeature(com::Ptr<IRowBuffer> row) : fields_(std::move(row)) {}
    HRESULT get_Annotation(IUnknown** graphic) override;
    HRESULT put_Annotation(IUnknown* graphic) override;
    HRESULT get_AnnotationClassID(LONG* id) override;
    HRESULT put_AnnotationClassID(LONG id) override;
    HRESULT get_LinkedFeatureID(VARIANT* id) override;
    HRESULT put_LinkedFeatureID(VARIANT id) override;

private:
    FieldAccess fields_;
};

void registerCimClasses();

}  // namespace aoengine
