// The system-level interfaces of the object model the plug-in uses: property
// sets, class identifiers, names, sets, memory blobs and XML property sets.
#pragma once

#include "com/bstr.h"
#include "com/ptr.h"
#include "com/unknown.h"
#include "com/variant.h"

using OLE_HANDLE = LONG;

// An ordered collection of named VARIANT values.
struct IPropertySet : IUnknown {
    static constexpr IID iid = com::makeGuid("F0BA6ABC-8E9F-11D0-B4AB-0000F8037368");
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT GetProperty(BSTR name, VARIANT* value) = 0;
    // names: one BSTR or an array of BSTR; values: the matching array.
    virtual HRESULT GetProperties(VARIANT names, VARIANT* values) = 0;
    virtual HRESULT GetAllProperties(VARIANT* names, VARIANT* values) = 0;
    virtual HRESULT SetProperty(BSTR name, VARIANT value) = 0;
    virtual HRESULT SetProperties(VARIANT names, VARIANT values) = 0;
    virtual HRESULT RemoveProperty(BSTR name) = 0;
    virtual HRESULT IsEqual(IPropertySet* other, VARIANT_BOOL* equal) = 0;
};

// A class identifier held as its text.
struct IUID : IUnknown {
    static constexpr IID iid = com::makeGuid("1714D59B-FB22-11D1-94A2-080009EEBECB");
    virtual HRESULT get_Value(VARIANT* value) = 0;
    virtual HRESULT put_Value(VARIANT value) = 0;
    virtual HRESULT Generate() = 0;
    virtual HRESULT get_SubType(LONG* subType) = 0;
    virtual HRESULT put_SubType(LONG subType) = 0;
    virtual HRESULT Compare(IUID* other, VARIANT_BOOL* equal) = 0;
};

// A light-weight reference to an object that opens it on demand.
struct IName : IUnknown {
    static constexpr IID iid = com::makeGuid("4BA33331-D55F-11D1-8882-0000F877762D");
    virtual HRESULT get_NameString(BSTR* text) = 0;
    virtual HRESULT put_NameString(BSTR text) = 0;
    virtual HRESULT Open(IUnknown** object) = 0;
};

// An unordered collection of objects walked with Reset and Next.
struct ISet : IUnknown {
    static constexpr IID iid = com::makeGuid("BEBB6110-04C5-4D48-AB43-ECC7E4FCE156");
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT Add(IUnknown* object) = 0;
    virtual HRESULT Remove(IUnknown* object) = 0;
    virtual HRESULT RemoveAll() = 0;
    virtual HRESULT Find(IUnknown* object, VARIANT_BOOL* found) = 0;
    virtual HRESULT Reset() = 0;
    // S_FALSE and a null object at the end.
    virtual HRESULT Next(IUnknown** object) = 0;
};

// A block of bytes: the value of a blob field.
struct IMemoryBlobStream : IUnknown {
    static constexpr IID iid = com::makeGuid("0A479913-82EC-4ADA-B0D5-D525A6C52B87");
    virtual HRESULT get_Size(ULONG* size) = 0;
    virtual HRESULT put_Size(ULONG size) = 0;
    // The stream's own buffer, valid until the stream is changed.
    virtual HRESULT get_Memory(BYTE** address, ULONG* size) = 0;
    virtual HRESULT ImportMemory(const BYTE* address, ULONG size) = 0;
    virtual HRESULT ExportToVariant(VARIANT* bytes) = 0;
    virtual HRESULT ImportFromVariant(VARIANT bytes) = 0;
};

// The XML form of a property set (metadata documents).  Operations 1 to 12
// address single properties by path; the thirteenth gives the document.
struct IXmlPropertySet : IUnknown {
    static constexpr IID iid = com::makeGuid("01700025-EF62-47E3-BD1E-7A47D0696541");
    virtual HRESULT get_IsNew(VARIANT_BOOL* isNew) = 0;
    virtual HRESULT InitExisting() = 0;
    virtual HRESULT CountX(BSTR path, LONG* count) = 0;
    virtual HRESULT GetPropertyX(BSTR path, VARIANT* value) = 0;
    virtual HRESULT SetPropertyX(BSTR path, VARIANT value) = 0;
    virtual HRESULT DeleteProperty(BSTR path) = 0;
    virtual HRESULT GetAttribute(BSTR path, BSTR attribute, VARIANT* value) = 0;
    virtual HRESULT SetAttribute(BSTR path, BSTR attribute, VARIANT value) = 0;
    virtual HRESULT DeleteAttribute(BSTR path, BSTR attribute) = 0;
    virtual HRESULT get_IsDirty(VARIANT_BOOL* dirty) = 0;
    virtual HRESULT put_IsDirty(VARIANT_BOOL dirty) = 0;
    virtual HRESULT Clear() = 0;
    // The document below path ("" for the whole document).
    virtual HRESULT GetXml(BSTR path, BSTR* xml) = 0;
};

struct IXmlPropertySet2 : IXmlPropertySet {
    static constexpr IID iid = com::makeGuid("41FCA49A-0F5B-47E0-B767-03A00BA02245");
    using bases = com::Bases<IXmlPropertySet>;
    // Replaces the document by the given text.
    virtual HRESULT SetXml(BSTR xml) = 0;
};

// An ordered list of reals.
struct IDoubleArray : IUnknown {
    static constexpr IID iid = com::makeGuid("A4D3E9E4-8B8C-4E83-9E2C-1F5D6E7A8B90");
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Element(LONG index, double* value) = 0;
    virtual HRESULT Add(double value) = 0;
};

inline constexpr CLSID CLSID_PropertySet = com::makeGuid("588E5A11-D09B-11D1-AA7C-00C04FA33A15");
inline constexpr CLSID CLSID_UID = com::makeGuid("78FF7FA1-FB2F-11D1-94A2-080009EEBECB");
inline constexpr CLSID CLSID_Set = com::makeGuid("47514DC8-9C1A-4ABA-86DF-3E538B126E7D");
inline constexpr CLSID CLSID_MemoryBlobStream = com::makeGuid("A210FE85-DE0D-49B9-A403-99B8F7951448");
inline constexpr CLSID CLSID_XmlPropertySet = com::makeGuid("F125AA61-55FF-43F9-9754-BB2D1C79FC70");

inline constexpr CLSID CLSID_DoubleArray = com::makeGuid("60C06CA7-E09E-11D2-9F7B-00C04F8ECE27");

inline constexpr IID IID_IPropertySet = IPropertySet::iid;
inline constexpr IID IID_IDoubleArray = IDoubleArray::iid;
inline constexpr IID IID_IUID = IUID::iid;
inline constexpr IID IID_IName = IName::iid;
inline constexpr IID IID_ISet = ISet::iid;
inline constexpr IID IID_IMemoryBlobStream = IMemoryBlobStream::iid;
inline constexpr IID IID_IXmlPropertySet = IXmlPropertySet::iid;
inline constexpr IID IID_IXmlPropertySet2 = IXmlPropertySet2::iid;

COM_SMARTPTR_TYPEDEF(IPropertySet);
COM_SMARTPTR_TYPEDEF(IDoubleArray);
COM_SMARTPTR_TYPEDEF(IUID);
COM_SMARTPTR_TYPEDEF(IName);
COM_SMARTPTR_TYPEDEF(ISet);
COM_SMARTPTR_TYPEDEF(IMemoryBlobStream);
COM_SMARTPTR_TYPEDEF(IXmlPropertySet);
COM_SMARTPTR_TYPEDEF(IXmlPropertySet2);
