// One million points with five attributes (integer, double, text, date,
// short) copied from a file geodatabase into a new one: by orx-translate
// copy through the plug-in, and by GDAL's ogr2ogr (its OpenFileGDB driver)
// between two geodatabases of its own holding the same points, in the same
// run.  Each copy runs as a child process; the counters give its CPU time
// (user and system) and its peak resident size.  The sources are made once,
// before timing starts.
//   copy_benchmark [--points=N] [--folder=DIR] [benchmark options]
// With --folder the sources are made in DIR, kept, and taken from there by
// later runs (of the same number of points), so that a copy can also be
// profiled on its own: DIR/source.gdb is the plug-in's source.
// Peak resident sizes are the programs' own (see copy_measure).
#include "engineobjects.h"

#include "arcobjects/geometryenums.h"
#include "arcobjects/geometryfactory.h"

#include "childrun.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace samplegdb;

long g_points = 1000000;
std::string g_folder;
bool g_keepFolder = false;
double g_pluginSeconds = 0.0;

const std::string& folder()
{
    if (g_folder.empty()) {
        std::string pattern = (fs::temp_directory_path() / "geodb-copy-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        g_folder = pattern;
    }
    return g_folder;
}

std::string path(const std::string& name)
{
    return (fs::path(folder()) / name).string();
}

struct PointRow {
    double x, y;
    int32_t count;
    double amount;
    std::string label;
    int day;  // of January 2024
    int16_t flag;
};

PointRow pointRow(long i)
{
    return {8.0 + static_cast<double>(i % 1000) * 0.001,
            47.0 + static_cast<double>(i / 1000) * 0.001,
            static_cast<int32_t>(i),
            static_cast<double>(i) * 0.25,
            "point " + std::to_string(i),
            1 + static_cast<int>(i % 28),
            static_cast<int16_t>(i % 2)};
}

// The plug-in's source: a point class of the five fields, through the
// engine's own insert cursor.
void makeEngineSource(const std::string& gdb)
{
    com::Ptr<IWorkspace> workspace = createFileGeodatabase(gdb);
    com::Ptr<ISpatialReference> reference = wgs84();
    const std::vector<com::Ptr<IField>> fields = {makeField({u"OBJECTID", esriFieldTypeOID}),
                                                  shapeField(reference, esriGeometryPoint, false, false),
                                                  makeField({u"Count", esriFieldTypeInteger}),
                                                  makeField({u"Amount", esriFieldTypeDouble}),
                                                  makeField({u"Label", esriFieldTypeString, 20}),
                                                  makeField({u"Stamp", esriFieldTypeDate}),
                                                  makeField({u"Flag", esriFieldTypeSmallInteger})};
    com::Ptr<IFeatureClass> points;
    check(com::Ptr<IFeatureWorkspace>(workspace)->CreateFeatureClass(
              text(u"Points").get(), makeFields(fields), nullptr, nullptr, esriFTSimple, text(u"Shape").get(),
              nullptr, &points),
          "creating the point class");
    com::Ptr<ITable> table(points);
    com::Ptr<ITransactions> transactions(workspace);
    check(transactions->StartTransaction(), "starting a transaction");
    com::Ptr<ICursor> inserter;
    check(table->Insert(VARIANT_TRUE, &inserter), "opening an insert cursor");
    com::Ptr<IRowBuffer> buffer;
    check(table->CreateRowBuffer(&buffer), "creating a row buffer");
    for (long i = 0; i < g_points; ++i) {
        const PointRow row = pointRow(i);
        check(buffer->put_Value(2, com::Variant(row.count)), "a count");
        check(buffer->put_Value(3, com::Variant(row.amount)), "an amount");
        check(buffer->put_Value(4, com::Variant(std::u16string_view(utf16(row.label)))), "a label");
        check(buffer->put_Value(5, com::Variant::fromDate(date(2024, 1, static_cast<WORD>(row.day)))),
              "a stamp");
        check(buffer->put_Value(6, com::Variant(row.flag)), "a flag");
        auto point = create<IPoint>(CLSID_Point, "a point");
        check(point->putref_SpatialReference(reference), "the point's coordinate system");
        check(point->PutCoords(row.x, row.y), "the point's coordinates");
        check(com::Ptr<IFeatureBuffer>(buffer)->putref_Shape(com::Ptr<IGeometry>(point)), "a point");
        com::Variant oid;
        check(inserter->InsertRow(buffer, oid.out()), "inserting a point");
    }
    check(inserter->Flush(), "writing the points");
    check(transactions->CommitTransaction(), "committing the points");
}

ChildRun runChild(const std::vector<std::string>& arguments)
{
    return runMeasured(path("figures.txt"), arguments);
}

const std::string& engineSource()
{
    static const std::string gdb = [] {
        const std::string made = path("source.gdb");
        if (g_keepFolder && fs::exists(made))
            return made;
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        try {
            makeEngineSource(made);
        } catch (const Failure& failure) {
            std::cerr << "copy_benchmark: " << failure.what() << '\n';
            std::abort();
        }
        CoUninitialize();
        return made;
    }();
    return gdb;
}

// ogr2ogr's source: the same points through a CSV file with its column
// types, into a geodatabase of its OpenFileGDB driver.
const std::string& ogrSource()
{
    static const std::string gdb = [] {
        const std::string made = path("ogr-source.gdb");
        if (g_keepFolder && fs::exists(made))
            return made;
        const std::string csv = path("points.csv");
        {
            std::ofstream out(csv);
            out << "x,y,Count,Amount,Label,Stamp,Flag\n";
            char line[160];
            for (long i = 0; i < g_points; ++i) {
                const PointRow row = pointRow(i);
                std::snprintf(line, sizeof line, "%.17g,%.17g,%d,%.17g,%s,2024/01/%02d 00:00:00,%d\n", row.x,
                              row.y, row.count, row.amount, row.label.c_str(), row.day, row.flag);
                out << line;
            }
            std::ofstream(path("points.csvt"))
                << "Real,Real,Integer,Real,String(20),DateTime,Integer(Int16)\n";
        }
        const ChildRun run = runChild({"ogr2ogr", "-f", "OpenFileGDB", made, csv, "-nln", "Points", "-a_srs",
                                       "EPSG:4326", "-oo", "X_POSSIBLE_NAMES=x", "-oo", "Y_POSSIBLE_NAMES=y",
                                       "-oo", "KEEP_GEOM_COLUMNS=NO"});
        return run.status == 0 ? made : std::string();
    }();
    return gdb;
}

void reportRun(benchmark::State& state, const ChildRun& run)
{
    state.SetIterationTime(run.cpuSeconds);
    state.counters["cpu_seconds"] = run.cpuSeconds;
    state.counters["peak_rss_mb"] = static_cast<double>(run.peakKilobytes) / 1024.0;
    state.counters["points"] = static_cast<double>(g_points);
}

void CopyThroughThePlugin(benchmark::State& state)
{
    const std::string& source = engineSource();
    const std::string target = path("copy.gdb");
    for (auto _ : state) {
        fs::remove_all(target);
        const ChildRun run =
            runChild({ORX_TRANSLATE_PROGRAM, "copy", "GEODATABASE_FILE", source, "GEODATABASE_FILE", target});
        if (run.status != 0) {
            state.SkipWithError("orx-translate copy failed");
            break;
        }
        reportRun(state, run);
        g_pluginSeconds = run.cpuSeconds;
    }
}

void CopyWithOgr2ogr(benchmark::State& state)
{
    const std::string& source = ogrSource();
    if (source.empty()) {
        state.SkipWithError("ogr2ogr (gdal-bin) cannot make its source");
        return;
    }
    const std::string target = path("ogr-copy.gdb");
    for (auto _ : state) {
        fs::remove_all(target);
        const ChildRun run = runChild({"ogr2ogr", "-f", "OpenFileGDB", target, source});
        if (run.status != 0) {
            state.SkipWithError("ogr2ogr failed");
            break;
        }
        reportRun(state, run);
        if (g_pluginSeconds > 0.0 && run.cpuSeconds > 0.0)
            state.counters["plugin_to_ogr2ogr"] = g_pluginSeconds / run.cpuSeconds;
    }
}

// The plug-in runs first, so that the ratio of the two CPU times comes
// with the second.
BENCHMARK(CopyThroughThePlugin)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(CopyWithOgr2ogr)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--points=", 9) == 0)
            g_points = std::strtol(argv[i] + 9, nullptr, 10);
        else if (std::strncmp(argv[i], "--folder=", 9) == 0) {
            g_folder = argv[i] + 9;
            g_keepFolder = true;
            fs::create_directories(g_folder);
        } else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_folder.empty() && !g_keepFolder) {
        std::error_code ec;
        fs::remove_all(g_folder, ec);
    }
    return 0;
}
