// 2D geometry objects written through orx-translate into classes with Z
// take the writer's default Z at every vertex (points, multipoints, lines
// of many parts, areas with holes, multi-areas, classic coordinates alike);
// a geometry with Z of its own keeps it. Read back and compared with the
// coordinates made, vertex by vertex.
#include "programrun.h"

#include "testsupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using programtest::ProgramRun;

// Runs a table of made features through two program runs, one that writes a geodatabase and one
// that reads it back. makeFeatures builds each feature's JSON, and collect flattens it into the
// list of vertices the reader should return. featureLine and schemaLine turn the same features
// into the input file, and the test finds each feature again by its name attribute. A NaN in a
// vertex's z stands for a geometry without Z all the way through, and only the last comparison
// turns it into the default.
constexpr double kDefaultZ = 12.5;

// z is NaN where the source gives no Z, so a real 0 stays distinct from none.
struct Place {
    double x, y, z;
};

// A closed ring around a centre; clockwise for outer rings, the other way
// for holes (the orientation the engine keeps).
json ring(double cx, double cy, double r, int n, bool clockwise)
{
    json vertices = json::array();
    for (int i = 0; i <= n; ++i) {
        // The modulo makes the last vertex use the same k as the first, so the ring closes with
        // bitwise equal coordinates. With n = 6 clockwise, k runs 6, 5, 4, 3, 2, 1, 6; the other
        // way it runs 0 to 5 and then 0.
        const int k = clockwise ? n - i % n : i % n;
        const double a = 2 * 3.141592653589793 * k / n;
        // Rounding to six decimals removes residues of the trigonometry: the sine of a full turn
        // comes out near 1e-16 instead of 0.
        vertices.push_back(
            {std::round((cx + r * std::cos(a)) * 1e6) / 1e6, std::round((cy + r * std::sin(a)) * 1e6) / 1e6});
    }
    return vertices;
}

json polygon(const json& vertices)
{
    return {{"type", "polygon"}, {"boundary", {{"type", "line"}, {"vertices", vertices}}}};
}

// Holes have radius 3 and centres 10 apart starting at cx - 20, so they neither touch each other
// nor reach the outer radius of 40. Each has one more segment than the last, so a swapped or lost
// hole shows in the vertices: three holes give 25 + 7 + 8 + 9 = 49.
json donut(double cx, double cy, int holes)
{
    json inner = json::array();
    for (int h = 0; h < holes; ++h)
        inner.push_back(polygon(ring(cx - 20 + 10 * h, cy, 3, 6 + h, false)));
    return {{"type", "donut"}, {"outer", polygon(ring(cx, cy, 40, 24, true))}, {"inner", inner}};
}

// The vertices of a geometry in the order the reader writes them (outer
// ring, its holes, next part).
void collect(const json& geometry, std::vector<Place>& out)
{
    const std::string type = geometry["type"];
    if (type == "point") {
        out.push_back({geometry["x"], geometry["y"], geometry.value("z", std::nan(""))});
    } else if (type == "line") {
        // A vertex may have two numbers or a null in third place; both count as having no Z.
        for (const json& v : geometry["vertices"])
            out.push_back({v[0], v[1], v.size() > 2 && v[2].is_number() ? v[2].get<double>() : std::nan("")});
    } else if (type == "polygon") {
        collect(geometry["boundary"], out);
    } else if (type == "donut") {
        collect(geometry["outer"], out);
        for (const json& hole : geometry["inner"])
            collect(hole, out);
    } else {
        // Whatever is not named above must be a collection with parts, which may themselves be
        // donuts or polygons.
        for (const json& part : geometry["parts"])
            collect(part, out);
    }
}

struct Made {
    std::string type, kind, name;
    json geometry;  // null: classic coordinates below
    // Expected vertices, in reading order; for classic coordinates they are also the source of the
    // input.
    std::vector<Place> places;
};

std::vector<Made> makeFeatures()
{
    // The loops below reach entries 2 and 3 by index and the classic one as the last, so a new
    // entry must not shift them. Features of one type stay adjacent because the test writes a
    // schema line at each change of type.
    std::vector<Made> made = {
        {"points", "geodb_point", "flat point", {{"type", "point"}, {"x", 3.25}, {"y", -7.5}}, {}},
        {"points", "geodb_point", "high point", {{"type", "point"}, {"x", 4}, {"y", 5}, {"z", 99.25}}, {}},
        {"multipoints",
         "geodb_multipoint",
         "flat points",
         {{"type", "multipoint"}, {"parts", json::array()}},
         {}},
        {"lines", "geodb_polyline", "many parts", {{"type", "multicurve"}, {"parts", json::array()}}, {}},
        {"areas", "geodb_polygon", "three holes", donut(0, 0, 3), {}},
        {"areas",
         "geodb_polygon",
         "islands",
         {{"type", "multiarea"}, {"parts", {donut(200, 0, 2), polygon(ring(300, 0, 10, 7, true))}}},
         {}},
        {"areas", "geodb_polygon", "classic", nullptr, {}},
    };
    for (int i = 0; i < 5; ++i)
        made[2].geometry["parts"].push_back({{"type", "point"}, {"x", i * 2.5}, {"y", i * -1.0}});
    // Twelve parts of 3 to 14 vertices, 102 in all. They start 100 apart and the longest is 19.5
    // wide, so no two parts meet.
    for (int p = 0; p < 12; ++p) {
        json vertices = json::array();
        for (int i = 0; i < 3 + p; ++i)
            vertices.push_back({p * 100.0 + i * 1.5, std::sin(i * 0.7) * 3});
        made[3].geometry["parts"].push_back({{"type", "line"}, {"vertices", vertices}});
    }
    // Must follow the loops above, or the multipoint and the lines would expect no vertices.
    for (Made& m : made)
        if (!m.geometry.is_null())
            collect(m.geometry, m.places);
    // With no geometry to collect from, the closed clockwise square is listed by hand.
    made.back().places = {{500, 0, NAN}, {500, 10, NAN}, {510, 10, NAN}, {510, 0, NAN}, {500, 0, NAN}};
    return made;
}

std::string featureLine(const Made& m)
{
    json line = {
        {"feature_type", m.type}, {"coordinate_system", "EPSG:4326"}, {"attributes", {{"name", m.name}}}};
    // Classic coordinates travel in shape with geometry null, and only x and y are written, so the
    // NaN never reaches the JSON.
    if (m.geometry.is_null()) {
        json vertices = json::array();
        for (const Place& p : m.places)
            vertices.push_back({p.x, p.y});
        line["shape"] = {{"type", 4}, {"dimension", 2}, {"vertices", vertices}};
        line["geometry"] = nullptr;
    } else {
        line["geometry"] = m.geometry;
    }
    return line.dump();
}

// GEODB_HAS_Z_VALUES makes the class one with Z; the flat features themselves would not ask for
// it.
std::string schemaLine(const std::string& type, const std::string& kind)
{
    return json{
        {"schema",
         {{"feature_type", type},
          {"coordinate_system", "EPSG:4326"},
          {"attributes", {{"orx_geometry{0}", kind}, {"name", "char(40)"}, {"GEODB_HAS_Z_VALUES", "yes"}}},
          {"geometry", nullptr}}}}
        .dump();
}

TEST(DefaultZValue, FlatGeometriesTakeTheDefaultZAtEveryVertex)
{
    testsupport::TempDir dir{"defaultz"};
    const std::vector<Made> made = makeFeatures();
    {
        // The enclosing block closes the stream, so the file is complete before the program opens
        // it.
        std::ofstream out(dir.file("made.jsonl"));
        std::string last;
        for (const Made& m : made) {
            if (m.type != last)
                out << schemaLine(m.type, m.kind) << '\n';
            last = m.type;
            out << featureLine(m) << '\n';
        }
    }
    // The directive repeats kDefaultZ as text; change both together.
    const ProgramRun written =
        programtest::run("--directive GEODATABASE_FILE_DEFAULT_Z_VALUE=12.5 write GEODATABASE_FILE " +
                         dir.file("z.gdb") + " -i " + dir.file("made.jsonl"));
    ASSERT_EQ(written.status, 0) << written.output;
    const ProgramRun read =
        programtest::run("read GEODATABASE_FILE " + dir.file("z.gdb") + " -o " + dir.file("read.jsonl"));
    ASSERT_EQ(read.status, 0) << read.output;

    std::map<std::string, std::vector<Place>> stored;
    std::istringstream lines(programtest::readFile(dir.file("read.jsonl")));
    for (std::string text; std::getline(lines, text);) {
        const json line = json::parse(text);
        // Features are keyed by name, so names must be unique across types; two alike would merge
        // their vertices.
        std::vector<Place>& places = stored[line["attributes"]["name"]["text"].get<std::string>()];
        for (const json& v : line["shape"]["vertices"])
            places.push_back({v[0], v[1], v[2].is_number() ? v[2].get<double>() : std::nan("")});
    }
    ASSERT_EQ(stored.size(), made.size());
    for (const Made& m : made) {
        SCOPED_TRACE(m.name);
        // A name that did not come back yields an empty list here, which the size check reports
        // before anything is indexed.
        const std::vector<Place>& got = stored[m.name];
        ASSERT_EQ(got.size(), m.places.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, m.places[i].x) << "vertex " << i;
            EXPECT_EQ(got[i].y, m.places[i].y) << "vertex " << i;
            // Exact comparison works because 12.5 and 99.25 have exact binary forms. A Z read back
            // as null became NaN, which equals nothing, so it fails here.
            EXPECT_EQ(got[i].z, std::isnan(m.places[i].z) ? kDefaultZ : m.places[i].z) << "vertex " << i;
        }
    }
}

}  // namespace
