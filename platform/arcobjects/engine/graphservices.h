// The servers the engine stands in for: knowledge-graph services reached by
// their address, the portal that owns each server, and the portal's accounts.
//
// Everything lives below one folder, the server root: the environment
// variable AOENGINE_SERVER_ROOT, or what setServerRoot gave.  A server is the
// folder of its host name (":" of a port taken as "_"):
//
//   <root>/<host>/portal                    the owning portal's address (one line;
//                                           https://<host>/portal when absent)
//   <root>/<host>/accounts                  "user pbkdf2-sha256 rounds salt digest" lines
//   <root>/<host>/knowledgegraphs/<Name>.geodatabase
//
// A service address is https://<host>/<any path>/<Name>/KnowledgeGraphServer;
// host and name are checked before they choose a path, so an address never
// reaches outside its server's folder.
#pragma once

#include "arcobjects/workspace.h"

#include <optional>
#include <string>
#include <string_view>

namespace aoengine {

struct ServiceAddress {
    bool https = false;
    std::string host;  // lower case, with the port
    std::string name;  // the service name
};

void setServerRoot(std::string root);
std::string serverRoot();

// The parts of a service address, or why it is none.
std::optional<ServiceAddress> parseServiceAddress(std::u16string_view url, std::string& why);
// An address as an error text may show it: without the user and password
// it may carry (scheme://user:password@host/...).
std::string shownAddress(std::u16string_view url);
// The host of a portal address ("https://host[:port]/..."), lower case.
std::optional<std::string> portalHost(std::u16string_view url, bool& https);

std::string serverFolder(const std::string& host);
std::string serviceLocation(const ServiceAddress& address);
std::u16string owningPortal(const ServiceAddress& address);

// Whether the portal at host has an account of that user and password.
bool checkAccount(const std::string& host, std::u16string_view user, std::u16string_view password);
// Adds (or replaces) an account; only a digest of the password is kept.
HRESULT addPortalAccount(const std::string& host, std::u16string_view user, std::u16string_view password);

// Makes an empty knowledge graph behind a new service address.
HRESULT createKnowledgeGraphService(std::u16string_view url, IWorkspace** workspace);
// The workspace of an existing service.
HRESULT openKnowledgeGraphService(const ServiceAddress& address, IWorkspace** workspace);

}  // namespace aoengine
