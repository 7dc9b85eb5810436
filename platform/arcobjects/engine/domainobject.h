// Coded-value, range and string domains.  A domain made by a caller holds
// its own definition; one taken from a workspace holds a copy of the stored
// one.  A string domain is a list of the texts a text field may hold: its
// field type is always text, and its texts are given and read as codes.
#pragma once

#include "arcobjects/domain.h"
#include "arcobjects/engine/catalog.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace aoengine {

// The codes of a domain by a key of each, so that a code is told from the
// codes there in one look instead of a comparison with each of them.
class CodeSet {
public:
    // Whether the code is of the type of the codes there (keys of values of
    // different types do not compare).
    bool accepts(const VARIANT& code) const;
    // False when the set holds an equal code already; the code must be
    // accepted.
    bool insert(const VARIANT& code);

private:
    std::unordered_set<std::string> keys_;
    VARTYPE type_ = VT_EMPTY;
};

class DomainObject
    : public com::Object<DomainObject, IDomain, ICodedValueDomain, IRangeDomain, ISupportErrorInfo> {
public:
    explicit DomainObject(esriDomainType type)
    {
        data_.type = type;
        if (type == esriDTString)
            data_.fieldType = esriFieldTypeString;
    }
    explicit DomainObject(DomainRecord data) : data_(std::move(data)) {}

    HRESULT QueryInterface(REFIID riid, void** out) override;

    const DomainRecord& data() const { return data_; }

    // IDomain
    HRESULT get_DomainID(LONG* id) override;
    HRESULT get_Name(BSTR* name) override;
    HRESULT put_Name(BSTR name) override;
    HRESULT get_Description(BSTR* description) override;
    HRESULT put_Description(BSTR description) override;
    HRESULT get_Type(esriDomainType* type) override;
    HRESULT get_FieldType(esriFieldType* type) override;
    HRESULT put_FieldType(esriFieldType type) override;
    HRESULT get_Owner(BSTR* owner) override;
    HRESULT put_Owner(BSTR owner) override;
    HRESULT get_MergePolicy(esriMergePolicyType* policy) override;
    HRESULT put_MergePolicy(esriMergePolicyType policy) override;
    HRESULT get_SplitPolicy(esriSplitPolicyType* policy) override;
    HRESULT put_SplitPolicy(esriSplitPolicyType policy) override;
    HRESULT MemberOf(VARIANT value, VARIANT_BOOL* member) override;

    // ICodedValueDomain
    HRESULT get_CodeCount(LONG* count) override;
    HRESULT get_Name(LONG index, BSTR* name) override;
    HRESULT get_Value(LONG index, VARIANT* value) override;
    HRESULT AddCode(VARIANT value, BSTR name) override;
    HRESULT DeleteCode(VARIANT value) override;

    // IRangeDomain
    HRESULT get_MinValue(VARIANT* value) override;
    HRESULT put_MinValue(VARIANT value) override;
    HRESULT get_MaxValue(VARIANT* value) override;
    HRESULT put_MaxValue(VARIANT value) override;

private:
    static constexpr size_t kNoIndex = static_cast<size_t>(-1);
    bool codeIndexCurrent() const;
    bool hasCode(const VARIANT& code) const;

    DomainRecord data_;
    std::optional<CodeSet> codeIndex_;
    size_t indexedCodes_ = kNoIndex;  // the number of codes the index was kept for
};

// Reads a domain of any implementation into a record and checks it:
// a name, a field type the kind allows, codes or bounds of that type,
// no code twice, the minimum not above the maximum.
HRESULT readDomain(IDomain* domain, DomainRecord& out);

// Whether two values of a field type are equal, or which is smaller.
int compareValues(const VARIANT& a, const VARIANT& b);
// A key equal for two values of one type just when compareValues finds
// them equal.
std::string codeKey(const VARIANT& value);

class EnumDomain : public com::Object<EnumDomain, IEnumDomain, ISupportErrorInfo> {
public:
    void append(com::Ptr<IDomain> domain) { domains_.push_back(std::move(domain)); }
    HRESULT Next(IDomain** domain) override;
    HRESULT Reset() override;

private:
    std::vector<com::Ptr<IDomain>> domains_;
    size_t position_ = 0;
};

}  // namespace aoengine
