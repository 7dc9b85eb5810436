// Helpers of the geometry tests: objects created the way the plug-in
// creates them (CoCreateInstance with all contexts asking for IUnknown,
// OleRun, QueryInterface), and short ways to build points and shapes.
#pragma once

#include "arcobjects/geometry.h"
#include "arcobjects/geometrycollections.h"
#include "arcobjects/geometryfactory.h"
#include "arcobjects/geometrymultipatch.h"
#include "arcobjects/geometrysegments.h"
#include "arcobjects/geometrytopology.h"
#include "com/apartment.h"
#include "com/ptr.h"
#include "com/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace geomtest {

// COM is initialised on the test thread for the whole program.
class ComApartment : public ::testing::Environment {
public:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { CoUninitialize(); }
};
inline ::testing::Environment* const kComApartment = ::testing::AddGlobalTestEnvironment(new ComApartment);

inline const double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kPi = 3.141592653589793;

template <class I>
com::Ptr<I> create(REFCLSID clsid)
{
    IUnknown* unknown = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    if (!unknown) return nullptr;
    EXPECT_EQ(OleRun(unknown), S_OK);
    com::Ptr<I> result(unknown);
    unknown->Release();
    return result;
}

inline com::Ptr<IPoint> point(double x, double y, double z = kNaN, double m = kNaN)
{
    com::Ptr<IPoint> p = create<IPoint>(CLSID_Point);
    p->PutCoords(x, y);
    p->put_Z(z);
    p->put_M(m);
    return p;
}

inline void expectPoint(IPoint* p, double x, double y, double tolerance = 1e-9)
{
    ASSERT_NE(p, nullptr);
    double px = kNaN, py = kNaN;
    ASSERT_EQ(p->QueryCoords(&px, &py), S_OK);
    EXPECT_NEAR(px, x, tolerance);
    EXPECT_NEAR(py, y, tolerance);
}

inline bool isEqual(IUnknown* a, IUnknown* b)
{
    com::Ptr<IClone> ca(a), cb(b);
    VARIANT_BOOL equal = VARIANT_FALSE;
    EXPECT_EQ(ca->IsEqual(cb, &equal), S_OK);
    return equal == VARIANT_TRUE;
}

inline VARIANT missing()
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

} // namespace geomtest
