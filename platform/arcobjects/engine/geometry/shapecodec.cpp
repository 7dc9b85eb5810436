#include "arcobjects/engine/geometry/shapecodec.h"

#include "arcobjects/engine/geometry/geometrybase.h"
#include "arcobjects/engine/geometry/pointobject.h"
#include "arcobjects/engine/geometry/polycurveobjects.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace aoengine {

using namespace geom;

namespace {

constexpr uint8_t kMagic[3] = {'A', 'O', 'S'};
constexpr uint8_t kVersion = 1;
constexpr uint8_t kFlagZ = 1, kFlagM = 2, kFlagID = 4;
constexpr std::size_t kHeaderSize = 4 + 4 + 1 + 4 * 8;

class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}

    template <class T>
    void put(T value)
    {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        out_.insert(out_.end(), bytes, bytes + sizeof(T));
    }
    void count(std::size_t n) { put(static_cast<uint32_t>(n)); }
    void bytes(const std::vector<uint8_t>& b) { out_.insert(out_.end(), b.begin(), b.end()); }
    // Room for n bytes more, to be written in place.
    uint8_t* extend(std::size_t n)
    {
        const std::size_t at = out_.size();
        out_.resize(at + n);
        return out_.data() + at;
    }

private:
    std::vector<uint8_t>& out_;
};

// Writes into room a Writer made: a part's vertices go in one block.
class BlockWriter {
public:
    explicit BlockWriter(uint8_t* at) : at_(at) {}

    template <class T>
    void put(T value)
    {
        std::memcpy(at_, &value, sizeof(T));
        at_ += sizeof(T);
    }

private:
    uint8_t* at_;
};

// Writes into a buffer of a size known beforehand (the largest point), so
// that a point is encoded without growing a vector field by field.
class FixedWriter {
public:
    template <class T>
    void put(T value)
    {
        std::memcpy(bytes_ + size_, &value, sizeof(T));
        size_ += sizeof(T);
    }
    void count(std::size_t n) { put(static_cast<uint32_t>(n)); }
    void copyTo(std::vector<uint8_t>& out) const { out.assign(bytes_, bytes_ + size_); }

private:
    // The header, the counts of parts, vertices and curves, one vertex with
    // Z, M and ID.
    static constexpr std::size_t kLargestPoint = kHeaderSize + 3 * sizeof(uint32_t) + 4 * sizeof(double) + 4;
    uint8_t bytes_[kLargestPoint];
    std::size_t size_ = 0;
};

class Reader {
public:
    Reader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    template <class T>
    bool get(T& value)
    {
        if (size_ - pos_ < sizeof(T))
            return false;
        std::memcpy(&value, data_ + pos_, sizeof(T));
        pos_ += sizeof(T);
        return true;
    }
    // A count whose elements (each at least `unit` bytes) fit in what is left.
    bool count(std::size_t& n, std::size_t unit)
    {
        uint32_t value = 0;
        if (!get(value))
            return false;
        n = value;
        return unit == 0 || n <= (size_ - pos_) / unit;
    }
    bool take(void* out, std::size_t n)
    {
        if (size_ - pos_ < n)
            return false;
        std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    bool bytes(std::vector<uint8_t>& out, std::size_t n)
    {
        if (size_ - pos_ < n)
            return false;
        out.assign(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return true;
    }
    bool atEnd() const { return pos_ == size_; }
    // The next n bytes, passed over; null when fewer are left.
    const uint8_t* skip(std::size_t n)
    {
        if (size_ - pos_ < n)
            return nullptr;
        const uint8_t* at = data_ + pos_;
        pos_ += n;
        return at;
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

uint8_t flagsOf(const Shape& s)
{
    return static_cast<uint8_t>((s.zAware ? kFlagZ : 0) | (s.mAware ? kFlagM : 0) |
                                (s.idAware ? kFlagID : 0));
}

template <class W>
void writeVertex(W& w, const Vertex& v, uint8_t flags)
{
    w.put(v.x);
    w.put(v.y);
    if (flags & kFlagZ)
        w.put(v.z);
    if (flags & kFlagM)
        w.put(v.m);
    if (flags & kFlagID)
        w.put(v.id);
}

void writeCurve(Writer& w, const Curve& c)
{
    w.put(static_cast<uint8_t>(c.kind));
    switch (c.kind) {
    case CurveKind::CircularArc:
        for (double d : {c.cx, c.cy, c.semiMajor, c.fromAngle, c.centralAngle})
            w.put(d);
        w.put(static_cast<uint8_t>(c.isLine ? 1 : 0));
        w.put(c.descReserved);
        w.put(c.descFlags);
        w.put(c.interiorX);
        w.put(c.interiorY);
        break;
    case CurveKind::EllipticArc:
        for (double d : {c.cx, c.cy, c.semiMajor, c.ratio, c.rotation, c.fromAngle, c.centralAngle})
            w.put(d);
        break;
    case CurveKind::Bezier:
        for (double d : {c.c1x, c.c1y, c.c2x, c.c2y})
            w.put(d);
        break;
    case CurveKind::Line: break;
    }
}

std::size_t vertexSize(uint8_t flags);

void writePart(Writer& w, const Part& p, uint8_t flags)
{
    w.count(p.vertices.size());
    BlockWriter block(w.extend(p.vertices.size() * vertexSize(flags)));
    for (const Vertex& v : p.vertices)
        writeVertex(block, v, flags);
    // A straight part, the common one, has no curve to count or write.
    if (!p.hasCurves()) {
        w.count(0);
        return;
    }
    std::size_t curves = 0;
    for (const Curve& c : p.curves)
        if (c.kind != CurveKind::Line)
            ++curves;
    w.count(curves);
    for (std::size_t i = 0; i < p.curves.size(); ++i) {
        if (p.curves[i].kind == CurveKind::Line)
            continue;
        w.count(i);
        writeCurve(w, p.curves[i]);
    }
}

bool readCurve(Reader& r, Curve& c)
{
    uint8_t kind = 0;
    if (!r.get(kind))
        return false;
    c = Curve{};
    switch (kind) {
    case static_cast<uint8_t>(CurveKind::CircularArc): {
        c.kind = CurveKind::CircularArc;
        uint8_t isLine = 0;
        if (!r.get(c.cx) || !r.get(c.cy) || !r.get(c.semiMajor) || !r.get(c.fromAngle) ||
            !r.get(c.centralAngle) || !r.get(isLine) || !r.get(c.descReserved) || !r.get(c.descFlags) ||
            !r.get(c.interiorX) || !r.get(c.interiorY))
            return false;
        c.isLine = isLine != 0;
        return true;
    }
    case static_cast<uint8_t>(CurveKind::EllipticArc):
        c.kind = CurveKind::EllipticArc;
        return r.get(c.cx) && r.get(c.cy) && r.get(c.semiMajor) && r.get(c.ratio) && r.get(c.rotation) &&
               r.get(c.fromAngle) && r.get(c.centralAngle);
    case static_cast<uint8_t>(CurveKind::Bezier):
        c.kind = CurveKind::Bezier;
        return r.get(c.c1x) && r.get(c.c1y) && r.get(c.c2x) && r.get(c.c2y);
    default: return false;
    }
}

std::size_t vertexSize(uint8_t flags)
{
    return 16 + ((flags & kFlagZ) ? 8 : 0) + ((flags & kFlagM) ? 8 : 0) + ((flags & kFlagID) ? 4 : 0);
}

// One vertex of a part in the part's layout, its bytes known to be there:
// read without a test of what is left for every coordinate.  Answers
// where the next vertex starts.
template <bool Z, bool M, bool ID>
[[gnu::always_inline]] inline const uint8_t* readVertex(const uint8_t* at, Vertex& v)
{
    std::memcpy(&v.x, at, sizeof v.x);
    std::memcpy(&v.y, at + sizeof v.x, sizeof v.y);
    at += sizeof v.x + sizeof v.y;
    if constexpr (Z) {
        std::memcpy(&v.z, at, sizeof v.z);
        at += sizeof v.z;
    }
    if constexpr (M) {
        std::memcpy(&v.m, at, sizeof v.m);
        at += sizeof v.m;
    }
    if constexpr (ID) {
        std::memcpy(&v.id, at, sizeof v.id);
        at += sizeof v.id;
    }
    return at;
}

// Runs read.template operator()<Z, M, ID>() for the layout the flags name,
// so that what it reads is made for that layout alone.
template <class Read>
void inLayout(uint8_t flags, Read&& read)
{
    switch (flags & (kFlagZ | kFlagM | kFlagID)) {
    case 0: return read.template operator()<false, false, false>();
    case kFlagZ: return read.template operator()<true, false, false>();
    case kFlagM: return read.template operator()<false, true, false>();
    case kFlagZ | kFlagM: return read.template operator()<true, true, false>();
    case kFlagID: return read.template operator()<false, false, true>();
    case kFlagZ | kFlagID: return read.template operator()<true, false, true>();
    case kFlagM | kFlagID: return read.template operator()<false, true, true>();
    default: return read.template operator()<true, true, true>();
    }
}

// A part's n vertices, each written once by a loop made for the part's
// layout: a shape read decodes every vertex it has here.
template <bool Z, bool M, bool ID>
[[gnu::flatten]] void decodeVertices(const uint8_t* at, std::size_t n, std::vector<Vertex>& out)
{
    out.clear();
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        Vertex v;
        at = readVertex<Z, M, ID>(at, v);
        out.push_back(v);
    }
}

void decodePartVertices(const uint8_t* at, std::size_t n, std::vector<Vertex>& out, uint8_t flags)
{
    inLayout(flags, [&]<bool Z, bool M, bool ID>() { decodeVertices<Z, M, ID>(at, n, out); });
}

bool readPart(Reader& r, Part& p, uint8_t flags)
{
    std::size_t n = 0;
    if (!r.count(n, vertexSize(flags)))
        return false;
    const uint8_t* at = r.skip(n * vertexSize(flags));
    if (!at)
        return false;
    decodePartVertices(at, n, p.vertices, flags);
    p.curves.assign(p.segmentCount(), Curve{});
    std::size_t curves = 0;
    if (!r.count(curves, 5))
        return false;
    std::size_t last = 0;
    for (std::size_t k = 0; k < curves; ++k) {
        uint32_t index = 0;
        if (!r.get(index) || index >= p.curves.size() || (k > 0 && index <= last))
            return false;
        Curve curve;
        if (!readCurve(r, curve))
            return false;
        p.curves.set(index, curve);
        last = index;
    }
    return true;
}

void writeBody(Writer& w, const Shape& s, uint8_t flags)
{
    if (s.type == esriGeometryEnvelope) {
        const Box& b = s.box;
        for (double d : {b.xmin, b.ymin, b.xmax, b.ymax, b.zmin, b.zmax, b.mmin, b.mmax})
            w.put(d);
        return;
    }
    if (s.type == esriGeometryMultiPatch) {
        w.count(s.patches.size());
        for (const Patch& p : s.patches) {
            w.put(static_cast<int32_t>(p.kind));
            w.put(static_cast<int32_t>(p.ringType));
            w.put(p.material);
            writePart(w, p.part, flags);
            w.count(p.normals.size());
            for (const Normal& n : p.normals) {
                w.put(n.x);
                w.put(n.y);
                w.put(n.z);
            }
            w.count(p.texture.size());
            for (const TexturePoint& t : p.texture) {
                w.put(t.s);
                w.put(t.t);
            }
        }
        w.count(s.materials.size());
        for (const Material& m : s.materials) {
            w.put(m.color);
            w.put(m.transparency);
            w.put(static_cast<uint8_t>(m.textured ? 1 : 0));
            w.put(m.rows);
            w.put(m.columns);
            w.put(m.bytesPerPixel);
            w.count(m.pixels.size());
            w.bytes(m.pixels);
        }
        return;
    }
    w.count(s.parts.size());
    for (const Part& p : s.parts)
        writePart(w, p, flags);
}

bool validPatchKind(int32_t kind)
{
    return kind == esriGeometryRing || kind == esriGeometryTriangleStrip || kind == esriGeometryTriangleFan ||
           kind == esriGeometryTriangles;
}

bool validRingType(int32_t type)
{
    return type == esriMultiPatchUndefinedRing || type == esriMultiPatchOuterRing ||
           type == esriMultiPatchInnerRing || type == esriMultiPatchFirstRing || type == esriMultiPatchRing;
}

bool readBody(Reader& r, Shape& s, uint8_t flags)
{
    if (s.type == esriGeometryEnvelope) {
        Box& b = s.box;
        return r.get(b.xmin) && r.get(b.ymin) && r.get(b.xmax) && r.get(b.ymax) && r.get(b.zmin) &&
               r.get(b.zmax) && r.get(b.mmin) && r.get(b.mmax);
    }
    if (s.type == esriGeometryMultiPatch) {
        std::size_t n = 0;
        if (!r.count(n, 12 + 12))
            return false;
        s.patches.resize(n);
        for (Patch& p : s.patches) {
            int32_t kind = 0, ringType = 0;
            if (!r.get(kind) || !r.get(ringType) || !r.get(p.material) || !validPatchKind(kind) ||
                !validRingType(ringType))
                return false;
            p.kind = static_cast<esriGeometryType>(kind);
            p.ringType = static_cast<esriMultiPatchRingType>(ringType);
            if (!readPart(r, p.part, flags))
                return false;
            std::size_t normals = 0, texture = 0;
            if (!r.count(normals, 24))
                return false;
            p.normals.resize(normals);
            for (Normal& v : p.normals)
                if (!r.get(v.x) || !r.get(v.y) || !r.get(v.z))
                    return false;
            if (!r.count(texture, 16))
                return false;
            p.texture.resize(texture);
            for (TexturePoint& t : p.texture)
                if (!r.get(t.s) || !r.get(t.t))
                    return false;
        }
        std::size_t materials = 0;
        if (!r.count(materials, 4 + 8 + 1 + 12 + 4))
            return false;
        s.materials.resize(materials);
        for (Material& m : s.materials) {
            uint8_t textured = 0;
            std::size_t pixels = 0;
            if (!r.get(m.color) || !r.get(m.transparency) || !r.get(textured) || !r.get(m.rows) ||
                !r.get(m.columns) || !r.get(m.bytesPerPixel) || !r.count(pixels, 1) ||
                !r.bytes(m.pixels, pixels))
                return false;
            m.textured = textured != 0;
            if (m.textured && (m.rows < 0 || m.columns < 0 || m.bytesPerPixel < 1 || m.bytesPerPixel > 4 ||
                               static_cast<uint64_t>(m.rows) * static_cast<uint64_t>(m.columns) *
                                       static_cast<uint64_t>(m.bytesPerPixel) !=
                                   pixels))
                return false;
        }
        for (const Patch& p : s.patches)
            if (p.material < -1 || p.material >= static_cast<int32_t>(materials))
                return false;
        return true;
    }
    std::size_t n = 0;
    if (!r.count(n, 8))
        return false;
    s.parts.resize(n);
    for (Part& p : s.parts)
        if (!readPart(r, p, flags))
            return false;
    return true;
}

bool knownType(int32_t type)
{
    switch (type) {
    case esriGeometryPoint:
    case esriGeometryMultipoint:
    case esriGeometryPolyline:
    case esriGeometryPolygon:
    case esriGeometryEnvelope:
    case esriGeometryPath:
    case esriGeometryMultiPatch:
    case esriGeometryRing:
    case esriGeometryLine:
    case esriGeometryCircularArc:
    case esriGeometryBezier3Curve:
    case esriGeometryEllipticArc:
    case esriGeometryTriangleStrip:
    case esriGeometryTriangleFan:
    case esriGeometryTriangles: return true;
    default: return false;
    }
}

// The fixed header taken at once: every shape decoded and every envelope
// asked for starts here.
bool readHeader(Reader& r, int32_t& type, uint8_t& flags, double box[4])
{
    uint8_t header[kHeaderSize];
    if (!r.take(header, sizeof header))
        return false;
    if (header[0] != kMagic[0] || header[1] != kMagic[1] || header[2] != kMagic[2] || header[3] != kVersion)
        return false;
    std::memcpy(&type, header + 4, sizeof type);
    flags = header[8];
    if (!knownType(type) || (flags & ~(kFlagZ | kFlagM | kFlagID)))
        return false;
    std::memcpy(box, header + 9, 4 * sizeof(double));
    return true;
}

// The bytes a shape of parts takes encoded, curves counted at their
// largest; other shapes grow as they are written.
std::size_t encodedSizeHint(const Shape& s)
{
    constexpr std::size_t kCountSize = 4, kLargestCurve = 4 + 1 + 8 * 7 + 1 + 2 * 4 + 16;
    const std::size_t vertex = vertexSize(flagsOf(s));
    std::size_t size = kHeaderSize + kCountSize;
    for (const Part& p : s.parts) {
        size += 2 * kCountSize + p.vertices.size() * vertex;
        for (const Curve& c : p.curves)
            if (c.kind != CurveKind::Line)
                size += kLargestCurve;
    }
    return size;
}

HRESULT malformed()
{
    return failWith(E_INVALIDARG, u"The stored shape is malformed.", IGeometry::iid);
}

template <class W>
void writeHeader(W& w, esriGeometryType type, uint8_t flags, const Box& box)
{
    for (uint8_t b : kMagic)
        w.put(b);
    w.put(kVersion);
    w.put(static_cast<int32_t>(type));
    w.put(flags);
    for (double d : {box.xmin, box.ymin, box.xmax, box.ymax})
        w.put(d);
}

// A point as its shape model would be written (one part of one vertex and
// no curves), straight from its vertex.
void encodePointValue(const PointObject& point, std::vector<uint8_t>& out)
{
    const uint8_t flags = static_cast<uint8_t>((point.zAware() ? kFlagZ : 0) | (point.mAware() ? kFlagM : 0) |
                                               (point.idAware() ? kFlagID : 0));
    FixedWriter w;
    Box box;
    box.add(point.vertex());
    writeHeader(w, esriGeometryPoint, flags, box);
    w.count(1);
    w.count(1);
    writeVertex(w, point.vertex(), flags);
    w.count(0);
    w.copyTo(out);
}

// The x and y of a straight part's vertices added to a box, all that the
// header keeps of it, with the extents kept in registers.
void addStraightPartToPlaneBox(const Part& part, Box& box)
{
    double xmin = box.xmin, xmax = box.xmax, ymin = box.ymin, ymax = box.ymax;
    bool any = !box.isEmpty();
    for (const Vertex& v : part.vertices) {
        if (std::isnan(v.x) || std::isnan(v.y))
            continue;
        if (!any) {
            xmin = xmax = v.x;
            ymin = ymax = v.y;
            any = true;
            continue;
        }
        xmin = v.x < xmin ? v.x : xmin;
        xmax = v.x > xmax ? v.x : xmax;
        ymin = v.y < ymin ? v.y : ymin;
        ymax = v.y > ymax ? v.y : ymax;
    }
    if (any) {
        box.xmin = xmin;
        box.xmax = xmax;
        box.ymin = ymin;
        box.ymax = ymax;
    }
}

// The plane box of the vertices written, from infinite bounds that each
// vertex narrows; a vertex without x or y, which the box must leave out,
// is only noted, and the box is then taken again as the header takes it.
struct PlaneExtent {
    double xmin = std::numeric_limits<double>::infinity(), xmax = -xmin, ymin = xmin, ymax = xmax;
    bool missing = false;

    void add(const Vertex& v)
    {
        xmin = v.x < xmin ? v.x : xmin;
        xmax = v.x > xmax ? v.x : xmax;
        ymin = v.y < ymin ? v.y : ymin;
        ymax = v.y > ymax ? v.y : ymax;
        missing |= std::isnan(v.x) | std::isnan(v.y);
    }
    // Widens a box by these extents, the box's own bound kept where they
    // are equal, as adding the vertices one by one would.
    void widen(Box& box) const
    {
        if (!(xmin <= xmax))
            return;
        const bool empty = box.isEmpty();
        box.xmin = empty || xmin < box.xmin ? xmin : box.xmin;
        box.xmax = empty || xmax > box.xmax ? xmax : box.xmax;
        box.ymin = empty || ymin < box.ymin ? ymin : box.ymin;
        box.ymax = empty || ymax > box.ymax ? ymax : box.ymax;
    }
};

// A box already known: the vertices written need not be measured.
struct KnownExtent {
    void add(const Vertex&) {}
};

// A straight part's vertices written into their block, their plane box
// taken in the same pass unless it is known; the flags are fixed for the
// loop, and the extents kept in locals, which the bytes written cannot
// change.  A vertex's x and y, side by side, go in one copy.
template <uint8_t Flags, class Extent>
void writeStraightVertices(const std::vector<Vertex>& vertices, uint8_t* at, Extent& extent)
{
    static_assert(offsetof(Vertex, y) == offsetof(Vertex, x) + sizeof(double));
    Extent local = extent;
    for (const Vertex& v : vertices) {
        std::memcpy(at, reinterpret_cast<const uint8_t*>(&v) + offsetof(Vertex, x), 2 * sizeof(double));
        at += 2 * sizeof(double);
        if constexpr ((Flags & kFlagZ) != 0) {
            std::memcpy(at, &v.z, sizeof v.z);
            at += sizeof v.z;
        }
        if constexpr ((Flags & kFlagM) != 0) {
            std::memcpy(at, &v.m, sizeof v.m);
            at += sizeof v.m;
        }
        if constexpr ((Flags & kFlagID) != 0) {
            std::memcpy(at, &v.id, sizeof v.id);
            at += sizeof v.id;
        }
        local.add(v);
    }
    extent = local;
}

template <class Extent>
void writeStraightVertices(const std::vector<Vertex>& vertices, uint8_t flags, uint8_t* at, Extent& extent)
{
    switch (flags) {
    case 0: return writeStraightVertices<0>(vertices, at, extent);
    case kFlagZ: return writeStraightVertices<kFlagZ>(vertices, at, extent);
    case kFlagM: return writeStraightVertices<kFlagM>(vertices, at, extent);
    case kFlagZ | kFlagM: return writeStraightVertices<kFlagZ | kFlagM>(vertices, at, extent);
    case kFlagID: return writeStraightVertices<kFlagID>(vertices, at, extent);
    case kFlagZ | kFlagID: return writeStraightVertices<kFlagZ | kFlagID>(vertices, at, extent);
    case kFlagM | kFlagID: return writeStraightVertices<kFlagM | kFlagID>(vertices, at, extent);
    default: return writeStraightVertices<kFlagZ | kFlagM | kFlagID>(vertices, at, extent);
    }
}

// A polyline or polygon written from its parts where they are, as
// encodeShapeValue writes the shape value made of them.  The header, which
// holds the plane box, is written last: a straight part's box is taken as
// its vertices are written.
template <class Object>
void encodeMultiPartValue(Object& shape, std::vector<uint8_t>& out)
{
    const uint8_t flags = static_cast<uint8_t>((shape.zAware() ? kFlagZ : 0) | (shape.mAware() ? kFlagM : 0) |
                                               (shape.idAware() ? kFlagID : 0));
    const std::size_t count = shape.partCount();
    constexpr std::size_t kCountSize = 4, kLargestCurve = 4 + 1 + 8 * 7 + 1 + 2 * 4 + 16;
    std::size_t size = kHeaderSize + kCountSize;
    for (std::size_t i = 0; i < count; ++i) {
        const Part& p = shape.partAt(i);
        size += 2 * kCountSize + p.vertices.size() * vertexSize(flags);
        if (p.hasCurves())
            for (const Curve& c : p.curves)
                if (c.kind != CurveKind::Line)
                    size += kLargestCurve;
    }
    out.clear();
    out.reserve(size);
    out.resize(kHeaderSize);
    Writer w(out);
    w.count(count);
    // The box a row asked for when the shape was put, if nothing changed
    // since: its x and y are those the parts would give.
    const Box* known = shape.keptBox();
    Box box;
    for (std::size_t i = 0; i < count; ++i) {
        const Part& p = shape.partAt(i);
        if (p.hasCurves()) {
            if (!known)
                addPartToBox(p, box);
            writePart(w, p, flags);
            continue;
        }
        w.count(p.vertices.size());
        uint8_t* at = w.extend(p.vertices.size() * vertexSize(flags));
        if (known) {
            KnownExtent extent;
            writeStraightVertices(p.vertices, flags, at, extent);
            w.count(0);
            continue;
        }
        PlaneExtent extent;
        writeStraightVertices(p.vertices, flags, at, extent);
        w.count(0);
        if (extent.missing)
            addStraightPartToPlaneBox(p, box);
        else
            extent.widen(box);
    }
    BlockWriter header(out.data());
    writeHeader(header, shape.geometryType(), flags, known ? *known : box);
}

// A geometry of the class made from a decoded shape value, which it takes.
template <class Object>
HRESULT makeTakingShape(Shape&& shape, IGeometry** out)
{
    com::Ptr<Object> object = com::make<Object>();
    if (HRESULT hr = object->importShapeValue(std::move(shape)); FAILED(hr))
        return hr;
    return object->QueryInterface(IGeometry::iid, reinterpret_cast<void**>(out));
}

}  // namespace

void encodeShapeValue(const Shape& shape, std::vector<uint8_t>& out)
{
    out.clear();
    out.reserve(encodedSizeHint(shape));
    Writer w(out);
    const uint8_t flags = flagsOf(shape);
    writeHeader(w, shape.type, flags, shapeBox(shape));
    writeBody(w, shape, flags);
}

bool decodeShapeValue(const uint8_t* data, size_t size, Shape& shape)
{
    if (!data)
        return false;
    Reader r(data, size);
    int32_t type = 0;
    uint8_t flags = 0;
    double box[4];
    if (!readHeader(r, type, flags, box))
        return false;
    shape = Shape{};
    shape.type = static_cast<esriGeometryType>(type);
    shape.zAware = flags & kFlagZ;
    shape.mAware = flags & kFlagM;
    shape.idAware = flags & kFlagID;
    return readBody(r, shape, flags) && r.atEnd();
}

HRESULT encodeShape(IGeometry* geometry, std::vector<uint8_t>& out)
{
    if (!geometry)
        return E_POINTER;
    // Points, the shapes written most, skip the shape model; lines and
    // areas, the shapes of most vertices, skip the copy of their parts.
    // Their classes are told by type: a cast through their many interfaces
    // costs more than writing a small shape.
    const std::type_info& type = typeid(*geometry);
    com::Ptr<IEngineShape> engine;
    if (type == typeid(PointObject) || type == typeid(PolygonObject) || type == typeid(PolylineObject))
        engine = com::Ptr<IEngineShape>(geometry);
    if (engine) {
        if (type == typeid(PointObject))
            encodePointValue(static_cast<const PointObject&>(*engine), out);
        else if (type == typeid(PolygonObject))
            encodeMultiPartValue(static_cast<PolygonObject&>(*engine), out);
        else
            encodeMultiPartValue(static_cast<PolylineObject&>(*engine), out);
        return S_OK;
    }
    Shape shape;
    if (!exportShapeOf(geometry, shape))
        return failWith(E_INVALIDARG, u"The geometry is not one of the engine's geometries.", IGeometry::iid);
    encodeShapeValue(shape, out);
    return S_OK;
}

namespace {

// The vertex of a point of one vertex, the commonest shape read; false for
// every other value, which the general decoding takes (and judges).  Such a
// value has one layout, read in place: the header, a part count of 1, a
// vertex count of 1, the vertex and a curve count of 0, nothing after.
bool decodePointValue(const uint8_t* data, size_t size, Vertex& vertex, uint8_t& flags)
{
    constexpr std::size_t kCountSize = sizeof(uint32_t);
    if (!data || size < kHeaderSize)
        return false;
    flags = data[8];
    if ((flags & ~(kFlagZ | kFlagM | kFlagID)) || size != kHeaderSize + 3 * kCountSize + vertexSize(flags))
        return false;
    int32_t type = 0;
    uint32_t parts = 0, vertices = 0, curves = 0;
    std::memcpy(&type, data + 4, sizeof type);
    std::memcpy(&parts, data + kHeaderSize, kCountSize);
    std::memcpy(&vertices, data + kHeaderSize + kCountSize, kCountSize);
    std::memcpy(&curves, data + size - kCountSize, kCountSize);
    if (data[0] != kMagic[0] || data[1] != kMagic[1] || data[2] != kMagic[2] || data[3] != kVersion ||
        type != esriGeometryPoint || parts != 1 || vertices != 1 || curves != 0)
        return false;
    vertex = Vertex{};
    const uint8_t* at = data + kHeaderSize + 2 * kCountSize;
    inLayout(flags,
             [&]<bool Z, bool M, bool ID>() { (void)readVertex<Z, M, ID>(at, vertex); });  // the one vertex
    return true;
}

}  // namespace

HRESULT decodeShape(const uint8_t* data, size_t size, IGeometry** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    Vertex vertex;
    uint8_t flags = 0;
    if (decodePointValue(data, size, vertex, flags)) {
        com::Ptr<PointObject> point = com::make<PointObject>();
        point->takeVertex(vertex, flags & kFlagZ, flags & kFlagM, flags & kFlagID);
        return point->QueryInterface(IGeometry::iid, reinterpret_cast<void**>(out));
    }
    Shape shape;
    if (!decodeShapeValue(data, size, shape))
        return malformed();
    // Lines and areas, the shapes of most vertices, take the decoded parts.
    if (shape.type == esriGeometryPolygon)
        return makeTakingShape<PolygonObject>(std::move(shape), out);
    if (shape.type == esriGeometryPolyline)
        return makeTakingShape<PolylineObject>(std::move(shape), out);
    return createGeometry(shape, nullptr, out);
}

bool decodePointInto(const uint8_t* data, size_t size, PointObject& point)
{
    Vertex vertex;
    uint8_t flags = 0;
    if (!decodePointValue(data, size, vertex, flags))
        return false;
    point.takeVertex(vertex, flags & kFlagZ, flags & kFlagM, flags & kFlagID);
    return true;
}

HRESULT shapeEnvelope(const uint8_t* data, size_t size, double& xmin, double& ymin, double& xmax,
                      double& ymax)
{
    xmin = ymin = xmax = ymax = kNaN;
    if (!data || size < kHeaderSize)
        return malformed();
    Reader r(data, size);
    int32_t type = 0;
    uint8_t flags = 0;
    double box[4];
    if (!readHeader(r, type, flags, box))
        return malformed();
    xmin = box[0];
    ymin = box[1];
    xmax = box[2];
    ymax = box[3];
    return std::isnan(xmin) || std::isnan(ymin) || std::isnan(xmax) || std::isnan(ymax) ? S_FALSE : S_OK;
}

}  // namespace aoengine
