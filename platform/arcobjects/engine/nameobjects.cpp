#include "arcobjects/engine/rastercatalog.h"
#include "arcobjects/engine/nameobjects.h"

#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/mosaiccatalog.h"
#include "arcobjects/engine/mosaicdataset.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/engine/systemobjects.h"
#include "arcobjects/engine/workspace.h"
#include "arcobjects/engine/workspacefactory.h"
#include "arcobjects/fdoerrors.h"
#include "com/fault.h"

#include <filesystem>

namespace aoengine {

namespace {

const char16_t* categoryOf(esriDatasetType type)
{
    switch (type) {
    case esriDTFeatureDataset: return u"Feature Dataset";
    case esriDTFeatureClass: return u"Feature Class";
    case esriDTTable: return u"Table";
    case esriDTRelationshipClass: return u"Relationship Class";
    default: return u"Dataset";
    }
}

}  // namespace

// WorkspaceName

HRESULT WorkspaceName::get_PathName(BSTR* path)
{
    COM_FAULT_POINT("IWorkspaceName::get_PathName");
    return copyText(utf16(path_), path);
}

HRESULT WorkspaceName::put_PathName(BSTR path)
{
    COM_FAULT_POINT("IWorkspaceName::put_PathName");
    path_ = utf8(view(path));
    return S_OK;
}

HRESULT WorkspaceName::get_WorkspaceFactoryProgID(BSTR* progID)
{
    COM_FAULT_POINT("IWorkspaceName::get_WorkspaceFactoryProgID");
    return copyText(kind_ == StoreKind::File ? u"esriDataSourcesGDB.FileGDBWorkspaceFactory"
                                             : u"esriDataSourcesGDB.SqliteWorkspaceFactory",
                    progID);
}

HRESULT WorkspaceName::put_WorkspaceFactoryProgID(BSTR)
{
    COM_FAULT_POINT("IWorkspaceName::put_WorkspaceFactoryProgID");
    return fail(E_INVALIDARG, "The factory of this workspace name is fixed.", IID_IWorkspaceName);
}

HRESULT WorkspaceName::get_ConnectionProperties(IPropertySet** properties)
{
    COM_FAULT_POINT("IWorkspaceName::get_ConnectionProperties");
    AOE_CHECK_OUT(properties);
    *properties = makePropertySet({{u"DATABASE", com::Variant(std::u16string_view(utf16(path_)))}}).Detach();
    return S_OK;
}

HRESULT WorkspaceName::put_ConnectionProperties(IPropertySet* properties)
{
    COM_FAULT_POINT("IWorkspaceName::put_ConnectionProperties");
    com::Variant database;
    if (!properties || FAILED(properties->GetProperty(com::Bstr(u"DATABASE").get(), &database)) ||
        database.vt != VT_BSTR)
        return fail(E_INVALIDARG, "The properties name no DATABASE.", IID_IWorkspaceName);
    path_ = utf8(view(database.bstrVal));
    return S_OK;
}

HRESULT WorkspaceName::get_WorkspaceFactory(IWorkspaceFactory** factory)
{
    COM_FAULT_POINT("IWorkspaceName::get_WorkspaceFactory");
    AOE_CHECK_OUT(factory);
    *factory = makeWorkspaceFactory(kind_).Detach();
    return S_OK;
}

HRESULT WorkspaceName::get_Type(esriWorkspaceType* type)
{
    COM_FAULT_POINT("IWorkspaceName::get_Type");
    AOE_CHECK_OUT(type);
    *type = esriLocalDatabaseWorkspace;
    return S_OK;
}

HRESULT WorkspaceName::get_BrowseName(BSTR* name)
{
    COM_FAULT_POINT("IWorkspaceName::get_BrowseName");
    return copyText(utf16(std::filesystem::path(path_).filename().string()), name);
}

HRESULT WorkspaceName::get_NameString(BSTR* text)
{
    COM_FAULT_POINT("IName::get_NameString");
    return copyText(utf16(path_), text);
}

HRESULT WorkspaceName::put_NameString(BSTR text)
{
    COM_FAULT_POINT("IName::put_NameString");
    path_ = utf8(view(text));
    return S_OK;
}

HRESULT WorkspaceName::Open(IUnknown** object)
{
    COM_FAULT_POINT("IName::Open");
    AOE_CHECK_OUT(object);
    *object = nullptr;
    IWorkspace* workspace = nullptr;
    if (HRESULT hr = Workspace::open(path_, kind_, false, &workspace); FAILED(hr))
        return hr;
    *object = workspace;
    return S_OK;
}

// DatasetName

DatasetName::DatasetName(Workspace& workspace, std::shared_ptr<DatasetRecord> record)
    : workspaceRef_(static_cast<IWorkspace*>(&workspace)), workspace_(workspace), record_(std::move(record))
{
}

HRESULT DatasetName::QueryInterface(REFIID riid, void** out)
{
    if ((riid == IID_IFeatureDatasetName && record_->type != esriDTFeatureDataset) ||
        (riid == IMosaicDatasetName::iid && record_->type != esriDTMosaicDataset)) {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    return Object::QueryInterface(riid, out);
}

HRESULT DatasetName::get_IsReferenced(VARIANT_BOOL* referenced)
{
    COM_FAULT_POINT("IMosaicDatasetName::get_IsReferenced");
    AOE_CHECK_OUT(referenced);
    *referenced = mosaicIsReferenced(*record_) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT DatasetName::get_Name(BSTR* name)
{
    COM_FAULT_POINT("IDatasetName::get_Name");
    return copyText(record_->name, name);
}

HRESULT DatasetName::put_Name(BSTR)
{
    COM_FAULT_POINT("IDatasetName::put_Name");
    return fail(E_INVALIDARG, "The name of an existing dataset changes through IDataset::Rename.",
                IID_IDatasetName);
}

HRESULT DatasetName::get_Type(esriDatasetType* type)
{
    COM_FAULT_POINT("IDatasetName::get_Type");
    AOE_CHECK_OUT(type);
    *type = shownDatasetType(*record_);
    return S_OK;
}

HRESULT DatasetName::get_Category(BSTR* category)
{
    COM_FAULT_POINT("IDatasetName::get_Category");
    return copyText(isRasterCatalog(*record_) ? u"Raster Catalog" : categoryOf(record_->type), category);
}

HRESULT DatasetName::get_WorkspaceName(IWorkspaceName** workspaceName)
{
    COM_FAULT_POINT("IDatasetName::get_WorkspaceName");
    AOE_CHECK_OUT(workspaceName);
    auto name = com::make<WorkspaceName>(workspace_.store().location(), workspace_.store().kind());
    *workspaceName = static_cast<IWorkspaceName*>(name.Detach());
    return S_OK;
}

HRESULT DatasetName::children(esriDatasetType type, IEnumDatasetName** names)
{
    AOE_CHECK_OUT(names);
    if (record_->type != esriDTFeatureDataset) {
        *names = static_cast<IEnumDatasetName*>(com::make<EnumDatasetName>().Detach());
        return S_OK;
    }
    return listDatasetNames(workspace_, record_->id, type, names);
}

HRESULT DatasetName::get_SubsetNames(IEnumDatasetName** names)
{
    COM_FAULT_POINT("IDatasetName::get_SubsetNames");
    return children(esriDTAny, names);
}

HRESULT DatasetName::get_NameString(BSTR* text)
{
    COM_FAULT_POINT("IName::get_NameString");
    return copyText(record_->name, text);
}

HRESULT DatasetName::put_NameString(BSTR)
{
    COM_FAULT_POINT("IName::put_NameString");
    return fail(E_INVALIDARG, "The name of an existing dataset is fixed.", IID_IName);
}

HRESULT DatasetName::Open(IUnknown** object)
{
    COM_FAULT_POINT("IName::Open");
    AOE_CHECK_OUT(object);
    *object = nullptr;
    if (record_->dropped)
        return fail(fdo::E_TABLE_NOT_FOUND, u"The dataset " + record_->name + u" no longer exists.",
                    IID_IName);
    return workspace_.datasetObject(record_, IID_IUnknown, reinterpret_cast<void**>(object));
}

HRESULT DatasetName::get_FeatureClassNames(IEnumDatasetName** names)
{
    COM_FAULT_POINT("IFeatureDatasetName::get_FeatureClassNames");
    return children(esriDTFeatureClass, names);
}

HRESULT DatasetName::get_RelationshipClassNames(IEnumDatasetName** names)
{
    COM_FAULT_POINT("IFeatureDatasetName::get_RelationshipClassNames");
    return children(esriDTRelationshipClass, names);
}

HRESULT DatasetName::get_SQLPrivileges(LONG* privileges)
{
    COM_FAULT_POINT("ISQLPrivilege::get_SQLPrivileges");
    AOE_CHECK_OUT(privileges);
    *privileges = 0;
    return workspace_.store().tablePrivileges(record_->sqlTable(), *privileges);
}

// Enumerations

HRESULT EnumDatasetName::Next(IDatasetName** name)
{
    COM_FAULT_POINT("IEnumDatasetName::Next");
    return nextItem(names_, position_, name);
}

HRESULT EnumDatasetName::Reset()
{
    COM_FAULT_POINT("IEnumDatasetName::Reset");
    position_ = 0;
    return S_OK;
}

HRESULT EnumDataset::Next(IDataset** dataset)
{
    COM_FAULT_POINT("IEnumDataset::Next");
    return nextItem(datasets_, position_, dataset);
}

HRESULT EnumDataset::Reset()
{
    COM_FAULT_POINT("IEnumDataset::Reset");
    position_ = 0;
    return S_OK;
}

HRESULT listDatasetNames(Workspace& workspace, int64_t parent, esriDatasetType type, IEnumDatasetName** out)
{
    AOE_CHECK_OUT(out);
    auto names = com::make<EnumDatasetName>();
    const std::set<std::u16string> owned = mosaicOwnedClasses(workspace.store().catalog());
    for (const auto& record : workspace.store().catalog().datasets()) {
        if (record->parent != parent || (type != esriDTAny && shownDatasetType(*record) != type) ||
            owned.count(record->name))
            continue;
        auto name = com::make<DatasetName>(workspace, record);
        names->append(com::Ptr<IDatasetName>(static_cast<IDatasetName*>(name.GetInterfacePtr())));
    }
    *out = static_cast<IEnumDatasetName*>(names.Detach());
    return S_OK;
}

HRESULT listDatasets(Workspace& workspace, int64_t parent, esriDatasetType type, IEnumDataset** out)
{
    AOE_CHECK_OUT(out);
    auto datasets = com::make<EnumDataset>();
    const std::set<std::u16string> owned = mosaicOwnedClasses(workspace.store().catalog());
    for (const auto& record : workspace.store().catalog().datasets()) {
        if (record->parent != parent || (type != esriDTAny && shownDatasetType(*record) != type) ||
            owned.count(record->name))
            continue;
        com::Ptr<IDataset> dataset;
        if (HRESULT hr = workspace.datasetObject(record, IID_IDataset, reinterpret_cast<void**>(&dataset));
            FAILED(hr))
            return hr;
        datasets->append(dataset);
    }
    *out = static_cast<IEnumDataset*>(datasets.Detach());
    return S_OK;
}

}  // namespace aoengine
