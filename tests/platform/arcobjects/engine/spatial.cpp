// Shapes in feature classes: stored and read back, searched by spatial
// filters through the grid index (or without it), and refused when they do
// not fit the class.
#include "enginetesting.h"

#include "arcobjects/engine/gridindex.h"
#include "arcobjects/geometrycollections.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

using namespace enginetest;

namespace {

// Makes a class with the OID as field 0, Tag as field 1 and Shape as field 2. Other code here
// relies on those places: insertPoints writes Tag by index 1, and the load-only test reads the
// shape field by index 2. A grid of 0.0 stands for a class without a grid size, whose searches
// outside load-only mode read every row.
com::Ptr<IFeatureClass> pointClass(IWorkspace* workspace, const std::u16string& name, double grid = 0.0,
                                   bool hasZ = false)
{
    return createFeatureClass(
        workspace, name,
        fields({field(u"OBJECTID", esriFieldTypeOID), field(u"Tag", esriFieldTypeInteger),
                geometryField(u"Shape", esriGeometryPoint, hasZ, false, grid)}));
}

// Adds the points in order, so in a new class the first row gets OBJECTID 1, the second 2, and so
// on; the expected OIDs in the tests count on this. It returns void because the ASSERT macros need
// that. A failed ASSERT leaves only this helper, and the calling test goes on unless it checks for
// itself.
void insertPoints(IFeatureClass* featureClass, const std::vector<std::pair<double, double>>& points)
{
    com::Ptr<IFeatureCursor> cursor;
    ASSERT_EQ(featureClass->Insert(VARIANT_TRUE, &cursor), S_OK);
    com::Ptr<IFeatureBuffer> buffer;
    ASSERT_EQ(featureClass->CreateFeatureBuffer(&buffer), S_OK);
    // One point object, changed for every row: the cursor takes the shape
    // as it is at InsertFeature.
    com::Ptr<IPoint> p = point(0, 0);
    // Tag starts again at 1 on each call. It equals the OBJECTID only for the first points put
    // into an empty class, which is how the "Tag > 1" search can expect rows 2 and 3.
    int tag = 0;
    for (auto [x, y] : points) {
        p->PutCoords(x, y);
        ASSERT_EQ(buffer->putref_Shape(com::Ptr<IGeometry>(p)), S_OK) << narrow(errorText());
        buffer->put_Value(1, com::Variant(static_cast<int32_t>(++tag)));
        ASSERT_EQ(cursor->InsertFeature(buffer, nullptr), S_OK) << narrow(errorText());
    }
    // The cursor was opened with buffering, so a row may not reach the store until here. The
    // result is checked because an error of a late write can show up in Flush and not in
    // InsertFeature.
    ASSERT_EQ(cursor->Flush(), S_OK) << narrow(errorText());
}

// A row added in a transaction that is then aborted: nothing it did stays.
void addRowAndRollBack(IWorkspace* workspace, IFeatureClass* points)
{
    com::Ptr<ITransactions> transactions(workspace);
    ASSERT_EQ(transactions->StartTransaction(), S_OK);
    // The point lies outside all points the callers have loaded. If the rollback left anything
    // behind, the extent would stretch to -50 and the grid would hold one more entry. insertPoints
    // flushes, so the row has been written by the time the transaction is aborted.
    insertPoints(points, {{-50, -50}});
    ASSERT_EQ(transactions->AbortTransaction(), S_OK);
}

// Builds a filter on the field named Shape, so it suits only classes that use this name. An empty
// where clause is not set at all. For esriSpatialRelRelation the caller still has to add the
// pattern with put_SpatialRelDescription.
com::Ptr<ISpatialFilter> spatialFilter(IGeometry* geometry, esriSpatialRelEnum relation,
                                       const std::u16string& where = {})
{
    com::Ptr<ISpatialFilter> filter = create<ISpatialFilter>(CLSID_SpatialFilter);
    filter->putref_Geometry(geometry);
    filter->put_SpatialRel(relation);
    filter->put_GeometryField(com::Bstr(u"Shape").get());
    if (!where.empty())
        filter->put_WhereClause(com::Bstr(where).get());
    return filter;
}

// Runs a search that is meant to succeed and gives the OIDs. The callers compare with vectors in
// rising OID order, so the order counts as well as the content. It uses EXPECT because ASSERT
// cannot stand in a function that returns a value. Searches that should fail call searchOids
// directly and look at the HRESULT.
std::vector<LONG> found(IFeatureClass* featureClass, IQueryFilter* filter)
{
    HRESULT hr = S_OK;
    std::vector<LONG> oids = searchOids(com::Ptr<ITable>(featureClass), filter, &hr);
    EXPECT_EQ(hr, S_OK) << narrow(errorText());
    return oids;
}

TEST(Spatial, PointsAreFoundByEnvelopeAndWhereClauseInASecondProcess)
{
    TempDir dir;
    {
        // The inner braces release the workspace and the class before the child process opens the
        // same path, so the child sees what was stored and not what this process still holds.
        com::Ptr<IWorkspace> workspace = createWorkspace(dir, "points.gdb");
        com::Ptr<IFeatureClass> wells = pointClass(workspace, u"Wells", 10.0);
        insertPoints(wells, {{1, 1}, {5, 5}, {15, 15}, {25, 5}, {5, 25}, {-3, -3}});
        com::Ptr<IEnvelope> extent;
        ASSERT_EQ(com::Ptr<IGeoDataset>(wells)->get_Extent(&extent), S_OK);
        double xmin, ymin, xmax, ymax;
        extent->QueryCoords(&xmin, &ymin, &xmax, &ymax);
        EXPECT_EQ(xmin, -3);
        EXPECT_EQ(ymax, 25);
    }
    std::string path = dir.file("points.gdb");
    // The child reports by its exit code, with a different number for each step that can fail, so
    // the parent's message tells which step it was.
    int code = inChildProcess([&] {
        com::Ptr<IWorkspace> workspace;
        com::Ptr<IFeatureClass> wells;
        if (openWorkspace(path, workspace) != S_OK ||
            com::Ptr<IFeatureWorkspace>(workspace)->OpenFeatureClass(com::Bstr(u"Wells").get(), &wells) !=
                S_OK)
            return 1;
        // Of the six points, (1,1), (5,5) and (15,15) lie in the box. (25,5) is too far right,
        // (5,25) too far up and (-3,-3) below the lower left corner. The where clause then takes
        // away row 1, whose Tag is 1.
        com::Ptr<IEnvelope> box = envelope(0, 0, 16, 16);
        if (found(wells, spatialFilter(box, esriSpatialRelIntersects)) != std::vector<LONG>{1, 2, 3})
            return 2;
        if (found(wells, spatialFilter(box, esriSpatialRelEnvelopeIntersects, u"Tag > 1")) !=
            std::vector<LONG>{2, 3})
            return 3;
        com::Ptr<IFeature> feature;
        if (wells->GetFeature(4, &feature) != S_OK)
            return 4;
        com::Ptr<IGeometry> shape;
        feature->get_Shape(&shape);
        com::Ptr<IPoint> p(shape);
        double x = 0, y = 0;
        // The converted pointer is null when the shape is no point, so this is tested before the
        // coordinates are read. The coordinates must come back exactly as 25 and 5, with no
        // tolerance.
        if (!p || p->QueryCoords(&x, &y) != S_OK || x != 25 || y != 5)
            return 5;
        // An EXPECT that fails inside found would be recorded only in the child. Turning it into a
        // code of its own makes it reach the parent.
        return ::testing::Test::HasFailure() ? 6 : 0;
    });
    EXPECT_EQ(code, 0);
}

// The index kept row by row and the one built in bulk when load-only mode
// ends (in several batches of cells) answer alike.
TEST(Spatial, TheGridIndexFindsWhatAFullScanFinds)
{
    for (bool rebuilt : {false, true}) {
        SCOPED_TRACE(rebuilt ? "rebuilt" : "maintained");
        TempDir dir;
        com::Ptr<IWorkspace> workspace = createWorkspace(dir, "grid.gdb");
        com::Ptr<IFeatureClass> indexed = pointClass(workspace, u"Indexed", 7.0);
        com::Ptr<IFeatureClass> unindexed = pointClass(workspace, u"Unindexed");
        // The generator is made anew with the same seed in each round, so the maintained and the
        // rebuilt index are tried with the same points and the same boxes.
        std::mt19937 random(17);
        std::uniform_real_distribution<double> coordinate(-500, 500);
        std::vector<std::pair<double, double>> points;
        for (int i = 0; i < 450; ++i)
            points.emplace_back(coordinate(random), coordinate(random));
        com::Ptr<IFeatureClassLoad> load(indexed);
        if (rebuilt)
            ASSERT_EQ(load->put_LoadOnlyMode(VARIANT_TRUE), S_OK);
        // In the first round the index is kept up while the rows go in. In the second the rows go
        // in under load-only mode and the index is made when the mode is switched off. The
        // searches below must not show any difference.
        insertPoints(indexed, points);
        if (rebuilt)
            ASSERT_EQ(load->put_LoadOnlyMode(VARIANT_FALSE), S_OK);
        // Without a grid size and outside load-only mode the second class has no
        // usable index: its searches read every row.
        insertPoints(unindexed, points);
        for (int i = 0; i < 20; ++i) {
            // A box is up to 125 wide and half as high. With cells of size 7 that is up to about
            // 18 columns and 9 rows, so many searches have to collect rows from a good number of
            // cells.
            double x = coordinate(random), y = coordinate(random), w = std::abs(coordinate(random)) / 4;
            com::Ptr<IEnvelope> box = envelope(x, y, x + w, y + w / 2);
            // The expected rows come from a plain comparison of coordinates, independent of the
            // engine. The bounds are inclusive because a point on the edge of the box intersects
            // it. OIDs start at 1, hence k + 1, and they come out in rising order.
            std::vector<LONG> expected;
            for (size_t k = 0; k < points.size(); ++k)
                if (points[k].first >= x && points[k].first <= x + w && points[k].second >= y &&
                    points[k].second <= y + w / 2)
                    expected.push_back(static_cast<LONG>(k + 1));
            EXPECT_EQ(found(indexed, spatialFilter(box, esriSpatialRelIntersects)), expected) << "box " << i;
            EXPECT_EQ(found(unindexed, spatialFilter(box, esriSpatialRelIntersects)), expected)
                << "box " << i;
        }
    }
}

TEST(Spatial, LoadOnlyModeBuildsTheIndexWhenItEnds)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "load.gdb");
    com::Ptr<IFeatureClass> loaded = pointClass(workspace, u"Loaded");
    com::Ptr<IFeatureClassLoad> load(loaded);
    ASSERT_TRUE(load);
    ASSERT_EQ(load->put_LoadOnlyMode(VARIANT_TRUE), S_OK);
    insertPoints(loaded, {{0, 0}, {100, 100}, {200, 200}});
    ASSERT_EQ(load->put_LoadOnlyMode(VARIANT_FALSE), S_OK);
    // The class had no grid size: one was worked out from its shapes.
    com::Ptr<IFields> fields;
    loaded->get_Fields(&fields);
    com::Ptr<IField> shape;
    fields->get_Field(2, &shape);
    com::Ptr<IGeometryDef> def;
    shape->get_GeometryDef(&def);
    // The count and size start at zero, so a call that set nothing would fail the checks below.
    // Only a positive size is asked for; the test does not fix the value that is worked out.
    LONG grids = 0;
    double size = 0;
    def->get_GridCount(&grids);
    def->get_GridSize(0, &size);
    EXPECT_EQ(grids, 1);
    EXPECT_GT(size, 0.0);
    // The box from 50 to 150 holds only (100,100), which is row 2.
    EXPECT_EQ(found(loaded, spatialFilter(envelope(50, 50, 150, 150), esriSpatialRelIntersects)),
              (std::vector<LONG>{2}));
    // The spatial index shows as an index of the shape field; dropping it and
    // adding it again with other grid sizes keeps the answers.
    com::Ptr<IIndexes> indexes;
    loaded->get_Indexes(&indexes);
    LONG count = 0;
    indexes->get_IndexCount(&count);
    // The spatial index must be the only one listed, because the code below takes index 0 to be it
    // and deletes it.
    ASSERT_EQ(count, 1);
    com::Ptr<IIndex> spatialIndex;
    indexes->get_Index(0, &spatialIndex);
    ASSERT_EQ(loaded->DeleteIndex(spatialIndex), S_OK);
    com::Ptr<IGeometryDefEdit> edit(def);
    // The count is set before the sizes, so that places 1 and 2 exist when they are filled. The
    // sizes must rise from level to level; here each is three times the one before.
    edit->put_GridCount(3);
    edit->put_GridSize(0, 10);
    edit->put_GridSize(1, 30);
    edit->put_GridSize(2, 90);
    com::Ptr<IIndexEdit> index = create<IIndexEdit>(CLSID_Index);
    index->put_Name(com::Bstr(u"Shape_INDEX").get());
    com::Ptr<IFieldsEdit> indexFields = create<IFieldsEdit>(CLSID_Fields);
    indexFields->AddField(shape);
    index->putref_Fields(com::Ptr<IFields>(indexFields));
    ASSERT_EQ(loaded->AddIndex(com::Ptr<IIndex>(index)), S_OK) << narrow(errorText());
    // After the index has been made again with three levels, a box around (200,200) must still
    // give row 3 and nothing else.
    EXPECT_EQ(found(loaded, spatialFilter(envelope(150, 150, 250, 250), esriSpatialRelIntersects)),
              (std::vector<LONG>{3}));
}

// While a class is loaded its extent is kept as rows are added; whatever
// else changes the shapes (a delete, an update, a rollback), or shapes that
// were there before the load, the extent is the one a scan gives.
TEST(Spatial, TheExtentWhileLoadingIsTheExtentOfTheShapes)
{
    // Holds an extent for comparison. The defaulted operator compares all four doubles exactly,
    // which suits here because the coordinates used are whole numbers that a double holds without
    // rounding.
    struct Box {
        double xmin, ymin, xmax, ymax;
        bool operator==(const Box&) const = default;
    };
    auto extentOf = [](IFeatureClass* featureClass) {
        com::Ptr<IEnvelope> extent;
        EXPECT_EQ(com::Ptr<IGeoDataset>(featureClass)->get_Extent(&extent), S_OK);
        Box box{};
        extent->QueryCoords(&box.xmin, &box.ymin, &box.xmax, &box.ymax);
        return box;
    };
    auto rowOf = [](IFeatureClass* featureClass, LONG oid) {
        com::Ptr<IFeature> feature;
        EXPECT_EQ(featureClass->GetFeature(oid, &feature), S_OK);
        return feature;
    };
    const std::vector<std::pair<double, double>> loaded = {{0, 0}, {10, 5}, {-4, 20}};
    // Each case starts from the three loaded points, whose extent is -4, 0, 10, 20, and gives the
    // extent after its change. The changes take away or move a point that alone holds up one side:
    // without row 3 the box shrinks to 0, 0, 10, 5. An extent that could only grow would fail
    // there.
    const struct {
        const char* name;
        std::function<void(IWorkspace*, IFeatureClass*)> change;
        Box expected;
    } cases[] = {
        {"rows added", [](IWorkspace*, IFeatureClass*) {}, {-4, 0, 10, 20}},
        {"a shapeless row added",
         [](IWorkspace*, IFeatureClass* points) {
             com::Ptr<IFeature> feature;
             ASSERT_EQ(points->CreateFeature(&feature), S_OK);
             ASSERT_EQ(feature->Store(), S_OK);
         },
         {-4, 0, 10, 20}},
        {"an outer row deleted",
         [&](IWorkspace*, IFeatureClass* points) { ASSERT_EQ(rowOf(points, 3)->Delete(), S_OK); },
         {0, 0, 10, 5}},
        {"an outer row moved in",
         [&](IWorkspace*, IFeatureClass* points) {
             com::Ptr<IFeature> feature = rowOf(points, 2);
             ASSERT_EQ(feature->putref_Shape(com::Ptr<IGeometry>(point(1, 1))), S_OK);
             ASSERT_EQ(feature->Store(), S_OK);
         },
         {-4, 0, 1, 20}},
        {"rows added and rolled back", addRowAndRollBack, {-4, 0, 10, 20}},
        {"an outer row deleted by a statement",
         [](IWorkspace* workspace, IFeatureClass*) {
             // The delete goes through the workspace and not through the feature class, so an
             // extent kept for the class must take account of it too. The table name in the
             // statement has to match the name given to pointClass in the loop below.
             ASSERT_EQ(workspace->ExecuteSQL(com::Bstr(u"DELETE FROM Points WHERE OBJECTID = 3").get()), S_OK)
                 << narrow(errorText());
         },
         {0, 0, 10, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        com::Ptr<IWorkspace> workspace = createWorkspace(dir, "extent.gdb");
        com::Ptr<IFeatureClass> points = pointClass(workspace, u"Points");
        com::Ptr<IFeatureClassLoad> load(points);
        ASSERT_EQ(load->put_LoadOnlyMode(VARIANT_TRUE), S_OK);
        insertPoints(points, loaded);
        // The change runs while the class is still in load-only mode. The extent is asked for once
        // in that state and once after the mode has ended, and both must be the same.
        c.change(workspace, points);
        EXPECT_EQ(extentOf(points), c.expected);
        ASSERT_EQ(load->put_LoadOnlyMode(VARIANT_FALSE), S_OK);
        EXPECT_EQ(extentOf(points), c.expected);
    }
    // Shapes stored before the load count too.
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "before.gdb");
    com::Ptr<IFeatureClass> points = pointClass(workspace, u"Points");
    // The older point (100,-30) sets the right and lower sides, the loaded ones the left and upper
    // sides. An extent made from the loaded rows alone would give -4, 0, 10, 20.
    insertPoints(points, {{100, -30}});
    com::Ptr<IFeatureClassLoad> load(points);
    ASSERT_EQ(load->put_LoadOnlyMode(VARIANT_TRUE), S_OK);
    insertPoints(points, loaded);
    EXPECT_EQ(extentOf(points), (Box{-4, -30, 100, 20}));
}

// The grid built when a load ends holds a cell entry for each shape stored
// and nothing else, whatever changed the rows meanwhile: the entries read
// from the store are those the stored points give.
TEST(Spatial, TheGridBuiltAtTheEndOfALoadHoldsTheStoredShapes)
{
    using Points = std::map<LONG, std::pair<double, double>>;
    constexpr double kGrid = 7.0;
    // Reads the grid table straight from the database file over a connection of its own, past the
    // engine. The workspace is still open then, so only entries already committed are seen. The
    // first table with a matching name is taken, so the workspace must hold just one class with a
    // grid.
    auto gridRows = [](const std::string& database) {
        std::vector<std::pair<int64_t, int64_t>> rows;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE name LIKE 'gdb_grid_%'", -1,
                                     &statement, nullptr),
                  SQLITE_OK);
        // The name is copied into a string before the statement is finalized, because the text
        // SQLite returns belongs to the statement and ends with it.
        std::string table;
        if (sqlite3_step(statement) == SQLITE_ROW)
            table = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        EXPECT_FALSE(table.empty()) << "the class has a grid";
        if (!table.empty() &&
            sqlite3_prepare_v2(db, ("SELECT cell, oid FROM " + table + " ORDER BY cell, oid").c_str(), -1,
                               &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                rows.emplace_back(sqlite3_column_int64(statement, 0), sqlite3_column_int64(statement, 1));
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return rows;
    };
    // Works out the (cell, oid) pairs that the grid should hold. For instance (-4,20) with cells
    // of size 7 lies in column -1, row 2. The pairs are sorted by cell and then by oid as signed
    // numbers, the same order that the query in gridRows asks for. A shapeless row is simply left
    // out of the map.
    auto expectedRows = [](const Points& points) {
        std::vector<std::pair<int64_t, int64_t>> rows;
        std::vector<int64_t> keys;
        for (const auto& [oid, p] : points) {
            aoengine::GridIndex::cellsFor({kGrid}, aoengine::Envelope{p.first, p.second, p.first, p.second},
                                          keys);
            for (int64_t key : keys)
                rows.emplace_back(key, oid);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    const std::vector<std::pair<double, double>> loaded = {{0, 0}, {10, 5}, {-4, 20}, {30, -30}};
    // Many points to a cell, in cells on both sides of the origin.
    std::vector<std::pair<double, double>> crowd;
    // Starts with the four loaded points as rows 1 to 4, so the crowd takes the OIDs from 5 to
    // 604. The new key is worked out from the size before the entry is added.
    Points crowded = {{1, {0, 0}}, {2, {10, 5}}, {3, {-4, 20}}, {4, {30, -30}}};
    for (int i = 0; i < 600; ++i) {
        // The remainders give x from -30.5 to 29.5 and y from -23.5 to 22.5. With cells of size 7
        // that is columns -5 to 4 and rows -4 to 3, at most 80 cells for 600 points. 61 and 47
        // have no common factor, so no point comes twice.
        crowd.emplace_back(i * 37 % 61 - 30.5, i * 53 % 47 - 23.5);
        crowded[static_cast<LONG>(crowded.size() + 1)] = crowd.back();
    }
    const struct {
        const char* name;
        // Points stored before the load, then what changes the rows during it.
        std::vector<std::pair<double, double>> before;
        std::function<void(IWorkspace*, IFeatureClass*)> change;
        Points expected;
    } cases[] = {
        {"rows added",
         {},
         [](IWorkspace*, IFeatureClass*) {},
         {{1, {0, 0}}, {2, {10, 5}}, {3, {-4, 20}}, {4, {30, -30}}}},
        {"a shapeless row added",
         {},
         [](IWorkspace*, IFeatureClass* points) {
             com::Ptr<IFeature> feature;
             ASSERT_EQ(points->CreateFeature(&feature), S_OK);
             ASSERT_EQ(feature->Store(), S_OK);
         },
         {{1, {0, 0}}, {2, {10, 5}}, {3, {-4, 20}}, {4, {30, -30}}}},
        {"a row deleted",
         {},
         [](IWorkspace*, IFeatureClass* points) {
             com::Ptr<IFeature> feature;
             ASSERT_EQ(points->GetFeature(2, &feature), S_OK);
             ASSERT_EQ(feature->Delete(), S_OK);
         },
         {{1, {0, 0}}, {3, {-4, 20}}, {4, {30, -30}}}},
        {"a row moved",
         {},
         [](IWorkspace*, IFeatureClass* points) {
             com::Ptr<IFeature> feature;
             ASSERT_EQ(points->GetFeature(3, &feature), S_OK);
             ASSERT_EQ(feature->putref_Shape(com::Ptr<IGeometry>(point(50, 50))), S_OK);
             ASSERT_EQ(feature->Store(), S_OK);
         },
         {{1, {0, 0}}, {2, {10, 5}}, {3, {50, 50}}, {4, {30, -30}}}},
        {"shapes after a shapeless row",
         {},
         [](IWorkspace*, IFeatureClass* points) {
             // The shapeless row takes OID 5 but gets no cell. The points after it must therefore
             // be entered as 6 and 7; entries numbered by counting shapes would be off by one.
             com::Ptr<IFeature> feature;
             ASSERT_EQ(points->CreateFeature(&feature), S_OK);
             ASSERT_EQ(feature->Store(), S_OK);
             insertPoints(points, {{60, 60}, {-60, 60}});
         },
         {{1, {0, 0}}, {2, {10, 5}}, {3, {-4, 20}}, {4, {30, -30}}, {6, {60, 60}}, {7, {-60, 60}}}},
        {"rows added and rolled back",
         {},
         addRowAndRollBack,
         {{1, {0, 0}}, {2, {10, 5}}, {3, {-4, 20}}, {4, {30, -30}}}},
        {"rows changed by a statement",
         {},
         [](IWorkspace* workspace, IFeatureClass*) {
             ASSERT_EQ(workspace->ExecuteSQL(com::Bstr(u"DELETE FROM Points WHERE OBJECTID = 4").get()), S_OK)
                 << narrow(errorText());
         },
         {{1, {0, 0}}, {2, {10, 5}}, {3, {-4, 20}}}},
        {"many shapes to a cell",
         {},
         [&crowd](IWorkspace*, IFeatureClass* points) { insertPoints(points, crowd); },
         crowded},
        {"shapes stored before the load",
         {{100, 100}},
         [](IWorkspace*, IFeatureClass*) {},
         {{1, {100, 100}}, {2, {0, 0}}, {3, {10, 5}}, {4, {-4, 20}}, {5, {30, -30}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        com::Ptr<IWorkspace> workspace = createWorkspace(dir, "grid.gdb");
        com::Ptr<IFeatureClass> points = pointClass(workspace, u"Points", kGrid);
        // Rows stored before the load take the first OIDs. In the last case (100,100) is row 1 and
        // the loaded points become rows 2 to 5, and the finished grid must hold both kinds.
        if (!c.before.empty())
            insertPoints(points, c.before);
        com::Ptr<IFeatureClassLoad> load(points);
        ASSERT_EQ(load->put_LoadOnlyMode(VARIANT_TRUE), S_OK);
        insertPoints(points, loaded);
        c.change(workspace, points);
        ASSERT_EQ(load->put_LoadOnlyMode(VARIANT_FALSE), S_OK) << narrow(errorText());
        EXPECT_EQ(gridRows(dir.file("grid.gdb/geodatabase.sqlite")), expectedRows(c.expected));
    }
    // Shapes of more than one vertex are entered by their whole envelopes.
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "multi.gdb");
    com::Ptr<IFeatureClass> clusters =
        createFeatureClass(workspace, u"Clusters",
                           fields({field(u"OBJECTID", esriFieldTypeOID),
                                   geometryField(u"Shape", esriGeometryMultipoint, false, false, kGrid)}));
    com::Ptr<IFeatureClassLoad> load(clusters);
    ASSERT_EQ(load->put_LoadOnlyMode(VARIANT_TRUE), S_OK);
    // With cells of size 7 the groups cover one cell, then five columns (-2 to 2) of one row,
    // nothing, six rows (0 to 5) of one column, and last 30 columns by 30 rows. So small, long and
    // very large envelopes are tried, with a row without a shape between them.
    const std::vector<std::vector<std::pair<double, double>>> groups = {
        {{0, 0}, {3, 3}}, {{-10, 1}, {20, 2}}, {}, {{5, 5}, {5, 40}}, {{100, 100}, {-100, -100}}};
    std::vector<std::pair<int64_t, int64_t>> expected;
    com::Ptr<IFeatureCursor> cursor;
    ASSERT_EQ(clusters->Insert(VARIANT_TRUE, &cursor), S_OK);
    com::Ptr<IFeatureBuffer> buffer;
    ASSERT_EQ(clusters->CreateFeatureBuffer(&buffer), S_OK);
    LONG oid = 0;
    for (const auto& group : groups) {
        // The number goes up for the empty group as well, since its row is stored and uses an OID
        // although it adds no expected entry.
        ++oid;
        if (group.empty()) {
            // One buffer serves all rows, so the shape is set to null on purpose; otherwise the
            // buffer would still carry the shape of the group before.
            ASSERT_EQ(buffer->putref_Shape(nullptr), S_OK);
        } else {
            com::Ptr<IPointCollection> multipoint = create<IPointCollection>(CLSID_Multipoint);
            // The bounds start from an empty envelope and grow by each point, so the expected
            // cells come from the whole group and not from a single vertex.
            aoengine::Envelope bounds = aoengine::Envelope::none();
            for (auto [x, y] : group) {
                ASSERT_EQ(multipoint->AddPoint(point(x, y), nullptr, nullptr), S_OK);
                bounds.include(aoengine::Envelope{x, y, x, y});
            }
            ASSERT_EQ(buffer->putref_Shape(com::Ptr<IGeometry>(multipoint)), S_OK) << narrow(errorText());
            std::vector<int64_t> keys;
            aoengine::GridIndex::cellsFor({kGrid}, bounds, keys);
            for (int64_t key : keys)
                expected.emplace_back(key, oid);
        }
        ASSERT_EQ(cursor->InsertFeature(buffer, nullptr), S_OK) << narrow(errorText());
    }
    ASSERT_EQ(cursor->Flush(), S_OK) << narrow(errorText());
    // The insert cursor is released before load-only mode ends, as happens in insertPoints when it
    // returns.
    cursor = nullptr;
    ASSERT_EQ(load->put_LoadOnlyMode(VARIANT_FALSE), S_OK) << narrow(errorText());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(gridRows(dir.file("multi.gdb/geodatabase.sqlite")), expected);
}

TEST(Spatial, ExactRelationsComeFromTheShapes)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "relate.gdb");
    com::Ptr<IFeatureClass> points = pointClass(workspace, u"Spots", 5.0);
    insertPoints(points, {{0, 0}, {10, 0}, {5, 5}});
    // (0,0) and (10,0) are corners of the box and (5,5) lies inside it. The envelopes of all three
    // meet the box, so only the exact test on the shapes can tell Contains, which needs the
    // interior, from Touches, which needs the boundary alone.
    com::Ptr<IEnvelope> box = envelope(0, 0, 10, 10);
    EXPECT_EQ(found(points, spatialFilter(box, esriSpatialRelContains)), (std::vector<LONG>{3}))
        << "points on the boundary are not contained";
    EXPECT_EQ(found(points, spatialFilter(box, esriSpatialRelTouches)), (std::vector<LONG>{1, 2}));
    com::Ptr<ISpatialFilter> disjoint = spatialFilter(envelope(4, 4, 6, 6), esriSpatialRelRelation);
    // The pattern asks that interiors and boundaries have nothing in common, so the rows wanted
    // are those away from the small box: 1 and 2. Picking candidates by envelope or grid cell
    // first would leave just these out.
    disjoint->put_SpatialRelDescription(com::Bstr(u"FF*FF****").get());
    EXPECT_EQ(found(points, disjoint), (std::vector<LONG>{1, 2}))
        << "a disjoint pattern is not narrowed by envelopes";
    com::Ptr<ISpatialFilter> badPattern = spatialFilter(box, esriSpatialRelRelation);
    // A pattern needs nine characters, one for each cell of the intersection matrix. This one has
    // two, and the error is expected from the search.
    badPattern->put_SpatialRelDescription(com::Bstr(u"T*").get());
    HRESULT hr = S_OK;
    searchOids(com::Ptr<ITable>(points), badPattern, &hr);
    EXPECT_EQ(hr, E_INVALIDARG);
}

TEST(Spatial, ShapesThatDoNotFitTheClassAreRefused)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "fit.gdb");
    com::Ptr<IFeatureClass> flat = pointClass(workspace, u"Flat");
    com::Ptr<IFeatureClass> raised = pointClass(workspace, u"Raised", 0.0, true);
    com::Ptr<IFeature> feature;
    ASSERT_EQ(flat->CreateFeature(&feature), S_OK);
    com::Ptr<IPolyline> line = create<IPolyline>(CLSID_Polyline);
    // The misfit is reported when the shape is set, before anything is stored, and an error text
    // must go with it. The polyline is empty, so its type alone is enough for the refusal.
    EXPECT_EQ(feature->putref_Shape(com::Ptr<IGeometry>(line)), fdo::E_SHAPE_TYPE_MISMATCH);
    EXPECT_FALSE(errorText().empty());
    ASSERT_EQ(raised->CreateFeature(&feature), S_OK);
    EXPECT_EQ(feature->putref_Shape(com::Ptr<IGeometry>(point(1, 2))), fdo::E_SHAPE_AWARENESS_MISMATCH);
    // The same feature that refused the point without Z now takes one with Z, so a refusal leaves
    // the feature usable. It is the first row of its class, which is why it is read back as row 1.
    com::Ptr<IPoint> withZ = point(1, 2);
    com::Ptr<IZAware>(withZ)->put_ZAware(VARIANT_TRUE);
    withZ->put_Z(3);
    ASSERT_EQ(feature->putref_Shape(com::Ptr<IGeometry>(withZ)), S_OK);
    ASSERT_EQ(feature->Store(), S_OK);
    com::Ptr<IFeature> again;
    raised->GetFeature(1, &again);
    com::Ptr<IGeometry> shape;
    again->get_Shape(&shape);
    double z = 0;
    com::Ptr<IPoint>(shape)->get_Z(&z);
    EXPECT_EQ(z, 3);
    // A spatial filter on a table is refused.
    com::Ptr<ITable> table =
        createTable(workspace, u"NoShapes", fields({field(u"OBJECTID", esriFieldTypeOID)}));
    HRESULT hr = S_OK;
    searchOids(table, spatialFilter(envelope(0, 0, 1, 1), esriSpatialRelIntersects), &hr);
    EXPECT_EQ(hr, E_INVALIDARG);
}

TEST(Spatial, GridCellsChooseTheFinestFittingLevel)
{
    using aoengine::Envelope;
    using aoengine::GridIndex;
    std::vector<int64_t> keys;
    const std::vector<double> levels{10, 100, 1000};
    // From (1,1) to (2,2) everything lies in column 0, row 0 of the finest level.
    GridIndex::cellsFor(levels, Envelope{1, 1, 2, 2}, keys);
    EXPECT_EQ(keys.size(), 1u) << "a small shape takes one finest cell";
    // From 5 to 15 the shape crosses the border at 10 in both directions, so it takes columns 0
    // and 1 by rows 0 and 1.
    GridIndex::cellsFor(levels, Envelope{5, 5, 15, 15}, keys);
    EXPECT_EQ(keys.size(), 4u) << "four finest cells are still fine";
    std::vector<int64_t> finer = keys;
    // From 5 to 45 it would take columns 0 to 4 at size 10. At size 100 a single cell holds it.
    // The level sits in the key from bit 61 up, so the shifted keys must differ.
    GridIndex::cellsFor(levels, Envelope{5, 5, 45, 5}, keys);
    EXPECT_EQ(keys.size(), 1u) << "five columns go to the next level";
    EXPECT_NE((keys[0] >> 61), (finer[0] >> 61));
    // Even at size 1000 this would take columns 0 to 10000, so no level fits. The overflow key -1
    // is used as well when there are no levels, as the last check shows.
    GridIndex::cellsFor(levels, Envelope{0, 0, 1e7, 1e7}, keys);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], -1) << "a shape too large for every level goes to the overflow cell";
    GridIndex::cellsFor({}, Envelope{0, 0, 1, 1}, keys);
    EXPECT_EQ(keys, std::vector<int64_t>{-1});
}

// A point's cell key, which files keep, is made of the level and the cell's
// column and row offset into their range: cells below zero, on a border, at
// the ends of the range and past them (the overflow cell, or the next level
// when there is one).  A rebuild's key of a point is the same.
TEST(Spatial, APointsCellIsTheOneItLiesIn)
{
    using aoengine::Envelope;
    using aoengine::GridIndex;
    constexpr double kSize = 10;
    constexpr double kEdge = kSize * (int64_t(1) << 29);  // the range is [-kEdge, kEdge)
    // Builds the expected key by hand for level 0, which adds no level bits. Adding 2^29 turns a
    // column or row from -2^29 to 2^29 - 1 into a number from 0 to 2^30 - 1, so each fits in 30
    // bits without a sign. Changing this layout would make the keys in existing files wrong.
    auto keyOf = [](int64_t column, int64_t row) {
        constexpr int64_t kOffset = int64_t(1) << 29;
        return ((column + kOffset) << 30) | (row + kOffset);
    };
    // A cell includes its lower border but not its upper one, so y = 10 is in row 1. Numbers are
    // rounded down, not toward zero: -1e-12 is in column -1 and -25 in column -3. The largest y in
    // range belongs to row 2^29 - 1, while x = kEdge, the next double below -kEdge and a NaN give
    // -1.
    const struct {
        double x, y;
        int64_t key;
    } cases[] = {
        {0, 0, keyOf(0, 0)},
        {-0.0, -0.0, keyOf(0, 0)},
        {9.999999, 10, keyOf(0, 1)},
        {-1e-12, 5, keyOf(-1, 0)},
        {-10, -10.000001, keyOf(-1, -2)},
        {-25, 35, keyOf(-3, 3)},
        {-kEdge, kEdge - kSize, keyOf(-(int64_t(1) << 29), (int64_t(1) << 29) - 1)},
        {kEdge, 0, -1},
        {0, std::nextafter(-kEdge, -HUGE_VAL), -1},
        {std::nan(""), 0, -1},
    };
    std::vector<int64_t> keys;
    for (const auto& c : cases) {
        GridIndex::cellsFor({kSize}, Envelope{c.x, c.y, c.x, c.y}, keys);
        EXPECT_EQ(keys, std::vector<int64_t>{c.key}) << c.x << " " << c.y;
        EXPECT_EQ(GridIndex::pointCell({kSize}, c.x, c.y), c.key) << c.x << " " << c.y;
    }
    const std::vector<double> levels{kSize, 4 * kSize};
    // With a second level of four times the size, the range is four times as wide. So kEdge and 3
    // * kEdge pass to level 1, and 4 * kEdge is past both levels. There y = -4 * kEdge would still
    // fit, as the lower end belongs to the range, but x does not, and one coordinate is enough for
    // the overflow cell.
    for (const double x : {0.0, kEdge, 3 * kEdge, 4 * kEdge}) {
        GridIndex::cellsFor(levels, Envelope{x, -x, x, -x}, keys);
        ASSERT_EQ(keys.size(), 1u) << x;
        EXPECT_EQ(GridIndex::pointCell(levels, x, -x), keys[0]) << x;
        EXPECT_EQ(keys[0] >> 61, x == 0.0 ? 0 : x < 4 * kEdge ? 1 : -1) << x;
    }
}
}  // namespace

namespace {

TEST(Spatial, SpatialReferencesAreKeptWithTheirPrecisionBetweenProcesses)
{
    const std::u16string wkt =
        u"PROJCS[\"WGS_1984_UTM_Zone_33N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_"
        u"1984\","
        u"6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
        u"PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_"
        u"Northing\",0.0],"
        u"PARAMETER[\"Central_Meridian\",15.0],PARAMETER[\"Scale_Factor\",0.9996],"
        u"PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";
    TempDir dir;
    {
        com::Ptr<IWorkspace> workspace = createWorkspace(dir, "sr.gdb");
        com::Ptr<ISpatialReference> reference = create<ISpatialReference>(CLSID_ProjectedCoordinateSystem);
        LONG read = 0;
        ASSERT_EQ(com::Ptr<IESRISpatialReferenceGEN>(reference)->ImportFromESRISpatialReference(
                      com::Bstr(wkt).get(), &read),
                  S_OK);
        // The false origin is the lower left corner of the XY domain, and 10000 units to the metre
        // sets the precision of stored coordinates.
        ASSERT_EQ(reference->SetFalseOriginAndUnits(-5120900, -9998100, 10000), S_OK);
        com::Ptr<ISpatialReferenceTolerance>(reference)->put_XYTolerance(0.001);
        com::Ptr<IFeatureDataset> dataset;
        ASSERT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->CreateFeatureDataset(com::Bstr(u"Survey").get(),
                                                                               reference, &dataset),
                  S_OK);
        // The shape field is given no spatial reference of its own. The class gets it from the
        // feature dataset, which is what the child process checks.
        com::Ptr<IFeatureClass> inside;
        ASSERT_EQ(
            dataset->CreateFeatureClass(
                com::Bstr(u"Marks").get(),
                fields({field(u"OBJECTID", esriFieldTypeOID), geometryField(u"Shape", esriGeometryPoint)}),
                nullptr, nullptr, esriFTSimple, com::Bstr(u"Shape").get(), nullptr, &inside),
            S_OK)
            << narrow(errorText());
        com::Ptr<IFeature> feature;
        inside->CreateFeature(&feature);
        // The domain begins at x = -5120900, so -6000000 lies to the left of it and is refused as
        // the shape is set. The next point is inside and is stored through the same feature.
        EXPECT_EQ(feature->putref_Shape(com::Ptr<IGeometry>(point(-6e6, 0))), fdo::E_SHAPE_OUT_OF_DOMAIN)
            << "outside the XY domain";
        ASSERT_EQ(feature->putref_Shape(com::Ptr<IGeometry>(point(500000, 4649776))), S_OK);
        ASSERT_EQ(feature->Store(), S_OK);
    }
    std::string path = dir.file("sr.gdb");
    int code = inChildProcess([&] {
        com::Ptr<IWorkspace> workspace;
        com::Ptr<IFeatureClass> marks;
        if (openWorkspace(path, workspace) != S_OK ||
            com::Ptr<IFeatureWorkspace>(workspace)->OpenFeatureClass(com::Bstr(u"Marks").get(), &marks) !=
                S_OK)
            return 1;
        com::Ptr<ISpatialReference> reference;
        if (com::Ptr<IGeoDataset>(marks)->get_SpatialReference(&reference) != S_OK || !reference)
            return 2;
        // The interface is asked for to make sure that the reference comes back as a projected
        // coordinate system and not just as some reference with the right numbers.
        if (!com::Ptr<IProjectedCoordinateSystem>(reference))
            return 3;
        double x = 0, y = 0, units = 0, tolerance = 0;
        reference->GetFalseOriginAndUnits(&x, &y, &units);
        com::Ptr<ISpatialReferenceTolerance>(reference)->get_XYTolerance(&tolerance);
        // The values are compared exactly. The tolerance of 0.001 has no exact double, so it must
        // be stored with enough digits to give the same double again.
        if (x != -5120900 || y != -9998100 || units != 10000 || tolerance != 0.001)
            return 4;
        com::Ptr<IFeature> feature;
        com::Ptr<IGeometry> shape;
        if (marks->GetFeature(1, &feature) != S_OK || feature->get_Shape(&shape) != S_OK || !shape)
            return 5;
        // The geometry read from a row must carry the reference itself; it is not enough that the
        // class knows it.
        com::Ptr<ISpatialReference> ofShape;
        shape->get_SpatialReference(&ofShape);
        com::Bstr name;
        if (!ofShape || ofShape->get_Name(name.out()) != S_OK || name.view() != u"WGS_1984_UTM_Zone_33N")
            return 6;
        return 0;
    });
    EXPECT_EQ(code, 0);
}

}  // namespace

TEST(Spatial, AHugeButFiniteEnvelopeSelectsWhatItCovers)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "huge.gdb");
    com::Ptr<IFeatureClass> points = pointClass(workspace, u"Spots", 5.0);
    // With cells of size 5 the grid reaches to about 2.7e9 on each side. The third point is far
    // outside, so it is kept in the overflow cell, and a search must look there as well.
    insertPoints(points, {{0, 0}, {1e6, -1e6}, {-3e12, 4e12}});
    // These boxes cover far too many cells to list one by one: 1e15 is 2e14 columns of size 5 on
    // each side, and from 1e100 on a column number no longer fits in 64 bits. At 1.7e308 both
    // sides are finite but the width, 3.4e308, overflows to infinity. All three points are well
    // inside each box, so each relation must give all rows.
    for (double extent : {1e15, 1e100, 1e300, 1.7e308}) {
        for (esriSpatialRelEnum relation :
             {esriSpatialRelEnvelopeIntersects, esriSpatialRelIntersects, esriSpatialRelContains}) {
            com::Ptr<IEnvelope> box = envelope(-extent, -extent, extent, extent);
            EXPECT_EQ(found(points, spatialFilter(box, relation)), (std::vector<LONG>{1, 2, 3}))
                << extent << " relation " << relation;
        }
    }
}
