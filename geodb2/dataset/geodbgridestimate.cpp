#include "dataset/geodbgridestimate.h"

#include "core/geodbmessages.h"
#include "core/orxobsoletestringimp.h"

#include "orx/iorxfeature.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kHostPointType = 1;
// Added to the ratio sum once a sampled box has a side of zero.
constexpr double kFlatBoxRatio = 0.0001;
constexpr double kDefaultGridSize = 1000.0;
// Each grid level is this many times the one below it.
constexpr double kGridLevelFactor = 3.0;

}  // namespace

void GridSizeEstimate::addFeature(const IORXFeature& feature)
{
    ++featureCount;
    // Points have no extent to sample.  Features that do not name their
    // type say it through their geometry type.
    ORXObsoleteStringImp type;
    const bool typed = feature.getAttribute("orx_type", type);
    if (typed ? type.str() == "orx_point" : feature.getGeometryType() == kHostPointType)
        return;
    if (sampledCount >= sampleLimit)
        return;
    double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;
    if (feature.getBoundingBox(minX, maxX, minY, maxY) != 0)
        return;
    if (std::isnan(minX) || std::isnan(maxX) || std::isnan(minY) || std::isnan(maxY))
        return;
    const double width = maxX - minX;
    const double height = maxY - minY;
    const double longer = std::max(width, height);
    const double shorter = std::min(width, height);
    largestSide = std::max(largestSide, longer);
    smallestSide = std::min(smallestSide, shorter);
    ratioSum += smallestSide == 0.0 ? kFlatBoxRatio : shorter / longer;
    ++sampledCount;
}

void GridSizeEstimate::computeGridSizes(double extentArea)
{
    double size = 0.0;
    if (sampledCount > 0) {
        const double average = ratioSum / sampledCount;
        size = average > 0.5 ? (largestSide - smallestSide) * 0.5 + smallestSide : largestSide * 0.5;
    } else if (std::isnan(extentArea) || extentArea == 0.0 || featureCount == 0) {
        size = kDefaultGridSize;
    } else {
        size = std::sqrt(extentArea / featureCount);
    }
    if (size == 0.0)
        size = kDefaultGridSize;
    gridSize1 = size;
    gridSize2 = size * kGridLevelFactor;
    gridSize3 = size * kGridLevelFactor * kGridLevelFactor;
}
