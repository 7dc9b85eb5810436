// The cheap test that rings keep clear of one another: it never answers
// yes for an area that GEOS finds invalid, and answers yes for the plain
// areas that make up most stored data.
#include "arcobjects/engine/geometry/geosbridge.h"
#include "arcobjects/engine/geometry/ringsweep.h"
#include "ringtesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using aoengine::geom::Curve;
using aoengine::geom::CurveKind;
using aoengine::geom::Part;
using aoengine::geom::Shape;
using aoengine::geom::Vertex;

using ringtest::area;
using ringtest::geosFindsValid;
using ringtest::ring;
using ringtest::square;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Given open and clockwise. The reference clearByEveryPair refuses a ring whose first and last
// vertices differ, so ring has to add the closing vertex. Segment 1 is then the top edge, from (0,
// 10) to (10, 10).
const Part kSquare = ring({{0, 0}, {0, 10}, {10, 10}, {10, 0}});

TEST(RingSweep, DecidesPlainAreasAndLeavesRingsThatComeCloseToTheExactTest)
{
    struct Case {
        const char* what;
        Shape shape;
        // False means only that the cheap test declines to vouch for the area, not that the area
        // is invalid: a hole touching its shell at one vertex is valid, yet false is expected for
        // it.
        bool clear;
    };
    Part arc = kSquare;
    // One segment marked as an arc is enough to have the whole area refused, even though its end
    // points are still those of the plain square.
    Curve curved = arc.curves[1];
    curved.kind = CurveKind::CircularArc;
    arc.curves.set(1, curved);
    // Closeness is judged by the sign of a rounded product, not by distance. The hole vertex at x
    // = 1e-15 is cleared because the numbers involved are small and the sign is certain. For (5e5,
    // 5e5 + 0.5) against the edge from (0, 0) to (1e6, 1e6 + 1), both products are -250000250000,
    // so no side can be told and the area is refused.
    const Case cases[] = {
        {"a square", area({kSquare}), true},
        {"a donut", area({kSquare, ring({{2, 2}, {8, 2}, {8, 8}, {2, 8}})}), true},
        {"two squares apart", area({kSquare, ring({{20, 0}, {20, 5}, {25, 5}, {25, 0}})}), true},
        {"an island in a hole",
         area({kSquare, ring({{1, 1}, {9, 1}, {9, 9}, {1, 9}}), ring({{4, 4}, {4, 6}, {6, 6}, {6, 4}})}),
         true},
        {"a triangle", area({ring({{0, 0}, {0, 1}, {1, 0}})}), true},
        {"a vertex on a straight edge", area({ring({{0, 0}, {0, 5}, {0, 10}, {10, 10}, {10, 0}})}), true},
        {"a hole touching the boundary at a vertex", area({kSquare, ring({{0, 5}, {5, 8}, {5, 2}})}), false},
        {"a bow tie", area({ring({{0, 0}, {0, 10}, {10, 0}, {10, 10}})}), false},
        {"a spike back along an edge", area({ring({{0, 0}, {0, 10}, {0, 5}, {10, 10}, {10, 0}})}), false},
        {"a spike at the ring's first vertex", area({ring({{0, 10}, {0, 5}, {10, 10}, {10, 0}, {0, 0}})}),
         false},
        {"a ring through one vertex twice",
         area({ring({{0, 0}, {0, 10}, {5, 5}, {10, 10}, {10, 0}, {5, 5}})}), false},
        {"squares sharing an edge", area({kSquare, ring({{10, 0}, {10, 10}, {20, 10}, {20, 0}})}), false},
        {"crossing squares", area({kSquare, ring({{5, 5}, {5, 15}, {15, 15}, {15, 5}})}), false},
        {"a hole just clear of its boundary", area({kSquare, ring({{1e-15, 5}, {5, 8}, {5, 2}})}), true},
        {"a hole a rounding error from a long edge",
         area({ring({{0, 0}, {1e6, 1e6 + 1}, {2e6, 0}}), ring({{5e5, 5e5 + 0.5}, {1e6, 1e5}, {1e6, 2e5}})}),
         false},
        {"a curved ring", area({arc}), false},
        {"a repeated vertex", area({ring({{0, 0}, {0, 10}, {0, 10}, {10, 10}, {10, 0}})}), false},
        {"an infinite vertex",
         area({ring({{0, 0}, {0, std::numeric_limits<double>::infinity()}, {10, 10}, {10, 0}})}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(aoengine::ringsClearlyApart(c.shape), c.clear);
        // GEOS is asked only after an expected yes, because a no promises nothing about validity.
        if (c.clear)
            EXPECT_TRUE(geosFindsValid(c.shape));
    }
    // The same square that passes as an area must be refused as a polyline, so the answer depends
    // on the shape's type as well as its vertices.
    Shape line = area({kSquare});
    line.type = esriGeometryPolyline;
    EXPECT_FALSE(aoengine::ringsClearlyApart(line));
}

// Thin parallel strips, side by side: no two of their segments come near,
// but the boxes of their long edges meet, the more the longer they are.  The test gives up once the
// pairs of meeting boxes outnumber its budget of 32 a segment, whatever
// order the sweep tries them in.
TEST(RingSweep, GivesUpExactlyWhenMeetingBoxesOutnumberItsBudget)
{
    struct Box {
        double xmin, xmax, ymin, ymax;
    };
    // Counts by brute force what the sweep is expected to count. The comparisons are closed, so
    // boxes that only touch are counted, and so are neighbouring segments of one ring. A single
    // strip gives 5 pairs: every two of its four segments except the two short ends.
    const auto meetingPairs = [](const Shape& shape) {
        std::vector<Box> boxes;
        for (const Part& p : shape.parts)
            for (std::size_t k = 0; k + 1 < p.vertices.size(); ++k) {
                const Vertex& a = p.vertices[k];
                const Vertex& b = p.vertices[k + 1];
                boxes.push_back(
                    {std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)});
            }
        std::size_t meeting = 0;
        for (std::size_t a = 0; a < boxes.size(); ++a)
            for (std::size_t b = a + 1; b < boxes.size(); ++b)
                if (boxes[a].xmin <= boxes[b].xmax && boxes[b].xmin <= boxes[a].xmax &&
                    boxes[a].ymin <= boxes[b].ymax && boxes[b].ymin <= boxes[a].ymax)
                    ++meeting;
        return std::make_pair(meeting, boxes.size());
    };
    // How close to the budget, on either side, the strips came.
    long nearestBelow = -1000000, nearestAbove = 1000000;
    // The strips stay half a unit apart, so only the budget can turn the answer to no. The ranges
    // straddle it closely: 46 strips of length 20 have 184 segments and 5884 meeting pairs against
    // a budget of 5888, 4 below, while 68 strips of length 18 have 8714 against 8704, 10 above.
    for (int strips = 40; strips <= 70; ++strips)
        for (int length = 18; length <= 21; ++length) {
            std::vector<Part> parts;
            for (int i = 0; i < strips; ++i)
                parts.push_back(
                    ring({{i, 0}, {i + length, length}, {i + length + 0.5, length}, {i + 0.5, 0}}));
            const Shape shape = area(parts);
            const auto [meeting, segments] = meetingPairs(shape);
            // Both counts are unsigned, so they are converted before subtracting; otherwise a
            // shape below the budget would wrap round to a huge number.
            const long overBudget = static_cast<long>(meeting) - static_cast<long>(32 * segments);
            SCOPED_TRACE(std::to_string(strips) + " strips " + std::to_string(length) + " long, " +
                         std::to_string(overBudget) + " pairs over the budget");
            const bool cleared = aoengine::ringsClearlyApart(shape);
            // Using the budget up exactly still clears; the first pair beyond it does not.
            EXPECT_EQ(cleared, overBudget <= 0);
            if (cleared)
                EXPECT_TRUE(geosFindsValid(shape));
            if (overBudget <= 0)
                nearestBelow = std::max(nearestBelow, overBudget);
            else
                nearestAbove = std::min(nearestAbove, overBudget);
        }
    // Without these bounds a change to the strips could leave every shape far from the budget, and
    // an error of a few dozen pairs in the sweep's count would go unseen.
    EXPECT_GE(nearestBelow, -10);
    EXPECT_LE(nearestAbove, 10);
}

// Wobbly rings of random sizes and places, one to three of them: some
// nest, some cross, some touch.  A yes must always be GEOS's yes.
TEST(RingSweep, NeverClearsAnAreaGeosFindsInvalid)
{
    // The seed is fixed so that a case number printed by a failure can be reached again with the
    // same library.
    std::mt19937 random(20261228);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int cleared = 0, invalid = 0;
    for (int n = 0; n < 3000; ++n) {
        std::vector<Part> parts;
        const int rings = 1 + static_cast<int>(unit(random) * 3);
        for (int r = 0; r < rings; ++r) {
            const double cx = unit(random) * 4, cy = unit(random) * 4, radius = 0.5 + unit(random) * 3;
            const int count = 3 + static_cast<int>(unit(random) * 40);
            const double wobble = unit(random) * 0.8;
            std::vector<std::pair<double, double>> points;
            for (int k = 0; k < count; ++k) {
                // The negative angle runs the ring clockwise, like kSquare.
                const double a = -2 * kPi * k / count;
                // With wobble below 0.8 the distance stays within 0.6 to 1.4 times the radius. It
                // is positive and the angle only advances, so a ring that is not snapped cannot
                // cross itself; crossings come from other rings or from snapping.
                const double rho = radius * (1 + wobble * (unit(random) - 0.5));
                // Snapped to a coarse grid now and then, so that rings touch.
                double x = cx + rho * std::cos(a), y = cy + rho * std::sin(a);
                if (n % 4 == 0) {
                    x = std::round(x * 2) / 2;
                    y = std::round(y * 2) / 2;
                }
                // Snapping can put neighbouring points in one place, and a repeated vertex alone
                // would have the area refused before any segments were compared.
                if (points.empty() || points.back() != std::make_pair(x, y))
                    points.emplace_back(x, y);
            }
            // A ring snapped down to fewer than three points is dropped, and so is one that ends
            // where it began, since closing it would add a segment of no length.
            if (points.size() >= 3 && points.front() != points.back())
                parts.push_back(ring(points));
        }
        if (parts.empty())
            continue;
        const Shape shape = area(parts);
        const bool valid = geosFindsValid(shape);
        invalid += valid ? 0 : 1;
        if (aoengine::ringsClearlyApart(shape)) {
            ++cleared;
            EXPECT_TRUE(valid) << "case " << n;
        }
    }
    // The check above runs only on a yes, so a test that refused everything would pass it. These
    // floors require many cleared areas and many invalid ones.
    EXPECT_GT(cleared, 300);
    EXPECT_GT(invalid, 300);
}

// The answer of the sweep found by trying every pair of segments, with the
// same signs of orientation and the same budget: the sweep must agree with
// it whichever pairs it passes over.
constexpr double kRoundingBound = 4 * 3.3306690738754716e-16;
// Has to equal the budget inside ringsClearlyApart; if only one of them changes, the two can
// disagree on crowded shapes.
constexpr std::size_t kPairsPerSegment = 32;

// Gives 1 when a, b, c turn anticlockwise, -1 when clockwise, and 0 when the difference is too
// small for its sign to be certain. For (0, 0), (1, 0), (0, 1) left is 0 and right is -1, so the
// result is 1. Callers must read 0 as undecided, not as proof that the points are in line.
int side(const Vertex& a, const Vertex& b, const Vertex& c)
{
    const double left = (a.x - c.x) * (b.y - c.y);
    const double right = (a.y - c.y) * (b.x - c.x);
    const double bound = kRoundingBound * (std::fabs(left) + std::fabs(right));
    return left - right > bound ? 1 : left - right < -bound ? -1 : 0;
}

// Refuses unsuitable rings first, then tries each unordered pair of segments once. It does not
// look at the shape's type, so it stands in for the sweep only on areas. A shape without parts
// comes out clear.
bool clearByEveryPair(const Shape& shape)
{
    struct Segment {
        // Points into the shape's own vertices, with from[1] as the segment's end, so the shape
        // must outlive the list unchanged.
        const Vertex* from;
        std::size_t ring, index, count;
    };
    std::vector<Segment> segments;
    for (std::size_t r = 0; r < shape.parts.size(); ++r) {
        const std::vector<Vertex>& v = shape.parts[r].vertices;
        if (shape.parts[r].hasCurves() || v.size() < 4 || v.front().x != v.back().x ||
            v.front().y != v.back().y)
            return false;
        for (std::size_t i = 0; i + 1 < v.size(); ++i) {
            // The last vertex needs no check of its own because it equals the first. A segment of
            // no length is refused since it has no direction for side to work with.
            if (!std::isfinite(v[i].x) || !std::isfinite(v[i].y) ||
                (v[i].x == v[i + 1].x && v[i].y == v[i + 1].y))
                return false;
            segments.push_back({&v[i], r, i, v.size() - 1});
        }
    }
    const auto meets = [](const Segment& s, const Segment& t) {
        // std::minmax returns references to its arguments. They are vertex coordinates here and
        // outlive the call; a computed value passed instead would leave the references dangling.
        const auto [sx0, sx1] = std::minmax(s.from[0].x, s.from[1].x);
        const auto [sy0, sy1] = std::minmax(s.from[0].y, s.from[1].y);
        const auto [tx0, tx1] = std::minmax(t.from[0].x, t.from[1].x);
        const auto [ty0, ty1] = std::minmax(t.from[0].y, t.from[1].y);
        return sx0 <= tx1 && tx0 <= sx1 && sy0 <= ty1 && ty0 <= sy1;
    };
    // Whether t follows s in their ring.
    const auto follows = [](const Segment& s, const Segment& t) {
        // The remainder joins the last segment to the first: in a square, segment 3 is followed by
        // (3 + 1) % 4 = 0. With at least three segments to a ring, two of them cannot follow each
        // other both ways.
        return s.ring == t.ring && (s.index + 1) % s.count == t.index;
    };
    // Whether segments a-b and b-c share b alone. A definite turn settles it; otherwise the second
    // must go on in the same direction. From (0, 0) by (0, 5) to (0, 10) the sum is 25 and passes;
    // from (0, 0) by (0, 10) back to (0, 5) it is -50 and fails.
    const auto jointOnly = [](const Vertex& a, const Vertex& b, const Vertex& c) {
        if (side(a, b, c) != 0)
            return true;
        const double p = (b.x - a.x) * (c.x - b.x), q = (b.y - a.y) * (c.y - b.y);
        return p + q > kRoundingBound * (std::fabs(p) + std::fabs(q));
    };
    // Two segments are apart when both ends of one lie definitely on the same side of the other's
    // line. Both ways round are tried, because an end of one may point at the other without
    // reaching it. An undecided sign counts as not apart.
    const auto apart = [](const Vertex* s, const Vertex* t) {
        const int a = side(s[0], s[1], t[0]);
        if (a != 0 && a == side(s[0], s[1], t[1]))
            return true;
        const int c = side(t[0], t[1], s[0]);
        return c != 0 && c == side(t[0], t[1], s[1]);
    };
    std::size_t pairs = 0;
    for (std::size_t i = 0; i < segments.size(); ++i)
        for (std::size_t j = i + 1; j < segments.size(); ++j) {
            const Segment& s = segments[i];
            const Segment& t = segments[j];
            if (!meets(s, t))
                continue;
            ++pairs;
            // Neighbours share a vertex, which lies on both lines, so apart would refuse every
            // ring; they get the joint test instead, with their vertices in ring order.
            const bool clear = follows(s, t)   ? jointOnly(s.from[0], s.from[1], t.from[1])
                               : follows(t, s) ? jointOnly(t.from[0], t.from[1], s.from[1])
                                               : apart(s.from, t.from);
            if (!clear)
                return false;
        }
    // Checking the budget only at the end gives the same answer as giving up early, since a pair
    // that is not clear and a spent budget both mean no.
    return pairs <= kPairsPerSegment * segments.size();
}

// Border cases where a sweep that passed over a pair, or tried one twice,
// would shift the answer: each is checked against every pair tried.
TEST(RingSweep, AgreesWithEveryPairTriedOnRingsThatComeClose)
{
    // Squares of side 2 placed 3 apart leave gaps of 1. In touchingGrid the step in x is only 2,
    // so each square shares a whole edge with the next one.
    std::vector<Part> grid, touchingGrid;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j) {
            grid.push_back(square(i * 3, j * 3, 2));
            touchingGrid.push_back(square(i * 2, j * 3, 2));
        }
    struct Case {
        const char* what;
        Shape shape;
        bool clear;
    };
    // The refusals here come from the geometry, not the budget. Even the grid of separate squares
    // has 576 segments and 576 meeting pairs, against 18432 allowed.
    const Case cases[] = {
        {"squares touching at a corner", area({kSquare, square(10, 10, 5)}), false},
        {"a hole meeting its shell at a vertex", area({kSquare, ring({{0, 0}, {5, 2}, {2, 5}})}), false},
        {"a hole meeting its shell's edge with its vertex", area({kSquare, ring({{5, 0}, {3, 4}, {7, 4}})}),
         false},
        {"squares overlapping along part of an edge", area({kSquare, square(10, 5, 10)}), false},
        {"a hole along part of its shell's edge", area({kSquare, ring({{0, 2}, {0, 6}, {3, 4}})}), false},
        {"a ring going back over its own edge",
         area({ring({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}, {5, -5}})}), false},
        {"a flat triangle", area({ring({{0, 0}, {10, 0}, {5, 0}})}), false},
        {"a ring going on straight through its vertices",
         area({ring({{0, 0}, {0, 3}, {0, 6}, {0, 10}, {5, 10}, {10, 10}, {10, 0}})}), true},
        {"a square in the notch of an L, boxes overlapping",
         area({ring({{0, 0}, {0, 10}, {4, 10}, {4, 4}, {10, 4}, {10, 0}}), square(5, 5, 4)}), true},
        {"a diamond in a square's box, apart",
         area({ring({{0, 0}, {0, 1}, {1, 1}}), ring({{0.6, 0.1}, {0.9, 0.1}, {0.9, 0.4}})}), true},
        {"a hole just clear of a vertex of its shell", area({kSquare, ring({{1e-9, 1e-9}, {5, 2}, {2, 5}})}),
         true},
        {"vertical edges of many rings at one x",
         area({square(0, 0, 1), square(0, 2, 1), square(0, 4, 1), square(1, 6, 1), square(2, 0, 1)}), true},
        {"a grid of 144 squares apart", area(grid), true},
        {"a grid of 144 squares, each row touching", area(touchingGrid), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reference is held to the answer worked out by hand too, so that an error shared by
        // both methods does not pass as agreement.
        EXPECT_EQ(clearByEveryPair(c.shape), c.clear);
        EXPECT_EQ(aoengine::ringsClearlyApart(c.shape), c.clear);
    }
}

// Rings on a coarse grid, so that many share vertices, run along one
// another's edges, cross or just keep apart; some go back on themselves.
TEST(RingSweep, AgreesWithEveryPairTriedOnRandomRingsOfAGrid)
{
    std::mt19937 random(1228);
    // Nine values half a unit apart give 81 possible points. Halves are exact in binary, so
    // vertices that coincide do so exactly.
    std::uniform_int_distribution<int> cell(0, 8);
    int cleared = 0, refused = 0;
    for (int n = 0; n < 4000; ++n) {
        std::vector<Part> parts;
        // The ring count repeats every 4 cases and the point count every 5, so all 20 combinations
        // come up in each run of 20 cases.
        const int rings = 1 + n % 4;
        for (int r = 0; r < rings; ++r) {
            std::vector<std::pair<double, double>> points;
            const int count = 3 + n % 5;
            for (int k = 0; k < count; ++k) {
                const std::pair<double, double> p{cell(random) * 0.5, cell(random) * 0.5};
                if (points.empty() || points.back() != p)
                    points.push_back(p);
            }
            if (points.size() >= 3 && points.front() != points.back())
                parts.push_back(ring(points));
        }
        if (parts.empty())
            continue;
        const Shape shape = area(parts);
        const bool clear = clearByEveryPair(shape);
        (clear ? cleared : refused) += 1;
        // Equality is required both ways here: a needless no fails as well, which the comparison
        // with GEOS lets through.
        EXPECT_EQ(aoengine::ringsClearlyApart(shape), clear) << "case " << n;
    }
    // Both answers must be common, or agreement would say little about one of them.
    EXPECT_GT(cleared, 200);
    EXPECT_GT(refused, 200);
}

}  // namespace
