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
// their own.
#pragma once

#include "com/fault.h"
#include "com/live.h"
#include "com/ptr.h"
#include "com/unknown.h"

#include <atomic>
#include <string>
#include <type_traits>
#include <utility>

namespace com {

// Name of the fault point that makes QueryInterface for riid fail, for
// tests of the "query failed other than E_NOINTERFACE" paths.
std::string queryFaultName(REFIID riid);

namespace detail {

bool anyQueryFaultArmed() noexcept;

template <class T>
struct IsBases : std::false_type {
};
template <class... I>
struct IsBases<Bases<I...>> : std::true_type {
};

template <class I>
concept DeclaresBases = requires
{
    typename I::bases;
};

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

public:
    Object() noexcept { detail::objectCreated(); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { detail::objectDestroyed(); }

    HRESULT QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (detail::anyQueryFaultArmed()) {
            if (HRESULT hr = faultCheck(queryFaultName(riid)); hr != S_OK)
                return hr;
        }
        Derived* self = static_cast<Derived*>(this);
        if (riid == IUnknown::iid)
            *out = static_cast<IUnknown*>(static_cast<Primary*>(self));
        else if (!(detail::findInterface<Derived, Interfaces>(self, riid, out) || ...))
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    ULONG AddRef() override { return refs_.fetch_add(1) + 1; }

    ULONG Release() override
    {
        ULONG left = refs_.fetch_sub(1) - 1;
        if (left == 0)
            delete this;
        return left;
    }

    // Overrides ISupportErrorInfo's method when that interface is listed.
    HRESULT InterfaceSupportsErrorInfo(REFIID riid)
    {
        void* found = nullptr;
        Derived* self = static_cast<Derived*>(this);
        bool known =
            riid == IUnknown::iid || (detail::findInterface<Derived, Interfaces>(self, riid, &found) || ...);
        return known ? S_OK : S_FALSE;
    }

    ULONG refCount() const noexcept { return refs_.load(); }

private:
    std::atomic<ULONG> refs_{0};
};

// Creates an object and returns the first reference to it.
template <class T, class... Args>
Ptr<T> make(Args&&... args)
{
    return Ptr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace com
