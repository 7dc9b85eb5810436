/*
 * Translates coded-value domains in both directions: definition items become an Esri domain, and
 * an existing domain becomes lookup maps and a definition text. The items are the name, the field
 * type and then, from index 2, codes and descriptions in turn. Attaching or creating a domain
 * supplies codedDomain_, which the lookups and the building of a definition read, so one of the
 * two must come first. The lookups fill their maps when they find them empty.
 */
#include "dataset/geodbcodedvaluedomain.h"

#include "core/comresult.h"
#include "core/geodbmessages.h"
#include "core/dateconversion.h"
#include "core/geodbfieldtypes.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/stringutilities.h"
#include "orx/iorxlogfile.h"

#include <cctype>
#include <climits>
#include <cstdlib>

GeodbCodedValueDomain::GeodbCodedValueDomain(IORXLogFile* log) : GeodbDomain(log) {}

GeodbCodedValueDomain::GeodbCodedValueDomain(IORXLogFile* log, wyn::ex::UString definitionText)
    : GeodbDomain(log, std::move(definitionText))
{
}

GeodbCodedValueDomain::~GeodbCodedValueDomain() = default;

// Skips leading white space, takes an optional sign and reads digits up to the first other
// character, ignoring the rest: "20 " gives 20. The value is written only on success.
bool GeodbCodedValueDomain::textToInt64(const std::string& text, int64_t& value)
{
    size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    if (pos < text.size() && text[pos] == '+')
        ++pos;
    bool negative = false;
    if (pos < text.size() && text[pos] == '-') {
        negative = true;
        ++pos;
    }
    // Accumulated negatively so that INT64_MIN fits.
    int64_t result = 0;
    size_t digits = 0;
    for (; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos, ++digits) {
        int digit = text[pos] - '0';
        // Checks that the next step fits before taking it. Division truncates toward zero, so
        // after 922337203685477580 a digit 8 still passes and reaches INT64_MIN, while a 9 is
        // refused.
        if (result < (INT64_MIN + digit) / 10)
            return false;
        result = result * 10 - digit;
    }
    if (digits == 0)
        return false;
    if (!negative) {
        // INT64_MIN has no positive counterpart, so 9223372036854775808 without a minus sign is
        // refused before the negation could overflow.
        if (result == INT64_MIN)
            return false;
        result = -result;
    }
    value = result;
    return true;
}

// For "char(20)" the text before the bracket is "char", the brackets stand at 4 and 7, and the two
// characters from 5 give the width 20. A type such as "varchar(20)" fails the first comparison.
bool GeodbCodedValueDomain::hasCharWidth() const
{
    if (items_.count() < 2)
        return false;
    const wyn::ex::UString& type = items_[1];
    if (textBefore(type, wyn::ex::UString(u"(")) != wyn::ex::UString(u"char"))
        return false;
    std::size_t open = type.find(u'('), close = type.find(u')');
    if (open == wyn::ex::UString::npos || close == wyn::ex::UString::npos || close < open)
        return false;
    int64_t width = 0;
    return textToInt64(narrow(type.substr(open + 1, close - open - 1), wyn::ex::Encoding::Default), width) &&
           width >= INT32_MIN && width <= INT32_MAX;
}

uint32_t GeodbCodedValueDomain::attach(com::Ptr<IDomain> domain)
{
    return attachAs(domain, codedDomain_);
}

uint32_t GeodbCodedValueDomain::parseDefinition(com::Ptr<IWorkspaceDomains> target)
{
    if (GeodbDomain::parseDefinition(target) != 0)
        return 1;
    std::size_t count = items_.count();
    // Two items are a name and a type with no codes, which is accepted only for a text type with a
    // width.
    if (count == 2) {
        if (hasCharWidth())
            return 0;
        return logNumberedMessageU(log_, kORXError, kTwoItemDefinitionNotText, name_, definitionText_);
    }
    // Past the name and type, codes and descriptions must pair up: six items hold two pairs, while
    // five would leave a code without its description. A single item is let through.
    if (count % 2 == 1 && count != 1)
        return reportInvalidDefinition();
    return 0;
}

uint32_t GeodbCodedValueDomain::reportInvalidDefinition()
{
    return logNumberedMessageU(log_, kORXError, kCodedDefinitionItemCount, definitionText_);
}

void GeodbCodedValueDomain::getHostTypeText(wyn::ex::UString& text)
{
    std::string inside = quoteItem(narrow(name_, wyn::ex::Encoding::Default));
    // Only character types are spelled out. Quoting aside, the name Colour with type char(10)
    // gives coded_domain(Colour:char(10)), and with type integer just coded_domain(Colour).
    if (items_.count() >= 2 && items_[1].contains(wyn::ex::UString(u"char")))
        inside += ":" + quoteItem(narrow(items_[1], wyn::ex::Encoding::Default));
    text = wyn::ex::UString::lossyFrom("coded_domain(" + inside + ")", wyn::ex::Encoding::Default);
}

void GeodbCodedValueDomain::fillCodeMaps()
{
    codeList_.clear();
    realCodes_.clear();
    LONG count = 0;
    noteComResult(codedDomain_->get_CodeCount(&count), log_);
    wyn::ex::UString fieldType;
    // An unknown field type does not stop the fill; the codes are then converted as ordinary
    // values, not as dates.
    if (getFieldType(fieldType) != 0)
        fieldType.clear();
    bool dates = fieldType == wyn::ex::UString(u"date");
    for (LONG i = 0; i < count; ++i) {
        com::Variant value;
        com::Bstr name;
        noteComResult(codedDomain_->get_Value(i, &value), log_);
        noteComResult(codedDomain_->get_Name(i, name.out()), log_);
        wyn::ex::UString code;
        if (dates) {
            code = variantDateToUString(value);
        } else {
            com::Variant text;
            com::check(VariantChangeType(&text, &value, 0, VT_BSTR));
            code = wyn::ex::UString(com::bstrView(text.bstrVal));
        }
        wyn::ex::UString description(name.view());
        // Floating-point codes are also kept as numbers, because one number has many spellings: a
        // code held as "0.5" is missed by a text lookup of "0.50" but found by its value.
        if (value.vt == VT_R8 || value.vt == VT_R4)
            realCodes_.push_back(
                {value.vt == VT_R8 ? value.dblVal : value.fltVal, value.vt == VT_R4, description});
        descriptions_.emplace(code, description);
        codes_.emplace(description, code);
        // Code first, then description: buildDefinition copies this list as it stands behind the
        // name and type.
        codeList_.append(code);
        codeList_.append(description);
    }
}

uint32_t GeodbCodedValueDomain::lookupDescription(const wyn::ex::UString& code, wyn::ex::UString& description)
{
    // An empty map is taken as not yet filled, so a domain without codes is read again on each
    // call.
    if (descriptions_.empty())
        fillCodeMaps();
    auto it = descriptions_.find(code);
    if (it != descriptions_.end()) {
        description = it->second;
        return 0;
    }
    // The status is 0 even when nothing matches; the description then keeps what the caller put in
    // it.
    if (const wyn::ex::UString* found = realCodeDescription(code))
        description = *found;
    return 0;
}

const wyn::ex::UString* GeodbCodedValueDomain::realCodeDescription(const wyn::ex::UString& code) const
{
    if (realCodes_.empty())
        return nullptr;
    const std::string text = code.toUtf8();
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    // The whole text must be a number: for "1.5m" strtod stops at the m, so the text is not
    // treated as a code.
    if (text.empty() || end != text.c_str() + text.size())
        return nullptr;
    // A single-precision code is compared as a float. 0.1 stored as a float widens to about
    // 0.1000000015, which differs from the double 0.1, yet both narrow to the same float.
    for (const RealCode& real : realCodes_)
        if (real.single ? static_cast<float>(number) == static_cast<float>(real.value) : number == real.value)
            return &real.description;
    return nullptr;
}

bool GeodbCodedValueDomain::isNotCode(const wyn::ex::UString& text)
{
    if (descriptions_.empty())
        fillCodeMaps();
    return descriptions_.find(text) == descriptions_.end();
}

void GeodbCodedValueDomain::codeForDescription(const wyn::ex::UString& description, wyn::ex::UString& code)
{
    if (codes_.empty())
        fillCodeMaps();
    auto it = codes_.find(description);
    // An unknown description leaves the code as the caller passed it.
    if (it != codes_.end())
        code = it->second;
}

uint32_t GeodbCodedValueDomain::buildDefinition(wyn::ex::UString& scratch)
{
    // On success scratch holds the field type text, which becomes the second item below.
    if (const uint32_t status = checkNameAndFieldType(scratch))
        return status;
    fillCodeMaps();
    std::vector<std::string> narrowItems{narrow(name_, wyn::ex::Encoding::Default),
                                         narrow(scratch, wyn::ex::Encoding::Default)};
    for (const wyn::ex::UString& item : codeList_)
        narrowItems.push_back(narrow(item, wyn::ex::Encoding::Default));
    // Puts the name and type in front, so that codeList_ gets the same layout as items_, for
    // example Status, char(10), A, Active.
    wyn::ex::UStringArray withHead{name_, scratch};
    for (const wyn::ex::UString& item : codeList_)
        withHead.append(item);
    codeList_ = withHead;
    setDefinitionFromItems(wyn::ex::UString(u"coded_domain"), narrowItems);
    return 0;
}

// The value must arrive holding the code as text: a type that matches none of the branches, such
// as char(10), leaves it as it is and still returns 0. Dates are recognised by the Esri field
// type, the others by the words of the definition's type item. On failure the value is unchanged.
uint32_t GeodbCodedValueDomain::codeVariant(const wyn::ex::UString& code, int32_t fieldType,
                                            com::Variant& value)
{
    const wyn::ex::UString& type = items_[1];
    com::Variant converted;
    if (fieldType == esriFieldTypeDate) {
        if (parseDateTimeToVariant(log_, code.getLossyConversion(wyn::ex::Encoding::System), converted) != 0)
            return 1;
        value = std::move(converted);
        return 0;
    }
    if (type == wyn::ex::UString(u"boolean")) {
        if (!textToVariantBool(code, converted))
            return logNumberedMessageU(log_, kORXError, kBooleanCodeNotYesNo, code, definitionText_);
        value = std::move(converted);
        return 0;
    }
    std::string text = narrow(code, wyn::ex::Encoding::Default);
    int64_t whole = 0;
    auto badNumber = [&] {
        return logNumberedMessageU(log_, kORXError, kCodeNotANumber, code, definitionText_, type);
    };
    if (type.contains(wyn::ex::UString(u"smallint"))) {
        // The range is tested on the 64-bit number, before the cast: 40000 would otherwise wrap to
        // -25536.
        if (!textToInt64(text, whole) || whole < -32768 || whole > 32767)
            return badNumber();
        value = com::Variant(static_cast<int16_t>(whole));
    } else if (type.contains(wyn::ex::UString(u"integer"))) {
        if (!textToInt64(text, whole) || whole < INT32_MIN || whole > INT32_MAX)
            return badNumber();
        value = com::Variant(static_cast<int32_t>(whole));
    } else if (type.contains(wyn::ex::UString(u"float"))) {
        float number = 0;
        if (!textToFloat(text, number))
            return badNumber();
        value = com::Variant(number);
    } else if (type.contains(wyn::ex::UString(u"double"))) {
        double number = 0;
        if (!textToDouble(text, number))
            return badNumber();
        value = com::Variant(number);
    }
    return 0;
}

uint32_t GeodbCodedValueDomain::createEsriDomain()
{
    createAndName(CLSID_CodedValueDomain, codedDomain_);
    int32_t fieldType = 0;
    if (uint32_t status = putFieldType(fieldType); status != 0)
        return status;
    // Each step takes one pair, the code at i and its description at i + 1. The first failure
    // returns at once and leaves codedDomain_ with the codes added so far.
    for (std::size_t i = 2; i < items_.count(); i += 2) {
        const wyn::ex::UString& code = items_[i];
        // Preset to the code's text, which is what text types hand to AddCode; codeVariant
        // replaces it for dates, booleans and numbers.
        com::Variant value{code.utf16()};
        if (uint32_t status = codeVariant(code, fieldType, value); status != 0)
            return status;
        wyn::ex::UString description = i + 1 < items_.count() ? items_[i + 1] : wyn::ex::UString();
        com::Bstr text(description.utf16());
        HRESULT hr = codedDomain_->AddCode(value, text.get());
        if (FAILED(hr))
            return logNumberedMessageU(log_, kORXError, kDomainCodeRefused, code, description, name_,
                                       items_[1], wyn::ex::UString(hresultText(hr).c_str()),
                                       getComErrorTextU(codedDomain_, IID_ICodedValueDomain));
    }
    return 0;
}

void GeodbCodedValueDomain::logDescription()
{
    wyn::ex::UString list;
    // Runs only over complete pairs: after the name and type, the items 1, Open, 2, Shut are
    // logged as "1:Open,  2:Shut".
    for (std::size_t i = 2; i + 1 < items_.count(); i += 2) {
        if (!list.empty())
            list += wyn::ex::UString(u",  ");
        list += items_[i] + wyn::ex::UString(u":") + items_[i + 1];
    }
    wyn::ex::UString fieldType;
    (void)getFieldType(fieldType);  // an unknown type is logged, and shows as an empty text here
    logNumberedMessageU(log_, kORXInform, kCodedDomainAdded, name_, fieldType, list);
}
