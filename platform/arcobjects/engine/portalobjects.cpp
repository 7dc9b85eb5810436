/*
 * Signs users in to portals and opens knowledge graph services, where a server exists if it has a
 * folder below serverRoot. GetTokenWithCredentials checks an account and stores a new token under
 * the portal's key, and Open refuses a service until the portal that owningPortal names for it has
 * such an entry, so the sign-in must come first. The tokens and the portal list sit in one
 * PortalState for the whole process, shared by every PortalSignOn object and guarded by one mutex.
 * Methods that reach a server parse the address first, then look for the folder, and only then
 * check the account or sign-in.
 */
#include "arcobjects/engine/portalobjects.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/graphservices.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/engine/systemobjects.h"
#include "com/fault.h"
#include "com/variant.h"

#include <openssl/rand.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

namespace aoengine {

namespace {

// Callers of GetTokenWithCredentials get this through expiresMinutes; an entry in tokens stays
// until SignOut or resetPortalState removes it.
constexpr LONG kTokenMinutes = 120;
// Random bytes, each written as two hex digits, so a token is 48 characters long.
constexpr size_t kTokenBytes = 24;
// Serves both a refused user name or password and an Open without a sign-in.
constexpr HRESULT kNotSignedIn = E_ACCESSDENIED;
constexpr HRESULT kUnknownServer = static_cast<HRESULT>(0x80072EE7u);  // the server name did not resolve

// Take mutex before touching either container. The keys of tokens must come from portalKey, or a
// lookup misses them; portals keeps each address as it was given, in the order of adding, which is
// the order get_Portal indexes.
struct PortalState {
    std::mutex mutex;
    std::map<std::u16string, std::u16string> tokens;  // by portal key
    std::vector<std::u16string> portals;
};

PortalState& state()
{
    // A local static is built once, on the first call, even when several threads arrive together.
    static PortalState portals;
    return portals;
}

// Portal addresses compare without case and without a final "/".
std::u16string portalKey(std::u16string_view url)
{
    std::u16string key(url);
    while (!key.empty() && key.back() == u'/')
        key.pop_back();
    // Only the letters A to Z are folded, so the result does not depend on the locale; other
    // characters are compared as they are.
    for (char16_t& c : key)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return key;
}

// Reads the property "URL" as text. The caller passes its own interface id so that the error names
// the interface the client called, since both the connection manager and the factory use this.
HRESULT urlOf(IPropertySet* properties, std::u16string& url, REFIID iid)
{
    if (!properties)
        return fail(E_INVALIDARG, "No connection properties were given.", iid);
    com::Variant value;
    if (HRESULT hr = properties->GetProperty(com::Bstr(u"URL").get(), &value); FAILED(hr))
        return hr;
    com::Variant text;
    // The empty variant is tested before the conversion because VariantChangeType turns VT_EMPTY
    // into an empty string and reports success. A value of another type is accepted if it converts
    // to text that is not empty.
    if (value.vt == VT_EMPTY || FAILED(VariantChangeType(&text, &value, 0, VT_BSTR)) || !text.bstrVal ||
        view(text.bstrVal).empty())
        return fail(E_INVALIDARG, "The connection properties name no service URL.", iid);
    url = std::u16string(view(text.bstrVal));
    return S_OK;
}

// With no server root configured no server is known, and the folder is not looked up at all.
bool serverKnown(const std::string& host)
{
    // Passing an error code keeps is_directory from throwing; a path that cannot be examined
    // counts as no directory, so the server is reported as unreachable.
    std::error_code ec;
    return !serverRoot().empty() && std::filesystem::is_directory(serverFolder(host), ec);
}

// Returns the empty string when the random generator fails, which the caller has to test before it
// stores the token.
std::u16string newToken()
{
    unsigned char bytes[kTokenBytes];
    // RAND_bytes returns 1 only on success; on any other result the buffer must not be used.
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return std::u16string();
    static const char16_t digits[] = u"0123456789abcdef";
    std::u16string token;
    for (unsigned char b : bytes) {
        // High half first: the byte 0xA7 adds "a" and then "7".
        token += digits[b >> 4];
        token += digits[b & 0xF];
    }
    return token;
}

}  // namespace

// Tests for the presence of an entry, not the token's text. It takes the state's mutex, which is
// not recursive, so a caller must not already hold it.
bool isSignedIn(std::u16string_view portalUrl)
{
    PortalState& portals = state();
    std::lock_guard<std::mutex> lock(portals.mutex);
    return portals.tokens.count(portalKey(portalUrl)) != 0;
}

// Both containers are emptied under one lock, so another thread cannot see the sign-ins gone and
// the portal list still filled.
void resetPortalState()
{
    PortalState& portals = state();
    std::lock_guard<std::mutex> lock(portals.mutex);
    portals.tokens.clear();
    portals.portals.clear();
}

// ServiceConnectionManager

HRESULT ServiceConnectionManager::GetOwningSystemUrl(IPropertySet* service, BSTR* portalUrl)
{
    COM_FAULT_POINT("IServiceConnectionManager::GetOwningSystemUrl");
    AOE_CHECK_OUT(portalUrl);
    *portalUrl = nullptr;
    // A failure from here on leaves the caller with a null portalUrl, which was cleared above.
    std::u16string url;
    if (HRESULT hr = urlOf(service, url, IServiceConnectionManager::iid); FAILED(hr))
        return hr;
    std::string why;
    auto address = parseServiceAddress(url, why);
    if (!address)
        return fail(E_INVALIDARG, why, IServiceConnectionManager::iid);
    // The host is looked up only after the address has parsed, so a malformed URL gives
    // E_INVALIDARG and a well-formed one on an unknown host gives kUnknownServer.
    if (!serverKnown(address->host))
        return fail(kUnknownServer, "The server " + address->host + " cannot be reached.",
                    IServiceConnectionManager::iid);
    return copyText(owningPortal(*address), portalUrl);
}

// PortalSignOn

HRESULT PortalSignOn::SignOut(OLE_HANDLE, BSTR portalUrl)
{
    COM_FAULT_POINT("IAGOSignOnX::SignOut");
    PortalState& portals = state();
    std::lock_guard<std::mutex> lock(portals.mutex);
    // Erasing a key that is not there does nothing, so signing out of a portal without a sign-in
    // also succeeds.
    portals.tokens.erase(portalKey(view(portalUrl)));
    return S_OK;
}

HRESULT PortalSignOn::GetTokenWithCredentials(OLE_HANDLE, BSTR portalUrl, BSTR user, BSTR password,
                                              BSTR* token, BSTR* referer, LONG* expiresMinutes,
                                              VARIANT_BOOL* ssl)
{
    COM_FAULT_POINT("IAGOSignOnX::GetTokenWithCredentials");
    AOE_CHECK_OUT(token);
    *token = nullptr;
    // Set by portalHost from the address and handed back through ssl at the end.
    bool https = false;
    auto host = portalHost(view(portalUrl), https);
    if (!host)
        return fail(E_INVALIDARG,
                    "The portal address " + shownAddress(view(portalUrl)) + " is no http or https address.",
                    IAGOSignOnX::iid);
    if (!serverKnown(*host))
        return fail(kUnknownServer, "The portal server " + *host + " cannot be reached.", IAGOSignOnX::iid);
    // The account is checked before anything is stored, so a failed attempt leaves an earlier
    // sign-in to the same portal as it was.
    if (!checkAccount(*host, view(user), view(password)))
        return fail(kNotSignedIn, "Invalid user name or password.", IAGOSignOnX::iid);
    std::u16string issued = newToken();
    if (issued.empty())
        return fail(E_FAIL, "No token could be made.", IAGOSignOnX::iid);
    {
        // The inner block frees the mutex before the token is copied out. A second sign-in to the
        // same portal replaces the first token, as both use one key.
        PortalState& portals = state();
        std::lock_guard<std::mutex> lock(portals.mutex);
        portals.tokens[portalKey(view(portalUrl))] = issued;
    }
    if (HRESULT hr = copyText(issued, token); FAILED(hr))
        return hr;
    // The three remaining results are optional and are filled in only when the caller passed a
    // pointer. No referer is supplied, so that one is null.
    if (referer)
        *referer = nullptr;
    if (expiresMinutes)
        *expiresMinutes = kTokenMinutes;
    if (ssl)
        *ssl = https ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT PortalSignOn::get_PortalCount(LONG* count)
{
    COM_FAULT_POINT("IPortalManagerX::get_PortalCount");
    AOE_CHECK_OUT(count);
    PortalState& portals = state();
    std::lock_guard<std::mutex> lock(portals.mutex);
    *count = static_cast<LONG>(portals.portals.size());
    return S_OK;
}

HRESULT PortalSignOn::get_Portal(LONG index, BSTR* url)
{
    COM_FAULT_POINT("IPortalManagerX::get_Portal");
    AOE_CHECK_OUT(url);
    *url = nullptr;
    PortalState& portals = state();
    std::lock_guard<std::mutex> lock(portals.mutex);
    // Valid indexes run from 0 to the count less one: with two portals, 0 and 1 pass and 2 is
    // refused. The check and the copy share one lock, so the list cannot shrink between them.
    if (index < 0 || static_cast<size_t>(index) >= portals.portals.size())
        return fail(E_INVALIDARG, "There is no portal at that index.", IPortalManagerX::iid);
    return copyText(portals.portals[static_cast<size_t>(index)], url);
}

HRESULT PortalSignOn::AddPortal(BSTR url)
{
    COM_FAULT_POINT("IPortalManagerX::AddPortal");
    bool https = false;
    // Called only to test the address; the host it finds and the https flag are not kept.
    if (!portalHost(view(url), https))
        return fail(E_INVALIDARG, "The portal address is no http or https address.", IPortalManagerX::iid);
    PortalState& portals = state();
    std::lock_guard<std::mutex> lock(portals.mutex);
    // Adding a text that is already listed leaves the list alone and still returns S_OK.
    if (std::find(portals.portals.begin(), portals.portals.end(), std::u16string(view(url))) ==
        portals.portals.end())
        portals.portals.emplace_back(view(url));
    return S_OK;
}

// KnowledgeGraphWorkspaceFactory

HRESULT KnowledgeGraphWorkspaceFactory::Create(BSTR, BSTR, IPropertySet*, OLE_HANDLE,
                                               IWorkspaceName** workspaceName)
{
    COM_FAULT_POINT("IWorkspaceFactory::Create");
    // The call fails in any case, so a missing out pointer does not matter; a given one is cleared
    // so the client holds no stale pointer.
    if (workspaceName)
        *workspaceName = nullptr;
    return fail(E_NOTIMPL, "Knowledge graphs are made on their server.", IID_IWorkspaceFactory);
}

HRESULT KnowledgeGraphWorkspaceFactory::Open(IPropertySet* connectionProperties, OLE_HANDLE,
                                             IWorkspace** workspace)
{
    COM_FAULT_POINT("IWorkspaceFactory::Open");
    AOE_CHECK_OUT(workspace);
    *workspace = nullptr;
    std::u16string url;
    if (HRESULT hr = urlOf(connectionProperties, url, IID_IWorkspaceFactory); FAILED(hr))
        return hr;
    std::string why;
    auto address = parseServiceAddress(url, why);
    if (!address)
        return fail(E_INVALIDARG, why, IID_IWorkspaceFactory);
    if (!serverKnown(address->host))
        return fail(kUnknownServer, "The server " + address->host + " cannot be reached.",
                    IID_IWorkspaceFactory);
    // The sign-in is looked up for the owning portal, not for the service's own URL, so the token
    // must have been obtained with that portal's address.
    const std::u16string portal = owningPortal(*address);
    if (!isSignedIn(portal))
        return fail(kNotSignedIn, u"The service needs a sign-in to " + portal + u".", IID_IWorkspaceFactory);
    com::Ptr<IWorkspace> opened;
    if (HRESULT hr = openKnowledgeGraphService(*address, &opened); FAILED(hr))
        return hr;
    // The temporary pointer asks the opened workspace for the knowledge graph interface. Without
    // it the call fails, and opened releases the workspace on return.
    if (!com::Ptr<IKnowledgeGraphWorkspace>(opened))
        return fail(E_FAIL, "The service " + address->name + " holds no knowledge graph.",
                    IID_IWorkspaceFactory);
    *workspace = opened.Detach();
    return S_OK;
}

HRESULT KnowledgeGraphWorkspaceFactory::OpenFromFile(BSTR, OLE_HANDLE, IWorkspace** workspace)
{
    COM_FAULT_POINT("IWorkspaceFactory::OpenFromFile");
    if (workspace)
        *workspace = nullptr;
    return fail(E_NOTIMPL, "Knowledge graphs are opened by their service address.", IID_IWorkspaceFactory);
}

HRESULT KnowledgeGraphWorkspaceFactory::IsWorkspace(BSTR, VARIANT_BOOL* isWorkspace)
{
    COM_FAULT_POINT("IWorkspaceFactory::IsWorkspace");
    AOE_CHECK_OUT(isWorkspace);
    *isWorkspace = VARIANT_FALSE;
    // A file is never a workspace of this factory, because its workspaces are named by a service
    // URL.
    return S_OK;
}

HRESULT KnowledgeGraphWorkspaceFactory::ReadConnectionPropertiesFromFile(BSTR,
                                                                         IPropertySet** connectionProperties)
{
    COM_FAULT_POINT("IWorkspaceFactory::ReadConnectionPropertiesFromFile");
    if (connectionProperties)
        *connectionProperties = nullptr;
    return fail(E_NOTIMPL, "Knowledge graphs have no connection files.", IID_IWorkspaceFactory);
}

HRESULT KnowledgeGraphWorkspaceFactory::GetClassID(IUID** classID)
{
    COM_FAULT_POINT("IWorkspaceFactory::GetClassID");
    AOE_CHECK_OUT(classID);
    *classID = makeUid(utf16(com::formatGuid(CLSID_KnowledgeGraphWorkspaceFactory))).Detach();
    return S_OK;
}

HRESULT KnowledgeGraphWorkspaceFactory::get_WorkspaceType(esriWorkspaceType* type)
{
    COM_FAULT_POINT("IWorkspaceFactory::get_WorkspaceType");
    AOE_CHECK_OUT(type);
    *type = esriRemoteDatabaseWorkspace;
    return S_OK;
}

HRESULT KnowledgeGraphWorkspaceFactory::get_WorkspaceDescription(VARIANT_BOOL plural, BSTR* description)
{
    COM_FAULT_POINT("IWorkspaceFactory::get_WorkspaceDescription");
    // Any value other than VARIANT_FALSE selects the plural, so a caller passing 1 instead of
    // VARIANT_TRUE gets it too.
    return copyText(plural != VARIANT_FALSE ? u"Knowledge Graphs" : u"Knowledge Graph", description);
}

}  // namespace aoengine
