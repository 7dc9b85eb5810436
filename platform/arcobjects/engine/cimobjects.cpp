#include "arcobjects/engine/cimobjects.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/fieldvalue.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/fields.h"
#include "com/apartment.h"
#include "com/bstr.h"

#include <map>
#include <set>

namespace aoengine {

namespace {

using json = nlohmann::json;

// The interfaces each kind of CIM object answers.
bool answers(const std::string& kind, REFIID riid)
{
    static const std::map<std::string, std::vector<IID>> table{
        {"cimTextGraphic", {IID_ICIMTextGraphic}},
        {"cimSymbolReference", {IID_ICIMSymbolReference}},
        {"cimTextSymbol", {IID_ICIMTextSymbol}},
        {"cimPolygonSymbol", {IID_ICIMMultiLayerSymbol}},
        {"cimLineSymbol", {IID_ICIMMultiLayerSymbol}},
        {"cimSolidFill", {IID_ICIMFill, IID_ICIMSolidFill}},
        {"cimSolidStroke", {IID_ICIMStroke, IID_ICIMSolidStroke}},
        {"cimRGBColor", {IID_ICIMRGBColor}},
        {"cimLineCallout", {IID_ICIMCallout, IID_ICIMLineCalloutFamily, IID_ICIMLineCallout}},
        {"cimSimpleLineCallout", {IID_ICIMCallout, IID_ICIMSimpleLineCallout}},
        {"cimBalloonCallout", {IID_ICIMCallout}},
        {"cimLeader", {IID_ICIMLeader}},
        {"cimTextMargin", {IID_ICIMTextMargin}},
    };
    static const std::set<IID> everyKind{IID_IUnknown, IAnnotationRecord::iid, IID_ISupportErrorInfo};
    if (everyKind.count(riid))
        return true;
    const auto found = table.find(kind);
    if (found == table.end())
        return false;
    for (const IID& iid : found->second)
        if (iid == riid)
            return true;
    return false;
}

HRESULT handOut(const json& record, IUnknown** out)
{
    AOE_CHECK_OUT(out);
    *out = nullptr;
    if (record.is_null())
        return S_OK;
    com::Ptr<IUnknown> object = objectFromRecord(record);
    if (object)
        *out = object.Detach();
    return S_OK;
}

}  // namespace

com::Ptr<IUnknown> cimObjectFromRecord(const json& record)
{
    return com::Ptr<IUnknown>(static_cast<ICIMTextGraphic*>(com::make<CimObject>(record)));
}

HRESULT CimObject::QueryInterface(REFIID riid, void** out)
{
    if (!answers(kind(), riid)) {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    using Base =
        com::Object<CimObject, ICIMTextGraphic, ICIMSymbolReference, ICIMTextSymbol, ICIMMultiLayerSymbol,
                    ICIMFill, ICIMSolidFill, ICIMStroke, ICIMSolidStroke, ICIMRGBColor, ICIMCallout,
                    ICIMLineCalloutFamily, ICIMTextMargin, ICIMLineCallout, ICIMSimpleLineCallout, ICIMLeader,
                    IAnnotationRecord, ISupportErrorInfo>;
    return Base::QueryInterface(riid, out);
}

HRESULT CimObject::number(const char* name, double fallback, double* value)
{
    AOE_CHECK_OUT(value);
    *value = record_.contains(name) ? record_.at(name).get<double>() : fallback;
    return S_OK;
}

HRESULT CimObject::integer(const char* name, LONG* value)
{
    AOE_CHECK_OUT(value);
    *value = record_.contains(name) ? static_cast<LONG>(record_.at(name).get<double>()) : 0;
    return S_OK;
}

HRESULT CimObject::putNumber(const char* name, double value)
{
    record_[name] = value;
    return S_OK;
}

HRESULT CimObject::child(const char* name, IUnknown** out)
{
    return handOut(record_.contains(name) ? record_.at(name) : json(nullptr), out);
}

HRESULT CimObject::putChild(const char* name, IUnknown* object)
{
    const json record = recordOf(object);
    if (object && record.is_null())
        return fail(E_INVALIDARG, "The object is not one of this engine's CIM objects.", IID_ICIMTextGraphic);
    record_[name] = record;
    return S_OK;
}

HRESULT CimObject::geometry(const char* name, IGeometry** out)
{
    return decodeGeometry(record_.contains(name) ? record_.at(name).get<std::string>() : std::string(), out);
}

HRESULT CimObject::putGeometry(const char* name, IGeometry* geometry)
{
    std::string text;
    if (HRESULT hr = encodeGeometry(geometry, text); FAILED(hr))
        return hr;
    record_[name] = text;
    return S_OK;
}

HRESULT CimObject::get_Symbol(ICIMSymbolReference** symbol)
{
    COM_FAULT_POINT("ICIMTextGraphic::get_Symbol");
    AOE_CHECK_OUT(symbol);
    *symbol = nullptr;
    com::Ptr<IUnknown> object;
    if (HRESULT hr = child("symbol", &object); FAILED(hr) || !object)
        return hr;
    return object->QueryInterface(IID_ICIMSymbolReference, reinterpret_cast<void**>(symbol));
}

HRESULT CimObject::put_Symbol(ICIMSymbolReference* symbol)
{
    COM_FAULT_POINT("ICIMTextGraphic::put_Symbol");
    return putChild("symbol", symbol);
}

HRESULT CimObject::get_Symbol(IUnknown** symbol)
{
    COM_FAULT_POINT("ICIMSymbolReference::get_Symbol");
    return child("symbol", symbol);
}

HRESULT CimObject::put_Symbol(IUnknown* symbol)
{
    COM_FAULT_POINT("ICIMSymbolReference::put_Symbol");
    return putChild("symbol", symbol);
}

HRESULT CimObject::get_Text(BSTR* text)
{
    COM_FAULT_POINT("ICIMTextGraphic::get_Text");
    return copyText(textOf(record_.value("text", json::array())), text);
}

HRESULT CimObject::put_Text(BSTR text)
{
    COM_FAULT_POINT("ICIMTextGraphic::put_Text");
    record_["text"] = unitsOf(com::bstrView(text));
    return S_OK;
}

HRESULT CimObject::get_Shape(IGeometry** shape)
{
    COM_FAULT_POINT("ICIMTextGraphic::get_Shape");
    return geometry("shape", shape);
}

HRESULT CimObject::put_Shape(IGeometry* shape)
{
    COM_FAULT_POINT("ICIMTextGraphic::put_Shape");
    return putGeometry("shape", shape);
}

LONG CimObject::itemCount(const char* list) const
{
    return record_.contains(list) ? static_cast<LONG>(record_.at(list).size()) : 0;
}

HRESULT CimObject::item(const char* list, LONG index, IUnknown** out)
{
    if (index < 0 || index >= itemCount(list)) {
        if (out)
            *out = nullptr;
        return fail(E_INVALIDARG, "There is no item of that index.", IID_ICIMTextGraphic);
    }
    return handOut(record_.at(list).at(static_cast<size_t>(index)), out);
}

HRESULT CimObject::addItem(const char* list, IUnknown* object)
{
    const json record = recordOf(object);
    if (record.is_null())
        return fail(E_INVALIDARG, "The item is not one of this engine's CIM objects.", IID_ICIMTextGraphic);
    record_[list].push_back(record);
    return S_OK;
}

HRESULT CimObject::get_LeaderCount(LONG* count)
{
    AOE_CHECK_OUT(count);
    *count = itemCount("leaders");
    return S_OK;
}

HRESULT CimObject::get_Leader(LONG index, IUnknown** leader)
{
    COM_FAULT_POINT("ICIMTextGraphic::get_Leader");
    return item("leaders", index, leader);
}

HRESULT CimObject::AddLeader(IUnknown* leader)
{
    return addItem("leaders", leader);
}

HRESULT CimObject::get_LayerCount(LONG* count)
{
    AOE_CHECK_OUT(count);
    *count = itemCount("layers");
    return S_OK;
}

HRESULT CimObject::get_Layer(LONG index, IUnknown** layer)
{
    COM_FAULT_POINT("ICIMMultiLayerSymbol::get_Layer");
    return item("layers", index, layer);
}

HRESULT CimObject::AddLayer(IUnknown* layer)
{
    return addItem("layers", layer);
}

HRESULT CimObject::get_FontFamilyName(BSTR* name)
{
    COM_FAULT_POINT("ICIMTextSymbol::get_FontFamilyName");
    return copyText(textOf(record_.value("fontFamily", json::array())), name);
}

HRESULT CimObject::get_FontStyleName(BSTR* name)
{
    COM_FAULT_POINT("ICIMTextSymbol::get_FontStyleName");
    return copyText(textOf(record_.value("fontStyle", json::array())), name);
}

HRESULT CimObject::get_Underline(VARIANT_BOOL* underline)
{
    AOE_CHECK_OUT(underline);
    *underline = record_.value("underline", false) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CimObject::get_Strikethrough(VARIANT_BOOL* strikethrough)
{
    AOE_CHECK_OUT(strikethrough);
    *strikethrough = record_.value("strikethrough", false) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CimObject::PutNumber(BSTR name, double value)
{
    std::string key;
    for (char16_t c : com::bstrView(name))
        key += static_cast<char>(c);
    return putNumber(key.c_str(), value);
}

HRESULT CimObject::PutFont(BSTR family, BSTR style, VARIANT_BOOL underline, VARIANT_BOOL strikethrough)
{
    record_["fontFamily"] = unitsOf(com::bstrView(family));
    record_["fontStyle"] = unitsOf(com::bstrView(style));
    record_["underline"] = underline != VARIANT_FALSE;
    record_["strikethrough"] = strikethrough != VARIANT_FALSE;
    return S_OK;
}

HRESULT CimObject::get_ValueCount(LONG* count)
{
    AOE_CHECK_OUT(count);
    *count = record_.contains("values") ? static_cast<LONG>(record_.at("values").size()) : 0;
    return S_OK;
}

HRESULT CimObject::get_Value(LONG index, double* value)
{
    AOE_CHECK_OUT(value);
    LONG count = 0;
    get_ValueCount(&count);
    if (index < 0 || index >= count)
        return fail(E_INVALIDARG, "There is no colour value of that index.", IID_ICIMRGBColor);
    *value = record_.at("values").at(static_cast<size_t>(index)).get<double>();
    return S_OK;
}

HRESULT CimObject::PutValues(double red, double green, double blue)
{
    record_["values"] = json{red, green, blue};
    return S_OK;
}

HRESULT CimObject::PutMargins(double left, double right, double top, double bottom)
{
    record_["Left"] = left;
    record_["Right"] = right;
    record_["Top"] = top;
    record_["Bottom"] = bottom;
    return S_OK;
}

HRESULT CimObject::get_Point(IGeometry** point)
{
    COM_FAULT_POINT("ICIMLeader::get_Point");
    return geometry("point", point);
}

HRESULT CimObject::put_Point(IGeometry* point)
{
    COM_FAULT_POINT("ICIMLeader::put_Point");
    return putGeometry("point", point);
}

// ProAnnoClassExtension

HRESULT ProAnnoClassExtension::Init(IClass* ownerClass, IPropertySet* properties)
{
    COM_FAULT_POINT("IClassExtension::Init");
    if (properties) {
        com::Variant value;
        com::Bstr scale(kAnnoReferenceScaleProperty);
        if (SUCCEEDED(properties->GetProperty(scale.get(), value.out())) &&
            SUCCEEDED(value.changeType(VT_R8)))
            referenceScale_ = value.dblVal;
    }
    if (ownerClass) {
        com::Bstr symbolId(kAnnoSymbolIdField);
        ownerClass->FindField(symbolId.get(), &symbolIdField_);
    }
    return S_OK;
}

HRESULT ProAnnoClassExtension::get_ReferenceScale(double* scale)
{
    COM_FAULT_POINT("IMEAnnotationFeatureClassExtension::get_ReferenceScale");
    AOE_CHECK_OUT(scale);
    *scale = referenceScale_;
    return S_OK;
}

HRESULT ProAnnoClassExtension::FindFieldIndex(LONG fieldType, LONG* index)
{
    COM_FAULT_POINT("IMEAnnotationFeatureClassExtension::FindFieldIndex");
    AOE_CHECK_OUT(index);
    *index = fieldType == kAnnotationSymbolIdFieldType ? symbolIdField_ : -1;
    return S_OK;
}

// ProAnnotationFeature

HRESULT ProAnnotationFeature::get_Annotation(IUnknown** graphic)
{
    COM_FAULT_POINT("IMEAnnotationFeature::get_Annotation");
    AOE_CHECK_OUT(graphic);
    *graphic = nullptr;
    json record;
    if (HRESULT hr = readStoredRecord(fields_, record, IID_IMEAnnotationFeature); FAILED(hr))
        return hr;
    return handOut(record, graphic);
}

HRESULT ProAnnotationFeature::put_Annotation(IUnknown* graphic)
{
    COM_FAULT_POINT("IMEAnnotationFeature::put_Annotation");
    const json record = recordOf(graphic);
    if (graphic && record.is_null())
        return fail(E_INVALIDARG, "The graphic is not one of this engine's CIM graphics.",
                    IID_IMEAnnotationFeature);
    return storeRecord(fields_, record);
}

HRESULT ProAnnotationFeature::get_AnnotationClassID(LONG* id)
{
    COM_FAULT_POINT("IMEAnnotationFeature::get_AnnotationClassID");
    AOE_CHECK_OUT(id);
    *id = fields_.longOr(kAnnoClassIdField, -1);
    return S_OK;
}

HRESULT ProAnnotationFeature::put_AnnotationClassID(LONG id)
{
    COM_FAULT_POINT("IMEAnnotationFeature::put_AnnotationClassID");
    return fields_.put(kAnnoClassIdField, com::Variant(static_cast<int32_t>(id)));
}

HRESULT ProAnnotationFeature::get_LinkedFeatureID(VARIANT* id)
{
    COM_FAULT_POINT("IMEAnnotationFeature::get_LinkedFeatureID");
    AOE_CHECK_OUT(id);
    com::Variant value;
    if (HRESULT hr = fields_.get(kAnnoFeatureIdField, value); FAILED(hr))
        return hr;
    value.detach(*id);
    return S_OK;
}

HRESULT ProAnnotationFeature::put_LinkedFeatureID(VARIANT id)
{
    COM_FAULT_POINT("IMEAnnotationFeature::put_LinkedFeatureID");
    return fields_.put(kAnnoFeatureIdField, com::Variant(id));
}

void registerCimClasses()
{
    const std::pair<CLSID, const char*> kinds[] = {
        {CLSID_CIMTextGraphic, "cimTextGraphic"},       {CLSID_CIMSymbolReference, "cimSymbolReference"},
        {CLSID_CIMTextSymbol, "cimTextSymbol"},         {CLSID_CIMPolygonSymbol, "cimPolygonSymbol"},
        {CLSID_CIMLineSymbol, "cimLineSymbol"},         {CLSID_CIMSolidFill, "cimSolidFill"},
        {CLSID_CIMSolidStroke, "cimSolidStroke"},       {CLSID_CIMRGBColor, "cimRGBColor"},
        {CLSID_CIMLineCallout, "cimLineCallout"},       {CLSID_CIMSimpleLineCallout, "cimSimpleLineCallout"},
        {CLSID_CIMBalloonCallout, "cimBalloonCallout"}, {CLSID_CIMLeader, "cimLeader"},
        {CLSID_CIMTextMargin, "cimTextMargin"}};
    for (const auto& [clsid, kind] : kinds) {
        const std::string name(kind);
        com::registerClass(clsid, [name](REFIID iid, void** out) -> HRESULT {
            return com::make<CimObject>(json{{"kind", name}})->QueryInterface(iid, out);
        });
    }
    CLSID extension;
    if (com::parseGuid(kProAnnotationExtensionClsid, extension))
        com::registerClass(extension, [](REFIID iid, void** out) -> HRESULT {
            return com::make<ProAnnoClassExtension>()->QueryInterface(iid, out);
        });
}

}  // namespace aoengine
