#include "com/apartment.h"

#include "com/fault.h"
#include "com/guid.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace com::detail {

// The calling thread's apartment (apartment.cpp), read by every creation:
// a constant-initialised variable of this library, read without a call.
extern __attribute__((visibility("hidden"),
                      tls_model("initial-exec"))) constinit thread_local com::ApartmentState tApartment;

}  // namespace com::detail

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

// A registered class.  Entries are never freed: a creation on another
// thread may still be running a factory that was replaced or unregistered.
struct Entry {
    CLSID clsid;
    com::ClassCreator creator = nullptr;  // when null, the factory
    com::ClassFactory factory;
    // The creator for the common path of creation (no fault armed, the
    // journal off); the creator itself when the class gives none.
    com::ClassCreator unwatched = nullptr;
};

// Creation finds a class without a lock: an open-addressed table whose slots,
// once given a class ID, keep it for good (its entry may be replaced or
// cleared).  Writers hold the mutex; readers see a slot's ID only after it
// is complete.  Classes beyond half the table's size go to a locked map.
constexpr std::size_t kSlotBits = 10;
constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
constexpr std::size_t kMaxKeys = kSlots / 2;

struct Slot {
    std::atomic<bool> used{false};
    CLSID clsid;
    std::atomic<const Entry*> entry{nullptr};
};

struct Registry {
    std::mutex mutex;
    std::array<Slot, kSlots> slots;
    std::size_t keys = 0;
    std::atomic<bool> overflowed{false};
    std::unordered_map<CLSID, const Entry*, ClsidHash> overflow;
    std::vector<std::unique_ptr<Entry>> entries;
};

// The registry once made, for the common path of creation, which leaves
// the making to registry() on the checked path.
std::atomic<Registry*> gMadeRegistry{nullptr};

[[gnu::noinline]] Registry* makeRegistry()
{
    auto* made = new Registry;
    gMadeRegistry.store(made, std::memory_order_release);
    return made;
}

// Inline: every creation asks for it.
[[gnu::always_inline]] inline Registry& registry()
{
    // Never destroyed: libraries may unregister from static destructors.
    static Registry* instance = makeRegistry();
    return *instance;
}

std::size_t firstSlotOf(REFCLSID clsid)
{
    return ClsidHash{}(clsid) & (kSlots - 1);
}

// The slot holding clsid, or nullptr; no lock taken.
[[gnu::always_inline]] inline Slot* findSlot(Registry& r, REFCLSID clsid)
{
    // The ID as two words, read once for all the probes.  The table is at
    // most half full: the probes meet an unused slot.
    static_assert(kMaxKeys < kSlots);
    const auto key = std::bit_cast<std::array<uint64_t, 2>>(clsid);
    for (std::size_t i = firstSlotOf(clsid);; i = (i + 1) & (kSlots - 1)) {
        Slot& slot = r.slots[i];
        if (!slot.used.load(std::memory_order_acquire))
            return nullptr;
        const auto have = std::bit_cast<std::array<uint64_t, 2>>(slot.clsid);
        if (have[0] == key[0] && have[1] == key[1])
            return &slot;
    }
}

// The classes created last, by the low bits of their ID, each with the
// entry its creation found: the common path of a creation is a compare and
// a call.  A registration empties every slot; a slot filled while one ran
// is emptied again by its filler (see createAndRemember).
constexpr std::size_t kRememberedBits = 5;
constexpr std::size_t kRemembered = std::size_t{1} << kRememberedBits;
std::array<std::atomic<const Entry*>, kRemembered> gRemembered{};
std::atomic<uint64_t> gRegistrations{0};

[[gnu::always_inline]] inline std::size_t rememberedSlotOf(uint64_t low)
{
    return low & (kRemembered - 1);
}

// Called with the registry locked, after the change.
void forgetRememberedClasses()
{
    gRegistrations.fetch_add(1, std::memory_order_seq_cst);
    for (auto& slot : gRemembered)
        slot.store(nullptr, std::memory_order_seq_cst);
}

[[gnu::noinline]] const Entry* findOverflowEntry(Registry& r, REFCLSID clsid)
{
    std::lock_guard lock(r.mutex);
    auto it = r.overflow.find(clsid);
    return it == r.overflow.end() ? nullptr : it->second;
}

[[gnu::always_inline]] inline const Entry* findEntry(REFCLSID clsid)
{
    auto& r = registry();
    if (Slot* slot = findSlot(r, clsid))
        return slot->entry.load(std::memory_order_acquire);
    if (!r.overflowed.load(std::memory_order_acquire))
        return nullptr;
    return findOverflowEntry(r, clsid);
}

// Called with the registry locked; entry is null to unregister.
void storeEntry(Registry& r, REFCLSID clsid, const Entry* entry)
{
    if (Slot* slot = findSlot(r, clsid)) {
        slot->entry.store(entry, std::memory_order_release);
        return;
    }
    if (r.keys < kMaxKeys) {
        if (!entry)
            return;
        std::size_t i = firstSlotOf(clsid);
        while (r.slots[i].used.load(std::memory_order_relaxed))
            i = (i + 1) & (kSlots - 1);
        Slot& slot = r.slots[i];
        slot.clsid = clsid;
        slot.entry.store(entry, std::memory_order_relaxed);
        slot.used.store(true, std::memory_order_release);
        ++r.keys;
        return;
    }
    if (entry) {
        r.overflow[clsid] = entry;
        r.overflowed.store(true, std::memory_order_release);
    } else {
        r.overflow.erase(clsid);
    }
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

// The first creation of a class of a library not loaded yet.
[[gnu::noinline]] const Entry* loadEntry(REFCLSID clsid)
{
    return loadServerOf(clsid) ? findEntry(clsid) : nullptr;
}

// A factory given as a std::function: it may fail without clearing *object
// and may throw when memory runs out.
[[gnu::noinline]] HRESULT createByFactory(const Entry& entry, REFIID riid, void** object)
{
    try {
        HRESULT hr = entry.factory(riid, object);
        if (FAILED(hr))
            *object = nullptr;
        return hr;
    } catch (const std::bad_alloc&) {
        *object = nullptr;
        return E_OUTOFMEMORY;
    }
}

const Entry* findOrLoadEntry(REFCLSID clsid)
{
    const Entry* entry = findEntry(clsid);
    return entry ? entry : loadEntry(clsid);
}

}  // namespace

namespace {

// Every step of a creation, in order, for the calls the common path below
// leaves: a fault armed or the journal on, an uninitialised thread, a bad
// context, an aggregate, a class not found in the table or made by a
// std::function.
[[gnu::noinline]] HRESULT createChecked(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                                        void** object)
{
    COM_FAULT_POINT("CoCreateInstance");
    if (!com::detail::tApartment.initialised)
        return CO_E_NOTINITIALIZED;
    if ((context & CLSCTX_ALL) == 0)
        return E_INVALIDARG;
    const Entry* entry = findOrLoadEntry(clsid);
    if (!entry)
        return REGDB_E_CLASSNOTREG;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // Runs outside the registry lock: a factory may create other classes.
    if (entry->creator)
        return entry->creator(riid, object);
    return createByFactory(*entry, riid, object);
}

}  // namespace

namespace {

// A creation on the common path of a class not remembered in its slot: the
// class found in the table is remembered there for the next creations.
[[gnu::noinline]] HRESULT createAndRemember(REFCLSID clsid, REFIID riid, void** object, std::size_t slotIndex)
{
    const uint64_t registrations = gRegistrations.load(std::memory_order_seq_cst);
    // A class beyond the table is found in the locked map and remembered
    // too: entries are never freed.
    const Entry* entry = gMadeRegistry.load(std::memory_order_acquire) ? findEntry(clsid) : nullptr;
    if (!entry || !entry->creator)
        return createChecked(clsid, nullptr, CLSCTX_ALL, riid, object);
    auto& remembered = gRemembered[slotIndex];
    remembered.store(entry, std::memory_order_seq_cst);
    // A registration since the lookup may have emptied the slot before it
    // was filled: the entry found may be out of date.
    if (gRegistrations.load(std::memory_order_seq_cst) != registrations)
        remembered.store(nullptr, std::memory_order_seq_cst);
    return entry->unwatched(riid, object);
}

}  // namespace

// The common path makes no call but the class's creator, so that it saves
// no registers: geometry conversions create a class for every vertex.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (com::detail::gFaultPointsWatched.load(std::memory_order_relaxed) != 0 ||
        !com::detail::tApartment.initialised || (context & CLSCTX_ALL) == 0 || outer)
        return createChecked(clsid, outer, context, riid, object);
    const auto key = std::bit_cast<std::array<uint64_t, 2>>(clsid);
    const std::size_t slotIndex = rememberedSlotOf(key[0]);
    const Entry* entry = gRemembered[slotIndex].load(std::memory_order_acquire);
    if (entry) {
        const auto have = std::bit_cast<std::array<uint64_t, 2>>(entry->clsid);
        if (have[0] == key[0] && have[1] == key[1])
            return entry->unwatched(riid, object);
    }
    return createAndRemember(clsid, riid, object, slotIndex);
}

namespace com::detail {

HRESULT oleRunWatched(IUnknown* object)
{
    (void)object;  // every object runs; only the fault point is checked
    COM_FAULT_POINT("OleRun");
    return S_OK;
}

}  // namespace com::detail

namespace com {

void registerClass(REFCLSID clsid, ClassFactory factory)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // An empty factory leaves the class unregistered, as it always did.
    const Entry* entry = nullptr;
    if (factory) {
        r.entries.push_back(std::make_unique<Entry>(Entry{clsid, nullptr, std::move(factory)}));
        entry = r.entries.back().get();
    }
    storeEntry(r, clsid, entry);
    forgetRememberedClasses();
}

void registerClassCreator(REFCLSID clsid, ClassCreator creator)
{
    registerClassCreators(clsid, creator, creator);
}

void registerClassCreators(REFCLSID clsid, ClassCreator creator, ClassCreator unwatched)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    const Entry* entry = nullptr;
    if (creator) {
        r.entries.push_back(
            std::make_unique<Entry>(Entry{clsid, creator, {}, unwatched ? unwatched : creator}));
        entry = r.entries.back().get();
    }
    storeEntry(r, clsid, entry);
    forgetRememberedClasses();
}

void unregisterClass(REFCLSID clsid)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    storeEntry(r, clsid, nullptr);
    forgetRememberedClasses();
}

bool isClassRegistered(REFCLSID clsid)
{
    return findEntry(clsid) != nullptr;
}

std::vector<CLSID> registeredClasses()
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<CLSID> classes;
    for (const Slot& slot : r.slots)
        if (slot.used.load(std::memory_order_relaxed) && slot.entry.load(std::memory_order_relaxed))
            classes.push_back(slot.clsid);
    for (const auto& [clsid, entry] : r.overflow)
        classes.push_back(clsid);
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
