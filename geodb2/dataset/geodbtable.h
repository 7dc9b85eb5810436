// GeodbTable: a plain geodatabase table, and the base of every class that
// reads or writes rows through ArcObjects tables (feature classes and the
// classes built on them).  The workspace makes one per dataset it opens:
// for reading by dataset name, for writing by feature type name, and
// deletes it through the virtual destructor.
#pragma once

#include "core/featuretypedefinition.h"
#include "core/geodbmessages.h"
#include "dataset/igeodbtable.h"
#include "core/tabledescription.h"

#include "core/orxobsoletestringimp.h"
#include "core/orxtvalhashdictionary.h"

#include "com/ptr.h"
#include "wyn/ustring.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum esriFieldType : int;
struct IDataset;
struct IFeatureWorkspace;
struct IField;
struct IFields;
struct IFieldEdit;
struct IFieldsEdit;
struct ISubtypes;
struct IObjectClass;
struct ITable;
class GeodbReaderSettings;
class GeodbWriterSettings;
class IORXLogFile;

using GeodbFieldAliases = ORXTValHashDictionary<std::string, std::string>;

// The SQL privileges of a dataset (its full name's), 0 when it gives none;
// a missing dataset raises E_POINTER.
[[nodiscard]] uint32_t sqlPrivilegesOf(com::Ptr<IDataset> dataset, IORXLogFile* log);

// A reading cursor over the rows of the table the query selects, for the
// dataset that searches: its name goes into the warning of a failed search,
// its kind and coordinate system to the cursor.  A failed search reads as an
// empty dataset: status 0 and a null cursor.  The caller owns the cursor.
[[nodiscard]] uint32_t openSearchCursor(com::Ptr<ITable> table, GeodbQuery& query, VARIANT_BOOL recycling,
                                        IGeodbTable& dataset, GeodbReaderSettings* settings, IORXLogFile* log,
                                        IGeodbCursor*& cursor);

class GeodbTable : public IGeodbTable {
public:
    // Reading: the dataset name and the where clause of its definition line.
    GeodbTable(const IORXString& tableName, IORXLogFile* log, const IORXString& whereClause,
               GeodbReaderSettings* settings);
    // Writing: the feature type name, its GEODB_ settings (may be null) and
    // its definition (may be empty).
    GeodbTable(IORXLogFile* log, const IORXString& featureTypeName, ParameterDictionary* settingsDictionary,
               std::shared_ptr<GeodbAttributeDefinitions> definition, GeodbWriterSettings* settings);
    ~GeodbTable() override;

    // IGeodbDataset
    bool getDatasetFlag() override { return versioned_; }
    [[nodiscard]] uint32_t open(com::Ptr<IDataset> dataset) override;
    const IORXString& getShapeFieldName() override { return shapeFieldName_; }
    [[nodiscard]] uint32_t initializeForReading(com::Ptr<IDataset> dataset) override;
    [[nodiscard]] uint32_t getSchema(IORXFeature& feature, bool& ready) override;
    [[nodiscard]] uint32_t getMetadataSchema(IORXFeature& feature, bool& ready) override;
    [[nodiscard]] uint32_t getMetadata(IORXFeature& feature, bool& ready) override;
    const IORXString& getName() override { return tableName_; }
    int32_t getDatasetKind() override { return datasetKind_; }
    [[nodiscard]] uint32_t getPrivileges() override;
    ORXObsoleteStringImp getOIDFieldName() override;
    bool isOpen() override;
    [[nodiscard]] uint32_t create() override;
    [[nodiscard]] uint32_t initializeForWriting(com::Ptr<IDataset> dataset) override;
    [[nodiscard]] uint32_t defineForWriting(IORXFeature& schema, com::Ptr<IUnknown> workspace) override;

    // IGeodbTable
    bool isFeatureClass() override { return false; }
    bool getTableFlag() override { return !whereClause_.empty(); }
    bool hasSubFieldList() override { return false; }
    const IORXString& getWhereClause() override { return whereClause_; }
    const IORXString& getCoordSysName() override { return coordSysName_; }
    [[nodiscard]] uint32_t createSearchCursor(GeodbQuery& query, VARIANT_BOOL recycling,
                                              IGeodbCursor*& cursor) override;
    const IORXString& getAuxiliaryText() override { return featureDatasetName_; }
    void setTableFlag() override { bufferedInsert_ = 1; }
    [[nodiscard]] uint32_t createInsertCursor(IGeodbCursor*& cursor) override;
    [[nodiscard]] uint32_t createUpdateCursor(IGeodbCursor*& cursor) override;
    [[nodiscard]] uint32_t createDifferenceCursor(IGeodbCursor*& cursor,
                                                  com::Ptr<ITable> otherVersion) override;

    // Slots of the table and the classes built on it.
    [[nodiscard]] virtual uint32_t addGeometryMetadata(IORXFeature& feature, bool& ready);  // 27
    [[nodiscard]] virtual uint32_t createFieldList();                                       // 28
    [[nodiscard]] virtual uint32_t addSystemFields();                                       // 29
    [[nodiscard]] virtual uint32_t addAttributeFields();                                    // 30
    [[nodiscard]] virtual uint32_t addField(com::Ptr<IField> field);                        // 31
    [[nodiscard]] virtual uint32_t addFields(com::Ptr<IFields> fields);                     // 32
    // 1 without a table or when the field list could not be had.
    [[nodiscard]] virtual uint32_t getFields(com::Ptr<IFields>& fields);  // 33
    [[nodiscard]] virtual uint32_t afterCreate();                         // 34
    [[nodiscard]] virtual uint32_t prepareForWriting();                   // 35
    virtual ORXObsoleteStringImp getConfigurationKeyword();               // 36

    // Creation and writing set-up.
    [[nodiscard]] uint32_t addObjectIdField();
    // A new field of a system type, named and aliased by the writer
    // parameters or else by the defaults.
    com::Ptr<IFieldEdit> makeSystemField(esriFieldType type, const char* nameParameter,
                                         const char* defaultName, const char* aliasParameter,
                                         const char* defaultAlias);
    [[nodiscard]] uint32_t buildAttributeField(const wyn::ex::UString& name, const wyn::ex::UString& typeText,
                                               com::Ptr<IFieldEdit>& field);
    [[nodiscard]] uint32_t checkUpdateKeyColumn(const std::string& column, const std::string& source);
    [[nodiscard]] uint32_t unregisterForGlobalIds();
    [[nodiscard]] uint32_t readUpdateKeys();
    [[nodiscard]] uint32_t applyAliasName();
    [[nodiscard]] uint32_t applyDomainFieldType(com::Ptr<IFieldEdit> field, const wyn::ex::UString& fieldName,
                                                const wyn::ex::UString& typeText);
    [[nodiscard]] uint32_t applyFieldType(com::Ptr<IFieldEdit> field, const wyn::ex::UString& typeText,
                                          const wyn::ex::UString& fieldName);

    // Subtypes of a table being written.
    [[nodiscard]] uint32_t defineSubtypeAttribute(const std::string& typeText, bool& isSubtype);
    void parseSubtypeList(const std::string& typeText, std::vector<std::string>& entries);
    void defineSubtypesByName(const std::vector<std::string>& names);
    [[nodiscard]] uint32_t defineSubtypesByCode(const std::vector<std::string>& entries);
    [[nodiscard]] uint32_t createSubtypes();
    [[nodiscard]] uint32_t readExistingSubtypes();
    [[nodiscard]] uint32_t checkSubtypeDefinitions();
    [[nodiscard]] uint32_t matchExistingSubtypes(const std::string& name, const std::string& typeText,
                                                 bool& matches);
    [[nodiscard]] uint32_t readSubtypeLists(com::Ptr<ISubtypes> subtypes, std::vector<std::string>& codes,
                                            std::vector<std::string>& names);

    int32_t defaultSubtypeCode() const { return defaultSubtypeCode_; }
    [[nodiscard]] uint32_t createdFlag() const { return created_; }
    const GeodbSubtypeCodeNames* subtypeCodes() const { return subtypeCodes_.get(); }
    const GeodbSubtypeNameCodes* subtypeNames() const { return subtypeNames_.get(); }
    const IORXString& classAliasName() const { return classAliasName_; }
    const GeodbFieldAliases& fieldAliases() const { return fieldAliases_; }

    // Binds a created class object (its table interface may be missing).
    void setTableObject(com::Ptr<IUnknown> classObject);
    [[nodiscard]] uint32_t checkHasSubtypes();
    // True on failure.
    [[nodiscard]] uint32_t listFieldNames(std::vector<wyn::ex::UString>& names);
    // The names a reader asks for, as the table knows them; names not found
    // are dropped.
    [[nodiscard]] uint32_t resolveFieldNames(std::vector<std::string>& names);
    [[nodiscard]] uint32_t addMetadataValues(IORXFeature& feature);
    // The settings a writer needs to make the table again, on its schema.
    [[nodiscard]] uint32_t declareCopySettings(IORXFeature& feature);
    [[nodiscard]] uint32_t countRows(uint32_t& count);
    void readFeatureDatasetName();
    // With archiving on and an archive clause given, the archive table is
    // read in place of the table.
    void substituteArchiveTable();

    const wyn::ex::UString& formatDisplayName() const { return formatDisplayName_; }
    [[nodiscard]] uint32_t hasSubtypes() const { return hasSubtypes_; }
    const std::string& subtypeFieldName() const { return subtypeFieldName_; }
    const IORXString& featureDatasetName() const { return featureDatasetName_; }
    const TableDescription& tableDescription() const { return description_; }
    com::Ptr<ITable> table() const;

protected:
    IORXLogFile* log_;
    wyn::ex::UString formatDisplayName_;
    com::Ptr<IFeatureWorkspace> workspace_;
    com::Ptr<IDataset> dataset_;
    com::Ptr<ITable> table_;
    com::Ptr<IObjectClass> class_;
    com::Ptr<IFieldsEdit> fieldsEdit_;
    uint32_t hasSubtypes_ = 0;
    std::string subtypeFieldName_;
    int32_t defaultSubtypeCode_ = 0;
    std::unique_ptr<GeodbSubtypeCodeNames> subtypeCodes_;
    std::unique_ptr<GeodbSubtypeNameCodes> subtypeNames_;
    std::shared_ptr<GeodbAttributeDefinitions> definition_;
    ParameterDictionary* settingsDictionary_ = nullptr;
    ORXObsoleteStringImp tableName_;
    int32_t datasetKind_ = 10;
    ORXObsoleteStringImp shapeFieldName_;
    ORXObsoleteStringImp whereClause_;
    ORXObsoleteStringImp coordSysName_;
    TableDescription description_;
    uint32_t bufferedInsert_ = 0;
    GeodbReaderSettings* readerSettings_ = nullptr;
    GeodbWriterSettings* writerSettings_ = nullptr;
    bool versioned_ = false;
    uint32_t created_ = 0;
    ORXObsoleteStringImp featureDatasetName_;
    ORXObsoleteStringImp classAliasName_;
    GeodbFieldAliases fieldAliases_;
};
