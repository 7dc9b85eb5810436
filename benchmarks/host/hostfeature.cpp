// The host feature used again for every row, as a copy uses it: filled
// with the attributes a geodatabase reader gives a point, then asked for
// what a geodatabase writer asks of it (present and absent names, numbers,
// texts as UTF-16LE and in the system encoding), and filled with the five
// attributes of the insert benchmark's rows.
#include "orx/host/hostfeature.h"
#include "orx/host/hoststring.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <string>

namespace {

// UTF-16LE bytes of an ASCII text, as a reader hands texts over.
std::string utf16le(const std::string& text)
{
    std::string bytes;
    for (const char c : text) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

void fillAsReader(orxhost::HostFeature& feature, int32_t i, const std::string& label)
{
    feature.reset();
    feature.setFeatureType("Points");
    feature.setCoordSys("EPSG:4326");
    feature.setAttribute("geodb_type", "geodb_table");
    feature.setAttributeInt("geodb_oid", i + 1);
    feature.setAttributeInt("OBJECTID", i + 1);
    feature.setAttributeInt("Count", i);
    feature.setAttributeReal("Amount", i * 0.25);
    (void)feature.setAttributeEncoded("Label", label.data(), static_cast<uint32_t>(label.size()), "utf-16le");
    feature.setAttribute("Stamp", "20240101");
    feature.setAttributeInt16("Flag", static_cast<int16_t>(i % 2));
    feature.setAttribute("geodb_type", "geodb_point");
    feature.setAttribute("geodb_feature_is_simple", "yes");
    feature.setGeometryType(kORXFeaturePoint);
    feature.addCoordinate(8.0 + i * 0.001, 47.0, 0.0);
}

void BM_FillAsReader(benchmark::State& state)
{
    orxhost::HostFeature feature;
    const std::string label = utf16le("point 12345");
    int32_t i = 0;
    for (auto _ : state)
        fillAsReader(feature, i++, label);
}

void BM_AskAsWriter(benchmark::State& state)
{
    orxhost::HostFeature feature;
    fillAsReader(feature, 7, utf16le("point 7"));
    orxhost::HostString text;
    int32_t number = 0;
    int16_t flag = 0;
    double real = 0;
    int64_t sum = 0;
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k)
            sum += feature.getAttribute("geodb_type", text);
        for (const char* absent :
             {"geodb_feature_has_relationships", "geodb_text_feat_class_name", "orx_template_feature_type",
              "geodb_measures", "orx_type", "geodb_subtype_name", "Count_resolved"})
            sum += feature.getAttribute(absent, text);
        sum += feature.getAttributeInt("Count", number);
        sum += feature.getAttributeReal("Amount", real);
        sum += feature.getAttributeEncoded("Label", "utf-16le", text);
        sum += feature.getAttribute("Stamp", text);
        sum += feature.getAttributeInt16("Flag", flag);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_FillAsInsert(benchmark::State& state)
{
    orxhost::HostFeature feature;
    int32_t i = 0;
    for (auto _ : state) {
        const std::string label = "row " + std::to_string(i);
        feature.reset();
        feature.setFeatureType("Bench");
        feature.setAttributeInt("Count", i);
        feature.setAttributeReal("Amount", i * 0.5);
        feature.setAttribute("Label", label.c_str());
        feature.setAttribute("Stamp", "20240131");
        feature.setAttributeInt16("Flag", static_cast<int16_t>(i % 2));
        ++i;
    }
}

}  // namespace

// --rows=N runs each benchmark N times exactly (for counting instructions
// per row under a profiler).
int main(int argc, char** argv)
{
    long rows = 0;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0)
            rows = std::strtol(argv[i] + 7, nullptr, 10);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    for (auto [name, run] :
         {std::pair{"BM_FillAsReader", &BM_FillAsReader}, std::pair{"BM_AskAsWriter", &BM_AskAsWriter},
          std::pair{"BM_FillAsInsert", &BM_FillAsInsert}}) {
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name, run);
        if (rows > 0)
            b->Iterations(rows);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
