#include "arcobjects/engine/shapeseam.h"

#include "arcobjects/engine/engineerror.h"

// Weak stand-ins, replaced by the geometry classes' definitions when those
// are part of the library.
namespace aoengine {

com::Ptr<IUnknown> unknownOf(void* anyInterface)
{
    if (!anyInterface)
        return nullptr;
    IUnknown* unknown = static_cast<IUnknown*>(anyInterface);
    com::Ptr<IUnknown> identity;
    if (FAILED(unknown->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))))
        return nullptr;
    return identity;
}

namespace {
HRESULT noGeometry() { return fail(E_NOTIMPL, "this engine has no geometry classes to read or write shapes"); }
} // namespace

__attribute__((weak)) HRESULT encodeShape(IGeometry*, std::vector<uint8_t>&) { return noGeometry(); }

__attribute__((weak)) HRESULT decodeShape(const uint8_t*, size_t, IGeometry**) { return noGeometry(); }

__attribute__((weak)) HRESULT shapeEnvelope(const uint8_t*, size_t, double&, double&, double&, double&)
{
    return noGeometry();
}

__attribute__((weak)) HRESULT relateShapes(IGeometry*, const uint8_t*, size_t, int, const char16_t*, bool&)
{
    return noGeometry();
}

__attribute__((weak)) HRESULT encodeSpatialReference(IUnknown*, std::u16string&) { return noGeometry(); }

__attribute__((weak)) HRESULT decodeSpatialReference(std::u16string_view, IUnknown**) { return noGeometry(); }

} // namespace aoengine
