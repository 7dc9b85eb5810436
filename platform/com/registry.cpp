#include "com/apartment.h"

#include "com/fault.h"
#include "com/guid.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <sstream>
#include <unordered_map>

namespace {

// Geometry conversions create a class for every vertex and segment: the
// lookup is a hash of the class ID, not a walk down an ordered tree.
struct ClsidHash {
    std::size_t operator()(const CLSID& clsid) const noexcept
    {
        const auto halves = std::bit_cast<std::array<uint64_t, 2>>(clsid);
        return std::hash<uint64_t>{}(halves[0] ^ (halves[1] * 0x9E3779B97F4A7C15ull));
    }
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<CLSID, com::ClassFactory, ClsidHash> classes;
};

Registry& registry()
{
    // Never destroyed: libraries may unregister from static destructors.
    static Registry* instance = new Registry;
    return *instance;
}

com::ClassFactory findFactory(REFCLSID clsid)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.classes.find(clsid);
    return it == r.classes.end() ? com::ClassFactory{} : it->second;
}

// The libraries that implement classes, as the class registry file lists
// them: a line "{CLSID} library", the library relative to the file's folder.
// A program finds a class of a library it does not link through this file,
// and the library is loaded on the first creation of one of its classes.
struct Servers {
    std::recursive_mutex mutex;  // a library's initialisers may create classes
    bool read = false;
    std::filesystem::path file;
    std::map<CLSID, std::filesystem::path> libraries;
    std::set<std::filesystem::path> loaded;
};

Servers& servers()
{
    static Servers* instance = new Servers;
    return *instance;
}

// classes.reg beside this library, unless COM_CLASS_REGISTRY names a file.
std::filesystem::path defaultRegistryFile()
{
    if (const char* named = std::getenv("COM_CLASS_REGISTRY"); named && *named)
        return named;
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&defaultRegistryFile), &info) || !info.dli_fname)
        return {};
    return std::filesystem::path(info.dli_fname).parent_path() / com::kClassRegistryFileName;
}

void readServers(Servers& s)
{
    s.read = true;
    s.libraries.clear();
    if (s.file.empty())
        s.file = defaultRegistryFile();
    std::ifstream in(s.file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string clsidText;
        std::string library;
        CLSID clsid;
        if (!(words >> clsidText >> library) || !com::parseGuid(clsidText, clsid))
            continue;
        s.libraries[clsid] = s.file.parent_path() / library;
    }
}

// Loads the library the registry file names for clsid; false when it names
// none or the library does not load.
bool loadServerOf(REFCLSID clsid)
{
    auto& s = servers();
    std::lock_guard lock(s.mutex);
    if (!s.read)
        readServers(s);
    auto it = s.libraries.find(clsid);
    if (it == s.libraries.end() || s.loaded.count(it->second))
        return false;
    // Never unloaded: objects of the library may live until the process ends.
    if (!dlopen(it->second.c_str(), RTLD_NOW | RTLD_GLOBAL))
        return false;
    s.loaded.insert(it->second);
    return true;
}

com::ClassFactory findOrLoadFactory(REFCLSID clsid)
{
    com::ClassFactory factory = findFactory(clsid);
    if (!factory && loadServerOf(clsid))
        factory = findFactory(clsid);
    return factory;
}

}  // namespace

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    COM_FAULT_POINT("CoCreateInstance");
    if (!com::apartmentState().initialised)
        return CO_E_NOTINITIALIZED;
    if ((context & CLSCTX_ALL) == 0)
        return E_INVALIDARG;
    com::ClassFactory factory = findOrLoadFactory(clsid);
    if (!factory)
        return REGDB_E_CLASSNOTREG;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // Runs outside the registry lock: a factory may create other classes.
    try {
        HRESULT hr = factory(riid, object);
        if (FAILED(hr))
            *object = nullptr;
        return hr;
    } catch (const std::bad_alloc&) {
        *object = nullptr;
        return E_OUTOFMEMORY;
    }
}

HRESULT OleRun(IUnknown* object)
{
    if (!object)
        return E_INVALIDARG;
    COM_FAULT_POINT("OleRun");
    return S_OK;
}

namespace com {

void registerClass(REFCLSID clsid, ClassFactory factory)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.classes[clsid] = std::move(factory);
}

void unregisterClass(REFCLSID clsid)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.classes.erase(clsid);
}

bool isClassRegistered(REFCLSID clsid)
{
    return static_cast<bool>(findFactory(clsid));
}

std::vector<CLSID> registeredClasses()
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<CLSID> classes;
    for (const auto& entry : r.classes)
        classes.push_back(entry.first);
    std::sort(classes.begin(), classes.end());
    return classes;
}

void useClassRegistryFile(const std::filesystem::path& file)
{
    auto& s = servers();
    std::lock_guard lock(s.mutex);
    s.file = file;
    s.read = false;
}

}  // namespace com
