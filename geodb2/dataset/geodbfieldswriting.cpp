// The writing side of GeodbFields: the attributes of one host feature into
// the row buffer of the row being written.
#include "dataset/geodbfields.h"

#include "core/comresult.h"
#include "core/status.h"
#include "dataset/geodbcodedvaluedomain.h"
#include "dataset/geodbreusedrowbuffer.h"

#include "core/geodbmessages.h"
#include "core/dateconversion.h"
#include "core/geodbfieldtypes.h"
#include "core/geodbformattypes.h"
#include "core/geodbreleasechecks.h"
#include "core/geodbutilitycenter.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/smallstrings.h"
#include "core/superstring.h"
#include "core/writersettings.h"

#include "arcobjects/esrisystem.h"
#include "arcobjects/geodatabase.h"
#include "com/apartment.h"
#include "orx/iorxfeature.h"
#include "orx/iorxsession.h"
#include "core/geodbutilities.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

constexpr int32_t kAnnotationFeatureType = 11;
// A date attribute holding exactly this text counts as no date: readPresentValue leaves the value
// empty, and writeOtherValue then stores nothing unless the attribute is null.
constexpr const char* kEmptyDate = "00000000";

// The values of these attributes are themselves field names. writePlannedValues leaves the fields
// so named alone for the feature that carries them.
const char* const kRelationshipKeyAttributes[] = {"geodb_rel_origin_primary_key",
                                                  "geodb_rel_origin_foreign_key",
                                                  "geodb_rel_dest_primary_key", "geodb_rel_dest_foreign_key"};

bool isLeadSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// Cuts a UTF-16 text to at most `length` code units without splitting a
// surrogate pair.
void cutToLength(std::u16string& text, size_t length)
{
    if (text.size() <= length)
        return;
    // A lead surrogate as the last kept unit would lose its other half, so it goes too. With
    // length 3 and two letters followed by a pair (4 units), text[2] is the lead and the text is
    // cut to 2. The test for length > 0 keeps the index in range.
    if (length > 0 && isLeadSurrogate(text[length - 1]))
        --length;
    text.resize(length);
}

// A number goes into the still empty value in place: no temporary value to
// clear, which is most of the cost of a number written.
template <class Member, class T>
void setNumber(VARIANT& value, VARTYPE type, Member VARIANT::*member, T number)
{
    // The caller has to pass a type and a member that belong together, since the tag alone tells a
    // reader which member is valid. Whatever the value held before is overwritten without being
    // released.
    value.vt = type;
    value.*member = static_cast<Member>(number);
}

// A code of a whole-number field as the field's value; false for a code
// that is no whole number or out of the field's range.
template <class T>
bool wholeCode(const std::string& code, com::Variant& value)
{
    int64_t whole = 0;
    // The range is tested on the 64-bit number, before the cast could wrap it: "40000" for int16_t
    // is above 32767, so the result is false and value keeps what it had.
    if (!textToInt64(code.c_str(), whole) || whole < std::numeric_limits<T>::min() ||
        whole > std::numeric_limits<T>::max())
        return false;
    value = com::Variant(static_cast<T>(whole));
    return true;
}

}  // namespace

// Builds a plan for this one row and drops it afterwards. For many rows with the same fields, one
// plan can be kept: planWriting returns at once for a built plan, and writePlannedValues only
// reads it.
uint32_t GeodbFields::writeRowValues(IORXFeature& feature)
{
    GeodbWritePlan plan;
    planWriting(plan);
    return writePlannedValues(feature, plan);
}

// Gathers what is asked of the field list once, so that the rows need no further calls for names,
// types and lengths. The index kept is the position in fields_, which differs from the position in
// the plan as soon as a field is skipped.
void GeodbFields::planWriting(GeodbWritePlan& plan)
{
    if (plan.built)
        return;
    plan.fields.clear();
    LONG count = 0;
    (void)fields_->get_FieldCount(&count);  // a field list always answers
    const bool annotation = isAnnotationClass();
    for (LONG i = 0; i < count; ++i) {
        GeodbWriteFieldPlan planned;
        planned.index = i;
        (void)fields_->get_Field(i, &planned.field);
        com::Bstr nameText;
        (void)planned.field->get_Name(nameText.out());
        planned.name = SuperString(nameText.get()).stdString();
        // The starting values keep a field in the plan if the calls below leave them unset:
        // editable, and not a geometry.
        VARIANT_BOOL editable = VARIANT_TRUE;
        esriFieldType type = esriFieldTypeString;
        (void)planned.field->get_Editable(&editable);
        (void)planned.field->get_Type(&type);
        // A field left out here is neither written nor put back by restoreUnwritten, which walks
        // the same plan. The annotation field is matched with its exact case.
        if (!editable || type == esriFieldTypeGeometry || (annotation && planned.name == "AnnotationClassID"))
            continue;
        planned.lowerName = toLowerCase(planned.name);
        // Decided once here so that readNumber can test a flag for each row instead of comparing
        // names.
        planned.subtypeField = equalsIgnoreCaseKey(planned.name, subtypeFieldName_);
        planned.esriType = type;
        (void)planned.field->get_VarType(&planned.varType);
        (void)planned.field->get_Length(&planned.length);
        plan.fields.push_back(std::move(planned));
    }
    // Set last: if gathering throws, the plan stays unbuilt and the next call clears the partial
    // list and starts again.
    plan.built = true;
}

// Tries each planned field under its own name, then under its lower-case name where that is
// allowed, and stops at the first failure. Cleaning up and restoring the reused row come after the
// loop, so they also run when a field has failed.
uint32_t GeodbFields::writePlannedValues(IORXFeature& feature, const GeodbWritePlan& plan)
{
    // Without writer settings the names are matched without regard to case as well.
    const bool exactNames = writerSettings_ && isSqlServerRelease92OrLater(*writerSettings_);
    // Other geodatabases match names without regard to case: names are
    // looked up in lower case in a copy whose attribute names are lower
    // case too.  The copy is made only when a field's name is not found as
    // it stands.
    IORXSession* session = nullptr;
    IORXFeature* scratch = nullptr;
    // Made at most once for a feature and then shared by its remaining fields. A null result means
    // that no session was to be had.
    auto lowerCaseCopy = [&]() -> IORXFeature* {
        if (!scratch) {
            if (getUtilityService(log_, session) || !session)
                return nullptr;
            scratch = session->createFeature();
            feature.copyAttributesTo(*scratch);
            scratch->normalizeAttributeNameCase(1, ".*", 2);
        }
        return scratch;
    };
    uint32_t status = 0;
    // Has to come before the first store, because storeValue notes each field it puts and
    // restoreUnwritten relies on those notes after the loop.
    if (reused_)
        reused_->beginRow();
    findRelationshipKeyFields(feature);
    for (const GeodbWriteFieldPlan& field : plan.fields) {
        if (status)
            break;
        // A skipped key field is not noted as written, so in a reused row it is left to
        // restoreUnwritten like any other field without a value.
        if (!keyFields_.empty() &&
            std::find(keyFields_.begin(), keyFields_.end(), field.name) != keyFields_.end())
            continue;
        // The first try passes a place to report a missing name, so nothing is filled in yet. The
        // second passes null, so a name missing there too goes on to fillMissingValue. For a field
        // "Name" and an attribute "NAME", the first lookup misses and the second finds "name" in
        // the copy.
        bool absent = false;
        status = writeFieldValue(feature, field.name, field, exactNames ? nullptr : &absent);
        if (!status && absent) {
            IORXFeature* lowerCase = lowerCaseCopy();
            status = lowerCase ? writeFieldValue(*lowerCase, field.lowerName, field, nullptr) : 1;
        }
    }
    // The session is set whenever the copy exists, since lowerCaseCopy gives up before creating
    // one without it.
    if (scratch)
        session->destroyFeature(scratch);
    // Restored after a failure too: the next row starts from the same values.
    if (reused_ && restoreUnwritten(plan))
        return 1;
    return failedAsOne(status);
}

// Puts the initial values back into the fields that this row left stale, so that values of an
// earlier row do not show up in it. It uses putValue because a restored field must be noted as
// restored, not as written.
uint32_t GeodbFields::restoreUnwritten(const GeodbWritePlan& plan)
{
    if (!reused_->anyStale())
        return 0;
    for (const GeodbWriteFieldPlan& field : plan.fields) {
        if (!reused_->isStale(field.index))
            continue;
        // Stops at the first refusal; that field and the ones after it are not noted as restored.
        if (putValue(field.name, field.index, reused_->initialValue(field.index)))
            return 1;
        reused_->noteRestored(field.index);
    }
    return 0;
}

// A table without a feature class, or one that does not answer the call, counts as not being an
// annotation class.
bool GeodbFields::isAnnotationClass()
{
    esriFeatureType featureType = esriFTSimple;
    return featureClass_ && SUCCEEDED(featureClass_->get_FeatureType(&featureType)) &&
           featureType == kAnnotationFeatureType;
}

// The fields the feature names as relationship keys are the same for every
// field of a feature: they are asked for once per feature, into a list kept
// for the next feature.
void GeodbFields::findRelationshipKeyFields(IORXFeature& feature)
{
    // Without this, a feature that names no keys would have the previous feature's key fields
    // skipped.
    keyFields_.clear();
    // Only the relationship rows the writer updates carry them: asking
    // whether they are there is cheaper than reading them.
    for (const char* key : kRelationshipKeyAttributes) {
        if (!feature.attributeExists(key))
            continue;
        ORXObsoleteStringImp value;
        if (feature.getAttribute(key, value))
            keyFields_.push_back(value.str());
    }
}

// The template arguments tie together the getter, the VARIANT type, the member that holds it and
// the C++ type of the number. A returned 0 does not mean that a number was found: value stays
// empty when the getter has none, and the null, missing and text cases are then for
// writeOtherValue.
template <auto Getter, VARTYPE Type, auto Member, class T>
uint32_t GeodbFields::readNumber(IORXFeature& feature, const GeodbWriteFieldPlan& field, const char* key,
                                 VARIANT& value)
{
    T number{};
    if ((feature.*Getter)(key, number) != 1)
        return 0;
    // The geodatabase keeps no NaN: it would be stored as a null unseen.
    if constexpr (std::is_floating_point_v<T>)
        if (std::isnan(number))
            return logNumberedMessage(log_, kORXError, kFieldValueNotANumber, key, tableName_);
    // The check comes before the value is set, so a refused subtype code leaves the value empty.
    if constexpr (std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t>)
        if (field.subtypeField)
            if (uint32_t status = checkSubtypeValue(feature, key, number))
                return status;
    setNumber(value, Type, Member, number);
    return 0;
}

// The quick path for attributes that can be read in the field's own type. It expects an empty
// value and leaves it empty when there is nothing to take. A nonzero status is kept for values
// that are there but not acceptable, such as NaN or a date that does not parse.
uint32_t GeodbFields::readPresentValue(IORXFeature& feature, const char* key,
                                       const GeodbWriteFieldPlan& field, VARIANT& value)
{
    switch (field.varType) {
    case VT_I2:
        return readNumber<&IORXFeature::getAttributeInt16, VT_I2, &VARIANT::iVal, int16_t>(feature, field,
                                                                                           key, value);
    case VT_I4:
        return readNumber<&IORXFeature::getAttributeInt, VT_I4, &VARIANT::lVal, int32_t>(feature, field, key,
                                                                                         value);
    case VT_I8:
        return readNumber<&IORXFeature::getAttributeInt64, VT_I8, &VARIANT::llVal, int64_t>(feature, field,
                                                                                            key, value);
    // A currency field is given a VT_R4 value too, the same pairing that
    // valueFromResolvedAttribute uses.
    case VT_R4:
    case VT_CY:
        return readNumber<&IORXFeature::getAttributeFloat, VT_R4, &VARIANT::fltVal, float>(feature, field,
                                                                                           key, value);
    case VT_R8:
        return readNumber<&IORXFeature::getAttributeReal, VT_R8, &VARIANT::dblVal, double>(feature, field,
                                                                                           key, value);
    case VT_BSTR:
        // An empty text may be a null: that is told apart by the caller.
        if (feature.getAttributeEncoded(key, "utf-16le", reusedText_) == 1 && !reusedText_.empty())
            lendText(field, value);
        return 0;
    case VT_DATE:
        if (!feature.getAttribute(key, valueText_) || valueText_.empty() || valueText_.view() == kEmptyDate)
            return 0;
        // The date is parsed straight into the value, and the type is set only after success, so a
        // failed parse leaves the value marked as empty.
        if (uint32_t status = parseDateTimeToDate(log_, valueText_.view(), value.date))
            return status;
        value.vt = VT_DATE;
        return 0;
    default: return 0;
    }
}

// Takes the cases readPresentValue leaves empty, in this order: a missing name, a null, then
// whatever the field's type allows. A return of 0 may mean that the field was stored or that there
// was nothing to store.
uint32_t GeodbFields::writeOtherValue(IORXFeature& feature, const std::string& name,
                                      const GeodbWriteFieldPlan& field, bool* absent)
{
    const LONG varType = field.varType;
    const LONG index = field.index;
    bool read = false;
    com::Variant value;
    // When absent is null, a missing attribute runs on to the steps below, where fillMissingValue
    // may still find a default or a resolved value for it.
    if (absent && !feature.attributeExists(name.c_str())) {
        *absent = true;
        return 0;
    }
    // A null is stored, not skipped: storeValue notes the field as written, so a reused row keeps
    // the null instead of getting its initial value back.
    if (feature.isAttributeNull(name.c_str())) {
        value = com::Variant::null();
        return storeValue(name, index, value);
    }
    const char* key = name.c_str();
    switch (varType) {
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_R4:
    case VT_CY:
    case VT_R8: break;       // not a number: filled below
    case VT_DATE: return 0;  // an empty date, or the empty date's digits: nothing to write
    case VT_BSTR: {
        if (feature.getAttributeEncoded(key, "utf-16le", reusedText_) != 1)
            break;
        // A plain VARIANT, because the string belongs to reusedText_ and no destructor may free
        // it.
        VARIANT text;
        lendText(field, text);
        return storeValue(name, index, text);
    }
    case VT_UNKNOWN: {
        if (field.esriType != esriFieldTypeBlob)
            return 0;
        ORXObsoleteStringImp bytes;
        // When the bytes are read, blobValue has already filled the value and the filling below is
        // passed over.
        read = feature.getAttributeEncoded(key, "orx-binary", bytes) == 1;
        if (read && blobValue(name, bytes.str(), value))
            return kBlobNotImported;
        break;
    }
    default:
        // A field type the host's attributes have no form for: the value
        // cannot be written, and saying so once per field keeps it from
        // being lost unseen.
        if (writerSettings_ && feature.attributeExists(key))
            logNumberedMessageOnce(writerSettings_->reportedWarnings,
                                   onceKey(tableName_ + "." + name, kFieldTypeNotWritten), log_, kORXWarning,
                                   kFieldTypeNotWritten, name, tableName_);
        return 0;
    }
    if (!read) {
        bool set = false;
        // Words for true and false are accepted for 16-bit fields only. If set stays false with a
        // status of 0, there is nothing to write and the field is not noted as written.
        if (uint32_t status = fillMissingValue(feature, name, field.field, static_cast<VARTYPE>(varType),
                                               value, varType == VT_I2, set))
            return status;
        if (!set)
            return 0;
    }
    return storeValue(name, index, value);
}

uint32_t GeodbFields::putValue(const std::string& name, LONG index, const VARIANT& value)
{
    const HRESULT hr = row_->put_Value(index, value);
    return FAILED(hr) ? refuseValue(name, hr) : 0;
}

uint32_t GeodbFields::storeValue(const std::string& name, LONG index, const VARIANT& value)
{
    // Put here rather than through putValue: it is done for every field of
    // every row.
    const HRESULT hr = row_->put_Value(index, value);
    if (FAILED(hr))
        return refuseValue(name, hr);
    // Noted only after the row has accepted the value, so a refused field is not taken for a
    // written one when the row is restored.
    if (reused_)
        reused_->noteWritten(index);
    return 0;
}

uint32_t GeodbFields::refuseValue(const std::string& name, HRESULT hr)
{
    return logNumberedMessage(log_, kORXError, kValueRefused, name, tableName_, hresultText(hr),
                              getComErrorText(row_, IRowBuffer::iid));
}

// Expects the text as UTF-16LE bytes in reusedText_ and makes value point to a string held there.
// The value has to be used before reusedText_ takes the next text, and must not be cleared by its
// user.
void GeodbFields::lendText(const GeodbWriteFieldPlan& field, VARIANT& value)
{
    const std::string_view utf16Bytes = reusedText_.view();
    size_t units = utf16Bytes.size() / 2;
    // Joins two bytes, low one first: 0x41 and 0x00 give 0x0041. The casts to uint8_t keep bytes
    // above 0x7F from being sign-extended into the other half.
    auto unitAt = [&](size_t i) {
        return static_cast<char16_t>(static_cast<uint8_t>(utf16Bytes[2 * i]) |
                                     static_cast<uint8_t>(utf16Bytes[2 * i + 1]) << 8);
    };
    // Texts for a knowledge graph are not cut, and a negative length means no limit. With length
    // 5, a text of 6 units whose fifth is a lead surrogate keeps 4 units, and the text is counted
    // as truncated once.
    if (!writerSettings_ || writerSettings_->formatType != kFormatKnowledgeGraph) {
        const LONG length = field.length;
        if (length >= 0 && units > static_cast<size_t>(length)) {
            units = static_cast<size_t>(length);
            if (units > 0 && isLeadSurrogate(unitAt(units - 1)))
                --units;
            if (writerSettings_)
                ++writerSettings_->truncatedTextValues;
        }
    }
    value.vt = VT_BSTR;
    const int32_t type = field.esriType;
    const bool braced = type == esriFieldTypeGUID || type == esriFieldTypeGlobalID;
    // The cut above worked on the text without added braces. An empty text or one that already
    // opens with a brace is lent as it stands.
    if (!braced || units == 0 || unitAt(0) == u'{') {
        value.bstrVal = reusedText_.lend(units);
        return;
    }
    // Filling with opening braces sets the first unit; the copy and the closing brace overwrite
    // the rest. A GUID of 36 units becomes 38.
    std::u16string text(units + 2, u'{');
    for (size_t i = 0; i < units; ++i)
        text[i + 1] = unitAt(i);
    text.back() = u'}';
    value.bstrVal = reusedText_.assign(text);
}

uint32_t GeodbFields::blobValue(const std::string& name, const std::string& bytes, com::Variant& value)
{
    com::Ptr<IUnknown> object;
    if (SUCCEEDED(CoCreateInstance(CLSID_MemoryBlobStream, nullptr, CLSCTX_ALL, IUnknown::iid,
                                   reinterpret_cast<void**>(&object))) &&
        object)
        (void)OleRun(object);  // a stream that does not run refuses the import below
    com::Ptr<IMemoryBlobStream> stream(object);
    // A stream that cannot be had is thrown as a COM error, while an import that is refused is
    // logged and returned as a status. Callers have to expect both.
    if (!stream)
        throw com::ComError(E_POINTER, nullptr);
    const HRESULT hr =
        stream->ImportMemory(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<ULONG>(bytes.size()));
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kBlobNotImported, name, tableName_, hresultText(hr));
    value = com::Variant(static_cast<IUnknown*>(stream.GetInterfacePtr()));
    return 0;
}

uint32_t GeodbFields::checkSubtypeValue(IORXFeature& feature, const std::string& name, int32_t number)
{
    double real = 0.0;
    const bool integral = feature.getAttributeReal(name.c_str(), real) == 1 && real == number;
    if (integral && subtypeCodes_ && subtypeCodes_->contains(static_cast<uint32_t>(number)))
        return 0;
    return logNumberedMessage(log_, kORXError, kSubtypeValueRefused, tableName_,
                              integral ? int64ToString(number) : doubleToString(real), name);
}

com::Variant GeodbFields::subtypeCodeValue(VARTYPE varType, int32_t code)
{
    if (varType == VT_I2)
        return com::Variant(static_cast<int16_t>(code));
    return com::Variant(static_cast<LONG>(code));
}

// The once-only key is made of the table and the message, so one table warns once however many
// rows take the default. Without settings there is nowhere to keep that record, and no warning is
// given.
void GeodbFields::warnDefaultSubtype(const std::string& name)
{
    if (writerSettings_)
        logNumberedMessageOnce(writerSettings_->reportedWarnings, onceKey(tableName_, kDefaultSubtypeUsed),
                               log_, kORXWarning, kDefaultSubtypeUsed, int64ToString(defaultSubtypeCode_),
                               name, tableName_);
}

// The last source for a field whose attribute gave no value of its type. A nonzero status is an
// error; otherwise set tells whether value was filled. Subtype fields have rules of their own, and
// other fields try a coded value domain first and then a boolean word.
uint32_t GeodbFields::fillMissingValue(IORXFeature& feature, const std::string& name, com::Ptr<IField> field,
                                       VARTYPE varType, com::Variant& value, bool booleanAllowed, bool& set)
{
    set = false;
    ORXObsoleteStringImp text;
    const bool exists = feature.getAttribute(name.c_str(), text) != 0;
    if (equalsIgnoreCaseKey(name, subtypeFieldName_)) {
        // A text still here could not be read as a number, so it is no subtype code. An attribute
        // that is present but empty takes the default code instead.
        if (exists && !text.str().empty())
            return logNumberedMessage(log_, kORXError, kSubtypeValueRefused, tableName_, text.str(), name);
        if (exists) {
            value = subtypeCodeValue(varType, defaultSubtypeCode_);
            warnDefaultSubtype(name);
            set = true;
            return 0;
        }
        // On an update or delete, a feature that does not mention its subtype must not have it
        // reset to the default.
        if (writerSettings_ && writerSettings_->currentFeatureOperation != kOperationInsert)
            return 0;
        if (const std::string* source = annotationColumns().lookup(name);
            source && feature.attributeExists(source->c_str()))
            return 0;
        if (uint32_t status = subtypeCodeFromName(feature, name, field, varType, value))
            return status;
        set = true;
        return 0;
    }
    com::Ptr<IDomain> domain;
    std::unordered_set<std::string> noWarnings;
    if (findCodedValueDomain(field, writerSettings_ ? writerSettings_->reportedWarnings : noWarnings, feature,
                             domain))
        set = valueFromResolvedAttribute(feature, name, domain, field, varType, value);
    if (!set && booleanAllowed && exists) {
        VARIANT flag;
        VariantInit(&flag);
        if (textToVariantBool(text.str(), flag)) {
            value = com::Variant(flag.boolVal != VARIANT_FALSE);
            set = true;
        }
    }
    // A text that no step could turn into a value is an error, while a missing attribute or an
    // empty text just leaves the field unfilled.
    if (set || !exists || text.str().empty())
        return 0;
    return logNumberedMessage(log_, kORXError, kBadKeyValue, text.str(), name, tableName_);
}

// A missing or empty subtype name takes the default code with a warning. A name that is given but
// not known is an error, so that a misspelt name does not silently become the default subtype.
uint32_t GeodbFields::subtypeCodeFromName(IORXFeature& feature, const std::string& name, com::Ptr<IField>,
                                          VARTYPE varType, com::Variant& value)
{
    ORXObsoleteStringImp subtypeName;
    if (!feature.getAttribute("geodb_subtype_name", subtypeName) || subtypeName.str().empty()) {
        value = subtypeCodeValue(varType, defaultSubtypeCode_);
        warnDefaultSubtype(name);
        return 0;
    }
    const int32_t* code = subtypeNames_ ? subtypeNames_->lookup(subtypeName.str()) : nullptr;
    if (!code)
        return logNumberedMessage(log_, kORXError, kSubtypeValueRefused, tableName_, subtypeName.str(), name);
    value = subtypeCodeValue(varType, *code);
    return 0;
}

// Turns the description of a coded value back into its code. For a field STATUS the description is
// read from STATUS_resolved and looked up in the domain that the writer settings hold under the
// field's domain name. False means no value was found, and fillMissingValue goes on with its next
// step.
bool GeodbFields::valueFromResolvedAttribute(IORXFeature& feature, const std::string& name,
                                             com::Ptr<IDomain> domain, com::Ptr<IField> field,
                                             VARTYPE varType, com::Variant& value)
{
    ORXObsoleteStringImp resolved;
    if (!feature.getAttribute((name + "_resolved").c_str(), resolved) || !writerSettings_)
        return false;
    com::Bstr domainName;
    (void)domain->get_Name(domainName.out());
    const auto found = writerSettings_->domains.find(wyn::ex::UString(domainName.view()));
    // The cast gives null for a domain of another kind, which is then treated like a domain that
    // is not listed.
    auto* coded = found == writerSettings_->domains.end()
                      ? nullptr
                      : dynamic_cast<GeodbCodedValueDomain*>(found->second.get());
    if (!coded)
        return false;
    // The host's texts are in its system encoding; what does not convert
    // is taken as the lossy conversion gives it.
    const wyn::ex::UString description =
        wyn::ex::UString::lossyFrom(resolved.str(), wyn::ex::Encoding::System);
    if (!coded->isNotCode(description))
        return false;
    wyn::ex::UString codeText;
    coded->codeForDescription(description, codeText);
    const std::string code = codeText.toUtf8();
    // The code arrives as text and has to take the field's own type; a code that does not convert
    // gives no value rather than a wrong one.
    switch (varType) {
    case VT_I2: return wholeCode<int16_t>(code, value);
    case VT_I4: return wholeCode<LONG>(code, value);
    case VT_R4:
    case VT_CY: {
        float number = 0.0f;
        if (!textToFloat(code, number))
            return false;
        value = com::Variant(number);
        return true;
    }
    case VT_R8: {
        double number = 0.0;
        if (!textToDouble(code, number))
            return false;
        value = com::Variant(number);
        return true;
    }
    case VT_DATE: return parseDateTimeToVariant(log_, code, value) == 0;
    case VT_BSTR: {
        std::u16string text(codeText.utf16());
        LONG length = 0;
        (void)field->get_Length(&length);
        if (length >= 0)
            cutToLength(text, static_cast<size_t>(length));
        value = com::Variant(std::u16string_view(text));
        return true;
    }
    default: return false;
    }
}
