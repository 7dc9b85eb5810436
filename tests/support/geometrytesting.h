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

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace geomtest {

// COM is initialised on the test thread for the whole program.
inline const double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kPi = 3.141592653589793;

template <class I>
com::Ptr<I> create(REFCLSID clsid)
{
    IUnknown* unknown = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown)),
              S_OK);
    if (!unknown)
        return nullptr;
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

}  // namespace geomtest

namespace geomtest {

// A ring (or path) through the given points, in order.
inline com::Ptr<IGeometry> ringOf(std::initializer_list<std::pair<double, double>> points,
                                  REFCLSID clsid = CLSID_Ring)
{
    com::Ptr<IPointCollection> ring = create<IPointCollection>(clsid);
    VARIANT none = missing();
    for (auto [x, y] : points)
        ring->AddPoint(point(x, y), &none, &none);
    return com::Ptr<IGeometry>(ring);
}

// A polygon (or polyline) of the given parts.
inline com::Ptr<IGeometry> shapeOf(REFCLSID clsid, std::initializer_list<com::Ptr<IGeometry>> parts)
{
    com::Ptr<IGeometryCollection> shape = create<IGeometryCollection>(clsid);
    VARIANT none = missing();
    for (const auto& p : parts)
        EXPECT_EQ(shape->AddGeometry(p, &none, &none), S_OK);
    return com::Ptr<IGeometry>(shape);
}

// A square ring, clockwise (exterior) or counter-clockwise (interior).
inline com::Ptr<IGeometry> square(double x0, double y0, double x1, double y1, bool clockwise)
{
    if (clockwise)
        return ringOf({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}});
    return ringOf({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
}

inline bool exterior(IGeometry* ring)
{
    VARIANT_BOOL e = VARIANT_FALSE;
    EXPECT_EQ(com::Ptr<IRing>(ring)->get_IsExterior(&e), S_OK);
    return e == VARIANT_TRUE;
}

inline bool isSimple(IGeometry* g)
{
    com::Ptr<ITopologicalOperator2> topo(g);
    topo->put_IsKnownSimple(VARIANT_FALSE);
    VARIANT_BOOL simple = VARIANT_FALSE;
    EXPECT_EQ(topo->get_IsSimple(&simple), S_OK);
    return simple == VARIANT_TRUE;
}

inline LONG count(IUnknown* g)
{
    LONG n = -1;
    com::Ptr<IGeometryCollection>(g)->get_GeometryCount(&n);
    return n;
}

}  // namespace geomtest
