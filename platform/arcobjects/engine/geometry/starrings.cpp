// Each ring is looked at from the middle of its box.  A ring that turns
// the same way about that point at every segment, and goes round it once,
// gives each segment a wedge of its own: no two of its segments meet but
// consecutive ones, at their joint.  Two rings are apart when the segments
// of one keep out of the other's box, and then the first vertex of a ring
// in the box of another is inside it when the ray from it along +x crosses
// the other an odd number of times: a crossing segment, clear of the box,
// lies wholly to the right of it.  The signs of orientation are those of
// the sweep, trusted only outside a bound on their rounding error.
#include "arcobjects/engine/geometry/starrings.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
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
// How far beyond the nesting's nearness a ring's box is widened, in units
// of rounding of the area's largest coordinate: room for the rounding of
// the nesting's own measures of distance and crossings.
constexpr double kRoundingsOfRoom = 64 * std::numeric_limits<double>::epsilon();
// Areas of more rings are left to the sweep: the look tries their pairs.
constexpr std::size_t kMostRings = 256;
// Segments tried against another ring's box, for each segment of the area,
// before the sweep is left to decide (a shell around many holes).
constexpr std::size_t kBoxTestsPerSegment = 4;

// Whether the closed ring turns one way about (cx, cy) at every segment,
// clear of rounding, and goes round it once: the line through the point
// along x is crossed twice, counted where the ring passes from below it
// to on or above it and back (a turn of less than a half at each segment
// cannot pass over either half of the line).
bool goesRoundOnce(const std::vector<Vertex>& v, double cx, double cy)
{
    double px = v[0].x - cx, py = v[0].y - cy;
    const double sign = px * (v[1].y - cy) - py * (v[1].x - cx) > 0.0 ? 1.0 : -1.0;
    bool below = py < 0.0;
    std::size_t crossings = 0;
    for (std::size_t i = 1; i < v.size(); ++i) {
        const double qx = v[i].x - cx, qy = v[i].y - cy;
        const double left = px * qy, right = py * qx;
        // Clear of rounding, and of underflow: the orientation is no larger
        // than the sum of the products.
        const double bound = kRoundingBound * (std::fabs(left) + std::fabs(right)) + kLeastTrusted;
        if (!(sign * (left - right) > bound))
            return false;
        const bool nowBelow = qy < 0.0;
        crossings += static_cast<std::size_t>(nowBelow != below);
        below = nowBelow;
        px = qx;
        py = qy;
    }
    return crossings == 2;
}

// The first vertex of a ring whose box lies in the box of the ring passed
// over, and whether the ray from it along +x has crossed that ring an odd
// number of times.
struct Probe {
    double x, y;
    std::size_t ring;
    bool inside = false;
};

// Whether every segment of the ring keeps its box out of `b`, both its ends
// beyond one side, with the crossings of the probes' rays counted as it
// goes; `tried` counts the segments looked at.  A probe lies in `b`: a
// segment from above it to below it, out of `b`, is wholly to its left or
// wholly to its right, told by either end.
bool keepsOutOf(const std::vector<Vertex>& v, const Box& b, std::span<Probe> probes, std::size_t& tried)
{
    // The sides tried in turn: a ring round the box passes it on one side
    // for many segments.
    for (std::size_t i = 1; i < v.size(); ++i) {
        const Vertex& from = v[i - 1];
        const Vertex& to = v[i];
        if (std::max(from.x, to.x) < b.xmin || std::min(from.x, to.x) > b.xmax ||
            std::max(from.y, to.y) < b.ymin || std::min(from.y, to.y) > b.ymax)
            continue;
        tried += i;
        return false;
    }
    for (Probe& p : probes) {
        bool above = v[0].y > p.y, inside = false;
        for (std::size_t i = 1; i < v.size(); ++i) {
            const bool nowAbove = v[i].y > p.y;
            if (nowAbove != above)
                inside ^= v[i].x > p.x;
            above = nowAbove;
        }
        p.inside = inside;
    }
    tried += (1 + probes.size()) * (v.size() - 1);
    return true;
}

bool boxesMeet(const Box& a, const Box& b)
{
    return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

bool boxWithin(const Box& inner, const Box& outer)
{
    return !(inner.xmin < outer.xmin || inner.xmax > outer.xmax || inner.ymin < outer.ymin ||
             inner.ymax > outer.ymax);
}

void widen(Box& box, const Box& other)
{
    box.xmin = std::min(box.xmin, other.xmin);
    box.xmax = std::max(box.xmax, other.xmax);
    box.ymin = std::min(box.ymin, other.ymin);
    box.ymax = std::max(box.ymax, other.ymax);
}

// What the look keeps of the rings: each one's box widened by more than
// the nesting's nearness of its first vertex, and whether ring i lies
// inside ring j where that was measured.
class Look {
public:
    Look(std::span<const Part* const> rings, std::span<const RingExtent> extents, std::size_t budget)
        : rings_(rings), extents_(extents), budget_(budget), inside_(rings.size() * rings.size(), 0)
    {
        double largest = 0.0;
        for (const RingExtent& e : extents)
            largest = std::max({largest, std::fabs(e.box.xmin), std::fabs(e.box.xmax), std::fabs(e.box.ymin),
                                std::fabs(e.box.ymax)});
        widened_.reserve(rings.size());
        for (std::size_t i = 0; i < rings.size(); ++i) {
            const Vertex& first = rings[i]->vertices.front();
            const double room = 2 * ringNearness(first.x, first.y) + kRoundingsOfRoom * largest;
            Box box = extents[i].box;
            box.xmin -= room;
            box.xmax += room;
            box.ymin -= room;
            box.ymax += room;
            widened_.push_back(box);
        }
    }

    // Whether ring j keeps out of the widened boxes of the rings in
    // `others`, measuring the nesting of those in its box.
    bool keepsOut(std::size_t j, std::span<const std::size_t> others)
    {
        if (others.empty())
            return true;
        Box box = widened_[others[0]];
        probes_.clear();
        for (std::size_t i : others) {
            widen(box, widened_[i]);
            if (boxWithin(extents_[i].box, extents_[j].box)) {
                const Vertex& first = rings_[i]->vertices.front();
                probes_.push_back(Probe{first.x, first.y, i});
            }
        }
        if (tried_ > budget_ || !keepsOutOf(rings_[j]->vertices, box, probes_, tried_))
            return false;
        for (const Probe& p : probes_)
            inside_[p.ring * rings_.size() + j] = p.inside ? 1 : 0;
        return true;
    }

    bool inside(std::size_t i, std::size_t j) const { return inside_[i * rings_.size() + j] != 0; }

private:
    std::span<const Part* const> rings_;
    std::span<const RingExtent> extents_;
    std::size_t budget_, tried_ = 0;
    std::vector<Box> widened_;
    std::vector<uint8_t> inside_;
    std::vector<Probe> probes_;
};

}  // namespace

bool ringsPlainlyApart(std::span<const Part* const> rings, std::span<const RingExtent> extents,
                       std::vector<RingNesting>& nesting)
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
    Look look(rings, extents, kBoxTestsPerSegment * segments);
    // Each ring tried against all the rings its box meets at once; a pair
    // that neither settles so is tried alone.
    std::vector<uint8_t> settled(n, 0);
    std::vector<std::size_t> others;
    for (std::size_t j = 0; j < n; ++j) {
        others.clear();
        for (std::size_t i = 0; i < n; ++i)
            if (i != j && boxesMeet(extents[i].box, extents[j].box))
                others.push_back(i);
        settled[j] = look.keepsOut(j, others) ? 1 : 0;
    }
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            if (settled[i] || settled[j] || !boxesMeet(extents[i].box, extents[j].box))
                continue;
            const std::size_t one[] = {i}, other[] = {j};
            if (!look.keepsOut(j, one) && !look.keepsOut(i, other))
                return false;
        }
    nesting = nestRingsBy(extents, [&look](std::size_t i, std::size_t j) { return look.inside(i, j); });
    return true;
}

}  // namespace aoengine
