#include "com/apartment.h"

#include "com/fault.h"

namespace com::detail {

// Initial-exec: every program that creates objects links this library, so
// the state sits in the static thread-local block and creation reads it
// without a call to look it up.  A library opened later still finds room
// there for these few bytes.
__attribute__((visibility("hidden"),
               tls_model("initial-exec"))) constinit thread_local ApartmentState tApartment;

}  // namespace com::detail

using com::detail::tApartment;

HRESULT CoInitializeEx(void* reserved, DWORD coInit)
{
    if (reserved)
        return E_INVALIDARG;
    bool multithreaded = (coInit & COINIT_APARTMENTTHREADED) == 0;
    COM_FAULT_POINT("CoInitializeEx");
    if (tApartment.initialised) {
        if (tApartment.multithreaded != multithreaded)
            return RPC_E_CHANGED_MODE;
        ++tApartment.count;
        return S_FALSE;
    }
    tApartment.initialised = true;
    tApartment.multithreaded = multithreaded;
    tApartment.count = 1;
    return S_OK;
}

HRESULT CoInitialize(void* reserved)
{
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize()
{
    com::journal().record("CoUninitialize");
    // An unbalanced call on an uninitialised thread is ignored.
    if (!tApartment.initialised)
        return;
    if (--tApartment.count == 0)
        tApartment = com::ApartmentState{};
}

HRESULT OleInitialize(void* reserved)
{
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void OleUninitialize()
{
    CoUninitialize();
}

namespace com {

ApartmentState apartmentState()
{
    return tApartment;
}

}  // namespace com
