// The workspace of an enterprise geodatabase: one connection to its
// PostgreSQL database, bound to a transactional version, a historical
// marker or a historical moment.
#pragma once

#include "arcobjects/engine/enterpriseconnection.h"
#include "arcobjects/engine/versionstore.h"
#include "arcobjects/version.h"
#include "arcobjects/workspace.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <memory>
#include <string>

namespace aoengine {

class EnterpriseWorkspace
    : public com::Object<EnterpriseWorkspace, IWorkspace, IVersion, IVersionEdit4, ISupportErrorInfo> {
public:
    // Connects; the connection's version, marker or moment must exist.
    static HRESULT open(const EnterpriseConnection& connection, IPropertySet* properties, IWorkspace** out);

    EnterpriseWorkspace(std::unique_ptr<VersionStore> store, ReadPointKind kind, std::string name,
                        int64_t state, com::Ptr<IPropertySet> properties);

    HRESULT get_ConnectionProperties(IPropertySet** properties) override;
    HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) override;
    HRESULT get_Datasets(esriDatasetType type, IEnumDataset** datasets) override;
    HRESULT get_DatasetNames(esriDatasetType type, IEnumDatasetName** names) override;
    HRESULT get_PathName(BSTR* path) override;
    HRESULT get_Type(esriWorkspaceType* type) override;
    HRESULT IsDirectory(VARIANT_BOOL* isDirectory) override;
    HRESULT Exists(VARIANT_BOOL* exists) override;
    HRESULT ExecuteSQL(BSTR statement) override;

    HRESULT get_VersionName(BSTR* name) override;
    HRESULT Reconcile4(BSTR targetVersion, VARIANT_BOOL acquireLock, VARIANT_BOOL abortIfConflicts,
                       VARIANT_BOOL childWins, VARIANT_BOOL columnLevel, VARIANT_BOOL* conflicts) override;

    VersionStore& store() noexcept { return *store_; }
    // The state read: the version's current one, or the fixed historical one.
    HRESULT readState(int64_t& state);
    bool historical() const noexcept { return kind_ != ReadPointKind::Version; }

private:
    std::unique_ptr<VersionStore> store_;
    ReadPointKind kind_;
    std::string name_;  // owner-qualified version name, or the marker or moment
    int64_t historicalState_;
    com::Ptr<IPropertySet> properties_;
};

}  // namespace aoengine
