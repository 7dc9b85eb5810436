#include "arcobjects/engine/enterprisefactory.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/enterpriseconnection.h"
#include "arcobjects/engine/enterpriseworkspace.h"
#include "arcobjects/engine/systemobjects.h"
#include "arcobjects/fdoerrors.h"
#include "com/apartment.h"
#include "com/fault.h"

namespace aoengine {

namespace {

constexpr const char* kMadeOnTheServer = "an enterprise geodatabase is a database made on its server: "
                                         "connect to it, and the first connection makes "
                                         "the geodatabase's tables";

std::string pathOf(BSTR fileName)
{
    return utf8(view(fileName));
}

}  // namespace

HRESULT EnterpriseWorkspaceFactory::Create(BSTR, BSTR, IPropertySet*, OLE_HANDLE,
                                           IWorkspaceName** workspaceName)
{
    COM_FAULT_POINT("IWorkspaceFactory::Create");
    AOE_CHECK_OUT(workspaceName);
    *workspaceName = nullptr;
    return fail(fdo::E_ENTERPRISE_UNAVAILABLE, kMadeOnTheServer, IID_IWorkspaceFactory);
}

HRESULT EnterpriseWorkspaceFactory::Open(IPropertySet* connectionProperties, OLE_HANDLE,
                                         IWorkspace** workspace)
{
    COM_FAULT_POINT("IWorkspaceFactory::Open");
    AOE_CHECK_OUT(workspace);
    *workspace = nullptr;
    EnterpriseConnection connection;
    if (HRESULT hr = connectionFromProperties(connectionProperties, connection); FAILED(hr))
        return hr;
    if (HRESULT hr = EnterpriseWorkspace::open(connection, connectionProperties, workspace); FAILED(hr))
        return hr;
    clearError();
    return S_OK;
}

HRESULT EnterpriseWorkspaceFactory::OpenFromFile(BSTR fileName, OLE_HANDLE hWnd, IWorkspace** workspace)
{
    COM_FAULT_POINT("IWorkspaceFactory::OpenFromFile");
    AOE_CHECK_OUT(workspace);
    *workspace = nullptr;
    com::Ptr<IPropertySet> properties;
    if (HRESULT hr = readConnectionFile(pathOf(fileName), &properties); FAILED(hr))
        return hr;
    return Open(properties, hWnd, workspace);
}

HRESULT EnterpriseWorkspaceFactory::IsWorkspace(BSTR fileName, VARIANT_BOOL* isWorkspace)
{
    COM_FAULT_POINT("IWorkspaceFactory::IsWorkspace");
    AOE_CHECK_OUT(isWorkspace);
    *isWorkspace = isConnectionFile(pathOf(fileName)) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT EnterpriseWorkspaceFactory::ReadConnectionPropertiesFromFile(BSTR fileName,
                                                                     IPropertySet** connectionProperties)
{
    COM_FAULT_POINT("IWorkspaceFactory::ReadConnectionPropertiesFromFile");
    AOE_CHECK_OUT(connectionProperties);
    return readConnectionFile(pathOf(fileName), connectionProperties);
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

}  // namespace aoengine
