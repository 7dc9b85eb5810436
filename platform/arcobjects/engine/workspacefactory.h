// The factories of file geodatabases (a folder "name.gdb" holding the
// engine's database file) and mobile geodatabases (the "name.geodatabase"
// file itself).
#pragma once

#include "arcobjects/engine/store.h"
#include "arcobjects/workspace.h"
#include "com/errorinfo.h"
#include "com/object.h"

namespace aoengine {

class WorkspaceFactory : public com::Object<WorkspaceFactory, IWorkspaceFactory, ISupportErrorInfo> {
public:
    explicit WorkspaceFactory(StoreKind kind) : kind_(kind) {}

    HRESULT Create(BSTR parentDirectory, BSTR name, IPropertySet* connectionProperties, OLE_HANDLE hWnd,
                   IWorkspaceName** workspaceName) override;
    HRESULT Open(IPropertySet* connectionProperties, OLE_HANDLE hWnd, IWorkspace** workspace) override;
    HRESULT OpenFromFile(BSTR fileName, OLE_HANDLE hWnd, IWorkspace** workspace) override;
    HRESULT IsWorkspace(BSTR fileName, VARIANT_BOOL* isWorkspace) override;
    HRESULT ReadConnectionPropertiesFromFile(BSTR fileName, IPropertySet** connectionProperties) override;
    HRESULT GetClassID(IUID** classID) override;
    HRESULT get_WorkspaceType(esriWorkspaceType* type) override;
    HRESULT get_WorkspaceDescription(VARIANT_BOOL plural, BSTR* description) override;

private:
    HRESULT openPath(std::u16string_view path, IWorkspace** workspace);

    StoreKind kind_;
};

com::Ptr<IWorkspaceFactory> makeWorkspaceFactory(StoreKind kind);

// A path as the engine uses it: the platform's POSIX form of it, where a
// "\" separates folders unless an existing name holds it.
std::string localPath(std::u16string_view path);

}  // namespace aoengine
