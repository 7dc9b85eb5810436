// GeodbWorkspace: the back end a reader or writer drives for one open
// geodatabase.  The workspace factory makes one object of a kind per reader
// or writer, opens it on the Esri workspace and takes it back when the
// reader or writer goes.  The virtual operations are in the order every kind
// and caller relies on; do not reorder them.
#pragma once

#include "core/featuretypedefinition.h"
#include "core/geodbmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/orxtvalhashdictionary.h"
#include "core/spatialdomainsettings.h"
#include "dataset/geodbcontextworkspace.h"

#include "com/guid.h"
#include "com/ptr.h"
#include "com/types.h"
#include "wyn/ustring.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

struct IDataset;
struct IDatasetName;
struct IEnumDatasetName;
struct IFeatureDataset;
struct IFeatureWorkspace;
struct IQueryDef;
struct ITransactions;
struct IWorkspace;
struct IWorkspaceDomains;
struct IWorkspaceEdit;

class IORXCoordSysManager;
class IORXFeature;
class IORXLogFile;
class IORXMappingFile;
class IORXString;
class IORXStringArray;

class IGeodbContext;
class IGeodbCursor;
class IGeodbDataset;
class IGeodbTable;
class GeodbReaderSettings;
class GeodbWriterSettings;

// Where nextReadDataset stands in handing out the datasets of readList.
enum class MetadataState : uint8_t { NotStarted, HandingOut, Done };

class GeodbWorkspace : public GeodbContextWorkspace {
public:
    GeodbWorkspace(IORXMappingFile* mappingFile, IORXLogFile* logFile,
                   IORXCoordSysManager* coordinateSystemService, const IORXString& formatTypeName,
                   const IORXString& keyword);
    GeodbWorkspace(const GeodbWorkspace&) = delete;
    GeodbWorkspace& operator=(const GeodbWorkspace&) = delete;

    // Deletes the writing cursors and the write context; commits nothing.
    ~GeodbWorkspace() override;
    // Keeps the Esri workspace and takes its feature-workspace, edit and
    // transaction interfaces; turns automatic commits off.
    [[nodiscard]] virtual uint32_t open(com::Ptr<IWorkspace> workspace);
    // Once per workspace: "End" statements, the write context's finish and
    // the writing cursors' finish.  A repeated call answers the first one's
    // status without running anything again.
    [[nodiscard]] virtual uint32_t close(bool aborted);
    // The next dataset of readList that gives a dataset object; null at the
    // end (and on every later call).  The caller owns the object.
    [[nodiscard]] virtual uint32_t nextReadDataset(IGeodbDataset*& dataset);
    // The next name of readList; false at the end.
    [[nodiscard]] virtual bool nextSchemaDefinition(IORXString& name);
    [[nodiscard]] virtual uint32_t beginReading(const IORXStringArray& parameters,
                                                GeodbReaderSettings* settings, bool allTableNames,
                                                bool allSchemas);
    [[nodiscard]] virtual uint32_t readRelationshipClasses();
    [[nodiscard]] virtual uint32_t setSearchConstraints(GeodbReaderSettings* settings,
                                                        IORXFeature& constraint);
    [[nodiscard]] virtual uint32_t beginWriting(GeodbWriterSettings* settings);
    // exists: true when a dataset of the name is there (also when it could not
    // be opened), false when it is not.
    [[nodiscard]] virtual uint32_t findDataset(const IORXString& name, com::Ptr<IDataset>& dataset,
                                               bool& exists);
    // Warns that the named datasets are not there; goes on (0).
    [[nodiscard]] virtual uint32_t reportMissingDataset(const IORXStringArray& names);
    [[nodiscard]] virtual uint32_t readVersionList(IORXFeature& feature, bool& endOfList) = 0;
    [[nodiscard]] virtual uint32_t readHistoricalVersionList(IORXFeature& feature, bool& endOfList) = 0;
    [[nodiscard]] virtual uint32_t nextDataset(IGeodbDataset*& dataset, com::Ptr<IUnknown>& companion) = 0;
    // Only a workspace that says so wants its features sorted by feature
    // type, or keeps the writer's spatial domain (the others answer 1).
    virtual bool needsFeatureTypeSorting() { return false; }
    [[nodiscard]] virtual uint32_t setSpatialDomain(double xOrigin, double yOrigin, double zOrigin,
                                                    double xyScale, double zScale, double gridSize);
    virtual void resetReading();
    [[nodiscard]] virtual uint32_t fetchIdsOnly(const IORXStringArray& parameters,
                                                IORXStringArray& featureTypes);
    [[nodiscard]] virtual uint32_t processFeatureList(const IORXStringArray& names);
    // Enterprise names carry database and owner prefixes; the others none.
    virtual void removeTableQualifier(std::string& name);
    // Whether a listed dataset of the Esri dataset type is read by this
    // format; `dataset` is the listed dataset (or its name object).
    virtual bool acceptsDatasetType(int32_t type, com::Ptr<IUnknown> dataset);
    virtual double defaultXYScale();
    virtual double defaultZScale();
    [[nodiscard]] uint32_t startEditing() override;
    [[nodiscard]] virtual uint32_t openDatasetForReading(const IORXString& name, IGeodbDataset*& dataset);
    [[nodiscard]] virtual uint32_t openDatasetForWriting(const IORXString& name, IORXFeature& schemaFeature,
                                                         IGeodbDataset*& dataset, bool& ready,
                                                         uint32_t attributedAsTable);

    // Whether the workspace has an open edit session.
    bool isBeingEdited() override;

    // Writing set-up, run by beginWriting in this order.
    [[nodiscard]] uint32_t importTemplateFile(const std::string& path);
    [[nodiscard]] uint32_t readDefinitionLines();
    [[nodiscard]] uint32_t readSpatialDomain();
    [[nodiscard]] uint32_t spatialDomainFromKeywords(SpatialDomainSettings& domain);
    [[nodiscard]] uint32_t readWriteOptions();
    [[nodiscard]] uint32_t loadEnvironmentManagerFile();
    [[nodiscard]] uint32_t chooseWriteContext();

    // Feature type definitions and domains.
    [[nodiscard]] uint32_t addFeatureTypeDefinition(const IORXStringArray& line, uint32_t lineNumber);
    [[nodiscard]] uint32_t loadDomains();
    [[nodiscard]] uint32_t checkPendingDomains();
    void noteDefinitionWithoutXYScale(std::shared_ptr<ParameterDictionary> parameters);
    // 0 insert, 1 update, 2 delete; featureType empty for the directive.
    [[nodiscard]] uint32_t parseDbOperation(const std::string& word, const std::string& featureType,
                                            uint32_t& code);
    // On return the text is the domain's host attribute type text.
    [[nodiscard]] uint32_t registerDefinitionDomain(wyn::ex::UString& typeText);
    [[nodiscard]] bool definitionWithoutXYScale() const noexcept { return definitionWithoutXYScale_; }
    std::shared_ptr<GeodbAttributeDefinitions> attributeDefinitionsOf(const std::string& featureType) const;

    // Writing cursors: one per feature type and kind of cursor (insert or
    // update), at most maxOpenCursors at a time.  The workspace owns them.
    [[nodiscard]] uint32_t findWritingCursor(IORXFeature& feature, IGeodbCursor*& cursor, bool& ready,
                                             uint32_t mode, bool& skip);
    static std::string writingCursorKey(const std::string& featureType, uint32_t operation);
    [[nodiscard]] uint32_t determineFeatureOperation(IORXFeature& feature, uint32_t& operation, uint32_t mode,
                                                     bool& skip);
    // Only a "multiple" operation is resolved, through the feature type's
    // writer-mode record; any other stands as it is.
    [[nodiscard]] uint32_t resolveWriteMode(IORXFeature& feature, uint32_t& operation, bool& skip);
    [[nodiscard]] uint32_t prepareDatasetForWriting(const IORXString& name, IORXFeature& feature,
                                                    IGeodbDataset*& dataset, bool& ready, uint32_t mode);
    [[nodiscard]] uint32_t limitOpenCursors();
    [[nodiscard]] uint32_t flushWritingCursors() override;
    [[nodiscard]] uint32_t flushPendingUpdates() override;
    [[nodiscard]] uint32_t writingCursorCount() const noexcept { return writingCursors_.size(); }

    // Dataset preparation.
    [[nodiscard]] uint32_t applyTableHandling(const IORXString& name, IORXFeature& feature,
                                              ParameterDictionary* parameters, com::Ptr<IDataset>& existing);
    bool hasWriterModeRecord(const std::string& featureType) const;
    bool hasWriterModeRecord(const IORXFeature& feature) const;
    [[nodiscard]] uint32_t datasetKindForWriting(const IORXString& name, IORXFeature& feature,
                                                 ParameterDictionary* parameters, uint32_t& kind);
    [[nodiscard]] uint32_t createFromTemplateFeature(IORXFeature& feature);
    [[nodiscard]] uint32_t lookupWriteDefinition(const std::string& name, IORXFeature& feature,
                                                 ParameterDictionary*& parameters,
                                                 std::shared_ptr<GeodbAttributeDefinitions>& definition);
    // The existing dataset (null for a new one), the feature workspace a new
    // one is defined in, the definition, the table handling and the dataset
    // kind of a feature type's dataset; kind kKindInvalid (noted as skipped)
    // when nothing is written.
    struct WritePlan {
        com::Ptr<IDataset> existing;
        com::Ptr<IFeatureWorkspace> featureWorkspace;
        ParameterDictionary* parameters = nullptr;
        std::shared_ptr<GeodbAttributeDefinitions> definition;
        uint32_t kind = 0;
    };
    // Looks for the feature type's dataset and plans its writing; a dataset
    // that is there but cannot be opened is skipped.
    [[nodiscard]] uint32_t planDatasetForWriting(const IORXString& name, IORXFeature& schemaFeature,
                                                 WritePlan& plan);
    // Binds an existing dataset or defines a new one: 901822 for a kind no
    // class writes (made is null); ready and the dataset on success.
    [[nodiscard]] uint32_t bindWritingDataset(IGeodbDataset* made, uint32_t kind, IORXFeature& schemaFeature,
                                              const WritePlan& plan, IGeodbDataset*& dataset, bool& ready);
    void removeSystemFieldAttributes(ParameterDictionary* parameters, GeodbAttributeDefinitions& definition,
                                     const std::string& datasetName);
    [[nodiscard]] uint32_t removeAnnotationFieldAttributes(GeodbAttributeDefinitions& definition,
                                                           const std::string& datasetName);
    void fillUpperCaseNameSet();
    void truncateDataset(const std::string& name, com::Ptr<IDataset> dataset);
    [[nodiscard]] uint32_t deleteExistingDataset(const IORXString& name, com::Ptr<IDataset>& dataset);
    [[nodiscard]] uint32_t deleteMosaicDataset(const IORXString& name, com::Ptr<IDataset>& dataset);

    // Edit sessions, edit operations and transactions.
    [[nodiscard]] uint32_t startEditOperation() override;
    [[nodiscard]] uint32_t stopEditOperation() override;
    [[nodiscard]] uint32_t abortEditOperation() override;
    [[nodiscard]] uint32_t stopEditing(bool save) override;
    [[nodiscard]] uint32_t startTransaction(uint32_t number) override;
    [[nodiscard]] uint32_t commitTransaction(uint32_t number) override;
    [[nodiscard]] uint32_t rollbackTransaction(uint32_t number) override;
    std::string contextFormatTypeName() const override { return formatTypeName_.str(); }

    // The wait between reconcile attempts; tests put in one that returns.
    using Sleeper = void (*)(uint32_t milliseconds);
    static void setSleeperForTesting(Sleeper sleeper);
    // Runs every statement of every script on the geodatabase, in order;
    // phase is "Begin" or "End".
    [[nodiscard]] uint32_t runSqlStatements(const wyn::ex::UString& phase, const IORXStringArray& scripts);

    // Listing for reading.  With relationshipsOnly off every listed dataset
    // goes to readList; with it on, the relationship classes whose names are
    // in readList go to relationshipClassNames.
    [[nodiscard]] uint32_t listDatasets(uint32_t relationshipsOnly);
    [[nodiscard]] uint32_t listFeatureDatasetNames(com::Ptr<IDatasetName> name, uint32_t relationshipsOnly);
    [[nodiscard]] uint32_t listFeatureDatasetContents(com::Ptr<IDatasetName> featureDataset,
                                                      uint32_t relationshipsOnly);
    [[nodiscard]] uint32_t listExtensionDatasets(com::Ptr<IFeatureDataset> dataset,
                                                 uint32_t relationshipsOnly);
    [[nodiscard]] uint32_t addDatasetNames(com::Ptr<IEnumDatasetName> names, uint32_t relationshipsOnly);
    template <typename Visit>
    [[nodiscard]] uint32_t walkDatasetNames(com::Ptr<IEnumDatasetName> names, Visit&& visit);
    [[nodiscard]] uint32_t nextDatasetName(com::Ptr<IEnumDatasetName> names, com::Ptr<IDatasetName>& name,
                                           bool& done);
    void collectDatasetName(com::Ptr<IDatasetName> name, int32_t type, uint32_t relationshipsOnly);
    ORXObsoleteStringImp datasetNameText(com::Ptr<IDatasetName> name);
    bool readsRelationships() const;

    // Lookups by name; each sets exists through reportOpenFailure.
    [[nodiscard]] uint32_t findRasterDataset(const IORXString& name, com::Ptr<IDataset>& dataset,
                                             bool& exists);
    [[nodiscard]] uint32_t findRasterCatalog(const IORXString& name, com::Ptr<IDataset>& dataset,
                                             bool& exists);
    [[nodiscard]] uint32_t findMosaicDataset(const IORXString& name, com::Ptr<IUnknown>& mosaic,
                                             bool& exists);
    [[nodiscard]] uint32_t findMosaicCatalog(const IORXString& name, com::Ptr<IDataset>& dataset,
                                             bool& exists);
    [[nodiscard]] uint32_t findRelationshipClass(const IORXString& name, com::Ptr<IDataset>& dataset,
                                                 bool& exists);
    [[nodiscard]] uint32_t findTable(const IORXString& name, com::Ptr<IDataset>& dataset, bool& exists,
                                     com::Ptr<IFeatureWorkspace> featureWorkspace);
    [[nodiscard]] uint32_t reportOpenFailure(const IORXString& name, bool& exists, HRESULT hr,
                                             com::Ptr<IUnknown> object, REFIID iid);

    // Reading set-up from definition lines.
    [[nodiscard]] uint32_t readWhereClauses();
    [[nodiscard]] uint32_t readDefinitionWhereClauses(const std::string& definitionKeyword);
    [[nodiscard]] uint32_t readSelectDefinitions();
    [[nodiscard]] uint32_t collectSelectDefinitions(const std::string& definitionKeyword);
    void removeSelectDefinedTypes(IORXStringArray& featureTypes);
    static void splitSelectStatement(const IORXStringArray& words, uint32_t selectIndex, IORXString& columns,
                                     IORXString& tables, IORXString& whereClause);
    [[nodiscard]] HRESULT createQueryDef(com::Ptr<IQueryDef>& queryDef);
    // The next feature type defined by a SELECT that reading has not yet
    // reached: its name, column list, table list and where clause.
    [[nodiscard]] bool nextSelectDefinition(std::string& name, std::string& columns, std::string& tables,
                                            std::string& whereClause);

    // The raster workspace interface, null when the geodatabase has none.
    com::Ptr<IUnknown> rasterWorkspace();
    com::Ptr<IWorkspaceDomains> workspaceDomains();

    // The format type code the lookups go by: the reader's, else the
    // writer's, else 0.
    [[nodiscard]] uint32_t formatTypeCode() const;

    // Read access for callers and tests.
    IORXLogFile* logFile() const noexcept { return logFile_; }
    IORXMappingFile* mappingFile() const noexcept { return mappingFile_; }
    IORXCoordSysManager* coordinateSystemService() const noexcept { return coordinateSystemService_; }
    const ORXObsoleteStringImp& formatTypeName() const noexcept { return formatTypeName_; }
    const ORXObsoleteStringImp& keyword() const noexcept { return keyword_; }
    const wyn::ex::UString& productWord() const noexcept { return productWord_; }
    const ORXObsoleteStringArrayImp& readList() const noexcept { return readList_; }
    const ORXObsoleteStringArrayImp& selectDefinitions() const noexcept { return selectDefinitions_; }
    const ORXObsoleteStringArrayImp& relationshipClassNames() const noexcept
    {
        return relationshipClassNames_;
    }
    const ORXObsoleteStringArrayImp& skippedFeatureTypes() const noexcept { return skippedFeatureTypes_; }
    const std::vector<wyn::ex::UString>& geodatabaseDomainNames() const noexcept
    {
        return geodatabaseDomainNames_;
    }
    const ORXTValHashDictionary<std::string, std::string>& whereClauses() const noexcept
    {
        return whereClauses_;
    }
    [[nodiscard]] uint32_t readIndex() const noexcept { return readIndex_; }
    [[nodiscard]] MetadataState metadataState() const noexcept { return metadataState_; }
    [[nodiscard]] bool versionListRequested() const noexcept { return versionListRequested_; }
    [[nodiscard]] bool isClosed() const noexcept { return closed_; }
    GeodbReaderSettings* readerSettings() const noexcept { return readerSettings_; }
    GeodbWriterSettings* writerSettings() const noexcept { return writerSettings_; }
    IGeodbContext* writeContext() const noexcept { return writeContext_; }
    const com::Ptr<IWorkspace>& esriWorkspace() const noexcept { return workspace_; }
    const com::Ptr<IFeatureWorkspace>& featureWorkspace() const noexcept { return featureWorkspace_; }
    const com::Ptr<IWorkspaceEdit>& workspaceEdit() const noexcept { return workspaceEdit_; }
    const com::Ptr<ITransactions>& transactions() const noexcept { return transactions_; }

    // Process-wide: whether a failing table open has already been retried
    // once after making the geoprocessor.  For tests only.
    static void resetGeoprocessorRetryForTesting();

protected:
    // Hands the reading object made for the dataset `name` to `dataset` once
    // it read the dataset's description (deleting it when that fails);
    // without one (no class reads the kind) a warning naming the product.
    [[nodiscard]] uint32_t adoptReadingDataset(IGeodbDataset* made, const char* product,
                                               const std::string& name, com::Ptr<IDataset> esriDataset,
                                               IGeodbDataset*& dataset);
    // The steps of openDatasetForWriting that differ by kind of workspace.
    // Finding sets the plan's existing dataset (null with `exists` when one
    // is there but cannot be opened, which a geodatabase warns of) and the
    // feature workspace; settling the kind may change it or refuse the
    // dataset; making answers null for a kind no class writes.
    [[nodiscard]] virtual uint32_t findDatasetForWriting(const IORXString& name, WritePlan& plan,
                                                         bool& exists);
    [[nodiscard]] virtual uint32_t settleWritingKind(const IORXString& name, const WritePlan& plan,
                                                     uint32_t attributedAsTable, uint32_t& kind);
    virtual IGeodbDataset* makeDatasetForWriting(uint32_t kind, const IORXString& name,
                                                 const WritePlan& plan);
    // The where clause a definition line gives the feature type; empty
    // without one.
    std::string whereClauseFor(const std::string& name) const;

    // Feature types whose dataset exists but cannot be opened for writing,
    // or whose kind cannot be written (elsewhere: unusableFeatureTypes).
    ORXObsoleteStringArrayImp skippedFeatureTypes_;
    com::Ptr<IWorkspace> workspace_;
    com::Ptr<IFeatureWorkspace> featureWorkspace_;
    com::Ptr<IWorkspaceEdit> workspaceEdit_;
    com::Ptr<ITransactions> transactions_;
    IORXLogFile* logFile_;
    IORXMappingFile* mappingFile_;
    // The third host object of the create calls; kept, never called here.
    IORXCoordSysManager* coordinateSystemService_;
    ORXObsoleteStringImp formatTypeName_;
    ORXObsoleteStringImp keyword_;
    // Datasets to read, in listing order (elsewhere: featureTypesToRead).
    ORXObsoleteStringArrayImp readList_;
    // Groups of four: feature type, column list, table list, where clause.
    ORXObsoleteStringArrayImp selectDefinitions_;
    wyn::ex::UString productWord_;
    uint32_t readIndex_ = 0;
    // The SELECT definitions read so far, counted in groups.
    uint32_t selectIndex_ = 0;
    ORXTValHashDictionary<std::string, std::string> whereClauses_;
    IGeodbContext* writeContext_ = nullptr;
    std::unique_ptr<ORXTValHashDictionary<std::string, std::shared_ptr<GeodbAttributeDefinitions>>>
        attributeDefinitions_;
    ORXObsoleteStringArrayImp definedFeatureTypes_;
    MetadataState metadataState_ = MetadataState::NotStarted;
    GeodbWriterSettings* writerSettings_ = nullptr;
    GeodbReaderSettings* readerSettings_ = nullptr;
    std::vector<wyn::ex::UString> geodatabaseDomainNames_;
    // Domains that definitions name and the geodatabase lacks; each must be
    // defined by some definition.
    std::vector<wyn::ex::UString> pendingDomainNames_;
    // Feature types whose table handling has been decided.
    ORXObsoleteStringArrayImp handledFeatureTypes_;
    ORXTValHashDictionary<std::string, IGeodbCursor*> writingCursors_;
    std::vector<std::string> cursorOpenOrder_;
    // The writing cursor found last, by feature type and operation: features
    // come in runs of one type.  Null once any cursor is closed.
    IGeodbCursor* lastCursor_ = nullptr;
    std::string lastCursorType_;
    uint32_t lastCursorOperation_ = 0;
    uint32_t maxOpenCursors_ = 20;
    // 0 insert, 1 update, 2 delete.
    uint32_t defaultOperation_ = 0;
    bool versionListRequested_ = false;
    bool closed_ = false;
    bool definitionWithoutXYScale_ = false;
    std::unordered_set<std::string> upperCaseNames_;
    ORXObsoleteStringArrayImp relationshipClassNames_;

private:
    [[nodiscard]] uint32_t closeOnce(bool aborted);
    [[nodiscard]] uint32_t readDefinitionLinesOf(const std::string& key, bool& anyLine);
    [[nodiscard]] uint32_t readScale(const char* suffix, const char* label, const char* axes, double fallback,
                                     double& scale);
    [[nodiscard]] uint32_t readOrigin(const char* suffix, const char* label, double& origin);
    [[nodiscard]] uint32_t openWritingCursor(IORXFeature& feature, const std::string& key, uint32_t operation,
                                             uint32_t mode, IGeodbCursor*& cursor, bool& ready);
    void reportUneditableFields(IORXFeature& feature, IGeodbTable* table);
    [[nodiscard]] uint32_t reconcileForSave(HRESULT& hr);
    [[nodiscard]] uint32_t transactionFailure(const char* action, uint32_t number, HRESULT hr);
    [[nodiscard]] uint32_t findInRasterWorkspace(const IORXString& name, com::Ptr<IDataset>& dataset,
                                                 bool& exists, int line);

    // The status of the first close, answered again by later calls.
    uint32_t closeStatus_ = 0;
    // Feature types created by this writer (kept when dropped and made
    // again); a truncation of any other table is refused.
    std::unordered_set<std::string> createdFeatureTypes_;
};
