/*
 * Keeps a multipatch as an ordered list of slots, each a part object with its ring type, normals,
 * texture points and material index, beside one list of materials. The collection methods edit
 * that list and finish with changed(), while the patch queries only read it. A query finds its
 * entry through slot() or material(), which give null for an index out of range, and the caller
 * turns that null into a COM error. Shapes are the way in and out as plain values: readShape()
 * rebuilds the whole list with new parts and writeShape() copies it out.
 */
#include "arcobjects/engine/geometry/multipatchobjects.h"

#include "arcobjects/engine/geometry/curvecollectionimpl.h"

namespace aoengine {

using namespace geom;

TriangleStripObject::~TriangleStripObject() = default;
TriangleFanObject::~TriangleFanObject() = default;
TrianglesObject::~TrianglesObject() = default;

namespace {

// A path is not a patch kind: AddGeometry() accepts one separately and turns it into a ring, while
// readShape() skips whatever fails this test.
bool isPatchKind(esriGeometryType t)
{
    return t == esriGeometryRing || t == esriGeometryTriangleStrip || t == esriGeometryTriangleFan ||
           t == esriGeometryTriangles;
}

// An enumeration argument that arrives through COM can hold any number, so PutRingType() tests it
// here before storing it. The undefined type counts as valid, which lets a caller take a ring type
// back.
bool isRingType(LONG t)
{
    return t == esriMultiPatchUndefinedRing || t == esriMultiPatchOuterRing || t == esriMultiPatchInnerRing ||
           t == esriMultiPatchFirstRing || t == esriMultiPatchRing;
}

// Makes a new part object that holds its own copy of the data. A kind without a case of its own
// becomes a ring. The multipatch's awareness and spatial reference are not set here; that is the
// work of adopt().
com::Ptr<IEnginePart> newPatchPart(esriGeometryType kind, const Part& data)
{
    com::Ptr<IEnginePart> made;
    switch (kind) {
    case esriGeometryTriangleStrip:
        made = com::Ptr<IEnginePart>(com::make<TriangleStripObject>().GetInterfacePtr());
        break;
    case esriGeometryTriangleFan:
        made = com::Ptr<IEnginePart>(com::make<TriangleFanObject>().GetInterfacePtr());
        break;
    case esriGeometryTriangles:
        made = com::Ptr<IEnginePart>(com::make<TrianglesObject>().GetInterfacePtr());
        break;
    default: made = com::Ptr<IEnginePart>(com::make<RingObject>().GetInterfacePtr()); break;
    }
    made->partData() = data;
    // Strips, fans and triangle lists have straight edges, so curves that came with the data are
    // replaced by default ones, one for each segment. A ring keeps the curves it was given.
    if (kind != esriGeometryRing)
        made->partData().curves.assign(data.segmentCount(), Curve{});
    return made;
}

// One answer serves both a bad patch index and a bad vertex index, so a caller cannot tell from it
// which of the two was wrong.
HRESULT badPatch()
{
    return failWith(E_INVALIDARG, u"No such patch or vertex.", IGeneralMultiPatchInfo::iid);
}
HRESULT badMaterial()
{
    return failWith(E_INVALIDARG, u"No such material.", IGeneralMultiPatchInfo::iid);
}

// A missing Z is held as NaN. Reading it as 0 keeps NaN out of the normals: a patch without Z is
// treated as lying flat at height 0.
double zOf(const Vertex& v)
{
    return std::isnan(v.z) ? 0.0 : v.z;
}

// Crosses b - a with c - a and scales the result to length 1, so the order of the points decides
// the side. For (0,0,0), (1,0,0), (0,1,0) it gives (0,0,1); swapping the last two gives (0,0,-1).
Normal unitCross(const Vertex& a, const Vertex& b, const Vertex& c)
{
    const double ux = b.x - a.x, uy = b.y - a.y, uz = zOf(b) - zOf(a);
    const double vx = c.x - a.x, vy = c.y - a.y, vz = zOf(c) - zOf(a);
    Normal n{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // Collinear or repeated points have length 0 and get a default normal rather than a division
    // by zero. Written as a negation, the test also catches a NaN length, which length <= 0.0
    // would let through.
    if (!(length > 0.0))
        return Normal{};
    return Normal{n.x / length, n.y / length, n.z / length};
}

}  // namespace

// The flag is handed on to parts through adopt(), so a part added to a new multipatch becomes Z
// aware with it.
MultiPatchObject::MultiPatchObject()
{
    zAware_ = true;
}

// The vertices are copied, so later edits to the live parts do not reach the shape. Only the
// patches and materials of the shape are replaced; its other fields stay as the caller set them.
void MultiPatchObject::writeShape(Shape& shape) const
{
    shape.patches.clear();
    for (const Slot& s : slots_) {
        Patch p;
        p.kind = s.part->partType();
        p.ringType = s.ringType;
        p.part = s.part->partData();
        p.normals = s.normals;
        p.texture = s.texture;
        p.material = s.material;
        shape.patches.push_back(std::move(p));
    }
    shape.materials = materials_;
}

// The parts are made anew, so a part that a client got earlier from get_Geometry() no longer
// belongs to this multipatch and indexOf() will not find it.
void MultiPatchObject::readShape(const Shape& shape)
{
    slots_.clear();
    for (const Patch& p : shape.patches) {
        // A skipped patch leaves no gap: from a ring, a path and a fan, the fan ends up at index
        // 1.
        if (!isPatchKind(p.kind))
            continue;
        Slot s;
        s.part = newPatchPart(p.kind, p.part);
        s.ringType = p.ringType;
        s.normals = p.normals;
        s.texture = p.texture;
        s.material = p.material;
        slots_.push_back(std::move(s));
    }
    // The materials are taken over whole, even when patches were skipped, so the material indexes
    // in the remaining slots still point at the same entries.
    materials_ = shape.materials;
}

// Overwrites the flags and spatial reference of each part with those of the multipatch, so a
// setting made on a single part does not survive this call.
void MultiPatchObject::awarenessChanged()
{
    for (Slot& s : slots_)
        s.part->adopt(zAware_, mAware_, idAware_, spatialReference_);
}

// The pointer leads into slots_, so it must not be kept across an insertion, a removal or
// readShape().
const MultiPatchObject::Slot* MultiPatchObject::slot(LONG patch) const
{
    if (patch < 0 || static_cast<std::size_t>(patch) >= slots_.size())
        return nullptr;
    return &slots_[static_cast<std::size_t>(patch)];
}

// A slot's starting material of -1 gives null here, so a patch without a material is not taken for
// one that uses the first.
const Material* MultiPatchObject::material(LONG index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= materials_.size())
        return nullptr;
    return &materials_[static_cast<std::size_t>(index)];
}

// Objects are compared by their IUnknown pointers, since COM identity holds for that interface and
// two other interface pointers to one object may differ. The first match wins: a part that was
// added twice is found only at its lower index. A null part gives -1, which the callers report as
// not belonging here.
int MultiPatchObject::indexOf(IUnknown* part) const
{
    if (!part)
        return -1;
    com::Ptr<IUnknown> wanted(part);
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (com::Ptr<IUnknown>(slots_[i].part) == wanted)
            return static_cast<int>(i);
    return -1;
}

// The beginning flag is not stored but follows from the ring type: outer and first rings begin a
// group, while inner, plain and undefined rings do not. On failure neither output is written.
HRESULT MultiPatchObject::GetRingType(IRing* ring, VARIANT_BOOL* isBeginningRing,
                                      esriMultiPatchRingType* type)
{
    COM_FAULT_POINT("IMultiPatch::GetRingType");
    if (!isBeginningRing || !type)
        return E_POINTER;
    const int i = indexOf(ring);
    if (i < 0)
        return failWith(E_INVALIDARG, u"The ring is not a part of this multipatch.", IMultiPatch::iid);
    *type = slots_[static_cast<std::size_t>(i)].ringType;
    *isBeginningRing =
        *type == esriMultiPatchOuterRing || *type == esriMultiPatchFirstRing ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT MultiPatchObject::PutRingType(IRing* ring, esriMultiPatchRingType type)
{
    COM_FAULT_POINT("IMultiPatch::PutRingType");
    const int i = indexOf(ring);
    if (i < 0)
        return failWith(E_INVALIDARG, u"The ring is not a part of this multipatch.", IMultiPatch::iid);
    // Tested before the slot is written, so a refused type leaves the old one in place and does
    // not count as a change.
    if (!isRingType(type))
        return failWith(E_INVALIDARG, u"Unknown multipatch ring type.", IMultiPatch::iid);
    slots_[static_cast<std::size_t>(i)].ringType = type;
    changed();
    return S_OK;
}

HRESULT MultiPatchObject::get_GeometryCount(LONG* count)
{
    COM_FAULT_POINT("IGeometryCollection::get_GeometryCount");
    if (!count)
        return E_POINTER;
    *count = curvecollection::clampCount(slots_.size());
    return S_OK;
}

// Hands out the stored part itself, not a copy, so edits made through it reach this multipatch.
// The output is cleared first and stays null when the index is bad.
HRESULT MultiPatchObject::get_Geometry(LONG index, IGeometry** part)
{
    COM_FAULT_POINT("IGeometryCollection::get_Geometry");
    if (!part)
        return E_POINTER;
    *part = nullptr;
    const Slot* s = slot(index);
    if (!s)
        return curvecollection::badIndex(IGeometryCollection::iid);
    return s->part->QueryInterface(IGeometry::iid, reinterpret_cast<void**>(part));
}

HRESULT MultiPatchObject::AddGeometry(IGeometry* part, VARIANT* before, VARIANT* after)
{
    COM_FAULT_POINT("IGeometryCollection::AddGeometry");
    com::Ptr<IEnginePart> engine(part);
    if (!part)
        return E_POINTER;
    // The engine interface gives direct access to the vertices, which the patch queries need, so
    // an object that does not offer it is refused along with the wrong kinds.
    if (!engine || (!isPatchKind(engine->partType()) && engine->partType() != esriGeometryPath))
        return failWith(E_INVALIDARG,
                        u"Only rings, triangle strips, fans and triangles are parts of a multipatch.",
                        IGeometryCollection::iid);
    LONG b = -1, a = -1;
    if (!variantIndex(before, b) || !variantIndex(after, a))
        return failWith(E_INVALIDARG, u"The before and after indexes must be integers.",
                        IGeometryCollection::iid);
    // `before` wins when both indexes are given, and with neither the part goes to the end. With 3
    // parts, before 1 inserts at 1, after 2 inserts at 3, which is the end, and after 3 gives 4
    // and is refused.
    std::size_t at = slots_.size();
    if (b >= 0)
        at = static_cast<std::size_t>(b);
    else if (a >= 0)
        at = static_cast<std::size_t>(a) + 1;
    if (at > slots_.size())
        return curvecollection::badIndex(IGeometryCollection::iid);
    // Apart from its part, a new slot keeps its starting values: undefined ring type, no normals
    // or texture points, material -1. PutRingType() can set the ring type afterwards.
    Slot s;
    // A path becomes a ring of its own; the other kinds are kept by reference.
    s.part =
        engine->partType() == esriGeometryPath ? newPatchPart(esriGeometryRing, engine->partData()) : engine;
    // For a part kept by reference this acts on the caller's own object, whose flags and spatial
    // reference give way to those of the multipatch.
    s.part->adopt(zAware_, mAware_, idAware_, spatialReference_);
    slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(at), std::move(s));
    changed();
    return S_OK;
}

// Appends the parts one by one and stops at the first failure; the parts added before it stay. The
// count is read once, before the loop, so a multipatch given itself doubles its list and then
// ends.
HRESULT MultiPatchObject::AddGeometryCollection(IGeometryCollection* parts)
{
    COM_FAULT_POINT("IGeometryCollection::AddGeometryCollection");
    if (!parts)
        return E_POINTER;
    LONG n = 0;
    HRESULT hr = parts->get_GeometryCount(&n);
    for (LONG i = 0; SUCCEEDED(hr) && i < n; ++i) {
        com::Ptr<IGeometry> g;
        hr = parts->get_Geometry(i, &g);
        if (SUCCEEDED(hr))
            hr = AddGeometry(g, nullptr, nullptr);
    }
    return hr;
}

// An index equal to the number of parts is accepted and removes nothing, and a count that runs
// past the end is cut. With 5 parts, index 3 and count 10 remove parts 3 and 4. Later parts move
// down, so their indexes change.
HRESULT MultiPatchObject::RemoveGeometries(LONG index, LONG count)
{
    COM_FAULT_POINT("IGeometryCollection::RemoveGeometries");
    if (index < 0 || count < 0 || static_cast<std::size_t>(index) > slots_.size())
        return curvecollection::badIndex(IGeometryCollection::iid);
    const std::size_t from = static_cast<std::size_t>(index);
    const std::size_t to = std::min(slots_.size(), from + static_cast<std::size_t>(count));
    slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(from),
                 slots_.begin() + static_cast<std::ptrdiff_t>(to));
    changed();
    return S_OK;
}

// Lets a caller that edited a part through its own reference mark the multipatch as changed.
HRESULT MultiPatchObject::GeometriesChanged()
{
    COM_FAULT_POINT("IGeometryCollection::GeometriesChanged");
    changed();
    return S_OK;
}

HRESULT MultiPatchObject::get_PatchCount(LONG* count)
{
    COM_FAULT_POINT("IGeneralMultiPatchInfo::get_PatchCount");
    if (!count)
        return E_POINTER;
    *count = curvecollection::clampCount(slots_.size());
    return S_OK;
}

HRESULT MultiPatchObject::get_PatchType(LONG patch, esriPatchType* type)
{
    COM_FAULT_POINT("IGeneralMultiPatchInfo::get_PatchType");
    if (!type)
        return E_POINTER;
    const Slot* s = slot(patch);
    if (!s)
        return badPatch();
    // The kind of the part decides first, and the ring type is consulted only for rings, so one
    // stored beside a strip or fan has no effect. Plain and undefined rings get the same answer.
    switch (s->part->partType()) {
    case esriGeometryTriangleStrip: *type = esriPatchTypeTriangleStrip; break;
    case esriGeometryTriangleFan: *type = esriPatchTypeTriangleFan; break;
    case esriGeometryTriangles: *type = esriPatchTypeTriangles; break;
    default:
        switch (s->ringType) {
        case esriMultiPatchOuterRing: *type = esriPatchTypeOuterRing; break;
        case esriMultiPatchInnerRing: *type = esriPatchTypeInnerRing; break;
        case esriMultiPatchFirstRing: *type = esriPatchTypeFirstRing; break;
        default: *type = esriPatchTypeRing; break;
        }
    }
    return S_OK;
}

// The index is given as stored, without a look at the material list; -1 means none was set. The
// material getters do their own range check.
HRESULT MultiPatchObject::get_PatchMaterialIndex(LONG patch, LONG* index)
{
    COM_FAULT_POINT("IGeneralMultiPatchInfo::get_PatchMaterialIndex");
    if (!index)
        return E_POINTER;
    const Slot* s = slot(patch);
    if (!s)
        return badPatch();
    *index = s->material;
    return S_OK;
}

HRESULT MultiPatchObject::get_PatchVertexCount(LONG patch, LONG* count)
{
    COM_FAULT_POINT("IGeneralMultiPatchInfo::get_PatchVertexCount");
    if (!count)
        return E_POINTER;
    const Slot* s = slot(patch);
    if (!s)
        return badPatch();
    *count = curvecollection::clampCount(s->part->partData().vertices.size());
    return S_OK;
}

// Texture points are stored apart from the vertices, so this count may differ from the vertex
// count. It is the limit for get_PatchTextureVertex().
HRESULT MultiPatchObject::get_PatchTextureVertexCount(LONG patch, LONG* count)
{
    COM_FAULT_POINT("IGeneralMultiPatchInfo::get_PatchTextureVertexCount");
    if (!count)
        return E_POINTER;
    const Slot* s = slot(patch);
    if (!s)
        return badPatch();
    *count = curvecollection::clampCount(s->texture.size());
    return S_OK;
}

// A missing Z goes out as NaN here, unlike in the normals, where zOf() reads it as 0.
HRESULT MultiPatchObject::get_PatchVertex(LONG patch, LONG vertex, WKSPointZ* point)
{
    COM_FAULT_POINT("IGeneralMultiPatchInfo::get_PatchVertex");
    if (!point)
        return E_POINTER;
    const Slot* s = slot(patch);
    if (!s || vertex < 0 || static_cast<std::size_t>(vertex) >= s->part->partData().vertices.size())
        return badPatch();
    const Vertex& v = s->part->partData().vertices[static_cast<std::size_t>(vertex)];
    *point = WKSPointZ{v.x, v.y, v.z};
    return S_OK;
}

// Picks the triangle that vertex j belongs to and returns its normal; a ring has one normal for
// all its vertices. The vertex index must already be in range.
Normal MultiPatchObject::computedNormal(const Slot& s, std::size_t j) const
{
    const std::vector<Vertex>& v = s.part->partData().vertices;
    const std::size_t n = v.size();
    // Besides having no plane, fewer than 3 vertices would make the unsigned n - 3 below wrap
    // around to a huge number.
    if (n < 3)
        return Normal{};
    switch (s.part->partType()) {
    case esriGeometryTriangleStrip: {
        // Vertex j completes the triangle that starts two vertices earlier, and vertices 0 and 1
        // use the first triangle. With 5 vertices, j = 4 gives k = 2 and the triangle 2, 3, 4.
        const std::size_t k = std::min(j >= 2 ? j - 2 : 0, n - 3);
        // Neighbouring triangles of a strip wind in opposite directions, so odd ones swap their
        // first two points. Without the swap the normals of a flat strip would point up and down
        // in turn.
        return k % 2 == 0 ? unitCross(v[k], v[k + 1], v[k + 2]) : unitCross(v[k + 1], v[k], v[k + 2]);
    }
    case esriGeometryTriangleFan: {
        // The triangles of a fan share vertex 0, and vertex j takes the one that ends at j;
        // vertices 0 and 1 take the first. With n at least 3, the upper bound is never below the
        // lower one, as std::clamp requires.
        const std::size_t k = std::clamp<std::size_t>(j, 2, n - 1);
        return unitCross(v[0], v[k - 1], v[k]);
    }
    case esriGeometryTriangles: {
        // The division rounds down to the start of the triple: j = 4 gives 3 and the triangle 3,
        // 4, 5. Vertices left over at the end use the last three instead: with n = 7, j = 6 is cut
        // to k = 4.
        const std::size_t k = std::min(j / 3 * 3, n - 3);
        return unitCross(v[k], v[k + 1], v[k + 2]);
    }
    default: {
        // The plane of a ring by Newell's method.
        Normal sum;
        // The sum runs over all edges, including the one from the last vertex to the first, so a
        // few collinear vertices do no harm. In a closed ring that last edge has no length and
        // adds nothing. The square (0,0), (1,0), (1,1), (0,1) sums to z = 2, hence a normal of
        // (0,0,1). Only vertices count, not the bulge of curves.
        for (std::size_t i = 0; i < n; ++i) {
            const Vertex& a = v[i];
            const Vertex& b = v[(i + 1) % n];
            sum.x += (a.y - b.y) * (zOf(a) + zOf(b));
            sum.y += (zOf(a) - zOf(b)) * (a.x + b.x);
            sum.z += (a.x - b.x) * (a.y + b.y);
        }
        const double length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
        if (!(length > 0.0))
            return Normal{};
        return Normal{sum.x / length, sum.y / length, sum.z / length};
    }
    }
}

HRESULT MultiPatchObject::QueryPatchNormal(LONG patch, LONG vertex, IVector3D* normal)
{
    COM_FAULT_POINT("IGeneralMultiPatchInfo::QueryPatchNormal");
    if (!normal)
        return E_POINTER;
    const Slot* s = slot(patch);
    if (!s || vertex < 0 || static_cast<std::size_t>(vertex) >= s->part->partData().vertices.size())
        return badPatch();
    const std::size_t j = static_cast<std::size_t>(vertex);
    Normal n;
    // A stored normal is used unless its x is NaN, the mark for one to be computed. The list may
    // also be shorter than the vertices, and those past its end are computed too.
    if (j < s->normals.size() && !std::isnan(s->normals[j].x))
        n = s->normals[j];
    else
        n = computedNormal(*s, j);
    return normal->SetComponents(n.x, n.y, n.z);
}

HRESULT MultiPatchObject::get_PatchTextureVertex(LONG patch, LONG vertex, WKSPoint* st)
{
    COM_FAULT_POINT("IGeneralMultiPatchInfo::get_PatchTextureVertex");
    if (!st)
        return E_POINTER;
    const Slot* s = slot(patch);
    if (!s || vertex < 0 || static_cast<std::size_t>(vertex) >= s->texture.size())
        return badPatch();
    const TexturePoint& t = s->texture[static_cast<std::size_t>(vertex)];
    *st = WKSPoint{t.s, t.t};
    return S_OK;
}

HRESULT MultiPatchObject::get_MaterialCount(LONG* count)
{
    COM_FAULT_POINT("IGeneralMultiPatchInfo::get_MaterialCount");
    if (!count)
        return E_POINTER;
    *count = curvecollection::clampCount(materials_.size());
    return S_OK;
}

// `read` runs only once the material is known to exist, so the getters below need no checks of
// their own. A failed call leaves the output unwritten.
template <class T, class Read>
HRESULT MultiPatchObject::answerMaterial(const char* faultPoint, LONG index, T* out, Read read) const
{
    COM_FAULT_POINT(faultPoint);
    if (!out)
        return E_POINTER;
    const Material* m = material(index);
    if (!m)
        return badMaterial();
    *out = read(*m);
    return S_OK;
}

HRESULT MultiPatchObject::get_IsMaterialTextured(LONG index, VARIANT_BOOL* textured)
{
    return answerMaterial("IGeneralMultiPatchInfo::get_IsMaterialTextured", index, textured,
                          [](const Material& m) { return m.textured ? VARIANT_TRUE : VARIANT_FALSE; });
}

HRESULT MultiPatchObject::get_MaterialColor(LONG index, LONG* color)
{
    return answerMaterial("IGeneralMultiPatchInfo::get_MaterialColor", index, color,
                          [](const Material& m) { return static_cast<LONG>(m.color); });
}

HRESULT MultiPatchObject::get_MaterialTransparencyPercent(LONG index, LONG* percent)
{
    return answerMaterial(
        "IGeneralMultiPatchInfo::get_MaterialTransparencyPercent", index, percent, [](const Material& m) {
            // The stored value is a fraction from 0 to 1. Clamping before scaling keeps the answer
            // within 0 to 100: 0.256 gives 26 and 1.5 gives 100.
            return static_cast<LONG>(std::lround(std::clamp(m.transparency, 0.0, 1.0) * 100.0));
        });
}

HRESULT MultiPatchObject::get_MaterialTextureRowCount(LONG index, LONG* rows)
{
    return answerMaterial("IGeneralMultiPatchInfo::get_MaterialTextureRowCount", index, rows,
                          [](const Material& m) { return m.rows; });
}

HRESULT MultiPatchObject::get_MaterialTextureColumnCount(LONG index, LONG* columns)
{
    return answerMaterial("IGeneralMultiPatchInfo::get_MaterialTextureColumnCount", index, columns,
                          [](const Material& m) { return m.columns; });
}

HRESULT MultiPatchObject::get_MaterialTextureBytesPerPixel(LONG index, LONG* bytes)
{
    return answerMaterial("IGeneralMultiPatchInfo::get_MaterialTextureBytesPerPixel", index, bytes,
                          [](const Material& m) { return m.bytesPerPixel; });
}

HRESULT MultiPatchObject::get_MaterialTexturePixelColor(LONG index, LONG row, LONG column, LONG* pixel)
{
    COM_FAULT_POINT("IGeneralMultiPatchInfo::get_MaterialTexturePixelColor");
    if (!pixel)
        return E_POINTER;
    const Material* m = material(index);
    if (!m)
        return badMaterial();
    if (!m->textured || row < 0 || column < 0 || row >= m->rows || column >= m->columns)
        return failWith(E_INVALIDARG, u"No such texture pixel.", IGeneralMultiPatchInfo::iid);
    const std::size_t bpp = static_cast<std::size_t>(m->bytesPerPixel);
    // Pixels lie row by row without padding. With 4 columns of 3 bytes each, row 1, column 2
    // starts at byte (1 * 4 + 2) * 3 = 18.
    const std::size_t at = (static_cast<std::size_t>(row) * static_cast<std::size_t>(m->columns) +
                            static_cast<std::size_t>(column)) *
                           bpp;
    uint32_t value = 0;
    // The first byte becomes the lowest one of the result: the bytes 0x10, 0x20, 0x30 give
    // 0x302010. The value has room for four bytes, so those of a wider pixel beyond the fourth are
    // left out.
    for (std::size_t b = 0; b < bpp && b < 4; ++b)
        value |= static_cast<uint32_t>(m->pixels[at + b]) << (8 * b);
    *pixel = static_cast<LONG>(value);
    return S_OK;
}

}  // namespace aoengine
