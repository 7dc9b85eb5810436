/*
 * Turns the fields of a geodatabase table into host attributes: first as declared types on a
 * schema feature, then as values on each feature read. A field list is attached first, and a row
 * as well when values are wanted; a plan made from the field list then drives each value from the
 * row into the feature. Both passes look for a field's domain, its own or else its subtype's, and
 * share wrapped domains through a cache in the reader settings, which is kept from one object to
 * the next. A coded value is resolved from the attribute just set, so the value must be stored
 * before its description. Status 0 means success, and any other status stops the pass.
 */
#include "dataset/geodbfields.h"

#include "core/comresult.h"
#include "core/geodbmessages.h"
#include "dataset/geodbcodedvaluedomain.h"
#include "dataset/geodbrangedomain.h"
#include "dataset/geodbsubtypecode.h"
#include "dataset/igeodbdomain.h"

#include "core/dateconversion.h"
#include "core/geodbfieldtypes.h"
#include "core/geodbreleasechecks.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/readersettings.h"
#include "core/stringutilities.h"
#include "core/superstring.h"
#include "core/writersettings.h"

#include "arcobjects/domain.h"
#include "arcobjects/esrisystem.h"
#include "arcobjects/fields.h"
#include "arcobjects/row.h"
#include "arcobjects/table.h"
#include "com/variant.h"
#include "orx/iorxfeature.h"
#include "orx/iorxlogfile.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// The annotation feature interface: rows that answer it keep their
// graphic element in a blob that is read by the annotation conversion.
constexpr IID kAnnotationFeatureIid = com::makeGuid("E3676992-C682-11D2-8A2A-006097AFF44E");

// Pairs an annotation column of the table with the host attribute that supplies its value.
struct AnnotationColumn {
    const char* column;
    const char* attribute;
};

// The column names here are only the starting form: buildAnnotationColumns may lower their case
// before using them as keys, so a lookup has to go through that dictionary and not this table.
constexpr AnnotationColumn kAnnotationColumns[] = {
    {"AnnotationClassID", "geodb_anno_class_id"},
    {"SYMBOLID", "geodb_symbol_id"},
    {"TEXTSTRING", "geodb_text_string"},
    {"ANGLE", "geodb_text_angle"},
    {"FLIPANGLE", "geodb_text_flip_angle"},
    {"FONTNAME", "geodb_font_name"},
    {"BOLD", "geodb_font_bold"},
    {"ITALIC", "geodb_font_italic"},
    {"UNDERLINE", "geodb_font_underline"},
    {"FONTSIZE", "geodb_font_size"},
    {"HORIZONTALALIGNMENT", "geodb_h_align"},
    {"VERTICALALIGNMENT", "geodb_v_align"},
    {"XOFFSET", "geodb_text_x_offset"},
    {"YOFFSET", "geodb_text_y_offset"},
    {"CHARACTERSPACING", "geodb_text_char_spacing"},
    {"WORDSPACING", "geodb_text_word_spacing"},
    {"CHARACTERWIDTH", "geodb_text_character_width"},
};

// The name is narrowed to the system encoding, the same form in which planFields compares it with
// the defined attributes.
std::string fieldName(com::Ptr<IField> field)
{
    com::Bstr name;
    (void)field->get_Name(name.out());  // a failure leaves the name empty
    return narrow(name.view(), wyn::ex::Encoding::System);
}

std::string fieldAlias(com::Ptr<IField> field)
{
    com::Bstr alias;
    (void)field->get_AliasName(alias.out());  // a failure leaves the alias empty
    return narrow(alias.view(), wyn::ex::Encoding::System);
}

int32_t fieldType(com::Ptr<IField> field)
{
    esriFieldType type = esriFieldTypeSmallInteger;
    (void)field->get_Type(&type);  // a failure reads as the first type
    return static_cast<int32_t>(type);
}

// The host type code a null value of the Esri field type carries; 0: none.
int32_t nullTypeCode(int32_t esriType)
{
    // Types without a case, such as geometry, give 0, and readValue then leaves a null of that
    // type off the feature.
    switch (esriType) {
    case esriFieldTypeSmallInteger: return kHostNullSmallInt;
    case esriFieldTypeInteger:
    case esriFieldTypeOID: return kHostNullInteger;
    case esriFieldTypeBigInteger: return kHostNullBigInteger;
    case esriFieldTypeSingle: return kHostNullFloat;
    case esriFieldTypeDouble: return kHostNullDouble;
    case esriFieldTypeString:
    case esriFieldTypeGUID:
    case esriFieldTypeGlobalID: return kHostNullText;
    case esriFieldTypeDate:
    case esriFieldTypeBlob: return kHostNullDateOrBlob;
    default: return 0;
    }
}

// The host attribute type text of a field; empty: the field has none.
std::string schemaTypeText(com::Ptr<IField> field)
{
    // VT_EMPTY matches no case below, so a field whose type is not read gets an empty text and is
    // not declared.
    LONG varType = VT_EMPTY;
    (void)field->get_VarType(&varType);  // a failure reads as no host type
    switch (varType) {
    // One-byte integers are declared as smallint because readValue widens them to 16 bits when it
    // stores them.
    case VT_I2:
    case VT_I1: return "smallint";
    case VT_I4: return "integer";
    // 64-bit integers keep their width, so that a copy makes such a field.
    case VT_I8: return "bigint";
    // Currency is declared as float to agree with readValue, which scales it and stores it as a
    // float.
    case VT_R4:
    case VT_CY: return "float";
    case VT_R8: return "double";
    case VT_DATE: return "date";
    case VT_BOOL: return "boolean";
    // Three kinds of field arrive as strings, so the Esri type has to tell them apart before the
    // length is used. A plain text field of length 50 becomes "char(50)".
    case VT_BSTR: {
        const int32_t type = fieldType(field);
        if (type == esriFieldTypeGlobalID)
            return "globalid";
        if (type == esriFieldTypeGUID)
            return "guid";
        LONG length = 0;
        (void)field->get_Length(&length);  // a failure reads as length 0
        return "char(" + int64ToString(length) + ")";
    }
    // Geometry also arrives as an object, but only blobs are declared as attributes; the others
    // get an empty text.
    case VT_UNKNOWN: return fieldType(field) == esriFieldTypeBlob ? "blob" : "";
    default: return "";
    }
}

// GUID values lose their braces when the brace mode asks for it; a value
// of fewer than three characters keeps them.
bool stripsBraces(uint32_t braceMode, int32_t esriType)
{
    // With no mode set, GUID fields lose their braces and global IDs keep them. The strip mode
    // takes them from both, and any other mode from neither.
    if (braceMode == kGuidBracesNotSet)
        return esriType == esriFieldTypeGUID;
    if (braceMode == kGuidStripBraces)
        return esriType == esriFieldTypeGUID || esriType == esriFieldTypeGlobalID;
    return false;
}

// The result is a view into the caller's text, which must stay alive while it is used. Both braces
// must be there: "{AB}" gives "AB", while "{AB" and "{}" come back unchanged.
std::u16string_view withoutBraces(std::u16string_view text)
{
    if (text.size() >= 3 && text.front() == u'{' && text.back() == u'}')
        return text.substr(1, text.size() - 2);
    return text;
}

}  // namespace

// The reading form: the settings are borrowed and must outlive this object, and writerSettings_
// stays null, which buildAnnotationColumns tests for.
GeodbFields::GeodbFields(IORXLogFile* log, GeodbReaderSettings* settings)
    : log_(log), readerSettings_(settings)
{
}

// The writing form: readerSettings_ stays null, so the reading methods that use it do not belong
// to an object made this way. The two subtype tables are kept as plain pointers taken from the
// description and must outlive this object; the names are copied.
GeodbFields::GeodbFields(IORXLogFile* log, const TableDescription& description, GeodbWriterSettings* settings,
                         com::Ptr<IUnknown> classObject)
    : log_(log), writerSettings_(settings), tableName_(description.name.str()),
      subtypeCodes_(description.subtypeCodes), subtypeNames_(description.subtypeNames),
      subtypeFieldName_(description.subtypeFieldName), defaultSubtypeCode_(description.defaultSubtypeCode)
{
    // The annotation columns are built when a subtype value is missing, the
    // one case that asks for them: most rows never do.
    featureClass_ = classObject;
}

GeodbFields::~GeodbFields() = default;

// The first call builds the dictionary and later calls return the same one, so the reference holds
// for as long as this object lives.
const GeodbFields::AnnotationColumns& GeodbFields::annotationColumns()
{
    if (!annotationColumns_)
        buildAnnotationColumns();
    return *annotationColumns_;
}

void GeodbFields::buildAnnotationColumns()
{
    annotationColumns_ = std::make_unique<AnnotationColumns>(orxHashString, 16, orxEqualString);
    // For SQL Server at release 9.2 or later the columns are keyed as spelled in the table above;
    // otherwise, and without writer settings, they are keyed in lower case, so "FONTSIZE" becomes
    // "fontsize". Lookups must use the same form.
    const bool keepCase = writerSettings_ && isSqlServerRelease92OrLater(*writerSettings_);
    for (const AnnotationColumn& entry : kAnnotationColumns) {
        std::string column = entry.column;
        // The lambda takes an unsigned char because tolower is undefined for negative values,
        // which a plain char can hold.
        if (!keepCase)
            std::transform(column.begin(), column.end(), column.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        annotationColumns_->insert(column, entry.attribute);
    }
}

// Attaches fields without a row, which is enough to declare a schema, list names or make a plan.
// The current subtype code is left as it was.
void GeodbFields::setFields(com::Ptr<IFields> fields, com::Ptr<ISubtypes> subtypes)
{
    fields_ = fields;
    subtypes_ = subtypes;
}

// Unlike attachRow, this leaves the subtypes and the current subtype code untouched.
void GeodbFields::attachRowBuffer(com::Ptr<IFields> fields, com::Ptr<IRowBuffer> buffer)
{
    fields_ = fields;
    row_ = buffer;
}

bool GeodbFields::hasSubtypes() const
{
    if (!subtypes_)
        return false;
    VARIANT_BOOL has = VARIANT_FALSE;
    noteComResult(subtypes_->get_HasSubtype(&has), log_);
    // VARIANT_TRUE is -1 and not 1, so the test is made against VARIANT_FALSE.
    return has != VARIANT_FALSE;
}

// Besides attaching the row and its fields, this works out the row's subtype code, which
// findFieldDomain later uses to choose a subtype domain.
void GeodbFields::attachRow(com::Ptr<IRow> row, com::Ptr<ISubtypes> subtypes)
{
    row_ = row;
    com::Ptr<IFields> fields;
    noteComResult(row->get_Fields(&fields), log_);
    fields_ = fields;
    subtypes_ = subtypes;
    // The code is cleared before the early return, so that a row of a table without subtypes does
    // not inherit the code of the row attached before it. subtypes_ must already be set here, as
    // hasSubtypes reads it.
    currentSubtypeCode_ = 0;
    if (!hasSubtypes())
        return;
    com::Bstr name;
    noteComResult(subtypes_->get_SubtypeFieldName(name.out()), log_);
    LONG index = -1;
    noteComResult(fields_->FindField(name.get(), &index), log_);
    com::Variant value;
    noteComResult(row_->get_Value(index, value.out()), log_);
    currentSubtypeCode_ = subtypeCodeOf(value);
}

void GeodbFields::listFieldNames(std::vector<wyn::ex::UString>& names)
{
    // Earlier contents are dropped, so a name's position in the list equals its field index.
    names.clear();
    LONG count = 0;
    noteComResult(fields_->get_FieldCount(&count), log_);
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IField> field;
        noteComResult(fields_->get_Field(i, &field), log_);
        com::Bstr name;
        noteComResult(field->get_Name(name.out()), log_);
        names.push_back(SuperString(name.get()).ustring());
    }
}

// The field's own domain wins; only when it has none is the current subtype asked. When the answer
// is false, domain is null, whether there was none or the query failed.
bool GeodbFields::findFieldDomain(com::Ptr<IField> field, std::unordered_set<std::string>& reportedWarnings,
                                  IORXFeature& feature, com::Ptr<IDomain>& domain)
{
    domain = nullptr;
    HRESULT hr = field->get_Domain(&domain);
    if (hr == S_OK)
        return true;
    // S_FALSE means that there is no domain, yet it counts as a success code, so a SUCCEEDED test
    // would mistake it for a domain found.
    if (hr == S_FALSE) {
        domain = nullptr;
        if (!hasSubtypes())
            return false;
        com::Bstr name;
        noteComResult(field->get_Name(name.out()), log_);
        // The answer depends on currentSubtypeCode_, so attachRow or the public readPlannedValues
        // must have set it for the row being read.
        hr = subtypes_->get_Domain(currentSubtypeCode_, name.get(), &domain);
        if (hr == S_OK)
            return true;
        if (hr == S_FALSE) {
            domain = nullptr;
            return false;
        }
    }
    // Reached when either query gave something other than S_OK or S_FALSE. The failure is only a
    // warning, and the field is then treated as having no domain.
    domain = nullptr;
    const std::string featureType = feature.getFeatureType();
    // The key joins feature type and message number, so a table with ten failing fields logs one
    // warning and not ten, and later rows add none while the caller passes the same set.
    logNumberedMessageOnce(reportedWarnings, onceKey(featureType, kDomainQueryFailed), log_, kORXWarning,
                           kDomainQueryFailed, featureType, int64ToString(hr),
                           getComErrorText(field, IField::iid));
    return false;
}

bool GeodbFields::findCodedValueDomain(com::Ptr<IField> field,
                                       std::unordered_set<std::string>& reportedWarnings,
                                       IORXFeature& feature, com::Ptr<IDomain>& domain)
{
    if (!findFieldDomain(field, reportedWarnings, feature, domain))
        return false;
    // Starting from the range type means that a type left unread does not pass for a coded-value
    // domain.
    esriDomainType type = esriDTRange;
    noteComResult(domain->get_Type(&type), log_);
    if (type == esriDTCodedValue)
        return true;
    // A domain of another kind is let go, so that the caller sees null together with false.
    domain = nullptr;
    return false;
}

uint32_t GeodbFields::declareSchemaAttributes(IORXFeature& schema)
{
    LONG count = 0;
    noteComResult(fields_->get_FieldCount(&count), log_);
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IField> field;
        noteComResult(fields_->get_Field(i, &field), log_);
        // The choice between alias and name must match the one in planFields, or values would go
        // to attributes that the schema does not declare.
        const std::string name = readerSettings_ && readerSettings_->aliasMode == kAliasSchema
                                     ? fieldAlias(field)
                                     : fieldName(field);
        const std::string type = schemaTypeText(field);
        // Fields without a host type, such as geometry, are left out of the schema.
        if (type.empty())
            continue;
        // The plain type has to be set before the domain is looked at: declareDomainAttribute
        // reads it back from the schema and builds on it.
        schema.setSchemaAttribute(name.c_str(), type.c_str());
        com::Ptr<IDomain> domain;
        if (findFieldDomain(field, readerSettings_->reportedWarnings, schema, domain) &&
            declareDomainAttribute(schema, name, domain))
            return 1;
    }
    return 0;
}

namespace {

// The reader's domain object for an Esri domain, made and cached the first
// time one of that name is met.  null with status 0: a kind that is not
// read (warned); status 1: the domain could not be wrapped.
uint32_t cachedDomain(IORXLogFile* log, GeodbReaderSettings& settings, com::Ptr<IDomain> domain,
                      std::shared_ptr<IGeodbDomain>& wrapped)
{
    com::Bstr name;
    noteComResult(domain->get_Name(name.out()), log);
    const wyn::ex::UString key = SuperString(name.get()).ustring();
    // The domain name alone is the key, so fields that share a domain, even across tables read
    // with these settings, share one wrapper.
    if (auto found = settings.domainCache.find(key); found != settings.domainCache.end()) {
        wrapped = found->second;
        return 0;
    }
    esriDomainType type = esriDTRange;
    noteComResult(domain->get_Type(&type), log);
    std::shared_ptr<GeodbDomain> made;
    if (type == esriDTRange) {
        made = std::make_shared<GeodbRangeDomain>(log);
    } else if (type == esriDTCodedValue) {
        made = std::make_shared<GeodbCodedValueDomain>(log);
    } else if (type == esriDTString) {
        // Nothing is cached for a kind that is not read, so the warning comes again for the next
        // field with that domain. Status 0 lets the field keep its plain type.
        logNumberedMessage(log, kORXWarning, kStringDomainNotRead);
        return 0;
    } else {
        logNumberedMessage(log, kORXWarning, kUnknownDomainType,
                           narrow(name.view(), wyn::ex::Encoding::System));
        return 0;
    }
    // The cache is filled only after a successful attach, so it never holds a wrapper that failed
    // to load.
    if (made->attach(domain))
        return 1;
    settings.domainCache.emplace(key, made);
    wrapped = made;
    return 0;
}

}  // namespace

// Replaces the type already declared for the attribute with one that reflects its domain, and adds
// the "_resolved" attribute when coded values are to be resolved.
uint32_t GeodbFields::declareDomainAttribute(IORXFeature& schema, const std::string& name,
                                             com::Ptr<IDomain> domain)
{
    std::shared_ptr<IGeodbDomain> wrapped;
    if (cachedDomain(log_, *readerSettings_, domain, wrapped))
        return 1;
    // A domain of a kind that is not read leaves the attribute as it was declared.
    if (!wrapped)
        return 0;
    ORXObsoleteStringImp declared;
    schema.getAttribute(name.c_str(), declared);
    wyn::ex::UString text = wyn::ex::UString::lossyFrom(declared.view(), wyn::ex::Encoding::System);
    const bool resolve = readerSettings_->resolveDomains;
    // A range domain supplies its definition in every case, a coded-value domain only when domains
    // are resolved. Otherwise text stays the type declared before.
    if (wrapped->isRangeDomain() || resolve) {
        if (wrapped->getDefinitionText(text))
            return 1;
    }
    // Only the part inside the parentheses is encoded; the kind before them and the parentheses
    // themselves are put back as they were. With nothing before the parentheses, the inner part is
    // declared alone and without encoding.
    const std::string kind = textBefore(text, wyn::ex::UString("(")).toUtf8();
    std::string type;
    if (kind.empty()) {
        type = textInsideParentheses(text).toUtf8();
    } else {
        std::string escaped;
        wwjdEncode(escaped, textInsideParentheses(text).toUtf8(), wyn::ex::Encoding::Default);
        type = kind + "(" + escaped + ")";
    }
    schema.setSchemaAttribute(name.c_str(), type.c_str());
    // For a field STATUS this declares "STATUS_resolved", the name under which resolveCodedValue
    // stores the description. Range domains have no descriptions and get no such attribute.
    if (!wrapped->isRangeDomain() && resolve)
        schema.setSchemaAttribute((name + "_resolved").c_str(), "char(254)");
    return 0;
}

// Takes the code from the feature and not from the row, so readValue must have stored it under
// this name first. A code 3 described as "Paved" in SURFACE puts "Paved" into "SURFACE_resolved".
uint32_t GeodbFields::resolveCodedValue(IORXFeature& feature, const std::string& name,
                                        com::Ptr<IDomain> domain)
{
    com::Bstr domainName;
    if (FAILED(domain->get_Name(domainName.out())))
        return logNumberedMessage(log_, kORXError, kDomainNameUnread, feature.getFeatureType());
    const wyn::ex::UString key = SuperString(domainName.get()).ustring();
    std::shared_ptr<IGeodbDomain> wrapped;
    // The schema pass fills the same cache, so a domain met there is not loaded again for the
    // rows.
    if (auto found = readerSettings_->domainCache.find(key); found != readerSettings_->domainCache.end()) {
        wrapped = found->second;
    } else {
        // The domain is asked for its coded-value interface before it is wrapped; one that does
        // not answer ends the read with status 1.
        com::Ptr<ICodedValueDomain> coded(domain);
        if (!coded)
            return 1;
        auto made = std::make_shared<GeodbCodedValueDomain>(log_);
        if (made->attach(domain))
            return 1;
        readerSettings_->domainCache.emplace(key, made);
        wrapped = made;
    }
    ORXObsoleteStringImp code;
    feature.getAttributeEncoded(name.c_str(), "utf-8", code);
    wyn::ex::UString description;
    // A code without a description resolves to an empty text.
    (void)wrapped->lookupDescription(wyn::ex::UString::lossyFrom(code.view(), wyn::ex::Encoding::Default),
                                     description);
    const std::string bytes = description.toUtf8();
    feature.setAttributeEncoded((name + "_resolved").c_str(), bytes.data(),
                                static_cast<uint32_t>(bytes.size()), "utf-8");
    return 0;
}

void GeodbFields::readText(IORXFeature& feature, const std::string& name, bool stripBraces, BSTR text)
{
    // By COM convention a null BSTR is an empty string. The length comes from SysStringLen and not
    // from a terminator, so text with embedded null characters is kept whole.
    std::u16string_view value(text ? text : u"", text ? SysStringLen(text) : 0);
    if (stripBraces)
        value = withoutBraces(value);
    // The host wants a size in bytes: four UTF-16 units are passed as 8.
    feature.setAttributeEncoded(name.c_str(), reinterpret_cast<const char*>(value.data()),
                                static_cast<uint32_t>(value.size() * sizeof(char16_t)), "utf-16le");
}

void GeodbFields::readBlob(IORXFeature& feature, const std::string& name, const VARIANT& value)
{
    void* annotation = nullptr;
    // The query serves only to learn whether the row is an annotation feature. The reference it
    // returns is a raw pointer, so it has to be released by hand at once.
    if (row_ && SUCCEEDED(row_->QueryInterface(kAnnotationFeatureIid, &annotation)) && annotation) {
        static_cast<IUnknown*>(annotation)->Release();
        // On annotation rows the Element column is left to the annotation conversion; their other
        // blobs are still read here. The name is compared without regard to case.
        if (strcasecmp(name.c_str(), "Element") == 0)
            return;
    }
    // The object must offer a memory blob stream; otherwise the read ends with an exception and
    // not with a status.
    com::Ptr<IMemoryBlobStream> blob(value.punkVal);
    if (!blob)
        throw com::ComError(E_POINTER, nullptr);
    BYTE* bytes = nullptr;
    ULONG size = 0;
    noteComResult(blob->get_Memory(&bytes, &size), log_);
    feature.setAttributeEncoded(name.c_str(), reinterpret_cast<const char*>(bytes), size, "orx-binary");
}

void GeodbFields::readValue(IORXFeature& feature, const GeodbFieldPlan& field, const VARIANT& value)
{
    const std::string& name = field.attribute;
    switch (value.vt) {
    // An empty value takes the attribute away, so that a value already on the feature does not
    // stay behind.
    case VT_EMPTY: feature.removeAttribute(name.c_str()); break;
    case VT_NULL:
        // A null code of 0 means that the type has no host null, and the feature is left as it is.
        if (field.nullCode)
            feature.setAttributeNull(name.c_str(), field.nullCode);
        break;
    case VT_I1: feature.setAttributeInt16(name.c_str(), static_cast<int16_t>(value.cVal)); break;
    case VT_I2: feature.setAttributeInt16(name.c_str(), value.iVal); break;
    case VT_I4: feature.setAttributeInt(name.c_str(), value.lVal); break;
    case VT_I8: feature.setAttributeInt64(name.c_str(), value.llVal); break;
    case VT_R4: feature.setAttributeFloat(name.c_str(), value.fltVal); break;
    // Currency is a 64-bit integer counting ten-thousandths, so a stored 123400 is 12.34. The
    // division is done in double, and only the result is cut to float.
    case VT_CY:
        feature.setAttributeFloat(name.c_str(),
                                  static_cast<float>(static_cast<double>(value.cyVal.int64) / 10000.0));
        break;
    case VT_R8: {
        double number = value.dblVal;
        // Fifteen significant digits drop the noise of binary fractions: 0.30000000000000004 is
        // stored as 0.3.
        roundToSignificantDigits(number, 15);
        feature.setAttributeReal(name.c_str(), number);
        break;
    }
    case VT_DATE: feature.setAttribute(name.c_str(), variantDateToString(value).c_str()); break;
    // True is -1 in a variant, so any value other than zero counts as true.
    case VT_BOOL: feature.setAttribute(name.c_str(), value.boolVal ? "true" : "false"); break;
    case VT_BSTR: readText(feature, name, field.stripsBraces, value.bstrVal); break;
    case VT_UNKNOWN:
        // Objects of other field types, such as shapes, set no attribute.
        if (field.esriType == esriFieldTypeBlob)
            readBlob(feature, name, value);
        break;
    default: break;
    }
}

// Settles everything about a field that does not change from row to row, so that reading a row
// needs no further questions about names, types or modes.
void GeodbFields::planFields(const std::string& featureType, std::vector<GeodbFieldPlan>& plan)
{
    plan.clear();
    LONG count = 0;
    noteComResult(fields_->get_FieldCount(&count), log_);
    std::vector<std::string> defined;
    readerSettings_->definedAttributes(featureType, defined);
    const auto& definedTypes = readerSettings_->definedAttributeTypes;
    // The filter applies only to feature types listed in the settings; for others each field is
    // planned, whatever names definedAttributes returned.
    const bool onlyDefined =
        std::find(definedTypes.begin(), definedTypes.end(), featureType) != definedTypes.end();
    for (LONG i = 0; i < count; ++i) {
        GeodbFieldPlan planned;
        // The index is the position in the full field list, not in the plan: if field 1 is
        // filtered out, field 2 still reads from index 2.
        planned.index = i;
        noteComResult(fields_->get_Field(i, &planned.field), log_);
        planned.name = fieldName(planned.field);
        planned.alias = fieldAlias(planned.field);
        // A field stays when either its name or its alias is among the defined attributes,
        // whichever of the two the attribute will be called.
        if (onlyDefined && std::find(defined.begin(), defined.end(), planned.name) == defined.end() &&
            std::find(defined.begin(), defined.end(), planned.alias) == defined.end())
            continue;
        planned.attribute = readerSettings_->aliasMode == kAliasSchema ? planned.alias : planned.name;
        // In this mode the value goes under the field name and the alias travels as text beside
        // it, in "ROAD_alias" for a field ROAD.
        if (readerSettings_->aliasMode == kAliasOnDataFeatures)
            planned.aliasAttribute = planned.name + "_alias";
        planned.esriType = fieldType(planned.field);
        planned.nullCode = nullTypeCode(planned.esriType);
        planned.stripsBraces = stripsBraces(readerSettings_->guidBraces, planned.esriType);
        // Geometry fields stay in the plan, because their alias attribute is still set; only their
        // value is skipped.
        planned.readsValue = planned.esriType != esriFieldTypeGeometry;
        plan.push_back(std::move(planned));
    }
}

// Makes a new plan on each call, for the row already attached. To read many rows of one table,
// call planFields once and pass its plan to the public readPlannedValues.
uint32_t GeodbFields::readRowValues(IORXFeature& feature)
{
    std::vector<GeodbFieldPlan> plan;
    planFields(feature.getFeatureType(), plan);
    return readPlannedValues(feature, plan);
}

// The plan must come from the same field list as the row, since values are fetched by index.
uint32_t GeodbFields::readPlannedValues(IORXFeature& feature, const com::Ptr<IRowBuffer>& row,
                                        int32_t subtypeCode, const std::vector<GeodbFieldPlan>& plan)
{
    row_ = row;
    currentSubtypeCode_ = subtypeCode;
    const uint32_t status = readPlannedValues(feature, plan);
    // The row is let go after the read, so this object does not keep it alive between rows; the
    // subtype code stays set.
    row_ = nullptr;
    return status;
}

// For each field the order is alias, value, then description. The first code that cannot be
// resolved ends the loop with status 1, leaving the fields already read on the feature and the
// later ones unread.
uint32_t GeodbFields::readPlannedValues(IORXFeature& feature, const std::vector<GeodbFieldPlan>& plan)
{
    for (const GeodbFieldPlan& field : plan) {
        if (!field.aliasAttribute.empty())
            feature.setAttribute(field.aliasAttribute.c_str(), field.alias.c_str());
        if (!field.readsValue)
            continue;
        com::Variant value;
        noteComResult(row_->get_Value(field.index, value.out()), log_);
        // This must come before the domain step, as resolveCodedValue reads the code back from the
        // feature.
        readValue(feature, field, value);

        if (!readerSettings_->resolveDomains)
            continue;
        com::Ptr<IDomain> domain;
        // Fields without a domain, or with a range domain, are finished once their value is
        // stored.
        if (!findCodedValueDomain(field.field, readerSettings_->reportedWarnings, feature, domain))
            continue;
        // A null has no code to look up, so the resolved attribute is set to null directly.
        if (value.vt == VT_NULL)
            feature.setAttributeNull((field.attribute + "_resolved").c_str(), kHostNullDateOrBlob);
        else if (resolveCodedValue(feature, field.attribute, domain))
            return 1;
    }
    return 0;
}
