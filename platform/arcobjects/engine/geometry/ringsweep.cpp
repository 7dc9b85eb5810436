// Rings are swept from left to right: each segment is tried against the
// segments whose x range it overlaps, with signs of orientation that are
// trusted only outside a bound on their rounding error.
#include "arcobjects/engine/geometry/ringsweep.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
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

// A segment of a ring: its box, and its from vertex in the ring (the to
// vertex follows it), small enough to sort cheaply.
struct Swept {
    double xmin, xmax, ymin, ymax;
    const Vertex* at;
    uint32_t ring;
    uint32_t index;  // within its ring

    const Vertex& from() const { return at[0]; }
    const Vertex& to() const { return at[1]; }
};

// +1 or -1 for c left or right of the line a->b; 0 where rounding could
// change the answer.
int side(const Vertex& a, const Vertex& b, const Vertex& c)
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
bool meetAtJointOnly(const Vertex& a, const Vertex& b, const Vertex& c)
{
    if (side(a, b, c) != 0)
        return true;
    const double p = (b.x - a.x) * (c.x - b.x);
    const double q = (b.y - a.y) * (c.y - b.y);
    return p + q > kRoundingBound * (std::fabs(p) + std::fabs(q));
}

bool clearPair(const Swept& s, const Swept& t, const std::vector<std::size_t>& ringSegments)
{
    if (s.ring == t.ring) {
        const std::size_t n = ringSegments[s.ring];
        if ((s.index + 1) % n == t.index)
            return meetAtJointOnly(s.from(), s.to(), t.to());
        if ((t.index + 1) % n == s.index)
            return meetAtJointOnly(t.from(), t.to(), s.to());
    }
    return apart(s, t);
}

bool finite(const Vertex& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// The segments of closed straight rings of three segments or more, without
// repeated vertices; false when a part is not such a ring.
bool collectSegments(const Shape& shape, std::vector<Swept>& segments, std::vector<std::size_t>& ringSegments)
{
    std::size_t total = 0;
    for (const Part& part : shape.parts)
        total += part.vertices.size();
    segments.reserve(total);
    for (std::size_t r = 0; r < shape.parts.size(); ++r) {
        const Part& part = shape.parts[r];
        const std::vector<Vertex>& v = part.vertices;
        if (part.hasCurves() || v.size() < 4 || v.size() > UINT32_MAX || v.front().x != v.back().x ||
            v.front().y != v.back().y)
            return false;
        for (std::size_t i = 0; i + 1 < v.size(); ++i) {
            const Vertex& a = v[i];
            const Vertex& b = v[i + 1];
            if (!finite(a) || !finite(b) || (a.x == b.x && a.y == b.y))
                return false;
            segments.push_back(Swept{std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y),
                                     std::max(a.y, b.y), &a, static_cast<uint32_t>(r),
                                     static_cast<uint32_t>(i)});
        }
        ringSegments.push_back(v.size() - 1);
    }
    return true;
}

// A segment's place in the sweep: its least x, and the segment.
struct Key {
    double xmin;
    const Swept* segment;
};

// The segments in order of their least x.  A ring's segments come in runs
// of rising or falling x: merging the runs costs less than sorting them
// all.  Which of two segments of one least x comes first does not change
// the answer: the pairs tried are the same.
std::vector<Key> byLeastX(const std::vector<Swept>& segments)
{
    const std::size_t n = segments.size();
    std::vector<Key> keys;
    keys.reserve(n);
    for (const Swept& s : segments)
        keys.push_back(Key{s.xmin, &s});
    std::vector<std::size_t> runs;  // where each run begins, then n
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        if (j < n && keys[j].xmin < keys[i].xmin) {
            while (j < n && keys[j].xmin < keys[j - 1].xmin)
                ++j;
            std::reverse(keys.begin() + static_cast<std::ptrdiff_t>(i),
                         keys.begin() + static_cast<std::ptrdiff_t>(j));
        } else {
            while (j < n && keys[j].xmin >= keys[j - 1].xmin)
                ++j;
        }
        runs.push_back(i);
        i = j;
    }
    runs.push_back(n);
    const auto before = [](const Key& a, const Key& b) { return a.xmin < b.xmin; };
    const auto at = [](std::vector<Key>& v, std::size_t i) {
        return v.begin() + static_cast<std::ptrdiff_t>(i);
    };
    std::vector<Key> merged(n);
    while (runs.size() > 2) {
        std::vector<std::size_t> next;
        for (std::size_t r = 0; r + 1 < runs.size(); r += 2) {
            const std::size_t from = runs[r], middle = runs[r + 1];
            const std::size_t to = r + 2 < runs.size() ? runs[r + 2] : middle;
            std::merge(at(keys, from), at(keys, middle), at(keys, middle), at(keys, to), at(merged, from),
                       before);
            next.push_back(from);
        }
        next.push_back(n);
        keys.swap(merged);
        runs = std::move(next);
    }
    return keys;
}

}  // namespace

bool ringsClearlyApart(const Shape& shape)
{
    if (shape.type != esriGeometryPolygon && shape.type != esriGeometryRing)
        return false;
    std::vector<Swept> segments;
    std::vector<std::size_t> ringSegments;
    if (!collectSegments(shape, segments, ringSegments))
        return false;
    std::size_t budget = kPairsPerSegment * segments.size();
    std::vector<const Swept*> active;
    for (const Key& key : byLeastX(segments)) {
        const Swept& s = *key.segment;
        for (std::size_t k = 0; k < active.size();) {
            const Swept& t = *active[k];
            if (t.xmax < s.xmin) {
                active[k] = active.back();
                active.pop_back();
                continue;
            }
            ++k;
            if (t.ymax < s.ymin || s.ymax < t.ymin)
                continue;
            if (budget-- == 0 || !clearPair(s, t, ringSegments))
                return false;
        }
        active.push_back(&s);
    }
    return true;
}

}  // namespace aoengine
