/*
 * Decides whether a row's values may be stored, stopping at the first failed check and writing one
 * sentence about it into the reason. validateRowValues resolves the row's subtype first, because
 * the subtype can choose which domain governs a field, then takes the fields in order through the
 * null, text length and domain checks. Comparisons go through VARIANT conversion, so a value need
 * not have the same VARIANT type as the code or bound it is held against. Nothing is kept between
 * calls, and the reason is left untouched when the row passes.
 */
#include "arcobjects/engine/rowvalidation.h"

#include "com/variant.h"

namespace aoengine {

namespace {

bool isMissing(const VARIANT& value)
{
    return value.vt == VT_NULL || value.vt == VT_EMPTY;
}

// The value as a number, for range checks; false when it is none.
bool asNumber(const VARIANT& value, double& number)
{
    com::Variant converted;
    if (FAILED(VariantChangeType(&converted, &value, 0, VT_R8)))
        return false;
    number = converted.dblVal;
    return true;
}

// Two non-text values compare as doubles, so a long 3 equals a double 3.0. Once either side is
// text both are compared as text, case included: the text "03" does not match the number 3.
bool sameValue(const VARIANT& a, const VARIANT& b)
{
    double x = 0, y = 0;
    if (a.vt != VT_BSTR && b.vt != VT_BSTR && asNumber(a, x) && asNumber(b, y))
        return x == y;
    com::Variant left, right;
    if (FAILED(VariantChangeType(&left, &a, 0, VT_BSTR)) || FAILED(VariantChangeType(&right, &b, 0, VT_BSTR)))
        return false;
    return std::u16string_view(left.bstrVal, SysStringLen(left.bstrVal)) ==
           std::u16string_view(right.bstrVal, SysStringLen(right.bstrVal));
}

std::u16string valueText(const VARIANT& value)
{
    com::Variant text;
    // The text serves messages only, so a value without a text form becomes a question mark
    // instead of an error.
    if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR)))
        return u"?";
    return std::u16string(text.bstrVal, SysStringLen(text.bstrVal));
}

bool fitsDomain(const DomainRecord& domain, const FieldDef& field, const VARIANT& value,
                std::u16string& reason)
{
    // Both of these domain types list their permitted values in codes; the descriptions play no
    // part in the match.
    if (domain.type == esriDTCodedValue || domain.type == esriDTString) {
        for (const auto& [code, description] : domain.codes)
            if (sameValue(code, value))
                return true;
        reason = u"The value " + valueText(value) + u" of the field " + field.name + u" is not " +
                 (domain.type == esriDTString ? u"a text" : u"a code") + u" of the domain " + domain.name +
                 u".";
        return false;
    }
    double number = 0, low = 0, high = 0;
    // Both ends belong to the range: with bounds 0 and 10, 10 passes and 10.5 fails. A value or
    // bound that is no number fails as well.
    if (!asNumber(value, number) || !asNumber(domain.minValue, low) || !asNumber(domain.maxValue, high) ||
        number < low || number > high) {
        reason = u"The value " + valueText(value) + u" of the field " + field.name +
                 u" is outside the range of the domain " + domain.name + u".";
        return false;
    }
    return true;
}

// The domain that governs a field: the subtype's own when it names one.
std::u16string domainOf(const FieldDef& field, const SubtypeDef* subtype)
{
    if (subtype) {
        const auto it = subtype->domains.find(upperCase(field.name));
        // An entry wins even when it holds an empty name; the caller then checks no domain for
        // that field.
        if (it != subtype->domains.end())
            return it->second;
    }
    return field.domain;
}

}  // namespace

bool validateRowValues(const DatasetRecord& schema, const Catalog& catalog, const RowValues& values,
                       std::u16string& reason)
{
    const SubtypeDef* subtype = nullptr;
    const int subtypeIndex = schema.subtypeField.empty() ? -1 : schema.findField(schema.subtypeField);
    if (subtypeIndex >= 0 && !schema.subtypes.empty()) {
        const VARIANT& value = values.values[static_cast<size_t>(subtypeIndex)];
        double code = 0;
        subtype = isMissing(value) || !asNumber(value, code) ? nullptr
                                                             : schema.findSubtype(static_cast<LONG>(code));
        // A null subtype value is refused here, even when the field itself is nullable.
        if (!subtype) {
            reason = u"The value " + (isMissing(value) ? std::u16string(u"<null>") : valueText(value)) +
                     u" of the field " + schema.subtypeField + u" is not a subtype of " + schema.name + u".";
            return false;
        }
    }
    for (size_t i = 0; i < schema.fields.size() && i < values.values.size(); ++i) {
        const FieldDef& field = schema.fields[i];
        // These are passed over before the null test, so a row that has no object ID yet is not
        // refused for it.
        if (field.type == esriFieldTypeOID || field.type == esriFieldTypeGeometry ||
            field.type == esriFieldTypeGlobalID)
            continue;
        const VARIANT& value = values.values[i];
        if (isMissing(value)) {
            if (!field.nullable) {
                reason = u"The field " + field.name + u" may not be null.";
                return false;
            }
            continue;
        }
        // The length counts UTF-16 units, and a field length of 0 or less sets no limit.
        if (field.type == esriFieldTypeString && field.length > 0 && value.vt == VT_BSTR &&
            SysStringLen(value.bstrVal) > static_cast<UINT>(field.length)) {
            reason = u"The value of the field " + field.name + u" is longer than its " +
                     valueText(com::Variant(static_cast<int32_t>(field.length))) + u" characters.";
            return false;
        }
        const std::u16string domainName = domainOf(field, subtype);
        if (domainName.empty())
            continue;
        const std::shared_ptr<DomainRecord> domain = catalog.findDomain(domainName);
        // A domain name the catalog does not know leaves the value unchecked.
        if (domain && !fitsDomain(*domain, field, value, reason))
            return false;
    }
    return true;
}

}  // namespace aoengine
