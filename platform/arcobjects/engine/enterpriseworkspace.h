// The workspace of an enterprise geodatabase: one connection to its
// PostgreSQL database, bound to a transactional version, a historical
// marker or a historical moment.  The versions it finds are workspaces on
// the same connection, each bound to its own version (their methods are in
// enterpriseversioning.cpp).
#pragma once

#include "arcobjects/engine/enterpriseconnection.h"
#include "arcobjects/engine/store.h"
#include "arcobjects/engine/versionedtables.h"
#include "arcobjects/engine/versionstore.h"
#include "arcobjects/version.h"
#include "arcobjects/workspace.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <memory>
#include <string>
#include <vector>

namespace aoengine {

class EnterpriseWorkspace
    : public com::Object<EnterpriseWorkspace, IWorkspace, IWorkspaceEdit, IVersion, IVersionEdit4,
                         IVersionedWorkspace, IHistoricalWorkspace, IHistoricalVersion,
                         IDatabaseConnectionInfo, IGeodatabaseRelease, IMultiuserWorkspaceEdit,
                         IWorkspaceDomains, IFeatureWorkspace, ITransactions, ISupportErrorInfo> {
public:
    // Connects; the connection's version, marker or moment must exist.
    static HRESULT open(const EnterpriseConnection& connection, IPropertySet* properties, IWorkspace** out);
    // Makes the connected database a geodatabase: its catalog, version state
    // model and DEFAULT version, unless it holds them already.
    [[nodiscard]] static HRESULT createGeodatabase(const EnterpriseConnection& connection);

    EnterpriseWorkspace(std::shared_ptr<VersionStore> store, ReadPointKind kind, std::string name,
                        int64_t state, com::Ptr<IPropertySet> properties, std::string database);
    ~EnterpriseWorkspace() override;

    HRESULT get_ConnectionProperties(IPropertySet** properties) override;
    HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) override;
    HRESULT get_Datasets(esriDatasetType type, IEnumDataset** datasets) override;
    HRESULT get_DatasetNames(esriDatasetType type, IEnumDatasetName** names) override;
    HRESULT get_PathName(BSTR* path) override;
    HRESULT get_Type(esriWorkspaceType* type) override;
    HRESULT IsDirectory(VARIANT_BOOL* isDirectory) override;
    HRESULT Exists(VARIANT_BOOL* exists) override;
    HRESULT ExecuteSQL(BSTR statement) override;

    // IWorkspaceEdit: the session of the connected version.
    HRESULT StartEditing(VARIANT_BOOL withUndoRedo) override;
    HRESULT StopEditing(VARIANT_BOOL saveEdits) override;
    HRESULT IsBeingEdited(VARIANT_BOOL* editing) override;
    HRESULT StartEditOperation() override;
    HRESULT StopEditOperation() override;
    HRESULT AbortEditOperation() override;
    HRESULT HasEdits(VARIANT_BOOL* hasEdits) override;

    // IVersion, and IHistoricalVersion's name.
    HRESULT get_VersionName(BSTR* name) override;
    HRESULT get_VersionInfo(IVersionInfo** info) override;
    HRESULT get_Access(esriVersionAccess* access) override;
    HRESULT put_Access(esriVersionAccess access) override;
    HRESULT get_Description(BSTR* description) override;
    HRESULT put_Description(BSTR description) override;
    HRESULT CreateVersion(BSTR name, IVersion** version) override;
    HRESULT Delete() override;
    HRESULT HasParent(VARIANT_BOOL* hasParent) override;

    HRESULT Reconcile4(BSTR targetVersion, VARIANT_BOOL acquireLock, VARIANT_BOOL abortIfConflicts,
                       VARIANT_BOOL childWins, VARIANT_BOOL columnLevel, VARIANT_BOOL* conflicts) override;
    HRESULT CanPost(VARIANT_BOOL* canPost) override;
    HRESULT Post(BSTR targetVersion) override;
    HRESULT get_ModifiedClasses(IEnumBSTR** names) override;
    HRESULT get_ConflictClasses(IEnumConflictClass** classes) override;

    HRESULT get_Versions(IEnumVersionInfo** versions) override;
    HRESULT FindVersion(BSTR name, IVersion** version) override;
    HRESULT get_DefaultVersion(IVersion** version) override;

    HRESULT get_HistoricalMarkers(IEnumHistoricalMarker** markers) override;
    HRESULT FindHistoricalVersionByName(BSTR markerName, IHistoricalVersion** version) override;
    HRESULT FindHistoricalVersionByTimeStamp(VARIANT date, IHistoricalVersion** version) override;
    HRESULT AddHistoricalMarker(BSTR name, VARIANT date, IHistoricalMarker** marker) override;
    HRESULT get_TimeStamp(VARIANT* date) override;

    HRESULT get_ConnectedDatabase(BSTR* database) override;
    HRESULT get_ConnectedUser(BSTR* user) override;
    HRESULT get_ConnectionDBMS(esriConnectionDBMS* dbms) override;

    HRESULT get_MajorVersion(LONG* major) override;
    HRESULT get_MinorVersion(LONG* minor) override;
    HRESULT get_BugfixVersion(LONG* bugfix) override;
    HRESULT get_CurrentRelease(VARIANT_BOOL* current) override;

    // Until the geodatabase's tables are datasets it holds no domains.
    HRESULT AddDomain(IDomain* domain, LONG* domainID) override;
    HRESULT DeleteDomain(BSTR name) override;
    HRESULT get_Domains(IEnumDomain** domains) override;
    HRESULT get_DomainByName(BSTR name, IDomain** domain) override;
    HRESULT get_DomainsByFieldType(esriFieldType type, IEnumDomain** domains) override;

    HRESULT SupportsMultiuserEditSessionMode(esriMultiuserEditSessionMode mode,
                                             VARIANT_BOOL* supported) override;
    HRESULT StartMultiuserEditing(esriMultiuserEditSessionMode mode) override;

    // IFeatureWorkspace: the geodatabase's datasets (enterprisedatasets.cpp).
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

    // ITransactions: those of the datasets' connection, for writers of
    // tables that are not versioned.
    HRESULT StartTransaction() override;
    HRESULT CommitTransaction() override;
    HRESULT AbortTransaction() override;
    HRESULT InTransaction(VARIANT_BOOL* inTransaction) override;

    VersionStore& store() noexcept { return *store_; }
    // The state read: the version's current one, or the fixed historical one.
    HRESULT readState(int64_t& state);
    bool historical() const noexcept { return kind_ != ReadPointKind::Version; }

private:
    // A workspace on this connection bound to another read point; the
    // connection properties say which.
    HRESULT boundWorkspace(ReadPointKind kind, std::string name, int64_t state, EnterpriseWorkspace** out);
    template <class I>
    HRESULT bound(ReadPointKind kind, std::string name, int64_t state, I** out)
    {
        EnterpriseWorkspace* workspace = nullptr;
        HRESULT hr = boundWorkspace(kind, std::move(name), state, &workspace);
        if (SUCCEEDED(hr))
            *out = static_cast<I*>(workspace);
        return hr;
    }
    HRESULT refuseHistorical(REFIID iid);
    HRESULT datasetTransactions(com::Ptr<ITransactions>& out);
    HRESULT onDatasetTransactions(HRESULT (ITransactions::*call)());
    HRESULT parentName(std::string& parent);
    // The version's own record, through IVersion: refused for a historical
    // read point, which no record describes.
    HRESULT versionRecord(VersionInfo& found);

    std::shared_ptr<VersionStore> store_;
    ReadPointKind kind_;
    std::string name_;  // owner-qualified version name, or the marker or moment
    int64_t historicalState_;
    com::Ptr<IPropertySet> properties_;
    std::string database_;
    // The edit session and what the last reconcile found.
    bool editing_ = false;
    bool inOperation_ = false;
    std::string reconciledTarget_;
    std::vector<VersionConflict> conflicts_;
    // The engine's workspace over the geodatabase's datasets as this read
    // point sees them.  Their store is on a connection of its own, opened
    // at first use and shared with the versions found through this
    // workspace.
    HRESULT datasets(com::Ptr<IWorkspace>& out);
    struct SharedDatasets {
        std::shared_ptr<Store> store;
        std::shared_ptr<VersionStore> versions;  // on the store's connection
        std::shared_ptr<Registrations> registrations = std::make_shared<Registrations>();
    };
    PgConnectionSettings settings_;
    std::shared_ptr<SharedDatasets> shared_ = std::make_shared<SharedDatasets>();
    com::Ptr<IWorkspace> datasets_;
    std::shared_ptr<VersionedTables> versioning_;
};

}  // namespace aoengine
