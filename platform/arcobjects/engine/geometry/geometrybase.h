// What the engine's geometry classes share: the private interface through
// which they read each other's state, creation by shape type, and
// GeometryObject, the base that implements IGeometry, the awareness
// interfaces, IClone, ITransform2D, IRelationalOperator and the topological
// operators over a class's plain shape value.
#pragma once

#include "arcobjects/engine/geometry/shapemodel.h"
#include "arcobjects/geometry.h"
#include "arcobjects/geometrytopology.h"
#include "com/errorinfo.h"
#include "com/fault.h"
#include "com/object.h"

#include <functional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace aoengine {

// The grid a spatial reference snaps coordinates to.
struct SnapGrid {
    bool hasXY = false, hasZ = false, hasM = false;
    double falseX = 0, falseY = 0, xyUnits = 1;
    double falseZ = 0, zUnits = 1;
    double falseM = 0, mUnits = 1;
    double xyTolerance = 0;
};

// Private: the engine's geometries hand their state to each other as
// plain values through this interface.
struct IEngineShape : IUnknown {
    static constexpr IID iid = com::makeGuid("DA7689C6-63F2-444B-8DEB-CAA9A9EF2DBC");

    virtual void exportShape(geom::Shape& shape) = 0;
    virtual HRESULT importShape(const geom::Shape& shape) = 0;
    // A point's vertex and a segment's value, without a shape value made
    // for them (a polygon built segment by segment asks for them with each
    // segment); false for the other kinds.
    virtual bool exportVertex(geom::Vertex& vertex) = 0;
    virtual bool exportSegment(geom::Segment& segment) = 0;
    // Not AddRef'd; may be null.
    virtual ISpatialReference* heldSpatialReference() = 0;
};

// Private: a spatial reference's snapping grid.
struct IEngineSpatialGrid : IUnknown {
    static constexpr IID iid = com::makeGuid("6F561112-FB43-485C-9134-1F0F99EF1997");

    virtual SnapGrid snapGrid() = 0;
};

// The shape of an engine geometry; false for null or foreign objects.
bool exportShapeOf(IUnknown* geometry, geom::Shape& shape);
// A new geometry object of the shape's type holding the shape.
HRESULT createGeometry(const geom::Shape& shape, ISpatialReference* reference, REFIID iid, void** out);
template <class I>
HRESULT createGeometry(const geom::Shape& shape, ISpatialReference* reference, I** out)
{
    return createGeometry(shape, reference, I::iid, reinterpret_cast<void**>(out));
}
HRESULT newPoint(const geom::Vertex& vertex, ISpatialReference* reference, bool zAware, bool mAware,
                 IPoint** out);
// The coordinates of a point (an engine point, or any IPoint).
bool readVertex(IPoint* point, geom::Vertex& vertex);
// Writes a vertex into a point the caller gave.
HRESULT writeVertex(IPoint* point, const geom::Vertex& vertex);
// A before/after argument: missing (null, VT_EMPTY, VT_ERROR) gives -1.
// Inline for the missing argument that appends, given with every segment
// and point a writer adds.
bool variantIndexGiven(const VARIANT* value, LONG& index);
inline bool variantIndex(const VARIANT* value, LONG& index)
{
    if (!value || value->vt == VT_ERROR || value->vt == VT_EMPTY) {
        index = -1;
        return true;
    }
    return variantIndexGiven(value, index);
}
// Sets the thread's error info and returns hr.
HRESULT failWith(HRESULT hr, std::u16string_view text, REFIID iid);

SnapGrid snapGridOf(ISpatialReference* reference);
void snapShape(geom::Shape& shape, const SnapGrid& grid);
void rotateShape(geom::Shape& shape, double originX, double originY, double angle);
geom::Box shapeBox(const geom::Shape& shape);

// Topology over plain shapes (topology.cpp).
bool isSimpleShape(const geom::Shape& shape, esriNonSimpleReasonEnum* reason);
namespace geom {
struct RingNesting;
}
// For a polygon: whether it is simple, and then the nesting of its rings
// (densified as the check densifies them).
bool simplePolygonNesting(const geom::Shape& shape, std::vector<geom::RingNesting>& nesting);
// The same for the rings of a polygon as it holds them, read in place;
// `whole` makes the polygon's shape for the exact test, when one is asked.
bool simplePolygonNesting(std::span<const geom::Part* const> rings, const std::function<geom::Shape()>& whole,
                          std::vector<geom::RingNesting>& nesting);
HRESULT simplifyShape(geom::Shape& shape, const SnapGrid& grid);
// Relations (relation.cpp): esriSpatialRelEnum codes, pattern for 9.
HRESULT relateShapeValues(const geom::Shape& a, const geom::Shape& b, int relation,
                          std::u16string_view pattern, bool& result);

template <class Derived, class... Interfaces>
class GeometryObject : public com::Object<Derived, Interfaces..., IEngineShape> {
public:
    // IGeometry
    HRESULT get_GeometryType(esriGeometryType* type)
    {
        COM_FAULT_POINT("IGeometry::get_GeometryType");
        if (!type)
            return E_POINTER;
        *type = self().geometryType();
        return S_OK;
    }
    HRESULT get_Dimension(esriGeometryDimension* dimension)
    {
        COM_FAULT_POINT("IGeometry::get_Dimension");
        if (!dimension)
            return E_POINTER;
        *dimension = self().dimension();
        return S_OK;
    }
    HRESULT get_SpatialReference(ISpatialReference** reference)
    {
        COM_FAULT_POINT("IGeometry::get_SpatialReference");
        if (!reference)
            return E_POINTER;
        *reference = spatialReference_.GetInterfacePtr();
        if (*reference)
            (*reference)->AddRef();
        return S_OK;
    }
    HRESULT putref_SpatialReference(ISpatialReference* reference)
    {
        // A recycled object given the reference it held before takes it
        // back without a count moving: writers give every one the same.
        // That case makes no call of its own; the others leave by a tail
        // call.
        if (com::detail::gFaultPointsWatched.load(std::memory_order_acquire) == 0 && reference &&
            reference == keptReference_.GetInterfacePtr() && !spatialReference_) [[likely]] {
            spatialReference_.Attach(keptReference_.Detach());
            self().spatialReferenceChanged();
            return S_OK;
        }
        return putSpatialReferenceChecked(reference);
    }
    HRESULT get_IsEmpty(VARIANT_BOOL* empty)
    {
        COM_FAULT_POINT("IGeometry::get_IsEmpty");
        if (!empty)
            return E_POINTER;
        *empty = self().shapeIsEmpty() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT SetEmpty()
    {
        COM_FAULT_POINT("IGeometry::SetEmpty");
        geom::Shape empty;
        empty.type = self().geometryType();
        takeShape(empty);
        return S_OK;
    }
    HRESULT QueryEnvelope(IEnvelope* envelope)
    {
        COM_FAULT_POINT("IGeometry::QueryEnvelope");
        if (!envelope)
            return E_POINTER;
        return fillEnvelope(envelope);
    }
    HRESULT get_Envelope(IEnvelope** envelope)
    {
        COM_FAULT_POINT("IGeometry::get_Envelope");
        if (!envelope)
            return E_POINTER;
        *envelope = nullptr;
        geom::Shape box;
        box.type = esriGeometryEnvelope;
        box.box = self().currentBox();
        return createGeometry(box, spatialReference_, envelope);
    }
    HRESULT SnapToSpatialReference()
    {
        COM_FAULT_POINT("IGeometry::SnapToSpatialReference");
        if (!spatialReference_)
            return S_OK;
        geom::Shape shape = currentShape();
        snapShape(shape, snapGridOf(spatialReference_));
        takeShape(shape);
        return S_OK;
    }

    // IZAware, IMAware, IPointIDAware
    HRESULT get_ZAware(VARIANT_BOOL* aware) { return getFlag("IZAware::get_ZAware", zAware_, aware); }
    HRESULT put_ZAware(VARIANT_BOOL aware) { return putFlag("IZAware::put_ZAware", zAware_, aware); }
    HRESULT get_ZSimple(VARIANT_BOOL* simple)
    {
        COM_FAULT_POINT("IZAware::get_ZSimple");
        if (!simple)
            return E_POINTER;
        *simple = noNaN([](const geom::Vertex& v) { return v.z; }) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT DropZs()
    {
        COM_FAULT_POINT("IZAware::DropZs");
        dropValues([](geom::Vertex& v) { v.z = geom::kNaN; });
        return S_OK;
    }
    HRESULT get_MAware(VARIANT_BOOL* aware) { return getFlag("IMAware::get_MAware", mAware_, aware); }
    HRESULT put_MAware(VARIANT_BOOL aware) { return putFlag("IMAware::put_MAware", mAware_, aware); }
    HRESULT get_MSimple(VARIANT_BOOL* simple)
    {
        COM_FAULT_POINT("IMAware::get_MSimple");
        if (!simple)
            return E_POINTER;
        *simple = noNaN([](const geom::Vertex& v) { return v.m; }) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT DropMs()
    {
        COM_FAULT_POINT("IMAware::DropMs");
        dropValues([](geom::Vertex& v) { v.m = geom::kNaN; });
        return S_OK;
    }
    HRESULT get_PointIDAware(VARIANT_BOOL* aware)
    {
        return getFlag("IPointIDAware::get_PointIDAware", idAware_, aware);
    }
    HRESULT put_PointIDAware(VARIANT_BOOL aware)
    {
        return putFlag("IPointIDAware::put_PointIDAware", idAware_, aware);
    }
    HRESULT DropPointIDs()
    {
        COM_FAULT_POINT("IPointIDAware::DropPointIDs");
        dropValues([](geom::Vertex& v) { v.id = 0; });
        return S_OK;
    }

    // IClone
    HRESULT Clone(IClone** copy)
    {
        COM_FAULT_POINT("IClone::Clone");
        if (!copy)
            return E_POINTER;
        *copy = nullptr;
        return createGeometry(currentShape(), spatialReference_, copy);
    }
    HRESULT Assign(IClone* source)
    {
        COM_FAULT_POINT("IClone::Assign");
        geom::Shape shape;
        if (!exportShapeOf(source, shape))
            return E_POINTER;
        if (shape.type != self().geometryType())
            return failWith(E_INVALIDARG, u"The source geometry is of another type.", IClone::iid);
        com::Ptr<IEngineShape> other(source);
        spatialReference_ = other ? other->heldSpatialReference() : nullptr;
        takeShape(shape);
        return S_OK;
    }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal)
    {
        COM_FAULT_POINT("IClone::IsEqual");
        if (!equal)
            return E_POINTER;
        geom::Shape theirs;
        *equal = exportShapeOf(other, theirs) && geom::sameShape(currentShape(), theirs) ? VARIANT_TRUE
                                                                                         : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical)
    {
        COM_FAULT_POINT("IClone::IsIdentical");
        if (!identical)
            return E_POINTER;
        com::Ptr<IUnknown> mine(static_cast<IEngineShape*>(this));
        com::Ptr<IUnknown> theirs(other);
        *identical = other && mine == theirs ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    // ITransform2D
    HRESULT Rotate(IPoint* origin, double angle)
    {
        COM_FAULT_POINT("ITransform2D::Rotate");
        geom::Vertex o;
        if (!origin || !readVertex(origin, o))
            return E_POINTER;
        if (o.isEmpty() || std::isnan(angle))
            return failWith(E_INVALIDARG, u"The rotation needs a point and an angle.", ITransform2D::iid);
        geom::Shape shape = currentShape();
        rotateShape(shape, o.x, o.y, angle);
        takeShape(shape);
        return S_OK;
    }

    // IRelationalOperator
    HRESULT Contains(IGeometry* other, VARIANT_BOOL* r)
    {
        return relate("IRelationalOperator::Contains", other, 8, {}, r);
    }
    HRESULT Crosses(IGeometry* other, VARIANT_BOOL* r)
    {
        return relate("IRelationalOperator::Crosses", other, 6, {}, r);
    }
    HRESULT Disjoint(IGeometry* other, VARIANT_BOOL* r)
    {
        HRESULT hr = relate("IRelationalOperator::Disjoint", other, 1, {}, r);
        if (hr == S_OK)
            *r = *r ? VARIANT_FALSE : VARIANT_TRUE;
        return hr;
    }
    HRESULT Equals(IGeometry* other, VARIANT_BOOL* r)
    {
        return relate("IRelationalOperator::Equals", other, 9, u"T*F**FFF*", r);
    }
    HRESULT Overlaps(IGeometry* other, VARIANT_BOOL* r)
    {
        return relate("IRelationalOperator::Overlaps", other, 5, {}, r);
    }
    HRESULT Touches(IGeometry* other, VARIANT_BOOL* r)
    {
        return relate("IRelationalOperator::Touches", other, 4, {}, r);
    }
    HRESULT Within(IGeometry* other, VARIANT_BOOL* r)
    {
        return relate("IRelationalOperator::Within", other, 7, {}, r);
    }
    HRESULT Relation(IGeometry* other, BSTR description, VARIANT_BOOL* r)
    {
        return relate("IRelationalOperator::Relation", other, 9, com::bstrView(description), r);
    }

    // ITopologicalOperator, 2, 3
    HRESULT get_IsKnownSimple(VARIANT_BOOL* known)
    {
        return getFlag("ITopologicalOperator::get_IsKnownSimple", knownSimple_, known);
    }
    HRESULT put_IsKnownSimple(VARIANT_BOOL known)
    {
        COM_FAULT_POINT("ITopologicalOperator2::put_IsKnownSimple");
        knownSimple_ = known != VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_IsSimple(VARIANT_BOOL* simple)
    {
        COM_FAULT_POINT("ITopologicalOperator::get_IsSimple");
        if (!simple)
            return E_POINTER;
        *simple = knownSimple_ || isSimpleShape(currentShape(), nullptr) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_IsSimpleEx(esriNonSimpleReasonEnum* reason, VARIANT_BOOL* simple)
    {
        COM_FAULT_POINT("ITopologicalOperator3::get_IsSimpleEx");
        if (!reason || !simple)
            return E_POINTER;
        *reason = esriNonSimpleOK;
        *simple = isSimpleShape(currentShape(), reason) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT Simplify()
    {
        COM_FAULT_POINT("ITopologicalOperator::Simplify");
        geom::Shape shape = currentShape();
        const HRESULT hr = simplifyShape(shape, snapGridOf(spatialReference_));
        if (FAILED(hr))
            return hr;
        takeShape(shape);
        knownSimple_ = true;
        return S_OK;
    }

    // IEngineShape
    void exportShape(geom::Shape& shape) override { shape = currentShape(); }
    bool exportVertex(geom::Vertex& vertex) override { return self().vertexValue(vertex); }
    bool exportSegment(geom::Segment& segment) override { return self().segmentValue(segment); }
    // A class whose state answers this directly hides this one.
    bool shapeIsEmpty() { return currentShape().isEmpty(); }
    HRESULT importShape(const geom::Shape& shape) override
    {
        if (shape.type != self().geometryType())
            return E_INVALIDARG;
        takeShape(shape);
        return S_OK;
    }
    // The same for a shape value its maker gives up: a class that can take
    // the parts of one (readShape of an rvalue) takes them without a copy.
    HRESULT importShapeValue(geom::Shape&& shape)
    {
        if (shape.type != self().geometryType())
            return E_INVALIDARG;
        takeShape(std::move(shape));
        return S_OK;
    }
    ISpatialReference* heldSpatialReference() override { return spatialReference_.GetInterfacePtr(); }
    // The reference of a recycled object's new holder, set without the
    // interface call a new object is given.
    void holdSpatialReference(ISpatialReference* reference)
    {
        if (spatialReference_.GetInterfacePtr() == reference)
            return;
        spatialReference_ = reference;
        self().spatialReferenceChanged();
    }
    bool holdsReference(const ISpatialReference* reference) const
    {
        return spatialReference_.GetInterfacePtr() == reference;
    }
    bool zAware() const { return zAware_; }
    bool mAware() const { return mAware_; }
    bool idAware() const { return idAware_; }

    // The last release's step before the destructor or the reuse
    // (com::Object): the reference held is kept for the next use.
    void releaseReferences() noexcept { releaseHeldReference(); }
    // Whether releaseReferences lets go of nothing through a call: the
    // reference held replaces none kept (com::Object).
    bool releasesWithoutCall() const noexcept { return !spatialReference_ || !keptReference_; }
    // A kept object lets go of the reference it keeps (com::Object).
    void forgetKeptReferences() noexcept
    {
        if (ISpatialReference* kept = keptReference_.GetInterfacePtr())
            kept->Release();
        keptReference_.GetInterfacePtr() = nullptr;
    }

protected:
    // What a new object's constructor gives the members of this base, for
    // a class that hands a released object out again (com::Object).
    void resetAsNew() noexcept
    {
        zAware_ = false;
        mAware_ = false;
        idAware_ = false;
        knownSimple_ = false;
        changeCount_ = 0;
    }

    // The reference held becomes the one kept, for a recycled object that
    // is given it again; a deleted object's destructor releases it.
    void releaseHeldReference() noexcept
    {
        ISpatialReference* held = spatialReference_.GetInterfacePtr();
        if (!held)
            return;
        spatialReference_.GetInterfacePtr() = nullptr;
        ISpatialReference* kept = keptReference_.GetInterfacePtr();
        keptReference_.GetInterfacePtr() = held;
        if (kept)
            kept->Release();
    }

protected:
    Derived& self() { return static_cast<Derived&>(*this); }

    // The whole state as a shape value, with the awareness flags.
    geom::Shape currentShape()
    {
        geom::Shape shape;
        shape.type = self().geometryType();
        self().writeShape(shape);
        shape.zAware = zAware_;
        shape.mAware = mAware_;
        shape.idAware = idAware_;
        return shape;
    }
    // Replaces the whole state by a shape value.
    void takeShape(const geom::Shape& shape)
    {
        zAware_ = shape.zAware;
        mAware_ = shape.mAware;
        idAware_ = shape.idAware;
        self().readShape(shape);
        self().awarenessChanged();
        changed();
    }
    void takeShape(geom::Shape&& shape)
    {
        zAware_ = shape.zAware;
        mAware_ = shape.mAware;
        idAware_ = shape.idAware;
        self().readShape(std::move(shape));
        self().awarenessChanged();
        changed();
    }
    // Any change of coordinates forgets a known simplicity, and is counted:
    // what is worked out from the whole shape is kept until the count moves.
    void changed()
    {
        knownSimple_ = false;
        ++changeCount_;
        self().contentsChanged();
    }

    // A change of the last part alone (a segment appended to it, or a part
    // added): the other parts keep their versions.
    void lastPartChanged()
    {
        knownSimple_ = false;
        ++changeCount_;
        self().lastPartTouched();
    }

    // Hooks a class may replace.
    esriGeometryDimension dimension() { return esriGeometry2Dimension; }
    bool vertexValue(geom::Vertex&) const { return false; }
    bool segmentValue(geom::Segment&) const { return false; }
    void spatialReferenceChanged() {}
    void awarenessChanged() {}
    void contentsChanged() {}
    void lastPartTouched() { self().contentsChanged(); }
    // The box of the state as it is now.
    geom::Box currentBox() { return shapeBox(currentShape()); }

    com::Ptr<ISpatialReference> spatialReference_;
    // Not the object's own: what it held before it was recycled (see
    // releaseHeldReference).
    com::Ptr<ISpatialReference> keptReference_;
    bool zAware_ = false;
    bool mAware_ = false;
    bool idAware_ = false;
    bool knownSimple_ = false;
    uint64_t changeCount_ = 0;

private:
    [[gnu::noinline]] HRESULT putSpatialReferenceChecked(ISpatialReference* reference)
    {
        COM_FAULT_POINT("IGeometry::putref_SpatialReference");
        if (reference && reference == keptReference_.GetInterfacePtr() && !spatialReference_)
            spatialReference_.Attach(keptReference_.Detach());
        else
            spatialReference_ = reference;
        self().spatialReferenceChanged();
        return S_OK;
    }
    HRESULT getFlag(std::string_view name, bool flag, VARIANT_BOOL* out)
    {
        COM_FAULT_POINT(name);
        if (!out)
            return E_POINTER;
        *out = flag ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT putFlag(std::string_view name, bool& flag, VARIANT_BOOL value)
    {
        COM_FAULT_POINT(name);
        flag = value != VARIANT_FALSE;
        self().awarenessChanged();
        changed();
        return S_OK;
    }
    template <class Get>
    bool noNaN(Get get)
    {
        const geom::Shape shape = currentShape();
        for (const geom::Part& p : shape.parts)
            for (const geom::Vertex& v : p.vertices)
                if (std::isnan(get(v)))
                    return false;
        for (const geom::Patch& p : shape.patches)
            for (const geom::Vertex& v : p.part.vertices)
                if (std::isnan(get(v)))
                    return false;
        return true;
    }
    template <class Drop>
    void dropValues(Drop drop)
    {
        geom::Shape shape = currentShape();
        for (geom::Part& p : shape.parts)
            for (geom::Vertex& v : p.vertices)
                drop(v);
        for (geom::Patch& p : shape.patches)
            for (geom::Vertex& v : p.part.vertices)
                drop(v);
        takeShape(shape);
    }
    HRESULT fillEnvelope(IEnvelope* envelope)
    {
        com::Ptr<IEngineShape> target(envelope);
        if (!target)
            return E_INVALIDARG;
        geom::Shape box;
        box.type = esriGeometryEnvelope;
        box.box = self().currentBox();
        box.zAware = zAware_;
        box.mAware = mAware_;
        return target->importShape(box);
    }
    HRESULT relate(const char* name, IGeometry* other, int relation, std::u16string_view pattern,
                   VARIANT_BOOL* out)
    {
        COM_FAULT_POINT(name);
        if (!out)
            return E_POINTER;
        geom::Shape theirs;
        if (!exportShapeOf(other, theirs))
            return E_POINTER;
        bool result = false;
        const HRESULT hr = relateShapeValues(currentShape(), theirs, relation, pattern, result);
        if (FAILED(hr))
            return hr;
        *out = result ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
};

}  // namespace aoengine
