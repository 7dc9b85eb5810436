// The cheap test that rings keep clear of one another: it never answers
// yes for an area that GEOS finds invalid, and answers yes for the plain
// areas that make up most stored data.
#include "arcobjects/engine/geometry/geosbridge.h"
#include "arcobjects/engine/geometry/ringsweep.h"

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

namespace {

constexpr double kPi = 3.14159265358979323846;

Part ring(const std::vector<std::pair<double, double>>& points)
{
    Part part;
    for (const auto& [x, y] : points) {
        Vertex v;
        v.x = x;
        v.y = y;
        part.vertices.push_back(v);
    }
    part.vertices.push_back(part.vertices.front());
    part.curves.assign(part.vertices.size() - 1, Curve{});
    return part;
}

Shape area(std::vector<Part> parts)
{
    Shape shape;
    shape.type = esriGeometryPolygon;
    shape.parts = std::move(parts);
    return shape;
}

bool geosFindsValid(const Shape& shape)
{
    aoengine::GeosGeometry g = aoengine::toGeos(shape, 1e-9);
    return g && GEOSisValid_r(aoengine::geosContext(), g.get()) == 1;
}

const Part kSquare = ring({{0, 0}, {0, 10}, {10, 10}, {10, 0}});

TEST(RingSweep, DecidesPlainAreasAndLeavesRingsThatComeCloseToTheExactTest)
{
    struct Case {
        const char* what;
        Shape shape;
        bool clear;
    };
    Part arc = kSquare;
    Curve curved = arc.curves[1];
    curved.kind = CurveKind::CircularArc;
    arc.curves.set(1, curved);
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
        if (c.clear)
            EXPECT_TRUE(geosFindsValid(c.shape));
    }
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
    for (int strips = 40; strips <= 70; ++strips)
        for (int length = 18; length <= 21; ++length) {
            std::vector<Part> parts;
            for (int i = 0; i < strips; ++i)
                parts.push_back(
                    ring({{i, 0}, {i + length, length}, {i + length + 0.5, length}, {i + 0.5, 0}}));
            const Shape shape = area(parts);
            const auto [meeting, segments] = meetingPairs(shape);
            const long overBudget = static_cast<long>(meeting) - static_cast<long>(32 * segments);
            SCOPED_TRACE(std::to_string(strips) + " strips " + std::to_string(length) + " long, " +
                         std::to_string(overBudget) + " pairs over the budget");
            const bool cleared = aoengine::ringsClearlyApart(shape);
            EXPECT_EQ(cleared, overBudget <= 0);
            if (cleared)
                EXPECT_TRUE(geosFindsValid(shape));
            if (overBudget <= 0)
                nearestBelow = std::max(nearestBelow, overBudget);
            else
                nearestAbove = std::min(nearestAbove, overBudget);
        }
    EXPECT_GE(nearestBelow, -10);
    EXPECT_LE(nearestAbove, 10);
}

// Wobbly rings of random sizes and places, one to three of them: some
// nest, some cross, some touch.  A yes must always be GEOS's yes.
TEST(RingSweep, NeverClearsAnAreaGeosFindsInvalid)
{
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
                const double a = -2 * kPi * k / count;
                const double rho = radius * (1 + wobble * (unit(random) - 0.5));
                // Snapped to a coarse grid now and then, so that rings touch.
                double x = cx + rho * std::cos(a), y = cy + rho * std::sin(a);
                if (n % 4 == 0) {
                    x = std::round(x * 2) / 2;
                    y = std::round(y * 2) / 2;
                }
                if (points.empty() || points.back() != std::make_pair(x, y))
                    points.emplace_back(x, y);
            }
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
    EXPECT_GT(cleared, 300);
    EXPECT_GT(invalid, 300);
}

}  // namespace
