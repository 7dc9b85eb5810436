// Each ring is looked at from the middle of its box.  A ring that turns
// the same way about that point at every segment, and goes round it once,
// gives each segment a wedge of its own: no two of its segments meet but
// consecutive ones, at their joint.  Two rings are apart when the segments
// of one keep out of the other's box.  The signs of orientation are those
// of the sweep, trusted only outside a bound on their rounding error.
#include "arcobjects/engine/geometry/starrings.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace aoengine {

using namespace geom;

namespace {

// The bound of the rounding error of an orientation computed in doubles
// (Shewchuk's, for the determinant taken relative to the third point),
// four times over, as the sweep takes it.
constexpr double kRoundingBound = 4 * 3.3306690738754716e-16;
// Products below this lose precision to underflow, which the bound does
// not cover: orientations this small are not trusted.
constexpr double kLeastTrusted = 1e-290;
// Areas of more rings are left to the sweep: the look tries their pairs.
constexpr std::size_t kMostRings = 256;
// Segments tried against another ring's box, for each segment of the area,
// before the sweep is left to decide (a shell around many holes).
constexpr std::size_t kBoxTestsPerSegment = 4;

// Whether the closed ring turns one way about (cx, cy) at every segment,
// clear of rounding, and goes round it once: the ray from the point along
// +x is crossed once, counted where the ring passes from below it to on or
// above it (turning left) or the other way (turning right).
bool goesRoundOnce(const std::vector<Vertex>& v, double cx, double cy)
{
    double px = v[0].x - cx, py = v[0].y - cy;
    const double qx1 = v[1].x - cx, qy1 = v[1].y - cy;
    const double sign = px * qy1 - py * qx1 > 0.0 ? 1.0 : -1.0;
    std::size_t up = 0, down = 0;
    for (std::size_t i = 1; i < v.size(); ++i) {
        const double qx = v[i].x - cx, qy = v[i].y - cy;
        const double left = px * qy, right = py * qx;
        const double size = std::fabs(left) + std::fabs(right);
        if (!(sign * (left - right) > kRoundingBound * size) || !(size >= kLeastTrusted))
            return false;
        up += static_cast<std::size_t>((py < 0.0) & (qy >= 0.0));
        down += static_cast<std::size_t>((py >= 0.0) & (qy < 0.0));
        px = qx;
        py = qy;
    }
    return (sign > 0.0 ? up : down) == 1;
}

// Where a point lies beside a box: a bit for each side it is beyond.
unsigned sidesBeyond(const Vertex& p, const Box& b)
{
    return static_cast<unsigned>(p.x < b.xmin) | static_cast<unsigned>(p.x > b.xmax) << 1 |
           static_cast<unsigned>(p.y < b.ymin) << 2 | static_cast<unsigned>(p.y > b.ymax) << 3;
}

// Whether every segment of the ring has its box out of `b`, both its ends
// beyond one side, as the sweep would pass the pairs over; `tried` counts
// the segments looked at.
bool keepsOutOf(const std::vector<Vertex>& v, const Box& b, std::size_t& tried)
{
    unsigned before = sidesBeyond(v[0], b);
    for (std::size_t i = 1; i < v.size(); ++i) {
        const unsigned now = sidesBeyond(v[i], b);
        if ((before & now) == 0) {
            tried += i;
            return false;
        }
        before = now;
    }
    tried += v.size() - 1;
    return true;
}

bool boxesMeet(const Box& a, const Box& b)
{
    return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

}  // namespace

bool ringsPlainlyApart(std::span<const Part* const> rings, std::span<const RingExtent> extents)
{
    const std::size_t n = rings.size();
    if (n == 0 || n > kMostRings || extents.size() != n)
        return false;
    std::size_t segments = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Part& p = *rings[i];
        const std::vector<Vertex>& v = p.vertices;
        const Box& box = extents[i].box;
        if (p.hasCurves() || v.size() < 4 || v.front().x != v.back().x || v.front().y != v.back().y ||
            !goesRoundOnce(v, 0.5 * (box.xmin + box.xmax), 0.5 * (box.ymin + box.ymax)))
            return false;
        segments += v.size() - 1;
    }
    const std::size_t budget = kBoxTestsPerSegment * segments;
    std::size_t tried = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            const Box& a = extents[i].box;
            const Box& b = extents[j].box;
            if (!boxesMeet(a, b))
                continue;
            if (!keepsOutOf(rings[i]->vertices, b, tried) && !keepsOutOf(rings[j]->vertices, a, tried))
                return false;
            if (tried > budget)
                return false;
        }
    return true;
}

}  // namespace aoengine
