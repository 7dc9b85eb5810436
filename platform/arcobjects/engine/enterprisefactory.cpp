#include "arcobjects/engine/enterprisefactory.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/systemobjects.h"
#include "arcobjects/fdoerrors.h"
#include "com/apartment.h"
#include "com/fault.h"

namespace aoengine {

namespace {

constexpr const char* kUnavailable = "enterprise geodatabases are not available in this engine";

HRESULT refuse(void** out)
{
    if (out)
        *out = nullptr;
    return fail(fdo::E_ENTERPRISE_UNAVAILABLE, kUnavailable, IID_IWorkspaceFactory);
}

} // namespace

HRESULT EnterpriseWorkspaceFactory::Create(BSTR, BSTR, IPropertySet*, OLE_HANDLE, IWorkspaceName** workspaceName)
{
    COM_FAULT_POINT("IWorkspaceFactory::Create");
    return refuse(reinterpret_cast<void**>(workspaceName));
}

HRESULT EnterpriseWorkspaceFactory::Open(IPropertySet*, OLE_HANDLE, IWorkspace** workspace)
{
    COM_FAULT_POINT("IWorkspaceFactory::Open");
    return refuse(reinterpret_cast<void**>(workspace));
}

HRESULT EnterpriseWorkspaceFactory::OpenFromFile(BSTR, OLE_HANDLE, IWorkspace** workspace)
{
    COM_FAULT_POINT("IWorkspaceFactory::OpenFromFile");
    return refuse(reinterpret_cast<void**>(workspace));
}

HRESULT EnterpriseWorkspaceFactory::IsWorkspace(BSTR, VARIANT_BOOL* isWorkspace)
{
    COM_FAULT_POINT("IWorkspaceFactory::IsWorkspace");
    AOE_CHECK_OUT(isWorkspace);
    // No file names a connection this engine can make.
    *isWorkspace = VARIANT_FALSE;
    return S_OK;
}

HRESULT EnterpriseWorkspaceFactory::ReadConnectionPropertiesFromFile(BSTR, IPropertySet** connectionProperties)
{
    COM_FAULT_POINT("IWorkspaceFactory::ReadConnectionPropertiesFromFile");
    return refuse(reinterpret_cast<void**>(connectionProperties));
}

HRESULT EnterpriseWorkspaceFactory::GetClassID(IUID** classID)
{
    COM_FAULT_POINT("IWorkspaceFactory::GetClassID");
    AOE_CHECK_OUT(classID);
    *classID = makeUid(utf16(com::formatGuid(CLSID_SdeWorkspaceFactory))).Detach();
    return S_OK;
}

HRESULT EnterpriseWorkspaceFactory::get_WorkspaceType(esriWorkspaceType* type)
{
    COM_FAULT_POINT("IWorkspaceFactory::get_WorkspaceType");
    AOE_CHECK_OUT(type);
    *type = esriRemoteDatabaseWorkspace;
    return S_OK;
}

HRESULT EnterpriseWorkspaceFactory::get_WorkspaceDescription(VARIANT_BOOL plural, BSTR* description)
{
    COM_FAULT_POINT("IWorkspaceFactory::get_WorkspaceDescription");
    AOE_CHECK_OUT(description);
    std::u16string text = plural != VARIANT_FALSE ? u"Enterprise Geodatabases" : u"Enterprise Geodatabase";
    *description = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *description ? S_OK : fail(E_OUTOFMEMORY, "out of memory");
}

void registerEnterpriseWorkspaceFactory()
{
    com::registerClass(CLSID_SdeWorkspaceFactory, [](REFIID iid, void** out) -> HRESULT {
        auto object = com::make<EnterpriseWorkspaceFactory>();
        return object->QueryInterface(iid, out);
    });
}

} // namespace aoengine
