/*
 * Merges boxes, tests shapes for emptiness, edits the curve list of a part and compares shapes
 * exactly. CurveList keeps count_ and records_ in step: empty records_ means that all count_
 * segments are straight, otherwise there is one record per segment. Comparison runs from sameShape
 * through parts and patches down to sameNumber, with the shape's awareness passed along to decide
 * which vertex attributes matter.
 */
#include "arcobjects/engine/geometry/shapemodel.h"

#include <algorithm>

namespace aoengine::geom {

namespace {

// NaN never equals itself under ==, so two missing values need the second test to match. There is
// no tolerance: 1.0 and 1.0000001 differ.
bool sameNumber(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

}  // namespace

void Box::add(const Box& other)
{
    if (!other.isEmpty()) {
        add(other.xmin, other.ymin);
        add(other.xmax, other.ymax);
    }
    // Z and M are merged outside the XY test, so a box with no XY extent still passes on its
    // ranges.
    addZ(other.zmin);
    addZ(other.zmax);
    addM(other.mmin);
    addM(other.mmax);
}

bool Shape::isEmpty() const
{
    switch (type) {
    case esriGeometryNull: return true;
    case esriGeometryEnvelope: return box.isEmpty();
    case esriGeometryMultiPatch:
        // One vertex in a patch is enough here, whatever its coordinates; the default case below
        // also requires a vertex that is not itself empty.
        return std::none_of(patches.begin(), patches.end(),
                            [](const Patch& p) { return !p.part.vertices.empty(); });
    default:
        for (const Part& p : parts)
            for (const Vertex& v : p.vertices)
                if (!v.isEmpty())
                    return false;
        return true;
    }
}

// Attributes the shape is not aware of are ignored, so leftover Z, M or ID values cannot make two
// vertices differ.
bool sameVertex(const Vertex& a, const Vertex& b, Awareness aware)
{
    return sameNumber(a.x, b.x) && sameNumber(a.y, b.y) && (!aware.z || sameNumber(a.z, b.z)) &&
           (!aware.m || sameNumber(a.m, b.m)) && (!aware.id || a.id == b.id);
}

// The static gives one shared line that outlives the call, so the returned reference stays valid.
const Curve& CurveList::plainLine()
{
    static const Curve line{};
    return line;
}

bool CurveList::hasCurves() const
{
    for (const Curve& c : records_)
        if (c.kind != CurveKind::Line)
            return true;
    return false;
}

void CurveList::insert(std::size_t at, const Curve& c)
{
    // While all segments are straight the position is irrelevant and counting is enough.
    if (records_.empty() && isStraight(c)) {
        ++count_;
        return;
    }
    // begin() + at needs a record for each existing segment, so the records are filled in before
    // count_ grows. Inserting an arc at 1 into three straight segments gives line, arc, line, line
    // and a count of 4.
    keepRecords();
    records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(at), c);
    ++count_;
}

void CurveList::assign(std::size_t n, const Curve& c)
{
    count_ = n;
    records_.clear();
    if (!isStraight(c))
        records_.assign(n, c);
}

void CurveList::assign(const CurveList& from, std::size_t first, std::size_t last)
{
    // The range is half-open: first 2 and last 5 copy three segments. It is copied to a local
    // before any member changes, so from may be this same list.
    std::vector<Curve> kept;
    if (!from.records_.empty())
        kept.assign(from.records_.begin() + static_cast<std::ptrdiff_t>(first),
                    from.records_.begin() + static_cast<std::ptrdiff_t>(last));
    count_ = last - first;
    records_ = std::move(kept);
}

bool sameCurve(const Curve& a, const Curve& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case CurveKind::Line: return true;
    case CurveKind::Bezier:
        return sameNumber(a.c1x, b.c1x) && sameNumber(a.c1y, b.c1y) && sameNumber(a.c2x, b.c2x) &&
               sameNumber(a.c2y, b.c2y);
    // Arcs are compared by their stored parameters, not by the path they trace, so rotations a
    // full turn apart count as different.
    case CurveKind::CircularArc:
    case CurveKind::EllipticArc:
        return sameNumber(a.cx, b.cx) && sameNumber(a.cy, b.cy) && sameNumber(a.semiMajor, b.semiMajor) &&
               sameNumber(a.ratio, b.ratio) && sameNumber(a.rotation, b.rotation) &&
               sameNumber(a.fromAngle, b.fromAngle) && sameNumber(a.centralAngle, b.centralAngle) &&
               a.isLine == b.isLine && a.descReserved == b.descReserved && a.descFlags == b.descFlags &&
               sameNumber(a.interiorX, b.interiorX) && sameNumber(a.interiorY, b.interiorY);
    }
    return false;
}

bool samePart(const Part& a, const Part& b, Awareness aware)
{
    // Equal sizes are checked first because the loops index both sides by a's length.
    if (a.vertices.size() != b.vertices.size() || a.curves.size() != b.curves.size())
        return false;
    for (std::size_t i = 0; i < a.vertices.size(); ++i)
        if (!sameVertex(a.vertices[i], b.vertices[i], aware))
            return false;
    for (std::size_t i = 0; i < a.curves.size(); ++i)
        if (!sameCurve(a.curves[i], b.curves[i]))
            return false;
    return true;
}

namespace {

// Only the material field is matched here; the contents of the materials are compared in
// sameShape.
bool samePatch(const Patch& a, const Patch& b, Awareness aware)
{
    if (a.kind != b.kind || a.ringType != b.ringType || a.material != b.material ||
        !samePart(a.part, b.part, aware) || a.normals.size() != b.normals.size() ||
        a.texture.size() != b.texture.size())
        return false;
    for (std::size_t i = 0; i < a.normals.size(); ++i)
        if (!sameNumber(a.normals[i].x, b.normals[i].x) || !sameNumber(a.normals[i].y, b.normals[i].y) ||
            !sameNumber(a.normals[i].z, b.normals[i].z))
            return false;
    for (std::size_t i = 0; i < a.texture.size(); ++i)
        if (!sameNumber(a.texture[i].s, b.texture[i].s) || !sameNumber(a.texture[i].t, b.texture[i].t))
            return false;
    return true;
}

bool sameMaterial(const Material& a, const Material& b)
{
    return a.color == b.color && sameNumber(a.transparency, b.transparency) && a.textured == b.textured &&
           a.rows == b.rows && a.columns == b.columns && a.bytesPerPixel == b.bytesPerPixel &&
           a.pixels == b.pixels;
}

bool sameBox(const Box& a, const Box& b)
{
    return sameNumber(a.xmin, b.xmin) && sameNumber(a.ymin, b.ymin) && sameNumber(a.xmax, b.xmax) &&
           sameNumber(a.ymax, b.ymax) && sameNumber(a.zmin, b.zmin) && sameNumber(a.zmax, b.zmax) &&
           sameNumber(a.mmin, b.mmin) && sameNumber(a.mmax, b.mmax);
}

}  // namespace

bool sameShape(const Shape& a, const Shape& b)
{
    if (a.type != b.type || a.zAware != b.zAware || a.mAware != b.mAware || a.idAware != b.idAware)
        return false;
    // An envelope is decided by its box alone, with Z and M ranges compared even when the shape is
    // not aware of them. For other types the box is not looked at.
    if (a.type == esriGeometryEnvelope)
        return sameBox(a.box, b.box);
    if (a.parts.size() != b.parts.size() || a.patches.size() != b.patches.size() ||
        a.materials.size() != b.materials.size())
        return false;
    // Both shapes have the same flags by now, so a's awareness serves for both.
    const Awareness aware{a.zAware, a.mAware, a.idAware};
    for (std::size_t i = 0; i < a.parts.size(); ++i)
        if (!samePart(a.parts[i], b.parts[i], aware))
            return false;
    for (std::size_t i = 0; i < a.patches.size(); ++i)
        if (!samePatch(a.patches[i], b.patches[i], aware))
            return false;
    for (std::size_t i = 0; i < a.materials.size(); ++i)
        if (!sameMaterial(a.materials[i], b.materials[i]))
            return false;
    return true;
}

}  // namespace aoengine::geom
