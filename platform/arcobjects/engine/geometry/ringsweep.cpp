// Rings are swept from left to right: each segment is tried against the
// segments whose x range it overlaps, with signs of orientation that are
// trusted only outside a bound on their rounding error.
#include "arcobjects/engine/geometry/ringsweep.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace aoengine {

using namespace geom;

namespace {

// The bound of the rounding error of an orientation computed in doubles
// (Shewchuk's, for the determinant taken relative to the third point),
// four times over.
constexpr double kRoundingBound = 4 * 3.3306690738754716e-16;
// Pairs of segments tried for each segment before the exact test is left
// to decide: rings that run side by side for long stretches cost that.
constexpr std::size_t kPairsPerSegment = 32;

// A segment of a ring: its box, its from vertex in the ring (the to
// vertex follows it) and the segment that follows it in the ring.
struct Swept {
    double xmin, xmax, ymin, ymax;
    const Vertex* at;
    uint32_t next;

    const Vertex& from() const { return at[0]; }
    const Vertex& to() const { return at[1]; }
};

// A segment still open in the sweep: what the pairs are screened by, kept
// together so that the screen reads one array.
struct Active {
    double xmax, ymin, ymax;
    uint32_t id, next;
};

// A segment's place in the sweep: its least x, and the segment.
struct Key {
    double xmin;
    uint32_t id;
};

// The arrays of a sweep, each taken once at its size and left unfilled
// until written: the keys in two buffers that the merges pass between them.
struct SweepArrays {
    std::unique_ptr<Swept[]> segments;
    std::unique_ptr<Key[]> keys, merged;
    std::size_t count = 0;
    std::vector<std::size_t> runs, next;
    std::vector<Active> active;
};

// Runs and open segments a ring of a few hundred vertices keeps at most.
constexpr std::size_t kTypicalRuns = 64;
constexpr std::size_t kTypicalActive = 32;

// +1 or -1 for c left or right of the line a->b; 0 where rounding could
// change the answer.  Inline, as the tests below are: they are made for
// every segment.
[[gnu::always_inline]] inline int side(const Vertex& a, const Vertex& b, const Vertex& c)
{
    const double left = (a.x - c.x) * (b.y - c.y);
    const double right = (a.y - c.y) * (b.x - c.x);
    const double det = left - right;
    const double bound = kRoundingBound * (std::fabs(left) + std::fabs(right));
    if (det > bound)
        return 1;
    if (det < -bound)
        return -1;
    return 0;
}

// Both ends of one segment strictly on one side of the other's line.
bool apart(const Swept& s, const Swept& t)
{
    const int a = side(s.from(), s.to(), t.from());
    if (a != 0 && a == side(s.from(), s.to(), t.to()))
        return true;
    const int c = side(t.from(), t.to(), s.from());
    return c != 0 && c == side(t.from(), t.to(), s.to());
}

// Consecutive segments a->b and b->c meet at b alone when they turn or go
// on forward; going back along the same line they overlap.
[[gnu::always_inline]] inline bool meetAtJointOnly(const Vertex& a, const Vertex& b, const Vertex& c)
{
    if (side(a, b, c) != 0)
        return true;
    const double p = (b.x - a.x) * (c.x - b.x);
    const double q = (b.y - a.y) * (c.y - b.y);
    return p + q > kRoundingBound * (std::fabs(p) + std::fabs(q));
}

bool finite(const Vertex& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// The segments of closed straight rings of three segments or more, with
// finite vertices and none repeated, and their keys in ring order; false
// when a ring is not such a ring, or when two consecutive segments of a
// ring overlap.  Each joint is tried here, where both its segments are at
// hand: the sweep passes over the pairs of consecutive segments.
bool collectSegments(std::span<const Part* const> rings, SweepArrays& a)
{
    std::size_t total = 0;
    for (const Part* part : rings)
        total += part->vertices.size();
    if (total > UINT32_MAX)
        return false;
    a.segments.reset(new Swept[total]);
    a.keys.reset(new Key[total]);
    Swept* segments = a.segments.get();
    Key* keys = a.keys.get();
    uint32_t n = 0;
    for (const Part* part : rings) {
        const std::vector<Vertex>& v = part->vertices;
        if (part->hasCurves() || v.size() < 4 || v.front().x != v.back().x || v.front().y != v.back().y ||
            !finite(v.front()))
            return false;
        const uint32_t first = n;
        const std::size_t last = v.size() - 2;  // the closing segment
        for (std::size_t i = 0; i <= last; ++i) {
            const Vertex& from = v[i];
            const Vertex& to = v[i + 1];
            if (!finite(to) || (from.x == to.x && from.y == to.y))
                return false;
            if (i > 0 && !meetAtJointOnly(v[i - 1], from, to))
                return false;
            const double xmin = std::min(from.x, to.x);
            segments[n] =
                Swept{xmin,  std::max(from.x, to.x),   std::min(from.y, to.y), std::max(from.y, to.y),
                      &from, i == last ? first : n + 1};
            keys[n] = Key{xmin, n};
            ++n;
        }
        if (!meetAtJointOnly(v[last], v[last + 1], v[1]))
            return false;
    }
    a.count = n;
    return true;
}

// The segments in order of their least x.  A ring's segments come in runs
// of rising or falling x: merging the runs costs less than sorting them
// all.  Which of two segments of one least x comes first does not change
// the answer: the pairs tried are the same.
void byLeastX(SweepArrays& a)
{
    const std::size_t n = a.count;
    a.merged.reset(new Key[n]);
    Key* keys = a.keys.get();
    std::vector<std::size_t>& runs = a.runs;  // where each run begins, then n
    runs.reserve(kTypicalRuns);
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        if (j < n && keys[j].xmin < keys[i].xmin) {
            while (j < n && keys[j].xmin < keys[j - 1].xmin)
                ++j;
            std::reverse(keys + i, keys + j);
        } else {
            while (j < n && keys[j].xmin >= keys[j - 1].xmin)
                ++j;
        }
        runs.push_back(i);
        i = j;
    }
    runs.push_back(n);
    const auto before = [](const Key& x, const Key& y) { return x.xmin < y.xmin; };
    std::vector<std::size_t>& next = a.next;
    next.reserve(runs.size() / 2 + 2);
    while (runs.size() > 2) {
        Key* from = a.keys.get();
        Key* to = a.merged.get();
        next.clear();
        for (std::size_t r = 0; r + 1 < runs.size(); r += 2) {
            const std::size_t first = runs[r], middle = runs[r + 1];
            const std::size_t last = r + 2 < runs.size() ? runs[r + 2] : middle;
            std::merge(from + first, from + middle, from + middle, from + last, to + first, before);
            next.push_back(first);
        }
        next.push_back(n);
        a.keys.swap(a.merged);
        runs.swap(next);
    }
}

}  // namespace

bool ringsClearlyApart(const Shape& shape)
{
    if (shape.type != esriGeometryPolygon && shape.type != esriGeometryRing)
        return false;
    std::vector<const Part*> rings;
    rings.reserve(shape.parts.size());
    for (const Part& part : shape.parts)
        rings.push_back(&part);
    return ringsClearlyApart(rings);
}

// Every pair of segments whose boxes meet is tried, each pair once, and
// the answer is yes when all of them are clear and there are no more of
// them than the budget: in whatever order the pairs come.  The pairs of
// consecutive segments, one for each segment, were tried as the segments
// were collected.
bool ringsClearlyApart(std::span<const Part* const> rings)
{
    SweepArrays a;
    if (!collectSegments(rings, a))
        return false;
    const Swept* segments = a.segments.get();
    const std::size_t n = a.count;
    std::size_t budget = (kPairsPerSegment - 1) * n;
    byLeastX(a);
    // The open segments: the first `open` of the array, which grows by
    // doubling when a segment more does not fit.
    std::vector<Active>& active = a.active;
    active.resize(kTypicalActive);
    std::size_t open = 0;
    const Key* keys = a.keys.get();
    for (std::size_t i = 0; i < n; ++i) {
        const uint32_t id = keys[i].id;
        const Swept& s = segments[id];
        Active* const at = active.data();
        for (std::size_t k = 0; k < open;) {
            const Active& t = at[k];
            if (t.xmax < s.xmin) {
                at[k] = at[--open];
                continue;
            }
            ++k;
            if (t.ymax < s.ymin || s.ymax < t.ymin || t.next == id || s.next == t.id)
                continue;
            if (budget-- == 0 || !apart(s, segments[t.id]))
                return false;
        }
        if (open == active.size())
            active.resize(2 * open);
        active[open++] = Active{s.xmax, s.ymin, s.ymax, id, s.next};
    }
    return true;
}

}  // namespace aoengine
