// The first look at an area's rings, before the sweep: it never answers
// yes for an area that GEOS finds invalid, it answers yes for the plain
// rings with holes that make up most stored areas, and the simplicity and
// nesting of an area come out as the exact path alone makes them.
#include "arcobjects/engine/geometry/geometrybase.h"
#include "arcobjects/engine/geometry/geosbridge.h"
#include "arcobjects/engine/geometry/partmath.h"
#include "arcobjects/engine/geometry/ringsweep.h"
#include "arcobjects/engine/geometry/starrings.h"
#include "ringtesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using aoengine::geom::Curve;
using aoengine::geom::CurveKind;
using aoengine::geom::Part;
using aoengine::geom::RingExtent;
using aoengine::geom::RingNesting;
using aoengine::geom::Shape;
using aoengine::geom::Vertex;

using ringtest::area;
using ringtest::geosFindsValid;
using ringtest::ring;
using ringtest::square;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The result points into the shape's own parts, in their order, so it is good only while the shape
// lives and its parts stay where they are.
std::vector<const Part*> ringsOf(const Shape& shape)
{
    std::vector<const Part*> rings;
    for (const Part& p : shape.parts)
        rings.push_back(&p);
    return rings;
}

// One extent for each part, in the same order as ringsOf, so that index i means the same ring in
// both lists.
std::vector<RingExtent> extentsOf(const Shape& shape)
{
    std::vector<RingExtent> extents;
    for (const Part& p : shape.parts)
        extents.push_back(aoengine::geom::ringExtentOf(p.vertices));
    return extents;
}

// The look's answer; when yes, its nesting must be the one nestRings makes.
bool plainlyApart(const Shape& shape)
{
    const std::vector<RingExtent> extents = extentsOf(shape);
    std::vector<RingNesting> nesting;
    // A no means only that this look can't tell, not that the area is invalid. The nesting is then
    // left unchecked.
    if (!aoengine::ringsPlainlyApart(ringsOf(shape), extents, nesting))
        return false;
    const std::vector<RingNesting> expected = aoengine::geom::nestRings(extents);
    EXPECT_EQ(nesting.size(), expected.size());
    // Bounded by both sizes because the size check above does not stop the test, and a wrong size
    // must not lead to a read past the end.
    for (std::size_t i = 0; i < nesting.size() && i < expected.size(); ++i) {
        EXPECT_EQ(nesting[i].parent, expected[i].parent) << "ring " << i;
        EXPECT_EQ(nesting[i].depth, expected[i].depth) << "ring " << i;
    }
    return true;
}

// The look that measures each ring as it reads it; when yes, its nesting
// must be the one nestRings makes, and each ring's extent and signed area
// those the ring's own measures give.
bool measuredApart(const Shape& shape)
{
    // All three lists start empty and are filled by the call, whereas plainlyApart hands the
    // extents in ready made.
    std::vector<RingExtent> extents;
    std::vector<double> signedAreas;
    std::vector<RingNesting> nesting;
    if (!aoengine::ringsMeasuredPlainlyApart(ringsOf(shape), extents, signedAreas, nesting))
        return false;
    const std::vector<RingExtent> expected = extentsOf(shape);
    const std::vector<RingNesting> expectedNesting = aoengine::geom::nestRings(expected);
    EXPECT_EQ(nesting.size(), expected.size());
    EXPECT_EQ(extents.size(), expected.size());
    EXPECT_EQ(signedAreas.size(), expected.size());
    for (std::size_t i = 0;
         i < expected.size() && i < nesting.size() && i < extents.size() && i < signedAreas.size(); ++i) {
        EXPECT_EQ(nesting[i].parent, expectedNesting[i].parent) << "ring " << i;
        EXPECT_EQ(nesting[i].depth, expectedNesting[i].depth) << "ring " << i;
        // Compares addresses, not values: the extent must refer to the shape's own vertices and
        // not to a copy.
        EXPECT_EQ(extents[i].points, &shape.parts[i].vertices) << "ring " << i;
        // Areas and bounds are compared exactly, with no tolerance. A measuring loop that added
        // its terms in another order could round differently and fail here.
        EXPECT_EQ(extents[i].area, expected[i].area) << "ring " << i;
        EXPECT_EQ(extents[i].box.xmin, expected[i].box.xmin) << "ring " << i;
        EXPECT_EQ(extents[i].box.xmax, expected[i].box.xmax) << "ring " << i;
        EXPECT_EQ(extents[i].box.ymin, expected[i].box.ymin) << "ring " << i;
        EXPECT_EQ(extents[i].box.ymax, expected[i].box.ymax) << "ring " << i;
        // The sign matters as well as the size, since it tells which way the ring turns.
        EXPECT_EQ(signedAreas[i], aoengine::geom::ringSignedArea(shape.parts[i])) << "ring " << i;
    }
    return true;
}

TEST(StarRings, DecidesRingsRoundTheirMiddleAndLeavesTheRestToTheSweep)
{
    struct Case {
        const char* what;
        Shape shape;
        bool apart;
        // What the look that measures each ring as it reads it answers,
        // where it tries more centres; the same unless given.
        int measured = -1;
    };
    const Part shell = square(0, 0, 10);
    // The curved ring has the same vertices as the plain square and differs only in the kind of
    // its second segment, so it can be refused only for being curved.
    Part arc = shell;
    Curve curved = arc.curves[1];
    curved.kind = CurveKind::CircularArc;
    arc.curves.set(1, curved);
    const double inf = std::numeric_limits<double>::infinity();
    // For the right triangle (0, 0), (0, 1), (1, 0) the middle of the box is (0.5, 0.5), on the
    // long edge, so the first look declines. The vertex mean (1/3, 1/3) lies inside, and the look
    // that tries more centres says yes. A square of side 1e-160 has an area of 1e-320, below the
    // range of full double precision, while the one far out has products near 1e300, still finite.
    const Case cases[] = {
        {"a square", area({shell}), true},
        {"a square turning left", area({ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}), true},
        {"a triangle", area({ring({{0, 0}, {0, 2}, {3, 1}})}), true},
        {"a right triangle, the middle of its box on its long edge", area({ring({{0, 0}, {0, 1}, {1, 0}})}),
         false, true},
        {"a thin wedge, the middle of its box on its long edge", area({ring({{0, 0}, {10, 1}, {10, 0}})}),
         false, true},
        {"a right triangle with a vertex at the middle of its box, and a hole",
         area({ring({{0, 0}, {0, 10}, {5, 5}, {10, 0}}), square(1, 1, 2)}), false, true},
        {"a right triangle round its vertex mean, its hole by its long edge",
         area({ring({{0, 0}, {0, 1}, {1, 0}}), ring({{0.2, 0.2}, {0.45, 0.45}, {0.45, 0.2}})}), false, false},
        {"a vertex on a straight edge", area({ring({{0, 0}, {0, 5}, {0, 10}, {10, 10}, {10, 0}})}), true},
        {"a donut", area({shell, ring({{2, 2}, {8, 2}, {8, 8}, {2, 8}})}), true},
        {"two holes apart", area({shell, square(1, 1, 3), square(6, 6, 3)}), true},
        {"two squares apart", area({shell, square(20, 0, 5)}), true},
        {"an island in a hole", area({shell, square(1, 1, 8), square(4, 4, 2)}), true},
        {"a hole clear of its shell by ten times the nesting's nearness",
         area({shell, ring({{5e-11, 5}, {5, 8}, {5, 2}})}), true},
        {"a hole clear of its shell by less than the nesting's nearness",
         area({shell, ring({{1e-15, 5}, {5, 8}, {5, 2}})}), false},
        {"a hole touching its shell at a vertex", area({shell, ring({{0, 5}, {5, 8}, {5, 2}})}), false},
        {"a hole along its shell's edge", area({shell, ring({{0, 2}, {0, 6}, {3, 4}})}), false},
        {"squares sharing an edge", area({shell, square(10, 0, 10)}), false},
        {"crossing squares", area({shell, square(5, 5, 10)}), false},
        {"a hole poking out", area({shell, square(8, 4, 4)}), false},
        {"holes meeting", area({shell, square(1, 1, 4), square(5, 1, 4)}), false},
        // Apart, but not by the boxes: the sweep decides these.
        {"a square in the notch of an L",
         area({ring({{0, 0}, {0, 10}, {4, 10}, {4, 4}, {10, 4}, {10, 0}}), square(5, 5, 4)}), false},
        {"a hole in a shell's corner, in the box of a long edge",
         area({ring({{0, 0}, {0, 10}, {10, 0}}), square(1, 1, 2)}), false},
        {"a C round its middle",
         area({ring({{0, 0}, {0, 10}, {10, 10}, {10, 9}, {1, 9}, {1, 1}, {10, 1}, {10, 0}})}), false},
        {"a bow tie", area({ring({{0, 0}, {0, 10}, {10, 0}, {10, 10}})}), false},
        {"a spike back along an edge", area({ring({{0, 0}, {0, 10}, {0, 5}, {10, 10}, {10, 0}})}), false},
        {"a star of five points going round twice",
         area({ring({{0, 10}, {5.9, -8.1}, {-9.5, 3.1}, {9.5, 3.1}, {-5.9, -8.1}})}), false},
        {"a repeated vertex", area({ring({{0, 0}, {0, 10}, {0, 10}, {10, 10}, {10, 0}})}), false},
        {"a ring through its middle", area({ring({{0, 0}, {0, 10}, {10, 10}, {5, 5}, {10, 0}})}), false},
        {"a curved ring", area({arc}), false},
        {"an infinite vertex", area({ring({{0, 0}, {0, inf}, {10, 10}, {10, 0}})}), false},
        {"a square too small to measure", area({square(0, 0, 1e-160)}), false},
        {"a square far out", area({square(1e150, 1e150, 1e140)}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(plainlyApart(c.shape), c.apart);
        const bool measured = c.measured < 0 ? c.apart : c.measured != 0;
        EXPECT_EQ(measuredApart(c.shape), measured);
        // Only a yes is held against GEOS and ringsClearlyApart. A no may well be a valid area,
        // such as the square in the notch of the L, and needs no further check.
        if (c.apart || measured) {
            EXPECT_TRUE(geosFindsValid(c.shape));
            EXPECT_TRUE(aoengine::ringsClearlyApart(c.shape));
        }
    }
}

// A wobbly ring round (cx, cy): star-shaped for small wobbles, not for
// large ones, snapped to a coarse grid now and then so that rings touch.
std::vector<std::pair<double, double>> wobbly(std::mt19937& random, double cx, double cy, double radius,
                                              int count, double wobble, bool clockwise, bool snap)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::pair<double, double>> points;
    for (int k = 0; k < count; ++k) {
        // The vertices go round in even steps, and the sign gives the turn: with a count of 8, k =
        // 2 lies at a quarter turn, at -90 degrees when clockwise.
        const double a = (clockwise ? -2 : 2) * kPi * k / count;
        // The radius varies by half the wobble either way: 0.6 gives factors from 0.7 to 1.3.
        const double rho = radius * (1 + wobble * (unit(random) - 0.5));
        double x = cx + rho * std::cos(a), y = cy + rho * std::sin(a);
        // Rounds to quarters, so 3.1 becomes 3.0. Rings near each other then often share vertices
        // or edges exactly, which unrounded coordinates would hardly ever do.
        if (snap) {
            x = std::round(x * 4) / 4;
            y = std::round(y * 4) / 4;
        }
        // Snapping can put neighbours on the same grid point. Such repeats are dropped, since a
        // repeated vertex alone would make the look decline.
        if (points.empty() || points.back() != std::make_pair(x, y))
            points.emplace_back(x, y);
    }
    // The same for the join between last and first, as the points are listed without a closing
    // vertex. A small snapped ring may end up with fewer than three points, which callers have to
    // check.
    while (points.size() > 1 && points.back() == points.front())
        points.pop_back();
    return points;
}

// Shells with holes, and islands in some holes: some holes well inside,
// some near the shell or each other, some poking out or crossing; some
// rings wobble beyond a star.
Shape randomArea(std::mt19937& random, int n)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Part> parts;
    const bool snap = n % 5 == 0;
    // The product binds first: an even n has one shell, an odd n one or two. With n = 7 and a draw
    // of 0.6 it is 1 + 1 * 1 = 2.
    const int shells = 1 + n % 2 * static_cast<int>(unit(random) * 2);
    for (int s = 0; s < shells; ++s) {
        // The second centre lies 7 to 11 to the right of the first, with radii of 3 to 5, so two
        // shells may stand apart, touch or cross.
        const double cx = s * 9 + unit(random) * 2, cy = unit(random) * 2, radius = 3 + unit(random) * 2;
        const auto outer = wobbly(random, cx, cy, radius, 8 + static_cast<int>(unit(random) * 120),
                                  unit(random) * 0.6, true, snap);
        // A ring of fewer than three points is left out, though its holes are still drawn. An area
        // can therefore have no parts at all, and the test passes over those.
        if (outer.size() >= 3)
            parts.push_back(ring(outer));
        const int holes = static_cast<int>(unit(random) * 3);
        for (int h = 0; h < holes; ++h) {
            // The hole's centre may lie anywhere up to the full radius from the shell's, so some
            // holes are well inside and others cross the edge.
            const double reach = unit(random) * radius;
            const double angle = unit(random) * 2 * kPi;
            const double hx = cx + reach * std::cos(angle), hy = cy + reach * std::sin(angle);
            const double size = 0.3 + unit(random) * 1.2;
            // Holes turn against the shells, and islands turn with them again, as the check of
            // turn against depth expects.
            const auto inner = wobbly(random, hx, hy, size, 4 + static_cast<int>(unit(random) * 40),
                                      unit(random) * 0.5, false, snap);
            if (inner.size() >= 3)
                parts.push_back(ring(inner));
            if (unit(random) < 0.3) {
                // The island shares the hole's centre. Unsnapped it reaches at most 0.4 * 1.25 =
                // 0.5 of the hole's size, while the hole's edges stay at least 0.75 * cos 45 =
                // 0.53 of it away, so the island fits inside even with four corners.
                const auto island =
                    wobbly(random, hx, hy, size * 0.4, 4 + static_cast<int>(unit(random) * 20),
                           unit(random) * 0.5, true, snap);
                if (island.size() >= 3)
                    parts.push_back(ring(island));
            }
        }
    }
    return area(parts);
}

// The nesting the exact path gives: GEOS for validity, every ring tried
// against every other for the nesting, and each ring's turn against its
// depth.
bool exactNesting(const Shape& shape, std::vector<RingNesting>& nesting)
{
    // Emptied first, so a refusal leaves no rings. The random test compares sizes after refusals
    // too, and so expects an empty nesting from simplePolygonNesting as well.
    nesting.clear();
    // Validity comes before nesting because the depth of a ring has a clear meaning only when
    // rings do not cross.
    if (!geosFindsValid(shape))
        return false;
    const std::vector<RingExtent> extents = extentsOf(shape);
    std::vector<RingNesting> nested = aoengine::geom::nestRings(extents);
    // Even depths are shells and must have a negative signed area, odd depths are holes and must
    // not. A ring at depth 1 with area -4 turns like a shell, so the whole area is refused.
    for (std::size_t i = 0; i < shape.parts.size(); ++i)
        if ((nested[i].depth % 2 == 0) != (aoengine::geom::ringSignedArea(shape.parts[i]) < 0.0))
            return false;
    nesting = std::move(nested);
    return true;
}

TEST(StarRings, RandomAreasComeOutAsTheExactPathMakesThem)
{
    // A fixed seed makes the generator give the same numbers on each run, so a failing case number
    // can be looked up again.
    std::mt19937 random(20261228);
    // looked counts the areas the first look decides, refused the simple ones it leaves to the
    // exact path, invalid those GEOS rejects, islands the rings at depth 2 in decided areas, and
    // measuredOnly those that only the measuring look decides.
    int looked = 0, refused = 0, invalid = 0, islands = 0, measuredOnly = 0;
    for (int n = 0; n < 3000; ++n) {
        const Shape shape = randomArea(random, n);
        if (shape.parts.empty())
            continue;
        const bool apart = plainlyApart(shape);
        looked += apart ? 1 : 0;
        // More centres tried: the measuring look decides all the first
        // look decides, and more.
        const bool measured = measuredApart(shape);
        EXPECT_TRUE(measured || !apart) << "case " << n;
        measuredOnly += measured && !apart ? 1 : 0;
        if (measured)
            EXPECT_TRUE(geosFindsValid(shape)) << "case " << n;
        if (apart) {
            EXPECT_TRUE(geosFindsValid(shape)) << "case " << n;
            for (const RingNesting& ring : aoengine::geom::nestRings(extentsOf(shape)))
                islands += ring.depth == 2 ? 1 : 0;
        }
        std::vector<RingNesting> expected, nesting;
        const bool simple = exactNesting(shape, expected);
        invalid += geosFindsValid(shape) ? 0 : 1;
        refused += !apart && simple ? 1 : 0;
        const std::vector<const Part*> rings = ringsOf(shape);
        // The lambda supplies the whole shape beside the list of rings. The answer must equal the
        // exact path's whether or not a look had decided the area.
        ASSERT_EQ(aoengine::simplePolygonNesting(
                      rings, [&shape] { return shape; }, nesting),
                  simple)
            << "case " << n;
        // Fatal, because the loop below indexes both lists by the size of one.
        ASSERT_EQ(nesting.size(), expected.size()) << "case " << n;
        for (std::size_t i = 0; i < nesting.size(); ++i) {
            EXPECT_EQ(nesting[i].parent, expected[i].parent) << "case " << n << " ring " << i;
            EXPECT_EQ(nesting[i].depth, expected[i].depth) << "case " << n << " ring " << i;
        }
    }
    // Every kind of answer came up often.
    EXPECT_GT(looked, 600);
    EXPECT_GT(refused, 200);
    EXPECT_GT(invalid, 300);
    EXPECT_GT(islands, 50);
    EXPECT_GT(measuredOnly, 20);
}

}  // namespace
