// Attribute domains: coded values and ranges.
#pragma once

#include "arcobjects/esrienums.h"
#include "arcobjects/esrisystem.h"

// Declares the COM interfaces through which attribute domains are described, filled and listed.
// What domains share sits in IDomain, while codes and range limits have interfaces of their own
// that derive from IUnknown, so a caller holding an IDomain reaches them through QueryInterface.
// IEnumDomain walks a set of domains one at a time. The order of the virtual methods is the binary
// layout of an interface, so moving or inserting one breaks callers built against the old order.
struct IDomain : IUnknown {
    static constexpr IID iid = com::makeGuid("BA0A0D4F-B4F9-4B58-9D1D-DC34FE55D7C8");
    virtual HRESULT get_DomainID(LONG* id) = 0;
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_Description(BSTR* description) = 0;
    virtual HRESULT put_Description(BSTR description) = 0;
    virtual HRESULT get_Type(esriDomainType* type) = 0;
    virtual HRESULT get_FieldType(esriFieldType* type) = 0;
    virtual HRESULT put_FieldType(esriFieldType type) = 0;
    virtual HRESULT get_Owner(BSTR* owner) = 0;
    virtual HRESULT put_Owner(BSTR owner) = 0;
    virtual HRESULT get_MergePolicy(esriMergePolicyType* policy) = 0;
    virtual HRESULT put_MergePolicy(esriMergePolicyType policy) = 0;
    virtual HRESULT get_SplitPolicy(esriSplitPolicyType* policy) = 0;
    virtual HRESULT put_SplitPolicy(esriSplitPolicyType policy) = 0;
    // Whether the value is allowed by the domain.
    virtual HRESULT MemberOf(VARIANT value, VARIANT_BOOL* member) = 0;
};

// Codes are read by index but added and removed by value. get_Name answers the text of the code at
// that index, not the name of the domain, which IDomain gives.
struct ICodedValueDomain : IUnknown {
    static constexpr IID iid = com::makeGuid("39820F93-D13A-4CE9-A77F-A11C9C88178C");
    virtual HRESULT get_CodeCount(LONG* count) = 0;
    virtual HRESULT get_Name(LONG index, BSTR* name) = 0;
    virtual HRESULT get_Value(LONG index, VARIANT* value) = 0;
    virtual HRESULT AddCode(VARIANT value, BSTR name) = 0;
    virtual HRESULT DeleteCode(VARIANT value) = 0;
};

// The limits travel as VARIANTs, so the interface itself fixes no value type.
struct IRangeDomain : IUnknown {
    static constexpr IID iid = com::makeGuid("F0FD2849-96F8-4ADC-9342-D8D396722293");
    virtual HRESULT get_MinValue(VARIANT* value) = 0;
    virtual HRESULT put_MinValue(VARIANT value) = 0;
    virtual HRESULT get_MaxValue(VARIANT* value) = 0;
    virtual HRESULT put_MaxValue(VARIANT value) = 0;
};

struct IEnumDomain : IUnknown {
    static constexpr IID iid = com::makeGuid("2EC94DD8-B625-46AD-823B-EE3FDF08FF54");
    // S_FALSE and a null domain at the end.
    virtual HRESULT Next(IDomain** domain) = 0;
    virtual HRESULT Reset() = 0;
};

// The two CLSIDs differ in one digit, 1B for coded values and 1A for ranges, so they are easily
// swapped.
inline constexpr CLSID CLSID_CodedValueDomain = com::makeGuid("F84C6C1B-47FF-11D2-9933-0000F80372B4");
inline constexpr CLSID CLSID_RangeDomain = com::makeGuid("F84C6C1A-47FF-11D2-9933-0000F80372B4");
// A string domain: the texts a text field may hold, each with a description,
// given and read through ICodedValueDomain.
inline constexpr CLSID CLSID_StringDomain = com::makeGuid("F87F324C-CEB1-4432-9889-F675509E1312");

inline constexpr IID IID_IDomain = IDomain::iid;
inline constexpr IID IID_ICodedValueDomain = ICodedValueDomain::iid;
inline constexpr IID IID_IRangeDomain = IRangeDomain::iid;
inline constexpr IID IID_IEnumDomain = IEnumDomain::iid;

COM_SMARTPTR_TYPEDEF(IDomain);
COM_SMARTPTR_TYPEDEF(ICodedValueDomain);
COM_SMARTPTR_TYPEDEF(IRangeDomain);
COM_SMARTPTR_TYPEDEF(IEnumDomain);
