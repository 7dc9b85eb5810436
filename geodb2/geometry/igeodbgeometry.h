// The converter between one geodatabase shape and host geometry.  One is
// made for one shape (reading) or one host geometry (writing), used once and
// deleted; deleting it releases what it holds, never a geometry it handed
// out.  The ten slots are shared by every converter; do not reorder them.
//
// Statuses: 0 success, otherwise 1 or the number of the error just logged.
#pragma once

#include "core/geodbinterface.h"

#include <cstdint>
#include <string>
#include <vector>

class IORXFeature;
class IORXGeometry;
class IORXString;

// What reading hands back beside the geometry: names and values
// alternating, the attribute name first.  Converters only append.
using GeodbNameValueList = std::vector<std::string>;

class IGeodbGeometry : public GeodbInterface {
public:
    // The source shape has no parts.
    virtual bool isEmpty() = 0;  //  1
    // The source shape (or its next piece) as one host geometry; a geometry
    // already in the out-parameter is released when replaced.
    [[nodiscard]] virtual uint32_t readGeometry(IORXGeometry*& geometry, GeodbNameValueList& pairs) = 0;  // 2
    // The source shape (or its next piece) straight onto the feature:
    // coordinates, geometry type, dimension and geodb_ attributes.
    [[nodiscard]] virtual uint32_t readGeometryIntoFeature(IORXFeature& feature) = 0;  //  3
    // Non-zero when split reading hands the shape out in several pieces.
    virtual int32_t hasNonLinearSegments() = 0;  //  4
    // Non-zero once every piece was handed out.
    [[nodiscard]] virtual uint32_t isExhausted() = 0;  //  5
    // Whether the host geometry can be written as the converter's shape
    // kind; writes nothing.
    [[nodiscard]] virtual uint32_t checkGeometry(IORXGeometry& geometry, const IORXString& name) = 0;  // 6
    [[nodiscard]] virtual uint32_t checkFeatureGeometry(IORXFeature& feature,
                                                        const IORXString& name) = 0;  // 7
    [[nodiscard]] virtual uint32_t writeGeometryParts(IORXGeometry& geometry,
                                                      const std::string& name) = 0;      // 8
    [[nodiscard]] virtual uint32_t writeFeatureGeometryParts(IORXFeature& feature) = 0;  //  9
};
