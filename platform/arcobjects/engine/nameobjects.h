// Names of datasets and workspaces, and the enumerations of datasets.
#pragma once

#include "arcobjects/dataset.h"
#include "arcobjects/engine/store.h"
#include "arcobjects/mosaic.h"
#include "arcobjects/workspace.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <memory>
#include <string>
#include <vector>

namespace aoengine {

class Workspace;
struct DatasetRecord;

class WorkspaceName : public com::Object<WorkspaceName, IWorkspaceName, IName, ISupportErrorInfo> {
public:
    WorkspaceName(std::string path, StoreKind kind) : path_(std::move(path)), kind_(kind) {}

    HRESULT get_PathName(BSTR* path) override;
    HRESULT put_PathName(BSTR path) override;
    HRESULT get_WorkspaceFactoryProgID(BSTR* progID) override;
    HRESULT put_WorkspaceFactoryProgID(BSTR progID) override;
    HRESULT get_ConnectionProperties(IPropertySet** properties) override;
    HRESULT put_ConnectionProperties(IPropertySet* properties) override;
    HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) override;
    HRESULT get_Type(esriWorkspaceType* type) override;
    HRESULT get_BrowseName(BSTR* name) override;

    HRESULT get_NameString(BSTR* text) override;
    HRESULT put_NameString(BSTR text) override;
    HRESULT Open(IUnknown** object) override;

private:
    std::string path_;
    StoreKind kind_;
};

// A dataset's name: opens the dataset on demand.  Feature dataset names
// also list the names of the classes they hold.
class DatasetName : public com::Object<DatasetName, IDatasetName, IName, IFeatureDatasetName, ISQLPrivilege,
                                       IMosaicDatasetName, ISupportErrorInfo> {
public:
    DatasetName(Workspace& workspace, std::shared_ptr<DatasetRecord> record);

    HRESULT QueryInterface(REFIID riid, void** out) override;

    HRESULT get_Name(BSTR* name) override;
    HRESULT put_Name(BSTR name) override;
    HRESULT get_Type(esriDatasetType* type) override;
    HRESULT get_Category(BSTR* category) override;
    HRESULT get_WorkspaceName(IWorkspaceName** workspaceName) override;
    HRESULT get_SubsetNames(IEnumDatasetName** names) override;

    HRESULT get_NameString(BSTR* text) override;
    HRESULT put_NameString(BSTR text) override;
    HRESULT Open(IUnknown** object) override;

    HRESULT get_FeatureClassNames(IEnumDatasetName** names) override;
    HRESULT get_RelationshipClassNames(IEnumDatasetName** names) override;

    HRESULT get_SQLPrivileges(LONG* privileges) override;

    // Mosaic datasets only.
    HRESULT get_IsReferenced(VARIANT_BOOL* referenced) override;

private:
    HRESULT children(esriDatasetType type, IEnumDatasetName** names);

    com::Ptr<IWorkspace> workspaceRef_;
    Workspace& workspace_;
    std::shared_ptr<DatasetRecord> record_;
};

class EnumDatasetName : public com::Object<EnumDatasetName, IEnumDatasetName, ISupportErrorInfo> {
public:
    void append(com::Ptr<IDatasetName> name) { names_.push_back(std::move(name)); }
    HRESULT Next(IDatasetName** name) override;
    HRESULT Reset() override;

private:
    std::vector<com::Ptr<IDatasetName>> names_;
    size_t position_ = 0;
};

class EnumDataset : public com::Object<EnumDataset, IEnumDataset, ISupportErrorInfo> {
public:
    void append(com::Ptr<IDataset> dataset) { datasets_.push_back(std::move(dataset)); }
    HRESULT Next(IDataset** dataset) override;
    HRESULT Reset() override;

private:
    std::vector<com::Ptr<IDataset>> datasets_;
    size_t position_ = 0;
};

// The names (or objects) of the datasets under parent (0: the top level) of
// the type, in creation order; esriDTAny takes every type.
HRESULT listDatasetNames(Workspace& workspace, int64_t parent, esriDatasetType type, IEnumDatasetName** out);
HRESULT listDatasets(Workspace& workspace, int64_t parent, esriDatasetType type, IEnumDataset** out);

}  // namespace aoengine
