// The writing side of GeodbTable: creating a table from a feature type's
// definition, its subtypes, opening an existing table for writing, and the
// insert and update cursors.
#include "dataset/geodbtable.h"
#include "dataset/geodbglobalids.h"

#include "core/comresult.h"
#include "dataset/geodbdomain.h"
#include "dataset/geodbesriobjects.h"
#include "dataset/geodbinsertcursor.h"
#include "dataset/geodbupdatecursor.h"

#include "core/geodbmessages.h"
#include "core/geodbfieldtypes.h"
#include "core/geodbformattypes.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/smallstrings.h"
#include "core/stringutilities.h"
#include "core/superstring.h"
#include "core/writersettings.h"

#include "arcobjects/esrisystem.h"
#include "arcobjects/fdoerrors.h"
#include "arcobjects/geodatabase.h"
#include "com/apartment.h"
#include "orx/iorxfeature.h"
#include "orx/iorxlogfile.h"

#include <regex>

namespace {

// A schema attribute whose name ends in this holds the alias of the field named by the rest, so
// "width_alias" gives the alias of "width".
constexpr const char* kAliasSuffix = "_alias";

// Tests just the text before "(", so "subtype(Road:Street)" gives true with byCodes false, and
// "subtype_codes(10:Road)" gives true with byCodes true. byCodes is written on every call, also
// when the answer is false.
bool isSubtypeKeyword(const std::string& typeText, bool& byCodes)
{
    const std::string keyword = textBefore(typeText, "(");
    byCodes = keyword == "subtype_codes";
    return byCodes || keyword == "subtype";
}

// Tells a real setting from an empty one: a value that is empty or made up of double quotes alone
// counts as not given.
bool hasNonQuoteCharacter(const std::string& value)
{
    return value.find_first_not_of('"') != std::string::npos;
}

}  // namespace

// Cuts a domain type text such as coded_domain(Roads:char(20)) into the
// domain name and the field type text.
void splitDomainFieldType(const wyn::ex::UString& typeText, wyn::ex::UString& domainName,
                          wyn::ex::UString& fieldType)
{
    // Both results are emptied first, so a part that is missing from the text comes back empty
    // instead of keeping what the caller had there.
    domainName = wyn::ex::UString();
    fieldType = wyn::ex::UString();
    std::string copy = narrow(typeText, wyn::ex::Encoding::Default);
    std::smatch match;
    // Removes the leading keyword with its bracket: coded_domain(Roads:char(20)) becomes
    // Roads:char(20)). The keyword may hold just lower-case letters and underscores; other text is
    // left whole.
    static const std::regex kLeading("^[a-z_]+\\(");
    if (std::regex_search(copy, match, kLeading))
        copy.erase(static_cast<size_t>(match.position(0)), static_cast<size_t>(match.length(0)));
    // The last bracket closes the keyword removed above, so it alone goes. Roads:char(20)) becomes
    // Roads:char(20), and the bracket of the field type stays.
    if (const size_t close = copy.rfind(')'); close != std::string::npos)
        copy.erase(close, 1);
    std::vector<std::string> parts;
    splitString(copy, parts, ':');
    if (!parts.empty())
        domainName = wyn::ex::UString(parts[0].c_str());
    // A domain name without a type leaves fieldType empty, which applyDomainFieldType takes as the
    // sign to ask the domain itself for the type.
    if (parts.size() == 2)
        fieldType = wyn::ex::UString(parts[1].c_str());
}

// Builds the field list, creates the table from it and leaves the rest to afterCreate, because
// subtypes and the alias can be set only on a table that exists. defineForWriting must have stored
// the workspace before this runs; a null workspace throws instead of returning a status.
uint32_t GeodbTable::create()
{
    logNumberedMessage(log_, kORXInform, kTableCreationStarts,
                       narrow(formatDisplayName_, wyn::ex::Encoding::Default), tableName_.str());
    if (createFieldList())
        return 1;
    com::Ptr<IUID> clsid = makeEsriObject<IUID>(CLSID_UID);
    noteComResult(clsid->put_Value(com::Variant(wyn::ex::UString(kObjectClassClsid).utf16())),
                  log_);  // a valid identifier text
    const ORXObsoleteStringImp keyword = getConfigurationKeyword();
    if (!workspace_)
        throw com::ComError(E_POINTER, nullptr);
    // Emptied before its address is handed over, so that a failed creation does not leave an
    // earlier table in the member.
    table_ = nullptr;
    const HRESULT hr =
        workspace_->CreateTable(SuperString(tableName_.str()).bstr(), com::Ptr<IFields>(fieldsEdit_), clsid,
                                nullptr, SuperString(keyword.str()).bstr(), &table_);
    if (SUCCEEDED(hr))
        return afterCreate();
    // Two results have messages of their own, for a table that already exists and for a refused
    // name. Other failures fall through to the general message, which adds the error text of the
    // workspace.
    if (hr == fdo::E_TABLE_ALREADY_EXISTS)
        return logNumberedMessage(log_, kORXError, kDatasetExists, "table", tableName_.str());
    if (hr == fdo::E_INVALID_TABLE_NAME)
        return logNumberedMessage(log_, kORXError, kTableNameRefused, tableName_.str(), hresultText(hr));
    return logNumberedMessage(log_, kORXError, kDatasetNotCreated, "table", tableName_.str(), hresultText(hr),
                              getComErrorText(workspace_, IFeatureWorkspace::iid));
}

// Starts a fresh list on each call, so fields of an earlier attempt are not carried over. The
// object ID goes in first; without a definition it is the only field of the table.
uint32_t GeodbTable::createFieldList()
{
    fieldsEdit_ = makeEsriObject<IFieldsEdit>(CLSID_Fields);
    if (addSystemFields())
        return 1;
    if (definition_ && addAttributeFields())
        return 1;
    return 0;
}

uint32_t GeodbTable::addSystemFields()
{
    return addObjectIdField();
}

// The defaults hold unless lookupParameter writes a setting over them, and without a settings
// dictionary they are used as they stand. Name and alias are looked up separately, so a setting
// may change one and leave the other.
com::Ptr<IFieldEdit> GeodbTable::makeSystemField(esriFieldType type, const char* nameParameter,
                                                 const char* defaultName, const char* aliasParameter,
                                                 const char* defaultAlias)
{
    com::Ptr<IFieldEdit> field = makeEsriObject<IFieldEdit>(CLSID_Field);
    if (!field)
        throw com::ComError(E_POINTER, nullptr);
    std::string name = defaultName;
    std::string alias = defaultAlias;
    if (settingsDictionary_) {
        lookupParameter(*settingsDictionary_, nameParameter, name);
        lookupParameter(*settingsDictionary_, aliasParameter, alias);
    }
    (void)field->put_Type(type);  // results are not examined: AddField refuses a bad field
    (void)field->put_Name(SuperString(name).bstr());
    (void)field->put_AliasName(SuperString(alias).bstr());
    return field;
}

uint32_t GeodbTable::addObjectIdField()
{
    return addField(com::Ptr<IField>(makeSystemField(esriFieldTypeOID, "GEODB_OBJECT_ID_NAME", "Object_ID",
                                                     "GEODB_OBJECT_ID_ALIAS", "Object ID")));
}

// Turns each attribute of the definition into a field, in the order of the definition. Element 0
// is the name and element 1 the type text, which is empty when the attribute has one element. The
// first failure ends the run.
uint32_t GeodbTable::addAttributeFields()
{
    std::vector<std::string> seen;
    for (const auto& attribute : *definition_) {
        const std::string name = std::string(attribute->getElementText(0));
        std::string typeText =
            attribute->count() > 1 ? std::string(attribute->getElementText(1)) : std::string();
        // A repeated name is only reported here. The field still goes on to addField, and if the
        // list refuses it, the creation ends there.
        const auto earlier = std::find_if(seen.begin(), seen.end(),
                                          [&](const std::string& s) { return equalsIgnoreCaseKey(s, name); });
        if (earlier != seen.end())
            logNumberedMessage(log_, kORXWarning, kAttributeNameRepeated, *earlier, name, tableName_.str());
        else
            seen.push_back(name);
        bool isSubtype = false;
        // Has to come before the field is built, since a text such as subtype(Road:Street) lists
        // subtypes and is not a column type. The call fills the subtype maps that createSubtypes
        // reads once the table exists.
        if (defineSubtypeAttribute(typeText, isSubtype))
            return 1;
        if (isSubtype) {
            // The column stores the subtype codes, so its type becomes integer. The name is kept
            // because createSubtypes must tell the table which field holds the codes.
            typeText = "integer";
            subtypeFieldName_ = name;
        }
        com::Ptr<IFieldEdit> field;
        if (buildAttributeField(wyn::ex::UString::lossyFrom(name, wyn::ex::Encoding::System),
                                wyn::ex::UString(typeText, wyn::ex::Encoding::Escaped), field))
            return 1;
        if (addField(com::Ptr<IField>(field)))
            return 1;
    }
    return 0;
}

// Makes the field, then sets name, alias and type. A domain type takes the longer way through
// applyDomainFieldType, which comes back to applyFieldType for the type itself.
uint32_t GeodbTable::buildAttributeField(const wyn::ex::UString& name, const wyn::ex::UString& typeText,
                                         com::Ptr<IFieldEdit>& field)
{
    field = makeEsriObject<IFieldEdit>(CLSID_Field);
    if (!field)
        throw com::ComError(E_POINTER, nullptr);
    (void)field->put_Name(com::Bstr(name.utf16()).get());
    // The aliases are collected by defineForWriting under the attribute name without its suffix,
    // so that method must run before the fields are built. A field without an entry gets no alias
    // here.
    if (const std::string* alias = fieldAliases_.lookup(narrow(name, wyn::ex::Encoding::Default)))
        (void)field->put_AliasName(SuperString(*alias).bstr());
    if (isDomainType(typeText))
        return applyDomainFieldType(field, name, typeText);
    return applyFieldType(field, typeText, name);
}

// A refused field is an error that stops the caller, unlike in addFields, which carries on with
// the next one.
uint32_t GeodbTable::addField(com::Ptr<IField> field)
{
    if (!fieldsEdit_)
        throw com::ComError(E_POINTER, nullptr);
    const HRESULT hr = fieldsEdit_->AddField(field);
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kFieldRefused, "table/feature class", tableName_.str(),
                                  hresultText(hr), getComErrorText(fieldsEdit_, IFieldsEdit::iid));
    return 0;
}

uint32_t GeodbTable::addFields(com::Ptr<IFields> fields)
{
    if (!fields || !fieldsEdit_)
        throw com::ComError(E_POINTER, nullptr);
    // Stays 0 if the count can't be read, in which case the loop adds nothing.
    LONG count = 0;
    (void)fields->get_FieldCount(&count);
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IField> field;
        (void)fields->get_Field(i, &field);
        (void)fieldsEdit_->AddField(field);  // the list decides; a refused field is left out
    }
    return 0;
}

// Checks one key column against the opened table and appends its type text to updateKeys. The
// caller has pushed the column name just before, so the list holds name and type in turn, and
// buildKeyColumnClause of the update cursor reads it in steps of two. Pushing one without the
// other would shift all later pairs. The source parameter only tells the messages where the name
// came from.
uint32_t GeodbTable::checkUpdateKeyColumn(const std::string& column, const std::string& source)
{
    if (!table_)
        throw com::ComError(E_POINTER, nullptr);
    com::Ptr<IFields> fields;
    (void)table_->get_Fields(&fields);
    if (!fields)
        throw com::ComError(E_POINTER, nullptr);
    LONG index = -1;
    const HRESULT hr = fields->FindField(SuperString(column).bstr(), &index);
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kUpdateKeyLookupFailed, hresultText(hr),
                                  getComErrorText(fields, IFields::iid));
    // FindField reports an unknown column by the index -1 and not by a failed result, so both have
    // to be tested.
    if (index == -1)
        return logNumberedMessage(log_, kORXError, kUpdateKeyMissing, column, source, tableName_.str());
    com::Ptr<IField> field;
    (void)fields->get_Field(index, &field);
    // The preset makes a column whose type can't be read count as text.
    esriFieldType type = esriFieldTypeString;
    (void)field->get_Type(&type);
    // The keys end up in comparisons such as NAME = value, and a geometry has no such literal.
    if (type == esriFieldTypeGeometry)
        return logNumberedMessage(log_, kORXError, kUpdateKeyIsGeometry, source, tableName_.str());
    wyn::ex::UString typeText;
    if (normalizeAttributeType(log_, typeText, type))
        return 1;
    description_.updateKeys.push_back(narrow(typeText, wyn::ex::Encoding::Default));
    return 0;
}

// Does nothing unless the global IDs are to be preserved. The counterpart is
// GeodbUpdateCursor::finish, which registers them again under the same condition.
uint32_t GeodbTable::unregisterForGlobalIds()
{
    if (!preservesGlobalIds(writerSettings_))
        return 0;
    return unregisterGlobalIds(log_, table_, tableName_.str(), *writerSettings_);
}

// Subtypes.

void GeodbTable::parseSubtypeList(const std::string& typeText, std::vector<std::string>& entries)
{
    // The entries stay untouched when the text is no subtype list, so callers pass an empty vector
    // and test it for empty afterwards.
    bool byCodes = false;
    if (!isSubtypeKeyword(typeText, byCodes))
        return;
    std::string decoded;
    // Decoding comes before splitting, so a colon that the decoding brings out separates entries
    // too. subtype_codes(10:Road:20:Street) gives the four entries 10, Road, 20 and Street.
    wwjdDecode(decoded, textInsideParentheses(typeText), wyn::ex::Encoding::System);
    splitString(decoded, entries, ':');
}

// The return value and isSubtype answer different questions. An ordinary attribute returns 0 with
// isSubtype false, a good subtype list returns 0 with isSubtype true, and a non-zero return ends
// the creation.
uint32_t GeodbTable::defineSubtypeAttribute(const std::string& typeText, bool& isSubtype)
{
    isSubtype = true;
    bool byCodes = false;
    if (!isSubtypeKeyword(typeText, byCodes)) {
        isSubtype = false;
        return 0;
    }
    // A table has one subtype field. Codes already in the map mean that an earlier attribute
    // defined it, so a second list is refused.
    if (!subtypeCodes_->empty()) {
        isSubtype = false;
        logNumberedMessage(log_, kORXError, kSecondSubtypeAttribute, tableName_.str());
        return 1;
    }
    std::vector<std::string> entries;
    parseSubtypeList(typeText, entries);
    if (entries.empty()) {
        isSubtype = false;
        logNumberedMessage(log_, kORXError, kSubtypeListEmpty, tableName_.str());
        return 1;
    }
    if (byCodes)
        return defineSubtypesByCode(entries);
    defineSubtypesByName(entries);
    return 0;
}

// Numbers the names from 0 in list order and makes 0, the first name, the default. A repeated name
// uses up no code: Road:Street:Road:Path gives Road 0, Street 1 and Path 2.
void GeodbTable::defineSubtypesByName(const std::vector<std::string>& names)
{
    defaultSubtypeCode_ = 0;
    int32_t code = 0;
    for (const std::string& name : names) {
        if (subtypeNames_->contains(name)) {
            logNumberedMessage(log_, kORXWarning, kSubtypeNameRepeated, name, tableName_.str());
            continue;
        }
        // The two maps mirror each other, code to name and name to code, and have to be changed
        // together.
        subtypeCodes_->set(static_cast<uint32_t>(code), name);
        subtypeNames_->set(name, code);
        ++code;
    }
}

// Reads the entries as pairs of code and name, so an odd count is refused before anything is
// stored. Unlike in defineSubtypesByName, a repeated name is an error here, because the list would
// give one name two codes.
uint32_t GeodbTable::defineSubtypesByCode(const std::vector<std::string>& entries)
{
    if (entries.size() % 2)
        return logNumberedMessage(log_, kORXError, kSubtypeListOdd, tableName_.str());
    subtypeCodes_->clear();
    subtypeNames_->clear();
    for (size_t i = 0; i + 1 < entries.size(); i += 2) {
        const std::string& codeText = entries[i];
        const std::string& name = entries[i + 1];
        if (subtypeNames_->contains(name))
            return logNumberedMessage(log_, kORXError, kSubtypeNameRepeated, name, tableName_.str());
        int32_t code = 0;
        if (!textToInt(codeText.c_str(), code))
            return logNumberedMessage(log_, kORXError, kSubtypeCodeNotANumber, codeText, tableName_.str());
        // The first name given for a code stays. In 10:Road:10:Street the second pair enters
        // neither map, so the maps keep matching each other. The cast stores a negative code as a
        // large key, -1 as 4294967295, and createSubtypes turns it back.
        if (!subtypeCodes_->contains(static_cast<uint32_t>(code))) {
            subtypeCodes_->set(static_cast<uint32_t>(code), name);
            subtypeNames_->set(name, code);
        }
        // The first pair names the default subtype, whatever the size of its code:
        // 20:Street:10:Road makes 20 the default.
        if (i == 0)
            defaultSubtypeCode_ = code;
    }
    return 0;
}

// Writes the collected subtypes to the new table. The field name goes first, then the codes, and
// the default last, since it must be one of the codes already added. A table without subtypes
// returns at once.
uint32_t GeodbTable::createSubtypes()
{
    if (subtypeCodes_->empty())
        return 0;
    com::Ptr<ISubtypes> subtypes(table_);
    if (!subtypes)
        throw com::ComError(E_POINTER, nullptr);
    (void)subtypes->put_SubtypeFieldName(
        SuperString(subtypeFieldName_).bstr());  // AddSubtype refuses without it
    std::string summary;
    uint32_t status = 0;
    subtypeCodes_->forEach([&](const uint32_t& key, const std::string& name) {
        // forEach is not ended from inside the callback, so after a failure the remaining calls
        // return here without touching the table.
        if (status)
            return;
        // Undoes the unsigned key: 4294967295 becomes -1 again.
        const LONG code = static_cast<int32_t>(key);
        const HRESULT hr = subtypes->AddSubtype(code, SuperString(name).bstr());
        if (FAILED(hr)) {
            status = logNumberedMessage(log_, kORXError, kSubtypesRefused, "table", tableName_.str(),
                                        hresultText(hr), getComErrorText(subtypes, ISubtypes::iid));
            return;
        }
        summary += int64ToString(code) + ":" + name + ",  ";
    });
    if (status)
        return status;
    // Cuts the separator of three characters after the last entry, so "0:Road,  1:Street,  " is
    // logged as "0:Road,  1:Street". The size test keeps the subtraction from wrapping round.
    summary.erase(summary.size() >= 3 ? summary.size() - 3 : 0);
    (void)subtypes->put_DefaultSubtypeCode(defaultSubtypeCode_);  // every code added exists
    logNumberedMessage(log_, kORXInform, kSubtypesAdded, subtypeFieldName_, tableName_.str(), summary,
                       int64ToString(defaultSubtypeCode_));
    return 0;
}

// Loads the subtypes of an opened table into the same maps and members that a definition fills for
// a new one. A table that doesn't offer ISubtypes has nothing to read and counts as success.
uint32_t GeodbTable::readExistingSubtypes()
{
    com::Ptr<ISubtypes> subtypes(table_);
    if (!subtypes)
        return 0;
    auto refused = [&](HRESULT hr) {
        return logNumberedMessage(log_, kORXError, kSubtypesRefused, "table/feature class", tableName_.str(),
                                  hresultText(hr), getComErrorText(subtypes, ISubtypes::iid));
    };
    com::Ptr<IEnumSubtype> list;
    HRESULT hr = subtypes->get_Subtypes(&list);
    if (FAILED(hr))
        return refused(hr);
    for (;;) {
        LONG code = 0;
        com::Bstr name;
        if (list->Next(&code, name.out()) != S_OK)
            break;
        const std::string text = SuperString(name.get()).stdString();
        // Entries already in a map are kept, so what the table reports fills gaps and replaces
        // nothing.
        if (!subtypeCodes_->contains(static_cast<uint32_t>(code)))
            subtypeCodes_->set(static_cast<uint32_t>(code), text);
        if (!subtypeNames_->contains(text))
            subtypeNames_->set(text, code);
    }
    com::Bstr fieldName;
    (void)subtypes->get_SubtypeFieldName(fieldName.out());
    subtypeFieldName_ = SuperString(fieldName.get()).stdString();
    LONG defaultCode = 0;
    if (FAILED(hr = subtypes->get_DefaultSubtypeCode(&defaultCode)))
        return refused(hr);
    defaultSubtypeCode_ = defaultCode;
    com::Variant value;
    if (FAILED(hr = subtypes->get_DefaultValue(defaultCode, fieldName.get(), &value)))
        return refused(hr);
    return 0;
}

// Compares the subtype lists of the definition with those of the opened table. A difference only
// leads to a warning and the table's own subtypes stay as they are; a non-zero return means that
// they could not be read.
uint32_t GeodbTable::checkSubtypeDefinitions()
{
    bool matches = true;
    bool any = false;
    for (const auto& attribute : *definition_) {
        const std::string typeText =
            attribute->count() > 1 ? std::string(attribute->getElementText(1)) : std::string();
        bool byCodes = false;
        if (!isSubtypeKeyword(typeText, byCodes))
            continue;
        any = true;
        if (uint32_t status =
                matchExistingSubtypes(std::string(attribute->getElementText(0)), typeText, matches))
            return status;
    }
    // The key of table name and message number is kept in the writer settings, so the warning
    // appears once for a table and not again for each later opening that shares these settings.
    if (any && !matches && writerSettings_)
        logNumberedMessageOnce(writerSettings_->reportedWarnings,
                               onceKey(tableName_.str(), kSubtypesDoNotMatch), log_, kORXWarning,
                               kSubtypesDoNotMatch, tableName_.str());
    return 0;
}

// Answers through matches, which starts as false. An early return of 0 therefore means "different"
// and not "failed"; only subtypes that can't be listed give a non-zero status.
uint32_t GeodbTable::matchExistingSubtypes(const std::string& name, const std::string& typeText,
                                           bool& matches)
{
    matches = false;
    std::vector<std::string> entries;
    parseSubtypeList(typeText, entries);
    if (entries.empty()) {
        logNumberedMessage(log_, kORXWarning, kSubtypeListEmpty, tableName_.str());
        return 0;
    }
    (void)checkHasSubtypes();
    if (!hasSubtypes_)
        return 0;
    com::Ptr<ISubtypes> subtypes(table_);
    if (!subtypes)
        return 0;
    com::Bstr fieldName;
    // The subtype field must be the attribute being checked. The names are compared exactly, and
    // the test is passed over when the table doesn't give its field name.
    if (subtypes->get_SubtypeFieldName(fieldName.out()) == S_OK &&
        SuperString(fieldName.get()).stdString() != name)
        return 0;
    std::vector<std::string> codes, names;
    if (uint32_t status = readSubtypeLists(subtypes, codes, names))
        return status;
    LONG defaultCode = 0;
    if (FAILED(subtypes->get_DefaultSubtypeCode(&defaultCode)))
        return 0;
    bool byCodes = false;
    isSubtypeKeyword(typeText, byCodes);
    if (!byCodes) {
        // A list of names says nothing about codes, so it matches when the count is equal, each
        // existing name is listed and the first listed name is the table's default. With 0:Road,
        // 1:Street and default 0, subtype(Road:Street) matches, but subtype(Street:Road) doesn't,
        // because Street has code 1.
        if (entries.size() != names.size())
            return 0;
        for (const std::string& existing : names)
            if (std::find(entries.begin(), entries.end(), existing) == entries.end())
                return 0;
        // Takes the code the table uses for the first listed name, to be compared with the default
        // code below.
        std::optional<std::string> candidate;
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == entries[0])
                candidate = codes[i];
        if (!candidate) {
            logNumberedMessage(log_, kORXWarning, kDefaultSubtypeNotFound, tableName_.str());
            return 0;
        }
        if (*candidate == int64ToString(defaultCode))
            matches = true;
        return 0;
    }
    // Here the entries are pairs, so two existing subtypes need four entries.
    if (entries.size() != 2 * names.size())
        return 0;
    std::vector<std::string> joined;
    // Code and name are joined into one text so that a pair is found by a single search. The codes
    // compare as text: an entry written 010 with Road gives 010Road and doesn't equal 10Road.
    for (size_t i = 0; i < names.size(); ++i)
        joined.push_back(codes[i] + names[i]);
    for (size_t i = 0; i + 1 < entries.size(); i += 2)
        if (std::find(joined.begin(), joined.end(), entries[i] + entries[i + 1]) == joined.end())
            return 0;
    // As in defineSubtypesByCode, the first code of the list stands for the default and must equal
    // the one in the table.
    int32_t first = 0;
    if (textToInt(entries[0].c_str(), first) && first == defaultCode)
        matches = true;
    return 0;
}

// Fills two parallel lists, where codes[i] belongs to names[i]. The codes are returned as text
// because the definition they are compared with is text too.
uint32_t GeodbTable::readSubtypeLists(com::Ptr<ISubtypes> subtypes, std::vector<std::string>& codes,
                                      std::vector<std::string>& names)
{
    com::Ptr<IEnumSubtype> list;
    const HRESULT hr = subtypes->get_Subtypes(&list);
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kSubtypesRefused, "table/feature class", tableName_.str(),
                                  hresultText(hr), getComErrorText(subtypes, ISubtypes::iid));
    for (;;) {
        LONG code = 0;
        com::Bstr name;
        if (list->Next(&code, name.out()) != S_OK)
            break;
        codes.push_back(int64ToString(code));
        names.push_back(SuperString(name.get()).stdString());
    }
    return 0;
}

// Writing set-up.

uint32_t GeodbTable::initializeForWriting(com::Ptr<IDataset> dataset)
{
    // Opening comes first because the later steps work on table_, and checkUpdateKeyColumn throws
    // without it.
    if (open(dataset))
        return 1;
    const uint32_t operation = writerSettings_ ? writerSettings_->currentFeatureOperation : kOperationInsert;
    // An insert selects no existing rows and so needs no key columns. Without writer settings the
    // operation counts as an insert.
    if (operation != kOperationInsert && readUpdateKeys())
        return 1;
    if (uint32_t status = checkHasSubtypes())
        return status;
    if (hasSubtypes_)
        if (uint32_t status = readExistingSubtypes())
            return status;
    // Runs after the table itself has been examined and can only warn about differing subtypes, so
    // writing goes on with the subtypes the table has.
    if (definition_ && checkSubtypeDefinitions())
        return 1;
    // Deleting rows writes no global ID values, so the table is not unregistered for it.
    if (operation != kOperationDelete)
        return unregisterForGlobalIds();
    return 0;
}

// Collects the key columns that choose the rows to change. A writer mode record decides alone when
// there is one, even if it lists no columns; otherwise the first of the two parameters with a
// usable value is taken and the other is ignored.
uint32_t GeodbTable::readUpdateKeys()
{
    if (!settingsDictionary_)
        return 0;
    WriterModeRecord record;
    if (writerSettings_ && lookupWriterModeRecord(*writerSettings_, tableName_.data(), record)) {
        for (const std::string& column : record.matchColumns) {
            // The name must go in before the check, which appends the type. For "ID,NAME" the list
            // becomes ID, its type, NAME, its type.
            description_.updateKeys.push_back(column);
            if (checkUpdateKeyColumn(column, "orx_match_columns"))
                return 1;
        }
        return 0;
    }
    for (const char* key : {"GEODB_UPDATE_KEY_COLUMNS", "GEODB_UPDATE_FIELDS"}) {
        std::string value;
        // A parameter holding nothing but quotes counts as absent, so the next one gets its turn.
        if (!lookupParameter(*settingsDictionary_, key, value) || !hasNonQuoteCharacter(value))
            continue;
        std::vector<std::string_view> tokens;
        splitTokens(value, ",", tokens);
        for (std::string_view token : tokens) {
            description_.updateKeys.emplace_back(token);
            if (checkUpdateKeyColumn(std::string(token), key))
                return 1;
        }
        return 0;
    }
    return 0;
}

// Stores what create needs later: the workspace, the alias of the table and the aliases of its
// fields. It has to run before create.
uint32_t GeodbTable::defineForWriting(IORXFeature& schema, com::Ptr<IUnknown> workspace)
{
    workspace_ = workspace;
    const uint32_t operation = writerSettings_ ? writerSettings_->currentFeatureOperation : kOperationInsert;
    if (settingsDictionary_ && operation != kOperationInsert) {
        for (const char* key : {"GEODB_UPDATE_KEY_COLUMNS", "GEODB_UPDATE_FIELDS"}) {
            std::string value;
            if (lookupParameter(*settingsDictionary_, key, value)) {
                // Key columns pick existing rows, and a table yet to be created has none, so an
                // update or delete that names them is refused here.
                if (hasNonQuoteCharacter(value))
                    return logNumberedMessage(log_, kORXError, kUpdateKeysForNewTable, tableName_.str());
                break;
            }
        }
    }
    schema.getAttribute("geodb_feature_class_alias", classAliasName_);
    ORXObsoleteStringArrayImp names;
    schema.getAttributeNames(names);
    const size_t suffix = std::char_traits<char>::length(kAliasSuffix);
    for (uint32_t i = 0; i < names.count(); ++i) {
        const std::string name = std::string(names.getElementText(i));
        // The length is tested first because subtracting the suffix from a shorter name would wrap
        // round. For "width_alias", 11 characters less 6 gives position 5, where the suffix
        // starts, and "width" becomes the key.
        if (name.size() < suffix || name.compare(name.size() - suffix, suffix, kAliasSuffix) != 0)
            continue;
        ORXObsoleteStringImp value;
        schema.getAttribute(name.c_str(), value);
        fieldAliases_.set(name.substr(0, name.size() - suffix), value.str());
    }
    return 0;
}

// Finishes a table that has just been created. class_ has to be set before applyAliasName, which
// asks it for the schema interface, and created_ is later passed on to the insert cursor.
uint32_t GeodbTable::afterCreate()
{
    created_ = 1;
    class_ = table_;
    if (uint32_t status = createSubtypes())
        return status;
    if (uint32_t status = applyAliasName())
        return status;
    return unregisterForGlobalIds();
}

uint32_t GeodbTable::applyAliasName()
{
    if (classAliasName_.empty())
        return 0;
    // The conversion asks the class for another interface, and a null result means it has none.
    // That throws, whereas a refused alias is logged and returned.
    com::Ptr<IClassSchemaEdit> edit(class_);
    if (!edit)
        throw com::ComError(E_POINTER, nullptr);
    const HRESULT hr = edit->AlterAliasName(SuperString(classAliasName_.str()).bstr());
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kClassAliasRefused,
                                  narrow(formatDisplayName_, wyn::ex::Encoding::Default), tableName_.str(),
                                  classAliasName_.str(), hresultText(hr),
                                  getComErrorText(edit, IClassSchemaEdit::iid));
    return 0;
}

// Gives the field the type and then the domain itself. It needs the domains already loaded into
// the writer settings and fails without them.
uint32_t GeodbTable::applyDomainFieldType(com::Ptr<IFieldEdit> field, const wyn::ex::UString& fieldName,
                                          const wyn::ex::UString& typeText)
{
    if (!writerSettings_ || !writerSettings_->domainsLoaded)
        return 1;
    wyn::ex::UString domainName, fieldType;
    splitDomainFieldType(typeText, domainName, fieldType);
    const auto found = writerSettings_->domains.find(domainName);
    if (found == writerSettings_->domains.end() || !found->second)
        return 0;
    // The type text named a domain but no field type. char(254) is the starting value handed to
    // getFieldType, which can replace it with the type of the domain.
    if (fieldType.empty()) {
        fieldType = wyn::ex::UString("char(254)");
        if (found->second->getFieldType(fieldType))
            return 1;
    }
    if (applyFieldType(field, fieldType, fieldName))
        return 1;
    // An entry that is not a GeodbDomain gives null here, and the field then keeps its type and
    // gets no domain.
    auto* domain = dynamic_cast<GeodbDomain*>(found->second.get());
    const HRESULT hr = field->putref_Domain(domain ? domain->esriDomain() : nullptr);
    if (FAILED(hr))
        return logNumberedMessageU(log_, kORXError, kFieldDomainRefused, fieldName, tableName_.str().c_str(),
                                   hresultText(hr).c_str(), getComErrorTextU(fieldsEdit_, IFieldsEdit::iid));
    return 0;
}

// Turns the type text into a type code plus width and decimals, and sets those the type has. A
// string takes the width as its length. A double with width 10 and 3 decimals gets precision 10
// and scale 3, and other types with a given width get the precision alone.
uint32_t GeodbTable::applyFieldType(com::Ptr<IFieldEdit> field, const wyn::ex::UString& typeText,
                                    const wyn::ex::UString& fieldName)
{
    int32_t fieldType = 0;
    if (uint32_t status = fieldTypeFromAttributeType(log_, typeText, fieldType))
        return status;
    int32_t width = 0, decimals = 0;
    bool given = false;
    if (parseAttributeType(log_, narrow(typeText, wyn::ex::Encoding::Default), width, decimals, given,
                           fieldType, tableName_.str(), narrow(fieldName, wyn::ex::Encoding::Default), false))
        return 1;
    (void)field->put_Type(static_cast<esriFieldType>(fieldType));  // every code of the type table is accepted
    // The location logged is that of this lambda whichever call failed, so the name passed in is
    // what tells the calls apart.
    auto failed = [&](const char* call, HRESULT hr) {
        logErrorWithLocation(log_, comErrorMessage(call, hr), __FILE__, __LINE__);
        return 1u;
    };
    if (fieldType == kFieldString) {
        if (HRESULT hr = field->put_Length(width); FAILED(hr))
            return failed("IFieldEdit::put_Length()", hr);
        return 0;
    }
    // Without a width in the type text, precision and scale are not set and the field keeps its
    // own defaults.
    if (!given)
        return 0;
    if (HRESULT hr = field->put_Precision(width); FAILED(hr))
        return failed("IFieldEdit::put_Precision()", hr);
    if (fieldType == kFieldSingle || fieldType == kFieldDouble)
        if (HRESULT hr = field->put_Scale(decimals); FAILED(hr))
            return failed("IFieldEdit::put_Scale()", hr);
    return 0;
}

// Writing cursors.

uint32_t GeodbTable::createInsertCursor(IGeodbCursor*& cursor)
{
    // Cleared at once, so the caller sees null after a failure. On success the caller owns the
    // cursor.
    cursor = nullptr;
    if (prepareForWriting())
        return 1;
    auto insert =
        std::make_unique<GeodbInsertCursor>(log_, created_, getDatasetKind(), description_, writerSettings_);
    const int32_t kind = getDatasetKind();
    // Dataset kinds 7 and 8 in a file workspace take the unbuffered way below even if
    // bufferedInsert_ is set.
    const bool annotationInFile = (kind == 7 || kind == 8) && writerSettings_ &&
                                  workspaceCategory(writerSettings_->formatType) == kWorkspaceFile;
    if (bufferedInsert_ && !annotationInFile) {
        if (!table_)
            throw com::ComError(E_POINTER, nullptr);
        com::Ptr<ICursor> esriCursor;
        // VARIANT_TRUE asks for buffering. The buffered way opens the cursor of the table here and
        // hands it over together with the table; the other way attaches only the table.
        const HRESULT hr = table_->Insert(VARIANT_TRUE, &esriCursor);
        if (FAILED(hr))
            return logNumberedMessage(log_, kORXError, kBufferedInsertFailed, "table", tableName_.str(),
                                      hresultText(hr), getComErrorText(table_, ITable::iid));
        if (insert->setTableAndEsriCursor(esriCursor, table_))
            return 1;
    } else if (attachTableToWritingCursor(*insert, table_)) {
        return 1;
    }
    // Ownership passes to the caller here, after the last step that can fail; on the earlier
    // returns the unique_ptr destroys the cursor.
    cursor = insert.release();
    return 0;
}

uint32_t GeodbTable::createUpdateCursor(IGeodbCursor*& cursor)
{
    cursor = nullptr;
    if (prepareForWriting())
        return 1;
    // The update cursor gets the name of the object ID field because it selects rows by it when a
    // feature brings no clause and there are no key columns.
    const ORXObsoleteStringImp oidField = getOIDFieldName();
    auto update = std::make_unique<GeodbUpdateCursor>(log_, getDatasetKind(), description_, writerSettings_,
                                                      oidField.str());
    if (attachTableToWritingCursor(*update, table_))
        return 1;
    cursor = update.release();
    return 0;
}
