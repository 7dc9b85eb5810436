// com::Object: reference counting and QueryInterface for a class that
// implements COM interfaces.
//
//   class Table : public com::Object<Table, ITable, ISupportErrorInfo> { ... };
//   ITablePtr t = com::make<Table>(args...);
//
// A new object starts with reference count 0; the first com::Ptr (or an
// explicit AddRef) takes the first reference, and the last Release deletes
// it.  QueryInterface answers IUnknown, every listed interface, and the
// bases an interface declares with `using bases = com::Bases<...>;`.  A
// listed com::Bases<I...> adds interfaces reached through the others.
// Objects that list ISupportErrorInfo get an InterfaceSupportsErrorInfo
// answering S_OK for every interface they implement, unless they define
// their own.  Objects of a class of at most BlockCache::kMaxBlock bytes
// take the memory of the class's dropped objects first.  A final class
// that can give a released object the state of a new one (a member
// `void reuseAsNew() noexcept`, run after releaseReferences) keeps a few
// of its released objects whole and hands them out again as new ones; one
// that also has `void forgetKeptReferences() noexcept` may leave references
// in a kept object for its next use, given up whenever live objects are
// counted (com::liveObjects), so that the count stays exact.
#pragma once

#include "com/blockcache.h"
#include "com/fault.h"
#include "com/interfacemap.h"
#include "com/live.h"
#include "com/ptr.h"
#include "com/unknown.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

namespace com {

// Name of the fault point that makes QueryInterface for riid fail, for
// tests of the "query failed other than E_NOINTERFACE" paths.
std::string queryFaultName(REFIID riid);

namespace detail {

bool anyQueryFaultArmed() noexcept;

// The armed fault for a query of riid, or S_OK: the rarely taken part of
// QueryInterface, kept out of its body.
[[gnu::cold]] HRESULT queryFaultCheck(REFIID riid);

template <class Self, class I>
bool findInterface(Self* self, REFIID riid, void** out);

template <class Self, class... I>
bool findAmong(Self* self, Bases<I...>*, REFIID riid, void** out)
{
    return (findInterface<Self, I>(self, riid, out) || ...);
}

// Self is a pointer type convertible to I*.
template <class Self, class I>
bool findInterface(Self* self, REFIID riid, void** out)
{
    if constexpr (IsBases<I>::value) {
        return findAmong(self, static_cast<I*>(nullptr), riid, out);
    } else {
        I* asI = static_cast<I*>(self);
        if (riid == I::iid) {
            *out = asI;
            return true;
        }
        if constexpr (DeclaresBases<I>)
            return findAmong(asI, static_cast<typename I::bases*>(nullptr), riid, out);
        return false;
    }
}

template <class First, class... Rest>
struct FirstInterface {
    using type = First;
};

}  // namespace detail

template <class Derived, class... Interfaces>
class Object : public Interfaces... {
    using Primary = typename detail::FirstInterface<Interfaces...>::type;
    static_assert(!detail::IsBases<Primary>::value, "the first listed type must be an interface");
    using Map = detail::InterfaceMap<Interfaces...>;

public:
    Object() noexcept = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    HRESULT QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // One relaxed load while no fault is armed and the journal is off.
        if (detail::gFaultPointsWatched.load(std::memory_order_relaxed) != 0)
            return queryWatched(riid, out);
        return answer(riid, out);
    }

    ULONG AddRef() final { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

    ULONG Release() final
    {
        // The one holder of the last reference drops it: no other thread can
        // take a reference now, so it needs no atomic step.
        if (refs_.load(std::memory_order_acquire) == 1)
            return destroy();
        ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            return destroy();
        return left;
    }

    // A new object as a class factory hands it out: asked for riid, holding
    // the one reference *out takes, or none made (E_OUTOFMEMORY when memory
    // runs out).  Unless a fault or the journal watches queries, or the
    // class answers queries itself, the object is made holding that
    // reference, without a query.  A kept object is handed out without a
    // call; the other ways leave by tail calls.
    static HRESULT createFor(REFIID riid, void** out)
    {
        if (!answersWithOwnQuery() || detail::gFaultPointsWatched.load(std::memory_order_relaxed) != 0)
            return createByQuery(riid, out);
        return createUnwatched(riid, out);
    }

    // createFor for a caller that found no fault armed and the journal off.
    [[gnu::always_inline]] static HRESULT createUnwatched(REFIID riid, void** out)
    {
        if constexpr (!answersWithOwnQuery())
            return createByQuery(riid, out);
        // IUnknown and the first interface, asked for by nearly every
        // creation, sit at one place known without the table.
        // Not waiting for the store's flag here keeps this path free of
        // calls; createListed waits for it.
        if constexpr (reusesObjects()) {
            if (asks<IUnknown>(riid) || asks<Primary>(riid)) {
                if (void* kept = kept_.tryTake())
                    return handOutKept(static_cast<Derived*>(kept), out);
            }
        }
        return createListed(riid, out);
    }

    // A new object for the class's own use, holding no reference yet: a
    // kept one when the class keeps its released objects (see make).
    static Derived* newForOwnUse() { return newObject(); }

private:
    // createFor for any listed interface, left by a tail call so that the
    // common path above saves no registers.
    [[gnu::noinline]] static HRESULT createListed(REFIID riid, void** out)
    {
        const int index = Map::indexOf(riid);
        if (index < 0)
            return E_NOINTERFACE;
        const std::ptrdiff_t* offsets = offsets_.load(std::memory_order_acquire);
        void* kept = nullptr;
        if constexpr (reusesObjects())
            kept = offsets ? kept_.take() : nullptr;
        if (!kept)
            return createNew(index, out);
        detail::objectCreated();
        Derived* made = static_cast<Derived*>(kept);
        made->refs_.store(1, std::memory_order_relaxed);
        *out = reinterpret_cast<char*>(made) + offsets[index];
        return S_OK;
    }

public:
    // Overrides ISupportErrorInfo's method when that interface is listed.
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) { return Map::indexOf(riid) >= 0 ? S_OK : S_FALSE; }

    ULONG refCount() const noexcept { return refs_.load(); }

    // Objects of one class reuse the memory of those dropped before them.
    // An object is counted live from its memory's taking to its giving
    // back: counted in a constructor and destructor, the count's atomic
    // step would keep the compiler from dropping the interface table
    // pointers each level of them stores and the next overwrites.
    [[gnu::always_inline]] static void* operator new(std::size_t size)
    {
        void* block = nullptr;
        if (kCached && size == sizeof(Derived))
            block = cache_.take();
        if (!block)
            block = ::operator new(size);
        detail::objectCreated();
        return block;
    }
    static void operator delete(void* block, std::size_t size) noexcept
    {
        detail::objectDestroyed();
        if (kCached && size == sizeof(Derived) && cache_.give(block, size))
            return;
        ::operator delete(block, size);
    }

private:
    // A final class is deleted without a call through its table.  Kept out
    // of Release, whose common path would otherwise set up the destructor's
    // table pointers before it knows whether the object goes.  A final
    // class may release what it holds first (releaseReferences, leaving its
    // pointers null): its destructors then call nothing, and the compiler
    // drops the interface table pointers each level of them would store.
    //
    // A reused class that can tell that what it holds goes without a call
    // (a member `bool releasesWithoutCall() const noexcept`) is kept, in
    // that common case, without a frame; the other ways leave by tail calls.
    [[gnu::noinline]] ULONG destroy()
    {
        if constexpr (reusesObjects()) {
            Derived* self = static_cast<Derived*>(this);
            if constexpr (requires { self->releasesWithoutCall(); }) {
                // The store's flag read first: its ordering would otherwise
                // make the object's fields be read again below.
                if ((!keepsReferences() || kept_.listed()) && self->releasesWithoutCall()) [[likely]] {
                    self->releaseReferences();
                    self->reuseAsNew();
                    refs_.store(0, std::memory_order_relaxed);
                    if (kept_.tryGive(self)) [[likely]] {
                        detail::objectDestroyed();
                        return 0;
                    }
                    return keepOrDelete(self);
                }
            }
        }
        return destroyChecked();
    }

    // A released object made new that the store did not take at once.
    [[gnu::noinline]] static ULONG keepOrDelete(Derived* self)
    {
        if (kept_.give(self)) {
            detail::objectDestroyed();
            return 0;
        }
        delete self;
        return 0;
    }

    [[gnu::noinline]] ULONG destroyChecked()
    {
        if constexpr (std::is_final_v<Derived>) {
            Derived* self = static_cast<Derived*>(this);
            if constexpr (requires { self->releaseReferences(); })
                self->releaseReferences();
            if constexpr (reusesObjects()) {
                self->reuseAsNew();
                refs_.store(0, std::memory_order_relaxed);
                if constexpr (keepsReferences())
                    kept_.listOnce();
                if (kept_.give(self)) {
                    detail::objectDestroyed();
                    return 0;
                }
            }
            delete self;
        } else {
            delete this;
        }
        return 0;
    }

    // A kept object counts as dropped: it is live again once handed out.
    static constexpr bool reusesObjects()
    {
        if constexpr (kCached && std::is_final_v<Derived>)
            return requires(Derived * self)
            {
                self->reuseAsNew();
            };
        else
            return false;
    }
    // A kept object of a class with `void forgetKeptReferences() noexcept`
    // may hold references for its next use (given up when live objects
    // are counted).
    static constexpr bool keepsReferences()
    {
        return requires(Derived * self)
        {
            self->forgetKeptReferences();
        };
    }
    static void forgetKept(void* object) noexcept { static_cast<Derived*>(object)->forgetKeptReferences(); }
    static constexpr detail::KeptObjects::Forget forgetOf()
    {
        if constexpr (keepsReferences())
            return &forgetKept;
        else
            return nullptr;
    }

    [[gnu::always_inline]] static Derived* newObject()
    {
        if constexpr (reusesObjects()) {
            if (void* kept = kept_.take()) {
                detail::objectCreated();
                return static_cast<Derived*>(kept);
            }
        }
        return new Derived();
    }

    // Whether riid is I's identifier: two words compared with constants.
    template <class I>
    [[gnu::always_inline]] static bool asks(REFIID riid) noexcept
    {
        constexpr detail::IidWords wanted = detail::wordsOf(I::iid);
        const detail::IidWords asked = detail::wordsOf(riid);
        return asked.low == wanted.low && asked.high == wanted.high;
    }
    // The object as its first interface, which is also its IUnknown.
    [[gnu::always_inline]] static Primary* primary(Derived* self) noexcept
    {
        return static_cast<Primary*>(self);
    }

    // A kept object handed out as new, holding the reference *out takes,
    // as its IUnknown and first interface.
    [[gnu::always_inline]] static HRESULT handOutKept(Derived* made, void** out) noexcept
    {
        detail::objectCreated();
        made->refs_.store(1, std::memory_order_relaxed);
        *out = primary(made);
        return S_OK;
    }

    static constexpr bool answersWithOwnQuery()
    {
        if constexpr (requires { &Derived::QueryInterface; })
            return std::is_same_v<decltype(&Derived::QueryInterface), HRESULT (Object::*)(REFIID, void**)>;
        else
            return false;
    }

    // A new object holding the reference *out takes, as interface `index`.
    [[gnu::noinline]] static HRESULT createNew(int index, void** out)
    {
        Derived* made = nullptr;
        try {
            made = new Derived();
        } catch (const std::bad_alloc&) {
            *out = nullptr;
            return E_OUTOFMEMORY;
        }
        made->refs_.store(1, std::memory_order_relaxed);
        const std::ptrdiff_t* offsets = offsets_.load(std::memory_order_acquire);
        if (!offsets)
            offsets = made->findOffsets();
        *out = reinterpret_cast<char*>(made) + offsets[index];
        return S_OK;
    }

    // Creation as any class's: a reference taken, the query, the reference
    // dropped (which deletes the object when the query failed).
    [[gnu::noinline]] static HRESULT createByQuery(REFIID riid, void** out)
    {
        Derived* made = nullptr;
        try {
            made = newObject();
        } catch (const std::bad_alloc&) {
            *out = nullptr;
            return E_OUTOFMEMORY;
        }
        made->AddRef();
        const HRESULT hr = made->QueryInterface(riid, out);
        made->Release();
        return hr;
    }

    // The rarely taken paths leave QueryInterface by tail calls, so that
    // its common path saves no registers.
    HRESULT answer(REFIID riid, void** out)
    {
        if (asks<Primary>(riid)) {
            *out = primary(static_cast<Derived*>(this));
            AddRef();
            return S_OK;
        }
        const int index = Map::indexOf(riid);
        if (index < 0)
            return E_NOINTERFACE;
        const std::ptrdiff_t* offsets = offsets_.load(std::memory_order_acquire);
        if (!offsets)
            return answerFirst(riid, out);
        *out = reinterpret_cast<char*>(static_cast<Derived*>(this)) + offsets[index];
        AddRef();
        return S_OK;
    }

    [[gnu::noinline]] HRESULT answerFirst(REFIID riid, void** out)
    {
        (void)findOffsets();  // answer reads the table it stored
        return answer(riid, out);
    }

    [[gnu::noinline]] HRESULT queryWatched(REFIID riid, void** out)
    {
        if (HRESULT hr = detail::queryFaultCheck(riid); hr != S_OK)
            return hr;
        return answer(riid, out);
    }

    // Where the interface of each of the class's identifiers sits in an
    // object, from its start: the same in every object of the class, so it
    // is found once, by the listed order's own walk, on the first query.
    using Offsets = std::array<std::ptrdiff_t, Map::kCount>;
    [[gnu::noinline]] const std::ptrdiff_t* findOffsets()
    {
        static const Offsets found = [self = static_cast<Derived*>(this)] {
            Offsets table{};
            char* start = reinterpret_cast<char*>(self);
            table[0] = reinterpret_cast<char*>(static_cast<IUnknown*>(static_cast<Primary*>(self))) - start;
            for (std::size_t i = 1; i < Map::kCount; ++i) {
                const detail::IidWords& w = Map::kList.words[i];
                const IID iid = std::bit_cast<IID>(std::array<uint64_t, 2>{w.low, w.high});
                void* at = nullptr;
                (void)(detail::findInterface<Derived, Interfaces>(self, iid, &at) || ...);
                table[i] = static_cast<char*>(at) - start;
            }
            return table;
        }();
        offsets_.store(found.data(), std::memory_order_release);
        return found.data();
    }
    static inline std::atomic<const std::ptrdiff_t*> offsets_{nullptr};

#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer sees a reused block as live: it must see frees.
    static constexpr bool kCached = false;
#else
    static constexpr bool kCached = sizeof(Derived) <= detail::BlockCache::kMaxBlock;
#endif
    static inline detail::BlockCache cache_;
    static inline detail::KeptObjects kept_{forgetOf()};

    std::atomic<ULONG> refs_{0};
};

// Creates an object and returns the first reference to it.
template <class T, class... Args>
Ptr<T> make(Args&&... args)
{
    return Ptr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace com
