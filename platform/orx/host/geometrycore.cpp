/*
 * Counts the live host geometries, keeps their owner marks, and reads, edits and measures
 * geometries of the host and of other makers alike. hostObject asks for a private cast, and its
 * answer picks the path: directly through GeometryObject, or through the public interface. A
 * missing Z, measure or box limit is NaN, so the code tests for NaN before it compares. Boxes are
 * built with Box::add and handed out by the report functions. NamedValues does not watch the
 * vertex list, so its owner must pass on insertions, removals and reversals.
 */
#include "orx/host/geometrycore.h"

#include "orx/host/geometrycurves.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <typeinfo>

#include "com/live.h"

namespace orxhost {
namespace {

// Atomic, so geometries made and ended on different threads are still counted correctly.
std::atomic<long> liveGeometries{0};

// Registered when the library loads, so that every test sees the count.
const bool registered = [] {
    // The callback reads the count when it is asked, not when it is registered.
    com::liveCounters().registerCounter("host geometries", [] { return GeometryObject::liveCount(); });
    return true;
}();

// Exact, with no tolerance. NaN is not equal to itself, so two missing coordinates match through
// the second test, while NaN and 3.0 differ.
bool sameCoordinate(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

}  // namespace

GeometryObject::GeometryObject()
{
    ++liveGeometries;
}
// Leaves owned_ at false instead of copying it: a clone of an owned member has no owner yet, and
// its receiver must be able to destroy it.
GeometryObject::GeometryObject(const GeometryObject&)
{
    ++liveGeometries;
}
GeometryObject::~GeometryObject()
{
    --liveGeometries;
}
long GeometryObject::liveCount()
{
    (void)registered;
    return liveGeometries.load();
}

GeometryObject* hostObject(const IORXGeometry* geometry)
{
    if (!geometry)
        return nullptr;
    // The cast back from void* is valid because host classes answer this code with their
    // GeometryObject pointer, not with an interface pointer, whose address may differ.
    return static_cast<GeometryObject*>(const_cast<IORXGeometry*>(geometry)->castTo(kHostGeometryObject));
}

void adoptGeometry(IORXGeometry* geometry)
{
    // Null and geometries of other makers carry no mark and pass through unchanged.
    if (GeometryObject* object = hostObject(geometry))
        object->setOwned(true);
}

void disownGeometry(IORXGeometry* geometry)
{
    if (GeometryObject* object = hostObject(geometry))
        object->setOwned(false);
}

void destroyOwnedGeometry(IORXGeometry* geometry)
{
    if (!geometry)
        return;
    // The mark must go first, since destroy() does nothing on a marked geometry and the object
    // would leak.
    disownGeometry(geometry);
    geometry->destroy();
}

bool editGeometryVertices(IORXGeometry& geometry, const VertexEdit& edit)
{
    if (GeometryObject* object = hostObject(&geometry)) {
        object->editVertices(edit);
        return true;
    }
    auto* point = static_cast<IORXPoint*>(geometry.castTo(kORXPoint));
    if (!point)
        return false;
    // Works on a copy and writes back x, y and z. A measure changed by the edit is dropped, in
    // keeping with the rule that edits leave measures alone.
    Vertex v = vertexOf(*point);
    edit(v);
    point->setXY(v.x, v.y);
    // A Z the point refuses (an infinite one) leaves the one it had.
    (void)point->setZ(v.z);
    return true;
}

bool sameXY(double ax, double ay, double bx, double by)
{
    return sameCoordinate(ax, bx) && sameCoordinate(ay, by);
}

Vertex vertexOf(const IORXPoint& point)
{
    // The host's own points hold the vertex as these calls would give it
    // (a point without a measure holds NaN).
    if (typeid(point) == typeid(Point))
        return static_cast<const Point&>(point).vertex();
    Vertex v{point.getX(), point.getY(), point.getZ(), kNaN};
    double m = kNaN;
    // A non-zero answer means there is no measure, and v.m stays NaN.
    if (point.getMeasure(m) == 0)
        v.m = m;
    return v;
}

namespace {

// copyVertexInto for a point of another maker, through its interface.
[[gnu::noinline]] void copyVertexThroughCalls(const Vertex& vertex, IORXPoint& point)
{
    point.setXY(vertex.x, vertex.y);
    // NaN clears the old value. A point that refuses infinity, as the host's own does, would
    // otherwise keep the Z it had before the copy.
    point.setZ(std::isinf(vertex.z) ? kNaN : vertex.z);
    point.setMeasure(std::isinf(vertex.m) ? kNaN : vertex.m);
}

}  // namespace

// The host's own point takes the vertex with no call: a writer copies every
// vertex of a line out this way.  Its type is told by the address of its
// type's record, which a point of this library shares; any other point (a
// record of the same name elsewhere included) takes the calls, which give
// the same result.
void copyVertexInto(const Vertex& vertex, IORXPoint& point)
{
    if (&typeid(point) != &typeid(Point))
        return copyVertexThroughCalls(vertex, point);
    static_cast<Point&>(point).setVertex(Vertex{vertex.x, vertex.y, std::isinf(vertex.z) ? kNaN : vertex.z,
                                                std::isinf(vertex.m) ? kNaN : vertex.m});
}

void Box::add(double x, double y, double z)
{
    // Without a finite place the point adds nothing, not even its Z.
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    // The first point sets both limits, because std::min(NaN, x) would give NaN back.
    if (empty()) {
        minX = maxX = x;
        minY = maxY = y;
    } else {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // Z limits start on their own: (0, 0, NaN) followed by (1, 1, 5) gives minZ = maxZ = 5.
    if (std::isfinite(z)) {
        minZ = std::isnan(minZ) ? z : std::min(minZ, z);
        maxZ = std::isnan(maxZ) ? z : std::max(maxZ, z);
    }
}

void Box::add(const Box& other)
{
    if (other.empty())
        return;
    add(other.minX, other.minY, other.minZ);
    add(other.maxX, other.maxY, other.maxZ);
    // A Z limit may come without the other one's place being new.
    if (!std::isnan(other.minZ))
        minZ = std::isnan(minZ) ? other.minZ : std::min(minZ, other.minZ);
    if (!std::isnan(other.maxZ))
        maxZ = std::isnan(maxZ) ? other.maxZ : std::max(maxZ, other.maxZ);
}

int typeClassAnswer(const IORXGeometry& geometry, int code)
{
    switch (code) {
    case kORXTypeClassAggregate: return geometry.castTo(kORXAggregate) != nullptr;
    case kORXTypeClassArea: return geometry.castTo(kORXArea) != nullptr;
    case kORXTypeClassLine: return geometry.castTo(kORXCurve) != nullptr;
    case kORXTypeClassPoint: return geometry.castTo(kORXPoint) != nullptr;
    case kORXTypeClassUntyped: return geometry.castTo(kORXNull) != nullptr;
    // Other codes are taken as castTo codes; one the geometry does not answer gives 0.
    default: return geometry.castTo(code) != nullptr;
    }
}

Box boxOf(const IORXGeometry& geometry)
{
    Box box;
    double minX, maxX, minY, maxY, minZ, maxZ;
    // On failure the six locals have no usable values, so the empty box is returned before they
    // are read.
    if (geometry.getBoundingBox3D(minX, maxX, minY, maxY, minZ, maxZ) != 0)
        return box;
    box.add(minX, minY, kNaN);
    box.add(maxX, maxY, kNaN);
    // Z is taken over for three dimensions alone. A flat host geometry reports 0 to 0, which would
    // otherwise look like a real height.
    if (geometry.getDimension() == 3) {
        box.minZ = minZ;
        box.maxZ = maxZ;
    }
    return box;
}

int reportBox(const Box& box, double& minX, double& maxX, double& minY, double& maxY)
{
    // The out-parameters keep their old values when there is nothing to report.
    if (box.empty())
        return 1;
    minX = box.minX;
    maxX = box.maxX;
    minY = box.minY;
    maxY = box.maxY;
    return 0;
}

int reportBox3D(const Box& box, double& minX, double& maxX, double& minY, double& maxY, double& minZ,
                double& maxZ)
{
    if (reportBox(box, minX, maxX, minY, maxY) != 0)
        return 1;
    minZ = std::isnan(box.minZ) ? 0.0 : box.minZ;
    maxZ = std::isnan(box.maxZ) ? 0.0 : box.maxZ;
    return 0;
}

int NamedValues::set(const char* name, const double* values, unsigned count, unsigned vertexCount)
{
    // There must be one value per vertex. A null array passes only with a count of 0.
    if (!name || !*name || count != vertexCount || (count > 0 && !values))
        return 1;
    // Copied before the search, so a stored list is replaced only once the new one is complete.
    std::vector<double> copy(values, values + count);
    for (auto& entry : entries_) {
        if (entry.first == name) {
            entry.second = std::move(copy);
            return 0;
        }
    }
    entries_.emplace_back(name, std::move(copy));
    return 0;
}

int NamedValues::get(const char* name, std::vector<double>& values) const
{
    if (!name)
        return 1;
    for (const auto& entry : entries_) {
        if (entry.first == name) {
            values = entry.second;
            return 0;
        }
    }
    return 1;
}

bool NamedValues::has(const char* name) const
{
    if (!name)
        return false;
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const auto& entry) { return entry.first == name; });
}

std::vector<std::string> NamedValues::names() const
{
    std::vector<std::string> result;
    for (const auto& entry : entries_)
        result.push_back(entry.first);
    return result;
}

void NamedValues::insertAt(unsigned index)
{
    for (auto& entry : entries_) {
        auto& v = entry.second;
        // The index is cut to the list's length: insertAt(1) turns 4, 5 into 4, NaN, 5, and
        // insertAt(9) appends.
        v.insert(v.begin() + std::min<std::size_t>(index, v.size()), kNaN);
    }
}

void NamedValues::removeAt(unsigned index)
{
    for (auto& entry : entries_) {
        auto& v = entry.second;
        if (index < v.size())
            v.erase(v.begin() + index);
    }
}

void NamedValues::reverse()
{
    for (auto& entry : entries_)
        std::reverse(entry.second.begin(), entry.second.end());
}

}  // namespace orxhost
