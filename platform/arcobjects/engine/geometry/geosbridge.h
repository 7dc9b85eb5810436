// Plain shapes as GEOS geometries (2D, curves densified), with the GEOS
// context of the calling thread.
#pragma once

#include "arcobjects/engine/geometry/shapemodel.h"

#include <geos_c.h>

#include <string>

namespace aoengine {

// The calling thread's GEOS context; GEOS messages are kept as the last error.
GEOSContextHandle_t geosContext();
const std::string& geosLastError();

// Owns one GEOS geometry.
class GeosGeometry {
public:
    GeosGeometry() = default;
    explicit GeosGeometry(GEOSGeometry* g) : g_(g) {}
    GeosGeometry(GeosGeometry&& other) noexcept : g_(other.g_) { other.g_ = nullptr; }
    GeosGeometry& operator=(GeosGeometry&& other) noexcept;
    GeosGeometry(const GeosGeometry&) = delete;
    GeosGeometry& operator=(const GeosGeometry&) = delete;
    ~GeosGeometry();

    GEOSGeometry* get() const { return g_; }
    GEOSGeometry* release()
    {
        GEOSGeometry* g = g_;
        g_ = nullptr;
        return g;
    }
    explicit operator bool() const { return g_ != nullptr; }

private:
    GEOSGeometry* g_ = nullptr;
};

// Null when GEOS refuses the coordinates; an empty collection for an empty shape.
GeosGeometry toGeos(const geom::Shape& shape, double maxDeviation);
// The densification deviation for a pair of shapes.
double deviationFor(const geom::Shape& a, const geom::Shape& b);

}  // namespace aoengine
