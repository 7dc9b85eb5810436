// The engine's work on an area that a copy reads and stores: the test that
// its rings keep clear of one another, their nesting, and the encoding of
// the polygon as a row stores it.  The polygons are those of the copy
// benchmark: a wobbly outer ring with one or two holes, 50 to 500 vertices.
// The counter gives segments per second; run it under callgrind for
// instructions a segment.
#include "arcobjects/engine/geometry/geometrybase.h"
#include "arcobjects/engine/geometry/partmath.h"
#include "arcobjects/engine/geometry/ringsweep.h"
#include "arcobjects/engine/geometry/shapecodec.h"
#include "com/apartment.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using aoengine::geom::Part;
using aoengine::geom::Shape;
using aoengine::geom::Vertex;

constexpr double kPi = 3.14159265358979323846;
constexpr long kPolygons = 64;

Part wobblyRing(int n, double cx, double cy, double radius, bool clockwise)
{
    Part part;
    for (int k = 0; k < n - 1; ++k) {
        const double a = 2 * kPi * k / (n - 1) * (clockwise ? -1 : 1);
        const double wobble = 1.0 + 0.1 * std::sin(7.0 * a);
        Vertex v;
        v.x = cx + radius * wobble * std::cos(a);
        v.y = cy + radius * wobble * std::sin(a);
        part.vertices.push_back(v);
    }
    part.vertices.push_back(part.vertices.front());
    part.curves.assign(part.vertices.size() - 1, aoengine::geom::Curve{});
    return part;
}

// Polygon i of the copy benchmark.
Shape polygon(long i)
{
    const double cx = static_cast<double>(i % 400) * 0.01 + 8.0;
    const double cy = static_cast<double>(i / 400) * 0.01 + 45.0;
    const int total = 50 + static_cast<int>((i * 7919) % 451);
    const int holes = 1 + static_cast<int>(i % 2);
    const int holeVertices = std::max(4, total / 5 / holes);
    Shape shape;
    shape.type = esriGeometryPolygon;
    shape.parts.push_back(wobblyRing(total - holes * holeVertices, cx, cy, 0.004, true));
    for (int h = 0; h < holes; ++h)
        shape.parts.push_back(
            wobblyRing(holeVertices, cx + (holes == 1 ? 0 : (h == 0 ? -0.0015 : 0.0015)), cy, 0.0008, false));
    return shape;
}

struct Polygons {
    std::vector<Shape> shapes;
    std::vector<std::vector<const Part*>> rings;
    int64_t segments = 0;

    Polygons()
    {
        for (long i = 0; i < kPolygons; ++i) {
            shapes.push_back(polygon(i));
            std::vector<const Part*> of;
            for (const Part& p : shapes.back().parts) {
                of.push_back(&p);
                segments += static_cast<int64_t>(p.segmentCount());
            }
            rings.push_back(std::move(of));
        }
    }
};

void countSegments(benchmark::State& state, int64_t perPass)
{
    state.counters["segments_per_s"] =
        benchmark::Counter(static_cast<double>(perPass * state.iterations()), benchmark::Counter::kIsRate);
}

void RingsClearlyApart(benchmark::State& state)
{
    const Polygons polygons;
    for (auto _ : state)
        for (const auto& rings : polygons.rings)
            if (!aoengine::ringsClearlyApart(rings))
                state.SkipWithError("a plain polygon was not cleared");
    countSegments(state, polygons.segments);
}

void SimplePolygonNesting(benchmark::State& state)
{
    const Polygons polygons;
    std::vector<aoengine::geom::RingNesting> nesting;
    for (auto _ : state)
        for (std::size_t i = 0; i < polygons.rings.size(); ++i) {
            const Shape& shape = polygons.shapes[i];
            if (!aoengine::simplePolygonNesting(
                    polygons.rings[i], [&shape] { return shape; }, nesting))
                state.SkipWithError("a plain polygon was not simple");
            benchmark::DoNotOptimize(nesting.data());
        }
    countSegments(state, polygons.segments);
}

// The polygons as decoded geometries, encoded again as a row stores them.
void EncodePolygon(benchmark::State& state)
{
    const Polygons polygons;
    std::vector<IGeometry*> geometries;
    std::vector<uint8_t> bytes;
    for (const Shape& shape : polygons.shapes) {
        aoengine::encodeShapeValue(shape, bytes);
        IGeometry* geometry = nullptr;
        if (FAILED(aoengine::decodeShape(bytes.data(), bytes.size(), &geometry))) {
            state.SkipWithError("a polygon was not decoded");
            break;
        }
        geometries.push_back(geometry);
    }
    for (auto _ : state)
        for (IGeometry* geometry : geometries) {
            if (FAILED(aoengine::encodeShape(geometry, bytes)))
                state.SkipWithError("a polygon was not encoded");
            benchmark::DoNotOptimize(bytes.data());
        }
    for (IGeometry* geometry : geometries)
        geometry->Release();
    countSegments(state, polygons.segments);
}

}  // namespace

BENCHMARK(RingsClearlyApart);
BENCHMARK(SimplePolygonNesting);
BENCHMARK(EncodePolygon);
