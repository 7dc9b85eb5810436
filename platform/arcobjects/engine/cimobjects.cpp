/*
 * Exposes annotation graphics, symbols, colours and label classes as COM objects that are views
 * over JSON records. One class, CimObject, plays all the CIM kinds: the record's "kind" text
 * decides which interfaces it answers. Its constructor splits a record into plain values, child
 * objects and lists of objects, and record() joins them again. ProAnnotationFeature turns a row's
 * stored record into such an object and back, while ProAnnoClassExtension builds label classes and
 * symbols from the JSON text that Init read from the class properties. registerCimClasses must run
 * before a client can create these objects by class id.
 */
#include "arcobjects/engine/cimobjects.h"
#include "arcobjects/engine/recordvalues.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/fieldvalue.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/fields.h"
#include "com/apartment.h"
#include "com/bstr.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <set>

namespace aoengine {

namespace {

using json = nlohmann::json;

// The interfaces each kind of CIM object answers.
bool answers(const std::string& kind, REFIID riid)
{
    // CimObject inherits the interfaces of all kinds, so this table is what keeps the kinds apart.
    // A cimSolidFill, for example, answers ICIMFill, ICIMSolidFill and ICIMSymbolLayer but refuses
    // ICIMStroke. A new kind needs a row here and, to be creatable by class id, another in
    // registerCimClasses.
    static const std::map<std::string, std::vector<IID>> table{
        {"cimTextGraphic", {IID_ICIMTextGraphic, IID_ICIMGraphic}},
        {"cimSymbolReference", {IID_ICIMSymbolReference}},
        {"cimTextSymbol", {IID_ICIMTextSymbol}},
        {"cimPolygonSymbol", {IID_ICIMMultiLayerSymbol, IID_ICIMPolygonSymbol}},
        {"cimLineSymbol", {IID_ICIMMultiLayerSymbol}},
        {"cimSolidFill", {IID_ICIMFill, IID_ICIMSolidFill, IID_ICIMSymbolLayer}},
        {"cimSolidStroke", {IID_ICIMStroke, IID_ICIMSolidStroke, IID_ICIMSymbolLayer}},
        {"cimRGBColor", {IID_ICIMRGBColor}},
        {"cimLineCallout", {IID_ICIMCallout, IID_ICIMLineCalloutFamily, IID_ICIMLineCallout}},
        {"cimSimpleLineCallout", {IID_ICIMCallout, IID_ICIMSimpleLineCallout}},
        {"cimBalloonCallout", {IID_ICIMCallout}},
        {"cimLeader", {IID_ICIMLeader}},
        {"cimTextMargin", {IID_ICIMTextMargin}},
        {"cimLabelClass", {IID_ICIMLabelClass}},
        {"cimSymbolIdentifier", {IID_ICIMSymbolIdentifier}},
    };
    // These are checked before the kind is looked up, so even a kind missing from the table
    // answers them. heldForm depends on this: it recognises the engine's objects by
    // IAnnotationRecord.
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

// The "kind" member is what separates a nested CIM object from ordinary JSON data. An object
// without it stays a plain value in the record.
bool isObjectRecord(const json& value)
{
    return value.is_object() && value.contains("kind");
}

// An empty list is turned away explicitly, because all_of is true for no elements. It therefore
// stays a plain value and is written back as an empty list, as does a list that mixes CIM objects
// with other values.
bool isListOfObjects(const json& value)
{
    return value.is_array() && !value.empty() && std::all_of(value.begin(), value.end(), isObjectRecord);
}

// Builds a new object from the record. A null record is not an error: the caller gets S_OK and a
// null pointer, and so must test the pointer as well as the result.
HRESULT handOut(const json& record, IUnknown** out)
{
    AOE_CHECK_OUT(out);
    *out = nullptr;
    if (record.is_null())
        return S_OK;
    com::Ptr<IUnknown> object = objectFromRecord(record);
    // Detach passes the local pointer's reference to the caller, so no AddRef is needed here,
    // unlike in handOutHeld.
    if (object)
        *out = object.Detach();
    return S_OK;
}

// Gives out an object that its holder keeps. The caller gets the same object and not a copy, so
// changes made through it show up in the holder's record.
HRESULT handOutHeld(const com::Ptr<IUnknown>& object, IUnknown** out)
{
    AOE_CHECK_OUT(out);
    *out = nullptr;
    if (object) {
        // The holder keeps its own reference, so the caller needs a second one to release.
        object->AddRef();
        *out = object.GetInterfacePtr();
    }
    return S_OK;
}

// The object itself when it is one of this engine's records.
bool heldForm(IUnknown* object, com::Ptr<IUnknown>& held)
{
    held = nullptr;
    // Null passes with an empty result, which putChild uses to clear a child. Callers that need a
    // real object, such as addItem and put_SymbolLayers, test for null themselves.
    if (!object)
        return true;
    // The query is only a test of origin. An object from elsewhere has no record to save, so it is
    // refused here and not later when the graphic is stored.
    com::Ptr<IAnnotationRecord> record;
    if (FAILED(object->QueryInterface(IAnnotationRecord::iid, reinterpret_cast<void**>(&record))) || !record)
        return false;
    held = com::Ptr<IUnknown>(object);
    return true;
}

// The records of CIM objects a JSON text property holds; null when the
// property is absent or holds no list.
json arrayProperty(IPropertySet* properties, const char16_t* name)
{
    com::Variant value;
    if (!properties || FAILED(properties->GetProperty(com::Bstr(name).get(), value.out())) ||
        value.vt != VT_BSTR)
        return nullptr;
    // With exceptions turned off, text that is not valid JSON yields a discarded value. That value
    // is not an array, so bad text ends up as null, just like a missing property.
    json records = json::parse(utf8(com::bstrView(value.bstrVal)), nullptr, false);
    return records.is_array() ? records : json(nullptr);
}

// Null records give a null array, while an empty list gives an array with no elements, so a caller
// can tell "no such property" from "none defined". Records that yield no object are skipped, so
// the array can be shorter than the list.
template <class I>
HRESULT handOutArray(const json& records, I** out)
{
    AOE_CHECK_OUT(out);
    *out = nullptr;
    if (records.is_null())
        return S_OK;
    com::Ptr<CimArray> array = com::make<CimArray>();
    for (const json& record : records)
        if (com::Ptr<IUnknown> object = objectFromRecord(record); object)
            (void)array->Add(object);  // adding never fails
    *out = array.GetInterfacePtr();
    (*out)->AddRef();
    return S_OK;
}

// The collection symbol a graphic's symbol reference names, -1 for none.
int32_t symbolIdOf(const json& graphic)
{
    if (!graphic.is_object() || !graphic.contains("symbol"))
        return -1;
    const std::string name = utf8(textOf(graphic.at("symbol").value("symbolName", json::array())));
    char* end = nullptr;
    // The whole name has to be a number: "12" gives 12, while "12a" stops strtol early and gives
    // -1, and "-3" is refused as negative. The test for an empty name is needed because strtol
    // returns 0 for it with the end pointer on the terminator, which would read as symbol 0.
    const long id = std::strtol(name.c_str(), &end, 10);
    return name.empty() || *end != '\0' || id < 0 || id > INT32_MAX ? -1 : static_cast<int32_t>(id);
}

}  // namespace

// CimObject reaches IUnknown through many interfaces, so converting it directly would be
// ambiguous. The cast picks one path; the object's kind plays no part in the choice.
com::Ptr<IUnknown> cimObjectFromRecord(const json& record)
{
    return com::Ptr<IUnknown>(static_cast<ICIMTextGraphic*>(com::make<CimObject>(record)));
}

// Moves nested objects out of the record into children_ and lists of objects into lists_, leaving
// only plain values in record_. Nesting is handled by objectFromRecord, which builds each part
// from its own record.
CimObject::CimObject(json record) : record_(std::move(record))
{
    // Erasing invalidates the current iterator, so the two erasing branches continue from the one
    // erase returns and only the last branch steps forward.
    for (auto it = record_.begin(); it != record_.end();) {
        if (isObjectRecord(it.value())) {
            if (com::Ptr<IUnknown> child = objectFromRecord(it.value()); child)
                children_[it.key()] = child;
            it = record_.erase(it);
        } else if (isListOfObjects(it.value())) {
            auto& list = lists_[it.key()];
            for (const json& item : it.value())
                if (com::Ptr<IUnknown> child = objectFromRecord(item); child)
                    list.push_back(child);
            it = record_.erase(it);
        } else {
            ++it;
        }
    }
}

// Starts from the plain values and lays the children and lists over them, so a held object wins
// over a plain value of the same name. The parts are asked for their records at the time of the
// call, which picks up edits made through pointers handed out earlier.
json CimObject::record()
{
    json whole = record_;
    for (const auto& [name, child] : children_)
        whole[name] = recordOf(child);
    for (const auto& [name, list] : lists_) {
        json items = json::array();
        for (const auto& item : list)
            items.push_back(recordOf(item));
        whole[name] = std::move(items);
    }
    return whole;
}

HRESULT CimObject::QueryInterface(REFIID riid, void** out)
{
    // This has to come before the base lookup, which knows the interfaces of all kinds and would
    // let a colour pass for a text graphic. A refusal also clears the out pointer, as COM
    // requires.
    if (!answers(kind(), riid)) {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    using Base =
        com::Object<CimObject, ICIMTextGraphic, ICIMGraphic, ICIMSymbolReference, ICIMTextSymbol,
                    ICIMMultiLayerSymbol, ICIMPolygonSymbol, ICIMSymbolLayer, ICIMFill, ICIMSolidFill,
                    ICIMStroke, ICIMSolidStroke, ICIMRGBColor, ICIMCallout, ICIMLineCalloutFamily,
                    ICIMTextMargin, ICIMLineCallout, ICIMSimpleLineCallout, ICIMLeader, ICIMLabelClass,
                    ICIMSymbolIdentifier, IAnnotationRecord, ISupportErrorInfo>;
    return Base::QueryInterface(riid, out);
}

// Reads a plain value, giving the fallback when the name is absent. A value of the wrong type
// becomes E_FAIL, since a C++ exception must not cross a COM call; the out value then still holds
// the fallback.
template <class T>
HRESULT CimObject::stored(const char* name, T fallback, T* value)
{
    AOE_CHECK_OUT(value);
    *value = fallback;
    try {
        if (record_.contains(name))
            *value = recordValue<T>(record_.at(name));
    } catch (const RecordDamaged&) {
        return fail(E_FAIL, "The stored annotation is damaged.", IID_ICIMTextGraphic);
    }
    return S_OK;
}

HRESULT CimObject::putNumber(const char* name, double value)
{
    record_[name] = value;
    return S_OK;
}

// The fault point's name is put together from the record key, so a key of "size" is reported as
// ICIMTextSymbol::put_size. Renaming a key renames its fault point too.
HRESULT CimObject::putSymbolNumber(const char* name, double value)
{
    COM_FAULT_POINT(("ICIMTextSymbol::put_" + std::string(name)).c_str());
    return putNumber(name, value);
}

// A missing child is a normal state and gives S_OK with a null pointer.
HRESULT CimObject::child(const char* name, IUnknown** out)
{
    const auto found = children_.find(name);
    return handOutHeld(found == children_.end() ? nullptr : found->second, out);
}

HRESULT CimObject::putChild(const char* name, IUnknown* object)
{
    com::Ptr<IUnknown> held;
    if (!heldForm(object, held))
        return fail(E_INVALIDARG, "The object is not one of this engine's CIM objects.", IID_ICIMTextGraphic);
    // The object itself is kept, not a snapshot of its record, so later edits to it still reach
    // this parent. Null removes the child, and with it the entry that record() would write.
    if (held)
        children_[name] = held;
    else
        children_.erase(name);
    return S_OK;
}

HRESULT CimObject::putText(const char* name, BSTR text)
{
    // Text is kept as the list that unitsOf makes and read back with textOf. That is why the text
    // getters fall back to an empty JSON array and not to an empty string.
    record_[name] = unitsOf(com::bstrView(text));
    return S_OK;
}

HRESULT CimObject::geometry(const char* name, IGeometry** out)
{
    // A geometry is stored as encoded text. An absent one is passed on as empty text, while any
    // other JSON type is reported as damage before get could throw on it.
    const json* stored = record_.contains(name) ? &record_.at(name) : nullptr;
    if (stored && !stored->is_string())
        return fail(E_FAIL, "The stored annotation is damaged.", IID_ICIMTextGraphic);
    return decodeGeometry(stored ? stored->get<std::string>() : std::string(), out);
}

HRESULT CimObject::putGeometry(const char* name, IGeometry* geometry)
{
    std::string text;
    // The text is encoded into a local first, so a geometry that cannot be encoded leaves the
    // stored one unchanged.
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
    // The child may be of any kind, since putChild checks only that it belongs to the engine. One
    // that is not a symbol reference makes this query fail with E_NOINTERFACE.
    return object->QueryInterface(IID_ICIMSymbolReference, reinterpret_cast<void**>(symbol));
}

HRESULT CimObject::put_Symbol(ICIMSymbolReference* symbol)
{
    COM_FAULT_POINT("ICIMTextGraphic::put_Symbol");
    return putChild("symbol", symbol);
}

// Uses the same "symbol" key as the typed overload, but on another object: a text graphic holds a
// symbol reference under it, and that reference holds the symbol itself under its own.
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
    return putText("text", text);
}

HRESULT CimObject::get_SymbolName(BSTR* name)
{
    COM_FAULT_POINT("ICIMSymbolReference::get_SymbolName");
    return copyText(textOf(record_.value("symbolName", json::array())), name);
}

HRESULT CimObject::put_SymbolName(BSTR name)
{
    COM_FAULT_POINT("ICIMSymbolReference::put_SymbolName");
    return putText("symbolName", name);
}

HRESULT CimObject::get_Name(BSTR* name)
{
    COM_FAULT_POINT("ICIMLabelClass::get_Name");
    return copyText(textOf(record_.value("name", json::array())), name);
}

HRESULT CimObject::put_Name(BSTR name)
{
    COM_FAULT_POINT("ICIMLabelClass::put_Name");
    return putText("name", name);
}

HRESULT CimObject::get_TextSymbol(ICIMSymbolReference** symbol)
{
    COM_FAULT_POINT("ICIMLabelClass::get_TextSymbol");
    AOE_CHECK_OUT(symbol);
    *symbol = nullptr;
    com::Ptr<IUnknown> object;
    if (HRESULT hr = child("textSymbol", &object); FAILED(hr) || !object)
        return hr;
    return object->QueryInterface(IID_ICIMSymbolReference, reinterpret_cast<void**>(symbol));
}

HRESULT CimObject::put_TextSymbol(ICIMSymbolReference* symbol)
{
    COM_FAULT_POINT("ICIMLabelClass::put_TextSymbol");
    return putChild("textSymbol", symbol);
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

// Counts only lists of objects. A list that came in empty stays in record_, so it is not found
// here and counts as 0.
LONG CimObject::itemCount(const char* list) const
{
    const auto found = lists_.find(list);
    return found == lists_.end() ? 0 : static_cast<LONG>(found->second.size());
}

HRESULT CimObject::item(const char* list, LONG index, IUnknown** out)
{
    // itemCount gives 0 for an unknown list, so this test refuses every index there, and neither
    // of the at calls below can throw.
    if (index < 0 || index >= itemCount(list)) {
        if (out)
            *out = nullptr;
        return fail(E_INVALIDARG, "There is no item of that index.", IID_ICIMTextGraphic);
    }
    return handOutHeld(lists_.at(list).at(static_cast<size_t>(index)), out);
}

HRESULT CimObject::addItem(const char* list, IUnknown* object)
{
    com::Ptr<IUnknown> held;
    // Null is tested separately because heldForm accepts it.
    if (!object || !heldForm(object, held))
        return fail(E_INVALIDARG, "The item is not one of this engine's CIM objects.", IID_ICIMTextGraphic);
    // An empty list from the record is still held there as a plain value. Dropping it keeps the
    // name in one place once the list has real items.
    record_.erase(list);
    lists_[list].push_back(held);
    return S_OK;
}

// Returns a new array on each call, so adding to it does not change the symbol until the array is
// given back to put_SymbolLayers. The layers inside are the held objects themselves, so editing
// one takes effect at once.
HRESULT CimObject::get_SymbolLayers(IArrayOfCIMSymbolLayer** layers)
{
    COM_FAULT_POINT("ICIMPolygonSymbol::get_SymbolLayers");
    AOE_CHECK_OUT(layers);
    com::Ptr<CimArray> array = com::make<CimArray>();
    if (const auto found = lists_.find("layers"); found != lists_.end())
        for (const auto& layer : found->second)
            (void)array->Add(layer);  // held layers are this engine's own
    *layers = static_cast<IArrayOfCIMSymbolLayer*>(array.Detach());
    return S_OK;
}

HRESULT CimObject::put_SymbolLayers(IArrayOfCIMSymbolLayer* layers)
{
    COM_FAULT_POINT("ICIMPolygonSymbol::put_SymbolLayers");
    // The new layers are gathered here and swapped in only when all have been accepted, so a bad
    // element leaves the old layers in place. A null array leaves the count at 0 and so removes
    // all layers.
    std::vector<com::Ptr<IUnknown>> list;
    LONG count = 0;
    if (layers && FAILED(layers->get_Count(&count)))
        return fail(E_INVALIDARG, "The layers cannot be counted.", IID_ICIMPolygonSymbol);
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IUnknown> layer, held;
        if (FAILED(layers->get_Element(i, &layer)) || !layer || !heldForm(layer, held))
            return fail(E_INVALIDARG, "A layer is not one of this engine's CIM objects.",
                        IID_ICIMPolygonSymbol);
        list.push_back(held);
    }
    lists_["layers"] = std::move(list);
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

HRESULT CimObject::put_FontFamilyName(BSTR name)
{
    COM_FAULT_POINT("ICIMTextSymbol::put_FontFamilyName");
    return putText("fontFamily", name);
}

HRESULT CimObject::put_FontStyleName(BSTR name)
{
    COM_FAULT_POINT("ICIMTextSymbol::put_FontStyleName");
    return putText("fontStyle", name);
}

HRESULT CimObject::put_Underline(VARIANT_BOOL underline)
{
    COM_FAULT_POINT("ICIMTextSymbol::put_Underline");
    // VARIANT_TRUE is -1, but some clients pass 1. Comparing with VARIANT_FALSE takes any non-zero
    // value as true.
    record_["underline"] = underline != VARIANT_FALSE;
    return S_OK;
}

HRESULT CimObject::put_Strikethrough(VARIANT_BOOL strikethrough)
{
    COM_FAULT_POINT("ICIMTextSymbol::put_Strikethrough");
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
    // Besides values that are not numbers, this catches a "values" entry that is not a list. For a
    // single number size() gives 1, so index 0 passes the range test and at() then throws.
    try {
        *value = recordValue<double>(record_.at("values").at(static_cast<size_t>(index)));
    } catch (const std::exception&) {
        return fail(E_FAIL, "The stored annotation is damaged.", IID_ICIMRGBColor);
    }
    return S_OK;
}

HRESULT CimObject::put_Values(IDoubleArray* values)
{
    COM_FAULT_POINT("ICIMRGBColor::put_Values");
    // The stored values are replaced only after every element has been read, so a failure part way
    // keeps the old colour. A null array stores an empty list.
    json list = json::array();
    LONG count = 0;
    if (values && FAILED(values->get_Count(&count)))
        return fail(E_INVALIDARG, "The colour values cannot be counted.", IID_ICIMRGBColor);
    for (LONG i = 0; i < count; ++i) {
        double value = 0.0;
        if (FAILED(values->get_Element(i, &value)))
            return fail(E_INVALIDARG, "A colour value cannot be read.", IID_ICIMRGBColor);
        list.push_back(value);
    }
    record_["values"] = std::move(list);
    return S_OK;
}

HRESULT CimObject::PutMargins(double left, double right, double top, double bottom)
{
    // These keys begin with capitals, unlike "fontFamily" or "values". JSON lookup is
    // case-sensitive, so a reader has to ask for "Left" and not "left".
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
    // Both arguments may be null, and each part is then skipped. A scale that is missing or cannot
    // be converted to a double leaves referenceScale_ at its earlier value.
    if (properties) {
        com::Variant value;
        com::Bstr scale(kAnnoReferenceScaleProperty);
        if (SUCCEEDED(properties->GetProperty(scale.get(), value.out())) &&
            SUCCEEDED(value.changeType(VT_R8)))
            referenceScale_ = value.dblVal;
    }
    if (ownerClass) {
        com::Bstr symbolId(kAnnoSymbolIdField);
        // The result is not checked, because a class may lack the symbol id field. FindFieldIndex
        // later reports the index kept here.
        ownerClass->FindField(symbolId.get(), &symbolIdField_);
    }
    // The lists are kept as JSON and not as objects. The properties are read only here, so later
    // changes to them are not seen until Init runs again.
    labelClasses_ = arrayProperty(properties, kProLabelClassesProperty);
    symbols_ = arrayProperty(properties, kProSymbolsProperty);
    return S_OK;
}

// Builds new objects from the kept records on every call, so a caller that edits a label class
// changes its own copy and not the extension.
HRESULT ProAnnoClassExtension::get_LabelClassCollection(IArrayOfCIMLabelClass** classes)
{
    COM_FAULT_POINT("IMEAnnotationFeatureClassExtension::get_LabelClassCollection");
    return handOutArray(labelClasses_, classes);
}

HRESULT ProAnnoClassExtension::get_SymbolCollection(IArrayOfCIMSymbolIdentifier** symbols)
{
    COM_FAULT_POINT("IMEAnnotationFeatureClassExtension::get_SymbolCollection");
    return handOutArray(symbols_, symbols);
}

// CimArray

HRESULT CimArray::get_Count(LONG* count)
{
    COM_FAULT_POINT("IArrayOfCIM::get_Count");
    AOE_CHECK_OUT(count);
    *count = static_cast<LONG>(elements_.size());
    return S_OK;
}

HRESULT CimArray::get_Element(LONG index, IUnknown** element)
{
    COM_FAULT_POINT("IArrayOfCIM::get_Element");
    AOE_CHECK_OUT(element);
    *element = nullptr;
    // The sign is tested first, because a negative index cast to size_t would become a huge
    // number.
    if (index < 0 || static_cast<size_t>(index) >= elements_.size())
        return fail(E_INVALIDARG, "There is no element of that index.", IID_IArrayOfCIMSymbolLayer);
    return handOutHeld(elements_[static_cast<size_t>(index)], element);
}

HRESULT CimArray::Add(IUnknown* element)
{
    COM_FAULT_POINT("IArrayOfCIM::Add");
    // Any object is taken, whatever its kind or origin. The check that elements belong to this
    // engine comes when a symbol receives the array in put_SymbolLayers.
    elements_.emplace_back(element);
    return S_OK;
}

// DoubleArray

HRESULT DoubleArray::get_Count(LONG* count)
{
    COM_FAULT_POINT("IDoubleArray::get_Count");
    AOE_CHECK_OUT(count);
    *count = static_cast<LONG>(values_.size());
    return S_OK;
}

HRESULT DoubleArray::get_Element(LONG index, double* value)
{
    COM_FAULT_POINT("IDoubleArray::get_Element");
    AOE_CHECK_OUT(value);
    if (index < 0 || static_cast<size_t>(index) >= values_.size())
        return fail(E_INVALIDARG, "There is no element of that index.", IID_IDoubleArray);
    *value = values_[static_cast<size_t>(index)];
    return S_OK;
}

HRESULT DoubleArray::Add(double value)
{
    COM_FAULT_POINT("IDoubleArray::Add");
    values_.push_back(value);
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
    // A feature with no stored graphic has a null record, which handOut turns into S_OK and a null
    // pointer.
    return handOut(record, graphic);
}

HRESULT ProAnnotationFeature::put_Annotation(IUnknown* graphic)
{
    COM_FAULT_POINT("IMEAnnotationFeature::put_Annotation");
    const json record = recordOf(graphic);
    // recordOf gives null both for no graphic and for one from elsewhere. Only the second is an
    // error; a null graphic goes on to storeRecord as a null record.
    if (graphic && record.is_null())
        return fail(E_INVALIDARG, "The graphic is not one of this engine's CIM graphics.",
                    IID_IMEAnnotationFeature);
    if (HRESULT hr = storeRecord(fields_, record); FAILED(hr) || record.is_null())
        return hr;
    // Copies the symbol number from the graphic's symbol reference into its own field: a
    // symbolName of "5" stores 5, and a missing or non-numeric name stores -1. The record has
    // already been stored by now, so an error returned from here does not mean that the graphic
    // was left unchanged.
    const int32_t symbolId = symbolIdOf(record);
    const HRESULT hr = fields_.put(kAnnoSymbolIdField, com::Variant(symbolId));
    // A class without the field keeps no symbol id; only a named one must be kept.
    return FAILED(hr) && symbolId != -1 ? hr : S_OK;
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
    // Detaching hands the content, such as a string, to the caller, who must clear it. The local
    // variant would otherwise free it on return.
    value.detach(*id);
    return S_OK;
}

HRESULT ProAnnotationFeature::put_LinkedFeatureID(VARIANT id)
{
    COM_FAULT_POINT("IMEAnnotationFeature::put_LinkedFeatureID");
    return fields_.put(kAnnoFeatureIdField, com::Variant(id));
}

// Registers a factory for each CIM kind, the arrays and the class extension. The kind names must
// match the table in answers, or the created object would answer only the interfaces common to all
// kinds.
void registerCimClasses()
{
    const std::pair<CLSID, const char*> kinds[] = {{CLSID_CIMTextGraphic, "cimTextGraphic"},
                                                   {CLSID_CIMSymbolReference, "cimSymbolReference"},
                                                   {CLSID_CIMTextSymbol, "cimTextSymbol"},
                                                   {CLSID_CIMPolygonSymbol, "cimPolygonSymbol"},
                                                   {CLSID_CIMLineSymbol, "cimLineSymbol"},
                                                   {CLSID_CIMSolidFill, "cimSolidFill"},
                                                   {CLSID_CIMSolidStroke, "cimSolidStroke"},
                                                   {CLSID_CIMRGBColor, "cimRGBColor"},
                                                   {CLSID_CIMLineCallout, "cimLineCallout"},
                                                   {CLSID_CIMSimpleLineCallout, "cimSimpleLineCallout"},
                                                   {CLSID_CIMBalloonCallout, "cimBalloonCallout"},
                                                   {CLSID_CIMLeader, "cimLeader"},
                                                   {CLSID_CIMTextMargin, "cimTextMargin"},
                                                   {CLSID_CIMLabelClass, "cimLabelClass"},
                                                   {CLSID_CIMSymbolIdentifier, "cimSymbolIdentifier"}};
    for (const auto& [clsid, kind] : kinds) {
        // The lambda needs a variable of its own to capture, as C++ before C++20 does not allow
        // capturing a structured binding. Capturing by value also lets the factory outlive this
        // loop.
        const std::string name(kind);
        com::registerClass(clsid, [name](REFIID iid, void** out) -> HRESULT {
            // A new object holds nothing but its kind, so its getters give their fallbacks. The
            // query adds the caller's reference; if the kind does not answer the interface, the
            // object goes away with the temporary.
            return com::make<CimObject>(json{{"kind", name}})->QueryInterface(iid, out);
        });
    }
    // The three array classes share one implementation, which does not check that its elements
    // suit the class id it was created by.
    for (const CLSID& array :
         {CLSID_ArrayOfCIMSymbolLayer, CLSID_ArrayOfCIMLabelClass, CLSID_ArrayOfCIMSymbolIdentifier})
        com::registerClass(array, [](REFIID iid, void** out) -> HRESULT {
            return com::make<CimArray>()->QueryInterface(iid, out);
        });
    com::registerClass(CLSID_DoubleArray, [](REFIID iid, void** out) -> HRESULT {
        return com::make<DoubleArray>()->QueryInterface(iid, out);
    });
    CLSID extension;
    // The class id is kept as text. If it does not parse, the extension is left unregistered,
    // while the classes registered above are not affected.
    if (com::parseGuid(kProAnnotationExtensionClsid, extension))
        com::registerClass(extension, [](REFIID iid, void** out) -> HRESULT {
            return com::make<ProAnnoClassExtension>()->QueryInterface(iid, out);
        });
}

}  // namespace aoengine
