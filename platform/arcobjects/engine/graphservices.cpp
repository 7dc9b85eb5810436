#include "arcobjects/engine/graphservices.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/graphdatamodel.h"
#include "arcobjects/engine/store.h"
#include "arcobjects/engine/workspace.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace aoengine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kServerRootVariable = "AOENGINE_SERVER_ROOT";
constexpr std::string_view kServiceKind = "knowledgegraphserver";
constexpr const char* kDigestName = "pbkdf2-sha256";
constexpr int kDigestRounds = 20000;
constexpr size_t kSaltBytes = 16;
constexpr size_t kDigestBytes = 32;
constexpr size_t kMaxNameLength = 160;
constexpr HRESULT kServiceNotFound = static_cast<HRESULT>(0x80070002u);

std::mutex& rootMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& configuredRoot()
{
    static std::string root;
    return root;
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Host names are letters, digits, "-" and ".", with an optional port.
bool isHostName(std::string_view host)
{
    if (host.empty() || host.size() > 253 || host.front() == '.' || host.find("..") != std::string::npos)
        return false;
    size_t colon = host.find(':');
    std::string_view name = host.substr(0, colon);
    if (name.empty())
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.')
            return false;
    if (colon == std::string::npos)
        return true;
    std::string_view port = host.substr(colon + 1);
    if (port.empty() || port.size() > 5)
        return false;
    for (char c : port)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool isServiceName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxNameLength ||
        !std::isalpha(static_cast<unsigned char>(name.front())))
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

// Splits "scheme://authority/path"; false when the text is no such address.
bool splitUrl(const std::string& url, bool& https, std::string& host, std::string& path)
{
    size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos)
        return false;
    std::string scheme = lower(url.substr(0, schemeEnd));
    if (scheme != "https" && scheme != "http")
        return false;
    https = scheme == "https";
    size_t hostStart = schemeEnd + 3;
    size_t pathStart = url.find('/', hostStart);
    host = lower(
        url.substr(hostStart, pathStart == std::string::npos ? std::string::npos : pathStart - hostStart));
    path = pathStart == std::string::npos ? std::string() : url.substr(pathStart);
    return isHostName(host);
}

std::string hex(const unsigned char* bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xF];
    }
    return out;
}

std::optional<std::vector<unsigned char>> unhex(std::string_view text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<unsigned char> out;
    for (size_t i = 0; i < text.size(); i += 2) {
        auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            return -1;
        };
        int high = digit(text[i]);
        int low = digit(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.push_back(static_cast<unsigned char>(high << 4 | low));
    }
    return out;
}

bool derive(std::u16string_view password, const std::vector<unsigned char>& salt, int rounds,
            unsigned char (&digest)[kDigestBytes])
{
    std::string secret = utf8(password);
    return PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()), salt.data(),
                             static_cast<int>(salt.size()), rounds, EVP_sha256(), kDigestBytes, digest) == 1;
}

bool sameBytes(const unsigned char* a, const unsigned char* b, size_t size)
{
    unsigned char differ = 0;
    for (size_t i = 0; i < size; ++i)
        differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    return differ == 0;
}

std::string accountsFile(const std::string& host)
{
    return (fs::path(serverFolder(host)) / "accounts").string();
}

}  // namespace

void setServerRoot(std::string root)
{
    std::lock_guard<std::mutex> lock(rootMutex());
    configuredRoot() = std::move(root);
}

std::string serverRoot()
{
    {
        std::lock_guard<std::mutex> lock(rootMutex());
        if (!configuredRoot().empty())
            return configuredRoot();
    }
    const char* root = std::getenv(kServerRootVariable);
    return root ? std::string(root) : std::string();
}

std::string shownAddress(std::u16string_view url)
{
    const std::string address = utf8(url);
    const size_t scheme = address.find("://");
    if (scheme == std::string::npos)
        return address;
    const size_t start = scheme + 3;
    const size_t end = address.find_first_of("/?#", start);
    const size_t at = address.rfind('@', end == std::string::npos ? std::string::npos : end - 1);
    if (at == std::string::npos || at < start)
        return address;
    return address.substr(0, start) + address.substr(at + 1);
}

std::optional<ServiceAddress> parseServiceAddress(std::u16string_view url, std::string& why)
{
    ServiceAddress address;
    std::string path;
    if (!splitUrl(utf8(url), address.https, address.host, path)) {
        why = "The service address " + shownAddress(url) + " is no http or https address of a server.";
        return std::nullopt;
    }
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    size_t last = path.rfind('/');
    if (last == std::string::npos || lower(path.substr(last + 1)) != kServiceKind) {
        why = "The address " + shownAddress(url) + " names no knowledge graph service.";
        return std::nullopt;
    }
    path.erase(last);
    size_t nameStart = path.rfind('/');
    address.name = nameStart == std::string::npos ? std::string() : path.substr(nameStart + 1);
    if (!isServiceName(address.name)) {
        why = "The service name in " + shownAddress(url) + " is no valid name.";
        return std::nullopt;
    }
    return address;
}

std::optional<std::string> portalHost(std::u16string_view url, bool& https)
{
    std::string host;
    std::string path;
    if (!splitUrl(utf8(url), https, host, path))
        return std::nullopt;
    return host;
}

std::string serverFolder(const std::string& host)
{
    std::string folder = host;
    for (char& c : folder)
        if (c == ':')
            c = '_';
    return (fs::path(serverRoot()) / folder).string();
}

std::string serviceLocation(const ServiceAddress& address)
{
    return (fs::path(serverFolder(address.host)) / "knowledgegraphs" / (address.name + ".geodatabase"))
        .string();
}

std::u16string owningPortal(const ServiceAddress& address)
{
    std::ifstream in(fs::path(serverFolder(address.host)) / "portal");
    std::string line;
    if (in && std::getline(in, line)) {
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.pop_back();
        if (!line.empty())
            return utf16(line);
    }
    return utf16("https://" + address.host + "/portal");
}

bool checkAccount(const std::string& host, std::u16string_view user, std::u16string_view password)
{
    std::ifstream in(accountsFile(host));
    std::string line;
    const std::string name = utf8(user);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string account, kind, saltText, digestText;
        int rounds = 0;
        if (!(fields >> account >> kind >> rounds >> saltText >> digestText) || account != name ||
            kind != kDigestName || rounds <= 0)
            continue;
        auto salt = unhex(saltText);
        auto stored = unhex(digestText);
        unsigned char digest[kDigestBytes];
        if (!salt || !stored || stored->size() != kDigestBytes || !derive(password, *salt, rounds, digest))
            return false;
        return sameBytes(digest, stored->data(), kDigestBytes);
    }
    return false;
}

HRESULT addPortalAccount(const std::string& host, std::u16string_view user, std::u16string_view password)
{
    const std::string name = utf8(user);
    if (!isHostName(host) || name.empty() || name.find_first_of(" \t\r\n") != std::string::npos)
        return fail(E_INVALIDARG, "An account needs a server and a user name without blanks.");
    std::vector<unsigned char> salt(kSaltBytes);
    unsigned char digest[kDigestBytes];
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1 ||
        !derive(password, salt, kDigestRounds, digest))
        return fail(E_FAIL, "The password digest cannot be made.");
    std::error_code ec;
    fs::create_directories(serverFolder(host), ec);
    std::vector<std::string> kept;
    {
        std::ifstream in(accountsFile(host));
        std::string line;
        while (std::getline(in, line))
            if (line.substr(0, line.find(' ')) != name)
                kept.push_back(line);
    }
    kept.push_back(name + " " + kDigestName + " " + std::to_string(kDigestRounds) + " " +
                   hex(salt.data(), salt.size()) + " " + hex(digest, kDigestBytes));
    const std::string file = accountsFile(host);
    std::ofstream out(file, std::ios::trunc);
    for (const std::string& line : kept)
        out << line << '\n';
    out.close();
    ::chmod(file.c_str(), S_IRUSR | S_IWUSR);
    return out ? S_OK : fail(E_FAIL, "The accounts of " + host + " cannot be written.");
}

HRESULT createKnowledgeGraphService(std::u16string_view url, IWorkspace** workspace)
{
    AOE_CHECK_OUT(workspace);
    *workspace = nullptr;
    std::string why;
    auto address = parseServiceAddress(url, why);
    if (!address)
        return fail(E_INVALIDARG, why);
    const std::string location = serviceLocation(*address);
    std::error_code ec;
    fs::create_directories(fs::path(location).parent_path(), ec);
    if (fs::exists(location, ec))
        return fail(static_cast<HRESULT>(0x800700B7u), "The service " + address->name + " exists already.");
    {
        std::shared_ptr<Store> store;
        if (HRESULT hr = Store::open(location, StoreKind::Mobile, true, store); FAILED(hr))
            return hr;
        if (HRESULT hr = createGraphTypesTable(*store); FAILED(hr)) {
            store.reset();
            fs::remove(location, ec);
            return hr;
        }
    }
    return Workspace::open(location, StoreKind::Mobile, false, workspace);
}

HRESULT openKnowledgeGraphService(const ServiceAddress& address, IWorkspace** workspace)
{
    const std::string location = serviceLocation(address);
    std::error_code ec;
    if (!fs::is_regular_file(location, ec))
        return fail(kServiceNotFound,
                    "The server " + address.host + " has no knowledge graph service " + address.name + ".");
    return Workspace::open(location, StoreKind::Mobile, false, workspace);
}

}  // namespace aoengine
