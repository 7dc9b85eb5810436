// The factory of enterprise geodatabases: it connects to their PostgreSQL
// databases, from connection properties or a connection file (see
// enterpriseconnection.h).  A connection opens a geodatabase and makes
// nothing; Create makes the connected database a geodatabase.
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

// The name of an enterprise geodatabase: its connection properties, which
// Open connects with.
class EnterpriseWorkspaceName
    : public com::Object<EnterpriseWorkspaceName, IWorkspaceName, IName, ISupportErrorInfo> {
public:
    explicit EnterpriseWorkspaceName(com::Ptr<IPropertySet> properties) : properties_(std::move(properties))
    {
    }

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
    com::Ptr<IPropertySet> properties_;
};

// Makes the class known to CoCreateInstance (done when the engine loads;
// callers that took it away can put it back).
void registerEnterpriseWorkspaceFactory();

}  // namespace aoengine
