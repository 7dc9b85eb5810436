/*
 * Runs the COM layer from inside a separate library, so that exceptions, error text and object
 * references cross its boundary. Failures leave either as a thrown ComError or, where the
 * exception is caught here, as a plain HRESULT. Objects made here leave with one reference, which
 * the caller can hand back to be dropped.
 */
#include "client.h"

#include "../testobjects.h"

namespace hiddenclient {

void throwComError(HRESULT hr, const char16_t* description)
{
    // The text is stored for the thread before the throw, because the exception itself is given
    // only the code.
    com::setErrorText(hr, description);
    throw com::ComError(hr);
}

HRESULT makeBstr(std::u16string_view text, UINT& length)
{
    try {
        com::Bstr b(text);
        length = b.length();
        return S_OK;
    } catch (const CAtlException& e) {
        return e.m_hr;
    }
}

namespace {

struct IProbe : IUnknown {
    static constexpr IID iid = com::makeGuid("0B0C0D0E-0000-4000-8000-00000000AA01");
};

}  // namespace

bool query(IUnknown* object, REFIID iid)
{
    if (iid == IProbe::iid) {
        com::Ptr<IProbe> p(object);
        return static_cast<bool>(p);
    }
    com::Ptr<IUnknown> p(object);
    return static_cast<bool>(p);
}

IUnknown* makeCube(double side)
{
    comtest::ISolidPtr cube = com::make<comtest::Cube>(side);
    // Detach passes one reference to the caller, while the one held by cube ends with this
    // function.
    return com::Ptr<IUnknown>(cube).Detach();
}

void release(IUnknown* object)
{
    object->Release();
}

}  // namespace hiddenclient
