/*
 * Translates a minimum and maximum domain both ways between definition text and an Esri range
 * domain. For reading, attach binds the Esri object and buildDefinition turns its bounds into text
 * items. For creating, parseDefinition checks the item count, then createEsriDomain makes the
 * object and takes the integer, float or date path by field type. Both directions work through
 * rangeDomain_, so attach or createEsriDomain must have filled it before bounds are read or put.
 * The creating paths also leave the accepted bounds as text for logDescription.
 */
#include "dataset/geodbrangedomain.h"

#include "core/comresult.h"
#include "core/geodbmessages.h"
#include "core/dateconversion.h"
#include "core/geodbfieldtypes.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/stringutilities.h"
#include "dataset/geodbcodedvaluedomain.h"
#include "orx/iorxlogfile.h"

#include <climits>
#include <cmath>

namespace {

// The conversion writes into a separate Variant, so the bound passed in keeps its own type and can
// still be handed to the Esri domain.
wyn::ex::UString textOf(const VARIANT& value)
{
    com::Variant text;
    com::check(VariantChangeType(&text, &value, 0, VT_BSTR));
    return wyn::ex::UString(com::bstrView(text.bstrVal));
}

// VARIANT dates before 1899-12-30 carry the time as a positive fraction of
// a negative day; this gives days on one line, so that they compare.
double linearDays(double date)
{
    if (date >= 0.0)
        return date;
    // trunc rounds toward zero, so -1.25 gives day -1 and a time of 0.25, and the sum is -0.75:
    // six in the morning of 1899-12-29.
    double day = std::trunc(date);
    return day + (day - date);
}

}  // namespace

GeodbRangeDomain::GeodbRangeDomain(IORXLogFile* log) : GeodbDomain(log) {}

GeodbRangeDomain::GeodbRangeDomain(IORXLogFile* log, wyn::ex::UString definitionText)
    : GeodbDomain(log, std::move(definitionText))
{
}

GeodbRangeDomain::~GeodbRangeDomain() = default;

// A range has no codes to look up, so the answer is the failure status and the description stays
// untouched.
uint32_t GeodbRangeDomain::lookupDescription(const wyn::ex::UString&, wyn::ex::UString&)
{
    return 1;
}

void GeodbRangeDomain::getHostTypeText(wyn::ex::UString& text)
{
    text = wyn::ex::UString(u"range_domain(") + name_ + wyn::ex::UString(u")");
}

uint32_t GeodbRangeDomain::attach(com::Ptr<IDomain> domain)
{
    return attachAs(domain, rangeDomain_);
}

uint32_t GeodbRangeDomain::parseDefinition(com::Ptr<IWorkspaceDomains> target)
{
    if (GeodbDomain::parseDefinition(target) != 0)
        return 1;
    // Four items are a full definition, with the type at index 1, the minimum at 2 and the maximum
    // at 3; one item is only a reference. Other counts must stop here, because the bound setters
    // index items_ without checking.
    if (items_.count() != 4 && items_.count() != 1)
        return reportInvalidDefinition();
    return 0;
}

uint32_t GeodbRangeDomain::reportInvalidDefinition()
{
    return logNumberedMessageU(log_, kORXError, kRangeDefinitionItemCount, definitionText_);
}

uint32_t GeodbRangeDomain::buildDefinition(wyn::ex::UString& scratch)
{
    // This must come first: it leaves the field type text in scratch, which decides the date
    // branch below and becomes the second item.
    if (const uint32_t status = checkNameAndFieldType(scratch))
        return status;
    com::Variant maximum, minimum;
    if (rangeDomain_->get_MaxValue(&maximum) != S_OK || rangeDomain_->get_MinValue(&minimum) != S_OK)
        return logNumberedMessage(log_, kORXError, kRangeBoundsUnread);
    wyn::ex::UString low, high;
    // Dates have their own conversion because VariantChangeType would write them in the format of
    // the user's locale.
    if (scratch == wyn::ex::UString(u"date")) {
        low = variantDateToUString(minimum);
        high = variantDateToUString(maximum);
    } else {
        low = textOf(minimum);
        high = textOf(maximum);
    }
    setDefinitionFromItems(wyn::ex::UString(u"range_domain"), {narrow(name_, wyn::ex::Encoding::Default),
                                                               narrow(scratch, wyn::ex::Encoding::Default),
                                                               narrow(low, wyn::ex::Encoding::Default),
                                                               narrow(high, wyn::ex::Encoding::Default)});
    return 0;
}

uint32_t GeodbRangeDomain::createEsriDomain()
{
    // The object is made before the type is checked, since the bound setters write straight into
    // rangeDomain_.
    createAndName(CLSID_RangeDomain, rangeDomain_);
    // Boolean is recognised by its text, before the type becomes a number, because the switch
    // below has no case that could tell it apart.
    if (items_.count() >= 2 && items_[1] == wyn::ex::UString(u"boolean"))
        return logNumberedMessageU(log_, kORXError, kRangeOfBooleanType, definitionText_);
    int32_t fieldType = 0;
    if (uint32_t status = putFieldType(fieldType); status != 0)
        return status;
    switch (fieldType) {
    case esriFieldTypeSmallInteger:
    case esriFieldTypeInteger: return setIntegerRange();
    case esriFieldTypeSingle:
    case esriFieldTypeDouble: return setFloatRange();
    case esriFieldTypeDate: return setDateRange();
    case esriFieldTypeString:
        return logNumberedMessageU(log_, kORXError, kRangeOfCharacterType, items_[1], name_);
    default: return logNumberedMessageU(log_, kORXError, kRangeTypeWithoutOrder, items_[1]);
    }
}

// A bound the Esri domain refuses is reported like a refused date bound, so
// that a domain with other bounds than the definition's is never created.
uint32_t GeodbRangeDomain::putBounds(const VARIANT& minimum, const VARIANT& maximum)
{
    // The minimum goes in first, and the first refusal ends the loop, so a refused maximum leaves
    // a domain that already has its minimum.
    for (auto [value, isMinimum] : {std::pair{&minimum, true}, std::pair{&maximum, false}}) {
        HRESULT hr = isMinimum ? rangeDomain_->put_MinValue(*value) : rangeDomain_->put_MaxValue(*value);
        if (FAILED(hr))
            return logNumberedMessageU(log_, kORXError, kRangeDateBoundRefused,
                                       wyn::ex::UString(hresultText(hr).c_str()),
                                       getComErrorTextU(rangeDomain_, IID_IRangeDomain));
    }
    // The texts change only after both bounds were accepted.
    minimumText_ = textOf(minimum);
    maximumText_ = textOf(maximum);
    return 0;
}

uint32_t GeodbRangeDomain::setIntegerRange()
{
    int64_t low = 0, high = 0;
    // Parsing into 64 bits first lets the range test catch what a 32-bit cast would wrap:
    // 3000000000 parses, exceeds 2147483647 and is refused.
    bool lowValid = GeodbCodedValueDomain::textToInt64(narrow(items_[2], wyn::ex::Encoding::Default), low) &&
                    low >= INT32_MIN && low <= INT32_MAX;
    bool highValid =
        GeodbCodedValueDomain::textToInt64(narrow(items_[3], wyn::ex::Encoding::Default), high) &&
        high >= INT32_MIN && high <= INT32_MAX;
    // One bound is reported: the minimum if it is invalid, even when both are, otherwise the
    // maximum.
    if (!lowValid || !highValid)
        return logNumberedMessageU(log_, kORXError, kBoundNotAValue, items_[1],
                                   lowValid ? items_[3] : items_[2], name_);
    // Equal bounds pass, giving a domain of a single value.
    if (low > high)
        return logNumberedMessageU(log_, kORXError, kMinimumAboveMaximum, name_);
    return putBounds(com::Variant(static_cast<int32_t>(low)), com::Variant(static_cast<int32_t>(high)));
}

uint32_t GeodbRangeDomain::setFloatRange()
{
    double low = 0, high = 0;
    bool lowValid = textToDouble(narrow(items_[2], wyn::ex::Encoding::Default), low);
    bool highValid = textToDouble(narrow(items_[3], wyn::ex::Encoding::Default), high);
    if (!lowValid || !highValid)
        return logNumberedMessageU(log_, kORXError, kBoundNotAValue, items_[1],
                                   lowValid ? items_[3] : items_[2], name_);
    if (low > high)
        return logNumberedMessageU(log_, kORXError, kMinimumAboveMaximum, name_);
    return putBounds(com::Variant(low), com::Variant(high));
}

uint32_t GeodbRangeDomain::setDateRange()
{
    // The log is silenced during parsing so that a bad date yields only the caller's message,
    // which names the item and the domain.
    auto readDate = [&](const wyn::ex::UString& text, com::Variant& date) {
        if (log_)
            log_->setSilent(true);
        uint32_t status =
            parseDateTimeToVariant(log_, text.getLossyConversion(wyn::ex::Encoding::System), date);
        if (log_)
            log_->setSilent(false);
        return status == 0;
    };
    auto refused = [&](HRESULT hr) {
        return logNumberedMessageU(log_, kORXError, kRangeDateBoundRefused,
                                   wyn::ex::UString(hresultText(hr).c_str()),
                                   getComErrorTextU(rangeDomain_, IID_IRangeDomain));
    };
    com::Variant minimum, maximum;
    if (!readDate(items_[2], minimum))
        return logNumberedMessageU(log_, kORXError, kBoundNotAValue, items_[1], items_[2], name_);
    // The minimum is already put when the maximum is parsed, so an error further down leaves the
    // domain half set.
    if (HRESULT hr = rangeDomain_->put_MinValue(minimum); FAILED(hr))
        return refused(hr);
    if (!readDate(items_[3], maximum))
        return logNumberedMessageU(log_, kORXError, kBoundNotAValue, items_[1], items_[3], name_);
    // Raw values would misorder early dates: -1.25 (06:00) is greater than -1.75 (18:00) of the
    // same day, while linearDays gives -0.75 and -0.25.
    if (linearDays(minimum.date) > linearDays(maximum.date))
        return logNumberedMessageU(log_, kORXError, kDateMinimumAfterMaximum, name_,
                                   variantDateToUString(maximum), variantDateToUString(minimum));
    if (HRESULT hr = rangeDomain_->put_MaxValue(maximum); FAILED(hr))
        return refused(hr);
    // Date bounds keep the definition's own wording instead of a text converted back from the
    // VARIANT.
    minimumText_ = items_[2];
    maximumText_ = items_[3];
    return 0;
}

void GeodbRangeDomain::logDescription()
{
    wyn::ex::UString fieldType;
    (void)getFieldType(fieldType);  // an unknown type is logged, and shows as an empty text here
    logNumberedMessageU(log_, kORXInform, kRangeDomainAdded, name_, fieldType, minimumText_, maximumText_);
}
