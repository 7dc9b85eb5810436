// GeodbFields: one field list and the row attached to it, in the host's
// attribute terms.  Short-lived: made for one schema request, one list of
// names, one row read or one feature written.
#pragma once

#include "core/geodbmessages.h"
#include "dataset/geodbreusedtext.h"
#include "dataset/igeodbfields.h"
#include "core/tabledescription.h"

#include "core/orxobsoletestringimp.h"
#include "core/orxtvalhashdictionary.h"

#include "com/ptr.h"
#include "com/variant.h"
#include "wyn/ustring.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

struct IDomain;
struct IFeatureClass;
struct IField;
struct IFields;
struct IRow;
struct IRowBuffer;
struct ISubtypes;
struct IUnknown;
class GeodbReusedRowBuffer;
class GeodbReaderSettings;
class GeodbWriterSettings;
class IORXLogFile;

// Host attribute type codes given with a null value.
inline constexpr int32_t kHostNullSmallInt = 6;
inline constexpr int32_t kHostNullInteger = 13;
inline constexpr int32_t kHostNullBigInteger = 7;
inline constexpr int32_t kHostNullFloat = 8;
inline constexpr int32_t kHostNullDouble = 9;
inline constexpr int32_t kHostNullText = 12;
inline constexpr int32_t kHostNullDateOrBlob = 11;

// What reading one field into host features needs; the same for every row
// of a table, so it is found once.
struct GeodbFieldPlan {
    LONG index = 0;
    com::Ptr<IField> field;
    std::string name;
    std::string alias;
    std::string attribute;       // the attribute the value goes to
    std::string aliasAttribute;  // "<name>_alias", when aliases go on data features
    int32_t esriType = 0;
    int32_t nullCode = 0;  // the host type of a null value; 0: none is set
    bool stripsBraces = false;
    // Shapes give the feature its geometry elsewhere: their values are not
    // read as attributes.
    bool readsValue = true;
};

// What writing one field needs; the same for every row of a table, so it is
// found once per table.
struct GeodbWriteFieldPlan {
    LONG index = 0;
    com::Ptr<IField> field;
    std::string name;
    std::string lowerName;
    LONG varType = 0;
    int32_t esriType = 0;
    LONG length = 0;
    bool subtypeField = false;  // the table's subtype field
};

// The fields a row is written into, in field order: fields that are not
// editable, the geometry field and the annotation class ID of annotation
// classes are left out.
struct GeodbWritePlan {
    bool built = false;
    std::vector<GeodbWriteFieldPlan> fields;
};

class GeodbFields final : public IGeodbFields {
public:
    // Reading.
    GeodbFields(IORXLogFile* log, GeodbReaderSettings* settings);
    // Writing: the description of the table written and its class object.
    GeodbFields(IORXLogFile* log, const TableDescription& description, GeodbWriterSettings* settings,
                com::Ptr<IUnknown> classObject);
    ~GeodbFields() override;

    [[nodiscard]] uint32_t declareSchemaAttributes(IORXFeature& schema) override;
    [[nodiscard]] uint32_t readRowValues(IORXFeature& feature) override;
    [[nodiscard]] uint32_t writeRowValues(IORXFeature& feature) override;
    // The plan of the attached field list's fields, built when it is not.
    void planWriting(GeodbWritePlan& plan);
    // writeRowValues by a plan of the attached field list.
    [[nodiscard]] uint32_t writePlannedValues(IORXFeature& feature, const GeodbWritePlan& plan);

    void setFields(com::Ptr<IFields> fields, com::Ptr<ISubtypes> subtypes);
    void attachRow(com::Ptr<IRow> row, com::Ptr<ISubtypes> subtypes);
    void attachRowBuffer(com::Ptr<IFields> fields, com::Ptr<IRowBuffer> buffer);
    // The attached buffer is used again for each row: what a row writes is
    // noted there, and what an earlier row left is put back.  Not owned.
    void attachReusedBuffer(GeodbReusedRowBuffer* reused) { reused_ = reused; }
    void listFieldNames(std::vector<wyn::ex::UString>& names);
    // The fields of the field list read into features of the type, in order.
    void planFields(const std::string& featureType, std::vector<GeodbFieldPlan>& plan);
    // Reads the planned fields of a row of the field list; its subtype code
    // chooses the subtype domains.
    [[nodiscard]] uint32_t readPlannedValues(IORXFeature& feature, const com::Ptr<IRowBuffer>& row,
                                             int32_t subtypeCode, const std::vector<GeodbFieldPlan>& plan);
    // The field's domain (its own, else its subtype's); false without one.
    [[nodiscard]] bool findFieldDomain(com::Ptr<IField> field,
                                       std::unordered_set<std::string>& reportedWarnings,
                                       IORXFeature& feature, com::Ptr<IDomain>& domain);
    // The field's domain when it is a coded-value domain; false otherwise.
    [[nodiscard]] bool findCodedValueDomain(com::Ptr<IField> field,
                                            std::unordered_set<std::string>& reportedWarnings,
                                            IORXFeature& feature, com::Ptr<IDomain>& domain);
    [[nodiscard]] uint32_t declareDomainAttribute(IORXFeature& schema, const std::string& name,
                                                  com::Ptr<IDomain> domain);
    [[nodiscard]] uint32_t resolveCodedValue(IORXFeature& feature, const std::string& name,
                                             com::Ptr<IDomain> domain);

    int32_t currentSubtypeCode() const { return currentSubtypeCode_; }
    // Annotation column names to the attributes that fill them; built when
    // first asked for, as most rows never need them.
    using AnnotationColumns = ORXTValHashDictionary<std::string, std::string>;
    const AnnotationColumns& annotationColumns();

    // With `absent`, an attribute of that name that is not there is not
    // written but answered there (true), for a look under another name.
    // Inline: it is done for every field of every row.
    [[nodiscard]] uint32_t writeFieldValue(IORXFeature& feature, const std::string& name,
                                           const GeodbWriteFieldPlan& field, bool* absent)
    {
        // A number, text or date that reads is there and not null: those,
        // most of what is written, are read before the tests for presence
        // and null, into a value that owns nothing (a text is lent).
        VARIANT present;
        present.vt = VT_EMPTY;
        if (uint32_t status = readPresentValue(feature, name.c_str(), field, present))
            return status;
        if (present.vt != VT_EMPTY)
            return storeValue(name, field.index, present);
        return writeOtherValue(feature, name, field, absent);
    }
    // writeFieldValue for an attribute that did not read as a number, text
    // or date: absent, null, no number, an empty text, a blob, a code.
    [[nodiscard]] uint32_t writeOtherValue(IORXFeature& feature, const std::string& name,
                                           const GeodbWriteFieldPlan& field, bool* absent);
    [[nodiscard]] uint32_t fillMissingValue(IORXFeature& feature, const std::string& name,
                                            com::Ptr<IField> field, VARTYPE varType, com::Variant& value,
                                            bool booleanAllowed, bool& set);
    // Whether the description in the attribute "<name>_resolved" gave the
    // field's code, which is then in value.
    [[nodiscard]] bool valueFromResolvedAttribute(IORXFeature& feature, const std::string& name,
                                                  com::Ptr<IDomain> domain, com::Ptr<IField> field,
                                                  VARTYPE varType, com::Variant& value);
    [[nodiscard]] uint32_t subtypeCodeFromName(IORXFeature& feature, const std::string& name,
                                               com::Ptr<IField> field, VARTYPE varType, com::Variant& value);

private:
    bool isAnnotationClass();
    // The fields the feature names as relationship keys, into keyFields_.
    void findRelationshipKeyFields(IORXFeature& feature);
    // Puts the value into the row (and notes it written, storeValue).
    [[nodiscard]] uint32_t putValue(const std::string& name, int32_t index, const VARIANT& value);
    [[nodiscard]] uint32_t storeValue(const std::string& name, int32_t index, const VARIANT& value);
    // Logs the row's refusal of the field's value; its number.
    [[nodiscard]] uint32_t refuseValue(const std::string& name, HRESULT hr);
    // The attribute as a value of a number, text or date field, into the
    // VT_EMPTY `value`, which then owns nothing (a text is lent).  It stays
    // VT_EMPTY for other types, and for an attribute that is absent, null,
    // no number, or an empty text or date.
    [[nodiscard]] uint32_t readPresentValue(IORXFeature& feature, const char* key,
                                            const GeodbWriteFieldPlan& field, VARIANT& value);
    template <auto Getter, VARTYPE Type, auto Member, class T>
    [[nodiscard]] uint32_t readNumber(IORXFeature& feature, const GeodbWriteFieldPlan& field, const char* key,
                                      VARIANT& value);
    [[nodiscard]] uint32_t restoreUnwritten(const GeodbWritePlan& plan);
    // The UTF-16LE bytes the host gave into reusedText_ as the field takes
    // them (cut to its length, braced for GUIDs), lent until the next text.
    void lendText(const GeodbWriteFieldPlan& field, VARIANT& value);
    [[nodiscard]] uint32_t blobValue(const std::string& name, const std::string& bytes, com::Variant& value);
    [[nodiscard]] uint32_t checkSubtypeValue(IORXFeature& feature, const std::string& name, int32_t number);
    com::Variant subtypeCodeValue(VARTYPE varType, int32_t code);
    void warnDefaultSubtype(const std::string& name);
    bool hasSubtypes() const;
    [[nodiscard]] uint32_t readPlannedValues(IORXFeature& feature, const std::vector<GeodbFieldPlan>& plan);
    void readValue(IORXFeature& feature, const GeodbFieldPlan& field, const VARIANT& value);
    void readText(IORXFeature& feature, const std::string& name, bool withoutBraces, BSTR text);
    void readBlob(IORXFeature& feature, const std::string& name, const VARIANT& value);
    void buildAnnotationColumns();

    IORXLogFile* log_;
    com::Ptr<IFields> fields_;
    com::Ptr<IRowBuffer> row_;
    GeodbReaderSettings* readerSettings_ = nullptr;
    GeodbWriterSettings* writerSettings_ = nullptr;
    std::string tableName_;
    GeodbSubtypeCodeNames* subtypeCodes_ = nullptr;
    GeodbSubtypeNameCodes* subtypeNames_ = nullptr;
    std::string subtypeFieldName_;
    int32_t defaultSubtypeCode_ = 0;
    std::unique_ptr<AnnotationColumns> annotationColumns_;
    com::Ptr<IFeatureClass> featureClass_;
    com::Ptr<ISubtypes> subtypes_;
    int32_t currentSubtypeCode_ = 0;
    GeodbReusedRowBuffer* reused_ = nullptr;
    // The text of the date being written: kept, so that its storage serves
    // every row written through this field list.
    ORXObsoleteStringImp valueText_;
    // The text written last: the host reads it into the storage it is lent
    // to the row from.
    GeodbReusedText reusedText_;
    // The fields the row being written names as relationship keys (kept, so
    // that a row naming none costs no list).
    std::vector<std::string> keyFields_;
};
