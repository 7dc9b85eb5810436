// What the engine uses of the geometry classes: the shape codec and the
// exact relations (geometry/), and spatial references kept as text in the
// catalog.
#pragma once

#include "arcobjects/engine/geometry/relation.h"
#include "arcobjects/engine/geometry/shapecodec.h"
#include "arcobjects/geometry.h"
#include "arcobjects/spatialreference.h"
#include "com/ptr.h"

#include <string>
#include <string_view>

namespace aoengine {

// The object behind an interface pointer, as its IUnknown identity.
template <class I>
com::Ptr<IUnknown> unknownOf(I* anyInterface)
{
    if (!anyInterface)
        return nullptr;
    com::Ptr<IUnknown> identity;
    if (FAILED(anyInterface->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))))
        return nullptr;
    return identity;
}

// The object's interface of the identifier, for an [out] parameter; null
// stays null.
template <class I>
HRESULT queryOut(IUnknown* object, const IID& iid, I** out)
{
    *out = nullptr;
    if (!object)
        return S_OK;
    return object->QueryInterface(iid, reinterpret_cast<void**>(out));
}

// A spatial reference as text (its kind, Esri WKT, precision and
// tolerances) and back.
HRESULT encodeSpatialReference(ISpatialReference* reference, std::u16string& text);
HRESULT decodeSpatialReference(std::u16string_view text, ISpatialReference** reference);

}  // namespace aoengine
