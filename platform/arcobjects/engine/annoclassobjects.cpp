/*
 * Keeps the symbols and annotation classes of an annotation feature class as values, and lists the
 * fields such a class needs. Both collections hold JSON records in maps sorted by id, not live COM
 * objects: Add turns the object given into a record, and a lookup builds a new object from it. An
 * edit to an object handed out therefore reaches the collection only when it is added again. The
 * record and fromRecord methods carry the state to JSON and back, and
 * registerAnnotationClassObjects makes the classes creatable by CLSID.
 */
#include "arcobjects/engine/annoclassobjects.h"
#include "arcobjects/engine/recordvalues.h"

#include "arcobjects/engine/dimensionclassobjects.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/outparams.h"
#include "com/apartment.h"
#include "com/bstr.h"

namespace aoengine {

using json = nlohmann::json;

// SymbolCollection

HRESULT SymbolCollection::get_Count(LONG* count)
{
    COM_FAULT_POINT("ISymbolCollection::get_Count");
    AOE_CHECK_OUT(count);
    *count = static_cast<LONG>(symbols_.size());
    return S_OK;
}

// An unknown id answers S_FALSE with a null symbol. SUCCEEDED accepts that code, so callers must
// test the pointer or compare with S_OK.
HRESULT SymbolCollection::get_Symbol(LONG id, ITextSymbol** symbol)
{
    COM_FAULT_POINT("ISymbolCollection::get_Symbol");
    AOE_CHECK_OUT(symbol);
    *symbol = nullptr;
    const auto found = symbols_.find(id);
    if (found == symbols_.end())
        return S_FALSE;
    // fromRecord may leave an entry with a null symbol. The id still exists then, so a new default
    // text symbol is handed out instead of S_FALSE.
    if (found->second.symbol.is_null())
        return CoCreateInstance(CLSID_TextSymbol, nullptr, CLSCTX_ALL, IID_ITextSymbol,
                                reinterpret_cast<void**>(symbol));
    *symbol = TextSymbol::fromRecord(found->second.symbol).Detach();
    return S_OK;
}

// A second Add under the same id replaces the symbol and also empties the name stored with it.
HRESULT SymbolCollection::Add(LONG id, ITextSymbol* symbol)
{
    COM_FAULT_POINT("ISymbolCollection::Add");
    const json stored = recordOf(symbol);
    if (stored.is_null())
        return fail(E_INVALIDARG, "Only this engine's text symbols are collected.", IID_ISymbolCollection);
    symbols_[id] = Entry{u"", stored};
    return S_OK;
}

HRESULT SymbolCollection::AddSymbol(ITextSymbol* symbol, BSTR name, LONG* id)
{
    COM_FAULT_POINT("ISymbolCollection::AddSymbol");
    AOE_CHECK_OUT(id);
    // The map is sorted, so this is one past the highest id: ids 0 and 5 give 6, and the gap
    // between them is not filled. An empty collection starts at 0.
    const LONG next = symbols_.empty() ? 0 : symbols_.rbegin()->first + 1;
    if (HRESULT hr = Add(next, symbol); FAILED(hr))
        return hr;
    // The name has to follow Add, which stores an empty one. A refused symbol has already returned
    // by now and leaves no entry.
    symbols_[next].name = std::u16string(com::bstrView(name));
    *id = next;
    return S_OK;
}

json SymbolCollection::record()
{
    json entries = json::array();
    for (const auto& [id, entry] : symbols_)
        entries.push_back(json{{"id", id}, {"name", unitsOf(entry.name)}, {"symbol", entry.symbol}});
    return entries;
}

com::Ptr<ISymbolCollection> SymbolCollection::fromRecord(const json& record)
{
    auto collection = com::make<SymbolCollection>();
    // Anything but an array gives an empty collection, and entries that are not objects or have no
    // id are skipped. When an id is repeated, the last entry wins.
    if (record.is_array())
        for (const json& entry : record)
            if (entry.is_object() && entry.contains("id"))
                collection->symbols_[recordValue<LONG>(entry.at("id"))] =
                    Entry{entry.contains("name") ? textOf(entry.at("name")) : std::u16string(),
                          entry.value("symbol", json(nullptr))};
    return com::Ptr<ISymbolCollection>(static_cast<ISymbolCollection*>(collection));
}

// AnnotationClassProperties

HRESULT AnnotationClassProperties::get_ClassID(LONG* id)
{
    COM_FAULT_POINT("IAnnotationClassProperties::get_ClassID");
    AOE_CHECK_OUT(id);
    *id = classId_;
    return S_OK;
}

HRESULT AnnotationClassProperties::put_ClassID(LONG id)
{
    COM_FAULT_POINT("IAnnotationClassProperties::put_ClassID");
    classId_ = id;
    return S_OK;
}

HRESULT AnnotationClassProperties::get_Name(BSTR* name)
{
    COM_FAULT_POINT("IAnnotationClassProperties::get_Name");
    return copyText(name_, name);
}

HRESULT AnnotationClassProperties::put_Name(BSTR name)
{
    COM_FAULT_POINT("IAnnotationClassProperties::put_Name");
    name_ = std::u16string(com::bstrView(name));
    return S_OK;
}

HRESULT AnnotationClassProperties::get_SymbolID(LONG* id)
{
    COM_FAULT_POINT("IAnnotationClassProperties::get_SymbolID");
    AOE_CHECK_OUT(id);
    *id = symbolId_;
    return S_OK;
}

HRESULT AnnotationClassProperties::put_SymbolID(LONG id)
{
    COM_FAULT_POINT("IAnnotationClassProperties::put_SymbolID");
    symbolId_ = id;
    return S_OK;
}

json AnnotationClassProperties::record()
{
    return json{{"id", classId_}, {"name", unitsOf(name_)}, {"symbolId", symbolId_}};
}

com::Ptr<IAnnotationClassProperties> AnnotationClassProperties::fromRecord(const json& record)
{
    auto properties = com::make<AnnotationClassProperties>();
    // Missing members fall back to id 0 and symbol 0, and a missing name leaves the initial
    // "Default".
    properties->classId_ = record.value("id", 0);
    if (record.contains("name"))
        properties->name_ = textOf(record.at("name"));
    properties->symbolId_ = record.value("symbolId", 0);
    return com::Ptr<IAnnotationClassProperties>(static_cast<IAnnotationClassProperties*>(properties));
}

// AnnotationClassCollection

HRESULT AnnotationClassCollection::get_Count(LONG* count)
{
    COM_FAULT_POINT("IAnnotationClassCollection::get_Count");
    AOE_CHECK_OUT(count);
    *count = static_cast<LONG>(classes_.size());
    return S_OK;
}

// This only proposes an id and reserves nothing: two calls without an Add between them answer the
// same number. Classes 0, 1 and 4 give 5.
HRESULT AnnotationClassCollection::get_NextClassID(LONG* id)
{
    COM_FAULT_POINT("IAnnotationClassCollection::get_NextClassID");
    AOE_CHECK_OUT(id);
    *id = classes_.empty() ? 0 : classes_.rbegin()->first + 1;
    return S_OK;
}

HRESULT AnnotationClassCollection::QueryItem(LONG classId, IAnnotationClassProperties** properties)
{
    COM_FAULT_POINT("IAnnotationClassCollection::QueryItem");
    AOE_CHECK_OUT(properties);
    *properties = nullptr;
    const auto found = classes_.find(classId);
    if (found == classes_.end())
        return S_FALSE;
    *properties = AnnotationClassProperties::fromRecord(found->second).Detach();
    return S_OK;
}

HRESULT AnnotationClassCollection::Add(IAnnotationClassProperties* properties)
{
    COM_FAULT_POINT("IAnnotationClassCollection::Add");
    const json stored = recordOf(properties);
    if (stored.is_null())
        return fail(E_INVALIDARG, "Only this engine's class properties are collected.",
                    IID_IAnnotationClassCollection);
    // The key is the ClassID the properties carry, so two classes both left at the initial id 0
    // replace one another. Set the id from get_NextClassID before adding a new class.
    classes_[recordValue<LONG>(stored.at("id"))] = stored;
    return S_OK;
}

json AnnotationClassCollection::record()
{
    json entries = json::array();
    for (const auto& [id, entry] : classes_)
        entries.push_back(entry);
    return entries;
}

com::Ptr<IAnnotationClassCollection> AnnotationClassCollection::fromRecord(const json& record)
{
    auto collection = com::make<AnnotationClassCollection>();
    // Entries are kept whole, so members that AnnotationClassProperties does not read still come
    // back from record until Add replaces the entry.
    if (record.is_array())
        for (const json& entry : record)
            if (entry.is_object() && entry.contains("id"))
                collection->classes_[recordValue<LONG>(entry.at("id"))] = entry;
    return com::Ptr<IAnnotationClassCollection>(static_cast<IAnnotationClassCollection*>(collection));
}

// AnnotationClassDescription

HRESULT AnnotationClassDescription::get_RequiredFields(IFields** fields)
{
    COM_FAULT_POINT("IAnnotationClassDescription::get_RequiredFields");
    // CreateAnnotationLayer finds the geometry field by the name SHAPE, so renaming it here makes
    // that method fail.
    const std::pair<const char16_t*, esriFieldType> required[] = {
        {u"OBJECTID", esriFieldTypeOID},
        {u"SHAPE", esriFieldTypeGeometry},
        {kAnnoFeatureIdField, esriFieldTypeInteger},
        {kAnnoClassIdField, esriFieldTypeInteger},
        {kAnnoSymbolIdField, esriFieldTypeInteger},
        {kAnnoStatusField, esriFieldTypeSmallInteger},
        {kAnnoElementField, esriFieldTypeBlob}};
    return requiredFieldList(required, fields);
}

void registerAnnotationClassObjects()
{
    // Each request makes a new object. QueryInterface adds the reference the caller will own, and
    // an interface the object lacks fails the creation.
    com::registerClass(CLSID_AnnotationClassDescription, [](REFIID iid, void** out) -> HRESULT {
        return com::make<AnnotationClassDescription>()->QueryInterface(iid, out);
    });
    com::registerClass(CLSID_SymbolCollection, [](REFIID iid, void** out) -> HRESULT {
        return com::make<SymbolCollection>()->QueryInterface(iid, out);
    });
    com::registerClass(CLSID_AnnotationClassCollection, [](REFIID iid, void** out) -> HRESULT {
        return com::make<AnnotationClassCollection>()->QueryInterface(iid, out);
    });
    com::registerClass(CLSID_AnnotationClassProperties, [](REFIID iid, void** out) -> HRESULT {
        return com::make<AnnotationClassProperties>()->QueryInterface(iid, out);
    });
}

}  // namespace aoengine
