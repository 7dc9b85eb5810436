/*
 * Implements the small COM objects the engine hands to its clients: a property set, a class
 * identifier, a set of objects and an XML property set. Property lists cross the interface as
 * VARIANT arrays, which variantList() unpacks into vectors and makeVariantArray() packs again;
 * names and values are matched by position. Comparisons read the other object through its
 * interface, so it need not be of the same class. The XML property set keeps one whole document as
 * text, offers it also as a property named "XML", and refuses access by path.
 */
#include "arcobjects/engine/systemobjects.h"

#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/fieldvalue.h"
#include "arcobjects/engine/outparams.h"
#include "com/fault.h"
#include "com/safearray.h"

namespace aoengine {

namespace {

// The elements of a VARIANT that is one value or a one-dimensional array of
// VARIANT or BSTR elements.
HRESULT variantList(const VARIANT& list, std::vector<com::Variant>& out)
{
    // A single value becomes a list of one, so callers can pass one name where a list is expected.
    // An empty VARIANT also counts as one value, not as an empty list.
    out.clear();
    if (!(list.vt & VT_ARRAY)) {
        out.emplace_back(list);
        return S_OK;
    }
    SAFEARRAY* array = list.parray;
    if (!array || SafeArrayGetDim(array) != 1)
        return fail(E_INVALIDARG, "the list is no one-dimensional array");
    // These defaults describe an empty range, so nothing is read if the bounds cannot be had.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    VARTYPE element = static_cast<VARTYPE>(list.vt & ~VT_ARRAY);
    // Both bounds are inclusive and the lower one need not be 0: bounds 1 and 3 give three
    // elements, while an empty array has its upper bound one below the lower. The element type is
    // checked inside the loop, so an empty array passes whatever its type.
    for (LONG i = lower; i <= upper; ++i) {
        com::Variant value;
        if (element == VT_VARIANT) {
            if (FAILED(SafeArrayGetElement(array, &i, &value)))
                return fail(E_INVALIDARG, "the list cannot be read");
        } else if (element == VT_BSTR) {
            BSTR text = nullptr;
            if (FAILED(SafeArrayGetElement(array, &i, &text)))
                return fail(E_INVALIDARG, "the list cannot be read");
            // SafeArrayGetElement() returned a new copy of the string; the variant takes it over,
            // so it is neither copied again nor freed here.
            value.vt = VT_BSTR;
            value.bstrVal = text;
        } else {
            return fail(E_INVALIDARG, "the list holds elements of an unsupported type");
        }
        out.push_back(std::move(value));
    }
    return S_OK;
}

// Builds a zero-based array in the order of items. The result is written only at the end, so a
// failure leaves out untouched. Whatever out held before is not released, so it must not own
// anything on entry.
HRESULT makeVariantArray(const std::vector<com::Variant>& items, VARIANT* out)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(items.size()));
    if (!array)
        return fail(E_OUTOFMEMORY, "out of memory");
    for (LONG i = 0; i < static_cast<LONG>(items.size()); ++i) {
        // The array stores its own copy of each variant. The const_cast is there only because the
        // function takes a plain void pointer.
        HRESULT hr =
            SafeArrayPutElement(array, &i, const_cast<com::Variant*>(&items[static_cast<size_t>(i)]));
        if (FAILED(hr)) {
            // Destroying the array also clears the elements already copied into it.
            SafeArrayDestroy(array);
            return fail(hr, "out of memory");
        }
    }
    VariantInit(out);
    out->vt = VT_ARRAY | VT_VARIANT;
    out->parray = array;
    return S_OK;
}

bool sameValue(const VARIANT& a, const VARIANT& b)
{
    // The types must match first: the number 5 and the text "5" are different values although
    // their texts agree.
    if (a.vt != b.vt)
        return false;
    com::Variant ta, tb;
    // Comparing texts spares a case for each type. A value that cannot be turned into text equals
    // nothing, not even a copy of itself.
    if (FAILED(VariantChangeType(&ta, &a, 0, VT_BSTR)) || FAILED(VariantChangeType(&tb, &b, 0, VT_BSTR)))
        return false;
    return view(ta.bstrVal) == view(tb.bstrVal);
}

}  // namespace

// PropertySet

const com::Variant* PropertySet::find(std::u16string_view name) const
{
    // Names match without regard to case. The pointer returned points into entries_ and holds only
    // until the entries change.
    for (const auto& [key, value] : entries_)
        if (equalsNoCase(key, name))
            return &value;
    return nullptr;
}

void PropertySet::set(std::u16string_view name, const VARIANT& value)
{
    for (auto& [key, stored] : entries_) {
        if (equalsNoCase(key, name)) {
            // Replaces the value but keeps the entry's place and the first spelling of its name:
            // setting "Name" and then "NAME" leaves one entry, "Name", with the second value. This
            // keeps names unique.
            stored = com::Variant(value);
            return;
        }
    }
    entries_.emplace_back(std::u16string(name), com::Variant(value));
}

HRESULT PropertySet::get_Count(LONG* count)
{
    COM_FAULT_POINT("IPropertySet::get_Count");
    AOE_CHECK_OUT(count);
    *count = static_cast<LONG>(entries_.size());
    return S_OK;
}

HRESULT PropertySet::GetProperty(BSTR name, VARIANT* value)
{
    COM_FAULT_POINT("IPropertySet::GetProperty");
    AOE_CHECK_OUT(value);
    // An unknown name is no error: the caller gets an empty VARIANT and S_OK, the same as for a
    // property stored with an empty value.
    VariantInit(value);
    if (const com::Variant* found = find(view(name)))
        return VariantCopy(value, found);
    return S_OK;
}

HRESULT PropertySet::GetProperties(VARIANT names, VARIANT* values)
{
    COM_FAULT_POINT("IPropertySet::GetProperties");
    AOE_CHECK_OUT(values);
    std::vector<com::Variant> wanted;
    if (HRESULT hr = variantList(names, wanted); FAILED(hr))
        return hr;
    std::vector<com::Variant> found;
    for (const com::Variant& name : wanted) {
        com::Variant text;
        if (FAILED(VariantChangeType(&text, &name, 0, VT_BSTR)))
            return fail(E_INVALIDARG, "a property name is no text", IID_IPropertySet);
        const com::Variant* value = find(view(text.bstrVal));
        // A missing property still takes its place as an empty value, so that result i belongs to
        // name i.
        found.push_back(value ? *value : com::Variant());
    }
    return makeVariantArray(found, values);
}

// Returns two arrays in the order the properties were first set; element i of one belongs to
// element i of the other. readProperties() relies on this pairing.
HRESULT PropertySet::GetAllProperties(VARIANT* names, VARIANT* values)
{
    COM_FAULT_POINT("IPropertySet::GetAllProperties");
    AOE_CHECK_OUT(names);
    AOE_CHECK_OUT(values);
    std::vector<com::Variant> keys, items;
    for (const auto& [key, value] : entries_) {
        keys.emplace_back(std::u16string_view(key));
        items.push_back(value);
    }
    if (HRESULT hr = makeVariantArray(keys, names); FAILED(hr))
        return hr;
    if (HRESULT hr = makeVariantArray(items, values); FAILED(hr)) {
        // The caller does not expect to release anything after a failure, so the finished array of
        // names is freed here.
        VariantClear(names);
        return hr;
    }
    return S_OK;
}

HRESULT PropertySet::SetProperty(BSTR name, VARIANT value)
{
    COM_FAULT_POINT("IPropertySet::SetProperty");
    if (view(name).empty())
        return fail(E_INVALIDARG, "a property needs a name", IID_IPropertySet);
    set(view(name), value);
    return S_OK;
}

HRESULT PropertySet::SetProperties(VARIANT names, VARIANT values)
{
    COM_FAULT_POINT("IPropertySet::SetProperties");
    std::vector<com::Variant> keys, items;
    if (HRESULT hr = variantList(names, keys); FAILED(hr))
        return hr;
    if (HRESULT hr = variantList(values, items); FAILED(hr))
        return hr;
    // Checked before the first value is stored, so lists that do not pair up change nothing.
    if (keys.size() != items.size())
        return fail(E_INVALIDARG, "the names and values differ in number", IID_IPropertySet);
    // Pairs are stored in order through set(), so a name given twice ends with its later value.
    // Names may be of any type that converts to text, as long as that text is not empty.
    for (size_t i = 0; i < keys.size(); ++i) {
        com::Variant text;
        if (FAILED(VariantChangeType(&text, &keys[i], 0, VT_BSTR)) || view(text.bstrVal).empty())
            return fail(E_INVALIDARG, "a property name is no text", IID_IPropertySet);
        set(view(text.bstrVal), items[i]);
    }
    return S_OK;
}

HRESULT PropertySet::RemoveProperty(BSTR name)
{
    COM_FAULT_POINT("IPropertySet::RemoveProperty");
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (equalsNoCase(it->first, view(name))) {
            // Erasing invalidates the iterator, so the method must return here and not go on with
            // the loop.
            entries_.erase(it);
            return S_OK;
        }
    }
    // Unlike reading, removing an unknown name is an error.
    return fail(E_INVALIDARG, u"There is no property " + std::u16string(view(name)) + u".", IID_IPropertySet);
}

// Two sets are equal when they hold the same names, ignoring case, with the same values; order
// does not count. A null other is simply unequal, not an error.
HRESULT PropertySet::IsEqual(IPropertySet* other, VARIANT_BOOL* equal)
{
    COM_FAULT_POINT("IPropertySet::IsEqual");
    AOE_CHECK_OUT(equal);
    *equal = VARIANT_FALSE;
    std::vector<std::pair<std::u16string, com::Variant>> theirs;
    if (!other)
        return S_OK;
    if (HRESULT hr = readProperties(other, theirs); FAILED(hr))
        return hr;
    // With equal counts and no name held twice, finding each of their entries here is enough; the
    // reverse search is not needed.
    if (theirs.size() != entries_.size())
        return S_OK;
    for (const auto& [key, value] : theirs) {
        const com::Variant* mine = find(key);
        if (!mine || !sameValue(*mine, value))
            return S_OK;
    }
    *equal = VARIANT_TRUE;
    return S_OK;
}

// Copies the properties of any implementation by way of GetAllProperties(). Null gives an empty
// list and S_OK. An error may come after out was cleared, so the old content of out is lost either
// way.
HRESULT readProperties(IPropertySet* properties, std::vector<std::pair<std::u16string, com::Variant>>& out)
{
    out.clear();
    if (!properties)
        return S_OK;
    com::Variant names, values;
    if (HRESULT hr = properties->GetAllProperties(&names, &values); FAILED(hr))
        return hr;
    std::vector<com::Variant> keys, items;
    if (HRESULT hr = variantList(names, keys); FAILED(hr))
        return hr;
    if (HRESULT hr = variantList(values, items); FAILED(hr))
        return hr;
    // Stops at the shorter list, so a foreign implementation with uneven arrays cannot cause a
    // read past the end. Names that do not convert to text are skipped along with their values.
    for (size_t i = 0; i < keys.size() && i < items.size(); ++i) {
        com::Variant text;
        if (SUCCEEDED(VariantChangeType(&text, &keys[i], 0, VT_BSTR)))
            out.emplace_back(std::u16string(view(text.bstrVal)), std::move(items[i]));
    }
    return S_OK;
}

// Entries go through set(), so names that differ only in case become one property with the last
// value.
com::Ptr<IPropertySet> makePropertySet(const std::vector<std::pair<std::u16string, com::Variant>>& entries)
{
    auto set = com::make<PropertySet>();
    for (const auto& [key, value] : entries)
        set->set(key, value);
    return com::Ptr<IPropertySet>(static_cast<IPropertySet*>(set.GetInterfacePtr()));
}

// UID

HRESULT UID::get_Value(VARIANT* value)
{
    COM_FAULT_POINT("IUID::get_Value");
    AOE_CHECK_OUT(value);
    VariantInit(value);
    com::Variant text{std::u16string_view(text_)};
    text.detach(*value);
    return S_OK;
}

// Takes any value that converts to text. The identifier is replaced only once the new text has
// proved valid, so a refused value leaves the old one in place.
HRESULT UID::put_Value(VARIANT value)
{
    COM_FAULT_POINT("IUID::put_Value");
    com::Variant text;
    if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR)))
        return fail(E_INVALIDARG, "a class identifier must be text", IID_IUID);
    // Kept in the normalized form, so that Compare() can match identifiers by plain text
    // comparison. An empty result marks text that is no identifier.
    std::u16string guid = normalizeGuidText(view(text.bstrVal));
    if (guid.empty())
        return fail(E_INVALIDARG, u"'" + std::u16string(view(text.bstrVal)) + u"' is no class identifier",
                    IID_IUID);
    text_ = guid;
    return S_OK;
}

HRESULT UID::Generate()
{
    COM_FAULT_POINT("IUID::Generate");
    text_ = newGuidText();
    return S_OK;
}

HRESULT UID::get_SubType(LONG* subType)
{
    COM_FAULT_POINT("IUID::get_SubType");
    AOE_CHECK_OUT(subType);
    *subType = subType_;
    return S_OK;
}

HRESULT UID::put_SubType(LONG subType)
{
    COM_FAULT_POINT("IUID::put_SubType");
    subType_ = subType;
    return S_OK;
}

// Only the identifiers are compared, not the sub types. A UID without an identifier equals
// nothing, not even another empty one, and null is unequal.
HRESULT UID::Compare(IUID* other, VARIANT_BOOL* equal)
{
    COM_FAULT_POINT("IUID::Compare");
    AOE_CHECK_OUT(equal);
    *equal = other && uidText(other) == text_ && !text_.empty() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Reports no error for bad text: where put_Value() would refuse it, the UID made here has an empty
// identifier, which the caller can see through uidText().
com::Ptr<IUID> makeUid(std::u16string_view text)
{
    auto uid = com::make<UID>();
    uid->setText(normalizeGuidText(text));
    return com::Ptr<IUID>(static_cast<IUID*>(uid.GetInterfacePtr()));
}

// Empty text stands for a null pointer, a failing call and a value that is not a string alike, so
// callers need only one test.
std::u16string uidText(IUID* uid)
{
    if (!uid)
        return {};
    com::Variant value;
    if (FAILED(uid->get_Value(&value)) || value.vt != VT_BSTR)
        return {};
    // Normalized again because the object may be another implementation that spells its identifier
    // differently.
    return normalizeGuidText(view(value.bstrVal));
}

// Set

HRESULT Set::get_Count(LONG* count)
{
    COM_FAULT_POINT("ISet::get_Count");
    AOE_CHECK_OUT(count);
    *count = static_cast<LONG>(items_.size());
    return S_OK;
}

HRESULT Set::Add(IUnknown* object)
{
    COM_FAULT_POINT("ISet::Add");
    if (!object)
        return fail(E_POINTER, "no object to add", IID_ISet);
    items_.emplace_back(object);
    return S_OK;
}

HRESULT Set::Remove(IUnknown* object)
{
    COM_FAULT_POINT("ISet::Remove");
    com::Ptr<IUnknown> identity(object);
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        // Objects are matched by their IUnknown pointers, not by content.
        if (com::Ptr<IUnknown>(it->GetInterfacePtr()) == identity) {
            size_t index = static_cast<size_t>(it - items_.begin());
            items_.erase(it);
            // Keeps the enumeration on the same next item. With A, B, C and position 2, C is next;
            // removing A moves C to index 1 and the position follows to 1. Removing an item at or
            // after the position needs no change.
            if (position_ > index)
                --position_;
            return S_OK;
        }
    }
    // An object that is not in the set is no failure: S_FALSE still passes a SUCCEEDED test.
    return S_FALSE;
}

HRESULT Set::RemoveAll()
{
    COM_FAULT_POINT("ISet::RemoveAll");
    items_.clear();
    // The old position would lie beyond the end of the emptied list.
    position_ = 0;
    return S_OK;
}

HRESULT Set::Find(IUnknown* object, VARIANT_BOOL* found)
{
    COM_FAULT_POINT("ISet::Find");
    AOE_CHECK_OUT(found);
    com::Ptr<IUnknown> identity(object);
    *found = VARIANT_FALSE;
    for (const auto& item : items_)
        if (com::Ptr<IUnknown>(item.GetInterfacePtr()) == identity)
            *found = VARIANT_TRUE;
    return S_OK;
}

HRESULT Set::Reset()
{
    COM_FAULT_POINT("ISet::Reset");
    position_ = 0;
    return S_OK;
}

// The position belongs to the set, not to the caller, so two loops over the same set advance each
// other. Call Reset() before a new pass.
HRESULT Set::Next(IUnknown** object)
{
    COM_FAULT_POINT("ISet::Next");
    return nextItem(items_, position_, object);
}

// XmlPropertySet

namespace {
// The common answer of the members that address a part of the document by path. They fail openly
// with E_NOTIMPL, so that a caller does not take a missing feature for a missing element.
HRESULT noPathAccess()
{
    return fail(E_NOTIMPL, "this XML property set offers its whole document only", IID_IXmlPropertySet);
}
}  // namespace

// Newness is not stored but follows from the text: a set without a document is new, and Clear()
// makes it new again.
HRESULT XmlPropertySet::get_IsNew(VARIANT_BOOL* isNew)
{
    COM_FAULT_POINT("IXmlPropertySet::get_IsNew");
    AOE_CHECK_OUT(isNew);
    *isNew = xml_.empty() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT XmlPropertySet::InitExisting()
{
    COM_FAULT_POINT("IXmlPropertySet::InitExisting");
    return S_OK;
}

HRESULT XmlPropertySet::CountX(BSTR, LONG*)
{
    COM_FAULT_POINT("IXmlPropertySet::CountX");
    return noPathAccess();
}

HRESULT XmlPropertySet::GetPropertyX(BSTR, VARIANT*)
{
    COM_FAULT_POINT("IXmlPropertySet::GetPropertyX");
    return noPathAccess();
}

HRESULT XmlPropertySet::SetPropertyX(BSTR, VARIANT)
{
    COM_FAULT_POINT("IXmlPropertySet::SetPropertyX");
    return noPathAccess();
}

HRESULT XmlPropertySet::DeleteProperty(BSTR)
{
    COM_FAULT_POINT("IXmlPropertySet::DeleteProperty");
    return noPathAccess();
}

HRESULT XmlPropertySet::GetAttribute(BSTR, BSTR, VARIANT*)
{
    COM_FAULT_POINT("IXmlPropertySet::GetAttribute");
    return noPathAccess();
}

HRESULT XmlPropertySet::SetAttribute(BSTR, BSTR, VARIANT)
{
    COM_FAULT_POINT("IXmlPropertySet::SetAttribute");
    return noPathAccess();
}

HRESULT XmlPropertySet::DeleteAttribute(BSTR, BSTR)
{
    COM_FAULT_POINT("IXmlPropertySet::DeleteAttribute");
    return noPathAccess();
}

HRESULT XmlPropertySet::get_IsDirty(VARIANT_BOOL* dirty)
{
    COM_FAULT_POINT("IXmlPropertySet::get_IsDirty");
    AOE_CHECK_OUT(dirty);
    *dirty = dirty_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT XmlPropertySet::put_IsDirty(VARIANT_BOOL dirty)
{
    COM_FAULT_POINT("IXmlPropertySet::put_IsDirty");
    // Any value other than VARIANT_FALSE counts as true. SetXml(), SetProperty() and Clear() raise
    // the flag, and only this method can lower it here.
    dirty_ = dirty != VARIANT_FALSE;
    return S_OK;
}

HRESULT XmlPropertySet::Clear()
{
    COM_FAULT_POINT("IXmlPropertySet::Clear");
    xml_.clear();
    dirty_ = true;
    return S_OK;
}

HRESULT XmlPropertySet::GetXml(BSTR path, BSTR* xml)
{
    COM_FAULT_POINT("IXmlPropertySet::GetXml");
    AOE_CHECK_OUT(xml);
    *xml = nullptr;
    // A null or empty path and "/" all mean the whole document; any other path is refused.
    if (!view(path).empty() && view(path) != u"/")
        return noPathAccess();
    *xml = SysAllocStringLen(xml_.data(), static_cast<UINT>(xml_.size()));
    // A null BSTR stands for empty text in COM, so null means lack of memory only when there was
    // text to copy.
    if (!*xml && !xml_.empty())
        return fail(E_OUTOFMEMORY, "out of memory", IID_IXmlPropertySet);
    return S_OK;
}

// Replaces the whole document after a quick look at its first character that is not blank; the
// text is not parsed. "  <a/>" is accepted and stored with its blanks, "abc" is refused, and empty
// or blank text passes.
HRESULT XmlPropertySet::SetXml(BSTR xml)
{
    COM_FAULT_POINT("IXmlPropertySet2::SetXml");
    std::u16string_view text = view(xml);
    size_t start = text.find_first_not_of(u" \t\r\n");
    if (start != std::u16string_view::npos && text[start] != u'<')
        return fail(E_INVALIDARG, "the text is no XML document", IID_IXmlPropertySet2);
    xml_ = std::u16string(text);
    dirty_ = true;
    return S_OK;
}

// The document also shows as a property set with one property, "XML".
HRESULT XmlPropertySet::get_Count(LONG* count)
{
    COM_FAULT_POINT("IPropertySet::get_Count");
    AOE_CHECK_OUT(count);
    *count = 1;
    return S_OK;
}

HRESULT XmlPropertySet::GetProperty(BSTR name, VARIANT* value)
{
    COM_FAULT_POINT("IPropertySet::GetProperty");
    AOE_CHECK_OUT(value);
    VariantInit(value);
    // Any other name gives an empty value and S_OK, as in PropertySet.
    if (equalsNoCase(view(name), u"XML")) {
        com::Variant text{std::u16string_view(xml_)};
        text.detach(*value);
    }
    return S_OK;
}

HRESULT XmlPropertySet::GetProperties(VARIANT names, VARIANT* values)
{
    COM_FAULT_POINT("IPropertySet::GetProperties");
    AOE_CHECK_OUT(values);
    std::vector<com::Variant> wanted, found;
    if (HRESULT hr = variantList(names, wanted); FAILED(hr))
        return hr;
    for (const com::Variant& name : wanted) {
        com::Variant text;
        // A name that does not convert to text counts as unknown here and gets an empty value, so
        // one odd name does not fail the whole request.
        bool isXml = SUCCEEDED(VariantChangeType(&text, &name, 0, VT_BSTR)) &&
                     equalsNoCase(view(text.bstrVal), u"XML");
        found.push_back(isXml ? com::Variant(std::u16string_view(xml_)) : com::Variant());
    }
    return makeVariantArray(found, values);
}

// Gives two arrays of one element, which lets readProperties(), and so PropertySet::IsEqual(),
// read this object like any other property set.
HRESULT XmlPropertySet::GetAllProperties(VARIANT* names, VARIANT* values)
{
    COM_FAULT_POINT("IPropertySet::GetAllProperties");
    AOE_CHECK_OUT(names);
    AOE_CHECK_OUT(values);
    if (HRESULT hr = makeVariantArray({com::Variant(u"XML")}, names); FAILED(hr))
        return hr;
    if (HRESULT hr = makeVariantArray({com::Variant(std::u16string_view(xml_))}, values); FAILED(hr)) {
        VariantClear(names);
        return hr;
    }
    return S_OK;
}

HRESULT XmlPropertySet::SetProperty(BSTR name, VARIANT value)
{
    COM_FAULT_POINT("IPropertySet::SetProperty");
    com::Variant text;
    // Both tests come before any change, so a refused call leaves the document and the dirty flag
    // as they were.
    if (!equalsNoCase(view(name), u"XML") || FAILED(VariantChangeType(&text, &value, 0, VT_BSTR)))
        return fail(E_INVALIDARG, "an XML property set holds its document only", IID_IPropertySet);
    xml_ = std::u16string(view(text.bstrVal));
    dirty_ = true;
    return S_OK;
}

// Refused even for a single pair named "XML"; the document is set through SetProperty() or
// SetXml().
HRESULT XmlPropertySet::SetProperties(VARIANT, VARIANT)
{
    COM_FAULT_POINT("IPropertySet::SetProperties");
    return fail(E_INVALIDARG, "an XML property set holds its document only", IID_IPropertySet);
}

// The one property cannot be taken away; Clear() empties the document instead.
HRESULT XmlPropertySet::RemoveProperty(BSTR)
{
    COM_FAULT_POINT("IPropertySet::RemoveProperty");
    return fail(E_INVALIDARG, "an XML property set holds its document only", IID_IPropertySet);
}

// The other object must offer IXmlPropertySet too. The documents are compared character by
// character, so the same XML with other blanks or attribute order is unequal.
HRESULT XmlPropertySet::IsEqual(IPropertySet* other, VARIANT_BOOL* equal)
{
    COM_FAULT_POINT("IPropertySet::IsEqual");
    AOE_CHECK_OUT(equal);
    std::u16string theirs;
    *equal = other && xmlDocumentOf(other, theirs) && theirs == xml_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Returns false for null, for an object without IXmlPropertySet and for one whose GetXml() fails;
// xml is then left unchanged. True with empty text means an XML property set without a document.
bool xmlDocumentOf(IUnknown* properties, std::u16string& xml)
{
    if (!properties)
        return false;
    com::Ptr<IXmlPropertySet> set;
    if (FAILED(properties->QueryInterface(IID_IXmlPropertySet, reinterpret_cast<void**>(&set))) || !set)
        return false;
    com::Bstr text;
    // A null path asks for the whole document.
    if (FAILED(set->GetXml(nullptr, text.out())))
        return false;
    xml = text.str();
    return true;
}

}  // namespace aoengine
