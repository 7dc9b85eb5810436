// The difference cursor: the inserted, updated and deleted rows of a table
// as features tagged with their operation, in that order; deleted rows by
// object ID alone; failing steps warned once and bounded.
#include "dataset/geodbdifferencecursor.h"

#include "dataset/geodbsearchcursor.h"
#include "dataset/geodbtable.h"

#include "datasettesting.h"

#include "arcobjects/fdoerrors.h"
#include "com/object.h"

#include <deque>

using namespace dstest;

namespace {

// A difference cursor that gives scripted answers: object IDs with the
// rows of a real table (or none), and failures.
class ScriptedDifferences final : public com::Object<ScriptedDifferences, IDifferenceCursor> {
public:
    // One scripted answer of Next. A step without a row stands for a deleted row or, with a
    // failing hr, for an error.
    struct Step {
        HRESULT hr = S_OK;
        LONG objectId = 0;
        com::Ptr<IRow> row;
    };
    explicit ScriptedDifferences(std::deque<Step> steps) : steps_(std::move(steps)) {}
    // Gives the steps in order and then S_FALSE, the usual COM sign that an enumeration has ended.
    HRESULT Next(LONG* objectId, IRow** row) override
    {
        ++calls;
        *row = nullptr;
        if (steps_.empty())
            return S_FALSE;
        // Copied, because the step may be removed from the queue before it is used.
        Step step = steps_.front();
        // With repeatFailures set, a failing step stays at the front and is returned again on the
        // next call; otherwise it is used up like a successful one.
        if (SUCCEEDED(step.hr) || !repeatFailures)
            steps_.pop_front();
        *objectId = step.objectId;
        // The copy takes a reference of its own and Detach passes it to the caller, who must
        // release it.
        if (step.row)
            *row = com::Ptr<IRow>(step.row).Detach();
        return step.hr;
    }
    int calls = 0;
    bool repeatFailures = false;

private:
    std::deque<Step> steps_;
};

class DifferenceCursor : public HostTest {
protected:
    // Makes a file geodatabase with a two-row Parcels table. The scripts point at these real rows,
    // so attributes are read as they would be from a true difference cursor.
    void SetUp() override
    {
        HostTest::SetUp();
        settings.formatType = kFormatFile;
        workspace = makeGeodatabase(dir.path());
        table = makeTable(workspace, u"Parcels", {{u"Owner", esriFieldTypeString}});
        first = insertRow(table, {{u"Owner", com::Variant(std::u16string_view(u"Ann"))}});
        second = insertRow(table, {{u"Owner", com::Variant(std::u16string_view(u"Bob"))}});
        settings.currentTableName = "Parcels";
    }

    com::Ptr<IRow> row(LONG id)
    {
        com::Ptr<IRow> found;
        EXPECT_EQ(table->GetRow(id, &found), S_OK);
        return found;
    }

    std::unique_ptr<GeodbDifferenceCursor> cursorOver(com::Ptr<IDifferenceCursor> inserts,
                                                      com::Ptr<IDifferenceCursor> updates,
                                                      com::Ptr<IDifferenceCursor> deletes)
    {
        // The coordinate system and the object ID field name given here return on the features of
        // deleted rows, which have no row to take them from.
        auto cursor = std::make_unique<GeodbDifferenceCursor>(&log, 10, orxhost::HostString("EPSG:4326"),
                                                              &settings, orxhost::HostString("OBJECTID"));
        EXPECT_EQ(cursor->setTableAndCursor(table, inserts, updates, deletes), 0u);
        return cursor;
    }

    // The features until the end (at most `calls` calls).
    std::vector<std::unique_ptr<orxhost::HostFeature>> readAll(GeodbDifferenceCursor& cursor, int calls = 50)
    {
        std::vector<std::unique_ptr<orxhost::HostFeature>> features;
        for (int i = 0; i < calls; ++i) {
            // A new feature per call, since those that were filled are kept.
            auto feature = std::make_unique<orxhost::HostFeature>();
            bool got = false, end = false;
            EXPECT_EQ(cursor.readNextFeature(*feature, got, end), 0u) << orxhost::test::describe(log);
            if (got)
                features.push_back(std::move(feature));
            if (end)
                break;
        }
        return features;
    }

    static com::Ptr<IDifferenceCursor> script(std::deque<ScriptedDifferences::Step> steps)
    {
        return com::make<ScriptedDifferences>(std::move(steps));
    }

    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    com::Ptr<ITable> table;
    LONG first = 0, second = 0;
};

TEST_F(DifferenceCursor, InsertsUpdatesAndDeletesComeTaggedInThatOrder)
{
    // The same row is both inserted and updated, so its tag can only come from the cursor that
    // delivered it. The deleted step has an ID and no row.
    auto cursor = cursorOver(script({{S_OK, first, row(first)}, {S_OK, second, row(second)}}),
                             script({{S_OK, first, row(first)}}), script({{S_OK, 42, nullptr}}));
    auto features = readAll(*cursor);
    ASSERT_EQ(features.size(), 4u);
    const char* operations[] = {"INSERT", "INSERT", "UPDATE", "DELETE"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(attribute(*features[i], "orx_db_operation"), operations[i]) << i;
    EXPECT_EQ(attribute(*features[0], "Owner"), "Ann");
    EXPECT_EQ(attribute(*features[1], "Owner"), "Bob");
    EXPECT_STREQ(features[0]->getFeatureType(), "Parcels");

    // A deleted row: its table, its object ID twice and nothing of the row.
    const orxhost::HostFeature& deleted = *features[3];
    EXPECT_STREQ(deleted.getFeatureType(), "Parcels");
    EXPECT_STREQ(deleted.getCoordSys(), "EPSG:4326");
    EXPECT_EQ(attribute(deleted, "OBJECTID"), "42");
    EXPECT_EQ(attribute(deleted, "geodb_oid"), "42");
    // The three are the operation and the two object ID attributes; Owner is absent.
    EXPECT_EQ(deleted.getAttributeCount(), 3u);

    orxhost::HostFeature after;
    // Both flags start at the opposite of what is expected, so the call has to set them.
    bool got = true, end = false;
    EXPECT_EQ(cursor->readNextFeature(after, got, end), 0u);
    EXPECT_FALSE(got);
    EXPECT_TRUE(end) << "the cursor never goes back to an earlier kind";
}

TEST_F(DifferenceCursor, ATableWithoutDifferencesEndsAtOnce)
{
    auto cursor = cursorOver(script({}), script({}), script({}));
    orxhost::HostFeature feature;
    bool got = true, end = false;
    EXPECT_EQ(cursor->readNextFeature(feature, got, end), 0u);
    EXPECT_FALSE(got);
    EXPECT_TRUE(end);
}

TEST_F(DifferenceCursor, FailingStepsAreWarnedOnceAndDoNotLoopForEver)
{
    struct Case {
        HRESULT hr;
        uint32_t warning;
        // The two cursor errors end the inserts, so the row scripted after them is not reached and
        // 0 features come back. E_FAIL is stepped over, and that row still arrives.
        size_t featuresAfter;  // the failure does not end the table
    } cases[] = {
        {fdo::E_CURSOR_INVALID, kCursorExhausted, 0},
        {fdo::E_CURSOR_WRONG_TYPE, kCursorExhausted, 0},
        {E_FAIL, kRowFetchFailed, 1},
    };
    for (const Case& c : cases) {
        log.clear();
        // The settings remember which warnings were given. Without this reset the second case,
        // which shares its warning number with the first, would stay silent.
        settings.reportedWarnings.clear();
        // Two equal failures in a row, followed by a good row: one warning must cover both.
        auto cursor = cursorOver(script({{c.hr, 0, nullptr}, {c.hr, 0, nullptr}, {S_OK, first, row(first)}}),
                                 script({}), script({}));
        auto features = readAll(*cursor);
        EXPECT_EQ(features.size(), c.featuresAfter) << c.hr;
        EXPECT_EQ(log.count(c.warning), 1u) << orxhost::test::describe(log);
        // The code is logged as a signed decimal number, as HRESULT is a signed type: E_FAIL,
        // 0x80004005, appears as -2147467259.
        EXPECT_TRUE(orxhost::test::logged(log, c.warning, kORXWarning, {"Parcels", std::to_string(c.hr)}));
    }

    // A cursor that keeps failing fails the read after a bound: the rows
    // it has not given are not there to read.
    auto stuck = com::make<ScriptedDifferences>(std::deque<ScriptedDifferences::Step>{{E_FAIL, 0, nullptr}});
    // The single step is never removed, so this cursor fails for as long as it is asked.
    stuck->repeatFailures = true;
    auto cursor = cursorOver(stuck, script({}), script({}));
    orxhost::HostFeature feature;
    bool got = false, end = false;
    uint32_t status = 0;
    // The limit of 1000 calls turns an endless retry into a failed check instead of a hanging
    // test.
    for (int calls = 0; status == 0 && !end && calls < 1000; ++calls)
        status = cursor->readNextFeature(feature, got, end);
    EXPECT_EQ(status, kRowsNotRead);
    // Next was tried exactly as often as the bound allows, and then the read was given up with an
    // error.
    EXPECT_EQ(stuck->calls, static_cast<int>(kMaxConsecutiveFailures));
    EXPECT_TRUE(orxhost::test::loggedNumber(log, kRowsNotRead, kORXError));
}

TEST_F(DifferenceCursor, AnUnversionedTableHasNoDifferences)
{
    GeodbTable reader(orxhost::HostString("Parcels"), &log, orxhost::HostString(""), &settings);
    // The reader must be opened on the table first; the refusal then comes from
    // createDifferenceCursor, which returns 1 and hands out no cursor.
    ASSERT_EQ(reader.initializeForReading(datasetOf(table)), 0u);
    IGeodbCursor* cursor = nullptr;
    EXPECT_EQ(reader.createDifferenceCursor(cursor, table), 1u);
    EXPECT_EQ(cursor, nullptr);
    EXPECT_TRUE(orxhost::test::logged(log, kNotVersioned, kORXError, {"Parcels"}));
}

}  // namespace
