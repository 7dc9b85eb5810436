// com::Ptr, the smart interface pointer: releases on destruction, converts
// between interfaces by QueryInterface, and throws com::ComError on use of
// a null pointer (E_POINTER) and on a failed query other than
// E_NOINTERFACE (which just leaves the pointer null).
#pragma once

#include "com/apartment.h"
#include "com/comerror.h"
#include "com/unknown.h"

#include <cstddef>
#include <type_traits>

namespace com {

template <class I>
class Ptr {
public:
    using Interface = I;

    Ptr() noexcept = default;
    Ptr(std::nullptr_t) noexcept {}
    Ptr(I* p) noexcept : p_(p) { addRef(); }
    Ptr(I* p, bool addReference) noexcept : p_(p)
    {
        if (addReference)
            addRef();
    }
    Ptr(const Ptr& other) noexcept : p_(other.p_) { addRef(); }
    Ptr(Ptr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }

    template <class J>
    Ptr(J* p) : p_(acquire(p))
    {
    }
    template <class J>
    Ptr(const Ptr<J>& other) : p_(acquire(other.GetInterfacePtr()))
    {
    }

    ~Ptr() { releaseHeld(); }

    Ptr& operator=(const Ptr& other) noexcept
    {
        Ptr copy(other);
        swap(copy);
        return *this;
    }
    Ptr& operator=(Ptr&& other) noexcept
    {
        Ptr moved(static_cast<Ptr&&>(other));
        swap(moved);
        return *this;
    }
    Ptr& operator=(I* p) noexcept
    {
        Ptr copy(p);
        swap(copy);
        return *this;
    }
    Ptr& operator=(std::nullptr_t) noexcept
    {
        releaseHeld();
        return *this;
    }
    template <class J>
    Ptr& operator=(J* p)
    {
        Ptr other(p);
        swap(other);
        return *this;
    }
    template <class J>
    Ptr& operator=(const Ptr<J>& p)
    {
        Ptr other(p);
        swap(other);
        return *this;
    }

    I* operator->() const
    {
        if (!p_)
            throw ComError(E_POINTER, nullptr);
        return p_;
    }
    I& operator*() const { return *operator->(); }
    operator I*() const noexcept { return p_; }
    // Releases what is held and returns the slot for an [out] parameter.
    I** operator&() noexcept
    {
        releaseHeld();
        return &p_;
    }

    I* GetInterfacePtr() const noexcept { return p_; }
    I*& GetInterfacePtr() noexcept { return p_; }

    // Takes over p without adding a reference (or with one if asked).
    void Attach(I* p) noexcept
    {
        releaseHeld();
        p_ = p;
    }
    void Attach(I* p, bool addReference) noexcept
    {
        Attach(p);
        if (addReference)
            addRef();
    }
    I* Detach() noexcept
    {
        I* p = p_;
        p_ = nullptr;
        return p;
    }
    // Drops the reference held; a no-op on a null pointer.
    void Release() noexcept { releaseHeld(); }
    void AddRef() { operator->()->AddRef(); }

    HRESULT CreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL)
    {
        releaseHeld();
        return CoCreateInstance(clsid, outer, context, uuidof<I>(), reinterpret_cast<void**>(&p_));
    }

    template <class J>
    HRESULT QueryInterface(REFIID riid, J** out) const
    {
        if (!p_)
            return E_POINTER;
        return p_->QueryInterface(riid, reinterpret_cast<void**>(out));
    }
    template <class J>
    HRESULT QueryInterface(REFIID riid, J*& out) const
    {
        return QueryInterface(riid, &out);
    }

    void swap(Ptr& other) noexcept
    {
        I* p = p_;
        p_ = other.p_;
        other.p_ = p;
    }

    friend bool operator==(const Ptr& a, const Ptr& b) noexcept { return a.p_ == b.p_; }
    friend bool operator==(const Ptr& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

private:
    void addRef() noexcept
    {
        if (p_)
            p_->AddRef();
    }
    void releaseHeld() noexcept
    {
        if (I* p = p_) {
            p_ = nullptr;
            p->Release();
        }
    }

    // A reference to p as an I: by conversion where the type allows it
    // (except for IUnknown, whose identity comes from a query), else by
    // QueryInterface.
    template <class J>
    static I* acquire(J* p)
    {
        if (!p)
            return nullptr;
        if constexpr (std::is_convertible_v<J*, I*> && !std::is_same_v<I, IUnknown>) {
            I* converted = p;
            converted->AddRef();
            return converted;
        } else {
            void* out = nullptr;
            HRESULT hr = p->QueryInterface(uuidof<I>(), &out);
            if (FAILED(hr)) {
                if (hr == E_NOINTERFACE)
                    return nullptr;
                throw ComError(hr);
            }
            return static_cast<I*>(out);
        }
    }

    I* p_ = nullptr;
};

}  // namespace com

#define COM_SMARTPTR_TYPEDEF(Interface) using Interface##Ptr = ::com::Ptr<Interface>

COM_SMARTPTR_TYPEDEF(IUnknown);
