// The engine's geometry as plain values: vertices, the curve between two
// vertices, parts, patches and materials.  The COM geometry classes keep
// their state in these types; the shape codec, the GEOS bridge and the
// geometry mathematics work on them.
#pragma once

#include "arcobjects/geometryenums.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace aoengine::geom {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kHalfPi = 1.5707963267948966;

struct Vertex {
    double x = kNaN;
    double y = kNaN;
    double z = kNaN;
    double m = kNaN;
    int32_t id = 0;

    bool isEmpty() const { return std::isnan(x) || std::isnan(y); }
};

enum class CurveKind : uint8_t { Line = 0, CircularArc = 1, EllipticArc = 2, Bezier = 3 };

// What lies between two vertices.  Angles are radians, positive
// counter-clockwise.  A circular arc's from angle is measured from the x
// axis; an elliptic arc's angles are polar angles measured from its major
// axis, which points in the direction `rotation`.
struct Curve {
    CurveKind kind = CurveKind::Line;
    double cx = kNaN;
    double cy = kNaN;
    double semiMajor = 0.0;  // the radius of a circular arc
    double ratio = 1.0;      // minor / major, in (0, 1]
    double rotation = 0.0;
    double fromAngle = 0.0;
    double centralAngle = 0.0;
    bool isLine = false;  // a circular arc through collinear points
    // The curve description of a circular arc built through an interior point.
    int32_t descReserved = 0;
    int32_t descFlags = 0;
    double interiorX = kNaN;
    double interiorY = kNaN;
    // The inner control points of a Bezier curve.
    double c1x = kNaN, c1y = kNaN, c2x = kNaN, c2y = kNaN;

    bool isArc() const { return kind == CurveKind::CircularArc || kind == CurveKind::EllipticArc; }
};

struct Segment {
    Vertex from;
    Vertex to;
    Curve curve;
};

// The curves of a part's segments.  A straight segment, by far the most
// common, keeps no record: a line is its two vertices, and nothing reads
// the other values of a line's record (lines compare equal whatever they
// hold).  The list holds records only once a segment is curved, and then
// one for every segment, so that each curve is still found by its index;
// a curve comes back value for value, a line as a plain line.
class CurveList {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Curve;
        using difference_type = std::ptrdiff_t;
        using pointer = const Curve*;
        using reference = const Curve&;

        const_iterator(const CurveList* list, std::size_t at) : list_(list), at_(at) {}
        const Curve& operator*() const { return (*list_)[at_]; }
        const Curve* operator->() const { return &(*list_)[at_]; }
        const_iterator& operator++()
        {
            ++at_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }
        bool operator!=(const const_iterator& other) const { return at_ != other.at_; }

    private:
        const CurveList* list_;
        std::size_t at_;
    };

    CurveList() = default;
    CurveList(std::initializer_list<Curve> curves)
    {
        for (const Curve& c : curves)
            push_back(c);
    }

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const Curve& operator[](std::size_t i) const { return records_.empty() ? plainLine() : records_[i]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, count_); }
    // Whether curve i is a line, without the record of one made: readers
    // ask it of every segment.
    bool isLine(std::size_t i) const { return records_.empty() || records_[i].kind == CurveKind::Line; }
    // Whether a curve is other than a line.
    bool hasCurves() const;

    void set(std::size_t i, const Curve& c)
    {
        if (records_.empty() && isStraight(c))
            return;
        keepRecords();
        records_[i] = c;
    }
    void push_back(const Curve& c)
    {
        if (records_.empty() && isStraight(c)) {
            ++count_;
            return;
        }
        keepRecords();
        records_.push_back(c);
        ++count_;
    }
    // Whether every curve is a line (no records are kept).
    bool holdsLinesOnly() const { return records_.empty(); }
    // Appends a line to a list of lines alone (holdsLinesOnly).
    void appendToLines() { ++count_; }
    // Before the curve at `at`.
    void insert(std::size_t at, const Curve& c);
    void assign(std::size_t n, const Curve& c);
    // Curves first to last (not included) of another list.
    void assign(const CurveList& from, std::size_t first, std::size_t last);
    void clear()
    {
        count_ = 0;
        records_.clear();
    }
    // Changes every curve the same way (a rotation, a scaling).
    template <class Change>
    void changeEach(Change change)
    {
        if (records_.empty()) {
            Curve c = plainLine();
            change(c);
            if (isStraight(c))
                return;
            keepRecords();
        }
        for (Curve& c : records_)
            change(c);
    }

    static bool isStraight(const Curve& c) { return c.kind == CurveKind::Line; }

private:
    static const Curve& plainLine();
    // Gives every segment its record.
    void keepRecords()
    {
        if (records_.empty() && count_ > 0)
            records_.assign(count_, plainLine());
    }

    std::size_t count_ = 0;
    std::vector<Curve> records_;  // empty, or one for each curve
};

// A run of vertices with the curve between each pair: a path, a ring, the
// points of a multipoint or of a triangle strip, fan or list (these use
// only the vertices).
struct Part {
    std::vector<Vertex> vertices;
    CurveList curves;  // vertices.size() - 1 entries once there are two vertices

    std::size_t segmentCount() const { return vertices.size() < 2 ? 0 : vertices.size() - 1; }
    Segment segment(std::size_t i) const { return Segment{vertices[i], vertices[i + 1], curves[i]}; }
    void setSegment(std::size_t i, const Segment& s)
    {
        vertices[i] = s.from;
        vertices[i + 1] = s.to;
        curves.set(i, s.curve);
    }
    bool hasCurves() const { return curves.hasCurves(); }
    void clear()
    {
        vertices.clear();
        curves.clear();
    }
};

struct Normal {
    double x = 0.0, y = 0.0, z = 0.0;
};

struct TexturePoint {
    double s = 0.0, t = 0.0;
};

// One part of a multipatch.  For rings, ringType is the multipatch ring
// type; normals and texture points are empty or one per vertex.
struct Patch {
    esriGeometryType kind = esriGeometryRing;  // ring, strip, fan or triangles
    esriMultiPatchRingType ringType = esriMultiPatchUndefinedRing;
    Part part;
    std::vector<Normal> normals;
    std::vector<TexturePoint> texture;
    int32_t material = -1;
};

struct Material {
    uint32_t color = 0x00FFFFFF;  // 0x00BBGGRR
    double transparency = 0.0;    // 0 opaque .. 1 invisible
    bool textured = false;
    int32_t rows = 0;
    int32_t columns = 0;
    int32_t bytesPerPixel = 0;
    std::vector<uint8_t> pixels;  // rows * columns * bytesPerPixel, first row first
    std::string imagePath;        // where the texture came from, for messages
};

struct Box {
    double xmin = kNaN, ymin = kNaN, xmax = kNaN, ymax = kNaN;
    double zmin = kNaN, zmax = kNaN, mmin = kNaN, mmax = kNaN;

    bool isEmpty() const
    {
        return std::isnan(xmin) || std::isnan(ymin) || std::isnan(xmax) || std::isnan(ymax);
    }
    // Inline: every vertex of a shape passes through these.
    void add(double x, double y)
    {
        if (std::isnan(x) || std::isnan(y))
            return;
        widen(xmin, xmax, x);
        widen(ymin, ymax, y);
    }
    void addZ(double z) { widen(zmin, zmax, z); }
    void addM(double m) { widen(mmin, mmax, m); }
    void add(const Vertex& v)
    {
        if (v.isEmpty())
            return;
        add(v.x, v.y);
        addZ(v.z);
        addM(v.m);
    }
    void add(const Box& other);

private:
    static void widen(double& lo, double& hi, double v)
    {
        if (std::isnan(v))
            return;
        if (std::isnan(lo) || v < lo)
            lo = v;
        if (std::isnan(hi) || v > hi)
            hi = v;
    }
};

// A whole shape of any kind, as the codec stores it and as the relations
// and comparisons see it.
struct Shape {
    esriGeometryType type = esriGeometryNull;
    bool zAware = false;
    bool mAware = false;
    bool idAware = false;
    std::vector<Part> parts;     // one for points, multipoints, segments, paths, rings
    std::vector<Patch> patches;  // multipatches
    std::vector<Material> materials;
    Box box;  // envelopes

    bool isEmpty() const;
};

// Which vertex values a comparison looks at: Z, M and IDs only count
// where the shape is aware of them.
struct Awareness {
    bool z = true, m = true, id = true;
};

// Exact comparisons, NaN equal to NaN.
bool sameVertex(const Vertex& a, const Vertex& b, Awareness aware = {});
bool sameCurve(const Curve& a, const Curve& b);
bool samePart(const Part& a, const Part& b, Awareness aware = {});
bool sameShape(const Shape& a, const Shape& b);

}  // namespace aoengine::geom
