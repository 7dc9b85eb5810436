// Simplicity, simplification, spatial relations and transformations.
#pragma once

#include "arcobjects/geometry.h"

// A simple polygon has closed rings without short segments or crossings,
// exterior rings clockwise and holes counter-clockwise inside them; a
// simple polyline has no short segments and does not cross itself; a simple
// multipoint has no repeated points.  Simplify makes a shape simple and
// snaps it to its spatial reference.
struct ITopologicalOperator : IUnknown {
    static constexpr IID iid = com::makeGuid("1B077911-38C5-11D0-92D2-00805F7C28B0");

    virtual HRESULT get_IsKnownSimple(VARIANT_BOOL* known) = 0;
    virtual HRESULT get_IsSimple(VARIANT_BOOL* simple) = 0;
    virtual HRESULT Simplify() = 0;
};

struct ITopologicalOperator2 : ITopologicalOperator {
    static constexpr IID iid = com::makeGuid("805AEEB0-1D4C-11D4-9F75-00C04F6BDD7F");
    using bases = com::Bases<ITopologicalOperator>;

    // false makes the next IsSimple test the shape again.
    virtual HRESULT put_IsKnownSimple(VARIANT_BOOL known) = 0;
};

struct ITopologicalOperator3 : ITopologicalOperator2 {
    static constexpr IID iid = com::makeGuid("D4DC3B12-88EA-42D8-87B7-4EB7460737C1");
    using bases = com::Bases<ITopologicalOperator2>;

    virtual HRESULT get_IsSimpleEx(esriNonSimpleReasonEnum* reason, VARIANT_BOOL* simple) = 0;
};

// Relations of this geometry (the first operand) to another.
struct IRelationalOperator : IUnknown {
    static constexpr IID iid = com::makeGuid("3084B0FA-DD48-4E63-BDAC-994B47D66AC9");

    virtual HRESULT Contains(IGeometry* other, VARIANT_BOOL* result) = 0;
    virtual HRESULT Crosses(IGeometry* other, VARIANT_BOOL* result) = 0;
    virtual HRESULT Disjoint(IGeometry* other, VARIANT_BOOL* result) = 0;
    virtual HRESULT Equals(IGeometry* other, VARIANT_BOOL* result) = 0;
    virtual HRESULT Overlaps(IGeometry* other, VARIANT_BOOL* result) = 0;
    virtual HRESULT Touches(IGeometry* other, VARIANT_BOOL* result) = 0;
    virtual HRESULT Within(IGeometry* other, VARIANT_BOOL* result) = 0;
    // A nine-character DE-9IM pattern (T, F, *, 0, 1, 2).
    virtual HRESULT Relation(IGeometry* other, BSTR relationDescription, VARIANT_BOOL* result) = 0;
};

struct ITransform2D : IUnknown {
    static constexpr IID iid = com::makeGuid("3BE78AD0-886E-11D1-BC78-0000F875BCCE");

    // Rotates counter-clockwise by `angle` radians about `origin`.
    virtual HRESULT Rotate(IPoint* origin, double angle) = 0;
};

inline constexpr IID IID_ITopologicalOperator = ITopologicalOperator::iid;
inline constexpr IID IID_ITopologicalOperator2 = ITopologicalOperator2::iid;
inline constexpr IID IID_ITopologicalOperator3 = ITopologicalOperator3::iid;
inline constexpr IID IID_IRelationalOperator = IRelationalOperator::iid;
inline constexpr IID IID_ITransform2D = ITransform2D::iid;

COM_SMARTPTR_TYPEDEF(ITopologicalOperator);
COM_SMARTPTR_TYPEDEF(ITopologicalOperator2);
COM_SMARTPTR_TYPEDEF(ITopologicalOperator3);
COM_SMARTPTR_TYPEDEF(IRelationalOperator);
COM_SMARTPTR_TYPEDEF(ITransform2D);
