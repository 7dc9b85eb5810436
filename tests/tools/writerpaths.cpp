// Writing and reading through orx-translate with the plug-in, as a user
// runs them: grids from a geoprocessing environment file, per-class XY
// scales, coordinate systems the host does not know, and feature types
// defined by a SELECT.
#include "programrun.h"

#include "engineobjects.h"
#include "testsupport.h"

#include "arcobjects/fields.h"
#include "arcobjects/geodatabase.h"
#include "arcobjects/workspace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using programtest::readFile;
using programtest::run;
using samplegdb::check;
using samplegdb::create;
using samplegdb::text;

// The tests drive the program through run() with files written to a temporary directory, then
// judge its exit status, its output and, for grids, the stored class itself. GoogleTest builds a
// new fixture for each test, so each one has its own dir_.
class WriterPaths : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_.file(name); }
    void write(const std::string& name, const std::string& content) const
    {
        // The stream is a temporary that closes at the end of this statement, so the content is in
        // the file before a later run() reads it.
        std::ofstream(path(name)) << content;
    }

    // Points with Z in EPSG:2056 (the host's feature lines), one a line.
    std::string points(const char* type, const char* coordSys = "EPSG:2056") const
    {
        std::string lines;
        // Names are numbered from 1, giving "Brunnen 1 Zürich" and "Brunnen 2 Zürich"; the tests
        // search the output for these texts.
        int n = 0;
        for (auto [x, y] :
             std::vector<std::pair<double, double>>{{2600000.5, 1200000.25}, {2600100, 1200050}}) {
            // std::to_string writes six decimals, so 2600000.5 goes out as 2600000.500000. The Z
            // is fixed text that the test without Z cuts out again, so the two must change
            // together.
            lines += std::string("{\"feature_type\":\"") + type + "\",\"coordinate_system\":\"" + coordSys +
                     "\",\"attributes\":{\"NAME\":\"Brunnen " + std::to_string(++n) +
                     " Zürich\"},\"shape\":{\"type\":1,\"dimension\":3,\"vertices\":[[" + std::to_string(x) +
                     "," + std::to_string(y) + ",408.5]]}}\n";
        }
        return lines;
    }

    // The grid sizes of a class's shape field, read through the engine.
    static std::vector<double> grids(const std::string& gdb, const std::u16string& name)
    {
        // Asking the engine shows what was stored without relying on the program's own reader. A
        // failed call makes check throw, which ends the test instead of returning a short list.
        auto factory =
            create<IWorkspaceFactory>(CLSID_FileGDBWorkspaceFactory, "the file geodatabase factory");
        com::Ptr<IWorkspace> workspace;
        check(factory->OpenFromFile(text(samplegdb::utf16(gdb)).get(), 0, &workspace), "opening it");
        com::Ptr<IFeatureClass> featureClass;
        check(com::Ptr<IFeatureWorkspace>(workspace)->OpenFeatureClass(text(name).get(), &featureClass),
              "opening the class");
        com::Ptr<IFields> fields;
        check(featureClass->get_Fields(&fields), "its fields");
        LONG shape = -1;
        check(fields->FindField(text(u"Shape").get(), &shape), "its shape field");
        com::Ptr<IField> field;
        check(fields->get_Field(shape, &field), "its shape field");
        com::Ptr<IGeometryDef> definition;
        check(field->get_GeometryDef(&definition), "its geometry definition");
        LONG count = 0;
        check(definition->get_GridCount(&count), "its grid count");
        std::vector<double> sizes;
        // Sizes are indexed from 0 and kept in that order, so a class with grids of 250 and 1000
        // gives {250, 1000} and one without grids gives an empty vector.
        for (LONG i = 0; i < count; ++i) {
            double size = 0;
            check(definition->get_GridSize(i, &size), "a grid size");
            sizes.push_back(size);
        }
        return sizes;
    }

    testsupport::TempDir dir_{"writerpaths"};
};

// One mapping file offers a first grid at three levels: 5 for the writer, 250 in the environment
// file and 50 in the definition of Own. Wells has no grid of its own and must get the file's 250
// and 1000 instead of the 5; Own must get 50 alone, without the file's second grid.
TEST_F(WriterPaths, GridsComeFromTheEnvironmentFileOrTheClassSettings)
{
    write("wells.jsonl", points("Wells"));
    write("env.txt", "spatialGrid1 250\nspatialGrid2 1000\n");
    // A first grid of the writer turns the estimate from the features off.
    write("grids.map",
          "GEODATABASE_FILE_GRID_1 5\nGEODATABASE_FILE_ENV_MGR_FILE " + path("env.txt") +
              "\n"
              "GEODATABASE_FILE_DEF Wells geodb_type geodb_point NAME char(40)\n"
              "GEODATABASE_FILE_DEF Own geodb_type geodb_point GEODB_GRID{1} 50 GEODB_XYSCALE 1000 "
              "GEODB_XORIGIN 2000000 GEODB_YORIGIN 1000000 GEODB_ZORIGIN -1000 GEODB_ZSCALE 100 "
              "NAME char(40)\n");
    write("own.jsonl", points("Own"));
    const auto env = run("--mapping-file " + path("grids.map") + " write GEODATABASE_FILE " + path("g.gdb") +
                         " -i " + path("wells.jsonl"));
    ASSERT_EQ(env.status, 0) << env.output;
    EXPECT_EQ(grids(path("g.gdb"), u"Wells"), (std::vector<double>{250, 1000}));

    const auto own = run("--mapping-file " + path("grids.map") + " write GEODATABASE_FILE " + path("o.gdb") +
                         " -i " + path("own.jsonl"));
    ASSERT_EQ(own.status, 0) << own.output;
    EXPECT_EQ(grids(path("o.gdb"), u"Own"), (std::vector<double>{50}));
    // The coordinates lie on whole steps of Own's scales: x is (2600000.5 - 2000000) * 1000 =
    // 600000500 and Z is (408.5 + 1000) * 100 = 140850, so they are expected back unrounded.
    const auto read = run("read GEODATABASE_FILE " + path("o.gdb"));
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_NE(read.output.find("[[2600000.5,1200000.25,408.5]]"), std::string::npos) << read.output;
    EXPECT_NE(read.output.find("Brunnen 2 Zürich"), std::string::npos) << read.output;
}

TEST_F(WriterPaths, AClassGivenOnlyAnXYScaleIsCreated)
{
    // Unlike Own in the grid test, this definition has no Z origin or Z scale, and the class must
    // be created from the XY settings alone.
    write("flat.map", "GEODATABASE_FILE_DEF Flat geodb_type geodb_point GEODB_GRID{1} 50 GEODB_XYSCALE 1000 "
                      "GEODB_XORIGIN 2000000 GEODB_YORIGIN 1000000 NAME char(40)\n");
    std::string lines = points("Flat");
    // Without Z.
    for (size_t at; (at = lines.find(",408.5")) != std::string::npos;)
        lines.erase(at, 6);
    // The lengths 6 and 13 are those of the search texts. Each pass takes away the match it found
    // and puts in no new one, so both loops end.
    for (size_t at; (at = lines.find("\"dimension\":3")) != std::string::npos;)
        lines.replace(at, 13, "\"dimension\":2");
    write("flat.jsonl", lines);
    const auto written = run("--mapping-file " + path("flat.map") + " write GEODATABASE_FILE " +
                             path("f.gdb") + " -i " + path("flat.jsonl"));
    ASSERT_EQ(written.status, 0) << written.output;
    const auto read = run("read GEODATABASE_FILE " + path("f.gdb"));
    EXPECT_NE(read.output.find("[[2600000.5,1200000.25]]"), std::string::npos) << read.output;
}

// The run must end with status 1 and print 970040, and 901915 must not show up in its place.
TEST_F(WriterPaths, ACoordinateSystemTheHostDoesNotKnowFailsTheFeatureWithTheHostsMessage)
{
    write("lost.jsonl", points("Lost", "EPSG:999999"));
    const auto written = run("write GEODATABASE_FILE " + path("l.gdb") + " -i " + path("lost.jsonl"));
    EXPECT_EQ(written.status, 1) << written.output;
    EXPECT_NE(written.output.find("970040"), std::string::npos) << written.output;
    EXPECT_EQ(written.output.find("901915"), std::string::npos) << written.output;
}

// A geodatabase that holds a string domain is written all the same: the
// writer passes the domain over with a warning and checks no values by it.
TEST_F(WriterPaths, AStringDomainOfTheGeodatabaseIsPassedOverWhenWriting)
{
    write("wells.jsonl", points("Wells"));
    ASSERT_EQ(run("write GEODATABASE_FILE " + path("d.gdb") + " -i " + path("wells.jsonl")).status, 0);
    {
        // The end of this block releases the workspace and the domain before the second write goes
        // to the same geodatabase.
        auto factory =
            create<IWorkspaceFactory>(CLSID_FileGDBWorkspaceFactory, "the file geodatabase factory");
        com::Ptr<IWorkspace> workspace;
        check(factory->OpenFromFile(text(samplegdb::utf16(path("d.gdb"))).get(), 0, &workspace),
              "opening it");
        auto texts = create<ICodedValueDomain>(CLSID_StringDomain, "a string domain");
        check(com::Ptr<IDomain>(texts)->put_Name(text(u"Quartier").get()), "naming it");
        check(texts->AddCode(com::Variant(std::u16string_view(u"Lämmli")), text(u"Quartier Lämmli").get()),
              "a text of it");
        check(com::Ptr<IWorkspaceDomains>(workspace)->AddDomain(com::Ptr<IDomain>(texts), nullptr),
              "storing it");
    }
    // The same two features go into a geodatabase that now exists. The run must still succeed,
    // with 901704 in its output, and add to the class instead of replacing it.
    const auto again = run("write GEODATABASE_FILE " + path("d.gdb") + " -i " + path("wells.jsonl"));
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_NE(again.output.find("901704"), std::string::npos) << again.output;
    const auto read = run("read GEODATABASE_FILE " + path("d.gdb"));
    ASSERT_EQ(read.status, 0) << read.output;
    size_t copies = 0;
    // The text stands once in the input, so two writes make 2 copies. Moving on by one character
    // keeps find from returning the same match for ever.
    for (size_t at = 0; (at = read.output.find("Brunnen 2 Zürich", at)) != std::string::npos; ++at)
        ++copies;
    EXPECT_EQ(copies, 2u) << read.output;
}

TEST_F(WriterPaths, FeatureTypesDefinedByASelectAreRead)
{
    write("wells.jsonl", points("Wells"));
    ASSERT_EQ(run("write GEODATABASE_FILE " + path("s.gdb") + " -i " + path("wells.jsonl")).status, 0);
    // The definition's name, Named, becomes the feature type although the rows come from Wells.
    // The query selects NAME without the shape, and the feature is expected with geodb_table as
    // its geodb_type.
    write("select.map", "GEODATABASE_FILE_DEF Named SELECT NAME FROM Wells WHERE NAME > 'Brunnen 1'\n");
    const auto read = run("--mapping-file " + path("select.map") + " read GEODATABASE_FILE " + path("s.gdb"));
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_NE(read.output.find("{\"feature_type\":\"Named\",\"attributes\":{\"geodb_type\":\"geodb_table\","
                               "\"NAME\":{\"text\":\"Brunnen 2 Zürich\""),
              std::string::npos)
        << read.output;
    EXPECT_EQ(read.output.find("Brunnen 1 Zürich\"},\"geometry\":null}"), std::string::npos) << read.output;
}

}  // namespace
