// A geodatabase opened by a workspace factory.  One object stands for one
// geodatabase in the process: opening it again gives the same object.
#pragma once

#include "arcobjects/domain.h"
#include "arcobjects/engine/store.h"
#include "arcobjects/knowledgegraph.h"
#include "arcobjects/raster.h"
#include "arcobjects/workspace.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <map>
#include <memory>
#include <string>

namespace aoengine {

struct DatasetRecord;
struct FieldDef;
class VersionedTables;

class Workspace : public com::Object<Workspace, IWorkspace, IFeatureWorkspace, IWorkspaceEdit, ITransactions,
                                     IWorkspaceDomains, IDatabaseCompact, IGeodatabaseRelease,
                                     IRasterWorkspaceEx, IKnowledgeGraphWorkspace, ISupportErrorInfo> {
public:
    // The workspace of the geodatabase at location (the same object while
    // one is alive); create makes the geodatabase first.
    static HRESULT open(const std::string& location, StoreKind kind, bool create, IWorkspace** out);
    // The key under which a geodatabase's workspace is known.
    static std::string canonicalLocation(const std::string& location);

    Workspace(std::shared_ptr<Store> store, std::string key);
    ~Workspace() override;

    // IKnowledgeGraphWorkspace is answered only by knowledge graphs.
    HRESULT QueryInterface(REFIID riid, void** out) override;

    Store& store() { return *store_; }
    bool isKnowledgeGraph() const noexcept { return knowledgeGraph_; }
    // Keep a knowledge graph's data model in step with its datasets.
    HRESULT datasetRemoved(const DatasetRecord& record);
    HRESULT datasetRenamed(std::u16string_view before, std::u16string_view after);
    const std::shared_ptr<Store>& storePtr() const { return store_; }
    // The versioned tables of an enterprise geodatabase's read point; null
    // for other geodatabases.
    void setVersioning(std::shared_ptr<VersionedTables> versioning) { versioning_ = std::move(versioning); }
    VersionedTables* versioning() const noexcept { return versioning_.get(); }

    // The object of a dataset (table, feature class, feature dataset or
    // relationship class), one per dataset while it is alive.
    HRESULT datasetObject(const std::shared_ptr<DatasetRecord>& record, REFIID iid, void** out);
    void forgetDataset(int64_t id);
    // A domain object holding a copy of the stored domain.
    com::Ptr<IDomain> domainObject(std::u16string_view name);
    // The record of a dataset given by one of its objects (engine objects
    // only), or null.
    static std::shared_ptr<DatasetRecord> recordOf(IUnknown* dataset);

    // IWorkspace
    HRESULT get_ConnectionProperties(IPropertySet** properties) override;
    HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) override;
    HRESULT get_Datasets(esriDatasetType type, IEnumDataset** datasets) override;
    HRESULT get_DatasetNames(esriDatasetType type, IEnumDatasetName** names) override;
    HRESULT get_PathName(BSTR* path) override;
    HRESULT get_Type(esriWorkspaceType* type) override;
    HRESULT IsDirectory(VARIANT_BOOL* isDirectory) override;
    HRESULT Exists(VARIANT_BOOL* exists) override;
    HRESULT ExecuteSQL(BSTR statement) override;

    // IFeatureWorkspace
    HRESULT OpenTable(BSTR name, ITable** table) override;
    HRESULT CreateTable(BSTR name, IFields* fields, IUID* clsid, IUID* extClsid, BSTR configKeyword,
                        ITable** table) override;
    HRESULT OpenFeatureClass(BSTR name, IFeatureClass** featureClass) override;
    HRESULT CreateFeatureClass(BSTR name, IFields* fields, IUID* clsid, IUID* extClsid,
                               esriFeatureType featureType, BSTR shapeFieldName, BSTR configKeyword,
                               IFeatureClass** featureClass) override;
    HRESULT OpenFeatureDataset(BSTR name, IFeatureDataset** dataset) override;
    HRESULT CreateFeatureDataset(BSTR name, ISpatialReference* spatialReference,
                                 IFeatureDataset** dataset) override;
    HRESULT OpenRelationshipClass(BSTR name, IRelationshipClass** relationshipClass) override;
    HRESULT CreateRelationshipClass(BSTR name, IObjectClass* originClass, IObjectClass* destinationClass,
                                    BSTR forwardLabel, BSTR backwardLabel, esriRelCardinality cardinality,
                                    esriRelNotification notification, VARIANT_BOOL isComposite,
                                    VARIANT_BOOL isAttributed, IFields* relationshipFields,
                                    BSTR originPrimaryKey, BSTR destinationPrimaryKey, BSTR originForeignKey,
                                    BSTR destinationForeignKey,
                                    IRelationshipClass** relationshipClass) override;
    HRESULT CreateQueryDef(IQueryDef** queryDef) override;

    // IWorkspaceEdit
    HRESULT StartEditing(VARIANT_BOOL withUndoRedo) override;
    HRESULT StopEditing(VARIANT_BOOL saveEdits) override;
    HRESULT IsBeingEdited(VARIANT_BOOL* editing) override;
    HRESULT StartEditOperation() override;
    HRESULT StopEditOperation() override;
    HRESULT AbortEditOperation() override;
    HRESULT HasEdits(VARIANT_BOOL* hasEdits) override;

    // ITransactions
    HRESULT StartTransaction() override;
    HRESULT CommitTransaction() override;
    HRESULT AbortTransaction() override;
    HRESULT InTransaction(VARIANT_BOOL* inTransaction) override;

    // IWorkspaceDomains
    HRESULT AddDomain(IDomain* domain, LONG* domainID) override;
    HRESULT DeleteDomain(BSTR name) override;
    HRESULT get_Domains(IEnumDomain** domains) override;
    HRESULT get_DomainByName(BSTR name, IDomain** domain) override;
    HRESULT get_DomainsByFieldType(esriFieldType type, IEnumDomain** domains) override;

    // IDatabaseCompact
    HRESULT Compact() override;
    HRESULT CanCompact(VARIANT_BOOL* canCompact) override;
    HRESULT get_IsBeingCompacted(VARIANT_BOOL* compacting) override;

    // IGeodatabaseRelease
    HRESULT get_MajorVersion(LONG* major) override;
    HRESULT get_MinorVersion(LONG* minor) override;
    HRESULT get_BugfixVersion(LONG* bugfix) override;
    HRESULT get_CurrentRelease(VARIANT_BOOL* current) override;

    // IRasterWorkspaceEx
    HRESULT CreateRasterDataset(BSTR name, LONG bandCount, rstPixelType pixelType, IRasterStorageDef* storage,
                                BSTR configKeyword, IRasterDef* rasterDef, IGeometryDef* geometryDef,
                                IRasterDataset** dataset) override;
    HRESULT OpenRasterDataset(BSTR name, IRasterDataset** dataset) override;
    HRESULT OpenRasterCatalog(BSTR name, IUnknown** catalog) override;
    HRESULT CreateRasterCatalog(BSTR name, ISpatialReference* reference, BSTR configKeyword,
                                IUnknown** catalog) override;
    HRESULT AddRasterCatalogItem(BSTR catalog, BSTR rasterFile, LONG* oid) override;

    // IKnowledgeGraphWorkspace
    HRESULT GetGraphDataModelCopy(IDEGraphDataModel** model) override;

    // Creates a feature class in the workspace or in a feature dataset.
    HRESULT createFeatureClass(int64_t parent, BSTR name, IFields* fields, IUID* clsid, IUID* extClsid,
                               esriFeatureType featureType, BSTR shapeFieldName, BSTR configKeyword,
                               IFeatureClass** featureClass);

    // S_OK when `name` is a valid name no dataset holds yet.
    HRESULT checkNewName(std::u16string_view name, const IID& iid);

private:
    HRESULT createClass(std::shared_ptr<DatasetRecord> record, IUID* clsid, IUID* extClsid,
                        BSTR configKeyword, const IID& iid, void** out);
    HRESULT buildGridsBeforeClose();

    std::shared_ptr<Store> store_;
    std::shared_ptr<VersionedTables> versioning_;
    std::string key_;
    bool knowledgeGraph_ = false;
    // The live dataset objects by dataset id (not owned: each object takes
    // itself out when it goes).
    std::map<int64_t, IUnknown*> objects_;
};

// Checks a dataset or field name: letters, digits and underscores, starting
// with a letter, at most 160 characters, no reserved word.
bool isValidName(std::u16string_view name, std::string& why);

}  // namespace aoengine
