// Real-shaped vector data made here (areas with no, one and many holes,
// islands in holes, multi-areas of hundreds of parts, a ring of half a
// million vertices, lines and areas with Z, with M and with both,
// multipoints) written from feature lines, read back, written again from
// what was read, and copied between geodatabases; every result is compared
// with the data made, part by part, ring by ring and vertex by vertex.
#include "programrun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Marks an absent Z or M. Zero cannot serve, since it is a real value in the data. NaN is unequal
// even to itself, so test it with std::isnan or compare through same().
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;

// Initialising with x and y alone leaves Z and M absent.
struct Vertex {
    double x, y, z = kNone, m = kNone;
};
using Ring = std::vector<Vertex>;
// A polygon (outer ring, then its holes), a line (one ring) or a point.
using Part = std::vector<Ring>;

enum class Kind { Area, Line, Points };

// One feature to write and the expectation for it. The type must be unique among the shapes,
// because the results are looked up by it and exactly one feature is expected under each.
struct Shape {
    std::string type;  // the feature type: one class each
    Kind kind;
    bool hasZ = false, hasM = false;
    std::vector<Part> parts;
};

// A regular ring around a centre, closed, clockwise for outer rings and
// counter-clockwise for holes (the order the engine keeps), with a little
// wobble so that no two rings are alike. Z and M run on from `base`.
Ring ring(double cx, double cy, double r, int n, bool clockwise, const Shape& s, double base = 0)
{
    Ring out;
    for (int i = 0; i < n; ++i) {
        // Counting the angle down from n gives the clockwise order, counting up from 0 the other.
        // Both start at angle zero, as a full turn is the same point.
        const int k = clockwise ? n - i : i;
        const double a = 2 * kPi * k / n;
        // Keeps the radius within 5 percent of r, which the spacing of holes and parts in
        // makeShapes relies on: a radius of 10 reaches at most 10.5.
        const double wobble = 1 + 0.05 * std::sin(7.0 * a);
        // Rounding to a millionth also removes the residue that sin leaves at a full turn, so a
        // clockwise ring of radius 10 around the origin starts at (10, 0).
        Vertex v{std::round((cx + r * wobble * std::cos(a)) * 1e6) / 1e6,
                 std::round((cy + r * wobble * std::sin(a)) * 1e6) / 1e6};
        if (s.hasZ)
            v.z = base + 0.5 * i;
        if (s.hasM)
            v.m = base + i;
        out.push_back(v);
    }
    // The copy repeats x, y and Z exactly, which partsOfShape needs to find where a ring closes.
    // With n = 12 and base 100, Z runs from 100 to 105.5 and returns to 100, while M runs from 100
    // to 111 and ends at 112.
    Vertex close = out.front();
    if (s.hasM)
        close.m = base + n;  // a ring's last vertex has a measure of its own
    out.push_back(close);
    return out;
}

// An open wavy line of n vertices. X grows by 1.5 each step, so no two vertices coincide and
// withoutRepeats removes none. Z and M climb at different rates, 0.25 and 10, so a mix-up of the
// two would show.
Ring line(double x0, double y0, int n, const Shape& s, double base = 0)
{
    Ring out;
    for (int i = 0; i < n; ++i) {
        Vertex v{x0 + i * 1.5, y0 + std::sin(i * 0.7) * 3};
        if (s.hasZ)
            v.z = base + i * 0.25;
        if (s.hasM)
            v.m = base + i * 10;
        out.push_back(v);
    }
    return out;
}

Shape area(std::string type, bool z, bool m)
{
    return Shape{std::move(type), Kind::Area, z, m, {}};
}

// Builds the test data. Each shape is created empty and then given its parts, because ring() and
// line() read hasZ and hasM from it. Within a part the outer ring comes first and its holes
// follow.
std::vector<Shape> makeShapes()
{
    std::vector<Shape> shapes;
    Shape plain = area("area_plain", false, false);
    plain.parts = {{ring(0, 0, 10, 9, true, plain)}};
    shapes.push_back(plain);

    Shape oneHole = area("area_one_hole", false, false);
    oneHole.parts = {{ring(0, 0, 10, 17, true, oneHole), ring(0, 0, 4, 8, false, oneHole)}};
    shapes.push_back(oneHole);

    Shape manyHoles = area("area_many_holes", false, false);
    // The 25 holes have centres 20 apart and radii of at most 6.3, so they neither touch each
    // other nor reach the outer ring of radius 100. Their vertex counts run from 5 to 13 before
    // closing, so a swapped hole is likely to show in its size.
    Part holed{ring(0, 0, 100, 64, true, manyHoles)};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            holed.push_back(ring(-40 + 20 * i, -40 + 20 * j, 6, 5 + i + j, false, manyHoles));
    manyHoles.parts = {holed};
    shapes.push_back(manyHoles);

    // An island in a hole, and an island in a hole of that island.
    Shape islands = area("area_islands", false, false);
    // All rings share one centre and shrink from 50 to 5, so each island is a part of its own
    // lying inside the hole of the part before it. The parts must come back in this order, as they
    // are compared by index.
    islands.parts = {{ring(0, 0, 50, 40, true, islands), ring(0, 0, 30, 30, false, islands)},
                     {ring(0, 0, 20, 20, true, islands), ring(0, 0, 10, 12, false, islands)},
                     {ring(0, 0, 5, 7, true, islands)}};
    shapes.push_back(islands);

    Shape many = area("area_many_parts", false, false);
    // Lays 300 parts on a grid of 20 columns and 15 rows, 30 apart, so radii up to 10.5 leave
    // gaps. Every third part has a hole, 100 in all, which catches a hole attached to the wrong
    // part.
    for (int k = 0; k < 300; ++k) {
        const double cx = (k % 20) * 30.0, cy = (k / 20) * 30.0;
        Part p{ring(cx, cy, 10, 6 + k % 11, true, many)};
        if (k % 3 == 0)
            p.push_back(ring(cx, cy, 4, 5, false, many));
        many.parts.push_back(p);
    }
    shapes.push_back(many);

    Shape big = area("area_big_ring", false, false);
    // With its closing vertex the ring has 500001. Neighbours lie about 0.005 apart, far more than
    // the rounding step, so they stay distinct.
    big.parts = {{ring(500, 500, 400, 500000, true, big)}};
    shapes.push_back(big);

    // The first entry spells out std::tuple so that the element type can be deduced; the other
    // braced entries then convert to it.
    for (const auto& [suffix, z, m] :
         {std::tuple{"z", true, false}, {"m", false, true}, {"zm", true, true}}) {
        Shape a = area(std::string("area_") + suffix, z, m);
        // The bases 100, 200 and 300 give the three rings separate ranges of Z and M, so values
        // taken from another ring do not match.
        a.parts = {{ring(0, 0, 10, 12, true, a, 100), ring(0, 0, 3, 6, false, a, 200)},
                   {ring(40, 0, 10, 9, true, a, 300)}};
        shapes.push_back(a);
        Shape single = area(std::string("ring_") + suffix, z, m);
        single.parts = {{ring(0, 0, 10, 12, true, single, 5)}};
        shapes.push_back(single);
        Shape l{std::string("line_") + suffix, Kind::Line, z, m, {}};
        l.parts = {{line(0, 0, 3, l, 10)}};
        shapes.push_back(l);
        Shape ml{std::string("lines_") + suffix, Kind::Line, z, m, {}};
        // Parts of 40, 7 and 2 vertices, the last being the shortest a line can be, with measures
        // starting far apart.
        ml.parts = {{line(0, 0, 40, ml, 1)}, {line(0, 50, 7, ml, 500)}, {line(0, 90, 2, ml, 900)}};
        shapes.push_back(ml);
        Shape mp{std::string("points_") + suffix, Kind::Points, z, m, {}};
        // The first point has Z = 0 when there is Z, which must come back as zero and not as
        // absent.
        for (int i = 0; i < 50; ++i) {
            Vertex v{i * 3.25, std::fmod(i * 7.5, 11.0)};
            if (z)
                v.z = i;
            if (m)
                v.m = 1000 + i;
            mp.parts.push_back({{v}});
        }
        shapes.push_back(mp);
    }
    Shape points{"points", Kind::Points, false, false, {}};
    for (int i = 0; i < 200; ++i)
        points.parts.push_back({{Vertex{i * 0.5, i * -0.25}}});
    shapes.push_back(points);
    return shapes;
}

// ---- feature lines of the host's geometry model ----

json vertexJson(const Vertex& v)
{
    // Values are told apart by position, so M is always fourth and a null holds the place of a
    // missing Z: (1, 2) with M 7 becomes [1, 2, null, 7], and with Z 7 instead becomes [1, 2, 7].
    json out = json::array({v.x, v.y});
    if (!std::isnan(v.m)) {
        out.push_back(std::isnan(v.z) ? json(nullptr) : json(v.z));
        out.push_back(v.m);
    } else if (!std::isnan(v.z)) {
        out.push_back(v.z);
    }
    return out;
}

json lineJson(const Ring& r)
{
    json vertices = json::array();
    for (const Vertex& v : r)
        vertices.push_back(vertexJson(v));
    return json{{"type", "line"}, {"vertices", vertices}};
}

// One ring gives a plain polygon, more give a donut with the first as outer and the rest as inner.
// The part must have at least one ring.
json areaJson(const Part& p)
{
    auto polygon = [](const Ring& r) { return json{{"type", "polygon"}, {"boundary", lineJson(r)}}; };
    if (p.size() == 1)
        return polygon(p.front());
    json holes = json::array();
    for (size_t i = 1; i < p.size(); ++i)
        holes.push_back(polygon(p[i]));
    return json{{"type", "donut"}, {"outer", polygon(p.front())}, {"inner", holes}};
}

json geometryJson(const Shape& s)
{
    json parts = json::array();
    for (const Part& p : s.parts) {
        if (s.kind == Kind::Area)
            parts.push_back(areaJson(p));
        else if (s.kind == Kind::Line)
            parts.push_back(lineJson(p.front()));
        else
            parts.push_back(json{{"type", "point"}, {"x", p[0][0].x}, {"y", p[0][0].y}});
        // Points have named members instead of positions, so an absent Z or M is simply left out.
        if (s.kind == Kind::Points) {
            const Vertex& v = p[0][0];
            if (!std::isnan(v.z))
                parts.back()["z"] = v.z;
            if (!std::isnan(v.m))
                parts.back()["m"] = v.m;
        }
    }
    // A single line or area is written without a multi wrapper, so both forms are covered. Points
    // keep theirs whatever their number.
    if (s.parts.size() == 1 && s.kind != Kind::Points)
        return parts.front();
    const char* kind = s.kind == Kind::Area   ? "multiarea"
                       : s.kind == Kind::Line ? "multicurve"
                                              : "multipoint";
    return json{{"type", kind}, {"parts", parts}};
}

// ---- what a read gives back, in the same model ----

// The classic shape of a feature line as parts of rings: "parts" when
// given, else the vertices are one part of the shape's type, a donut's
// rings each ending where it closes.
std::vector<Part> partsOfShape(const json& shape, const std::string& measures)
{
    std::vector<Vertex> vertices;
    for (const json& v : shape.at("vertices")) {
        Vertex out{v[0].get<double>(), v[1].get<double>()};
        if (v.size() > 2 && !v[2].is_null())
            out.z = v[2].get<double>();
        vertices.push_back(out);
    }
    // Measures come apart from the vertices, as comma-separated text in vertex order: "5,6,7" sets
    // M on the first three. Surplus pieces are ignored, and vertices without a piece keep an
    // absent M.
    if (!measures.empty()) {
        std::stringstream in(measures);
        std::string piece;
        for (size_t i = 0; std::getline(in, piece, ','); ++i)
            if (i < vertices.size())
                vertices[i].m = std::stod(piece);
    }
    // Takes a start and a count, not a start and an end, matching the pairs stored in "rings".
    auto slice = [&](size_t first, size_t count) {
        return Ring(vertices.begin() + first, vertices.begin() + first + count);
    };
    std::vector<Part> parts;
    if (shape.contains("parts")) {
        for (const json& p : shape.at("parts")) {
            Part part;
            for (const json& r : p.at("rings"))
                part.push_back(slice(r[0].get<size_t>(), r[1].get<size_t>()));
            parts.push_back(part);
        }
        return parts;
    }
    Part part;
    // For type 8 the rings lie end to end without stored bounds, so each is cut where x and y
    // return to its first vertex. A B C A D E F D gives A B C A and D E F D. The search starts one
    // past the beginning, or the first vertex would match itself.
    if (shape.at("type").get<int>() == 8) {
        for (size_t start = 0; start < vertices.size();) {
            size_t end = start + 1;
            while (end < vertices.size() &&
                   (vertices[end].x != vertices[start].x || vertices[end].y != vertices[start].y))
                ++end;
            // Includes the closing vertex in the ring. The limit matters when no closing vertex is
            // found and end already stands at the size.
            end = std::min(end + 1, vertices.size());
            part.push_back(slice(start, end - start));
            start = end;
        }
    } else {
        part.push_back(vertices);
    }
    // For types 1 and 512 each vertex becomes a part with one ring of one vertex, the form in
    // which makeShapes builds its points.
    if (shape.at("type").get<int>() == 1 || shape.at("type").get<int>() == 512)
        for (const Vertex& v : part.front())
            parts.push_back({{v}});
    else
        parts.push_back(part);
    return parts;
}

// The features of each type in a feature file, as parts.
std::map<std::string, std::vector<std::vector<Part>>> readBack(const std::string& file)
{
    std::map<std::string, std::vector<std::vector<Part>>> byType;
    std::ifstream in(file);
    for (std::string text; std::getline(in, text);) {
        const json feature = json::parse(text);
        // Such lines give no shape to compare and must not add to the one feature expected per
        // type.
        if (feature.contains("schema") || !feature.contains("shape"))
            continue;
        const json& attributes = feature.at("attributes");
        const std::string measures =
            attributes.contains("geodb_measures") ? attributes.at("geodb_measures").get<std::string>() : "";
        byType[feature.at("feature_type").get<std::string>()].push_back(
            partsOfShape(feature.at("shape"), measures));
    }
    return byType;
}

// Equality is exact, without a tolerance, except that two absent values count as equal.
bool same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// The engine may drop consecutive duplicate vertices.
Ring withoutRepeats(const Ring& r)
{
    Ring out;
    // M is not compared, so a vertex that differs from its predecessor in M alone is dropped too
    // and the first one's M is kept. Only neighbours are compared, so a ring's closing vertex
    // stays. Both sides go through this before they are matched.
    for (const Vertex& v : r)
        if (out.empty() || out.back().x != v.x || out.back().y != v.y || !same(out.back().z, v.z))
            out.push_back(v);
    return out;
}

// Compares from the outside in, with counts checked before anything is indexed. An ASSERT leaves
// just this function at the first difference, so the caller goes on to the next shape and one run
// can report several bad types.
void expectSameShape(const Shape& made, const std::vector<Part>& got, const char* how)
{
    // Multipoints come back as one feature whose parts are the points;
    // a point class takes one row per point.
    ASSERT_EQ(got.size(), made.parts.size()) << how << " " << made.type << ": parts";
    for (size_t p = 0; p < got.size(); ++p) {
        ASSERT_EQ(got[p].size(), made.parts[p].size()) << how << " " << made.type << ": rings of part " << p;
        for (size_t r = 0; r < got[p].size(); ++r) {
            const Ring expected = withoutRepeats(made.parts[p][r]);
            const Ring actual = withoutRepeats(got[p][r]);
            ASSERT_EQ(actual.size(), expected.size())
                << how << " " << made.type << ": vertices of part " << p << " ring " << r;
            for (size_t i = 0; i < actual.size(); ++i) {
                const Vertex &a = actual[i], &e = expected[i];
                ASSERT_TRUE(a.x == e.x && a.y == e.y && same(a.z, e.z) && same(a.m, e.m))
                    << how << " " << made.type << ": part " << p << " ring " << r << " vertex " << i
                    << " is (" << a.x << ", " << a.y << ", " << a.z << ", " << a.m << "), made (" << e.x
                    << ", " << e.y << ", " << e.z << ", " << e.m << ")";
            }
        }
    }
}

// Makes the data and the first geodatabase once for the whole suite, as the large ring makes them
// costly. The tests treat these as read-only and write to files of their own names, so they can
// run in either order.
class VectorShapes : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/vector-shapes-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        shapes_ = makeShapes();
        std::ofstream lines(path("made.jsonl"));
        for (const Shape& s : shapes_)
            lines << json{{"feature_type", s.type}, {"geometry", geometryJson(s)}}.dump() << "\n";
        // The program run next is another process, so the buffered lines must be in the file
        // before it starts.
        lines.close();
        // The result is only stored here. Each test asserts its status first, so a failed write is
        // reported there with its output.
        written_ =
            programtest::run("write GEODATABASE_FILE " + path("written.gdb") + " -i " + path("made.jsonl"));
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    static std::string path(const std::string& name) { return (dir_ / name).string(); }

    static void expectAllShapes(const std::string& file, const char* how)
    {
        const auto byType = readBack(file);
        for (const Shape& s : shapes_) {
            SCOPED_TRACE(s.type);
            const auto found = byType.find(s.type);
            // Returns at the first missing type, before the iterator is used; later shapes are
            // then not checked. Types in the file that were not made are not looked at.
            ASSERT_NE(found, byType.end()) << how << ": no feature of " << s.type;
            const auto& features = found->second;
            ASSERT_EQ(features.size(), 1u) << how << " " << s.type;
            expectSameShape(s, features.front(), how);
        }
    }

    static fs::path dir_;
    static std::vector<Shape> shapes_;
    static programtest::ProgramRun written_;
};

fs::path VectorShapes::dir_;
std::vector<Shape> VectorShapes::shapes_;
programtest::ProgramRun VectorShapes::written_;

TEST_F(VectorShapes, WrittenFromFeatureLinesAndReadBack)
{
    // Takes the data through three stages: written from "geometry" lines, read back as "shape"
    // lines, then written from those and read once more. The second write therefore tests the
    // other form of input, with flat vertices and separate measures.
    ASSERT_EQ(written_.status, 0) << written_.output;
    const auto read = programtest::run("--schema read GEODATABASE_FILE " + path("written.gdb") + " -o " +
                                       path("read.jsonl"));
    ASSERT_EQ(read.status, 0) << read.output;
    expectAllShapes(path("read.jsonl"), "read");

    // What was read is written again and read again: its rings, as the
    // feature lines give them, are the ones made.
    const auto again =
        programtest::run("write GEODATABASE_FILE " + path("again.gdb") + " -i " + path("read.jsonl"));
    ASSERT_EQ(again.status, 0) << again.output;
    const auto reread =
        programtest::run("read GEODATABASE_FILE " + path("again.gdb") + " -o " + path("reread.jsonl"));
    ASSERT_EQ(reread.status, 0) << reread.output;
    expectAllShapes(path("reread.jsonl"), "written again");
}

TEST_F(VectorShapes, CopiedBetweenGeodatabases)
{
    // Here the features pass straight from reader to writer with no feature file between them. The
    // copy is read into lines only to be compared, so a fault seen here but not in the other test
    // points to the direct path.
    ASSERT_EQ(written_.status, 0) << written_.output;
    const auto copied = programtest::run("copy GEODATABASE_FILE " + path("written.gdb") +
                                         " GEODATABASE_FILE " + path("copied.gdb"));
    ASSERT_EQ(copied.status, 0) << copied.output;
    const auto read =
        programtest::run("read GEODATABASE_FILE " + path("copied.gdb") + " -o " + path("copied.jsonl"));
    ASSERT_EQ(read.status, 0) << read.output;
    expectAllShapes(path("copied.jsonl"), "copied");
}

}  // namespace
