#include "arcobjects/engine/geometry/partmath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>

namespace aoengine::geom {

double partLength(const Part& part)
{
    double total = 0.0;
    for (std::size_t i = 0; i < part.segmentCount(); ++i)
        total += segmentLength(part.segment(i));
    return total;
}

namespace {

// One bound of a box widened by the least or greatest of some values, the
// box's own kept where they are equal, as adding the values one by one
// would; none when `lo` is above `hi`.
void widenBound(double& boxLo, double& boxHi, double lo, double hi)
{
    if (!(lo <= hi))
        return;
    boxLo = std::isnan(boxLo) || lo < boxLo ? lo : boxLo;
    boxHi = std::isnan(boxHi) || hi > boxHi ? hi : boxHi;
}

// Two coordinates of a vertex side by side, x and y or z and m: the bounds
// are narrowed two at a time, each lane as the one-at-a-time test would.
using Pair = double __attribute__((vector_size(2 * sizeof(double))));
using PairMask = decltype(Pair{} != Pair{});
static_assert(offsetof(Vertex, y) == offsetof(Vertex, x) + sizeof(double) &&
              offsetof(Vertex, m) == offsetof(Vertex, z) + sizeof(double));

Pair pairAt(const Vertex& v, std::size_t offset)
{
    Pair pair;
    std::memcpy(&pair, reinterpret_cast<const unsigned char*>(&v) + offset, sizeof pair);
    return pair;
}

// The box of vertices that all have x and y, kept in registers from
// infinite bounds that each value narrows (a missing Z or M leaves its
// bounds as they are); false when some vertex lacks x or y, which the box
// must leave out as a whole.
bool addPointsToBox(const std::vector<Vertex>& vertices, Box& box)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    Pair lowXY = {kInf, kInf}, highXY = {-kInf, -kInf}, lowZM = lowXY, highZM = highXY;
    PairMask missing = {0, 0};
    for (const Vertex& v : vertices) {
        const Pair xy = pairAt(v, offsetof(Vertex, x)), zm = pairAt(v, offsetof(Vertex, z));
        lowXY = xy < lowXY ? xy : lowXY;
        highXY = xy > highXY ? xy : highXY;
        lowZM = zm < lowZM ? zm : lowZM;
        highZM = zm > highZM ? zm : highZM;
        missing |= xy != xy;
    }
    if (missing[0] != 0 || missing[1] != 0)
        return false;
    widenBound(box.xmin, box.xmax, lowXY[0], highXY[0]);
    widenBound(box.ymin, box.ymax, lowXY[1], highXY[1]);
    widenBound(box.zmin, box.zmax, lowZM[0], highZM[0]);
    widenBound(box.mmin, box.mmax, lowZM[1], highZM[1]);
    return true;
}

}  // namespace

void addPartToBox(const Part& part, Box& box)
{
    // Straight segments reach no further than their ends: the vertices
    // alone give their box.
    if (part.vertices.size() == 1 || !part.hasCurves()) {
        if (addPointsToBox(part.vertices, box))
            return;
        // Widened as a local, which the loop need not write back with
        // every vertex.
        Box widened = box;
        for (const Vertex& v : part.vertices)
            widened.add(v);
        box = widened;
        return;
    }
    for (std::size_t i = 0; i < part.segmentCount(); ++i)
        addSegmentToBox(part.segment(i), box);
}

double ringSignedArea(const Part& part)
{
    double area = 0.0;
    const std::vector<Vertex>& v = part.vertices;
    // A straight segment's term, as segmentAreaTerm gives it, without the
    // segment copied out; a straight ring is its vertices alone.
    const auto straightTerm = [&v](std::size_t i) {
        return 0.5 * (v[i].x * v[i + 1].y - v[i + 1].x * v[i].y);
    };
    if (!part.hasCurves()) {
        for (std::size_t i = 0; i < part.segmentCount(); ++i)
            area += straightTerm(i);
    } else {
        for (std::size_t i = 0; i < part.segmentCount(); ++i) {
            const Curve& c = part.curves[i];
            if (c.kind == CurveKind::Line || (c.kind == CurveKind::CircularArc && c.isLine))
                area += straightTerm(i);
            else
                area += segmentAreaTerm(part.segment(i));
        }
    }
    // An open ring is measured as if closed by a straight line.
    if (part.vertices.size() > 2 && !isPartClosed(part)) {
        Segment closing;
        makeLine(closing, part.vertices.back(), part.vertices.front());
        area += segmentAreaTerm(closing);
    }
    return area;
}

void reversePart(Part& part)
{
    const std::size_t n = part.segmentCount();
    std::vector<Segment> segments;
    segments.reserve(n);
    for (std::size_t i = n; i-- > 0;) {
        Segment s = part.segment(i);
        reverseSegment(s);
        segments.push_back(s);
    }
    if (n == 0)
        return;
    for (std::size_t i = 0; i < n; ++i)
        part.setSegment(i, segments[i]);
}

bool appendSegment(Part& part, const Segment& segment, bool join)
{
    if (part.vertices.empty()) {
        part.vertices.push_back(segment.from);
        part.vertices.push_back(segment.to);
        part.curves.push_back(segment.curve);
        return true;
    }
    const Vertex& end = part.vertices.back();
    if (!coincident(end, segment.from)) {
        if (!join)
            return false;
        part.vertices.push_back(segment.from);
        part.curves.push_back(Curve{});
    }
    part.vertices.push_back(segment.to);
    part.curves.push_back(segment.curve);
    return true;
}

std::vector<Vertex> densifyPart(const Part& part, double maxDeviation)
{
    // A line segment adds its end point only.
    if (!part.hasCurves())
        return part.vertices;
    std::vector<Vertex> points;
    if (part.vertices.empty())
        return points;
    points.push_back(part.vertices.front());
    for (std::size_t i = 0; i < part.segmentCount(); ++i)
        densifySegment(part.segment(i), maxDeviation, points);
    return points;
}

Vertex pointAlongPart(const Part& part, double distance, esriSegmentExtension extension)
{
    const std::size_t n = part.segmentCount();
    if (n == 0)
        return part.vertices.empty() ? Vertex{} : part.vertices.front();
    if (std::isnan(distance))
        return Vertex{};
    const double total = partLength(part);
    auto extend = [&](const Segment& s, bool atTo, double beyond) {
        double dx, dy;
        segmentTangent(s, atTo, dx, dy);
        Vertex v = atTo ? s.to : s.from;
        const double sign = atTo ? 1.0 : -1.0;
        v.x += dx * beyond * sign;
        v.y += dy * beyond * sign;
        return v;
    };
    if (distance < 0.0) {
        if (extension & esriExtendTangentAtFrom)
            return extend(part.segment(0), false, -distance);
        return part.vertices.front();
    }
    if (distance > total) {
        if (extension & esriExtendTangentAtTo)
            return extend(part.segment(n - 1), true, distance - total);
        return part.vertices.back();
    }
    double walked = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Segment s = part.segment(i);
        const double length = segmentLength(s);
        if (distance <= walked + length || i + 1 == n)
            return pointAtDistance(s, distance - walked);
        walked += length;
    }
    return part.vertices.back();
}

bool isPartClosed(const Part& part)
{
    if (part.vertices.size() < 2)
        return false;
    const Vertex& a = part.vertices.front();
    const Vertex& b = part.vertices.back();
    return a.x == b.x && a.y == b.y;
}

namespace {

// Whether a squared distance is beyond `distance` by far more than the
// rounding of either: hypot is asked only where it could decide, and the
// answers are those of hypot alone.
bool clearlyFarther(double squared, double distance)
{
    constexpr double kMargin = 1.0 + 1e-9;
    return std::isfinite(squared) && squared > distance * distance * kMargin;
}

bool clearlyNearer(double squared, double distance)
{
    constexpr double kMargin = 1.0 - 1e-9;
    return squared < distance * distance * kMargin;
}

}  // namespace

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// Whether two points of the chain, with its first point, span a triangle
// that no strip of half-width `tolerance` through the first point can hold:
// then some point lies off any line through it by more than the tolerance
// and the rounding of the test below, which is then sure to answer false.
bool clearlyOffEveryLine(const std::vector<Vertex>& points, double tolerance)
{
    const Vertex& a = points.front();
    const Vertex& p = points[points.size() / 3];
    const Vertex& q = points[2 * points.size() / 3];
    const double px = p.x - a.x, py = p.y - a.y, qx = q.x - a.x, qy = q.y - a.y;
    // |cross| <= (|P| + |Q|) * (the larger distance of p and q from the line).
    const double cross = std::fabs(px * qy - qx * py);
    const double rounding = 8 * kEpsilon * (std::fabs(px * qy) + std::fabs(qx * py));
    const double reach = (std::fabs(px) + std::fabs(py) + std::fabs(qx) + std::fabs(qy)) * (1 + 4 * kEpsilon);
    return cross - rounding > reach * (tolerance + 8 * kEpsilon * reach);
}

}  // namespace

bool isChainCollinear(const std::vector<Vertex>& points)
{
    if (points.size() < 3)
        return true;
    Box box;
    for (const Vertex& p : points)
        box.add(p.x, p.y);
    return isChainCollinear(points, box);
}

bool isChainCollinear(const std::vector<Vertex>& points, const Box& box)
{
    if (points.size() < 3)
        return true;
    const double scale =
        std::max({1.0, std::fabs(box.xmin), std::fabs(box.xmax), std::fabs(box.ymin), std::fabs(box.ymax)});
    const double tolerance = 1e-12 * scale;
    // Most chains asked about are rings that enclose something.
    if (clearlyOffEveryLine(points, tolerance))
        return false;
    const Vertex& a = points.front();
    std::size_t far = 0;
    double farthest = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double ex = points[i].x - a.x, ey = points[i].y - a.y;
        if (clearlyNearer(ex * ex + ey * ey, farthest))
            continue;
        const double d = std::hypot(ex, ey);
        if (d > farthest) {
            farthest = d;
            far = i;
        }
    }
    if (!(farthest > 0.0))
        return true;
    const double dx = (points[far].x - a.x) / farthest, dy = (points[far].y - a.y) / farthest;
    for (const Vertex& p : points)
        if (std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) > tolerance)
            return false;
    return true;
}

bool isRingDegenerate(const Part& part)
{
    // Straight rings are their vertices: nothing to densify.
    if (!part.hasCurves()) {
        const bool empty = std::all_of(part.vertices.begin(), part.vertices.end(),
                                       [](const Vertex& v) { return v.isEmpty(); });
        return empty || isChainCollinear(part.vertices);
    }
    Box box;
    addPartToBox(part, box);
    if (box.isEmpty())
        return true;
    return isChainCollinear(densifyPart(part, relationDeviation(box) * 1e4));
}

void closePart(Part& part)
{
    if (part.vertices.size() < 2 || isPartClosed(part))
        return;
    if (coincident(part.vertices.front(), part.vertices.back())) {
        part.vertices.back().x = part.vertices.front().x;
        part.vertices.back().y = part.vertices.front().y;
        return;
    }
    part.vertices.push_back(part.vertices.front());
    part.curves.push_back(Curve{});
}

void moveVertex(Part& part, std::size_t index, const Vertex& v)
{
    if (index >= part.vertices.size())
        return;
    if (index > 0) {
        Segment s = part.segment(index - 1);
        setSegmentEnd(s, true, v);
        part.setSegment(index - 1, s);
    }
    if (index < part.segmentCount()) {
        Segment s = part.segment(index);
        setSegmentEnd(s, false, v);
        part.setSegment(index, s);
    }
    part.vertices[index] = v;
}

void insertVertex(Part& part, std::size_t index, const Vertex& v)
{
    const std::size_t n = part.vertices.size();
    if (index > n)
        index = n;
    part.vertices.insert(part.vertices.begin() + static_cast<std::ptrdiff_t>(index), v);
    if (n == 0)
        return;
    if (index == 0 || index == n) {
        part.curves.insert(index == 0 ? 0 : part.curves.size(), Curve{});
        return;
    }
    part.curves.set(index - 1, Curve{});
    part.curves.insert(index, Curve{});
}

void removeVertices(Part& part, std::size_t index, std::size_t count)
{
    const std::size_t n = part.vertices.size();
    if (index >= n || count == 0)
        return;
    count = std::min(count, n - index);
    Part kept;
    std::vector<std::size_t> origin;
    for (std::size_t i = 0; i < n; ++i) {
        if (i >= index && i < index + count)
            continue;
        kept.vertices.push_back(part.vertices[i]);
        origin.push_back(i);
    }
    for (std::size_t j = 0; j + 1 < origin.size(); ++j)
        kept.curves.push_back(origin[j + 1] == origin[j] + 1 ? part.curves[origin[j]] : Curve{});
    part = std::move(kept);
}

double relationDeviation(const Box& box)
{
    if (box.isEmpty())
        return 1e-9;
    const double size = std::max({box.xmax - box.xmin, box.ymax - box.ymin, std::fabs(box.xmin),
                                  std::fabs(box.ymin), std::fabs(box.xmax), std::fabs(box.ymax)});
    return std::max(size, 1e-6) * 1e-8;
}

bool pointInRing(const std::vector<Vertex>& ring, double x, double y)
{
    bool inside = false;
    const std::size_t n = ring.size();
    if (n < 3)
        return false;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vertex& a = ring[i];
        const Vertex& b = ring[j];
        if ((a.y > y) != (b.y > y)) {
            const double xCross = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x < xCross)
                inside = !inside;
        }
    }
    return inside || distanceToChain(ring, x, y) == 0.0;
}

double distanceToChain(const std::vector<Vertex>& chain, double x, double y)
{
    double best = std::numeric_limits<double>::infinity();
    if (chain.size() == 1)
        return std::hypot(chain[0].x - x, chain[0].y - y);
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const Vertex& a = chain[i - 1];
        const Vertex& b = chain[i];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len2 = dx * dx + dy * dy;
        double t = len2 > 0.0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const double ex = a.x + t * dx - x, ey = a.y + t * dy - y;
        if (clearlyFarther(ex * ex + ey * ey, best))
            continue;
        best = std::min(best, std::hypot(ex, ey));
    }
    return best;
}

namespace {

double chainArea(const std::vector<Vertex>& ring)
{
    double area = 0.0;
    for (std::size_t i = 1; i < ring.size(); ++i)
        area += ring[i - 1].x * ring[i].y - ring[i].x * ring[i - 1].y;
    return 0.5 * area;
}

// How far outside [lo, hi] v lies (0 inside), less what the rounding of a
// point computed on a segment between lo and hi could move it.  Inline:
// the nesting asks it of every piece of a ring around another.
[[gnu::always_inline]] inline double gapBeyond(double v, double lo, double hi)
{
    const double gap = std::max(std::max(0.0, lo - v), v - hi);
    return gap - 8 * kEpsilon * (std::fabs(lo) + std::fabs(hi) + std::fabs(v));
}

// Whether the piece from a to b comes within `distance` of (x, y): a piece
// whose box keeps clearly farther away is passed over without its nearest
// point.  Inline: the nesting asks it of every piece near a point.
[[gnu::always_inline]] inline bool pieceComesWithin(const Vertex& a, const Vertex& b, double x, double y,
                                                    double distance)
{
    if (gapBeyond(x, std::min(a.x, b.x), std::max(a.x, b.x)) > distance ||
        gapBeyond(y, std::min(a.y, b.y), std::max(a.y, b.y)) > distance)
        return false;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * dx - x, ey = a.y + t * dy - y;
    return std::hypot(ex, ey) <= distance;
}

// Whether distanceToChain(chain, x, y) is at most `distance`: pieces whose
// box keeps clearly farther away are passed over without their nearest
// point, which is made only for the pieces that could decide.
bool chainComesWithin(const std::vector<Vertex>& chain, double x, double y, double distance)
{
    if (chain.size() == 1)
        return std::hypot(chain[0].x - x, chain[0].y - y) <= distance;
    for (std::size_t i = 1; i < chain.size(); ++i)
        if (pieceComesWithin(chain[i - 1], chain[i], x, y, distance))
            return true;
    return false;
}

// Whether a point is inside a ring, as pointInRing answers, when it does
// not come within `distance` of the ring, as chainComesWithin measures;
// nothing when it does.  One pass over the ring's pieces makes both
// answers.
std::optional<bool> insideUnlessNear(const std::vector<Vertex>& ring, const Box& box, double x, double y,
                                     double distance)
{
    const std::size_t n = ring.size();
    if (n == 1)
        return chainComesWithin(ring, x, y, distance) ? std::nullopt : std::optional<bool>(false);
    bool inside = false;
    // The crossing of the piece from the last point back to the first.
    const auto crosses = [x, y](const Vertex& a, const Vertex& b) {
        if ((a.y > y) == (b.y > y))
            return false;
        return x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
    };
    if (n >= 3 && crosses(ring[0], ring[n - 1]))
        inside = !inside;
    // A piece whose y is beyond `far` of the point's is far by gapBeyond's
    // measure too: its rounding allowance is at most `allowance` for any
    // piece of the ring, and twice the sum leaves room for the rounding of
    // both tests.  Only the other pieces are measured.
    const double reach = std::max(std::fabs(box.ymin), std::fabs(box.ymax));
    const double allowance = 8 * kEpsilon * (2 * reach + std::fabs(y));
    const double far = 2 * (distance + allowance);
    for (std::size_t i = 1; i < n; ++i) {
        const Vertex& a = ring[i - 1];
        const Vertex& b = ring[i];
        if (n >= 3 && crosses(b, a))
            inside = !inside;
        if (std::min(a.y, b.y) - y > far || y - std::max(a.y, b.y) > far)
            continue;
        if (pieceComesWithin(a, b, x, y, distance))
            return std::nullopt;
    }
    if (n < 3)
        return false;  // no ring: nothing is inside it
    return inside || distanceToChain(ring, x, y) == 0.0;
}

// Whether ring `inner` lies inside ring `outer`: decided by a point of
// the inner ring that is not on the outer ring's boundary.
bool ringInsideRing(const std::vector<Vertex>& inner, const RingExtent& outer)
{
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const Vertex& a = inner[i];
        const Vertex& b = inner[(i + 1) % inner.size()];
        for (const Vertex& p : {a, Vertex{0.5 * (a.x + b.x), 0.5 * (a.y + b.y)}}) {
            const std::optional<bool> inside =
                insideUnlessNear(*outer.points, outer.box, p.x, p.y, ringNearness(p.x, p.y));
            if (inside)
                return *inside;
        }
    }
    return false;  // the same ring twice: neither contains the other
}

}  // namespace

RingExtent ringExtentOf(const std::vector<Vertex>& points)
{
    RingExtent extent;
    extent.points = &points;
    extent.area = std::fabs(chainArea(points));
    for (const Vertex& v : points)
        extent.box.add(v.x, v.y);
    return extent;
}

std::vector<RingNesting> nestRings(const std::vector<std::vector<Vertex>>& rings)
{
    std::vector<RingExtent> extents;
    extents.reserve(rings.size());
    for (const std::vector<Vertex>& ring : rings)
        extents.push_back(ringExtentOf(ring));
    return nestRings(extents);
}

std::vector<RingNesting> nestRings(std::span<const RingExtent> rings)
{
    return nestRingsBy(
        rings, [rings](std::size_t i, std::size_t j) { return ringInsideRing(*rings[i].points, rings[j]); });
}

double ringNearness(double x, double y)
{
    constexpr double kScale = 1e-12;
    return kScale * std::max({1.0, std::fabs(x), std::fabs(y)});
}

}  // namespace aoengine::geom
