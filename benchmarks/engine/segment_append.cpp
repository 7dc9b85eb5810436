// Rings built one straight segment at a time through the engine's
// interfaces, as the writer builds every line and area: per segment two new
// points and one new line (each made by class, run and asked for its
// interface), the spatial reference, the coordinates and, with measures,
// the line's measures, then AddSegment onto the ring's polygon; at the end
// the polygon's shape is encoded as a row stores it.  The counter gives
// segments per second; run it under callgrind for instructions a segment.
#include "arcobjects/engine/geometry/shapecodec.h"
#include "arcobjects/geometry.h"
#include "arcobjects/geometrycollections.h"
#include "arcobjects/geometryfactory.h"
#include "arcobjects/geometrysegments.h"
#include "arcobjects/spatialreference.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "com/variant.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kRingVertices = 275;  // the middle of 50 to 500
constexpr double kPi = 3.14159265358979323846;
const char16_t* const kWgs84 =
    u"GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
    u"PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";

template <class I>
com::Ptr<I> running(REFCLSID clsid)
{
    com::Ptr<IUnknown> object;
    if (FAILED(
            CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid, reinterpret_cast<void**>(&object))) ||
        FAILED(OleRun(object)))
        return nullptr;
    com::Ptr<I> wanted;
    (void)object.QueryInterface(I::iid, &wanted);
    return wanted;
}

com::Ptr<ISpatialReference> wgs84()
{
    com::Ptr<IESRISpatialReferenceGEN> sr =
        running<IESRISpatialReferenceGEN>(CLSID_GeographicCoordinateSystem);
    com::Bstr wkt(kWgs84);
    LONG read = 0;
    if (!sr || FAILED(sr->ImportFromESRISpatialReference(wkt.get(), &read)))
        return nullptr;
    return com::Ptr<ISpatialReference>(sr);
}

com::Ptr<IPoint> point(ISpatialReference* sr, double x, double y)
{
    com::Ptr<IPoint> p = running<IPoint>(CLSID_Point);
    (void)p->putref_SpatialReference(sr);
    (void)p->put_X(x);
    (void)p->put_Y(y);
    return p;
}

// One clockwise ring of kRingVertices vertices; false when a call fails.
bool buildRing(ISpatialReference* sr, const std::vector<double>& xy, bool measured, IGeometry*& out)
{
    com::Ptr<IGeometry> polygon = running<IGeometry>(CLSID_Polygon);
    (void)polygon->putref_SpatialReference(sr);
    com::Ptr<ISegmentCollection> segments(polygon);
    for (std::size_t i = 0; i + 3 < xy.size(); i += 2) {
        com::Ptr<IPoint> from = point(sr, xy[i], xy[i + 1]);
        com::Ptr<IPoint> to = point(sr, xy[i + 2], xy[i + 3]);
        com::Ptr<ILine> line = running<ILine>(CLSID_Line);
        (void)line->putref_SpatialReference(sr);
        if (FAILED(line->PutCoords(from, to)))
            return false;
        if (measured && FAILED(com::Ptr<ISegmentM>(line)->SetMs(static_cast<double>(i), i + 2.0)))
            return false;
        com::Variant before = com::Variant::missing();
        com::Variant after = com::Variant::missing();
        if (FAILED(segments->AddSegment(com::Ptr<ISegment>(line), &before, &after)))
            return false;
    }
    if (measured && FAILED(com::Ptr<IMAware>(polygon)->put_MAware(VARIANT_TRUE)))
        return false;
    out = polygon.Detach();
    return true;
}

std::vector<double> ringCoordinates()
{
    std::vector<double> xy;
    for (int i = 0; i < kRingVertices; ++i) {
        const double angle = -2.0 * kPi * (i % (kRingVertices - 1)) / (kRingVertices - 1);
        xy.push_back(8.0 + 0.004 * std::cos(angle));
        xy.push_back(45.0 + 0.004 * std::sin(angle));
    }
    return xy;
}

void appendSegments(benchmark::State& state, bool measured)
{
    com::Ptr<ISpatialReference> sr = wgs84();
    const std::vector<double> xy = ringCoordinates();
    std::vector<uint8_t> bytes;
    int64_t segments = 0;
    for (auto _ : state) {
        IGeometry* ring = nullptr;
        if (!sr || !buildRing(sr, xy, measured, ring)) {
            state.SkipWithError("a call to the engine failed");
            return;
        }
        if (FAILED(aoengine::encodeShape(ring, bytes)))
            state.SkipWithError("the shape was not encoded");
        ring->Release();
        benchmark::DoNotOptimize(bytes.data());
        segments += kRingVertices - 1;
    }
    state.counters["segments_per_s"] =
        benchmark::Counter(static_cast<double>(segments), benchmark::Counter::kIsRate);
}

void Lines(benchmark::State& state)
{
    appendSegments(state, false);
}
void MeasuredLines(benchmark::State& state)
{
    appendSegments(state, true);
}

}  // namespace

BENCHMARK(Lines);
BENCHMARK(MeasuredLines);
