/*
 * Keeps a domain as one DomainRecord and serves it through the COM interfaces that fit its kind,
 * while readDomain goes the other way and turns a domain of any implementation into a checked
 * record. Codes and bounds given by callers are first converted to the domain's field type, so
 * that comparisons are normally between like values. compareValues decides equality and order, and
 * codeKey gives a matching key by which CodeSet finds duplicates without comparing every pair. The
 * bound setters do not compare minimum with maximum; readDomain does that once both are there.
 */
#include "arcobjects/engine/domainobject.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/fieldvalue.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/fdoerrors.h"
#include "com/fault.h"

#include <cmath>
#include <limits>

namespace aoengine {

namespace {

// The types whose values have an order usable for a minimum and a maximum. Text is left out here
// and added by codedType, since a text can be a code but not a bound.
bool rangeType(esriFieldType type)
{
    switch (type) {
    case esriFieldTypeSmallInteger:
    case esriFieldTypeInteger:
    case esriFieldTypeBigInteger:
    case esriFieldTypeSingle:
    case esriFieldTypeDouble:
    case esriFieldTypeDate: return true;
    default: return false;
    }
}

bool codedType(esriFieldType type)
{
    return rangeType(type) || type == esriFieldTypeString;
}

// Whether the domain's values are a list of codes.
bool listsCodes(esriDomainType type)
{
    // String domains count as coded ones in QueryInterface, MemberOf and readDomain, which all ask
    // here.
    return type == esriDTCodedValue || type == esriDTString;
}

// The field types a domain of the kind may have.
bool allowsFieldType(esriDomainType domain, esriFieldType field)
{
    switch (domain) {
    case esriDTRange: return rangeType(field);
    case esriDTCodedValue: return codedType(field);
    case esriDTString: return field == esriFieldTypeString;
    default: return false;
    }
}

// The value converted to the domain's field type.
HRESULT toFieldType(esriFieldType type, const VARIANT& value, com::Variant& out, const IID& iid)
{
    // Tested before the conversion because VariantChangeType turns an empty VARIANT into 0 or an
    // empty text, which would then pass for a real value.
    if (value.vt == VT_EMPTY || value.vt == VT_NULL)
        return fail(E_INVALIDARG, "A domain value cannot be null.", iid);
    VARTYPE target = varTypeOf(type);
    HRESULT hr = VariantChangeType(&out, &value, 0, target);
    if (FAILED(hr))
        return fail(DISP_E_TYPEMISMATCH, "The value is of no type the domain's field type allows.", iid);
    return S_OK;
}

// Gives 0 for a value that does not convert, so the caller has a number in every case.
double numberOf(const VARIANT& v)
{
    com::Variant number;
    if (FAILED(VariantChangeType(&number, &v, 0, VT_R8)))
        return 0.0;
    return number.dblVal;
}

}  // namespace

// Returns -1, 0 or 1. The way of comparing is chosen from the types of both values: as texts if
// either is a text, as integers if both are 64-bit, otherwise as doubles.
int compareValues(const VARIANT& a, const VARIANT& b)
{
    // One text is enough to compare both as texts, by code units: the number 10 against the text
    // "9" gives -1, because "1" comes before "9".
    if (a.vt == VT_BSTR || b.vt == VT_BSTR) {
        com::Variant ta, tb;
        // Without a text form for both, the type tags give the order, so the result is still
        // definite.
        if (FAILED(VariantChangeType(&ta, &a, 0, VT_BSTR)) || FAILED(VariantChangeType(&tb, &b, 0, VT_BSTR)))
            return a.vt < b.vt ? -1 : (a.vt > b.vt ? 1 : 0);
        auto x = view(ta.bstrVal), y = view(tb.bstrVal);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // A double holds whole numbers exactly only up to 2^53. Compared as doubles, 9007199254740993
    // and 9007199254740992 would come out equal.
    if (a.vt == VT_I8 && b.vt == VT_I8)
        return a.llVal < b.llVal ? -1 : (a.llVal > b.llVal ? 1 : 0);
    double x = numberOf(a), y = numberOf(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

namespace {

// The number a numeric value stands for, as compareValues compares it.
double numberFor(const VARIANT& v)
{
    // Reads the usual numeric types straight from the VARIANT, which spares a conversion for each
    // code; other types go through numberOf.
    switch (v.vt) {
    case VT_I2: return v.iVal;
    case VT_I4: return v.lVal;
    case VT_R4: return v.fltVal;
    case VT_R8: return v.dblVal;
    case VT_DATE: return v.date;
    default: return numberOf(v);
    }
}

}  // namespace

// The key is a letter for the way of comparing, then the raw bytes of the value. A 16-bit 5 and a
// double 5.0 both give "D" and the same eight bytes, while the text "5" gives "S" and two bytes.
std::string codeKey(const VARIANT& value)
{
    std::string key;
    auto append = [&key](const void* bytes, size_t size) {
        key.append(static_cast<const char*>(bytes), size);
    };
    if (value.vt == VT_BSTR) {
        key = "S";
        const std::u16string_view text = view(value.bstrVal);
        append(text.data(), text.size() * sizeof(char16_t));
    } else if (value.vt == VT_I8) {
        // Keyed by its own eight bytes for the reason compareValues has: through a double, two
        // large codes could fall together.
        key = "I";
        append(&value.llVal, sizeof value.llVal);
    } else {
        // Equal numbers give one key: -0 is 0, and every NaN is one.
        double number = numberFor(value);
        // The test is true for -0 as well, whose sign bit would otherwise make different key
        // bytes.
        if (number == 0.0)
            number = 0.0;
        if (std::isnan(number))
            number = std::numeric_limits<double>::quiet_NaN();
        key = "D";
        append(&number, sizeof number);
    }
    return key;
}

// An empty set takes a code of any type; the first insert then settles the type for those that
// follow.
bool CodeSet::accepts(const VARIANT& code) const
{
    return keys_.empty() || code.vt == type_;
}

// Storing the type again changes nothing for a code that accepts has passed. A duplicate leaves
// the keys as they were.
bool CodeSet::insert(const VARIANT& code)
{
    type_ = code.vt;
    return keys_.insert(codeKey(code)).second;
}

// The class implements both the coded and the range interface, so the one that does not fit the
// kind must be refused here. A caller can thus tell the kind by asking for the interface. The
// answer stays the same for the object's life, as COM requires, because no setter changes
// data_.type.
HRESULT DomainObject::QueryInterface(REFIID riid, void** out)
{
    if (riid == IID_ICodedValueDomain && !listsCodes(data_.type)) {
        // The out pointer is cleared on refusal, so the caller is not left with an old value in
        // it.
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    if (riid == IID_IRangeDomain && data_.type != esriDTRange) {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    return com::Object<DomainObject, IDomain, ICodedValueDomain, IRangeDomain,
                       ISupportErrorInfo>::QueryInterface(riid, out);
}

HRESULT DomainObject::get_DomainID(LONG* id)
{
    COM_FAULT_POINT("IDomain::get_DomainID");
    AOE_CHECK_OUT(id);
    *id = static_cast<LONG>(data_.id);
    return S_OK;
}

HRESULT DomainObject::get_Name(BSTR* name)
{
    COM_FAULT_POINT("IDomain::get_Name");
    return copyText(data_.name, name);
}

HRESULT DomainObject::put_Name(BSTR name)
{
    COM_FAULT_POINT("IDomain::put_Name");
    // Any name is taken here, even an empty one; readDomain is where an empty name is refused.
    data_.name = std::u16string(view(name));
    return S_OK;
}

HRESULT DomainObject::get_Description(BSTR* description)
{
    COM_FAULT_POINT("IDomain::get_Description");
    return copyText(data_.description, description);
}

HRESULT DomainObject::put_Description(BSTR description)
{
    COM_FAULT_POINT("IDomain::put_Description");
    data_.description = std::u16string(view(description));
    return S_OK;
}

HRESULT DomainObject::get_Type(esriDomainType* type)
{
    COM_FAULT_POINT("IDomain::get_Type");
    AOE_CHECK_OUT(type);
    *type = data_.type;
    return S_OK;
}

HRESULT DomainObject::get_FieldType(esriFieldType* type)
{
    COM_FAULT_POINT("IDomain::get_FieldType");
    AOE_CHECK_OUT(type);
    *type = data_.fieldType;
    return S_OK;
}

HRESULT DomainObject::put_FieldType(esriFieldType type)
{
    COM_FAULT_POINT("IDomain::put_FieldType");
    // Checks the type against the kind of domain alone. Codes and bounds already there keep the
    // type they were converted to, which is why AddCode must cope with codes of mixed types.
    if (!allowsFieldType(data_.type, type))
        return fail(fdo::E_DOMAIN_INVALID, "A domain of this kind cannot have that field type.", IID_IDomain);
    data_.fieldType = type;
    return S_OK;
}

HRESULT DomainObject::get_Owner(BSTR* owner)
{
    COM_FAULT_POINT("IDomain::get_Owner");
    return copyText(data_.owner, owner);
}

HRESULT DomainObject::put_Owner(BSTR owner)
{
    COM_FAULT_POINT("IDomain::put_Owner");
    data_.owner = std::u16string(view(owner));
    return S_OK;
}

HRESULT DomainObject::get_MergePolicy(esriMergePolicyType* policy)
{
    COM_FAULT_POINT("IDomain::get_MergePolicy");
    AOE_CHECK_OUT(policy);
    *policy = data_.mergePolicy;
    return S_OK;
}

HRESULT DomainObject::put_MergePolicy(esriMergePolicyType policy)
{
    COM_FAULT_POINT("IDomain::put_MergePolicy");
    // Both ends are valid policies. The test relies on the enumeration's values being contiguous.
    if (policy < esriMPTSumValues || policy > esriMPTDefaultValue)
        return fail(E_INVALIDARG, "There is no merge policy of that number.", IID_IDomain);
    data_.mergePolicy = policy;
    return S_OK;
}

HRESULT DomainObject::get_SplitPolicy(esriSplitPolicyType* policy)
{
    COM_FAULT_POINT("IDomain::get_SplitPolicy");
    AOE_CHECK_OUT(policy);
    *policy = data_.splitPolicy;
    return S_OK;
}

HRESULT DomainObject::put_SplitPolicy(esriSplitPolicyType policy)
{
    COM_FAULT_POINT("IDomain::put_SplitPolicy");
    if (policy < esriSPTGeometryRatio || policy > esriSPTDefaultValue)
        return fail(E_INVALIDARG, "There is no split policy of that number.", IID_IDomain);
    data_.splitPolicy = policy;
    return S_OK;
}

// A null value, or one that cannot be converted to the field type, is simply no member: the call
// succeeds with VARIANT_FALSE instead of reporting an error.
HRESULT DomainObject::MemberOf(VARIANT value, VARIANT_BOOL* member)
{
    COM_FAULT_POINT("IDomain::MemberOf");
    AOE_CHECK_OUT(member);
    *member = VARIANT_FALSE;
    com::Variant converted;
    if (value.vt == VT_EMPTY || value.vt == VT_NULL ||
        FAILED(VariantChangeType(&converted, &value, 0, varTypeOf(data_.fieldType))))
        return S_OK;
    if (listsCodes(data_.type)) {
        for (const auto& [code, name] : data_.codes)
            if (compareValues(code, converted) == 0)
                *member = VARIANT_TRUE;
    } else if (data_.minValue.vt != VT_EMPTY && data_.maxValue.vt != VT_EMPTY) {
        // Both bounds belong to the range: with 1 to 10, the values 1 and 10 are members and 11 is
        // not. While either bound is unset this test is not reached, and nothing is a member.
        if (compareValues(data_.minValue, converted) <= 0 && compareValues(converted, data_.maxValue) <= 0)
            *member = VARIANT_TRUE;
    }
    return S_OK;
}

HRESULT DomainObject::get_CodeCount(LONG* count)
{
    COM_FAULT_POINT("ICodedValueDomain::get_CodeCount");
    AOE_CHECK_OUT(count);
    *count = static_cast<LONG>(data_.codes.size());
    return S_OK;
}

HRESULT DomainObject::get_Name(LONG index, BSTR* name)
{
    COM_FAULT_POINT("ICodedValueDomain::get_Name");
    // Indexes run from 0 to the count less one: with three codes, 2 is the last and 3 is refused.
    if (index < 0 || static_cast<size_t>(index) >= data_.codes.size())
        return fail(E_INVALIDARG, "There is no code of that index.", IID_ICodedValueDomain);
    return copyText(data_.codes[static_cast<size_t>(index)].second, name);
}

HRESULT DomainObject::get_Value(LONG index, VARIANT* value)
{
    COM_FAULT_POINT("ICodedValueDomain::get_Value");
    AOE_CHECK_OUT(value);
    // Comes before the index test so that a failed call leaves an empty VARIANT, and before
    // VariantCopy because that clears its destination first, which must therefore be initialized.
    VariantInit(value);
    if (index < 0 || static_cast<size_t>(index) >= data_.codes.size())
        return fail(E_INVALIDARG, "There is no code of that index.", IID_ICodedValueDomain);
    // The caller gets its own copy, text included, and has to clear it.
    return VariantCopy(value, &data_.codes[static_cast<size_t>(index)].first);
}

// Converts the value, makes sure the index matches the list, then refuses a duplicate or appends
// the code. Adding many codes in a row builds the index once and then costs one lookup for each,
// as long as the codes share a type.
HRESULT DomainObject::AddCode(VARIANT value, BSTR name)
{
    COM_FAULT_POINT("ICodedValueDomain::AddCode");
    com::Variant code;
    if (HRESULT hr = toFieldType(data_.fieldType, value, code, IID_ICodedValueDomain); FAILED(hr))
        return hr;
    if (!codeIndexCurrent()) {
        // Built once for the codes there, then kept with each code added.
        codeIndex_ = CodeSet();
        for (const auto& [existing, description] : data_.codes)
            if (!codeIndex_->accepts(existing) || !codeIndex_->insert(existing)) {
                codeIndex_.reset();  // codes of mixed types: compared one by one
                break;
            }
    }
    if (codeIndex_ && !codeIndex_->accepts(code))
        codeIndex_.reset();  // the field type changed under the codes
    // With an index, insert both tests for the code and records it; without one, hasCode walks the
    // list. On a duplicate neither the index nor the list changes.
    if (codeIndex_ ? !codeIndex_->insert(code) : hasCode(code))
        return fail(fdo::E_DOMAIN_INVALID, "The domain has that code already.", IID_ICodedValueDomain);
    data_.codes.emplace_back(std::move(code), std::u16string(view(name)));
    // Recording the new size keeps the index valid for the next call: after a third code it is 3,
    // matching the list. Without an index the marker makes the next AddCode try to build one
    // again.
    indexedCodes_ = codeIndex_ ? data_.codes.size() : kNoIndex;
    return S_OK;
}

// The index is trusted only while the list has the length recorded with it, so code that changes
// the list must update or invalidate indexedCodes_.
bool DomainObject::codeIndexCurrent() const
{
    return codeIndex_ && indexedCodes_ == data_.codes.size();
}

// Works for codes of mixed types, since compareValues finds an integer 5 and a double 5.0 equal.
bool DomainObject::hasCode(const VARIANT& code) const
{
    for (const auto& [existing, description] : data_.codes)
        if (compareValues(existing, code) == 0)
            return true;
    return false;
}

// The value is converted as in AddCode, so a code can be removed by any form that converts to it.
// Later codes move down one index.
HRESULT DomainObject::DeleteCode(VARIANT value)
{
    COM_FAULT_POINT("ICodedValueDomain::DeleteCode");
    com::Variant code;
    if (HRESULT hr = toFieldType(data_.fieldType, value, code, IID_ICodedValueDomain); FAILED(hr))
        return hr;
    for (auto it = data_.codes.begin(); it != data_.codes.end(); ++it) {
        if (compareValues(it->first, code) == 0) {
            data_.codes.erase(it);
            // The index still holds the removed code's key. Marking it stale has the next AddCode
            // rebuild it, so that the same code can be added again.
            indexedCodes_ = kNoIndex;
            return S_OK;
        }
    }
    return fail(E_INVALIDARG, "The domain has no such code.", IID_ICodedValueDomain);
}

HRESULT DomainObject::get_MinValue(VARIANT* value)
{
    COM_FAULT_POINT("IRangeDomain::get_MinValue");
    AOE_CHECK_OUT(value);
    VariantInit(value);
    return VariantCopy(value, &data_.minValue);
}

// Converts into a temporary, so a refused value leaves the old bound in place. The maximum is not
// looked at, which lets a caller move both bounds in either order.
HRESULT DomainObject::put_MinValue(VARIANT value)
{
    COM_FAULT_POINT("IRangeDomain::put_MinValue");
    com::Variant bound;
    if (HRESULT hr = toFieldType(data_.fieldType, value, bound, IID_IRangeDomain); FAILED(hr))
        return hr;
    data_.minValue = std::move(bound);
    return S_OK;
}

HRESULT DomainObject::get_MaxValue(VARIANT* value)
{
    COM_FAULT_POINT("IRangeDomain::get_MaxValue");
    AOE_CHECK_OUT(value);
    VariantInit(value);
    return VariantCopy(value, &data_.maxValue);
}

HRESULT DomainObject::put_MaxValue(VARIANT value)
{
    COM_FAULT_POINT("IRangeDomain::put_MaxValue");
    com::Variant bound;
    if (HRESULT hr = toFieldType(data_.fieldType, value, bound, IID_IRangeDomain); FAILED(hr))
        return hr;
    data_.maxValue = std::move(bound);
    return S_OK;
}

// Uses just the public interfaces, so it works for domains other than DomainObject. The record is
// filled step by step and may be partly written when the call fails; its id is not touched.
HRESULT readDomain(IDomain* domain, DomainRecord& out)
{
    if (!domain)
        return fail(E_POINTER, "There is no domain.", IID_IDomain);
    com::Bstr name, description, owner;
    HRESULT hr;
    // The chain stops at the first getter that fails, and hr then holds that getter's result.
    if (FAILED(hr = domain->get_Name(name.out())) || FAILED(hr = domain->get_Type(&out.type)) ||
        FAILED(hr = domain->get_FieldType(&out.fieldType)) ||
        FAILED(hr = domain->get_Description(description.out())) ||
        FAILED(hr = domain->get_Owner(owner.out())) ||
        FAILED(hr = domain->get_MergePolicy(&out.mergePolicy)) ||
        FAILED(hr = domain->get_SplitPolicy(&out.splitPolicy)))
        return hr;
    out.name = name.str();
    out.description = description.str();
    out.owner = owner.str();
    if (out.name.empty())
        return fail(fdo::E_DOMAIN_INVALID, "A domain needs a name.", IID_IDomain);
    // A record used before would otherwise keep its old codes beside the new ones.
    out.codes.clear();
    if (listsCodes(out.type)) {
        if (!allowsFieldType(out.type, out.fieldType))
            return fail(fdo::E_DOMAIN_INVALID,
                        out.type == esriDTString
                            ? u"The string domain " + out.name + u" is not of a text field type."
                            : u"The coded-value domain " + out.name + u" has a field type without codes.",
                        IID_IDomain);
        com::Ptr<ICodedValueDomain> coded(domain);
        if (!coded)
            return fail(fdo::E_DOMAIN_INVALID, "The domain gives no codes.", IID_IDomain);
        LONG count = 0;
        if (FAILED(hr = coded->get_CodeCount(&count)))
            return hr;
        CodeSet seen;  // every code converted to the one field type
        for (LONG i = 0; i < count; ++i) {
            com::Variant value, code;
            com::Bstr codeName;
            if (FAILED(hr = coded->get_Value(i, &value)) || FAILED(hr = coded->get_Name(i, codeName.out())))
                return hr;
            // Converting comes before the duplicate test: in an integer domain, the number 5 and
            // the text "5" both become 5, and the second is refused.
            if (FAILED(hr = toFieldType(out.fieldType, value, code, IID_IDomain)))
                return hr;
            if (!seen.insert(code))  // one field type: every key compares
                return fail(fdo::E_DOMAIN_INVALID, u"The domain " + out.name + u" has a code twice.",
                            IID_IDomain);
            out.codes.emplace_back(std::move(code), codeName.str());
        }
        return S_OK;
    }
    if (out.type != esriDTRange)
        return fail(fdo::E_DOMAIN_INVALID, "Only coded-value, range and string domains are kept.",
                    IID_IDomain);
    if (!rangeType(out.fieldType))
        return fail(fdo::E_DOMAIN_INVALID,
                    u"The range domain " + out.name + u" has a field type without order.", IID_IDomain);
    com::Ptr<IRangeDomain> range(domain);
    if (!range)
        return fail(fdo::E_DOMAIN_INVALID, "The domain gives no range.", IID_IDomain);
    com::Variant low, high;
    if (FAILED(hr = range->get_MinValue(&low)) || FAILED(hr = range->get_MaxValue(&high)))
        return hr;
    // An unset bound fails here too, as toFieldType refuses empty values. The error text it set is
    // replaced by one that names the domain.
    if (FAILED(hr = toFieldType(out.fieldType, low, out.minValue, IID_IDomain)) ||
        FAILED(hr = toFieldType(out.fieldType, high, out.maxValue, IID_IDomain)))
        return fail(fdo::E_DOMAIN_INVALID,
                    u"The range domain " + out.name + u" needs a minimum and a maximum.", IID_IDomain);
    // Equal bounds pass and give a range of a single value.
    if (compareValues(out.minValue, out.maxValue) > 0)
        return fail(fdo::E_DOMAIN_INVALID,
                    u"The minimum of the range domain " + out.name + u" is above its maximum.", IID_IDomain);
    return S_OK;
}

HRESULT EnumDomain::Next(IDomain** domain)
{
    COM_FAULT_POINT("IEnumDomain::Next");
    return nextItem(domains_, position_, domain);
}

HRESULT EnumDomain::Reset()
{
    COM_FAULT_POINT("IEnumDomain::Reset");
    // Next reads from this same position, so the enumeration starts again at the first domain.
    position_ = 0;
    return S_OK;
}

}  // namespace aoengine
