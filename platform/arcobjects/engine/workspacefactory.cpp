/*
 * Creates, opens and probes local geodatabases of two kinds, a folder or a single file; kind_
 * decides the extension, the shape expected on disk and the class id. Paths given as text go
 * through localPath first. Open and OpenFromFile both end in openPath, which checks the path on
 * disk before Workspace::open supplies the workspace object. Create takes another way: it makes
 * the storage through Store, lets go of it and returns a name object, so that opening the new
 * geodatabase is a separate step for the caller.
 */
#include "arcobjects/engine/workspacefactory.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/nameobjects.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/engine/systemobjects.h"
#include "arcobjects/engine/workspace.h"
#include "arcobjects/fdoerrors.h"
#include "com/fault.h"
#include "win/filesystem.h"

#include <filesystem>

namespace aoengine {

namespace fs = std::filesystem;

namespace {

// Win32 error 3 as an HRESULT: 0x8007 marks a Win32 failure and the low word is its code. The next
// constant holds 0xB7, error 183, in the same way.
constexpr HRESULT kPathNotFound = static_cast<HRESULT>(0x80070003u);
constexpr HRESULT kAlreadyExists = static_cast<HRESULT>(0x800700B7u);

const char* extensionOf(StoreKind kind)
{
    return kind == StoreKind::File ? ".gdb" : ".geodatabase";
}

// The case of the name does not matter, but extension must be given in lower case with its dot. A
// name that is nothing but ".gdb" has no extension for std::filesystem, so Create turns it into
// ".gdb.gdb".
bool hasExtension(const std::string& name, const char* extension)
{
    std::string lower = fs::path(name).extension().string();
    // tolower takes only values of an unsigned char (or EOF), so bytes above 0x7F, as in UTF-8
    // names, must not reach it as negative numbers.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == extension;
}

}  // namespace

std::string localPath(std::u16string_view path)
{
    // The platform's one rule: a '\\' in an existing name is a character.
    return win::posixPath(path);
}

com::Ptr<IWorkspaceFactory> makeWorkspaceFactory(StoreKind kind)
{
    auto factory = com::make<WorkspaceFactory>(kind);
    return com::Ptr<IWorkspaceFactory>(static_cast<IWorkspaceFactory*>(factory.GetInterfacePtr()));
}

HRESULT WorkspaceFactory::Create(BSTR parentDirectory, BSTR name, IPropertySet*, OLE_HANDLE,
                                 IWorkspaceName** workspaceName)
{
    COM_FAULT_POINT("IWorkspaceFactory::Create");
    AOE_CHECK_OUT(workspaceName);
    *workspaceName = nullptr;
    std::string parent = localPath(view(parentDirectory));
    std::string file = localPath(view(name));
    // Tested after localPath, so a backslash that was turned into a "/" is refused as well; the
    // name can't lead out of the parent folder by a separator.
    if (file.empty() || file.find('/') != std::string::npos)
        return fail(E_INVALIDARG, "The geodatabase needs a plain name.", IID_IWorkspaceFactory);
    // For a file geodatabase "Roads" becomes "Roads.gdb", "Roads.GDB" stays, and
    // "Roads.geodatabase" becomes "Roads.geodatabase.gdb".
    if (!hasExtension(file, extensionOf(kind_)))
        file += extensionOf(kind_);
    std::error_code ec;
    if (parent.empty() || !fs::is_directory(parent, ec))
        return fail(kPathNotFound, "The folder " + parent + " does not exist.", IID_IWorkspaceFactory);
    std::string location = (fs::path(parent) / file).string();
    // Anything at the location stops the call, be it file or folder. The clean-up further down
    // relies on this: it removes the whole location when the store cannot be made.
    if (fs::exists(location, ec))
        return fail(kAlreadyExists, "The geodatabase " + location + " exists already.",
                    IID_IWorkspaceFactory);
    // A file geodatabase needs its folder before Store::open can put the database in it. A mobile
    // one is a single file, so no folder is made.
    if (kind_ == StoreKind::File && !fs::create_directory(location, ec))
        return fail(E_ACCESSDENIED, "The folder " + location + " cannot be created: " + ec.message(),
                    IID_IWorkspaceFactory);
    std::shared_ptr<Store> store;
    if (HRESULT hr = Store::open(location, kind_, true, store); FAILED(hr)) {
        // Leave nothing half made behind.
        if (kind_ == StoreKind::File)
            fs::remove_all(location, ec);
        else
            fs::remove(location, ec);
        // The caller gets the store's own error; a failed removal only changes ec, which is not
        // looked at again.
        return hr;
    }
    // Create's hold on the store ends before the name is handed out, as the name carries just the
    // location and the kind.
    store.reset();
    *workspaceName = static_cast<IWorkspaceName*>(com::make<WorkspaceName>(location, kind_).Detach());
    return S_OK;
}

// Callers have checked workspace and set it to null before they come here, so the failure returns
// leave it null.
HRESULT WorkspaceFactory::openPath(std::u16string_view path, IWorkspace** workspace)
{
    std::string location = localPath(path);
    if (location.empty())
        return fail(E_INVALIDARG, "No geodatabase was named.", IID_IWorkspaceFactory);
    std::error_code ec;
    if (!fs::exists(location, ec)) {
        fs::path parentPath = fs::path(location).parent_path();
        // A bare "Roads.gdb" has an empty parent path, which counts as a folder that is there. The
        // caller thus learns whether the geodatabase is missing (error 2) or already its folder
        // (error 3).
        bool parentThere = parentPath.empty() || fs::is_directory(parentPath, ec);
        return fail(parentThere ? HRESULT_FROM_WIN32(2) : kPathNotFound,
                    "The geodatabase " + location + " does not exist.", IID_IWorkspaceFactory);
    }
    if (kind_ == StoreKind::File && !fs::is_directory(location, ec))
        return fail(fdo::E_NOT_A_GEODATABASE, "The path " + location + " is not a file geodatabase.",
                    IID_IWorkspaceFactory);
    if (kind_ == StoreKind::Mobile && !fs::is_regular_file(location, ec))
        return fail(fdo::E_NOT_A_GEODATABASE, "The path " + location + " is not a mobile geodatabase.",
                    IID_IWorkspaceFactory);
    return Workspace::open(location, kind_, false, workspace);
}

HRESULT WorkspaceFactory::Open(IPropertySet* connectionProperties, OLE_HANDLE, IWorkspace** workspace)
{
    COM_FAULT_POINT("IWorkspaceFactory::Open");
    AOE_CHECK_OUT(workspace);
    *workspace = nullptr;
    if (!connectionProperties)
        return fail(E_INVALIDARG, "No connection properties were given.", IID_IWorkspaceFactory);
    com::Variant database;
    if (HRESULT hr = connectionProperties->GetProperty(com::Bstr(u"DATABASE").get(), &database); FAILED(hr))
        return hr;
    com::Variant text;
    // VT_EMPTY is tested on its own because VariantChangeType turns it into an empty string and
    // succeeds, which would hide that the property was not set.
    if (database.vt == VT_EMPTY || FAILED(VariantChangeType(&text, &database, 0, VT_BSTR)))
        return fail(E_INVALIDARG, "The connection properties name no DATABASE.", IID_IWorkspaceFactory);
    return openPath(view(text.bstrVal), workspace);
}

HRESULT WorkspaceFactory::OpenFromFile(BSTR fileName, OLE_HANDLE, IWorkspace** workspace)
{
    COM_FAULT_POINT("IWorkspaceFactory::OpenFromFile");
    AOE_CHECK_OUT(workspace);
    *workspace = nullptr;
    return openPath(view(fileName), workspace);
}

HRESULT WorkspaceFactory::IsWorkspace(BSTR fileName, VARIANT_BOOL* isWorkspace)
{
    COM_FAULT_POINT("IWorkspaceFactory::IsWorkspace");
    AOE_CHECK_OUT(isWorkspace);
    std::string location = localPath(view(fileName));
    std::error_code ec;
    // Each test runs only if the one before it held, so the store is asked about contents only
    // when its database file is there. A missing or unfit path is an answer, VARIANT_FALSE with
    // S_OK, and not an error.
    bool shaped =
        kind_ == StoreKind::File ? fs::is_directory(location, ec) : fs::is_regular_file(location, ec);
    bool stored = shaped && fs::is_regular_file(Store::databaseFile(location, kind_), ec) &&
                  Store::holdsGeodatabase(location, kind_);
    *isWorkspace = stored ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT WorkspaceFactory::ReadConnectionPropertiesFromFile(BSTR, IPropertySet**)
{
    COM_FAULT_POINT("IWorkspaceFactory::ReadConnectionPropertiesFromFile");
    return fail(E_NOTIMPL, "Local geodatabases have no connection files.", IID_IWorkspaceFactory);
}

HRESULT WorkspaceFactory::GetClassID(IUID** classID)
{
    COM_FAULT_POINT("IWorkspaceFactory::GetClassID");
    AOE_CHECK_OUT(classID);
    const CLSID& clsid =
        kind_ == StoreKind::File ? CLSID_FileGDBWorkspaceFactory : CLSID_SqliteWorkspaceFactory;
    *classID = makeUid(utf16(com::formatGuid(clsid))).Detach();
    return S_OK;
}

HRESULT WorkspaceFactory::get_WorkspaceType(esriWorkspaceType* type)
{
    COM_FAULT_POINT("IWorkspaceFactory::get_WorkspaceType");
    AOE_CHECK_OUT(type);
    *type = esriLocalDatabaseWorkspace;
    return S_OK;
}

HRESULT WorkspaceFactory::get_WorkspaceDescription(VARIANT_BOOL plural, BSTR* description)
{
    COM_FAULT_POINT("IWorkspaceFactory::get_WorkspaceDescription");
    std::u16string text = kind_ == StoreKind::File ? u"File Geodatabase" : u"Mobile Geodatabase";
    // VARIANT_TRUE is -1, not 1, so the test is against VARIANT_FALSE and takes other nonzero
    // values as plural.
    if (plural != VARIANT_FALSE)
        text += u"s";
    return copyText(text, description);
}

}  // namespace aoengine
