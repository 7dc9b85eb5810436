// Opening a knowledge graph: its service address and credentials come from
// the mapping file, and the portal that owns the service is signed in to
// before the service is opened.  Credentials go only to an https portal on
// the service's own server.
#include "workspace/geodbworkspacefactory.h"

#include "core/comresult.h"
#include "core/geodbmessages.h"
#include "core/geodbpathfunctions.h"
#include "core/numberedmessages.h"
#include "core/superstring.h"

#include "arcobjects/knowledgegraph.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "com/comerror.h"
#include "com/variant.h"
#include "orx/iorxlogfile.h"
#include "orx/orxpluginutil.h"

#include <cctype>

namespace {

// The value is 1 + 2 + 4 + 16, the COM contexts for an in-process server, an in-process handler, a
// local server and a remote server, so any registered form of the class will do.
constexpr DWORD kAllContexts = 0x17;

// The suffix completes the mapping file keyword, the property is the key in the property set, and
// the shown name goes into the message about a missing directive.
struct GraphDirective {
    const char* suffix;
    const char16_t* property;
    const char* shownName;
};

// The order here is the order of the lookups, so with several directives missing only the first is
// reported. The property names must match those readKnowledgeGraphProperties reads back.
constexpr GraphDirective kGraphDirectives[] = {
    {"SERVER", u"URL", "Server"},
    {"USER_NAME", u"USER", "Username"},
    {"PASSWORD", u"PASSWORD", "Password"},
};

// Gives null both when the class cannot be created and when the object lacks the interface;
// another failure of the query throws. Callers must test the result, and they differ:
// signInToPortal goes on without a connection manager but throws without a property set.
template <class I>
com::Ptr<I> createObject(REFCLSID clsid)
{
    com::Ptr<IUnknown> object;
    if (FAILED(CoCreateInstance(clsid, nullptr, kAllContexts, IUnknown::iid,
                                reinterpret_cast<void**>(&object))) ||
        !object)
        return nullptr;
    (void)OleRun(object);  // an object that does not run fails its first call
    com::Ptr<I> result;
    const HRESULT hr = object.QueryInterface(I::iid, &result);
    if (FAILED(hr) && hr != E_NOINTERFACE)
        throw com::ComError(hr);
    return result;
}

// "https://host[:port]/..." gives host[:port] in lower case; empty for an
// address that is not https.
std::string httpsHost(const std::string& url)
{
    constexpr std::string_view scheme = "https://";
    // An address with nothing after the scheme has no host, so it counts as not https.
    if (url.size() <= scheme.size())
        return {};
    std::string lower = url;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.compare(0, scheme.size(), scheme) != 0)
        return {};
    // The port stays in the result. With Host:7443/portal after the 8-character scheme, the slash
    // is at index 17 and the 9 characters host:7443 are kept.
    const size_t end = lower.find_first_of("/?#", scheme.size());
    return lower.substr(scheme.size(), end == std::string::npos ? std::string::npos : end - scheme.size());
}

com::Bstr bstrOf(const std::string& text)
{
    return com::Bstr(SuperString(text).bstr());
}

}  // namespace

// Fills the property set that readKnowledgeGraphProperties reads. A missing directive ends the
// loop at once, so properties set before it stay in the set.
uint32_t GeodbWorkspaceFactory::knowledgeGraphProperties(IORXMappingFile* mappingFile,
                                                         const std::string& keyword,
                                                         const std::string& formatTypeName,
                                                         com::Ptr<IPropertySet> properties)
{
    for (const GraphDirective& directive : kGraphDirectives) {
        wyn::ex::UString value;
        bool found =
            MappingFile::fetch(mappingFile, MappingFile::prefixKeyword(keyword, directive.suffix), value);
        // The directive under the user's keyword wins, and the format type's name is the fallback.
        // When both are the same text a second lookup could only repeat the first.
        if (!found && keyword != formatTypeName)
            found = MappingFile::fetch(mappingFile,
                                       MappingFile::prefixKeyword(formatTypeName, directive.suffix), value);
        if (!found) {
            const MessagePack message(kGraphDirectiveMissing, kORXError,
                                      {wyn::ex::UString(directive.shownName)});
            return logFile_ ? LogFile::log(logFile_, message) : LogFile::log(message);
        }
        // Directive values come in the host's escaped text form (the text is
        // ASCII, so reading it as system text kept it whole).
        const wyn::ex::UString decoded = wyn::ex::UString::lossyFrom(
            value.getLossyConversion(wyn::ex::Encoding::System), wyn::ex::Encoding::Escaped);
        com::Variant text(decoded.utf16());
        com::check(properties->SetProperty(com::Bstr(directive.property).get(), text));
    }
    return 0;
}

GeodbWorkspaceFactory::KnowledgeGraphCredentials
GeodbWorkspaceFactory::readKnowledgeGraphProperties(com::Ptr<IPropertySet> properties)
{
    return {propertyText(properties, u"URL"), propertyText(properties, u"USER"),
            propertyText(properties, u"PASSWORD")};
}

// Asks which portal owns the service, checks that portal's host, and only then signs in. Refusals
// are logged and returned, while missing COM objects throw, so a caller has to handle both.
uint32_t GeodbWorkspaceFactory::signInToPortal(const KnowledgeGraphCredentials& credentials)
{
    // Stays empty when there is no connection manager. The host check below then refuses the
    // sign-in, so the password is not sent without a known portal.
    std::string portalUrl;
    if (com::Ptr<IServiceConnectionManager> manager =
            createObject<IServiceConnectionManager>(CLSID_ServiceConnectionManager)) {
        com::Ptr<IPropertySet> service = createObject<IPropertySet>(CLSID_PropertySet);
        if (!service)
            throw com::ComError(E_POINTER);
        com::check(service->SetProperty(com::Bstr(u"URL").get(),
                                        com::Variant(std::u16string_view(bstrOf(credentials.url).view()))));
        com::Bstr owning;
        if (FAILED(noteComResult(manager->GetOwningSystemUrl(service, owning.out()), logFile_)))
            return logNumberedMessage(logFile_, kORXError, kPortalSignInFailed,
                                      addressWithoutUserInfo(credentials.url));
        portalUrl = SuperString(owning.get()).stdString();
    }
    // The password goes only to an https portal of the server the mapping
    // file names, never to an address the service hands back elsewhere.
    const std::string portalHost = httpsHost(portalUrl);
    // The test for empty is needed: two addresses that are not https both give an empty host and
    // would compare as equal. Ports take part too, so host:7443 does not match host.
    if (portalHost.empty() || portalHost != httpsHost(credentials.url)) {
        logNumberedMessage(logFile_, kORXError, kCredentialsNotSent, addressWithoutUserInfo(portalUrl));
        return logNumberedMessage(logFile_, kORXError, kPortalSignInFailed,
                                  addressWithoutUserInfo(credentials.url));
    }
    com::Ptr<IAGOSignOnX> signOn = createObject<IAGOSignOnX>(CLSID_AGOSignOnX);
    if (!signOn)
        throw com::ComError(E_POINTER);
    // Both interfaces belong to one object, so the portal is added to the same object that later
    // asks for the token.
    com::Ptr<IPortalManagerX> portals(signOn);
    if (!portals)
        throw com::ComError(E_NOINTERFACE);
    // Starts at 0, so if the call fails without setting it the search is skipped and the portal is
    // added as a new one.
    LONG count = 0;
    (void)noteComResult(portals->get_PortalCount(&count), logFile_);
    bool listed = false;
    // The search stops at the first entry whose text is exactly the portal's address; a difference
    // in case alone counts as another portal.
    for (LONG i = 0; i < count && !listed; ++i) {
        com::Bstr entry;
        listed = SUCCEEDED(noteComResult(portals->get_Portal(i, entry.out()), logFile_)) &&
                 SuperString(entry.get()).stdString() == portalUrl;
    }
    const com::Bstr portal = bstrOf(portalUrl);
    // Failures of adding and signing out are noted but do not stop the sign-in; the token request
    // alone decides the result. The sign-out has to stay ahead of that request, or it would end
    // the new sign-in.
    if (!listed)
        (void)noteComResult(portals->AddPortal(portal.get()), logFile_);
    (void)noteComResult(signOn->SignOut(0, portal.get()), logFile_);
    com::Bstr token, referer;
    LONG expires = 0;
    VARIANT_BOOL ssl = VARIANT_FALSE;
    // The temporary strings live until the end of this statement, so their pointers hold for the
    // whole call. The token and the values beside it are dropped on return; only success or
    // failure is used.
    const HRESULT hr = signOn->GetTokenWithCredentials(0, portal.get(), bstrOf(credentials.user).get(),
                                                       bstrOf(credentials.password).get(), token.out(),
                                                       referer.out(), &expires, &ssl);
    if (FAILED(hr))
        return logNumberedMessage(logFile_, kORXError, kPortalSignInFailed,
                                  addressWithoutUserInfo(credentials.url));
    return 0;
}
