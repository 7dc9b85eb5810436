// What a COM object costs: creation through the class registry, queries
// for the first, a late and a missing interface, a reference taken and
// dropped, and the two points and one line a geometry conversion makes for
// every straight segment it adds.  A small class of the benchmark's own
// shows the runtime alone; the engine's classes show it with their
// interfaces.
#include "arcobjects/geometry.h"
#include "arcobjects/geometrycollections.h"
#include "arcobjects/geometryfactory.h"
#include "arcobjects/geometrysegments.h"
#include "arcobjects/geometrytopology.h"
#include "com/apartment.h"
#include "com/object.h"
#include "com/variant.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

struct ICounter : IUnknown {
    static constexpr IID iid = com::makeGuid("5A0C39E1-7E1B-4C55-9D1A-2B6F3C7D8E01");
    virtual HRESULT Increment() = 0;
};

struct ILabel : IUnknown {
    static constexpr IID iid = com::makeGuid("5A0C39E1-7E1B-4C55-9D1A-2B6F3C7D8E02");
    virtual HRESULT get_Length(long* length) = 0;
};

class Counter : public com::Object<Counter, ICounter, ILabel> {
public:
    HRESULT Increment() override
    {
        ++count_;
        return S_OK;
    }
    HRESULT get_Length(long* length) override
    {
        *length = count_;
        return S_OK;
    }

private:
    long count_ = 0;
};

constexpr CLSID CLSID_BenchCounter = com::makeGuid("5A0C39E1-7E1B-4C55-9D1A-2B6F3C7D8E00");

// A polygon takes this many segments before it is emptied again, so that
// the benchmark measures adding, not a shape growing without end.
constexpr int kSegmentsPerShape = 256;

IUnknown* create(REFCLSID clsid)
{
    IUnknown* object = nullptr;
    if (FAILED(
            CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid, reinterpret_cast<void**>(&object))))
        std::abort();
    return object;
}

// A reference to a new object of the class, as interface I.
template <class I>
com::Ptr<I> createAs(REFCLSID clsid)
{
    com::Ptr<I> object;
    if (FAILED(object.CreateInstance(clsid)) || !object)
        std::abort();
    return object;
}

const CLSID& classOf(int64_t index)
{
    static const CLSID classes[] = {CLSID_BenchCounter, CLSID_Point, CLSID_Line, CLSID_Polygon};
    return classes[index];
}

void CreateRelease(benchmark::State& state)
{
    const CLSID& clsid = classOf(state.range(0));
    for (auto _ : state) {
        IUnknown* object = create(clsid);
        benchmark::DoNotOptimize(object);
        object->Release();
    }
    state.SetItemsProcessed(state.iterations());
}

void MakeRelease(benchmark::State& state)
{
    for (auto _ : state) {
        com::Ptr<ICounter> counter = com::make<Counter>();
        benchmark::DoNotOptimize(counter.GetInterfacePtr());
    }
    state.SetItemsProcessed(state.iterations());
}

const IID& interfaceOf(int64_t index)
{
    // The first listed, one listed late, IUnknown, and one the point lacks.
    static const IID interfaces[] = {IPoint::iid, ITransform2D::iid, IUnknown::iid, ISegmentCollection::iid};
    return interfaces[index];
}

void QueryPoint(benchmark::State& state)
{
    const IID& iid = interfaceOf(state.range(0));
    IUnknown* point = create(CLSID_Point);
    for (auto _ : state) {
        void* out = nullptr;
        const HRESULT hr = point->QueryInterface(iid, &out);
        benchmark::DoNotOptimize(hr);
        if (out)
            static_cast<IUnknown*>(out)->Release();
    }
    point->Release();
    state.SetItemsProcessed(state.iterations());
}

void PtrCopy(benchmark::State& state)
{
    com::Ptr<IPoint> point = createAs<IPoint>(CLSID_Point);
    for (auto _ : state) {
        com::Ptr<IPoint> copy(point);
        benchmark::DoNotOptimize(copy.GetInterfacePtr());
    }
    state.SetItemsProcessed(state.iterations());
}

com::Ptr<IPoint> makePoint(double x, double y)
{
    com::Ptr<IPoint> point = createAs<IPoint>(CLSID_Point);
    if (FAILED(point->PutCoords(x, y)))
        std::abort();
    return point;
}

// Per straight segment: two points made and placed, one line between them,
// the line appended to the shape.
void SegmentAdded(benchmark::State& state)
{
    com::Ptr<ISegmentCollection> shape = createAs<ISegmentCollection>(CLSID_Polygon);
    int added = 0;
    for (auto _ : state) {
        const double x = added;
        com::Ptr<IPoint> from = makePoint(x, 0.0);
        com::Ptr<IPoint> to = makePoint(x + 1.0, 0.5);
        com::Ptr<ILine> line = createAs<ILine>(CLSID_Line);
        if (FAILED(line->PutCoords(from, to)))
            std::abort();
        com::Variant before = com::Variant::missing();
        com::Variant after = com::Variant::missing();
        if (FAILED(shape->AddSegment(com::Ptr<ISegment>(line), &before, &after)))
            std::abort();
        if (++added == kSegmentsPerShape) {
            state.PauseTiming();
            shape = createAs<ISegmentCollection>(CLSID_Polygon);
            added = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(CreateRelease)->ArgName("class")->DenseRange(0, 3);
BENCHMARK(MakeRelease);
BENCHMARK(QueryPoint)->ArgName("interface")->DenseRange(0, 3);
BENCHMARK(PtrCopy);
BENCHMARK(SegmentAdded);

}  // namespace

int main(int argc, char** argv)
{
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
        return 1;
    com::registerClassOf<Counter>(CLSID_BenchCounter);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    com::unregisterClass(CLSID_BenchCounter);
    CoUninitialize();
    return 0;
}
