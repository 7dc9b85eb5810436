// Paired runs of orx-translate beside GDAL's ogr2ogr on the same features:
// reading a file geodatabase into feature lines (ogr2ogr: into GeoJSON
// lines), copying it into a new one, and writing one from feature lines
// (ogr2ogr: from GeoJSON lines).  Each work runs --runs=N pairs (default 5)
// in one go, the plug-in first; the counters give the median CPU time
// (user and system) of each with its spread, the median of the paired
// ratios with their lowest and highest, the median peak resident sizes,
// and the medians of each program's system time, waits and minor faults.
//   sidebyside_benchmark [--kind=polygons|points] [--features=N] [--runs=N]
//                        [--folder=DIR] [--program=ORX_TRANSLATE] [benchmark options]
// Polygons (default 100,000) have one or two holes and 50 to 500 vertices;
// points (default 1,000,000) five attributes.  The sources are made once,
// before timing starts, the plug-in's by writing the generated lines; with
// --folder they are kept there for later runs.  --program runs another
// build of the driver (its own plug-in beside it).
#include "childrun.h"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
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

bool g_polygons = true;
long g_features = 0;
int g_runs = 5;
std::string g_folder;
bool g_keepFolder = false;
std::string g_program = ORX_TRANSLATE_PROGRAM;

constexpr double kPi = 3.14159265358979323846;

const std::string& folder()
{
    if (g_folder.empty()) {
        std::string pattern = (fs::temp_directory_path() / "geodb-sidebyside-XXXXXX").string();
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

long features()
{
    return g_features > 0 ? g_features : g_polygons ? 100000 : 1000000;
}

// ---------------------------------------------------------------- features

struct Ring {
    std::vector<double> xy;  // x, y, x, y, ...; closed
};

// Polygon i: an outer ring around its grid cell and one or two holes, 50
// to 500 vertices in all, the outer ring clockwise and the holes
// anticlockwise.
std::vector<Ring> polygon(long i)
{
    const double cx = static_cast<double>(i % 400) * 0.01 + 8.0;
    const double cy = static_cast<double>(i / 400) * 0.01 + 45.0;
    const int total = 50 + static_cast<int>((i * 7919) % 451);
    const int holes = 1 + static_cast<int>(i % 2);
    const int holeVertices = std::max(4, total / 5 / holes);
    const int outerVertices = total - holes * holeVertices;
    std::vector<Ring> rings;
    const auto ring = [&](int n, double radius, double dx, bool clockwise) {
        Ring r;
        for (int k = 0; k < n - 1; ++k) {
            const double a = 2 * kPi * k / (n - 1) * (clockwise ? -1 : 1);
            const double wobble = 1.0 + 0.1 * std::sin(7.0 * a);
            r.xy.push_back(cx + dx + radius * wobble * std::cos(a));
            r.xy.push_back(cy + radius * wobble * std::sin(a));
        }
        r.xy.push_back(r.xy[0]);
        r.xy.push_back(r.xy[1]);
        rings.push_back(std::move(r));
    };
    ring(outerVertices, 0.004, 0, true);
    for (int h = 0; h < holes; ++h)
        ring(holeVertices, 0.0008, holes == 1 ? 0 : (h == 0 ? -0.0015 : 0.0015), false);
    return rings;
}

void appendNumber(std::string& out, double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    out += text;
}

void appendRing(std::string& out, const Ring& r)
{
    out += '[';
    for (std::size_t k = 0; k < r.xy.size(); k += 2) {
        out += k ? ",[" : "[";
        appendNumber(out, r.xy[k]);
        out += ',';
        appendNumber(out, r.xy[k + 1]);
        out += ']';
    }
    out += ']';
}

struct Attributes {
    int count;
    double amount;
    std::string label;
    int flag;
    int code;
};

Attributes attributes(long i)
{
    return {static_cast<int>(i), static_cast<double>(i) * 0.25, "feature " + std::to_string(i),
            static_cast<int>(i % 2), static_cast<int>(i % 97)};
}

// The host's feature line of feature i.
std::string featureLine(long i)
{
    const Attributes a = attributes(i);
    std::string line = g_polygons ? R"({"feature_type":"Parcels")" : R"({"feature_type":"Points")";
    line += R"(,"coordinate_system":"EPSG:4326","attributes":{"Count":{"int32":)" + std::to_string(a.count) +
            R"(},"Amount":{"real64":)";
    appendNumber(line, a.amount);
    line += R"(},"Label":")" + a.label + R"(","Flag":{"int16":)" + std::to_string(a.flag) +
            R"(},"Code":{"int32":)" + std::to_string(a.code) + "}},\"geometry\":";
    if (!g_polygons) {
        line += R"({"type":"point","x":)";
        appendNumber(line, 8.0 + static_cast<double>(i % 1000) * 0.001);
        line += R"(,"y":)";
        appendNumber(line, 47.0 + static_cast<double>(i / 1000) * 0.001);
        line += "}}";
        return line;
    }
    const std::vector<Ring> rings = polygon(i);
    const auto area = [&](const Ring& r) {
        std::string text = R"({"type":"polygon","boundary":{"type":"line","vertices":)";
        appendRing(text, r);
        return text + "}}";
    };
    line += R"({"type":"donut","outer":)" + area(rings[0]) + R"(,"inner":[)";
    for (std::size_t h = 1; h < rings.size(); ++h)
        line += (h > 1 ? "," : "") + area(rings[h]);
    line += "]}}";
    return line;
}

// The same feature as a GeoJSON text sequence line.
std::string geoJsonLine(long i)
{
    const Attributes a = attributes(i);
    std::string line =
        R"({"type":"Feature","properties":{"Count":)" + std::to_string(a.count) + R"(,"Amount":)";
    appendNumber(line, a.amount);
    line += R"(,"Label":")" + a.label + R"(","Flag":)" + std::to_string(a.flag) + R"(,"Code":)" +
            std::to_string(a.code) + R"(},"geometry":)";
    if (!g_polygons) {
        line += R"({"type":"Point","coordinates":[)";
        appendNumber(line, 8.0 + static_cast<double>(i % 1000) * 0.001);
        line += ',';
        appendNumber(line, 47.0 + static_cast<double>(i / 1000) * 0.001);
        line += "]}}";
        return line;
    }
    line += R"({"type":"Polygon","coordinates":[)";
    const std::vector<Ring> rings = polygon(i);
    for (std::size_t r = 0; r < rings.size(); ++r) {
        if (r)
            line += ',';
        appendRing(line, rings[r]);
    }
    line += "]}}";
    return line;
}

// ---------------------------------------------------------------- runs

ChildRun runChild(const std::vector<std::string>& arguments)
{
    return runMeasured(path("figures.txt"), arguments);
}

struct Sources {
    std::string lines;    // the host's feature lines
    std::string geoJson;  // GeoJSON lines
    std::string gdb;      // the plug-in's geodatabase
    std::string ogrGdb;   // ogr2ogr's
};

std::string layer()
{
    return g_polygons ? "Parcels" : "Points";
}

const Sources& sources()
{
    static const Sources made = [] {
        Sources s{path("features.jsonl"), path("features.geojsons"), path("source.gdb"),
                  path("ogr-source.gdb")};
        if (g_keepFolder && fs::exists(s.gdb) && fs::exists(s.ogrGdb))
            return s;
        {
            std::ofstream lines(s.lines), geoJson(s.geoJson);
            for (long i = 0; i < features(); ++i) {
                lines << featureLine(i) << '\n';
                geoJson << geoJsonLine(i) << '\n';
            }
        }
        fs::remove_all(s.gdb);
        fs::remove_all(s.ogrGdb);
        if (runChild({g_program, "write", "GEODATABASE_FILE", s.gdb, "-i", s.lines}).status != 0 ||
            runChild(
                {"ogr2ogr", "-f", "OpenFileGDB", s.ogrGdb, s.geoJson, "-nln", layer(), "-a_srs", "EPSG:4326"})
                    .status != 0) {
            std::cerr << "sidebyside_benchmark: the sources could not be made\n";
            std::exit(1);
        }
        return s;
    }();
    return made;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// (highest - lowest) / median of a work's CPU times, in per cent.
double spread(const std::vector<double>& values)
{
    const double middle = median(values);
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    return middle > 0.0 ? (*highest - *lowest) / middle * 100.0 : 0.0;
}

// What of a program's runs may vary for reasons of its own: system time,
// waits (for the disk at a sync, for a lock or a thread) and minor page
// faults (memory first touched, or returned to the system and touched
// again), each the median of its runs under `prefix`.
struct RunShape {
    std::vector<double> systemSeconds, waits, faults;

    void add(const ChildRun& run)
    {
        systemSeconds.push_back(run.systemSeconds);
        waits.push_back(static_cast<double>(run.waits));
        faults.push_back(static_cast<double>(run.minorFaults));
    }
    void report(benchmark::State& state, const std::string& prefix) const
    {
        state.counters[prefix + "_sys_s"] = median(systemSeconds);
        state.counters[prefix + "_waits"] = median(waits);
        state.counters[prefix + "_faults"] = median(faults);
    }
};

// Runs both programs g_runs times in pairs; `prepare` removes the last
// run's output first.
void pairedRuns(benchmark::State& state, const std::vector<std::string>& plugin,
                const std::vector<std::string>& ogr, const std::vector<std::string>& outputs)
{
    for (auto _ : state) {
        std::vector<double> ours, theirs, ratios, ourPeaks, theirPeaks;
        RunShape ourShape, theirShape;
        for (int r = 0; r < g_runs; ++r) {
            for (const std::string& o : outputs)
                fs::remove_all(o);
            const ChildRun a = runChild(plugin);
            for (const std::string& o : outputs)
                fs::remove_all(o);
            const ChildRun b = runChild(ogr);
            if (a.status != 0 || b.status != 0) {
                state.SkipWithError(a.status != 0 ? "orx-translate failed" : "ogr2ogr failed");
                return;
            }
            ours.push_back(a.cpuSeconds);
            theirs.push_back(b.cpuSeconds);
            ratios.push_back(a.cpuSeconds / b.cpuSeconds);
            ourPeaks.push_back(static_cast<double>(a.peakKilobytes) / 1024.0);
            theirPeaks.push_back(static_cast<double>(b.peakKilobytes) / 1024.0);
            ourShape.add(a);
            theirShape.add(b);
        }
        state.SetIterationTime(median(ours));
        state.counters["plugin_cpu_s"] = median(ours);
        state.counters["plugin_cpu_min"] = *std::min_element(ours.begin(), ours.end());
        state.counters["plugin_cpu_max"] = *std::max_element(ours.begin(), ours.end());
        state.counters["ogr_cpu_s"] = median(theirs);
        state.counters["ogr_cpu_min"] = *std::min_element(theirs.begin(), theirs.end());
        state.counters["ogr_cpu_max"] = *std::max_element(theirs.begin(), theirs.end());
        state.counters["ratio"] = median(ratios);
        state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
        state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
        state.counters["plugin_peak_mb"] = median(ourPeaks);
        state.counters["ogr_peak_mb"] = median(theirPeaks);
        state.counters["plugin_spread_pct"] = spread(ours);
        state.counters["ogr_spread_pct"] = spread(theirs);
        ourShape.report(state, "plugin");
        theirShape.report(state, "ogr");
    }
}

void Read(benchmark::State& state)
{
    const Sources& s = sources();
    const std::string out = path("read.jsonl"), ogrOut = path("read.geojsons");
    pairedRuns(state, {g_program, "read", "GEODATABASE_FILE", s.gdb, "-o", out},
               {"ogr2ogr", "-f", "GeoJSONSeq", ogrOut, s.ogrGdb}, {out, ogrOut});
}

void Copy(benchmark::State& state)
{
    const Sources& s = sources();
    const std::string out = path("copy.gdb"), ogrOut = path("ogr-copy.gdb");
    pairedRuns(state, {g_program, "copy", "GEODATABASE_FILE", s.gdb, "GEODATABASE_FILE", out},
               {"ogr2ogr", "-f", "OpenFileGDB", ogrOut, s.ogrGdb}, {out, ogrOut});
}

void WriteFromLines(benchmark::State& state)
{
    const Sources& s = sources();
    const std::string out = path("written.gdb"), ogrOut = path("ogr-written.gdb");
    pairedRuns(state, {g_program, "write", "GEODATABASE_FILE", out, "-i", s.lines},
               {"ogr2ogr", "-f", "OpenFileGDB", ogrOut, s.geoJson, "-nln", layer(), "-a_srs", "EPSG:4326"},
               {out, ogrOut});
}

BENCHMARK(Read)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(Copy)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(WriteFromLines)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--kind=", 0) == 0)
            g_polygons = a.substr(7) != "points";
        else if (a.rfind("--features=", 0) == 0)
            g_features = std::strtol(a.c_str() + 11, nullptr, 10);
        else if (a.rfind("--runs=", 0) == 0)
            g_runs = std::max(1, static_cast<int>(std::strtol(a.c_str() + 7, nullptr, 10)));
        else if (a.rfind("--program=", 0) == 0)
            g_program = a.substr(10);
        else if (a.rfind("--folder=", 0) == 0) {
            g_folder = a.substr(9);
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
