// Geodatabases read into a feature file and written into a new geodatabase,
// and copied straight into new file and mobile geodatabases, read back as
// they were read: the sample and a geodatabase with every field type,
// domains, subtypes, every kind of shape the writer writes and a
// relationship class.
#include "programrun.h"

#include "engineobjects.h"
#include "samplegdb.h"
#include "testsupport.h"

#include "arcobjects/geometrycollections.h"
#include "arcobjects/geometryenums.h"
#include "arcobjects/geometryfactory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

namespace {

using namespace samplegdb;
using programtest::comparableLines;
using programtest::expectSameLines;
using programtest::readFile;
using programtest::run;

// A file geodatabase beside the sample: every field type (a text field with
// a coded-value domain, an integer field with a range domain, a 32-bit
// subtype field), nulls, points with Z and M, multipoints, lines with Z and
// areas with holes, and a relationship class between the table and the
// points.
class EveryKind {
public:
    // The steps hand their results on through the fields, so their order is fixed. makeDomains
    // fills status_ and lanes_, which makeAssets puts on its fields; makeAssets and makeShapes
    // fill assets_ and stations_, which makeRelationship joins. The workspace and the coordinate
    // system must be there before any of them.
    explicit EveryKind(const std::string& path)
    {
        com::Ptr<IWorkspace> workspace = createFileGeodatabase(path);
        com::Ptr<IWorkspaceDomains> domains(workspace);
        features_ = com::Ptr<IFeatureWorkspace>(workspace);
        reference_ = wgs84();
        makeDomains(domains);
        makeAssets();
        makeShapes();
        makeRelationship();
    }

private:
    void makeDomains(IWorkspaceDomains* domains)
    {
        status_ = create<IDomain>(CLSID_CodedValueDomain, "a coded-value domain");
        check(status_->put_Name(text(u"Status").get()), "naming the domain");
        check(status_->put_FieldType(esriFieldTypeString), "the domain's type");
        // Another interface of the same domain object, so the codes added through it belong to
        // status_. The range domain below is filled in the same way.
        com::Ptr<ICodedValueDomain> codes(status_);
        check(codes->AddCode(com::Variant(u"A"), text(u"Active").get()), "a code");
        check(codes->AddCode(com::Variant(u"R"), text(u"Retired: gone").get()), "a code");
        // The dash and the umlaut lie beyond ASCII; EveryFieldTypeAndShape looks for this
        // description in the lines read.
        check(codes->AddCode(com::Variant(u"P"), text(u"Geplant \u2013 sp\u00e4ter").get()), "a code");
        lanes_ = create<IDomain>(CLSID_RangeDomain, "a range domain");
        check(lanes_->put_Name(text(u"Lanes").get()), "naming the domain");
        check(lanes_->put_FieldType(esriFieldTypeInteger), "the domain's type");
        com::Ptr<IRangeDomain> range(lanes_);
        check(range->put_MinValue(com::Variant(int32_t{1})), "the minimum");
        check(range->put_MaxValue(com::Variant(int32_t{8})), "the maximum");
        LONG id = 0;
        // Both domains join the geodatabase only when complete, and before makeAssets creates the
        // fields that refer to them. The number returned is not needed, because the fields take
        // the domain objects themselves.
        check(domains->AddDomain(status_, &id), "adding a domain");
        check(domains->AddDomain(lanes_, &id), "adding a domain");
    }

    void makeAssets()
    {
        const FieldSpec specs[] = {
            {u"OBJECTID", esriFieldTypeOID},
            {u"Code", esriFieldTypeSmallInteger},
            {u"Lanes", esriFieldTypeInteger, 0, {}, lanes_},
            {u"Ratio", esriFieldTypeSingle},
            {u"Length", esriFieldTypeDouble},
            {u"Status", esriFieldTypeString, 8, {}, status_},
            {u"Note", esriFieldTypeString, 60},
            {u"Built", esriFieldTypeDate},
            {u"Data", esriFieldTypeBlob},
            {u"Ref", esriFieldTypeGUID},
            {u"GlobalID", esriFieldTypeGlobalID},
            {u"Kind", esriFieldTypeInteger},
            {u"Serial", esriFieldTypeBigInteger},
            {u"Pr\u00fcfer", esriFieldTypeString, 20},
        };
        std::vector<com::Ptr<IField>> fields;
        for (const FieldSpec& spec : specs)
            fields.push_back(makeField(spec));
        com::Ptr<ITable> table;
        check(features_->CreateTable(text(u"Assets").get(), makeFields(fields), nullptr, nullptr, nullptr,
                                     &table),
              "creating the table");
        assets_ = com::Ptr<IObjectClass>(table);
        // The codes 20 and 10 are the values the rows below put into Kind. The field is already a
        // 32-bit integer, the width the writer gives subtype fields, so it compares as it stands;
        // comparableLines adjusts only Category.
        addSubtypes(table, u"Kind", {{20, u"Valve"}, {10, u"Pipe"}});
        // Several values here show a loss at once. 9007199254740993 is 2^53 + 1, the first whole
        // number a double cannot hold: passed through one it would end in 992. The blob begins
        // with a zero byte, so its length 3 is given explicitly. The note goes beyond ASCII, and
        // its last character takes two UTF-16 units.
        store(table, {{u"Code", com::Variant(int16_t{-7})},
                      {u"Lanes", com::Variant(int32_t{4})},
                      {u"Ratio", com::Variant(0.125f)},
                      {u"Length", com::Variant(1234.5678)},
                      {u"Status", com::Variant(u"A")},
                      {u"Note", com::Variant(u"Stra\u00dfe \u2192 \u6771\u4eac \U0001F600")},
                      {u"Built", com::Variant::fromDate(date(1999, 12, 31, 23, 59, 58))},
                      {u"Data", blob(std::string_view("\0\xff\x10", 3))},
                      {u"Ref", com::Variant(u"{0F8FAD5B-D9CB-469F-A165-70867728950E}")},
                      {u"Kind", com::Variant(int32_t{10})},
                      {u"Serial", com::Variant(int64_t{9007199254740993})},
                      {u"Pr\u00fcfer", com::Variant(u"J\u00fcrgen")}});
        // 32767 is the largest value of a 16-bit field, and 1 is the lower limit of the Lanes
        // domain.
        store(table, {{u"Code", com::Variant(int16_t{32767})},
                      {u"Lanes", com::Variant(int32_t{1})},
                      {u"Status", com::Variant(u"R")},
                      {u"Built", com::Variant::fromDate(date(2030, 1, 2))},
                      {u"Kind", com::Variant(int32_t{20})}});
        // Only the subtype is given, so this row brings nulls in the other fields that may have
        // them.
        store(table, {{u"Kind", com::Variant(int32_t{20})}});
        store(table, {{u"Status", com::Variant(u"P")}, {u"Kind", com::Variant(int32_t{10})}});
    }

    com::Ptr<IFeatureClass> makeClass(std::u16string_view name, esriGeometryType type, bool hasZ, bool hasM)
    {
        std::vector<com::Ptr<IField>> fields = {makeField({u"OBJECTID", esriFieldTypeOID}),
                                                shapeField(reference_, type, hasZ, hasM),
                                                makeField({u"Name", esriFieldTypeString, 20})};
        // Stations is the one point class made here, and it needs the AssetKey field as the far
        // end of the relationship with Assets.
        if (type == esriGeometryPoint)
            fields.push_back(makeField({u"AssetKey", esriFieldTypeInteger}));
        com::Ptr<IFeatureClass> featureClass;
        check(features_->CreateFeatureClass(text(name).get(), makeFields(fields), nullptr, nullptr,
                                            esriFTSimple, text(u"Shape").get(), nullptr, &featureClass),
              "creating a feature class");
        return featureClass;
    }

    // Z is set on every vertex, with 0 when none is given. Whether it counts is decided by the Z
    // awareness that shape gives the whole and its parts.
    com::Ptr<IPoint> vertex(double x, double y, double z = 0.0)
    {
        com::Ptr<IPoint> point = create<IPoint>(CLSID_Point, "a vertex");
        check(point->PutCoords(x, y), "a vertex");
        check(point->put_Z(z), "a vertex's Z");
        return point;
    }

    // A shape of `kind` whose parts (of class `partKind`) have the given
    // vertices; without a part class the vertices go into the shape itself.
    com::Ptr<IGeometry> shape(REFCLSID kind, const CLSID* partKind,
                              const std::vector<std::vector<std::vector<double>>>& parts, bool hasZ)
    {
        com::Ptr<IGeometry> whole = create<IGeometry>(kind, "a shape");
        if (hasZ)
            check(com::Ptr<IZAware>(whole)->put_ZAware(VARIANT_TRUE), "Z awareness");
        // This is COM's way of leaving out an optional argument. It stands for the positions
        // before and after which to insert, so each vertex and each part goes to the end and keeps
        // the order of the lists.
        VARIANT none{};
        none.vt = VT_ERROR;
        none.scode = DISP_E_PARAMNOTFOUND;
        for (const auto& part : parts) {
            com::Ptr<IPointCollection> points =
                partKind ? create<IPointCollection>(*partKind, "a part") : com::Ptr<IPointCollection>(whole);
            // A part has its own Z flag, apart from that of the whole, so both are set, and here
            // before the vertices arrive.
            if (partKind && hasZ)
                check(com::Ptr<IZAware>(points)->put_ZAware(VARIANT_TRUE), "Z awareness");
            // Two numbers are x and y and a third is Z: {1.0, 1.0, 11.0} is a vertex at height 11,
            // while {1.0, 2.0} gets 0.
            for (const auto& xyz : part)
                check(points->AddPoint(vertex(xyz[0], xyz[1], xyz.size() > 2 ? xyz[2] : 0.0), &none, &none),
                      "a vertex");
            // The part joins the whole only after its vertices are in it. Without a part class
            // they are in the whole already.
            if (partKind)
                check(com::Ptr<IGeometryCollection>(whole)->AddGeometry(com::Ptr<IGeometry>(points), &none,
                                                                        &none),
                      "a part");
        }
        check(whole->putref_SpatialReference(reference_), "the shape's coordinate system");
        return whole;
    }

    void makeShapes()
    {
        com::Ptr<ITable> stations(makeClass(u"Stations", esriGeometryPoint, true, true));
        // Kept because makeRelationship needs this class as its destination.
        stations_ = com::Ptr<IObjectClass>(stations);
        // The AssetKey values 4 and 1 are the Lanes of the first two assets, so each station gets
        // exactly one relationship.
        store(stations, {{u"Name", com::Variant(u"North")}, {u"AssetKey", com::Variant(int32_t{4})}},
              pointShape(7.25, 46.5, 1500.25, 0.5, reference_));
        store(stations, {{u"Name", com::Variant(u"South")}, {u"AssetKey", com::Variant(int32_t{1})}},
              pointShape(7.5, 45.75, -3.5, 12.0, reference_));

        com::Ptr<ITable> clusters(makeClass(u"Clusters", esriGeometryMultipoint, false, false));
        store(clusters, {{u"Name", com::Variant(u"Pair")}},
              shape(CLSID_Multipoint, nullptr, {{{1.0, 2.0}, {3.0, 4.0}}}, false));

        com::Ptr<ITable> routes(makeClass(u"Routes", esriGeometryPolyline, true, false));
        // The two paths, of three and two vertices, do not touch, so a reader that joined or
        // dropped a part would show up in the comparison.
        store(routes, {{u"Name", com::Variant(u"Two legs")}},
              shape(CLSID_Polyline, &CLSID_Path,
                    {{{0.0, 0.0, 10.0}, {1.0, 1.0, 11.0}, {2.0, 0.5, 12.5}},
                     {{5.0, 5.0, 1.0}, {6.0, 6.0, 2.0}}},
                    true));

        com::Ptr<ITable> parcels(makeClass(u"Parcels", esriGeometryPolygon, false, false));
        // The outer ring runs clockwise, from (0,0) up to (0,10), and the hole counterclockwise,
        // from (2,2) right to (4,2). Esri polygons tell outer rings from holes by this direction.
        // Each ring repeats its first vertex at the end to close.
        store(parcels, {{u"Name", com::Variant(u"Holed")}},
              shape(CLSID_Polygon, &CLSID_Ring,
                    {{{0.0, 0.0}, {0.0, 10.0}, {10.0, 10.0}, {10.0, 0.0}, {0.0, 0.0}},
                     {{2.0, 2.0}, {4.0, 2.0}, {4.0, 4.0}, {2.0, 4.0}, {2.0, 2.0}}},
                    false));
    }

    // Each asset serves the stations whose AssetKey is its Lanes.
    void makeRelationship()
    {
        com::Ptr<IRelationshipClass> relationships;
        // Assets is the origin with the key Lanes, Stations the destination with AssetKey. The
        // asset with 4 lanes therefore serves North and the one with 1 lane serves South; the two
        // assets without Lanes serve none.
        check(features_->CreateRelationshipClass(
                  text(u"AssetStations").get(), assets_, stations_, text(u"serves").get(),
                  text(u"served by").get(), esriRelCardinalityOneToMany, esriRelNotificationNone,
                  VARIANT_FALSE, VARIANT_FALSE, nullptr, text(u"Lanes").get(), text(u"").get(),
                  text(u"AssetKey").get(), text(u"").get(), &relationships),
              "creating the relationship class");
    }

    com::Ptr<IFeatureWorkspace> features_;
    // Shared by the shape fields and the shapes stored in them, so that both are in the same
    // coordinate system.
    com::Ptr<ISpatialReference> reference_;
    com::Ptr<IObjectClass> assets_;
    com::Ptr<IObjectClass> stations_;
    com::Ptr<IDomain> status_;
    com::Ptr<IDomain> lanes_;
};

// GoogleTest makes a new fixture for each test, so the folder and the read counter start afresh,
// and names such as sample.gdb can be used again by another test.
class RoundTrip : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_.file(name); }

    // Coded-value domains are part of a schema only when they are
    // resolved, and relationships are read only when asked for.
    static std::string resolving(const std::string& format)
    {
        // The directives carry the format's name as their prefix, so they reach only that format.
        // A copy must be given those of its source, because it is the reader they steer.
        return "--directive " + format + "_RESOLVE_DOMAINS=yes --directive " + format +
               "_IGNORE_RELATIONSHIP_INFO=no ";
    }

    // The schema and feature lines a read gives.
    std::string readLines(const std::string& format, const std::string& dataset)
    {
        // Each read gets a file of its own, so a later read cannot overwrite or be mistaken for an
        // earlier one.
        const std::string out = path("read-" + std::to_string(reads_++) + ".jsonl");
        const auto r = run(resolving(format) + "--schema read " + format + " " + dataset + " -o " + out);
        EXPECT_EQ(r.status, 0) << r.output;
        return readFile(out);
    }

    // Reads `source`, writes the lines into a new geodatabase and copies
    // `source` into a new file and a new mobile geodatabase: each reads
    // back as the source reads, but for what the writer makes anew.
    void expectRoundTrips(const std::string& source, size_t features)
    {
        const std::string lines = readLines("GEODATABASE_FILE", source);
        // The line feed put in front lets the first line match too. Only lines that begin with the
        // feature type are counted; a schema line, which has it further in, is not.
        EXPECT_EQ(count("\n" + lines, "\n{\"feature_type\""), features) << lines;
        const std::string expected = comparableLines(lines);
        const std::string file = path("lines.jsonl");
        {
            // The stream is closed before the next statement, so the writer finds the file
            // complete.
            std::ofstream(file) << lines;
        }
        // No domain directives are needed here, since the lines already carry the schema as it was
        // resolved when they were read.
        const auto written = run("write GEODATABASE_FILE " + path("written.gdb") + " -i " + file);
        ASSERT_EQ(written.status, 0) << written.output;
        expectSameLines(comparableLines(readLines("GEODATABASE_FILE", path("written.gdb"))), expected,
                        "written");

        // The copy reads the source again by itself, so it needs the same reader directives as
        // readLines.
        const auto copied = run(resolving("GEODATABASE_FILE") + "copy GEODATABASE_FILE " + source +
                                " GEODATABASE_FILE " + path("copied.gdb"));
        ASSERT_EQ(copied.status, 0) << copied.output;
        expectSameLines(comparableLines(readLines("GEODATABASE_FILE", path("copied.gdb"))), expected,
                        "copied");

        // The directives stay those of the file geodatabase, the source of this copy. The read
        // back from the mobile geodatabase goes through readLines, which uses that format's own.
        const auto mobile = run(resolving("GEODATABASE_FILE") + "copy GEODATABASE_FILE " + source +
                                " ESRI_MOBILE_GEODATABASE " + path("copied.geodatabase"));
        ASSERT_EQ(mobile.status, 0) << mobile.output;
        expectSameLines(comparableLines(readLines("ESRI_MOBILE_GEODATABASE", path("copied.geodatabase"))),
                        expected, "copied to a mobile geodatabase");
    }

    static size_t count(const std::string& text, const std::string& word)
    {
        size_t n = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            ++n;
        return n;
    }

    testsupport::TempDir dir_{"roundtrip"};
    // Numbers the files of readLines: read-0.jsonl, read-1.jsonl and so on.
    int reads_ = 0;
};

TEST_F(RoundTrip, TheSample)
{
    const std::string sample = path("sample.gdb");
    ASSERT_EQ(createSampleGeodatabase(sample), "");
    // The number of feature lines a read of the sample gives; it has to follow any change to the
    // sample's rows.
    expectRoundTrips(sample, 7);
}

// With _VALIDATE_FEATURES a row outside its field's coded or range domain
// fails with the row's own reason; without it the row is stored as given.
TEST_F(RoundTrip, ValidatedFeaturesKeepToTheirDomains)
{
    // Category is 1 in every line, so only Surface and Depth decide. Each invalid case breaks one
    // domain and keeps to the other, which ties the refusal to that one field.
    struct Case {
        const char* name;
        const char* attributes;
        bool valid;
    } cases[] = {
        {"within both domains", R"("Surface":{"int16":2},"Depth":{"real64":12.5})", true},
        {"not a code", R"("Surface":{"int16":9},"Depth":{"real64":12.5})", false},
        {"outside the range", R"("Surface":{"int16":1},"Depth":{"real64":900.0})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool validating : {true, false}) {
            // Every run writes into a fresh sample. The address of c less the start of the array
            // is the case's index, so c must be a reference: the second case uses checked-1.gdb
            // and then plain-1.gdb.
            const std::string sample =
                path(std::string(validating ? "checked-" : "plain-") + std::to_string(&c - cases) + ".gdb");
            ASSERT_EQ(createSampleGeodatabase(sample), "");
            const std::string file = path("one.jsonl");
            std::ofstream(file) << R"({"feature_type":"Inspections","attributes":{"Category":{"int16":1},)"
                                << c.attributes << "}}\n";
            const std::string directive =
                validating ? "--directive GEODATABASE_FILE_VALIDATE_FEATURES=yes " : "";
            const auto written = run(directive + "write GEODATABASE_FILE " + sample + " -i " + file);
            // Four of the six runs must succeed: the valid case both times, and the two invalid
            // ones when nothing is validated. Only the two invalid cases under validation must
            // fail.
            if (c.valid || !validating) {
                EXPECT_EQ(written.status, 0) << written.output;
                EXPECT_EQ(written.output.find("402070"), std::string::npos) << written.output;
            } else {
                EXPECT_EQ(written.status, 1) << written.output;
                EXPECT_NE(written.output.find("402070: Inspections: the row is not valid"), std::string::npos)
                    << written.output;
            }
        }
    }
}

// Asked to, the writer keeps the global IDs of what it copies or writes, in
// file and mobile geodatabases alike.
TEST_F(RoundTrip, GlobalIdsAreKeptOnRequest)
{
    const std::string sample = path("sample.gdb");
    ASSERT_EQ(createSampleGeodatabase(sample), "");
    const std::string lines = readLines("GEODATABASE_FILE", sample);
    // Without global IDs in the source lines the comparisons below would pass and prove nothing.
    ASSERT_NE(lines.find("\"GlobalID\":{\"text\":\"{"), std::string::npos) << lines;
    // comparableLines would mask the global IDs, which are the very values under test. Only the
    // width of the subtype field is adjusted here, so the IDs must match digit for digit.
    const std::string expected = programtest::withWrittenSubtypeWidths(lines);
    const std::string file = path("lines.jsonl");
    std::ofstream(file) << lines;
    const struct {
        const char* format;
        const char* target;
        bool copy;
    } runs[] = {{"GEODATABASE_FILE", "copied.gdb", true},
                {"ESRI_MOBILE_GEODATABASE", "copied.geodatabase", true},
                {"GEODATABASE_FILE", "written.gdb", false}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.target);
        const std::string target = path(r.target);
        // Keeping the IDs is the writer's affair, so this directive takes the target's format as
        // its prefix, while the copy's resolving directives take the source's.
        const std::string keep = "--directive " + std::string(r.format) + "_PRESERVE_GLOBALID=yes ";
        const auto ran = r.copy ? run(resolving("GEODATABASE_FILE") + keep + "copy GEODATABASE_FILE " +
                                      sample + " " + r.format + " " + target)
                                : run(keep + "write " + r.format + " " + target + " -i " + file);
        ASSERT_EQ(ran.status, 0) << ran.output;
        EXPECT_NE(ran.output.find("402454"), std::string::npos) << ran.output;
        expectSameLines(programtest::withWrittenSubtypeWidths(readLines(r.format, target)), expected,
                        r.target);
    }
}

TEST_F(RoundTrip, EveryFieldTypeAndShape)
{
    const std::string source = path("every.gdb");
    // A step that fails in EveryKind throws Failure, which becomes a test failure with its
    // message. The object is wanted only for what its constructor makes, and it is gone at the end
    // of the block, before orx-translate opens the geodatabase.
    try {
        EveryKind made(source);
    } catch (const Failure& failure) {
        FAIL() << failure.what();
    }
    // Eleven feature lines: four assets, two stations, one cluster, one route and one parcel make
    // nine, and the two relationships between assets and stations make the rest.
    expectRoundTrips(source, 11);
    // What made the copy lose or refuse values: 64-bit integers, names and
    // descriptions beyond ASCII.
    const std::string lines = readFile(path("lines.jsonl"));
    // These lines are the source as first read, before anything was written. The comparisons alone
    // would not notice a value that every read loses in the same way, so the expected values are
    // looked up here directly.
    EXPECT_NE(lines.find(R"("Serial":{"int64":9007199254740993})"), std::string::npos) << lines;
    EXPECT_NE(lines.find(R"("Serial":"bigint")"), std::string::npos) << lines;
    EXPECT_NE(lines.find("\"Pr\u00fcfer\":{\"text\":\"J\u00fcrgen\""), std::string::npos) << lines;
    EXPECT_NE(lines.find("Geplant \u2013 sp\u00e4ter"), std::string::npos) << lines;
}

}  // namespace
