#include "com/apartment.h"

#include "com/fault.h"

#include <map>
#include <mutex>
#include <new>

namespace {

struct Registry {
    std::mutex mutex;
    std::map<CLSID, com::ClassFactory> classes;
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

} // namespace

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                         void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    COM_FAULT_POINT("CoCreateInstance");
    if (!com::apartmentState().initialised)
        return CO_E_NOTINITIALIZED;
    if ((context & CLSCTX_ALL) == 0)
        return E_INVALIDARG;
    com::ClassFactory factory = findFactory(clsid);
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

} // namespace com
