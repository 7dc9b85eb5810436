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
#include <cstring>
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

// What one pass over a closed ring gives: the box of its x and y and the
// sums of its area terms, taken as the ring's own tests take them, and the
// least and greatest orientation of its segments about a centre chosen
// before the pass, with the crossings of the line through the centre
// along x.
struct RingPass {
    double xmin, xmax, ymin, ymax;
    double terms = 0.0, halfTerms = 0.0;
    double least = HUGE_VAL, most = -HUGE_VAL;
    std::size_t crossings = 0;
};

// A vertex's x and y side by side: the box, the area term and the turn
// are taken two lanes at a time, each lane as the one-at-a-time sums take
// it.
using Pair = double __attribute__((vector_size(2 * sizeof(double))));
static_assert(offsetof(Vertex, y) == offsetof(Vertex, x) + sizeof(double));

Pair pairOf(const Vertex& v)
{
    Pair pair;
    std::memcpy(&pair, &v.x, sizeof pair);
    return pair;
}

// Lanes swapped: with a product, the two products of a determinant.
Pair swapped(Pair p)
{
    return Pair{p[1], p[0]};
}

// Inline, with the box and sums in registers: it is made for every
// segment of every ring read.
[[gnu::always_inline]] inline RingPass passOver(const std::vector<Vertex>& v, double cx, double cy)
{
    const Pair centre = {cx, cy};
    Pair a = pairOf(v[0]), low = a, high = a, p = a - centre;
    double terms = 0.0, halfTerms = 0.0, least = HUGE_VAL, most = -HUGE_VAL;
    bool below = p[1] < 0.0;
    std::size_t crossings = 0;
    for (std::size_t i = 1; i < v.size(); ++i) {
        const Pair b = pairOf(v[i]);
        // Kept in place, a lane at a time: the bounds differ from those of
        // Box::add only where a coordinate is NaN, which the sums refuse,
        // or in the sign of a zero, which no test or measure of them sees.
        low = low < b ? low : b;
        high = high > b ? high : b;
        const Pair products = a * swapped(b);  // a.x * b.y, a.y * b.x
        const double term = products[0] - products[1];
        terms += term;
        halfTerms += 0.5 * term;
        const Pair q = b - centre;
        const Pair turns = p * swapped(q);
        const double turn = turns[0] - turns[1];
        // No turn is NaN in a ring whose sums and reach pass the checks.
        least = least < turn ? least : turn;
        most = most > turn ? most : turn;
        const bool nowBelow = q[1] < 0.0;
        crossings += static_cast<std::size_t>(nowBelow != below);
        below = nowBelow;
        a = b;
        p = q;
    }
    RingPass r;
    r.xmin = low[0];
    r.xmax = high[0];
    r.ymin = low[1];
    r.ymax = high[1];
    r.terms = terms;
    r.halfTerms = halfTerms;
    r.least = least;
    r.most = most;
    r.crossings = crossings;
    return r;
}

// Whether the pass found the ring turning one way about (cx, cy) at every
// segment, clear of rounding, and going round it once.  One bound serves
// every segment: each coordinate taken from the centre is no larger than
// the box's farthest one (rounding keeps order), so no segment's own bound
// is larger.  The sums are finite only when every coordinate is, and the
// box's reach keeps the products finite.
bool wentRoundOnce(const RingPass& r, double cx, double cy)
{
    constexpr double kReach = 1e150;
    if (!std::isfinite(r.terms) || !(std::max({std::fabs(r.xmin), std::fabs(r.xmax), std::fabs(r.ymin),
                                               std::fabs(r.ymax), std::fabs(cx), std::fabs(cy)}) <= kReach))
        return false;
    const double dx = std::max(std::fabs(r.xmin - cx), std::fabs(r.xmax - cx));
    const double dy = std::max(std::fabs(r.ymin - cy), std::fabs(r.ymax - cy));
    const double bound = kRoundingBound * (2 * (dx * dy)) + kLeastTrusted;
    return r.crossings == 2 && (r.least > bound || r.most < -bound);
}

// Where a ring is looked at from before it is read: the middle of the box
// of a few of its vertices spread along it.  Any point would keep the look
// sound; one near the middle of the ring's box suits most rings.
constexpr std::size_t kSampledVertices = 16;

bool guessedCentre(const std::vector<Vertex>& v, double& cx, double& cy)
{
    const std::size_t step = std::max<std::size_t>(1, v.size() / kSampledVertices);
    double xmin = v[0].x, xmax = v[0].x, ymin = v[0].y, ymax = v[0].y;
    for (std::size_t i = step; i < v.size(); i += step) {
        xmin = std::min(xmin, v[i].x);
        xmax = std::max(xmax, v[i].x);
        ymin = std::min(ymin, v[i].y);
        ymax = std::max(ymax, v[i].y);
    }
    cx = 0.5 * (xmin + xmax);
    cy = 0.5 * (ymin + ymax);
    return std::isfinite(cx) && std::isfinite(cy);
}

// The mean of a ring's vertices: the centre a ring bent away from the
// middle of its box is often star-shaped about.
void vertexMean(const std::vector<Vertex>& v, double& cx, double& cy)
{
    double sx = 0.0, sy = 0.0;
    for (std::size_t i = 1; i < v.size(); ++i) {
        sx += v[i].x;
        sy += v[i].y;
    }
    const double n = static_cast<double>(v.size() - 1);
    cx = sx / n;
    cy = sy / n;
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

// Whether rings each found to go round a centre once keep out of one
// another's boxes, and their nesting then.
bool ringsKeepApart(std::span<const Part* const> rings, std::span<const RingExtent> extents,
                    std::size_t segments, std::vector<RingNesting>& nesting)
{
    const std::size_t n = rings.size();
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

bool straightClosedRing(const Part& p)
{
    const std::vector<Vertex>& v = p.vertices;
    return !p.hasCurves() && v.size() >= 4 && v.front().x == v.back().x && v.front().y == v.back().y;
}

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
        if (!straightClosedRing(p) ||
            !goesRoundOnce(v, 0.5 * (box.xmin + box.xmax), 0.5 * (box.ymin + box.ymax)))
            return false;
        segments += v.size() - 1;
    }
    return ringsKeepApart(rings, extents, segments, nesting);
}

bool ringsMeasuredPlainlyApart(std::span<const Part* const> rings, std::vector<RingExtent>& extents,
                               std::vector<double>& signedAreas, std::vector<RingNesting>& nesting)
{
    const std::size_t n = rings.size();
    if (n == 0 || n > kMostRings)
        return false;
    extents.resize(n);
    signedAreas.resize(n);
    std::size_t segments = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Part& p = *rings[i];
        const std::vector<Vertex>& v = p.vertices;
        double cx = 0.0, cy = 0.0;
        if (!straightClosedRing(p) || !guessedCentre(v, cx, cy))
            return false;
        const RingPass r = passOver(v, cx, cy);
        Box box;
        box.xmin = r.xmin;
        box.xmax = r.xmax;
        box.ymin = r.ymin;
        box.ymax = r.ymax;
        if (!wentRoundOnce(r, cx, cy)) {
            // Another centre or two, each in a pass of its own: the middle
            // of the ring's box, then the mean of its vertices.
            if (!std::isfinite(r.terms) || isChainCollinear(v, box))
                return false;
            double mx = 0.0, my = 0.0;
            vertexMean(v, mx, my);
            if (!goesRoundOnce(v, 0.5 * (box.xmin + box.xmax), 0.5 * (box.ymin + box.ymax)) &&
                !goesRoundOnce(v, mx, my))
                return false;
        } else if (isChainCollinear(v, box)) {
            return false;
        }
        extents[i] = RingExtent{&v, std::fabs(0.5 * r.terms), box};
        signedAreas[i] = r.halfTerms;
        segments += v.size() - 1;
    }
    return ringsKeepApart(rings, extents, segments, nesting);
}

}  // namespace aoengine
