// Small areas for the tests of the engine's ring checks: rings from their
// corners, closed and straight, and an area of them.
#pragma once

#include "arcobjects/engine/geometry/geometrybase.h"
#include "arcobjects/engine/geometry/geosbridge.h"

#include <utility>
#include <vector>

namespace ringtest {

inline aoengine::geom::Part ring(const std::vector<std::pair<double, double>>& points)
{
    aoengine::geom::Part part;
    for (const auto& [x, y] : points) {
        aoengine::geom::Vertex v;
        v.x = x;
        v.y = y;
        part.vertices.push_back(v);
    }
    part.vertices.push_back(part.vertices.front());
    part.curves.assign(part.vertices.size() - 1, aoengine::geom::Curve{});
    return part;
}

inline aoengine::geom::Part square(double x, double y, double size)
{
    return ring({{x, y}, {x, y + size}, {x + size, y + size}, {x + size, y}});
}

inline aoengine::geom::Shape area(std::vector<aoengine::geom::Part> parts)
{
    aoengine::geom::Shape shape;
    shape.type = esriGeometryPolygon;
    shape.parts = std::move(parts);
    return shape;
}

inline bool geosFindsValid(const aoengine::geom::Shape& shape)
{
    aoengine::GeosGeometry g = aoengine::toGeos(shape, 1e-9);
    return g && GEOSisValid_r(aoengine::geosContext(), g.get()) == 1;
}

}  // namespace ringtest
