// Updating and deleting rows through the plug-in's update cursor on a
// table of 10,000 rows: by update keys, by orx_where, by object ID and in
// batches; key values that would change what the clause selects are
// refused.
#include "dataset/geodbupdatecursor.h"

#include "dataset/geodbtable.h"

#include "datasettesting.h"

#include "core/writersettings.h"

#include "arcobjects/fdoerrors.h"

using namespace dstest;

namespace {

// Code is i % 100 and Name follows the parity of i, so each code has 100 rows and each name 5,000.
// As 100 is even, the rows of one code share one name. The counts expected below follow from this.
constexpr int kRows = 10000;

// Each test gets its own fixture and so a newly filled Parcels table; deleting rows in one test
// does not affect the next. A test sets the operation on writer, builds a cursor with cursorWith,
// writes host features through it and then asks count what the stored table holds.
class UpdateCursor : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        writer.formatType = kFormatFile;
        workspace = makeGeodatabase(dir.path());
        esriTable = makeTable(workspace, u"Parcels",
                              {{u"Name", esriFieldTypeString, 30}, {u"Code", esriFieldTypeInteger}});
        com::Ptr<ICursor> insert;
        ASSERT_EQ(esriTable->Insert(VARIANT_TRUE, &insert), S_OK);
        com::Ptr<IRowBuffer> buffer;
        ASSERT_EQ(esriTable->CreateRowBuffer(&buffer), S_OK);
        const LONG name = fieldIndex(esriTable, u"Name");
        const LONG code = fieldIndex(esriTable, u"Code");
        for (int i = 0; i < kRows; ++i) {
            buffer->put_Value(name, com::Variant(std::u16string_view(i % 2 ? u"odd" : u"even")));
            buffer->put_Value(code, com::Variant(static_cast<int32_t>(i % 100)));
            com::Variant oid;
            ASSERT_EQ(insert->InsertRow(buffer, &oid), S_OK);
        }
        // The insert cursor was opened with buffering, so rows may be held back until this flush,
        // and the tests count on all of them.
        ASSERT_EQ(insert->Flush(), S_OK);
    }

    // Key columns reach the table through the parameter dictionary. With a null argument the table
    // gets no dictionary, and rows must be chosen by orx_where, object ID or the where builder
    // clause. The caller owns the returned cursor; the fixture holds the table.
    std::unique_ptr<IGeodbCursor> cursorWith(const char* keyColumns)
    {
        if (keyColumns)
            parameters.set("GEODB_UPDATE_KEY_COLUMNS", keyColumns);
        table = std::make_unique<GeodbTable>(&log, orxhost::HostString("Parcels"),
                                             keyColumns ? &parameters : nullptr, nullptr, &writer);
        EXPECT_EQ(table->initializeForWriting(datasetOf(esriTable)), 0u) << orxhost::test::describe(log);
        IGeodbCursor* made = nullptr;
        EXPECT_EQ(table->createUpdateCursor(made), 0u);
        return std::unique_ptr<IGeodbCursor>(made);
    }

    LONG count(const char* where)
    {
        com::Ptr<IQueryFilter> filter = create<IQueryFilter>(CLSID_QueryFilter);
        filter->put_WhereClause(bstr(u16(where)).get());
        // Starts at -1, which no row count can be, so a failed RowCount cannot pass for an empty
        // selection.
        LONG n = -1;
        EXPECT_EQ(esriTable->RowCount(filter, &n), S_OK);
        return n;
    }

    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    com::Ptr<ITable> esriTable;
    GeodbWriterSettings writer{&log};
    ParameterDictionary parameters{orxHashString, 16, orxEqualString};
    std::unique_ptr<GeodbTable> table;
};

TEST_F(UpdateCursor, UpdatesExactlyTheRowsItsKeysSelect)
{
    writer.currentFeatureOperation = kOperationUpdate;
    auto cursor = cursorWith("Code,Name");
    orxhost::HostFeature feature;
    feature.setFeatureType("Parcels");
    feature.setAttributeInt("Code", 42);
    feature.setAttribute("Name", "even");
    ASSERT_EQ(cursor->writeFeature(feature), 0u) << orxhost::test::describe(log);
    auto* update = dynamic_cast<GeodbUpdateCursor*>(cursor.get());
    // The conditions follow the order of the key columns; the number stands bare and the text
    // becomes an N'...' literal.
    EXPECT_EQ(update->whereClause(), wyn::ex::UString("Code = 42 AND Name = N'even'"));
    // Code 42 is even: all 100 rows with that code were "even" already,
    // now changed by the feature's own values.
    feature.setAttribute("Name", "it's");
    writer.currentFeatureOperation = kOperationUpdate;
    // With Code as the one key, Name turns from a condition into a value to write. Were it still a
    // key, the clause would look for rows already named it's and find none.
    auto byCode = cursorWith("Code");
    ASSERT_EQ(byCode->writeFeature(feature), 0u);
    EXPECT_EQ(count("Name = 'it''s'"), 100);
    EXPECT_EQ(count("Code = 42 AND Name = 'it''s'"), 100);
    EXPECT_EQ(count("Name = 'even'"), kRows / 2 - 100);
}

TEST_F(UpdateCursor, DeletesByWhereClauseAndByObjectId)
{
    writer.currentFeatureOperation = kOperationDelete;
    auto cursor = cursorWith(nullptr);
    orxhost::HostFeature byWhere;
    byWhere.setFeatureType("Parcels");
    byWhere.setAttribute("orx_where", "Code < 10");
    ASSERT_EQ(cursor->writeFeature(byWhere), 0u) << orxhost::test::describe(log);
    EXPECT_EQ(count("1 = 1"), kRows - 1000);
    orxhost::HostFeature byOid;
    byOid.setFeatureType("Parcels");
    // Object IDs count from 1, so 5000 is the row of i = 4999 with code 99, which the delete of
    // codes 0 to 9 left in place.
    byOid.setAttributeInt("OBJECTID", 5000);
    ASSERT_EQ(cursor->writeFeature(byOid), 0u);
    EXPECT_EQ(count("1 = 1"), kRows - 1001);
    EXPECT_EQ(count("OBJECTID = 5000"), 0);
    // A clause that matches nothing changes nothing and warns.
    ASSERT_EQ(cursor->writeFeature(byOid), 0u);
    EXPECT_TRUE(orxhost::test::logged(log, 901938, kORXWarning, {"DELETE", "Parcels", "OBJECTID=5000"}));
}

TEST_F(UpdateCursor, FastDeletesRunInBatches)
{
    writer.currentFeatureOperation = kOperationDelete;
    writer.enableFastDeletes = 1;
    WriterModeRecord mode;
    mode.featureOperation = kOperationDelete;
    writer.setWriterMode("Parcels", mode);
    auto cursor = cursorWith(nullptr);
    for (int oid = 1; oid <= 3000; ++oid) {
        orxhost::HostFeature feature;
        feature.setFeatureType("Parcels");
        feature.setAttributeInt("OBJECTID", oid);
        ASSERT_EQ(cursor->writeFeature(feature), 0u) << orxhost::test::describe(log);
        // After each write the collected clause, measured in UTF-16 units, must still be below the
        // limit, so the cursor has to run a batch before the text reaches it.
        ASSERT_LT(dynamic_cast<GeodbUpdateCursor*>(cursor.get())->pendingDeletes().utf16().size(),
                  kPendingDeleteLimit);
    }
    // Some batches ran when the clause grew too long; the rest runs now.
    EXPECT_LT(count("1 = 1"), kRows);
    // Deletes still pending are not in the table yet; without this call the counts below would
    // miss the last batch.
    ASSERT_EQ(cursor->applyPendingChanges(), 0u) << orxhost::test::describe(log);
    EXPECT_EQ(count("1 = 1"), kRows - 3000);
    EXPECT_EQ(count("OBJECTID <= 3000"), 0);
}

TEST_F(UpdateCursor, FeatureValuesNeverWidenTheSelection)
{
    writer.currentFeatureOperation = kOperationDelete;
    struct Case {
        const char* name;
        void (*set)(IORXFeature&);
        uint32_t message;
    } cases[] = {
        {"numeric key holding SQL", [](IORXFeature& f) { f.setAttribute("Code", "0 OR 1=1"); }, 402027},
        {"empty orx_where", [](IORXFeature& f) { f.setAttribute("orx_where", ""); }, 402030},
        {"no key and no object ID", [](IORXFeature&) {}, 402030},
    };
    for (const Case& c : cases) {
        log.clear();
        // The wording of the case name picks the key column: a name with "key holding" gets Code,
        // the others get no keys. A renamed or added case must keep to this.
        auto cursor =
            cursorWith(std::string(c.name).find("key holding") != std::string::npos ? "Code" : nullptr);
        orxhost::HostFeature feature;
        feature.setFeatureType("Parcels");
        c.set(feature);
        EXPECT_EQ(cursor->writeFeature(feature), 1u) << c.name;
        EXPECT_EQ(log.count(c.message), 1u) << c.name << orxhost::test::describe(log);
        EXPECT_EQ(count("1 = 1"), kRows) << c.name;
    }
    // Quotes in a text key are doubled.
    auto cursor = cursorWith("Name");
    orxhost::HostFeature quoted;
    quoted.setFeatureType("Parcels");
    // With its quotes left single, the value would give Name = 'x' OR 'a'='a', which is true for
    // every row. Doubled, it is one literal that no row holds, so the write succeeds and deletes
    // nothing.
    quoted.setAttribute("Name", "x' OR 'a'='a");
    EXPECT_EQ(cursor->writeFeature(quoted), 0u);
    EXPECT_EQ(count("1 = 1"), kRows);
}

TEST_F(UpdateCursor, AWhereBuilderClauseSelectsTheRowsAndOneThatComesOutEmptyPassesTheFeatureOver)
{
    writer.currentFeatureOperation = kOperationDelete;
    // %20 is an escaped space. The first clause becomes Code = 3 for the feature below and deletes
    // 100 rows. The others hold just the word WHERE, spaces or both, so no condition is left and
    // the feature is passed over with status 0 and a warning.
    struct Case {
        const char* builder;  // in the host's escaped form
        uint32_t status;
        LONG deleted;
        uint32_t message;
        int32_t severity;
    } cases[] = {
        {"Code%20=%20@Value(CODE)", 0, 100, 929507, kORXInform},
        {"WHERE", 0, 0, 929510, kORXWarning},
        {"%20WHERE%20%20", 0, 0, 929510, kORXWarning},
        {"%20", 0, 0, 929510, kORXWarning},
    };
    // The cases share one table, so the expected count runs on: 9,900 after the first case and the
    // same after the rest.
    LONG left = kRows;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.builder);
        log.clear();
        WriterModeRecord mode;
        mode.whereBuilderClause = c.builder;
        writer.setWriterMode("Parcels", mode);
        auto cursor = cursorWith(nullptr);
        orxhost::HostFeature feature;
        feature.setFeatureType("Parcels");
        feature.setAttributeInt("CODE", 3);
        EXPECT_EQ(cursor->writeFeature(feature), c.status) << orxhost::test::describe(log);
        EXPECT_TRUE(orxhost::test::loggedNumber(log, c.message, c.severity)) << orxhost::test::describe(log);
        EXPECT_EQ(log.count(kNoRowSelection), 0u);
        left -= c.deleted;
        EXPECT_EQ(count("1 = 1"), left);
    }
}

// Only the versioned-table refusal has a message of its own; a statement
// the engine stopped is an update cursor that failed like any other.
TEST_F(UpdateCursor, RefusedUpdateCursorFailsTheFeature)
{
    // The result code is logged as a signed decimal: E_FAIL, 0x80004005, is -2147467259. The
    // versioned case logs the table name alone, without code or engine text.
    struct Case {
        HRESULT hr;
        uint32_t message;
        std::vector<std::string> parameters;
    } cases[] = {
        {E_FAIL, 901936, {"Parcels", "-2147467259", "busy"}},
        {fdo::E_SQL_TIME_LIMIT, 901936, {"Parcels", std::to_string(fdo::E_SQL_TIME_LIMIT), "busy"}},
        {fdo::E_VERSIONED_EDIT_REQUIRED, 402042, {"Parcels"}},
    };
    writer.currentFeatureOperation = kOperationUpdate;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The cursor is made before the fault is armed, so cursorWith succeeds and the refusal
        // shows up as the status of writeFeature.
        auto cursor = cursorWith("Code");
        com::faults().arm("ITable::Update", c.hr, u"busy", 1);
        orxhost::HostFeature feature;
        feature.setFeatureType("Parcels");
        feature.setAttributeInt("Code", 1);
        EXPECT_EQ(cursor->writeFeature(feature), 1u);
        EXPECT_TRUE(orxhost::test::logged(log, c.message, kORXError, c.parameters));
    }
}

}  // namespace
