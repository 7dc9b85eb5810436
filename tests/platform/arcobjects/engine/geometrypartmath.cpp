// Rings that enclose nothing, and rings inside rings: the answers at the
// edge of the tolerance, far from the origin, and for points on a boundary.
#include "arcobjects/engine/geometry/partmath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using aoengine::geom::addPartToBox;
using aoengine::geom::Box;
using aoengine::geom::distanceToChain;
using aoengine::geom::isChainCollinear;
using aoengine::geom::nestRings;
using aoengine::geom::pointInRing;
using aoengine::geom::ringExtentOf;
using aoengine::geom::Vertex;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<Vertex> chain(const std::vector<std::pair<double, double>>& points)
{
    std::vector<Vertex> out;
    for (const auto& [x, y] : points) {
        Vertex v;
        v.x = x;
        v.y = y;
        out.push_back(v);
    }
    return out;
}

std::vector<Vertex> square(double x0, double y0, double x1, double y1)
{
    return chain({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}});
}

// A chain is collinear when every point lies within 1e-12 of the larger of
// 1 and its largest coordinate of the line from the first point to the
// farthest one.
TEST(PartMath, ChainsAreCollinearWithinTheToleranceOfTheirScale)
{
    struct Case {
        std::string name;
        std::vector<Vertex> points;
        bool collinear;
    };
    const double far = 1e6;  // the tolerance there is 1e-6
    const std::vector<Case> cases = {
        {"a straight run", chain({{0, 0}, {1, 1}, {2, 2}, {3, 3}}), true},
        {"a square ring", square(0, 0, 10, 10), false},
        {"one point three times", chain({{1, 1}, {1, 1}, {1, 1}}), true},
        {"a run out and back", chain({{0, 0}, {5, 0}, {2, 0}, {0, 0}}), true},
        {"far away, off by a tenth of the tolerance", chain({{far, 0}, {far + 1, 1e-7}, {far + 2, 0}}), true},
        {"far away, off by ten times the tolerance", chain({{far, 0}, {far + 1, 1e-5}, {far + 2, 0}}), false},
        {"a sliver ring far away",
         chain({{far, far}, {far + 3, far + 3}, {far + 1, far + 1 + 1e-7}, {far, far}}), true},
        {"a sliver ring beyond the tolerance",
         chain({{far, far}, {far + 3, far + 3}, {far + 1, far + 1 + 1e-4}, {far, far}}), false},
        {"a run with a point of no coordinates", chain({{0, 0}, {1, 0}, {kNaN, kNaN}, {3, 0}, {4, 0}}), true},
        {"a ring with a point of no coordinates", chain({{0, 0}, {kNaN, kNaN}, {4, 0}, {4, 4}, {0, 0}}),
         false},
        {"two points", chain({{0, 0}, {7, 3}}), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isChainCollinear(c.points), c.collinear) << c.name;
}

// A ring is nested in the smallest ring that holds it; a hole whose first
// vertex lies on the outer ring is judged by a point of it that does not.
TEST(PartMath, RingsNestInTheSmallestRingAroundThem)
{
    std::vector<Vertex> touching = chain({{0, 5}, {3, 7}, {3, 3}, {0, 5}});  // starts on the outer ring
    const std::vector<std::vector<Vertex>> rings = {
        square(0, 0, 10, 10),   // 0
        square(2, 2, 8, 8),     // 1: in 0
        square(4, 4, 6, 6),     // 2: in 1, within 0
        square(20, 0, 30, 10),  // 3: apart
        touching,               // 4: in 0, touching it
    };
    const auto nesting = nestRings(rings);
    ASSERT_EQ(nesting.size(), rings.size());
    const std::vector<std::pair<int, int>> expected = {{-1, 0}, {0, 1}, {1, 2}, {-1, 0}, {0, 1}};
    for (std::size_t i = 0; i < rings.size(); ++i) {
        EXPECT_EQ(nesting[i].parent, expected[i].first) << "ring " << i;
        EXPECT_EQ(nesting[i].depth, expected[i].second) << "ring " << i;
    }
}

// Whether the nesting puts `inner` in `outer`, found point by point as
// the rule says: the first vertex or middle of a piece of the inner ring
// that keeps off the outer ring's boundary decides, by the crossing rule.
bool nestedByEveryPoint(const std::vector<Vertex>& inner, const std::vector<Vertex>& outer)
{
    const auto in = ringExtentOf(inner), out = ringExtentOf(outer);
    if (in.box.isEmpty() || out.box.isEmpty() || out.area < in.area || in.box.xmin < out.box.xmin ||
        in.box.xmax > out.box.xmax || in.box.ymin < out.box.ymin || in.box.ymax > out.box.ymax)
        return false;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const Vertex& a = inner[i];
        const Vertex& b = inner[(i + 1) % inner.size()];
        for (const Vertex& p : {a, Vertex{0.5 * (a.x + b.x), 0.5 * (a.y + b.y)}}) {
            const double near = 1e-12 * std::max({1.0, std::fabs(p.x), std::fabs(p.y)});
            if (distanceToChain(outer, p.x, p.y) > near)
                return pointInRing(outer, p.x, p.y);
        }
    }
    return false;
}

// Rings on a coarse grid, so that they share vertices and run along one
// another's edges, and chains of one or two points: the nesting of each
// pair is the one found point by point.
TEST(PartMath, RingsNestAsTheirPointsFoundOneByOneSay)
{
    std::mt19937 random(1228);
    std::uniform_int_distribution<int> coarse(0, 4), fine(0, 4);
    int nested = 0, apart = 0;
    for (int n = 0; n < 4000; ++n) {
        std::vector<std::pair<double, double>> outer, inner;
        const int outerCount = 1 + n % 6, innerCount = 1 + (n / 6) % 6;
        for (int k = 0; k < outerCount; ++k)
            outer.emplace_back(coarse(random), coarse(random));
        // Every third case far from the origin, the inner ring moved off
        // the grid by steps about the nearness of 1e-12 of that scale.
        const double offset = n % 3 == 1 ? 1e7 : 0.0;
        for (auto& [x, y] : outer) {
            x += offset;
            y += offset;
        }
        const auto jitter = [&] { return offset > 0.0 ? 4e-6 * (fine(random) - 2) : 0.0; };
        for (int k = 0; k < innerCount; ++k) {
            const double x = offset + 1 + fine(random) * 0.5 + jitter();
            inner.emplace_back(x, offset + 1 + fine(random) * 0.5 + jitter());
        }
        if (outerCount > 2)
            outer.push_back(outer.front());
        if (innerCount > 2)
            inner.push_back(inner.front());
        const std::vector<std::vector<Vertex>> rings = {chain(outer), chain(inner)};
        const bool expected = nestedByEveryPoint(rings[1], rings[0]);
        (expected ? nested : apart) += 1;
        const auto nesting = nestRings(rings);
        EXPECT_EQ(nesting[1].depth, expected ? 1 : 0) << "case " << n;
        EXPECT_EQ(nesting[1].parent, expected ? 0 : -1) << "case " << n;
    }
    EXPECT_GT(nested, 300);
    EXPECT_GT(apart, 300);
}

Vertex vertex(double x, double y, double z = kNaN, double m = kNaN)
{
    Vertex v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.m = m;
    return v;
}

// Bit for bit: a bound of -0 is not one of +0.
bool sameBits(const Box& a, const Box& b)
{
    const double left[] = {a.xmin, a.ymin, a.xmax, a.ymax, a.zmin, a.zmax, a.mmin, a.mmax};
    const double right[] = {b.xmin, b.ymin, b.xmax, b.ymax, b.zmin, b.zmax, b.mmin, b.mmax};
    return std::memcmp(left, right, sizeof left) == 0;
}

// A straight part's box is the one its vertices make added one by one,
// to an empty box and to one that holds some already: vertices without x
// or y are left out whole, a missing Z or M leaves its bounds, and of two
// equal bounds (+0 and -0) the first one added stays.
TEST(PartMath, AStraightPartsBoxIsThatOfItsVerticesAddedOneByOne)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::vector<Vertex> vertices;
    };
    const Case cases[] = {
        {"a triangle", {vertex(0, 0), vertex(4, 1), vertex(2, 3), vertex(0, 0)}},
        {"one vertex", {vertex(5, -2, 1, 2)}},
        {"Z and M on some vertices", {vertex(0, 0, 5, kNaN), vertex(3, 1, kNaN, -2), vertex(1, 4, -1, 7)}},
        {"a vertex without y beyond the others", {vertex(0, 0, 1), vertex(100, kNaN, 50), vertex(2, 2, 3)}},
        {"a vertex without x", {vertex(kNaN, 9), vertex(1, 1), vertex(2, 0)}},
        {"no vertex with x and y", {vertex(kNaN, 1, 3), vertex(2, kNaN, 4)}},
        {"-0 before +0", {vertex(-0.0, -0.0, -0.0), vertex(0.0, 0.0, 0.0), vertex(1, 1, 1)}},
        {"+0 before -0", {vertex(0.0, 0.0), vertex(-0.0, -0.0), vertex(-1, 2)}},
        {"infinite coordinates", {vertex(-kInf, 0), vertex(3, kInf, kInf), vertex(1, 1)}},
    };
    Box held;
    held.add(vertex(0.0, -0.0, 0.0, 1));
    held.add(vertex(2, 2, 2, 2));
    for (const Case& c : cases)
        for (const Box& start : {Box{}, held}) {
            SCOPED_TRACE(c.what);
            aoengine::geom::Part part;
            part.vertices = c.vertices;
            part.curves.assign(part.segmentCount(), aoengine::geom::Curve{});
            Box expected = start;
            for (const Vertex& v : c.vertices)
                expected.add(v);
            Box box = start;
            addPartToBox(part, box);
            EXPECT_TRUE(sameBits(box, expected));
        }
}

}  // namespace
