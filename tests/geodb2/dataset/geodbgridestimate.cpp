// Spatial-index grid sizes estimated from the features written.
#include "dataset/geodbgridestimate.h"

#include "orx/host/hostfeature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Checks how GridSizeEstimate gathers features and turns them into three grid sizes. The helpers
// build small host features from corner coordinates or single points and pass them to addFeature;
// computeGridSizes comes last and takes the area of the extent, which matters when only points
// were added.
struct Box {
    double minX, minY, maxX, maxY;
};

// Two opposite corners are enough, since they span the wanted bounding box.
void addBox(GridSizeEstimate& estimate, const Box& box)
{
    orxhost::HostFeature feature;
    feature.setGeometryType(2);
    feature.addCoordinate(box.minX, box.minY, 0.0);
    feature.addCoordinate(box.maxX, box.maxY, 0.0);
    estimate.addFeature(feature);
}

// With typed unset the geometry type alone marks the feature as a point. Both kinds must be
// counted without being sampled as boxes.
void addPoint(GridSizeEstimate& estimate, bool typed)
{
    orxhost::HostFeature feature;
    feature.setGeometryType(1);
    if (typed)
        feature.setAttribute("orx_type", "orx_point");
    feature.addCoordinate(1.0, 2.0, 0.0);
    estimate.addFeature(feature);
}

TEST(GridSizeEstimate, SizesFromBoxesOrFromTheExtent)
{
    // With points alone the size is the root of the area per point: 40000 / 100 is 400, which
    // gives 20. A zero or NaN area, or no feature at all, gives 1000. The 10 by 2 box gives the
    // mean of its sides, 6. In the flat case the four sides average 4.5, but half of the largest
    // side, 5, is expected.
    struct Case {
        const char* name;
        std::vector<Box> boxes;
        int points;
        double area;
        double size;
    } cases[] = {
        {"points only, from the extent", {}, 100, 40000.0, 20.0},
        {"points only, empty extent", {}, 100, 0.0, 1000.0},
        {"points only, no extent", {}, 100, NAN, 1000.0},
        {"one square box", {{0, 0, 10, 10}}, 0, 0.0, 10.0},
        {"one long box", {{0, 0, 10, 2}}, 0, 0.0, 6.0},
        {"a flat box halves the largest side", {{0, 0, 10, 0}, {0, 0, 4, 4}}, 0, 0.0, 5.0},
        {"nothing written", {}, 0, 500.0, 1000.0},
    };
    for (const Case& c : cases) {
        GridSizeEstimate estimate;
        for (const Box& box : c.boxes)
            addBox(estimate, box);
        for (int i = 0; i < c.points; ++i)
            addPoint(estimate, i % 2 == 0);
        estimate.computeGridSizes(c.area);
        EXPECT_DOUBLE_EQ(estimate.gridSize1, c.size) << c.name;
        EXPECT_DOUBLE_EQ(estimate.gridSize2, c.size * 3) << c.name;
        EXPECT_DOUBLE_EQ(estimate.gridSize3, c.size * 9) << c.name;
        EXPECT_EQ(estimate.featureCount, c.boxes.size() + static_cast<size_t>(c.points)) << c.name;
        EXPECT_EQ(estimate.sampledCount, c.boxes.size()) << c.name;
    }
}

TEST(GridSizeEstimate, SamplesAThousandBoxesAtMost)
{
    GridSizeEstimate estimate;
    // The last 200 boxes are 100 wide. A largest side of 1 therefore proves that they were counted
    // but not measured.
    for (int i = 0; i < 1200; ++i)
        addBox(estimate, {0, 0, i < 1000 ? 1.0 : 100.0, 1.0});
    EXPECT_EQ(estimate.sampledCount, 1000u);
    EXPECT_EQ(estimate.featureCount, 1200u);
    EXPECT_DOUBLE_EQ(estimate.largestSide, 1.0);
}

}  // namespace
