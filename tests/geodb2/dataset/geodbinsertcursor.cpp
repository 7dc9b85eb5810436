// Inserting host features through the plug-in's insert cursor into tables
// and point, line and multipatch feature classes it created, read back
// through the engine: the buffered and the direct path, flush errors,
// load-only mode and the grid sizes estimated at the end.
#include "dataset/geodbinsertcursor.h"

#include "dataset/geodbfeatureclass.h"

#include "datasettesting.h"

#include "core/writersettings.h"

#include "arcobjects/fdoerrors.h"
#include "arcobjects/geometrymultipatch.h"
#include "orx/host/geometryappearance.h"
#include "orx/host/rasterband.h"
#include "orx/iorxgeometryall.h"
#include "orx/iorxraster.h"
#include "orx/iorxrastertools.h"

#include <cmath>

using namespace dstest;

namespace {

// Builds the attribute list that GeodbTable and GeodbFeatureClass are created from, as pairs of
// name and type in the given order. The tests define and create a table or class, take an insert
// cursor from it, write host features, call flush and then finish, and read the rows back through
// the engine. Tables or classes with the table flag set take the buffered path, whose rows appear
// at the flush; the others store each row at once. Faults armed in engine calls show which step
// reports a refusal and whether the cursor can go on.
std::shared_ptr<GeodbAttributeDefinitions>
definitionOf(std::initializer_list<std::pair<const char*, const char*>> list)
{
    auto definition = std::make_shared<GeodbAttributeDefinitions>();
    for (const auto& [name, type] : list) {
        auto entry = std::make_shared<ORXObsoleteStringArrayImp>();
        entry->append(name);
        entry->append(type);
        definition->push_back(entry);
    }
    return definition;
}

// A row as the tests compare it. A null name becomes an empty text and a null count becomes -1.
// The coordinates stay 0 unless the shape is a point, and count stays 0 when there is no such
// field.
struct StoredRow {
    LONG oid;
    std::string name;
    LONG count;
    double x, y, z, m;
    bool hasShape;
};

// Holds what the created tables and the cursors point to, so these objects outlive both within a
// test.
class InsertCursor : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        writer.formatType = kFormatFile;
        writer.productIsArcGISPro = 1;
        workspace = makeGeodatabase(dir.path());
    }

    // The table is returned as an owned object so that a test can destroy it while the cursor
    // lives on.
    std::unique_ptr<GeodbTable> createdTable(const char* name, bool buffered)
    {
        auto table =
            std::make_unique<GeodbTable>(&log, orxhost::HostString(name), nullptr,
                                         definitionOf({{"Name", "char(20)"}, {"Count", "integer"}}), &writer);
        // The definition has to come before create(), which makes the table from it.
        EXPECT_EQ(table->defineForWriting(schema, com::Ptr<IUnknown>(workspace)), 0u);
        EXPECT_EQ(table->create(), 0u) << orxhost::test::describe(log);
        // The flag chooses the buffered path and is set before a cursor is asked for.
        if (buffered)
            table->setTableFlag();
        return table;
    }

    // Makes a point class with Z values and measures on the buffered path. Its cursor also
    // switches the class to load-only mode.
    std::unique_ptr<GeodbFeatureClass> createdPoints(const char* name)
    {
        points.set("geodb_type", "geodb_point");
        points.set("GEODB_HAS_Z_VALUES", "yes");
        points.set("GEODB_HAS_MEASURES", "yes");
        writer.setFeatureTypeParameters(name, nullptr);
        auto featureClass = std::make_unique<GeodbFeatureClass>(
            &log, orxhost::HostString(name), &points, definitionOf({{"Name", "char(20)"}}), &writer);
        // The coordinate system travels on the schema feature, so it must be set before
        // defineForWriting reads it.
        schema.setCoordSys("EPSG:4326");
        EXPECT_EQ(featureClass->defineForWriting(schema, com::Ptr<IUnknown>(workspace)), 0u)
            << orxhost::test::describe(log);
        EXPECT_EQ(featureClass->create(), 0u) << orxhost::test::describe(log);
        featureClass->setTableFlag();
        return featureClass;
    }

    // A new feature class of the type with its insert cursor, and the
    // engine's class to read it back.
    void createdClass(const char* name, const char* type, std::unique_ptr<IGeodbCursor>& cursor,
                      com::Ptr<IFeatureClass>& esriClass)
    {
        // Only the type is set here. Z and measure settings from an earlier createdPoints call in
        // the same test would still be in the dictionary.
        points.set("geodb_type", type);
        writer.setFeatureTypeParameters(name, nullptr);
        auto featureClass = std::make_unique<GeodbFeatureClass>(
            &log, orxhost::HostString(name), &points, definitionOf({{"Name", "char(20)"}}), &writer);
        schema.setCoordSys("EPSG:4326");
        // A failed ASSERT leaves only this helper. Callers must check the cursor or wrap the call
        // in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(featureClass->defineForWriting(schema, com::Ptr<IUnknown>(workspace)), 0u)
            << orxhost::test::describe(log);
        ASSERT_EQ(featureClass->create(), 0u) << orxhost::test::describe(log);
        IGeodbCursor* made = nullptr;
        ASSERT_EQ(featureClass->createInsertCursor(made), 0u) << orxhost::test::describe(log);
        // The cursor is handed out as a plain pointer and the caller owns it. The class object
        // itself ends with this helper, and the cursor goes on without it. The table flag is not
        // set, so rows are stored directly.
        cursor.reset(made);
        esriClass = featureClass->featureClass();
    }

    static void fill(IORXFeature& feature, const char* type, const char* name, int32_t count)
    {
        feature.setFeatureType(type);
        feature.setAttribute("Name", name);
        feature.setAttributeInt("Count", count);
    }

    // Opens the table anew by its name, so it sees the rows the engine has stored and not those
    // still waiting in a cursor.
    std::vector<StoredRow> readBack(const std::u16string& name)
    {
        com::Ptr<ITable> table;
        EXPECT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->OpenTable(bstr(name).get(), &table), S_OK);
        com::Ptr<ICursor> cursor;
        EXPECT_EQ(table->Search(nullptr, VARIANT_FALSE, &cursor), S_OK);
        const LONG nameField = fieldIndex(table, u"Name");
        // The point classes have no Count field, which gives a negative position; the check in the
        // loop then skips the value.
        const LONG countField = fieldIndex(table, u"Count");
        std::vector<StoredRow> rows;
        com::Ptr<IRow> row;
        while (cursor->NextRow(&row) == S_OK && row) {
            // Cleared for each row, so nothing from the row before can show in a field that is not
            // set below.
            StoredRow r{};
            row->get_OID(&r.oid);
            com::Variant value;
            row->get_Value(nameField, &value);
            if (value.vt == VT_BSTR)
                for (char16_t c : std::u16string_view(value.bstrVal, SysStringLen(value.bstrVal)))
                    r.name += static_cast<char>(c);
            if (countField >= 0) {
                com::Variant count;
                row->get_Value(countField, &count);
                r.count = count.vt == VT_I4 ? count.lVal : -1;
            }
            // Rows of a plain table do not offer IFeature, so the pointer is null and the shape is
            // skipped. In the same way only point shapes give coordinates.
            if (com::Ptr<IFeature> feature{row}) {
                com::Ptr<IGeometry> shape;
                feature->get_Shape(&shape);
                r.hasShape = shape != nullptr;
                if (com::Ptr<IPoint> p{shape}) {
                    p->get_X(&r.x);
                    p->get_Y(&r.y);
                    p->get_Z(&r.z);
                    p->get_M(&r.m);
                }
            }
            rows.push_back(r);
            // Released before NextRow writes the next row to the same pointer.
            row = nullptr;
        }
        return rows;
    }

    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    GeodbWriterSettings writer{&log};
    orxhost::HostFeature schema;
    // The feature classes are given a pointer to this dictionary, so it has to live longer than
    // they do.
    ParameterDictionary points{orxHashString, 16, orxEqualString};
};

// A feature whose geometry object has Z keeps it and is not reported; a
// 2D one is raised to the default Z, and only that is said, once.
TEST_F(InsertCursor, OnlyFeaturesWithoutZAreRaisedToTheClasssZ)
{
    auto featureClass = createdPoints("Raised");
    IGeodbCursor* made = nullptr;
    ASSERT_EQ(featureClass->createInsertCursor(made), 0u) << orxhost::test::describe(log);
    std::unique_ptr<IGeodbCursor> cursor(made);
    featureClass.reset();
    // Set after the cursor was made and still in force, because the writer settings are shared by
    // pointer and not fixed at creation.
    writer.defaultZValue = 5.0;
    orxhost::HostFeature high;
    high.setFeatureType("Raised");
    high.setGeometry(orxhost::geometryTools().createPoint3D(1.0, 2.0, 3.0));
    high.setGeometryType(1);
    ASSERT_EQ(cursor->writeFeature(high), 0u) << orxhost::test::describe(log);
    EXPECT_EQ(log.count(901924), 0u) << orxhost::test::describe(log);
    // Two flat features are written, but the warning is expected once.
    for (double x : {4.0, 6.0}) {
        orxhost::HostFeature flat;
        flat.setFeatureType("Raised");
        flat.setGeometryType(1);
        // The feature is not marked as three-dimensional, so the 0.0 does not count as its Z; the
        // stored value must be 5.
        flat.addCoordinate(x, 5.0, 0.0);
        ASSERT_EQ(cursor->writeFeature(flat), 0u) << orxhost::test::describe(log);
    }
    EXPECT_EQ(log.count(901924), 1u);
    EXPECT_TRUE(orxhost::test::logged(log, 901924, kORXWarning, {"2", "Raised", "3"}));
    ASSERT_EQ(cursor->flush(), 0u);
    ASSERT_EQ(cursor->finish(), 0u) << orxhost::test::describe(log);
    const auto rows = readBack(u"Raised");
    ASSERT_EQ(rows.size(), 3u);
    // The rows come back in the order they were written: the first keeps its own Z and the other
    // two have the default.
    EXPECT_DOUBLE_EQ(rows[0].z, 3.0);
    EXPECT_DOUBLE_EQ(rows[1].z, 5.0);
    EXPECT_DOUBLE_EQ(rows[2].z, 5.0);
}

TEST_F(InsertCursor, RowsThroughTheBufferedAndTheDirectPath)
{
    // Each pass creates a table of its own in the same geodatabase, so the names must differ.
    for (bool buffered : {true, false}) {
        const char* name = buffered ? "Buffered" : "Direct";
        auto table = createdTable(name, buffered);
        IGeodbCursor* made = nullptr;
        // On success the plain pointer holds a new cursor, which the unique_ptr below takes over
        // at once.
        ASSERT_EQ(table->createInsertCursor(made), 0u);
        std::unique_ptr<IGeodbCursor> cursor(made);
        // The cursor keeps working once the table object is gone.
        table.reset();
        for (int i = 1; i <= 3; ++i) {
            orxhost::HostFeature feature;
            fill(feature, name, ("row " + std::to_string(i)).c_str(), i * 10);
            ASSERT_EQ(cursor->writeFeature(feature), 0u) << orxhost::test::describe(log);
        }
        // A buffered cursor stores its rows at the flush.
        EXPECT_EQ(readBack(u16(name)).size(), buffered ? 0u : 3u);
        // Both kinds of cursor are closed the same way, flush first and then finish, although the
        // direct one has nothing left to store.
        ASSERT_EQ(cursor->flush(), 0u);
        ASSERT_EQ(cursor->finish(), 0u);
        const auto rows = readBack(u16(name));
        ASSERT_EQ(rows.size(), 3u) << name;
        EXPECT_EQ(rows[2].name, "row 3");
        EXPECT_EQ(rows[2].count, 30);
    }
}

TEST_F(InsertCursor, ARefusedRowLeavesTheCursorUsable)
{
    auto table = createdTable("Refusing", false);
    IGeodbCursor* made = nullptr;
    ASSERT_EQ(table->createInsertCursor(made), 0u);
    std::unique_ptr<IGeodbCursor> cursor(made);
    orxhost::HostFeature bad;
    fill(bad, "Refusing", "bad", 0);
    // Replaces the number that fill() set with a text that cannot become an integer.
    bad.setAttribute("Count", "many");
    EXPECT_EQ(cursor->writeFeature(bad), 1u);
    EXPECT_TRUE(orxhost::test::logged(log, 402027, kORXError, {"many", "Count", "Refusing"}));
    orxhost::HostFeature good;
    fill(good, "Refusing", "good", 1);
    EXPECT_EQ(cursor->writeFeature(good), 0u);
    // Read without a flush, since the direct path has already stored its rows. The single row
    // shows that the refused one left nothing behind.
    const auto rows = readBack(u"Refusing");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "good");
}

TEST_F(InsertCursor, ABufferedRowKeepsNoValueOfAnEarlierRow)
{
    // One buffer serves every row of a buffered insert: what a row leaves
    // out, or a refused row wrote, must not show in the rows after it.
    auto table = createdTable("Reused", true);
    IGeodbCursor* made = nullptr;
    ASSERT_EQ(table->createInsertCursor(made), 0u);
    std::unique_ptr<IGeodbCursor> cursor(made);
    // A null argument leaves the attribute out altogether, which is not the same as writing an
    // empty text.
    auto write = [&](const char* name, const char* count) {
        orxhost::HostFeature feature;
        feature.setFeatureType("Reused");
        if (name)
            feature.setAttribute("Name", name);
        if (count)
            feature.setAttribute("Count", count);
        return cursor->writeFeature(feature);
    };
    EXPECT_EQ(write("first", "10"), 0u);
    // The name must be stored as a null here, not as "first" from the row before.
    EXPECT_EQ(write(nullptr, "20"), 0u);
    // Refused at its count, after its name went into the buffer.
    EXPECT_EQ(write("refused", "many"), 1u);
    EXPECT_EQ(write(nullptr, "40"), 0u);
    EXPECT_EQ(write("last", nullptr), 0u);
    // Fills both fields, so that the next row, which has no attributes, finds values in the buffer
    // that have to be put back.
    EXPECT_EQ(write("both", "1"), 0u);
    // Putting the first values back is the only put of a row without
    // attributes: when it fails the row is refused, and the next row puts
    // them back instead.
    com::faults().arm("IRowBuffer::put_Value", E_INVALIDARG, u"not now", 1);
    EXPECT_EQ(write(nullptr, nullptr), 1u);
    // The message names Name although that row had no such attribute: the failed put was the one
    // that restores the field.
    EXPECT_TRUE(orxhost::test::logged(log, 901844, kORXError, {"Name", "Reused"}, false));
    EXPECT_EQ(write(nullptr, "7"), 0u);
    ASSERT_EQ(cursor->flush(), 0u);
    ASSERT_EQ(cursor->finish(), 0u);
    const auto rows = readBack(u"Reused");
    // Eight rows were written and two refused, which leaves six. The empty names and the -1 stand
    // for nulls.
    const std::vector<std::pair<std::string, LONG>> expected = {{"first", 10}, {"", 20},    {"", 40},
                                                                {"last", -1},  {"both", 1}, {"", 7}};
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, expected[i].first) << i;
        EXPECT_EQ(rows[i].count, expected[i].second) << i;
    }
}

TEST_F(InsertCursor, ABufferedPointKeepsNoShapeOfAnEarlierRow)
{
    // Point rows share one buffer and one point too: a row without a
    // geometry, or a point without a measure, must not take the earlier
    // row's.
    auto featureClass = createdPoints("Filled");
    IGeodbCursor* made = nullptr;
    ASSERT_EQ(featureClass->createInsertCursor(made), 0u) << orxhost::test::describe(log);
    std::unique_ptr<IGeodbCursor> cursor(made);
    featureClass.reset();
    ORXGeometryTools& tools = orxhost::geometryTools();
    // A null pointer writes a feature with no geometry at all. The geometry type is set only
    // together with a geometry.
    auto write = [&](const char* name, IORXGeometry* point) {
        orxhost::HostFeature feature;
        feature.setFeatureType("Filled");
        feature.setAttribute("Name", name);
        feature.setDimension(3);
        if (point) {
            feature.setGeometry(point);
            feature.setGeometryType(1);
        }
        return cursor->writeFeature(feature);
    };
    IORXPoint* measured = tools.createPoint3D(1.0, 2.0, 3.0);
    measured->setMeasure(4.0);
    EXPECT_EQ(write("measured", measured), 0u) << orxhost::test::describe(log);
    EXPECT_EQ(write("none", nullptr), 0u);
    // This point has no measure, so the 4.0 of the first row must not come back with it.
    EXPECT_EQ(write("plain", tools.createPoint3D(5.0, 6.0, 7.0)), 0u);
    // A null geometry is an object that holds no shape. It must be stored like a missing geometry,
    // although the feature says it is a point.
    EXPECT_EQ(write("null", tools.createNullGeometry()), 0u);
    // The earlier shape cannot be taken out of the buffer: the row is
    // refused, and the next one takes it out.
    com::faults().arm("IFeature::putref_Shape", E_FAIL, u"held", 1);
    EXPECT_EQ(write("refused", nullptr), 1u);
    EXPECT_TRUE(orxhost::test::logged(log, 901833, kORXError, {"held"}, false));
    EXPECT_EQ(write("after", nullptr), 0u);
    ASSERT_EQ(cursor->flush(), 0u);
    ASSERT_EQ(cursor->finish(), 0u) << orxhost::test::describe(log);

    const auto rows = readBack(u"Filled");
    // Six rows were written and one was refused.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].name, "measured");
    EXPECT_TRUE(rows[0].hasShape);
    EXPECT_DOUBLE_EQ(rows[0].m, 4.0);
    EXPECT_EQ(rows[1].name, "none");
    EXPECT_FALSE(rows[1].hasShape);
    EXPECT_EQ(rows[2].name, "plain");
    // Asserted, because without a shape the coordinates would be the zeros of an empty StoredRow
    // and the checks below would mislead.
    ASSERT_TRUE(rows[2].hasShape);
    EXPECT_DOUBLE_EQ(rows[2].x, 5.0);
    EXPECT_DOUBLE_EQ(rows[2].z, 7.0);
    // A measure that is not set reads as NaN, which equals nothing, so it needs its own test.
    EXPECT_TRUE(std::isnan(rows[2].m));
    EXPECT_EQ(rows[3].name, "null");
    EXPECT_FALSE(rows[3].hasShape);
    EXPECT_EQ(rows[4].name, "after");
    EXPECT_FALSE(rows[4].hasShape);
}

TEST_F(InsertCursor, FlushFailuresAreReportedAtTheFlush)
{
    // flush() returns the number of the message it logs, unlike writeFeature(), which returns 1
    // for a refused row.
    struct Case {
        HRESULT hr;
        uint32_t message;
    } cases[] = {{fdo::E_NOT_IN_EDIT_OPERATION, 402035}, {E_FAIL, 901908}};
    int n = 0;
    for (const Case& c : cases) {
        // The cases share one geodatabase, so each needs a new table name. The name also ties the
        // logged message to its case.
        const std::string name = "Flush" + std::to_string(n++);
        auto table = createdTable(name.c_str(), true);
        IGeodbCursor* made = nullptr;
        ASSERT_EQ(table->createInsertCursor(made), 0u);
        std::unique_ptr<IGeodbCursor> cursor(made);
        orxhost::HostFeature feature;
        fill(feature, name.c_str(), "x", 1);
        ASSERT_EQ(cursor->writeFeature(feature), 0u);
        // Armed after the write, which succeeds because a buffered row is not stored until the
        // flush.
        com::faults().arm("ICursor::Flush", c.hr, u"refused", 1);
        EXPECT_EQ(cursor->flush(), c.message);
        EXPECT_TRUE(orxhost::test::logged(log, c.message, kORXError, {name}, false));
    }
}

// The codes that say why a feature or the end of load-only mode was
// refused get their own messages; any other code gets the general one.
TEST_F(InsertCursor, RefusalsAreToldApartByTheirCodes)
{
    const struct {
        HRESULT hr;
        uint32_t message;
    } created[] = {
        {fdo::E_FEATURE_OUT_OF_DOMAIN, 901955}, {fdo::E_COORDINATES_OUT_OF_DOMAIN, 901955}, {E_FAIL, 901968}};
    int n = 0;
    for (const auto& c : created) {
        const std::string name = "Created" + std::to_string(n++);
        std::unique_ptr<IGeodbCursor> cursor;
        com::Ptr<IFeatureClass> esriClass;
        // This helper gives a cursor on the direct path, the one that calls CreateFeature for each
        // row.
        createdClass(name.c_str(), "geodb_point", cursor, esriClass);
        // An ASSERT that failed inside the helper has not ended this test, so the cursor is
        // checked here before it is used.
        ASSERT_TRUE(cursor);
        orxhost::HostFeature feature;
        feature.setFeatureType(name.c_str());
        feature.setGeometry(orxhost::geometryTools().createPoint2D(1.0, 2.0));
        // Both codes for coordinates outside the domain lead to 901955, and E_FAIL leads to the
        // general 901968.
        com::faults().arm("IFeatureClass::CreateFeature", c.hr, u"refused", 1);
        EXPECT_EQ(cursor->writeFeature(feature), 1u);
        EXPECT_TRUE(orxhost::test::logged(log, c.message, kORXError, {name}, false)) << name;
    }
    const HRESULT loadOnlyRefusals[] = {fdo::E_NOT_IN_EDIT_OPERATION, fdo::E_LOAD_ONLY_MODE_IN_USE,
                                        fdo::E_LOAD_ONLY_MODE_REFUSED};
    for (HRESULT hr : loadOnlyRefusals) {
        // The counter runs on from the first loop, so the names stay unique.
        const std::string name = "Loaded" + std::to_string(n++);
        auto featureClass = createdPoints(name.c_str());
        IGeodbCursor* made = nullptr;
        ASSERT_EQ(featureClass->createInsertCursor(made), 0u);
        std::unique_ptr<IGeodbCursor> cursor(made);
        // Armed after the cursor exists: making the cursor sets the same property to switch the
        // mode on, and the single failure would be spent there and not in finish().
        com::faults().arm("IFeatureClassLoad::put_LoadOnlyMode", hr, u"in use", 1);
        EXPECT_NE(cursor->finish(), 0u);
        EXPECT_TRUE(orxhost::test::logged(log, 402056, kORXError, {name}, false)) << name;
    }
}

TEST_F(InsertCursor, NoBufferedCursorNoCursor)
{
    auto table = createdTable("NoCursor", true);
    // Armed after the table has been created, so only the request for the buffered cursor fails.
    com::faults().arm("ITable::Insert", E_FAIL, u"locked", 1);
    IGeodbCursor* made = nullptr;
    EXPECT_EQ(table->createInsertCursor(made), 901860u);
    // A failed call leaves the pointer null, so the caller has nothing to delete.
    EXPECT_EQ(made, nullptr);
    EXPECT_TRUE(
        orxhost::test::logged(log, 901860, kORXError, {"table", "NoCursor", "-2147467259", "locked"}));
}

TEST_F(InsertCursor, PointsLoadedInLoadOnlyModeGetEstimatedGrids)
{
    auto featureClass = createdPoints("Wells");
    IGeodbCursor* made = nullptr;
    ASSERT_EQ(featureClass->createInsertCursor(made), 0u) << orxhost::test::describe(log);
    std::unique_ptr<IGeodbCursor> cursor(made);
    // The cursor interface is not enough here: the grid estimate is read from the concrete class.
    auto* insert = dynamic_cast<GeodbInsertCursor*>(cursor.get());
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->estimatesGrids(), 1u);
    // Taken before the feature class object is destroyed; the test needs the engine's class until
    // the end.
    com::Ptr<IFeatureClass> esriClass = featureClass->featureClass();
    VARIANT_BOOL loadOnly = VARIANT_FALSE;
    com::Ptr<IFeatureClassLoad>(esriClass)->get_LoadOnlyMode(&loadOnly);
    // Making the cursor has already switched the mode on, before any feature is written.
    EXPECT_EQ(loadOnly, VARIANT_TRUE);
    featureClass.reset();

    ORXGeometryTools& tools = orxhost::geometryTools();
    for (int i = 0; i < 100; ++i) {
        orxhost::HostFeature feature;
        feature.setFeatureType("Wells");
        feature.setAttribute("Name", ("well " + std::to_string(i)).c_str());
        // The points form a 10 by 10 pattern with steps of 20. The division is between integers
        // and gives the line: point 42 is at 2 * 20 = 40 and 4 * 20 = 80, with Z 5 + 42 = 47 and
        // measure 21.
        IORXPoint* p = tools.createPoint3D(i % 10 * 20.0, i / 10 * 20.0, 5.0 + i);
        p->setMeasure(i * 0.5);
        feature.setGeometry(p);
        feature.setGeometryType(1);
        feature.setDimension(3);
        ASSERT_EQ(cursor->writeFeature(feature), 0u) << orxhost::test::describe(log);
    }
    ASSERT_EQ(cursor->flush(), 0u);
    ASSERT_EQ(cursor->finish(), 0u) << orxhost::test::describe(log);
    com::Ptr<IFeatureClassLoad>(esriClass)->get_LoadOnlyMode(&loadOnly);
    // finish() must switch the mode off again, or the class would stay in it after the load.
    EXPECT_EQ(loadOnly, VARIANT_FALSE);

    // 100 points over 180 by 180: one grid (point class) of the square root
    // of the area per point.
    EXPECT_DOUBLE_EQ(insert->gridEstimate().gridSize1, 18.0);
    // The size is also read from the engine's class, to show that the estimate was applied to the
    // spatial index and not just computed.
    com::Ptr<IFields> fields;
    esriClass->get_Fields(&fields);
    com::Ptr<IField> shape;
    fields->get_Field(fieldIndex(esriClass, u"Shape"), &shape);
    com::Ptr<IGeometryDef> definition;
    shape->get_GeometryDef(&definition);
    LONG grids = 0;
    double size = 0.0;
    definition->get_GridCount(&grids);
    definition->get_GridSize(0, &size);
    EXPECT_EQ(grids, 1);
    EXPECT_DOUBLE_EQ(size, 18.0);

    const auto rows = readBack(u"Wells");
    ASSERT_EQ(rows.size(), 100u);
    EXPECT_EQ(rows[42].name, "well 42");
    EXPECT_DOUBLE_EQ(rows[42].x, 40.0);
    EXPECT_DOUBLE_EQ(rows[42].y, 80.0);
    EXPECT_DOUBLE_EQ(rows[42].z, 47.0);
    EXPECT_DOUBLE_EQ(rows[42].m, 21.0);

    // The grid index answers a spatial search.
    com::Ptr<ISpatialFilter> filter = create<ISpatialFilter>(CLSID_SpatialFilter);
    com::Ptr<IEnvelope> box = create<IEnvelope>(CLSID_Envelope);
    // The box reaches from -1 to 21 and so holds the positions 0 and 20 in each direction, which
    // makes four points; the next ones lie at 40.
    box->PutCoords(-1, -1, 21, 21);
    filter->putref_Geometry(com::Ptr<IGeometry>(box));
    filter->put_SpatialRel(esriSpatialRelIntersects);
    LONG found = 0;
    ASSERT_EQ(esriClass->FeatureCount(com::Ptr<IQueryFilter>(filter), &found), S_OK);
    EXPECT_EQ(found, 4);
}

TEST_F(InsertCursor, LinesAndMultipartLinesAreStoredAsPolylines)
{
    std::unique_ptr<IGeodbCursor> cursor;
    com::Ptr<IFeatureClass> esriClass;
    // Ends the test if the helper failed, since the cursor would then be null.
    ASSERT_NO_FATAL_FAILURE(createdClass("Roads", "geodb_polyline", cursor, esriClass));

    ORXGeometryTools& tools = orxhost::geometryTools();
    const double xs[] = {0, 10, 20}, ys[] = {0, 5, 0};
    orxhost::HostFeature line;  // a host line: one path
    line.setFeatureType("Roads");
    line.setGeometry(tools.createLineXY(3, xs, ys));
    line.setGeometryType(2);
    ASSERT_EQ(cursor->writeFeature(line), 0u) << orxhost::test::describe(log);
    orxhost::HostFeature two;  // a multi-curve of two lines: two paths
    two.setFeatureType("Roads");
    IORXMultiCurve* curves = tools.createMultiCurve();
    curves->appendPart(tools.createLineXY(2, xs, ys));
    // The second line starts one point later, at (10, 5), where the first one ends. The shared
    // point must not join the two into one path.
    curves->appendPart(tools.createLineXY(2, xs + 1, ys + 1));
    two.setGeometry(curves);
    two.setGeometryType(512);
    ASSERT_EQ(cursor->writeFeature(two), 0u) << orxhost::test::describe(log);
    ASSERT_EQ(cursor->flush(), 0u);
    ASSERT_EQ(cursor->finish(), 0u) << orxhost::test::describe(log);

    com::Ptr<IFeatureCursor> features;
    ASSERT_EQ(esriClass->Search(nullptr, VARIANT_FALSE, &features), S_OK);
    std::vector<std::pair<LONG, LONG>> shapes;  // parts, points
    com::Ptr<IFeature> feature;
    while (features->NextFeature(&feature) == S_OK && feature) {
        com::Ptr<IGeometry> shape;
        feature->get_Shape(&shape);
        LONG parts = 0, count = 0;
        // The shape is counted through two interfaces: its paths as a geometry collection and its
        // points as a point collection.
        com::Ptr<IGeometryCollection>(shape)->get_GeometryCount(&parts);
        com::Ptr<IPointCollection>(shape)->get_PointCount(&count);
        shapes.emplace_back(parts, count);
        feature = nullptr;
    }
    // The line gives one path with 3 points. The multi-curve gives two paths of 2 points each, so
    // the shared point is counted twice.
    EXPECT_EQ(shapes, (std::vector<std::pair<LONG, LONG>>{{1, 3}, {2, 4}}));
}

TEST_F(InsertCursor, MultipatchFeaturesAreStoredWithTheirTextures)
{
    std::unique_ptr<IGeodbCursor> cursor;
    com::Ptr<IFeatureClass> esriClass;
    ASSERT_NO_FATAL_FAILURE(createdClass("Buildings", "geodb_multipatch", cursor, esriClass));

    // A texture of 1 x 2 pixels behind the face's appearance.
    ORXGeometryTools& tools = orxhost::geometryTools();
    IORXRasterTools& rasters = *session.getRasterTools();
    IORXRaster* raster =
        rasters.createRaster(rasters.createRasterProperties(1, 2, 1, 1, 0.5, 0.5, 0, 0, 0, 0));
    // The cast to the concrete band gives access to its cells, which are filled before the band
    // joins the raster.
    auto* grey = static_cast<orxhost::MemoryRasterBand*>(
        rasters.createBand(nullptr, raster->getProperties().clone(),
                           rasters.createBandProperties("", ORX_Interpretation::GRAY8, 1, 1, 2), nullptr));
    grey->cells()[0] = 40;
    grey->cells()[1] = 200;
    ASSERT_EQ(raster->appendBand(grey), 0u);
    // The references form a chain: the raster is registered first, the texture refers to it, the
    // appearance to the texture and the face to the appearance. Each needs the number from the
    // step before.
    int32_t rasterReference = 0, textureReference = 0, appearanceReference = 0;
    ASSERT_EQ(session.getResources()->addRaster(raster, rasterReference), 0);
    IORXTexture* texture = tools.createTexture();
    texture->setRasterReference(rasterReference);
    ASSERT_EQ(session.getResources()->addTexture(texture, textureReference), 0);
    IORXAppearance* appearance = tools.createAppearance();
    appearance->setTextureReference(textureReference);
    ASSERT_EQ(session.getResources()->addAppearance(appearance, appearanceReference), 0);

    // The ring is closed, its fourth point repeating the first, so the face is a flat triangle at
    // height 5.
    const double xs[] = {0, 1, 1, 0}, ys[] = {0, 0, 1, 0}, zs[] = {5, 5, 5, 5};
    IORXFace* face = tools.createFaceFromCurve(tools.createLineXYZ(4, xs, ys, zs), 1);
    face->setAppearanceReference(appearanceReference, kORXFrontSide);
    IORXMultiSurface* surfaces = tools.createMultiSurface();
    ASSERT_EQ(surfaces->appendPart(face), 0);
    orxhost::HostFeature building;  // surfaces have no classic geometry type
    building.setFeatureType("Buildings");
    building.setGeometry(surfaces);
    ASSERT_EQ(cursor->writeFeature(building), 0u) << orxhost::test::describe(log);
    ASSERT_EQ(cursor->flush(), 0u);
    ASSERT_EQ(cursor->finish(), 0u) << orxhost::test::describe(log);
    // Emptied after the cursor has finished and before the shape is read, so the pixels checked
    // below can only come from the stored multipatch.
    static_cast<orxhost::Resources*>(session.getResources())->clear();

    com::Ptr<IFeatureCursor> features;
    ASSERT_EQ(esriClass->Search(nullptr, VARIANT_FALSE, &features), S_OK);
    com::Ptr<IFeature> feature;
    ASSERT_EQ(features->NextFeature(&feature), S_OK);
    com::Ptr<IGeometry> shape;
    feature->get_Shape(&shape);
    com::Ptr<IGeneralMultiPatchInfo> info(shape);
    // Asserted, since a shape of another kind would not offer this interface and the calls below
    // need it.
    ASSERT_TRUE(info);
    LONG patches = 0, bytes = 0, first = 0, second = 0;
    info->get_PatchCount(&patches);
    EXPECT_EQ(patches, 1);
    info->get_MaterialTextureBytesPerPixel(0, &bytes);
    info->get_MaterialTexturePixelColor(0, 0, 0, &first);
    info->get_MaterialTexturePixelColor(0, 0, 1, &second);
    // One byte for each pixel and the two grey values unchanged: the texture was stored as grey
    // and without loss.
    EXPECT_EQ(std::vector<LONG>({bytes, first, second}), std::vector<LONG>({1, 40, 200}));
}

// The attribute geodb_type marks the feature as metadata. Writing it must succeed but store
// nothing; on the direct path a row would be visible at once, so no flush is needed before the
// check.
TEST_F(InsertCursor, MetadataFeaturesCreateNoRow)
{
    auto table = createdTable("Documented", false);
    IGeodbCursor* made = nullptr;
    ASSERT_EQ(table->createInsertCursor(made), 0u);
    std::unique_ptr<IGeodbCursor> cursor(made);
    orxhost::HostFeature metadata;
    metadata.setFeatureType("Documented");
    metadata.setAttribute("geodb_type", "geodb_metadata");
    EXPECT_EQ(cursor->writeFeature(metadata), 0u);
    EXPECT_TRUE(readBack(u"Documented").empty());
}

}  // namespace
