/*
 * Turns connection properties, or a file that holds them, into open enterprise workspaces, and
 * keeps such properties as a name that can be opened later. Opening from a file reads its
 * properties and then goes the way of Open, which checks them before EnterpriseWorkspace connects.
 * Create checks them too, has the geodatabase made, and returns a name holding a copy of the
 * properties. Opening that name leads back to the factory's Open with the copy, so the name must
 * keep the password that it withholds from callers. The registration at the end lets the factory
 * be created by its class ID.
 */
#include "arcobjects/engine/enterprisefactory.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/enterpriseconnection.h"
#include "arcobjects/engine/enterpriseworkspace.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/engine/systemobjects.h"
#include "arcobjects/fdoerrors.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "com/fault.h"
#include "com/variant.h"

namespace aoengine {

namespace {

// The connection file functions take UTF-8 paths, so the UTF-16 text of the caller is converted in
// this one place.
std::string pathOf(BSTR fileName)
{
    return utf8(view(fileName));
}

}  // namespace

// The geodatabase is made in the database the connection properties name
// (a database of the server, made there beforehand); the folder and name of
// a connection file are not used.  A database that is a geodatabase already
// stays as it is.
HRESULT EnterpriseWorkspaceFactory::Create(BSTR, BSTR, IPropertySet* connectionProperties, OLE_HANDLE,
                                           IWorkspaceName** workspaceName)
{
    COM_FAULT_POINT("IWorkspaceFactory::Create");
    AOE_CHECK_OUT(workspaceName);
    *workspaceName = nullptr;
    // The properties are parsed first, so a missing or unreadable one is reported before any
    // connection is tried.
    EnterpriseConnection connection;
    if (HRESULT hr = connectionFromProperties(connectionProperties, connection); FAILED(hr))
        return hr;
    // Never the server's default database of the login by chance.
    if (connection.settings.database.empty())
        return fail(E_INVALIDARG, "The connection properties name no DATABASE to make the geodatabase in.",
                    IID_IWorkspaceFactory);
    // The geodatabase is made before the name, so a name is handed out only for a database where
    // this step succeeded.
    if (HRESULT hr = EnterpriseWorkspace::createGeodatabase(connection); FAILED(hr))
        return hr;
    // The entries are copied into a new property set, so the name does not hold the caller's own.
    // PASSWORD stays among them, because the name's Open has to connect with it.
    std::vector<std::pair<std::u16string, com::Variant>> entries;
    if (HRESULT hr = readProperties(connectionProperties, entries); FAILED(hr))
        return hr;
    *workspaceName =
        static_cast<IWorkspaceName*>(com::make<EnterpriseWorkspaceName>(makePropertySet(entries)).Detach());
    clearError();
    return S_OK;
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
    // Both forms are passed on: the parsed one with the settings to connect with, and the caller's
    // property set.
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
    // The file yields no password, so a database login that needs one depends on the client's
    // password file when opened this way.
    if (HRESULT hr = readConnectionFile(pathOf(fileName), &properties); FAILED(hr))
        return hr;
    // From here the file's properties are treated exactly like ones given directly, with the same
    // checks and errors.
    return Open(properties, hWnd, workspace);
}

// Answers by the file itself. One that is not a connection file gives VARIANT_FALSE with S_OK, so
// a caller trying several factories need not handle an error.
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
    // VARIANT_TRUE is -1, so the test is against VARIANT_FALSE; a caller that passes 1 gets the
    // plural too.
    std::u16string text = plural != VARIANT_FALSE ? u"Enterprise Geodatabases" : u"Enterprise Geodatabase";
    *description = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    // SysAllocStringLen gives null when memory runs out, and the caller frees the text it returns.
    return *description ? S_OK : fail(E_OUTOFMEMORY, "out of memory");
}

// EnterpriseWorkspaceName

HRESULT EnterpriseWorkspaceName::get_PathName(BSTR* path)
{
    COM_FAULT_POINT("IWorkspaceName::get_PathName");
    return copyText(u"", path);  // a server connection has no path
}

HRESULT EnterpriseWorkspaceName::put_PathName(BSTR)
{
    COM_FAULT_POINT("IWorkspaceName::put_PathName");
    return fail(E_INVALIDARG, "An enterprise geodatabase is named by its connection properties.",
                IID_IWorkspaceName);
}

HRESULT EnterpriseWorkspaceName::get_WorkspaceFactoryProgID(BSTR* progID)
{
    COM_FAULT_POINT("IWorkspaceName::get_WorkspaceFactoryProgID");
    return copyText(u"esriDataSourcesGDB.SdeWorkspaceFactory", progID);
}

HRESULT EnterpriseWorkspaceName::put_WorkspaceFactoryProgID(BSTR)
{
    COM_FAULT_POINT("IWorkspaceName::put_WorkspaceFactoryProgID");
    return fail(E_INVALIDARG, "The factory of this workspace name is fixed.", IID_IWorkspaceName);
}

// Returns a new set, so changing it does not change this name. From SERVER, DATABASE, USER and
// PASSWORD the caller gets the first three, while properties_ keeps all four for Open.
HRESULT EnterpriseWorkspaceName::get_ConnectionProperties(IPropertySet** properties)
{
    COM_FAULT_POINT("IWorkspaceName::get_ConnectionProperties");
    AOE_CHECK_OUT(properties);
    *properties = nullptr;
    std::vector<std::pair<std::u16string, com::Variant>> entries;
    if (HRESULT hr = readProperties(properties_, entries); FAILED(hr))
        return hr;
    // Never the password, as the workspace tells its connection.
    std::erase_if(entries, [](const auto& entry) { return entry.first == u"PASSWORD"; });
    *properties = makePropertySet(entries).Detach();
    return S_OK;
}

// Replaces the whole set rather than merging into it, and keeps a copy of what was given. Whether
// the properties can connect is not tested here; that comes with Open. A failed read leaves the
// former set in place.
HRESULT EnterpriseWorkspaceName::put_ConnectionProperties(IPropertySet* properties)
{
    COM_FAULT_POINT("IWorkspaceName::put_ConnectionProperties");
    std::vector<std::pair<std::u16string, com::Variant>> entries;
    if (!properties)
        return fail(E_INVALIDARG, "No connection properties were given.", IID_IWorkspaceName);
    if (HRESULT hr = readProperties(properties, entries); FAILED(hr))
        return hr;
    properties_ = makePropertySet(entries);
    return S_OK;
}

// Makes a new factory for each call, which is enough because the factory class declares no data of
// its own. Detach hands the reference to the caller.
HRESULT EnterpriseWorkspaceName::get_WorkspaceFactory(IWorkspaceFactory** factory)
{
    COM_FAULT_POINT("IWorkspaceName::get_WorkspaceFactory");
    AOE_CHECK_OUT(factory);
    *factory = static_cast<IWorkspaceFactory*>(com::make<EnterpriseWorkspaceFactory>().Detach());
    return S_OK;
}

HRESULT EnterpriseWorkspaceName::get_Type(esriWorkspaceType* type)
{
    COM_FAULT_POINT("IWorkspaceName::get_Type");
    AOE_CHECK_OUT(type);
    *type = esriRemoteDatabaseWorkspace;
    return S_OK;
}

// The name shown is the DATABASE property as text: a set with DATABASE "gis" gives "gis". A
// missing property, or one that cannot become text, gives an empty name and no failure, since a
// name may be browsed before it is complete.
HRESULT EnterpriseWorkspaceName::get_BrowseName(BSTR* name)
{
    COM_FAULT_POINT("IWorkspaceName::get_BrowseName");
    AOE_CHECK_OUT(name);
    com::Variant database, text;
    if (FAILED(properties_->GetProperty(com::Bstr(u"DATABASE").get(), database.out())) ||
        FAILED(text.changeType(VT_BSTR, &database)))
        return copyText(u"", name);
    return copyText(view(text.bstrVal), name);
}

HRESULT EnterpriseWorkspaceName::get_NameString(BSTR* text)
{
    COM_FAULT_POINT("IName::get_NameString");
    return get_BrowseName(text);
}

HRESULT EnterpriseWorkspaceName::put_NameString(BSTR)
{
    COM_FAULT_POINT("IName::put_NameString");
    return fail(E_INVALIDARG, "An enterprise geodatabase is named by its connection properties.", IID_IName);
}

HRESULT EnterpriseWorkspaceName::Open(IUnknown** object)
{
    COM_FAULT_POINT("IName::Open");
    AOE_CHECK_OUT(object);
    *object = nullptr;
    IWorkspace* workspace = nullptr;
    auto factory = com::make<EnterpriseWorkspaceFactory>();
    // Uses the stored set with its password, not the reduced copy that get_ConnectionProperties
    // returns. The 0 means no parent window.
    if (HRESULT hr = factory->Open(properties_, 0, &workspace); FAILED(hr))
        return hr;
    *object = workspace;
    // The reference that the factory's Open gave passes straight to the caller, so none is added
    // or released here.
    return S_OK;
}

void registerEnterpriseWorkspaceFactory()
{
    com::registerClass(CLSID_SdeWorkspaceFactory, [](REFIID iid, void** out) -> HRESULT {
        auto object = com::make<EnterpriseWorkspaceFactory>();
        // QueryInterface adds the caller's reference and the local one goes at return. If the
        // interface is not supported, the local one was the last and the object is freed.
        return object->QueryInterface(iid, out);
    });
}

}  // namespace aoengine
