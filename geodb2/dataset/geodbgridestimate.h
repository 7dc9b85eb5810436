// GridSizeEstimate: spatial-index grid sizes for a feature class estimated
// from the bounding boxes of a sample of the features written into it and
// the area of its extent.
#pragma once

#include <cstdint>
#include <limits>

class IORXFeature;

struct GridSizeEstimate {
    // Most features whose boxes are sampled.
    uint32_t sampleLimit = 1000;
    uint32_t featureCount = 0;
    uint32_t sampledCount = 0;
    double largestSide = 0.0;
    double smallestSide = std::numeric_limits<double>::max();
    // Starts at 1: the average taken from it includes the start value.
    double ratioSum = 1.0;
    double gridSize1 = -1.0;
    double gridSize2 = 0.0;
    double gridSize3 = 0.0;

    void addFeature(const IORXFeature& feature);
    void computeGridSizes(double extentArea);
};
