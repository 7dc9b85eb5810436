// The factory of enterprise geodatabases: it connects to their PostgreSQL
// databases, from connection properties or a connection file (see
// enterpriseconnection.h).  Geodatabases are made on the server, not by it.
#pragma once

#include "arcobjects/workspace.h"
#include "com/errorinfo.h"
#include "com/object.h"

namespace aoengine {

class EnterpriseWorkspaceFactory
    : public com::Object<EnterpriseWorkspaceFactory, IWorkspaceFactory, ISupportErrorInfo> {
public:
    HRESULT Create(BSTR parentDirectory, BSTR name, IPropertySet* connectionProperties, OLE_HANDLE hWnd,
                   IWorkspaceName** workspaceName) override;
    HRESULT Open(IPropertySet* connectionProperties, OLE_HANDLE hWnd, IWorkspace** workspace) override;
    HRESULT OpenFromFile(BSTR fileName, OLE_HANDLE hWnd, IWorkspace** workspace) override;
    HRESULT IsWorkspace(BSTR fileName, VARIANT_BOOL* isWorkspace) override;
    HRESULT ReadConnectionPropertiesFromFile(BSTR fileName, IPropertySet** connectionProperties) override;
    HRESULT GetClassID(IUID** classID) override;
    HRESULT get_WorkspaceType(esriWorkspaceType* type) override;
    HRESULT get_WorkspaceDescription(VARIANT_BOOL plural, BSTR* description) override;
};

// Makes the class known to CoCreateInstance (done when the engine loads;
// callers that took it away can put it back).
void registerEnterpriseWorkspaceFactory();

}  // namespace aoengine
