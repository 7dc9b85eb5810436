// The query object: where clauses, envelopes and constraint features select
// rows of the engine; a spatial constraint on a table reads nothing; the
// relation codes of the caller.
#include "dataset/geodbquery.h"

#include "dataset/geodbfeatureclass.h"
#include "dataset/igeodbcursor.h"

#include "datasettesting.h"

#include "orx/host/hostfeaturevector.h"
#include "orx/host/hostmessages.h"

#include <set>

using namespace dstest;

namespace {

// Five wells lie on a diagonal and are told apart by their Code, so each test can name the rows it
// expects as a set of numbers. The open class is shared by the queries of a test, while each
// selection is made with a new GeodbQuery.
class Query : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        settings.formatType = kFormatFile;
        workspace = makeGeodatabase(dir.path());
        esriClass = makeFeatureClass(workspace, u"Wells", {esriGeometryPoint, false, false, wgs84()},
                                     {{u"Code", esriFieldTypeInteger}});
        // Code and position go together: the well with Code 3 lies at (30, 30).
        for (int i = 0; i < 5; ++i)
            insertRow(esriClass, {{u"Code", com::Variant(int32_t{i})}},
                      com::Ptr<IGeometry>(point(i * 10.0, i * 10.0, {}, {}, wgs84())));
        wells = std::make_unique<GeodbFeatureClass>(orxhost::HostString("Wells"), &log, 1,
                                                    orxhost::HostString(""), &settings);
        // A fatal failure in SetUp keeps the test body from running, so no test works with a class
        // that did not open.
        ASSERT_EQ(wells->initializeForReading(datasetOf(esriClass)), 0u);
    }

    // The codes of every feature the query's cursor delivers; -1 for no cursor.
    std::set<int32_t> codes(GeodbQuery& query)
    {
        IGeodbCursor* cursor = nullptr;
        EXPECT_EQ(query.runSearch(nullptr, cursor), 0u) << orxhost::test::describe(log);
        // No cursor and a cursor without rows are different results: the first gives {-1}, which
        // no well has as its code, the second an empty set.
        if (!cursor)
            return {-1};
        // A set makes the comparison independent of delivery order; a code delivered twice appears
        // once.
        std::set<int32_t> found;
        // Ends the loop even if the cursor never reports its end. The five wells need six reads at
        // most if each read delivers a row.
        for (int guard = 0; guard < 100; ++guard) {
            orxhost::HostFeature feature;
            bool got = false, end = false;
            EXPECT_EQ(cursor->readNextFeature(feature, got, end), 0u);
            if (end)
                break;
            int32_t code = -2;
            if (got && feature.getAttributeInt("Code", code))
                found.insert(code);
        }
        delete cursor;
        return found;
    }

    // Runs one search with an envelope and a where clause together, using relation code 1, which
    // RelationCodesOfTheCaller shows to be passed on as 1.
    std::set<int32_t> envelope(double minX, double minY, double maxX, double maxY, const char* where = "")
    {
        GeodbQuery query(&log, &settings);
        EXPECT_EQ(query.setTable(*wells), 0u);
        EXPECT_EQ(query.setWhereClause(SuperString(where)), 0u);
        EXPECT_EQ(
            query.setEnvelopeSearch(minX, minY, maxX, maxY, kSearchSpatialFirst, 1, orxhost::HostString("")),
            0u);
        return codes(query);
    }

    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    com::Ptr<IFeatureClass> esriClass;
    std::unique_ptr<GeodbFeatureClass> wells;
};

TEST_F(Query, WithoutConditionsEveryRowIsRead)
{
    GeodbQuery query(&log, &settings);
    EXPECT_EQ(query.setTable(*wells), 0u);
    EXPECT_EQ(codes(query), (std::set<int32_t>{0, 1, 2, 3, 4}));
    // Without a clause or a shape the query builds no filter object at all.
    EXPECT_FALSE(query.filter());
    EXPECT_EQ(settings.currentTableName.str(), "Wells");
}

TEST_F(Query, WhereClausesSelectRows)
{
    struct Case {
        const char* where;
        std::set<int32_t> codes;
    } cases[] = {
        {"Code >= 3", {3, 4}},
        {"Code = 1 OR Code = 4", {1, 4}},
        {"Code < 0", {}},
    };
    // The last case matches no row and expects an empty set, so a cursor has to be delivered even
    // then.
    for (const Case& c : cases) {
        // A new query for each case, so that no condition is left over from the one before.
        GeodbQuery query(&log, &settings);
        EXPECT_EQ(query.setTable(*wells), 0u);
        EXPECT_EQ(query.setWhereClause(SuperString(c.where)), 0u);
        EXPECT_EQ(codes(query), c.codes) << c.where;
    }
}

TEST_F(Query, EnvelopesSelectRows)
{
    // Only (10, 10) and (20, 20) lie between 5 and 25 on both axes.
    EXPECT_EQ(envelope(5, 5, 25, 25), (std::set<int32_t>{1, 2}));
    // Both conditions apply: the envelope covers all five wells and the clause takes out Code 2.
    EXPECT_EQ(envelope(-1, -1, 100, 100, "Code <> 2"), (std::set<int32_t>{0, 1, 3, 4}));
    // Starts just beyond the last well at (40, 40).
    EXPECT_EQ(envelope(41, 41, 50, 50), (std::set<int32_t>{}));
}

TEST_F(Query, ConstraintPointSelectsTheRowAtIt)
{
    orxhost::HostFeature constraint;
    constraint.setGeometryType(1);
    constraint.addCoordinate(30, 30, 0);
    GeodbQuery query(&log, &settings);
    EXPECT_EQ(query.setTable(*wells), 0u);
    ASSERT_EQ(query.setFeatureSearch(constraint, kSearchSpatialFirst, 1, orxhost::HostString("")), 0u);
    EXPECT_EQ(codes(query), (std::set<int32_t>{3}));
}

TEST_F(Query, ConstraintLinesAndAreasSelectTheRowsTheyMeet)
{
    // The wells lie at (0,0), (10,10) ... (40,40).
    auto lineFeature = [](std::vector<std::pair<double, double>> xy, uint32_t type) {
        // The feature is held by a unique_ptr, so the callers below have to keep it as long as a
        // query or a feature vector uses the plain pointer.
        auto f = std::make_unique<orxhost::HostFeature>();
        f->setGeometryType(type);
        for (auto [x, y] : xy)
            f->addCoordinate(x, y, 0);
        return f;
    };
    // Reaches (25, 25) and so passes through the wells at 0, 10 and 20 but stops short of the one
    // at 30.
    auto diagonal = lineFeature({{0, 0}, {25, 25}}, 2);
    // The ring repeats its first point to close. It holds 10, 20 and 30 and leaves out the wells
    // at 0 and 40.
    auto square = lineFeature({{5, 5}, {5, 35}, {35, 35}, {35, 5}, {5, 5}}, 4);
    struct Case {
        const char* name;
        IORXFeature* constraint;
        std::set<int32_t> codes;
    } cases[] = {{"line", diagonal.get(), {0, 1, 2}}, {"area", square.get(), {1, 2, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeodbQuery query(&log, &settings);
        EXPECT_EQ(query.setTable(*wells), 0u);
        ASSERT_EQ(query.setFeatureSearch(*c.constraint, kSearchSpatialFirst, 1, orxhost::HostString("")), 0u);
        EXPECT_EQ(codes(query), c.codes);
    }

    // An aggregate of two areas is one polygon of two rings.
    orxhost::HostFeature both;
    // Two squares of side 2 around the first and the last well. Expecting only codes 0 and 4 shows
    // that the search uses the rings themselves: the extent of both would take in every well.
    auto low = lineFeature({{-1, -1}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}}, 4);
    auto high = lineFeature({{39, 39}, {39, 41}, {41, 41}, {41, 39}, {39, 39}}, 4);
    orxhost::HostFeatureVector parts;
    parts.append(low.get());
    parts.append(high.get());
    ASSERT_EQ(both.buildAggregateFromFeatures(parts), 0);
    // The parts still belong to low and high; the vector holds only their addresses and is emptied
    // before any of them goes out of scope.
    parts.clear();
    GeodbQuery query(&log, &settings);
    EXPECT_EQ(query.setTable(*wells), 0u);
    ASSERT_EQ(query.setFeatureSearch(both, kSearchSpatialFirst, 1, orxhost::HostString("")), 0u);
    EXPECT_EQ(codes(query), (std::set<int32_t>{0, 4}));
}

TEST_F(Query, ConstraintsThatCannotBecomeSearchShapes)
{
    // No table is set: the constraint is turned into a shape, or refused, when it is given to the
    // query and not when the search runs.
    GeodbQuery query(&log, &settings);
    orxhost::HostFeature none;
    // A feature without geometry has a status of its own, while the two refusals below return 1
    // and put their number in the log.
    EXPECT_EQ(query.setFeatureSearch(none, kSearchSpatialFirst, 1, orxhost::HostString("")), 901699u);

    orxhost::HostFeature mixed;
    orxhost::HostFeature pointPart, linePart;
    pointPart.setGeometryType(1);
    pointPart.addCoordinate(0, 0, 0);
    linePart.setGeometryType(2);
    linePart.addCoordinate(0, 0, 0);
    linePart.addCoordinate(1, 1, 0);
    orxhost::HostFeatureVector parts;
    parts.append(&pointPart);
    parts.append(&linePart);
    ASSERT_EQ(mixed.buildAggregateFromFeatures(parts), 0);
    parts.clear();
    // A point and a line together make no single search shape.
    EXPECT_EQ(query.setFeatureSearch(mixed, kSearchSpatialFirst, 1, orxhost::HostString("")), 1u);
    EXPECT_TRUE(orxhost::test::loggedNumber(log, 901756, kORXError));

    // A coordinate system the host cannot convert is reported.
    orxhost::HostFeature elsewhere;
    elsewhere.setGeometryType(1);
    elsewhere.addCoordinate(0, 0, 0);
    elsewhere.setCoordSys("EPSG:999999");
    EXPECT_EQ(query.setFeatureSearch(elsewhere, kSearchSpatialFirst, 1, orxhost::HostString("")), 1u);
    EXPECT_TRUE(
        orxhost::test::logged(log, orxhost::kMsgCoordSysUnknown, kORXWarning, {"EPSG:999999", "ESRI"}))
        << orxhost::test::describe(log);
}

TEST_F(Query, SpatialConstraintOnATableReadsNothing)
{
    com::Ptr<ITable> esriTable = makeTable(workspace, u"Plain", {});
    // The table has a row, so reading nothing is due to the constraint and not to an empty table.
    insertRow(esriTable, {});
    GeodbTable table(orxhost::HostString("Plain"), &log, orxhost::HostString(""), &settings);
    ASSERT_EQ(table.initializeForReading(datasetOf(esriTable)), 0u);
    GeodbQuery query(&log, &settings);
    EXPECT_EQ(query.setTable(table), 0u);
    // Setting the envelope succeeds. The mismatch shows only when the search runs, which then
    // succeeds too but gives no cursor and logs a warning.
    EXPECT_EQ(query.setEnvelopeSearch(0, 0, 1, 1, kSearchSpatialFirst, 1, orxhost::HostString("")), 0u);
    EXPECT_EQ(codes(query), (std::set<int32_t>{-1}));
    EXPECT_TRUE(orxhost::test::logged(log, 901759, kORXWarning, {"Plain"}));
}

TEST_F(Query, RelationCodesOfTheCaller)
{
    // Codes 0 to 2 are passed on unchanged and 3 to 7 become one more, so 3 turns into 4. Codes 10
    // and 11 both become 9 and need a pattern: 10 brings its own, 11 uses the caller's. The codes
    // 8 and 42 are not known and fall back to 1.
    struct Case {
        uint32_t code;
        int32_t relation;
        const char* description;
    } cases[] = {
        {0, 0, ""}, {1, 1, ""}, {2, 2, ""},           {3, 4, ""},           {4, 5, ""}, {5, 6, ""},
        {6, 7, ""}, {7, 8, ""}, {10, 9, "TFFFTFFFT"}, {11, 9, "T*F**F***"}, {8, 1, ""}, {42, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        GeodbQuery query(&log, &settings);
        // The caller's pattern is given in every case, which shows that it is dropped for all
        // codes but 11.
        EXPECT_EQ(query.setEnvelopeSearch(0, 0, 1, 1, kSearchAttributeFirst, c.code,
                                          orxhost::HostString("T*F**F***")),
                  0u);
        EXPECT_EQ(query.spatialRelation(), c.relation);
        EXPECT_EQ(query.relationDescription(), c.description);
    }
    // One message for each of the two unknown codes, 8 and 42. The log is not cleared between the
    // cases, so the count covers the whole table.
    EXPECT_EQ(log.messages(901719).size(), 2u);
}

// The relation is that of the search shape to the rows: an envelope
// contains the points inside it and lies within none of them.
TEST_F(Query, ContainsAndWithinRelateTheSearchShapeToTheRows)
{
    // The envelope from -5 to 15 holds the wells at 0 and 10, so code 7 selects them. With code 6
    // the envelope would have to lie within a point, and no row is selected. Swapping the two
    // sides of the relation would exchange these results.
    for (auto [code, expected] : {std::pair<uint32_t, std::set<int32_t>>{7, {0, 1}}, {6, {}}}) {
        GeodbQuery query(&log, &settings);
        EXPECT_EQ(query.setTable(*wells), 0u);
        EXPECT_EQ(
            query.setEnvelopeSearch(-5, -5, 15, 15, kSearchAttributeFirst, code, orxhost::HostString("")),
            0u);
        EXPECT_EQ(codes(query), expected) << code;
    }
}

}  // namespace
