// orx-translate read GEODATABASE_FILE on a file geodatabase of one million
// point features (with Z, M, a coordinate system, domains and subtypes), and
// on one of one million polylines of ten vertices, writing JSON lines.  The
// geodatabases are made once, before timing starts.
//   read_benchmark [--points=N] [--polylines=N] [benchmark options]
#include "samplegdb.h"

#include "arcobjects/geodatabase.h"
#include "arcobjects/geometry.h"
#include "arcobjects/geometrycollections.h"
#include "arcobjects/geometryfactory.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "com/variant.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Times the orx-translate program as a child process, reading one geodatabase of points and one of
// polylines. Each benchmark gets its path from sample() or polylineSample(), which build the
// geodatabase on first use and keep it for the rest of the process, then passes it to
// readToJsonLines for the timed runs. Inputs and outputs share the folder named in g_folder, which
// main removes at the end. The two counts must be parsed before any benchmark runs.
long g_points = 1000000;
long g_polylines = 1000000;
constexpr int kVerticesPerPolyline = 10;
std::string g_folder;

// mkdtemp replaces the X's of the pattern in place, and the result is remembered, so later calls
// return the same folder.
std::string temporaryFolder()
{
    if (g_folder.empty()) {
        std::string pattern = (fs::temp_directory_path() / "geodb-read-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        g_folder = pattern;
    }
    return g_folder;
}

template <class I>
com::Ptr<I> make(REFCLSID clsid)
{
    com::Ptr<IUnknown> object;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object))))
        std::abort();
    return com::Ptr<I>(object);
}

void mustSucceed(HRESULT hr, const char* what)
{
    if (FAILED(hr)) {
        std::cerr << "read_benchmark: " << what << " failed (" << hr << ")\n";
        std::abort();
    }
}

// A file geodatabase with one polyline feature class of `count` zig-zag
// polylines of ten vertices each.
void makePolylines(const std::string& gdb, long count)
{
    auto factory = make<IWorkspaceFactory>(CLSID_FileGDBWorkspaceFactory);
    com::Ptr<IWorkspaceName> created;
    const fs::path target(gdb);
    const std::string parent = target.parent_path().string(), name = target.filename().string();
    mustSucceed(factory->Create(com::Bstr(std::u16string(parent.begin(), parent.end())).get(),
                                com::Bstr(std::u16string(name.begin(), name.end())).get(), nullptr, 0,
                                &created),
                "creating the geodatabase");
    auto properties = make<IPropertySet>(CLSID_PropertySet);
    // The view points into a temporary string that lives until SetProperty returns; a view stored
    // in a variable beforehand would dangle.
    properties->SetProperty(com::Bstr(u"DATABASE").get(),
                            com::Variant(std::u16string_view(std::u16string(gdb.begin(), gdb.end()))));
    com::Ptr<IWorkspace> workspace;
    mustSucceed(factory->Open(properties, 0, &workspace), "opening the geodatabase");
    auto fields = make<IFieldsEdit>(CLSID_Fields);
    auto oid = make<IFieldEdit>(CLSID_Field);
    oid->put_Name(com::Bstr(u"OBJECTID").get());
    oid->put_Type(esriFieldTypeOID);
    fields->AddField(com::Ptr<IField>(oid));
    auto def = make<IGeometryDefEdit>(CLSID_GeometryDef);
    def->put_GeometryType(esriGeometryPolyline);
    auto shape = make<IFieldEdit>(CLSID_Field);
    shape->put_Name(com::Bstr(u"Shape").get());
    shape->put_Type(esriFieldTypeGeometry);
    shape->putref_GeometryDef(com::Ptr<IGeometryDef>(def));
    fields->AddField(com::Ptr<IField>(shape));
    com::Ptr<IFeatureClass> lines;
    mustSucceed(com::Ptr<IFeatureWorkspace>(workspace)->CreateFeatureClass(
                    com::Bstr(u"Roads").get(), com::Ptr<IFields>(fields), nullptr, nullptr, esriFTSimple,
                    com::Bstr(u"Shape").get(), nullptr, &lines),
                "creating the polyline class");
    com::Ptr<ITable> table(lines);
    // A workspace that does not offer ITransactions gives a null pointer here, and the rows then
    // go in without a transaction.
    com::Ptr<ITransactions> transactions(workspace);
    if (transactions)
        transactions->StartTransaction();
    com::Ptr<ICursor> inserter;
    mustSucceed(table->Insert(VARIANT_TRUE, &inserter), "opening an insert cursor");
    com::Ptr<IRowBuffer> buffer;
    table->CreateRowBuffer(&buffer);
    for (long i = 0; i < count; ++i) {
        auto polyline = make<IPointCollection>(CLSID_Polyline);
        WKSPoint points[kVerticesPerPolyline];
        for (int k = 0; k < kVerticesPerPolyline; ++k)
            points[k] = WKSPoint{static_cast<double>(i % 1000) + k * 0.1,
                                 static_cast<double>(i / 1000) + (k % 2) * 0.05};
        polyline->AddWKSPoints(kVerticesPerPolyline, points);
        com::Ptr<IFeatureBuffer>(buffer)->putref_Shape(com::Ptr<IGeometry>(polyline));
        com::Variant id;
        mustSucceed(inserter->InsertRow(buffer, id.out()), "inserting a polyline");
    }
    // The cursor was opened with buffering, so its pending rows are flushed before the transaction
    // is committed.
    inserter->Flush();
    if (transactions)
        transactions->CommitTransaction();
}

const std::string& polylineSample()
{
    static const std::string path = [] {
        const std::string gdb = (fs::path(temporaryFolder()) / "polylines.gdb").string();
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        makePolylines(gdb, g_polylines);
        CoUninitialize();
        return gdb;
    }();
    return path;
}

const std::string& sample()
{
    static const std::string path = [] {
        const std::string gdb = (fs::path(temporaryFolder()) / "points.gdb").string();
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        const std::string failure = samplegdb::createSampleGeodatabase(gdb, g_points);
        CoUninitialize();
        // The failure comes back as text, and an empty text means success.
        if (!failure.empty()) {
            std::cerr << "read_benchmark: " << failure << '\n';
            std::abort();
        }
        return gdb;
    }();
    return path;
}

// Every line counts as one feature, including a last one without a newline; a file that cannot be
// opened gives 0.
long lines(const std::string& path)
{
    std::ifstream in(path);
    long count = 0;
    for (std::string line; std::getline(in, line);)
        ++count;
    return count;
}

void readToJsonLines(benchmark::State& state, const std::string& gdb, const char* output_name)
{
    // g_folder must be set by now. It is, because the callers evaluate sample() or
    // polylineSample() as an argument, and both go through temporaryFolder() before this body
    // runs.
    const std::string output = (fs::path(g_folder) / output_name).string();
    const std::string command = std::string("'") + ORX_TRANSLATE_PROGRAM + "' read GEODATABASE_FILE '" + gdb +
                                "' -o '" + output + "' 2>/dev/null";
    long features = 0;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("orx-translate read failed");
            break;
        }
        // Counting reads the whole output file, so it is kept off the clock.
        state.PauseTiming();
        features = lines(output);
        state.ResumeTiming();
    }
    state.counters["features"] = static_cast<double>(features);
    // features is the count of a single run; this flag multiplies it by the iterations before
    // dividing by the time. For example, 1,000,000 features in 3 runs of 20 s each give 50,000 per
    // second.
    state.counters["features_per_second"] =
        benchmark::Counter(static_cast<double>(features), benchmark::Counter::kIsIterationInvariantRate);
}

void ReadPointsToJsonLines(benchmark::State& state)
{
    readToJsonLines(state, sample(), "points.jsonl");
}

void ReadPolylinesToJsonLines(benchmark::State& state)
{
    readToJsonLines(state, polylineSample(), "polylines.jsonl");
}

// The work happens in a child process, so wall-clock time is needed; the CPU time of this process
// would show next to nothing of it.
BENCHMARK(ReadPointsToJsonLines)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
BENCHMARK(ReadPolylinesToJsonLines)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    int kept = 1;
    // The program's own options are dropped and the others moved down: with --points=1000
    // --benchmark_filter=x, the filter ends up in argv[1] and argc becomes 2.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--points=", 9) == 0)
            g_points = std::strtol(argv[i] + 9, nullptr, 10);
        else if (std::strncmp(argv[i], "--polylines=", 12) == 0)
            g_polylines = std::strtol(argv[i] + 12, nullptr, 10);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_folder.empty()) {
        // The error_code overload keeps a failed clean-up from throwing at the end of a finished
        // run.
        std::error_code ec;
        fs::remove_all(g_folder, ec);
    }
    return 0;
}
