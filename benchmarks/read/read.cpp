// orx-translate read GEODATABASE_FILE on a file geodatabase of one million
// point features (with Z, M, a coordinate system, domains and subtypes),
// writing JSON lines.  The geodatabase is made once, before timing starts.
//   read_benchmark [--points=N] [benchmark options]
#include "samplegdb.h"

#include "com/apartment.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

namespace fs = std::filesystem;

long g_points = 1000000;
std::string g_folder;

const std::string& sample()
{
    static const std::string path = [] {
        std::string pattern = (fs::temp_directory_path() / "geodb-read-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        g_folder = pattern;
        const std::string gdb = (fs::path(pattern) / "points.gdb").string();
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        const std::string failure = samplegdb::createSampleGeodatabase(gdb, g_points);
        CoUninitialize();
        if (!failure.empty()) {
            std::cerr << "read_benchmark: " << failure << '\n';
            std::abort();
        }
        return gdb;
    }();
    return path;
}

long lines(const std::string& path)
{
    std::ifstream in(path);
    long count = 0;
    for (std::string line; std::getline(in, line);)
        ++count;
    return count;
}

void ReadPointsToJsonLines(benchmark::State& state)
{
    const std::string gdb = sample();
    const std::string output = (fs::path(g_folder) / "points.jsonl").string();
    const std::string command = std::string("'") + ORX_TRANSLATE_PROGRAM + "' read GEODATABASE_FILE '" + gdb +
                                "' -o '" + output + "' 2>/dev/null";
    long features = 0;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("orx-translate read failed");
            break;
        }
        state.PauseTiming();
        features = lines(output);
        state.ResumeTiming();
    }
    state.counters["features"] = static_cast<double>(features);
    state.counters["features_per_second"] =
        benchmark::Counter(static_cast<double>(features), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(ReadPointsToJsonLines)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--points=", 9) == 0)
            g_points = std::strtol(argv[i] + 9, nullptr, 10);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_folder.empty()) {
        std::error_code ec;
        fs::remove_all(g_folder, ec);
    }
    return 0;
}
