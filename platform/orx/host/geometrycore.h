// Shared pieces of the host's geometry classes: live-object counting, the
// owner mark that keeps a lent member from being destroyed by a borrower,
// the holder of owned members, vertices and bounding boxes.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "orx/iorxgeometryall.h"

namespace orxhost {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kPi = 3.141592653589793;

// A private castTo code that only the host's own geometry classes answer,
// with their GeometryObject.
inline constexpr int kHostGeometryObject = -0x484f5354;

struct Vertex;

// A change made to one vertex: a feature's move or change of dimension.
using VertexEdit = std::function<void(Vertex&)>;

// Counted, and marked while another geometry (or a feature) owns it.
class GeometryObject {
public:
    static long liveCount();
    bool owned() const { return owned_; }
    void setOwned(bool owned) { owned_ = owned; }
    // Applies the edit to every vertex the geometry holds, those of its
    // parts, boundaries and segments included (an arc's centre and interior
    // point too); normals, texture coordinates and measures stay.
    virtual void editVertices(const VertexEdit& edit) = 0;

protected:
    GeometryObject();
    GeometryObject(const GeometryObject&);
    GeometryObject& operator=(const GeometryObject&) { return *this; }
    ~GeometryObject();

private:
    bool owned_ = false;
};

// The host's own part of any geometry; null for geometries of other makers.
GeometryObject* hostObject(const IORXGeometry* geometry);

// Applies an edit to every vertex of any geometry: the host's own through
// editVertices, a point of another maker through its coordinates; false,
// with the geometry unchanged, for any other geometry of another maker.
bool editGeometryVertices(IORXGeometry& geometry, const VertexEdit& edit);

// Marks a geometry as held by its owner (a feature, an aggregate ...):
// destroy() and releaseGeometry() on it then do nothing, so a borrower that
// ends a lent geometry cannot pull it from under its owner.
void adoptGeometry(IORXGeometry* geometry);
// Clears the mark when the owner gives the geometry away.
void disownGeometry(IORXGeometry* geometry);
// Ends a geometry whatever its mark (for owners ending their members).
void destroyOwnedGeometry(IORXGeometry* geometry);

// Holds one owned member geometry.
template <class T>
class Member {
public:
    Member() = default;
    explicit Member(T* geometry) { reset(geometry); }
    Member(Member&& other) noexcept : geometry_(std::exchange(other.geometry_, nullptr)) {}
    Member& operator=(Member&& other) noexcept
    {
        if (this != &other) {
            reset(nullptr);
            geometry_ = std::exchange(other.geometry_, nullptr);
        }
        return *this;
    }
    Member(const Member&) = delete;
    Member& operator=(const Member&) = delete;
    ~Member() { reset(nullptr); }

    void reset(T* geometry)
    {
        if (geometry_)
            destroyOwnedGeometry(geometry_);
        geometry_ = geometry;
        if (geometry_)
            adoptGeometry(geometry_);
    }
    // Gives the member away.
    T* release()
    {
        if (geometry_)
            disownGeometry(geometry_);
        return std::exchange(geometry_, nullptr);
    }
    T* get() const { return geometry_; }
    T* operator->() const { return geometry_; }
    T& operator*() const { return *geometry_; }
    explicit operator bool() const { return geometry_ != nullptr; }

private:
    T* geometry_ = nullptr;
};

// A deep copy of a member, seen through the same interface.
template <class T>
T* cloneAs(const T& geometry)
{
    IORXGeometry* copy = geometry.clone();
    if (!copy)
        return nullptr;
    T* typed = dynamic_cast<T*>(copy);
    if (!typed)
        copy->destroy();
    return typed;
}

template <class T>
std::vector<Member<T>> cloneMembers(const std::vector<Member<T>>& members)
{
    std::vector<Member<T>> copies;
    copies.reserve(members.size());
    for (const Member<T>& m : members)
        copies.emplace_back(cloneAs<T>(*m));
    return copies;
}

struct Vertex {
    double x = 0.0;
    double y = 0.0;
    double z = kNaN;
    double m = kNaN;

    bool hasZ() const { return !std::isnan(z); }
    bool hasM() const { return !std::isnan(m); }
};

// The same place: x and y equal, or both NaN.
bool sameXY(double ax, double ay, double bx, double by);
inline bool sameXY(const Vertex& a, const Vertex& b)
{
    return sameXY(a.x, a.y, b.x, b.y);
}

Vertex vertexOf(const IORXPoint& point);
void copyVertexInto(const Vertex& vertex, IORXPoint& point);

// A bounding box built from finite coordinates only.
struct Box {
    double minX = kNaN, maxX = kNaN, minY = kNaN, maxY = kNaN, minZ = kNaN, maxZ = kNaN;

    bool empty() const { return std::isnan(minX); }
    void add(double x, double y, double z);
    void add(const Vertex& v) { add(v.x, v.y, v.z); }
    void add(const Box& other);
};

// Degrees to radians and back with the literal pi.
inline double toRadians(double degrees)
{
    return degrees * kPi / 180.0;
}
inline double toDegrees(double radians)
{
    return radians * 180.0 / kPi;
}

// The answer of IORXGeometry::isOfKind from the geometry's castTo answers.
int typeClassAnswer(const IORXGeometry& geometry, int code);

// The box of any geometry (through its own getBoundingBox3D).
Box boxOf(const IORXGeometry& geometry);

// Fills the out-parameters of getBoundingBox / getBoundingBox3D from a box.
int reportBox(const Box& box, double& minX, double& maxX, double& minY, double& maxY);
int reportBox3D(const Box& box, double& minX, double& maxX, double& minY, double& maxY, double& minZ,
                double& maxZ);

// Per-vertex values under names, kept in step with a vertex list.
class NamedValues {
public:
    int set(const char* name, const double* values, unsigned count, unsigned vertexCount);
    int get(const char* name, std::vector<double>& values) const;
    bool has(const char* name) const;
    std::vector<std::string> names() const;
    void insertAt(unsigned index);  // a NaN value for a new vertex
    void removeAt(unsigned index);
    void reverse();
    void clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }

private:
    std::vector<std::pair<std::string, std::vector<double>>> entries_;
};

}  // namespace orxhost
