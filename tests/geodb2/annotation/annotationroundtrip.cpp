// The generated annotation geodatabase read to feature lines by the host
// driver, written into a new geodatabase (whose annotation class the
// writer creates) and read again: the classic annotation comes back with
// the same texts, places, symbols and callouts.
#include "annotationtesting.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

using namespace annotest;
using json = nlohmann::json;

namespace {

int runTranslation(const std::string& arguments, std::string& output)
{
    const std::string command = std::string(ORX_TRANSLATE_PROGRAM) + " " + arguments + " 2>&1 </dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The row's own fields, which the lines carry along but which the writer
// makes from the annotation attributes; the object id field is named by
// the writer.
const char* const kRowFields[] = {"OBJECTID",          "Object_ID", "ELEMENT", "FEATUREID",
                                  "ANNOTATIONCLASSID", "SYMBOLID",  "STATUS"};

// The features of one feature type, by their text.
std::map<std::string, json> featuresOf(const std::string& path, const std::string& type)
{
    std::map<std::string, json> features;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        json feature = json::parse(line, nullptr, false);
        if (feature.is_object() && feature.value("feature_type", "") == type)
            features[feature["attributes"]["geodb_text_string"].dump()] = feature;
    }
    return features;
}

class AnnotationRoundTrip : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        com::Ptr<IWorkspace> workspace = makeGeodatabase(dir.path(), "source.gdb");
        makeGeneratedLabels(workspace);
    }

    TempDir dir;
};

TEST_F(AnnotationRoundTrip, ClassicAnnotationReadsBackAsWritten)
{
    const std::string source = dir.path() + "/source.gdb", copy = dir.path() + "/copy.gdb",
                      first = dir.path() + "/first.jsonl", second = dir.path() + "/second.jsonl";
    std::string output;
    ASSERT_EQ(runTranslation("read GEODATABASE_FILE " + source + " -o " + first, output), 0) << output;
    ASSERT_EQ(runTranslation("write GEODATABASE_FILE " + copy + " -i " + first, output), 0) << output;
    ASSERT_EQ(runTranslation("read GEODATABASE_FILE " + copy + " -o " + second, output), 0) << output;

    const auto before = featuresOf(first, "Labels"), after = featuresOf(second, "Labels");
    ASSERT_EQ(before.size(), 3u) << output;
    ASSERT_EQ(after.size(), before.size()) << output;
    for (const auto& [text, feature] : before) {
        SCOPED_TRACE(text);
        ASSERT_EQ(after.count(text), 1u);
        json expected = feature, got = after.at(text);
        // The new class has one symbol, Symbol1, which every text draws
        // with, carrying its own differences as overrides.
        for (json* f : {&expected, &got}) {
            for (const char* name : kRowFields)
                (*f)["attributes"].erase(name);
            (*f)["attributes"].erase("geodb_symbol_id");
        }
        EXPECT_EQ(got, expected) << "before " << expected.dump() << "\nafter  " << got.dump();
    }
}

}  // namespace
