// IUnknown, the root of every interface, and uuidof.
#pragma once

#include "com/guid.h"

struct IUnknown {
    static constexpr IID iid = com::makeGuid("00000000-0000-0000-C000-000000000046");

    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

inline constexpr IID IID_IUnknown = IUnknown::iid;

namespace com {

template <class I>
constexpr const IID& uuidof()
{
    return I::iid;
}

// Lists the base interfaces an interface derives from, so that objects
// implementing it answer QueryInterface for them too:
//   struct IRow : IRowBuffer { ...; using bases = com::Bases<IRowBuffer>; };
template <class... I>
struct Bases {
};

}  // namespace com
