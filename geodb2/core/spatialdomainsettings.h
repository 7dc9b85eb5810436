// The spatial domain that the writer's directives give new datasets.  NaN
// in a double means that no value was given.
#pragma once

#include <cstdint>
#include <limits>

struct SpatialDomainSettings {
    static constexpr double kNotGiven = std::numeric_limits<double>::quiet_NaN();

    enum ZMode : uint32_t { kHasZ = 0, kNoZ = 1, kAutoDetectZ = 2 };

    double xOrigin = kNotGiven;
    double yOrigin = kNotGiven;
    double zOrigin = kNotGiven;
    double xyScale = kNotGiven;
    double zScale = kNotGiven;
    // Maxima of an extent form; the directives do not set them.
    double xMax = kNotGiven;
    double yMax = kNotGiven;
    double zMax = kNotGiven;
    double gridSize1 = kNotGiven;
    uint32_t zMode = kAutoDetectZ;
    bool hasMeasures = false;
    // An esriUnits code; 0 unknown.
    uint32_t annotationUnits = 0;
    double mOrigin = kNotGiven;
    double mScale = kNotGiven;
};
