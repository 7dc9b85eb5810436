// The engine's small system objects: property sets, class identifiers,
// sets and XML property sets.
#pragma once

#include "arcobjects/esrisystem.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <string>
#include <utility>
#include <vector>

namespace aoengine {

// Holds its properties as name and value pairs in one vector, so their order is that of the vector
// and there is no second index to keep in step with it. COM callers go through the interface
// methods; the engine's own code can use find, set and entries instead.
class PropertySet : public com::Object<PropertySet, IPropertySet, ISupportErrorInfo> {
public:
    HRESULT get_Count(LONG* count) override;
    HRESULT GetProperty(BSTR name, VARIANT* value) override;
    HRESULT GetProperties(VARIANT names, VARIANT* values) override;
    HRESULT GetAllProperties(VARIANT* names, VARIANT* values) override;
    HRESULT SetProperty(BSTR name, VARIANT value) override;
    HRESULT SetProperties(VARIANT names, VARIANT values) override;
    HRESULT RemoveProperty(BSTR name) override;
    HRESULT IsEqual(IPropertySet* other, VARIANT_BOOL* equal) override;

    // Engine-side access without fault points.
    const com::Variant* find(std::u16string_view name) const;
    void set(std::u16string_view name, const VARIANT& value);
    // This is the live vector, not a copy: the reference must not be kept past a change to the set
    // or past the set itself.
    const std::vector<std::pair<std::u16string, com::Variant>>& entries() const { return entries_; }

private:
    std::vector<std::pair<std::u16string, com::Variant>> entries_;
};

// Copies every property of a property set (any implementation).
HRESULT readProperties(IPropertySet* properties, std::vector<std::pair<std::u16string, com::Variant>>& out);
com::Ptr<IPropertySet> makePropertySet(const std::vector<std::pair<std::u16string, com::Variant>>& entries);

class UID : public com::Object<UID, IUID, ISupportErrorInfo> {
public:
    HRESULT get_Value(VARIANT* value) override;
    HRESULT put_Value(VARIANT value) override;
    HRESULT Generate() override;
    HRESULT get_SubType(LONG* subType) override;
    HRESULT put_SubType(LONG subType) override;
    HRESULT Compare(IUID* other, VARIANT_BOOL* equal) override;

    const std::u16string& text() const { return text_; }
    // Stores the text as it is given, without a check that it is a GUID, and leaves the subtype
    // alone.
    void setText(std::u16string text) { text_ = std::move(text); }

private:
    std::u16string text_;
    LONG subType_ = 0;
};

com::Ptr<IUID> makeUid(std::u16string_view text);
// The GUID text an IUID holds, empty when none or not a GUID.
std::u16string uidText(IUID* uid);

// Keeps its objects in a vector with one reading position for the whole set, so two callers that
// walk the same set at the same time share that position and disturb each other.
class Set : public com::Object<Set, ISet, ISupportErrorInfo> {
public:
    HRESULT get_Count(LONG* count) override;
    HRESULT Add(IUnknown* object) override;
    HRESULT Remove(IUnknown* object) override;
    HRESULT RemoveAll() override;
    HRESULT Find(IUnknown* object, VARIANT_BOOL* found) override;
    HRESULT Reset() override;
    HRESULT Next(IUnknown** object) override;

    // Adds at the end without looking for the object among the items, so an engine caller that
    // needs each object just once has to see to that itself. The reading position is not touched.
    void append(IUnknown* object) { items_.emplace_back(object); }

private:
    std::vector<com::Ptr<IUnknown>> items_;
    size_t position_ = 0;
};

// An XML document held as text.  The document is what metadata stores;
// the path operations are not offered.
class XmlPropertySet : public com::Object<XmlPropertySet, IXmlPropertySet2, IPropertySet, ISupportErrorInfo> {
public:
    HRESULT get_IsNew(VARIANT_BOOL* isNew) override;
    HRESULT InitExisting() override;
    HRESULT CountX(BSTR path, LONG* count) override;
    HRESULT GetPropertyX(BSTR path, VARIANT* value) override;
    HRESULT SetPropertyX(BSTR path, VARIANT value) override;
    HRESULT DeleteProperty(BSTR path) override;
    HRESULT GetAttribute(BSTR path, BSTR attribute, VARIANT* value) override;
    HRESULT SetAttribute(BSTR path, BSTR attribute, VARIANT value) override;
    HRESULT DeleteAttribute(BSTR path, BSTR attribute) override;
    HRESULT get_IsDirty(VARIANT_BOOL* dirty) override;
    HRESULT put_IsDirty(VARIANT_BOOL dirty) override;
    HRESULT Clear() override;
    HRESULT GetXml(BSTR path, BSTR* xml) override;
    HRESULT SetXml(BSTR xml) override;

    HRESULT get_Count(LONG* count) override;
    HRESULT GetProperty(BSTR name, VARIANT* value) override;
    HRESULT GetProperties(VARIANT names, VARIANT* values) override;
    HRESULT GetAllProperties(VARIANT* names, VARIANT* values) override;
    HRESULT SetProperty(BSTR name, VARIANT value) override;
    HRESULT SetProperties(VARIANT names, VARIANT values) override;
    HRESULT RemoveProperty(BSTR name) override;
    HRESULT IsEqual(IPropertySet* other, VARIANT_BOOL* equal) override;

    // Gives a reference to the text held here; a later setDocument replaces that text, so a caller
    // that needs the old one takes a copy.
    const std::u16string& document() const { return xml_; }
    // Replaces the whole document without parsing it and leaves dirty_ as it was, so a caller that
    // wants the change marked has to do that separately.
    void setDocument(std::u16string xml) { xml_ = std::move(xml); }

private:
    std::u16string xml_;
    bool dirty_ = false;
};

// The document of an IXmlPropertySet, or false when the set has none.
bool xmlDocumentOf(IUnknown* properties, std::u16string& xml);

}  // namespace aoengine
