/*
 * Keeps a domain as a definition text and as an Esri domain, and leads from either one to the
 * other. For an existing domain, attach comes first and getDefinitionText has the derived kind
 * build the text when it is first wanted. For a new one, parseDefinition splits the text into
 * items_ and addToWorkspace then creates the Esri domain and adds it to the target. items_, name_
 * and fieldTypeText_ are shared by both paths, so their order and meaning must stay the same for
 * every kind.
 */
#include "dataset/geodbdomain.h"

#include "core/comresult.h"
#include "core/geodbmessages.h"
#include "core/geodbfieldtypes.h"
#include "core/numberedmessages.h"
#include "core/stringutilities.h"
#include "orx/iorxlogfile.h"
#include "wyn/uregex.h"

GeodbDomain::GeodbDomain(IORXLogFile* log) : log_(log) {}

GeodbDomain::GeodbDomain(IORXLogFile* log, wyn::ex::UString definitionText)
    : log_(log), definitionText_(std::move(definitionText))
{
}

GeodbDomain::~GeodbDomain() = default;

void GeodbDomain::setDefinitionText(const wyn::ex::UString& kindWord, const wyn::ex::UString& arguments)
{
    definitionText_ = kindWord + wyn::ex::UString(u"(") + arguments + wyn::ex::UString(u")");
}

std::string GeodbDomain::quoteItem(const std::string& item)
{
    std::string out;
    quoteField(out, item, ':', false, "\"");
    return out;
}

void GeodbDomain::setDefinitionFromItems(const wyn::ex::UString& kindWord,
                                         const std::vector<std::string>& narrowItems)
{
    // The quoting keeps a separator inside an item apart from the real ones: the items a:b and
    // smallint become "a:b":smallint.
    std::string joined;
    joinQuoted(narrowItems, joined, ':', "\"");
    setDefinitionText(kindWord, wyn::ex::UString::lossyFrom(joined, wyn::ex::Encoding::Default));
}

uint32_t GeodbDomain::attach(com::Ptr<IDomain> domain)
{
    esriDomain_ = domain;
    com::Bstr name;
    noteComResult(esriDomain_->get_Name(name.out()), log_);  // a null domain raises E_POINTER here
    name_ = wyn::ex::UString(name.view());
    return 0;
}

// A definition is built only for a domain with a name and a field type;
// scratch receives the field type's host text.
uint32_t GeodbDomain::checkNameAndFieldType(wyn::ex::UString& scratch)
{
    if (name_.empty())
        return logNumberedMessage(log_, kORXError, kDomainWithoutName);
    // The name is checked first because the message about a missing field type quotes it.
    if (getFieldType(scratch) != 0)
        return 1;
    if (scratch.empty())
        return logNumberedMessageU(log_, kORXError, kDomainWithoutFieldType, name_);
    return 0;
}

uint32_t GeodbDomain::parseDefinition(com::Ptr<IWorkspaceDomains> target)
{
    targetDomains_ = target;
    if (!targetDomains_)
        return logNumberedMessage(log_, kORXError, kDomainWithoutWorkspace);
    // For coded_domain(size:char(20):a:Small) the kind word is coded_domain, and the items become
    // size, char(20), a and Small.
    wyn::ex::UString kindWord = textBefore(definitionText_, wyn::ex::UString(u"("));
    wyn::ex::UString arguments = definitionText_;
    wyn::ex::RegexMatch match;
    // The pattern is anchored and cannot run past the first parenthesis, so one inside an item is
    // left alone. A kind word with capitals or digits does not match and stays in the arguments.
    static const wyn::ex::URegex leadingKindWord(wyn::ex::UString(u"^[a-z_]+\\("));
    if (leadingKindWord.find(arguments, &match))
        arguments = arguments.substr(0, match.begin()) + arguments.substr(match.end());
    // Searching from the end finds the outer parenthesis, so the one closing char(20) survives.
    std::size_t closing = std::u16string_view(arguments.utf16()).rfind(u')');
    if (closing != std::u16string_view::npos)
        arguments = arguments.substr(0, closing) + arguments.substr(closing + 1);
    std::vector<std::string> pieces;
    splitQuotedString(arguments.getLossyConversion(wyn::ex::Encoding::Default), pieces, ':');
    items_.clear();
    for (const std::string& piece : pieces)
        items_.append(wyn::ex::UString::lossyFrom(piece, wyn::ex::Encoding::Default));
    // Each kind words its own error for a text without items.
    if (items_.empty())
        return reportInvalidDefinition();
    name_ = items_[0];
    // The items are joined with the quoting rule they were read with, so
    // that an item holding ":" stays one item in the text.
    setDefinitionFromItems(kindWord, pieces);
    return 0;
}

uint32_t GeodbDomain::getFieldType(wyn::ex::UString& text)
{
    // The first answer is kept. Item 1 of a definition takes precedence over the Esri domain,
    // which a newly parsed domain does not have yet.
    if (!fieldTypeText_.empty()) {
        text = fieldTypeText_;
        return 0;
    }
    if (items_.count() >= 2) {
        fieldTypeText_ = items_[1];
    } else {
        esriFieldType code = esriFieldTypeSmallInteger;
        noteComResult(esriDomain_->get_FieldType(&code), log_);
        // Normalizing works on a copy, so a failure leaves both the caller's text and the kept
        // answer unchanged.
        wyn::ex::UString typeText = text;
        if (normalizeAttributeType(log_, typeText, static_cast<int32_t>(code)) != 0)
            return 1;
        fieldTypeText_ = typeText;
    }
    text = fieldTypeText_;
    return 0;
}

uint32_t GeodbDomain::getDefinitionText(wyn::ex::UString& text)
{
    // An empty text means not built yet, so the build runs once. The caller's text serves as its
    // scratch space and may be changed even when the build fails.
    if (definitionText_.empty() && buildDefinition(text) != 0)
        return 1;
    text = definitionText_;
    return 0;
}

// Reduces a definition to what counts when two are compared: char(20) and char(30) both become
// char, so a different width alone does not make domains differ.
wyn::ex::UString GeodbDomain::normalizedDefinition(const wyn::ex::UString& definition)
{
    wyn::ex::UStringArray parts = textInsideParentheses(definition).split(u':');
    if (parts.count() >= 2) {
        wyn::ex::UString& type = parts[1];
        if (type.contains(wyn::ex::UString(u"char"))) {
            type = wyn::ex::UString(u"char");
        } else if (type == wyn::ex::UString(u"boolean")) {
            type = wyn::ex::UString(u"smallint");
            // From index 2 on, codes and descriptions alternate, so a step of 2 touches only the
            // codes at 2, 4 and so on. True becomes -1, the value of VARIANT_TRUE, which lets a
            // boolean domain equal a smallint domain with codes -1 and 0. A code that is not a
            // boolean text stays as written.
            for (std::size_t i = 2; i < parts.count(); i += 2) {
                VARIANT value;
                VariantInit(&value);
                if (textToVariantBool(parts[i], value))
                    parts[i] = wyn::ex::UString(value.boolVal ? u"-1" : u"0");
            }
        } else {
            // The first word found replaces the whole type, dropping anything around it; a type
            // with none of these words is compared as written.
            for (const char16_t* word : {u"smallint", u"integer", u"float", u"double"}) {
                if (type.contains(wyn::ex::UString(word))) {
                    type = wyn::ex::UString(word);
                    break;
                }
            }
        }
    }
    return parts.join(wyn::ex::UString(u":"));
}

uint32_t GeodbDomain::matchesDefinition(const wyn::ex::UString& otherDefinition, bool& same)
{
    same = false;
    // Uses the text as it stands and does not build it, so for an attached domain
    // getDefinitionText has to run first. The status is 0 on every path; the answer is in same.
    if (definitionText_ == otherDefinition) {
        same = true;
        return 0;
    }
    // Without a type item there is no basis for a looser comparison, so only identical texts
    // match.
    if (items_.count() < 2)
        return 0;
    const wyn::ex::UString& type = items_[1];
    bool comparable = type.contains(wyn::ex::UString(u"char")) || type == wyn::ex::UString(u"boolean");
    for (const char16_t* word : {u"smallint", u"integer", u"double", u"float"})
        comparable = comparable || type.contains(wyn::ex::UString(word));
    if (!comparable)
        return 0;  // a date domain matches only an identical text
    wyn::ex::UString paren(u"(");
    // The normalized form lacks the kind word, so it is compared here; otherwise a range and a
    // coded-value domain with the same items would match.
    if (textBefore(definitionText_, paren) != textBefore(otherDefinition, paren))
        return 0;
    same = normalizedDefinition(definitionText_) == normalizedDefinition(otherDefinition);
    return 0;
}

uint32_t GeodbDomain::addToWorkspace()
{
    // The derived kind fills esriDomain_ here; the target comes from parseDefinition, which must
    // have run before.
    if (createEsriDomain() != 0)
        return 1;
    LONG domainId = 0;
    HRESULT hr = targetDomains_->AddDomain(esriDomain_, &domainId);  // no target raises E_POINTER
    if (SUCCEEDED(hr)) {
        logDescription();
        return 0;
    }
    // The result code is logged as a signed decimal number: E_FAIL, 0x80004005, appears as
    // -2147467259.
    return logNumberedMessageU(log_, kORXError, kDomainRefused, name_,
                               wyn::ex::UString(std::to_string(static_cast<int32_t>(hr)).c_str()),
                               getComErrorTextU(esriDomain_, IID_IDomain));
}

uint32_t GeodbDomain::putFieldType(int32_t& fieldType)
{
    wyn::ex::UString type = items_.count() >= 2 ? items_[1] : wyn::ex::UString();
    // The log is silenced around the lookup so that an unknown type gives a single message, the
    // one below that also quotes the definition.
    if (log_)
        log_->setSilent(true);
    uint32_t status = fieldTypeFromAttributeType(log_, type, fieldType);
    if (log_)
        log_->setSilent(false);
    if (status != 0)
        return logNumberedMessageU(log_, kORXError, kDomainFieldTypeUnknown, type, definitionText_);
    // Needs the Esri domain to exist already, as createAndName leaves it. The code also goes back
    // to the caller through fieldType.
    noteComResult(esriDomain_->put_FieldType(static_cast<esriFieldType>(fieldType)), log_);
    return 0;
}
