// Small interfaces and classes the COM layer's tests build objects from.
#pragma once

#include "com/com.h"

namespace comtest {

// Defines the interfaces and the one class, Cube, that the COM tests create, query and store. Cube
// works out its results from a side fixed at construction, so side 3 gives area 54 and volume 27,
// and a test can tell objects apart by their volume. Each getter passes its named fault point
// first, then refuses a null pointer with E_POINTER, and only then writes.
struct IShape : IUnknown {
    static constexpr IID iid = com::makeGuid("6D1C0A51-2F0B-4C8E-9E4B-1A2B3C4D5E01");
    virtual HRESULT get_Area(double* area) = 0;
};

struct ISolid : IShape {
    static constexpr IID iid = com::makeGuid("6D1C0A51-2F0B-4C8E-9E4B-1A2B3C4D5E02");
    using bases = com::Bases<IShape>;
    virtual HRESULT get_Volume(double* volume) = 0;
};

struct INamed : IUnknown {
    static constexpr IID iid = com::makeGuid("6D1C0A51-2F0B-4C8E-9E4B-1A2B3C4D5E03");
    virtual HRESULT get_Name(BSTR* name) = 0;
};

// Cube does not derive from this interface.
struct IUnused : IUnknown {
    static constexpr IID iid = com::makeGuid("6D1C0A51-2F0B-4C8E-9E4B-1A2B3C4D5E04");
};

COM_SMARTPTR_TYPEDEF(IShape);
COM_SMARTPTR_TYPEDEF(ISolid);
COM_SMARTPTR_TYPEDEF(INamed);
COM_SMARTPTR_TYPEDEF(IUnused);

inline constexpr CLSID CLSID_Cube = com::makeGuid("6D1C0A51-2F0B-4C8E-9E4B-1A2B3C4D5E10");

// A cube of a given side; reports errors through the thread's error info.
class Cube : public com::Object<Cube, ISolid, INamed, ISupportErrorInfo> {
public:
    explicit Cube(double side = 1.0) : side_(side) {}

    HRESULT get_Area(double* area) override
    {
        COM_FAULT_POINT("IShape::get_Area");
        if (!area)
            return E_POINTER;
        *area = 6 * side_ * side_;
        return S_OK;
    }

    HRESULT get_Volume(double* volume) override
    {
        COM_FAULT_POINT("ISolid::get_Volume");
        if (!volume)
            return E_POINTER;
        *volume = side_ * side_ * side_;
        return S_OK;
    }

    HRESULT get_Name(BSTR* name) override
    {
        COM_FAULT_POINT("INamed::get_Name");
        if (!name)
            return E_POINTER;
        *name = SysAllocString(u"cube");
        // The caller owns the returned string and must free it; a null string means that the
        // allocation failed.
        return *name ? S_OK : E_OUTOFMEMORY;
    }

private:
    double side_;
};

}  // namespace comtest
