// Measures of a `geodb_measures` list handed to the vertices of a host
// geometry in the order the shape is written: points, each vertex of a
// line, the ends of an arc, the segments of a path, the boundaries of an
// area (outer ring, then its holes) and the parts of an aggregate.
#pragma once

#include <cstdint>
#include <vector>

class IORXCurve;
class IORXGeometry;
class IORXLogFile;

// What the visitors share: a curve visit started from an area visit takes
// the measures after the ones the area's earlier rings took.
struct GeodbMeasureTransfer {
    IORXLogFile* log = nullptr;
    const std::vector<double>& measures;
    uint32_t next = 0;
    uint32_t result = 0;
};

// 0 when every visited vertex took a measure; the logged message number
// when the list ran short; 1 for an area kind that takes none.  The index
// tells how many were taken.
[[nodiscard]] uint32_t transferMeasuresToRichGeom(IORXGeometry& geometry, GeodbMeasureTransfer& state);
[[nodiscard]] uint32_t transferMeasuresToCurve(IORXCurve& curve, GeodbMeasureTransfer& state);
