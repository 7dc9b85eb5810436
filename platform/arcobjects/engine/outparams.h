// Filling the out-parameters of the engine's methods the same way everywhere.
#pragma once

#include "arcobjects/engine/engineerror.h"
#include "com/ptr.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace aoengine {

// A new BSTR holding text; E_POINTER without an out-parameter, E_OUTOFMEMORY
// when the copy cannot be made.
HRESULT copyText(std::u16string_view text, BSTR* out);

// The next item of an enumeration, with a reference for the caller; S_FALSE
// and null once the items are used up.
template <class Item>
HRESULT nextItem(const std::vector<com::Ptr<Item>>& items, size_t& position, Item** out)
{
    AOE_CHECK_OUT(out);
    *out = nullptr;
    if (position >= items.size())
        return S_FALSE;
    *out = items[position++].GetInterfacePtr();
    (*out)->AddRef();
    return S_OK;
}

// A held interface, possibly null, with a reference for the caller.
template <class I>
HRESULT copyPointer(const com::Ptr<I>& held, I** out)
{
    AOE_CHECK_OUT(out);
    *out = held.GetInterfacePtr();
    if (*out)
        (*out)->AddRef();
    return S_OK;
}

}  // namespace aoengine
