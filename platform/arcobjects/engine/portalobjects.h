// The portal side of knowledge graphs: the service connection manager that
// knows a service's owning portal, the process's portal sign-on with the
// user's portal list, and the workspace factory that opens a service while
// its portal is signed in.
#pragma once

#include "arcobjects/knowledgegraph.h"
#include "arcobjects/workspace.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <string_view>

namespace aoengine {

class ServiceConnectionManager
    : public com::Object<ServiceConnectionManager, IServiceConnectionManager, ISupportErrorInfo> {
public:
    HRESULT GetOwningSystemUrl(IPropertySet* service, BSTR* portalUrl) override;
};

class PortalSignOn : public com::Object<PortalSignOn, IAGOSignOnX, IPortalManagerX, ISupportErrorInfo> {
public:
    HRESULT SignOut(OLE_HANDLE hWnd, BSTR portalUrl) override;
    HRESULT GetTokenWithCredentials(OLE_HANDLE hWnd, BSTR portalUrl, BSTR user, BSTR password, BSTR* token,
                                    BSTR* referer, LONG* expiresMinutes, VARIANT_BOOL* ssl) override;
    HRESULT get_PortalCount(LONG* count) override;
    HRESULT get_Portal(LONG index, BSTR* url) override;
    HRESULT AddPortal(BSTR url) override;
};

// Whether the process holds a sign-in to the portal.
bool isSignedIn(std::u16string_view portalUrl);
// Ends every sign-in and empties the portal list (tests start afresh).
void resetPortalState();

class KnowledgeGraphWorkspaceFactory
    : public com::Object<KnowledgeGraphWorkspaceFactory, IWorkspaceFactory, ISupportErrorInfo> {
public:
    HRESULT Create(BSTR parentDirectory, BSTR name, IPropertySet* connectionProperties, OLE_HANDLE hWnd,
                   IWorkspaceName** workspaceName) override;
    // Opens the service the property "URL" names.
    HRESULT Open(IPropertySet* connectionProperties, OLE_HANDLE hWnd, IWorkspace** workspace) override;
    HRESULT OpenFromFile(BSTR fileName, OLE_HANDLE hWnd, IWorkspace** workspace) override;
    HRESULT IsWorkspace(BSTR fileName, VARIANT_BOOL* isWorkspace) override;
    HRESULT ReadConnectionPropertiesFromFile(BSTR fileName, IPropertySet** connectionProperties) override;
    HRESULT GetClassID(IUID** classID) override;
    HRESULT get_WorkspaceType(esriWorkspaceType* type) override;
    HRESULT get_WorkspaceDescription(VARIANT_BOOL plural, BSTR* description) override;
};

}  // namespace aoengine
