/*
 * Implements shapes made of several part objects, and the ring nesting, area and centroid of
 * polygons. Geometry lives in the parts; shape values are copied out of them and turned back into
 * parts when read in. The box and the ring tree are costly to work out, so both are kept with a
 * stamp of the change counts of the shape and its parts, and are used again while holds still
 * accepts that stamp. Code that changes parts or their order must therefore report it through
 * changed or touch, or old answers may be given.
 */
#include "arcobjects/engine/geometry/polycurveobjects.h"

#include "arcobjects/engine/geometry/curvecollectionimpl.h"

#include <utility>

namespace aoengine {

using namespace geom;

namespace {

// At most this many vertices are copied into the room a kept part has
// rather than moved: the start of a part built segment by segment.
constexpr std::size_t kCopiedIntoRoom = 4;

// Makes a part object of class PartClass around the data, either by copying into the vertex room
// the object already has or by taking over the data's own buffer.
template <class PartClass>
com::Ptr<IEnginePart> newPart(Part data)
{
    com::Ptr<PartClass> made(PartClass::newForOwnUse());
    Part& own = made->partData();
    // Both limits must hold. Three vertices with room for eight are copied and the room is kept
    // for later appends; three vertices with no room, or five with plenty, are moved.
    if (data.vertices.size() <= kCopiedIntoRoom && data.vertices.size() <= own.vertices.capacity()) {
        own.vertices.assign(data.vertices.begin(), data.vertices.end());
        own.curves = std::move(data.curves);
    } else {
        own = std::move(data);
    }
    return com::Ptr<IEnginePart>(static_cast<IEnginePart*>(made.GetInterfacePtr()));
}

}  // namespace

template <class D, class P, class... I>
bool MultiPartObject<D, P, I...>::addPart(Part part)
{
    parts_.push_back(newPart<P>(std::move(part)));
    // The part takes on the shape's awareness and spatial reference here, as insertPart also
    // arranges for parts given from outside.
    parts_.back()->adopt(this->zAware_, this->mAware_, this->idAware_, this->spatialReference_);
    return true;
}

// Copies the part data, so later changes to the shape value do not reach the parts.
template <class D, class P, class... I>
void MultiPartObject<D, P, I...>::writeShape(Shape& shape) const
{
    shape.parts.clear();
    for (const auto& p : parts_)
        shape.parts.push_back(p->partData());
}

// Builds new part objects, so parts handed out earlier no longer belong to this shape. Awareness
// and spatial reference are not passed on here; adoptAll does that.
template <class D, class P, class... I>
void MultiPartObject<D, P, I...>::readShape(const Shape& shape)
{
    parts_.clear();
    for (const Part& p : shape.parts)
        parts_.push_back(newPart<P>(p));
}

template <class D, class P, class... I>
void MultiPartObject<D, P, I...>::readShape(Shape&& shape)
{
    parts_.clear();
    parts_.reserve(shape.parts.size());
    for (Part& p : shape.parts)
        parts_.push_back(newPart<P>(std::move(p)));
}

// Touches all the parts, where lastPartTouched in the header touches just the one being appended
// to.
template <class D, class P, class... I>
void MultiPartObject<D, P, I...>::contentsChanged()
{
    for (auto& p : parts_)
        p->touch();
}

// True for a shape without parts, for parts without vertices and for parts whose vertices are all
// empty; the first vertex that is not empty settles it.
template <class D, class P, class... I>
bool MultiPartObject<D, P, I...>::shapeIsEmpty()
{
    for (const auto& p : parts_)
        for (const Vertex& v : p->partData().vertices)
            if (!v.isEmpty())
                return false;
    return true;
}

template <class D, class P, class... I>
Box MultiPartObject<D, P, I...>::currentBox()
{
    if (const Box* kept = keptBox())
        return *kept;
    Box box;
    for (const auto& p : parts_)
        addPartToBox(p->partData(), box);
    keptBox_ = KeptBox{stamp(), box};
    return box;
}

// The pointer leads into keptBox_, so it must not be used after currentBox has stored a new box.
template <class D, class P, class... I>
const Box* MultiPartObject<D, P, I...>::keptBox() const
{
    return keptBox_ && holds(keptBox_->stamp) ? &keptBox_->box : nullptr;
}

// Records the parts in order as bare pointers without a reference. They serve for comparison and
// do not keep a part alive.
template <class D, class P, class... I>
typename MultiPartObject<D, P, I...>::Stamp MultiPartObject<D, P, I...>::stamp() const
{
    Stamp made{this->changeCount_, {}};
    made.parts.reserve(parts_.size());
    for (const auto& p : parts_)
        made.parts.emplace_back(p.GetInterfacePtr(), p->partVersion());
    return made;
}

// Accepts a stamp when the shape's count, the number of parts, their order and their versions are
// all unchanged. With a stamp of version 7 and parts (A, 3) and (B, 1), B moving to version 2 is
// noticed at i = 1, though the shape still stands at 7.
template <class D, class P, class... I>
bool MultiPartObject<D, P, I...>::holds(const Stamp& made) const
{
    if (made.version != this->changeCount_ || made.parts.size() != parts_.size())
        return false;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        const auto& [part, version] = made.parts[i];
        // The pointer is compared first because the stamped part may be gone by now. Its version
        // is read only once it is known to be the part held at this place.
        if (part != parts_[i].GetInterfacePtr() || version != part->partVersion())
            return false;
    }
    return true;
}

template <class D, class P, class... I>
void MultiPartObject<D, P, I...>::adoptAll()
{
    for (auto& p : parts_)
        p->adopt(this->zAware_, this->mAware_, this->idAware_, this->spatialReference_);
}

// Gives the place of a part, or -1 for null or for an object that is not a part of this shape.
// Both sides are compared as IUnknown, since two interface pointers to one object may differ.
template <class D, class P, class... I>
int MultiPartObject<D, P, I...>::indexOf(IUnknown* part)
{
    if (!part)
        return -1;
    com::Ptr<IUnknown> wanted(part);
    for (std::size_t i = 0; i < parts_.size(); ++i)
        if (com::Ptr<IUnknown>(parts_[i]) == wanted)
            return static_cast<int>(i);
    return -1;
}

template <class D, class P, class... I>
HRESULT MultiPartObject<D, P, I...>::get_GeometryCount(LONG* count)
{
    COM_FAULT_POINT("IGeometryCollection::get_GeometryCount");
    if (!count)
        return E_POINTER;
    *count = curvecollection::clampCount(parts_.size());
    return S_OK;
}

template <class D, class P, class... I>
HRESULT MultiPartObject<D, P, I...>::get_Geometry(LONG index, IGeometry** part)
{
    COM_FAULT_POINT("IGeometryCollection::get_Geometry");
    if (!part)
        return E_POINTER;
    *part = nullptr;
    // The sign is tested before the cast, which would turn a negative index into a huge one. A
    // shape without parts refuses every index.
    if (index < 0 || static_cast<std::size_t>(index) >= parts_.size())
        return curvecollection::badIndex(IGeometryCollection::iid);
    return parts_[static_cast<std::size_t>(index)]->QueryInterface(IGeometry::iid,
                                                                   reinterpret_cast<void**>(part));
}

// Puts a part in at the given place without calling changed, which is left to the callers so that
// adding a whole collection reports once.
template <class D, class P, class... I>
HRESULT MultiPartObject<D, P, I...>::insertPart(IGeometry* part, std::size_t at)
{
    // Asks the object for the engine's own part interface; an object that lacks it leaves the
    // pointer null and is refused.
    com::Ptr<IEnginePart> engine(part);
    if (!engine)
        return failWith(E_INVALIDARG, u"Only paths and rings can be parts of this shape.",
                        IGeometryCollection::iid);
    const esriGeometryType wanted = std::is_same_v<P, RingObject> ? esriGeometryRing : esriGeometryPath;
    com::Ptr<IEnginePart> kept = engine;
    // A path given to a polygon (or a ring to a polyline) is copied into a
    // part of the right kind; a part of the right kind is kept by reference.
    if (engine->partType() != wanted)
        kept = newPart<P>(engine->partData());
    // A part kept by reference is the caller's own object, so the caller sees it take on this
    // shape's awareness and spatial reference.
    kept->adopt(this->zAware_, this->mAware_, this->idAware_, this->spatialReference_);
    parts_.insert(parts_.begin() + static_cast<std::ptrdiff_t>(std::min(at, parts_.size())), kept);
    return S_OK;
}

template <class D, class P, class... I>
HRESULT MultiPartObject<D, P, I...>::AddGeometry(IGeometry* part, VARIANT* before, VARIANT* after)
{
    COM_FAULT_POINT("IGeometryCollection::AddGeometry");
    if (!part)
        return E_POINTER;
    LONG b = -1, a = -1;
    if (!variantIndex(before, b) || !variantIndex(after, a))
        return failWith(E_INVALIDARG, u"The before and after indexes must be integers.",
                        IGeometryCollection::iid);
    // With three parts, before = 1 gives place 1, after = 1 gives place 2, and neither gives place
    // 3, the end. Before wins when both are given. After = 3 gives 4 and is refused, while before
    // = 3 is accepted and appends.
    std::size_t at = parts_.size();
    if (b >= 0)
        at = static_cast<std::size_t>(b);
    else if (a >= 0)
        at = static_cast<std::size_t>(a) + 1;
    if (at > parts_.size())
        return curvecollection::badIndex(IGeometryCollection::iid);
    const HRESULT hr = insertPart(part, at);
    if (SUCCEEDED(hr))
        this->changed();
    return hr;
}

template <class D, class P, class... I>
HRESULT MultiPartObject<D, P, I...>::AddGeometryCollection(IGeometryCollection* parts)
{
    COM_FAULT_POINT("IGeometryCollection::AddGeometryCollection");
    if (!parts)
        return E_POINTER;
    // The count is read once, before anything is added. A collection added to itself therefore
    // ends after its original parts instead of chasing its own growing end.
    LONG n = 0;
    HRESULT hr = parts->get_GeometryCount(&n);
    if (FAILED(hr))
        return hr;
    for (LONG i = 0; i < n; ++i) {
        com::Ptr<IGeometry> g;
        hr = parts->get_Geometry(i, &g);
        if (SUCCEEDED(hr))
            hr = insertPart(g, parts_.size());
        if (FAILED(hr))
            return hr;
    }
    this->changed();
    return S_OK;
}

template <class D, class P, class... I>
HRESULT MultiPartObject<D, P, I...>::RemoveGeometries(LONG index, LONG count)
{
    COM_FAULT_POINT("IGeometryCollection::RemoveGeometries");
    // An index equal to the number of parts is allowed and removes nothing.
    if (index < 0 || count < 0 || static_cast<std::size_t>(index) > parts_.size())
        return curvecollection::badIndex(IGeometryCollection::iid);
    const std::size_t from = static_cast<std::size_t>(index);
    // A count reaching past the end is cut short: with four parts, index 2 and count 5 give the
    // range 2 to 4, so two parts go.
    const std::size_t to = std::min(parts_.size(), from + static_cast<std::size_t>(count));
    parts_.erase(parts_.begin() + static_cast<std::ptrdiff_t>(from),
                 parts_.begin() + static_cast<std::ptrdiff_t>(to));
    this->changed();
    return S_OK;
}

template <class D, class P, class... I>
HRESULT MultiPartObject<D, P, I...>::GeometriesChanged()
{
    COM_FAULT_POINT("IGeometryCollection::GeometriesChanged");
    this->changed();
    return S_OK;
}

PolylineObject::~PolylineObject() = default;
PolygonObject::~PolygonObject() = default;

HRESULT PolylineObject::SimplifyNetwork()
{
    COM_FAULT_POINT("IPolyline::SimplifyNetwork");
    // Simplifies a shape value apart from the parts, so a failure returns with the polyline as it
    // was.
    Shape shape = currentShape();
    const HRESULT hr = simplifyShape(shape, snapGridOf(spatialReference_));
    if (FAILED(hr))
        return hr;
    takeShape(shape);
    knownSimple_ = true;
    return S_OK;
}

// Sorts the rings into exteriors and their interiors by nesting depth. The reference returned
// leads into kept_, and a later call that finds the shape changed replaces what it refers to.
const PolygonObject::RingTree& PolygonObject::ringTree()
{
    if (kept_ && holds(kept_->stamp))
        return kept_->tree;
    std::vector<const Part*> rings;
    rings.reserve(parts_.size());
    for (std::size_t i = 0; i < parts_.size(); ++i)
        rings.push_back(&partAt(i));
    RingTree tree;
    std::vector<RingNesting> nesting;
    // The shape value is passed as a function, so it is built only if the check calls for it. When
    // the check fails, the tree stays empty.
    if (simplePolygonNesting(
            rings, [this] { return currentShape(); }, nesting)) {
        // Even depths are exterior: depth 0 is an outer ring, 1 a hole in it, and 2 an island
        // within that hole, which counts as an exterior of its own.
        for (std::size_t i = 0; i < nesting.size(); ++i)
            if (nesting[i].depth % 2 == 0)
                tree.exteriors.push_back(i);
        tree.interiors.resize(tree.exteriors.size());
        // Needs the finished list of exteriors, because a hole may come before the ring around it.
        // With depths 1, 0, 1, 2 and both holes having parent 1, the exteriors are {1, 3} and
        // their interiors {0, 2} and {}.
        for (std::size_t j = 0; j < nesting.size(); ++j) {
            if (nesting[j].depth % 2 == 0)
                continue;
            for (std::size_t e = 0; e < tree.exteriors.size(); ++e)
                if (nesting[j].parent == static_cast<int>(tree.exteriors[e]))
                    tree.interiors[e].push_back(j);
        }
    }
    // An empty tree is kept as well, so a polygon that is not simple is not checked again until it
    // changes.
    kept_ = KeptTree{stamp(), std::move(tree)};
    return kept_->tree;
}

// Writes as many rings as there are, but at most count, and leaves later array entries alone: two
// rings with a count of 5 fill rings[0] and rings[1]. Each ring is handed out with a reference the
// caller must release.
HRESULT PolygonObject::handOut(const std::vector<std::size_t>& which, std::size_t count, IRing** rings)
{
    if (!rings)
        return E_POINTER;
    for (std::size_t k = 0; k < which.size() && k < count; ++k) {
        rings[k] = nullptr;
        const HRESULT hr = parts_[which[k]]->QueryInterface(IRing::iid, reinterpret_cast<void**>(&rings[k]));
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT PolygonObject::get_ExteriorRingCount(LONG* count)
{
    COM_FAULT_POINT("IPolygon::get_ExteriorRingCount");
    if (!count)
        return E_POINTER;
    *count = curvecollection::clampCount(ringTree().exteriors.size());
    return S_OK;
}

HRESULT PolygonObject::get_InteriorRingCount(IRing* exteriorRing, LONG* count)
{
    COM_FAULT_POINT("IPolygon::get_InteriorRingCount");
    if (!count)
        return E_POINTER;
    *count = 0;
    // A null ring gives -1 here as well, and so is refused like a foreign one.
    const int index = indexOf(exteriorRing);
    if (index < 0)
        return failWith(E_INVALIDARG, u"The ring is not a ring of this polygon.", IPolygon::iid);
    const RingTree& tree = ringTree();
    // No match means that the ring is itself interior or the polygon is not simple; the count then
    // stays 0 and the call succeeds.
    for (std::size_t e = 0; e < tree.exteriors.size(); ++e)
        if (tree.exteriors[e] == static_cast<std::size_t>(index))
            *count = curvecollection::clampCount(tree.interiors[e].size());
    return S_OK;
}

// No array length is passed, so the caller needs room for as many rings as get_ExteriorRingCount
// reports.
HRESULT PolygonObject::QueryExteriorRings(IRing** rings)
{
    COM_FAULT_POINT("IPolygon::QueryExteriorRings");
    const RingTree& tree = ringTree();
    return handOut(tree.exteriors, tree.exteriors.size(), rings);
}

HRESULT PolygonObject::QueryExteriorRingsEx(LONG count, IRing** rings)
{
    COM_FAULT_POINT("IPolygon2::QueryExteriorRingsEx");
    if (count < 0)
        return curvecollection::badIndex(IPolygon2::iid);
    return handOut(ringTree().exteriors, static_cast<std::size_t>(count), rings);
}

// For a ring of this polygon that is not among the exteriors, the call succeeds without writing to
// the array.
HRESULT PolygonObject::QueryInteriorRings(IRing* exteriorRing, IRing** rings)
{
    COM_FAULT_POINT("IPolygon::QueryInteriorRings");
    const int index = indexOf(exteriorRing);
    if (index < 0)
        return failWith(E_INVALIDARG, u"The ring is not a ring of this polygon.", IPolygon::iid);
    const RingTree& tree = ringTree();
    for (std::size_t e = 0; e < tree.exteriors.size(); ++e)
        if (tree.exteriors[e] == static_cast<std::size_t>(index))
            return handOut(tree.interiors[e], tree.interiors[e].size(), rings);
    return S_OK;
}

// As QueryInteriorRings, but count caps what is written, for a caller whose array may be shorter
// than the list of interiors.
HRESULT PolygonObject::QueryInteriorRingsEx(IRing* exteriorRing, LONG count, IRing** rings)
{
    COM_FAULT_POINT("IPolygon2::QueryInteriorRingsEx");
    if (count < 0)
        return curvecollection::badIndex(IPolygon2::iid);
    const int index = indexOf(exteriorRing);
    if (index < 0)
        return failWith(E_INVALIDARG, u"The ring is not a ring of this polygon.", IPolygon::iid);
    const RingTree& tree = ringTree();
    for (std::size_t e = 0; e < tree.exteriors.size(); ++e)
        if (tree.exteriors[e] == static_cast<std::size_t>(index))
            return handOut(tree.interiors[e], static_cast<std::size_t>(count), rings);
    return S_OK;
}

HRESULT PolygonObject::Close()
{
    COM_FAULT_POINT("IPolygon::Close");
    for (auto& p : parts_)
        closePart(p->partData());
    changed();
    return S_OK;
}

HRESULT PolygonObject::get_Area(double* area)
{
    COM_FAULT_POINT("IArea::get_Area");
    if (!area)
        return E_POINTER;
    double total = 0.0;
    // Ring directions decide the sign, not the ring tree: signed areas of -100 and +20 add up to
    // 80, so a hole running against its outer ring is taken off.
    for (auto& p : parts_)
        total -= ringSignedArea(p->partData());
    *area = total;
    return S_OK;
}

HRESULT PolygonObject::get_Centroid(IPoint** centroid)
{
    COM_FAULT_POINT("IArea::get_Centroid");
    if (!centroid)
        return E_POINTER;
    return newPoint(ringsCentroid(currentShape().parts), spatialReference_, false, false, centroid);
}

// Writes into a point the caller owns, where get_Centroid makes a new one.
HRESULT PolygonObject::QueryCentroid(IPoint* centroid)
{
    COM_FAULT_POINT("IArea::QueryCentroid");
    if (!centroid)
        return E_POINTER;
    return writeVertex(centroid, ringsCentroid(currentShape().parts));
}

}  // namespace aoengine

namespace aoengine {

// The shape hooks are called from other files (through createGeometry).
template class MultiPartObject<PolylineObject, PathObject, IPolyline, IPolycurve, IGeometryCollection,
                               ISegmentCollection, IPointCollection, ITopologicalOperator3,
                               IRelationalOperator, ITransform2D, IZAware, IMAware, IPointIDAware, IClone>;
// The member bodies are in this source file, so other files can link only to the classes
// instantiated here. The arguments must match the base class lists in the header, and another
// class built on MultiPartObject would need its own line.
template class MultiPartObject<PolygonObject, RingObject, IPolygon2, IPolycurve, IGeometryCollection,
                               ISegmentCollection, IPointCollection, ITopologicalOperator3,
                               IRelationalOperator, ITransform2D, IZAware, IMAware, IPointIDAware, IClone,
                               IArea>;

}  // namespace aoengine
