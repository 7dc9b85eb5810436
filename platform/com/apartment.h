// Apartments (per-thread COM initialisation) and object creation through
// the class registry.
#pragma once

#include "com/fault.h"
#include "com/unknown.h"

#include <filesystem>
#include <functional>
#include <new>
#include <string_view>
#include <vector>

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;
inline constexpr DWORD COINIT_SPEED_OVER_MEMORY = 0x8;

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
inline constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
inline constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC | CLSCTX_SERVER;  // 0x17

// S_OK the first time on a thread, S_FALSE when the thread is already in
// that model (each success needs its CoUninitialize), RPC_E_CHANGED_MODE
// when it is in the other model (no CoUninitialize owed).
HRESULT CoInitializeEx(void* reserved, DWORD coInit);
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
HRESULT OleInitialize(void* reserved);
void OleUninitialize();

// Creates an object of a registered class.  REGDB_E_CLASSNOTREG for an
// unknown class, CLASS_E_NOAGGREGATION when outer is given.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object);
namespace com::detail {
// OleRun while a fault or the journal watches: the fault point "OleRun".
HRESULT oleRunWatched(IUnknown* object);
}  // namespace com::detail

// Puts a created object into its running state; S_OK for any object.
// Inline: every object the converters make is run, one for each vertex.
inline HRESULT OleRun(IUnknown* object)
{
    if (!object)
        return E_INVALIDARG;
    if (com::detail::gFaultPointsWatched.load(std::memory_order_relaxed) != 0)
        return com::detail::oleRunWatched(object);
    return S_OK;
}

namespace com {

// How a class creates an instance and answers the query for riid.
using ClassFactory = std::function<HRESULT(REFIID riid, void** object)>;

// Registers (or replaces) a class.  Stand-in libraries register their
// classes from a static initializer.
void registerClass(REFCLSID clsid, ClassFactory factory);
// As registerClass, with a plain function: classes made by the million
// (points, segments) are made without a call through a std::function.  A
// creator leaves *object null when it fails, and answers E_OUTOFMEMORY
// when memory runs out.
using ClassCreator = HRESULT (*)(REFIID riid, void** object);
void registerClassCreator(REFCLSID clsid, ClassCreator creator);
// As registerClassCreator, with a second creator that the common path of
// CoCreateInstance calls once it found no fault armed and the journal off,
// and which need not look again.
void registerClassCreators(REFCLSID clsid, ClassCreator creator, ClassCreator unwatched);
void unregisterClass(REFCLSID clsid);
bool isClassRegistered(REFCLSID clsid);
// The classes registered so far, in CLSID order.
std::vector<CLSID> registeredClasses();

// The class registry file lists the library of each class that a program
// need not link ("{CLSID} library" a line, the library relative to the
// file); CoCreateInstance loads it on the first creation of one of its
// classes.  The file is classes.reg beside the COM library, unless the
// environment variable COM_CLASS_REGISTRY names one.
inline constexpr std::string_view kClassRegistryFileName = "classes.reg";
// Reads the registry from file from the next lookup on (tests).
void useClassRegistryFile(const std::filesystem::path& file);

// A new T asked for riid: by T's own creation when it has one (com::Object
// makes the object holding its first reference, and answers E_OUTOFMEMORY
// itself), else by a query.
template <class T>
HRESULT createObjectOf(REFIID riid, void** object)
{
    if constexpr (requires { T::createFor(riid, object); }) {
        return T::createFor(riid, object);
    } else {
        try {
            T* created = new T();
            created->AddRef();
            HRESULT hr = created->QueryInterface(riid, object);
            created->Release();
            return hr;
        } catch (const std::bad_alloc&) {
            *object = nullptr;
            return E_OUTOFMEMORY;
        }
    }
}

// createObjectOf when no fault is armed and the journal is off.
template <class T>
HRESULT createUnwatchedObjectOf(REFIID riid, void** object)
{
    if constexpr (requires { T::createUnwatched(riid, object); })
        return T::createUnwatched(riid, object);
    else
        return createObjectOf<T>(riid, object);
}

// The thread's apartment: 0 when not initialised, else the COINIT model
// with its initialisation count.
struct ApartmentState {
    bool initialised = false;
    bool multithreaded = false;
    int count = 0;
};
ApartmentState apartmentState();

// Registers a factory that creates T with its default constructor.
template <class T>
void registerClassOf(REFCLSID clsid)
{
    registerClassCreators(clsid, &createObjectOf<T>, &createUnwatchedObjectOf<T>);
}

}  // namespace com
