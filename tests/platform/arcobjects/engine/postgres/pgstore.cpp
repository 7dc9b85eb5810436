// The engine's own datasets in a PostgreSQL database: tables with a field of
// every type, feature classes with their grid index and spatial searches,
// cursors that insert, update and delete, edit sessions, and statements from
// outside held to what they may do.
#include "postgrestesting.h"

#include "arcobjects/engine/pgstore.h"
#include "arcobjects/engine/workspace.h"
#include "arcobjects/fdoerrors.h"
#include "arcobjects/version.h"
#include "enginetesting.h"

using namespace enginetest;

namespace {

// Gives each test a scratch database with a fresh geodatabase in it. The workspace the tests use
// comes from open(), which they call again whenever they need to see the data through a second
// connection.
class PgStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PGTEST_REQUIRE_SERVER();
        database_ = std::make_unique<pgtest::ScratchDatabase>();
        workspace = open(true);
        ASSERT_TRUE(workspace);
    }
    // The workspace goes before the database, because PostgreSQL does not drop a database that
    // still has sessions on it. Both steps also work on the null pointers left when SetUp stops
    // early.
    void TearDown() override
    {
        workspace = nullptr;
        database_.reset();
    }

    // An engine workspace on the test's database over a connection of its
    // own; create makes the geodatabase's catalog first.
    com::Ptr<IWorkspace> open(bool create, HRESULT* result = nullptr)
    {
        std::shared_ptr<aoengine::Store> store;
        HRESULT hr =
            aoengine::PgStore::open(pgtest::connect(database_->name()), database_->name(), create, store);
        // Written before the failure check, so a caller that passes result learns the code even
        // though it gets a null workspace.
        if (result)
            *result = hr;
        if (FAILED(hr))
            return nullptr;
        // The counter gives workspaces on one database different texts: the first ends in ":1",
        // the next in ":2".
        auto made = com::make<aoengine::Workspace>(std::move(store), "postgres:" + database_->name() + ":" +
                                                                         std::to_string(++opened_));
        return com::Ptr<IWorkspace>(static_cast<IWorkspace*>(made.GetInterfacePtr()));
    }

    com::Ptr<IWorkspace> workspace;

private:
    std::unique_ptr<pgtest::ScratchDatabase> database_;
    int opened_ = 0;
};

// The tests address the fields by position: OBJECTID is 0, Small 1, and so on up to Must at 8.
// Must allows no null and has no default, so a row without a value for it cannot be made.
com::Ptr<ITable> everyTypeTable(IWorkspace* workspace)
{
    com::Ptr<IField> must = field(u"Must", esriFieldTypeInteger);
    com::Ptr<IFieldEdit>(must)->put_IsNullable(VARIANT_FALSE);
    return createTable(
        workspace, u"Samples",
        fields({field(u"OBJECTID", esriFieldTypeOID), field(u"Small", esriFieldTypeSmallInteger),
                field(u"Big", esriFieldTypeBigInteger), field(u"Real", esriFieldTypeDouble),
                field(u"Label", esriFieldTypeString, 40), field(u"Stamp", esriFieldTypeDate),
                field(u"Bytes", esriFieldTypeBlob), field(u"Guid", esriFieldTypeGUID), must}));
}

TEST_F(PgStoreTest, ValuesOfEveryTypeRoundTripThroughASecondConnection)
{
    com::Ptr<ITable> table = everyTypeTable(workspace);
    ASSERT_TRUE(table);
    // Six bytes, with the length given because the first is zero. The closing backslash and x are
    // also how PostgreSQL's hex form of a bytea begins, so a mix-up between data and notation
    // would show.
    const std::string bytes("\x00\x01\xfe\xff\\x", 6);
    com::Ptr<ICursor> insert;
    ASSERT_EQ(table->Insert(VARIANT_FALSE, &insert), S_OK);
    com::Ptr<IRowBuffer> buffer;
    table->CreateRowBuffer(&buffer);
    buffer->put_Value(1, com::Variant(static_cast<int16_t>(-7)));
    // 2 to the power of 40 does not fit 32 bits, so a value narrowed on the way would come back
    // changed.
    buffer->put_Value(2, com::Variant(static_cast<int64_t>(1) << 40));
    // The sum is 0.30000000000000004, not 0.3; writing it with 15 digits would lose the
    // difference.
    buffer->put_Value(3, com::Variant(0.1 + 0.2));
    buffer->put_Value(4, text(u"Caf\u00e9 'quoted' \"too\" \u4e16"));
    // The whole part counts days and .25 is six hours, so a store that kept the day alone would
    // fail here.
    buffer->put_Value(5, com::Variant::fromDate(43831.25));
    buffer->put_Value(6, blobOf(bytes));
    buffer->put_Value(7, text(u"{01234567-89AB-CDEF-0123-456789ABCDEF}"));
    // Must needs a value, since it is the one field set up to refuse null.
    buffer->put_Value(8, com::Variant(static_cast<int32_t>(1)));
    com::Variant oid;
    ASSERT_EQ(insert->InsertRow(buffer, &oid), S_OK) << narrow(errorText());
    // The insert cursor is let go before the second connection reads, so the row has to be in the
    // database and not in an object of the writer.
    insert = nullptr;

    com::Ptr<IWorkspace> second = open(false);
    ASSERT_TRUE(second);
    com::Ptr<ITable> again;
    ASSERT_EQ(com::Ptr<IFeatureWorkspace>(second)->OpenTable(com::Bstr(u"samples").get(), &again), S_OK)
        << "names are found blind to case";
    // The key handed back by InsertRow finds the row again through the other connection.
    com::Ptr<IRow> read;
    ASSERT_EQ(again->GetRow(oid.lVal, &read), S_OK) << narrow(errorText());
    // Reads one field of the row by position. A failed read is reported but does not stop the
    // test, and the caller then gets an empty value.
    auto valueAt = [&](LONG index) {
        com::Variant value;
        EXPECT_EQ(read->get_Value(index, &value), S_OK);
        return value;
    };
    com::Variant value = valueAt(1);
    // The type is checked as well as the number: a 16-bit field must not come back widened to 32
    // bits.
    EXPECT_EQ(value.vt, VT_I2);
    EXPECT_EQ(value.iVal, -7);
    value = valueAt(2);
    EXPECT_EQ(value.llVal, static_cast<int64_t>(1) << 40);
    value = valueAt(3);
    // Compared exactly on purpose; a tolerance would hide lost digits.
    EXPECT_EQ(value.dblVal, 0.1 + 0.2) << "doubles keep every bit";
    value = valueAt(4);
    EXPECT_EQ(std::u16string(com::bstrView(value.bstrVal)), u"Caf\u00e9 'quoted' \"too\" \u4e16");
    value = valueAt(5);
    EXPECT_EQ(value.vt, VT_DATE);
    EXPECT_EQ(value.date, 43831.25);
    value = valueAt(6);
    EXPECT_EQ(bytesOf(value), bytes);
    value = valueAt(7);
    EXPECT_EQ(std::u16string(com::bstrView(value.bstrVal)), u"{01234567-89AB-CDEF-0123-456789ABCDEF}");
}

TEST_F(PgStoreTest, RowsAreStoredChangedAndDeletedWithTheEnginesErrors)
{
    com::Ptr<ITable> table = everyTypeTable(workspace);
    com::Ptr<IRow> row;
    // The refusal comes from CreateRow itself, before there is a row to store.
    EXPECT_EQ(table->CreateRow(&row), fdo::E_NOT_NULLABLE) << "Must has no default and allows no null";
    com::Ptr<ITable> easy =
        createTable(workspace, u"Easy",
                    fields({field(u"OBJECTID", esriFieldTypeOID), field(u"N", esriFieldTypeInteger)}));
    // Fills N with 1 to 6. The keys count up from 1 too, so N equals the object ID until the
    // cursor changes it.
    for (int i = 1; i <= 6; ++i) {
        ASSERT_EQ(easy->CreateRow(&row), S_OK) << narrow(errorText());
        row->put_Value(1, com::Variant(static_cast<int32_t>(i)));
        ASSERT_EQ(row->Store(), S_OK) << narrow(errorText());
    }
    com::Ptr<ICursor> cursor;
    // The filter gives the rows with N of 3, 4, 5 and 6. The even ones, 4 and 6, are deleted,
    // while 3 becomes 30 and 5 becomes 50. Both new values are even and still above 2, so a cursor
    // that met its own changes again would delete them as well.
    ASSERT_EQ(easy->Update(whereFilter(u"N > 2"), VARIANT_TRUE, &cursor), S_OK) << narrow(errorText());
    while (cursor->NextRow(&row) == S_OK) {
        // N is read before anything is written, as the cursor recycles its row object and the next
        // NextRow may overwrite it.
        com::Variant n;
        row->get_Value(1, &n);
        if (n.lVal % 2 == 0) {
            ASSERT_EQ(cursor->DeleteRow(), S_OK) << narrow(errorText());
        } else {
            row->put_Value(1, com::Variant(static_cast<int32_t>(n.lVal * 10)));
            ASSERT_EQ(cursor->UpdateRow(row), S_OK) << narrow(errorText());
        }
    }
    cursor = nullptr;
    EXPECT_EQ(searchOids(easy, nullptr), (std::vector<LONG>{1, 2, 3, 5}));
    // The keys stay 3 and 5 although the values are now 30 and 50: an update keeps the object ID.
    EXPECT_EQ(searchOids(easy, whereFilter(u"N >= 30")), (std::vector<LONG>{3, 5}));
    ASSERT_EQ(easy->GetRow(1, &row), S_OK);
    ASSERT_EQ(row->Delete(), S_OK);
    // The row object outlives its row, so a second Delete reaches the database and has to report
    // that it found nothing.
    EXPECT_EQ(row->Delete(), fdo::E_ROW_NOT_FOUND) << "a delete that changes nothing says so";
    EXPECT_EQ(easy->GetRow(1, &row), fdo::E_ROW_NOT_FOUND);
    LONG count = 0;
    // Rows 2, 3 and 5 are left with N of 2, 30 and 50, of which two are below 40.
    ASSERT_EQ(easy->RowCount(whereFilter(u"N < 40"), &count), S_OK);
    EXPECT_EQ(count, 2);
}

// Keys come from the server: a key of a deleted row is not given again after
// a reopen, two connections writing one table at once get keys of their own,
// and a row inserted with its own key is passed over.
TEST_F(PgStoreTest, NoKeyIsHandedOutTwice)
{
    auto fieldsOf = [] {
        return fields({field(u"OBJECTID", esriFieldTypeOID), field(u"N", esriFieldTypeInteger)});
    };
    // Opens the table anew from the workspace given, so that each connection works through a table
    // object of its own.
    auto openKept = [](IWorkspace* from) {
        com::Ptr<ITable> table;
        EXPECT_EQ(com::Ptr<IFeatureWorkspace>(from)->OpenTable(com::Bstr(u"Kept").get(), &table), S_OK)
            << narrow(errorText());
        return table;
    };
    // Stores a row with no value for N and returns its key, read back after Store. Failures are
    // reported without leaving the test, since the lambda returns a value and gtest's ASSERT
    // macros need a void function.
    auto insert = [](ITable* table) {
        com::Ptr<IRow> row;
        EXPECT_EQ(table->CreateRow(&row), S_OK) << narrow(errorText());
        EXPECT_EQ(row->Store(), S_OK) << narrow(errorText());
        LONG oid = 0;
        EXPECT_EQ(row->get_OID(&oid), S_OK);
        return oid;
    };
    com::Ptr<ITable> table = createTable(workspace, u"Kept", fieldsOf());
    ASSERT_TRUE(table);
    for (LONG expected : {1, 2, 3})
        EXPECT_EQ(insert(table), expected);
    // The rows with the highest keys are the ones deleted: a key worked out as the highest present
    // plus one would then be 2 again.
    for (LONG oid : {2, 3}) {
        com::Ptr<IRow> row;
        ASSERT_EQ(table->GetRow(oid, &row), S_OK);
        ASSERT_EQ(row->Delete(), S_OK);
    }
    // The old table is let go and the workspace replaced, so the next key cannot come from a
    // counter kept in these objects.
    table = nullptr;
    workspace = open(false);
    table = openKept(workspace);
    EXPECT_EQ(insert(table), 4) << "the keys of the deleted last rows stay used";

    com::Ptr<IWorkspace> second = open(false);
    com::Ptr<ITable> other = openKept(second);
    // The two connections take turns. If one of them kept a counter of its own, it would give a
    // key the other had already used, for instance 6 from both.
    EXPECT_EQ(insert(other), 5);
    EXPECT_EQ(insert(table), 6);
    EXPECT_EQ(insert(other), 7);

    // This statement brings its own key, 100. Both connections must go on after it, including the
    // one that did not run the statement.
    ASSERT_EQ(workspace->ExecuteSQL(com::Bstr(u"INSERT INTO Kept (OBJECTID, N) VALUES (100, 1)").get()), S_OK)
        << narrow(errorText());
    EXPECT_EQ(insert(table), 101);
    EXPECT_EQ(insert(other), 102);
    // The gap at 2 and 3 stays, and no key stands twice.
    EXPECT_EQ(searchOids(table, nullptr), (std::vector<LONG>{1, 4, 5, 6, 7, 100, 101, 102}));
}

// The server folds names to lower case and names expressions by their
// function; a query's columns are named as a local geodatabase names them.
TEST_F(PgStoreTest, QueryColumnsAreNamedAsTheCatalogOrTheQueryWroteThem)
{
    ASSERT_TRUE(
        createTable(workspace, u"Places",
                    fields({field(u"OBJECTID", esriFieldTypeOID), field(u"Name", esriFieldTypeString, 20),
                            field(u"Size", esriFieldTypeDouble)})));
    // Plain column names come back in the catalog's spelling, whatever case the query used.
    // Aliases win, with or without AS, and an expression without one is named by its own text. The
    // star expands where it stands, so in the last case "Size + 1" comes before OBJECTID and
    // "Mixed Case" after Size.
    struct Case {
        const char16_t* subFields;
        std::vector<std::u16string> names;
    } cases[] = {
        {u"name, PLACES.SIZE", {u"Name", u"Size"}},
        {u"Name AS Label, Size * 2 Twice, upper(Name), 1.5", {u"Label", u"Twice", u"upper(Name)", u"1.5"}},
        {u"*", {u"OBJECTID", u"Name", u"Size"}},
        {u"Size + 1, *, Name AS \"Mixed Case\"", {u"Size + 1", u"OBJECTID", u"Name", u"Size", u"Mixed Case"}},
    };
    for (const Case& c : cases) {
        com::Ptr<IQueryDef> query;
        ASSERT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->CreateQueryDef(&query), S_OK);
        query->put_Tables(com::Bstr(u"Places").get());
        query->put_SubFields(com::Bstr(c.subFields).get());
        com::Ptr<ICursor> cursor;
        // The table has no rows: the names must be known from the query alone.
        ASSERT_EQ(query->Evaluate(&cursor), S_OK) << narrow(c.subFields) << ": " << narrow(errorText());
        com::Ptr<IFields> found;
        ASSERT_EQ(cursor->get_Fields(&found), S_OK);
        LONG count = 0;
        found->get_FieldCount(&count);
        std::vector<std::u16string> names;
        for (LONG i = 0; i < count; ++i) {
            com::Ptr<IField> one;
            found->get_Field(i, &one);
            com::Bstr name;
            one->get_Name(name.out());
            names.emplace_back(name.view());
        }
        // Comparing whole lists checks the order and the number of columns along with the names.
        EXPECT_EQ(names, c.names) << narrow(c.subFields);
    }
}

TEST_F(PgStoreTest, FeatureClassesAreSearchedThroughTheirGridIndex)
{
    com::Ptr<IFeatureClass> wells =
        createFeatureClass(workspace, u"Wells",
                           fields({field(u"OBJECTID", esriFieldTypeOID), field(u"Tag", esriFieldTypeInteger),
                                   geometryField(u"Shape", esriGeometryPoint, false, false, 10.0)}));
    ASSERT_TRUE(wells);
    com::Ptr<IFeatureCursor> insert;
    // The insert is buffered, so rows may wait in the cursor until Flush. The searches below need
    // that Flush to have succeeded.
    ASSERT_EQ(wells->Insert(VARIANT_TRUE, &insert), S_OK);
    com::Ptr<IFeatureBuffer> buffer;
    wells->CreateFeatureBuffer(&buffer);
    // The points are chosen around the box searched below: three inside, one beyond it in x, one
    // beyond it in y, and one with negative coordinates.
    const std::pair<double, double> points[] = {{1, 1}, {5, 5}, {15, 15}, {25, 5}, {5, 25}, {-3, -3}};
    int tag = 0;
    for (auto [x, y] : points) {
        // The one buffer serves all the rows, so shape and tag are both set anew each time; a
        // value left alone would carry over from the point before.
        ASSERT_EQ(buffer->putref_Shape(com::Ptr<IGeometry>(point(x, y))), S_OK);
        buffer->put_Value(1, com::Variant(static_cast<int32_t>(++tag)));
        ASSERT_EQ(insert->InsertFeature(buffer, nullptr), S_OK) << narrow(errorText());
    }
    ASSERT_EQ(insert->Flush(), S_OK) << narrow(errorText());
    insert = nullptr;

    // Searches the class by shape and, when where is not null, by clause too, giving the object
    // IDs of rows that meet both.
    auto found = [&](IGeometry* shape, const char16_t* where) {
        com::Ptr<ISpatialFilter> filter = create<ISpatialFilter>(CLSID_SpatialFilter);
        filter->putref_Geometry(shape);
        filter->put_SpatialRel(esriSpatialRelIntersects);
        if (where)
            filter->put_WhereClause(com::Bstr(where).get());
        return searchOids(com::Ptr<ITable>(wells), com::Ptr<IQueryFilter>(filter));
    };
    com::Ptr<IWorkspace> second = open(false);
    com::Ptr<IFeatureClass> read;
    ASSERT_EQ(com::Ptr<IFeatureWorkspace>(second)->OpenFeatureClass(com::Bstr(u"Wells").get(), &read), S_OK);
    com::Ptr<IEnvelope> box = envelope(0, 0, 16, 16);
    // The box runs from 0 to 16 both ways. (25, 5) and (5, 25) each lie within it on one axis
    // alone, so both axes must be tested to leave them out.
    EXPECT_EQ(found(box, nullptr), (std::vector<LONG>{1, 2, 3}));
    // The clause narrows the spatial result: the first point is in the box, but its tag is 1.
    EXPECT_EQ(found(box, u"Tag > 1"), (std::vector<LONG>{2, 3}));
    com::Ptr<IEnvelope> extent;
    // Read through the second connection. The least x comes from (-3, -3) and the greatest y from
    // (5, 25), points outside the box, so the extent has to cover the whole class.
    ASSERT_EQ(com::Ptr<IGeoDataset>(read)->get_Extent(&extent), S_OK);
    double xmin, ymin, xmax, ymax;
    extent->QueryCoords(&xmin, &ymin, &xmax, &ymax);
    EXPECT_EQ(xmin, -3);
    EXPECT_EQ(ymax, 25);
    com::Ptr<IFeature> feature;
    // The fourth point has different x and y, so swapped coordinates would show.
    ASSERT_EQ(read->GetFeature(4, &feature), S_OK);
    com::Ptr<IGeometry> shape;
    feature->get_Shape(&shape);
    double x = 0, y = 0;
    com::Ptr<IPoint>(shape)->QueryCoords(&x, &y);
    EXPECT_EQ(x, 25);
    EXPECT_EQ(y, 5);
}

TEST_F(PgStoreTest, AnAbortedEditOperationAndAnUnsavedSessionLeaveNoRow)
{
    com::Ptr<ITable> table =
        createTable(workspace, u"Edited",
                    fields({field(u"OBJECTID", esriFieldTypeOID), field(u"N", esriFieldTypeInteger)}));
    com::Ptr<IWorkspaceEdit> edit(workspace);
    // A failed ASSERT in here leaves the lambda and not the test, which goes on to its next step.
    auto add = [&] {
        com::Ptr<IRow> row;
        ASSERT_EQ(table->CreateRow(&row), S_OK) << narrow(errorText());
        ASSERT_EQ(row->Store(), S_OK) << narrow(errorText());
    };
    // The session holds two operations: the first is stopped and so kept, the second aborted.
    // Saving the session must then write the first row without bringing back the second.
    ASSERT_EQ(edit->StartEditing(VARIANT_FALSE), S_OK);
    ASSERT_EQ(edit->StartEditOperation(), S_OK);
    add();
    ASSERT_EQ(edit->StopEditOperation(), S_OK);
    ASSERT_EQ(edit->StartEditOperation(), S_OK);
    add();
    ASSERT_EQ(edit->AbortEditOperation(), S_OK);
    ASSERT_EQ(edit->StopEditing(VARIANT_TRUE), S_OK);
    EXPECT_EQ(searchOids(table, nullptr), (std::vector<LONG>{1}));
    ASSERT_EQ(edit->StartEditing(VARIANT_FALSE), S_OK);
    // This row is added in the session but outside any edit operation, and must still go when the
    // session ends without saving.
    add();
    ASSERT_EQ(edit->StopEditing(VARIANT_FALSE), S_OK);
    EXPECT_EQ(searchOids(table, nullptr).size(), 1u);
}

TEST_F(PgStoreTest, StatementsFromOutsideDoOnlyWhatTheyMay)
{
    com::Ptr<ITable> table =
        createTable(workspace, u"Kept",
                    fields({field(u"OBJECTID", esriFieldTypeOID), field(u"N", esriFieldTypeInteger)}));
    com::Ptr<IRow> row;
    ASSERT_EQ(table->CreateRow(&row), S_OK);
    ASSERT_EQ(row->Store(), S_OK);
    // A where clause reads in a read-only transaction: a function that
    // writes fails there, also inside an edit session, which goes on.
    HRESULT hr = S_OK;
    // The clause is sound SQL and the sequence exists, so it is the write that fails: PostgreSQL
    // refuses nextval in a read-only transaction. The empty list alone would prove nothing, so hr
    // is checked too.
    EXPECT_TRUE(searchOids(table, whereFilter(u"nextval('gdb_datasets_id_seq') > 0"), &hr).empty());
    EXPECT_TRUE(FAILED(hr));
    com::Ptr<IWorkspaceEdit> edit(workspace);
    ASSERT_EQ(edit->StartEditing(VARIANT_FALSE), S_OK);
    EXPECT_TRUE(searchOids(table, whereFilter(u"nextval('gdb_datasets_id_seq') > 0"), &hr).empty());
    EXPECT_TRUE(FAILED(hr));
    // The open quote makes a different kind of failure in the same session: the server cannot
    // parse the clause at all.
    EXPECT_TRUE(searchOids(table, whereFilter(u"N = 'x"), &hr).empty());
    EXPECT_EQ(hr, fdo::E_SQL_SYNTAX);
    // In PostgreSQL a failed statement spoils the transaction around it until a rollback, at least
    // to a savepoint. Storing a row here shows that the failed searches did not do this to the
    // session's edits.
    ASSERT_EQ(table->CreateRow(&row), S_OK) << narrow(errorText());
    ASSERT_EQ(row->Store(), S_OK) << "the session survives the failed statements: " << narrow(errorText());
    ASSERT_EQ(edit->StopEditing(VARIANT_TRUE), S_OK) << narrow(errorText());
    EXPECT_EQ(searchOids(table, nullptr), (std::vector<LONG>{1, 2}));

    // The statements run in this order on one workspace. The first sets N to 5 in both rows and
    // the others must change nothing: a catalog table may not be written, a table may not be
    // dropped, and two statements in one text are not accepted.
    struct Case {
        const char16_t* sql;
        HRESULT expected;
    } cases[] = {
        {u"UPDATE \"Kept\" SET \"N\" = 5", S_OK},
        {u"DELETE FROM gdb_datasets", fdo::E_SQL_REFUSED},
        {u"DROP TABLE \"Kept\"", fdo::E_SQL_REFUSED},
        {u"UPDATE \"Kept\" SET \"N\" = 1; DROP TABLE \"Kept\"", fdo::E_SQL_SYNTAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(workspace->ExecuteSQL(com::Bstr(c.sql).get()), c.expected)
            << narrow(c.sql) << ": " << narrow(errorText());
    // Both rows still holding 5 shows that the table was not dropped and that the first half of
    // the two-part statement did not run either, as it would have set N to 1.
    EXPECT_EQ(searchOids(table, whereFilter(u"N = 5")), (std::vector<LONG>{1, 2}));
}

TEST_F(PgStoreTest, ADatabaseWithoutAGeodatabaseIsNotOpenedAsOne)
{
    // The fixture's own workspace has no part in this test, which needs a database where no
    // catalog was made.
    workspace = nullptr;
    auto connection = pgtest::connect();
    std::shared_ptr<aoengine::Store> store;
    // create is false, so the missing catalog has to be reported instead of being made on the
    // spot.
    EXPECT_EQ(aoengine::PgStore::open(std::move(connection), "postgres", false, store),
              fdo::E_NOT_A_GEODATABASE);
    EXPECT_FALSE(store);
}

}  // namespace

namespace {

// The same datasets reached as an enterprise geodatabase, through the
// workspace factory's connection keywords.
class EnterpriseDatasets : public ::testing::Test {
protected:
    // The geodatabase must exist before connect() is called, as the factory opens one and is not
    // asked to create it.
    void SetUp() override
    {
        PGTEST_REQUIRE_SERVER();
        database_ = std::make_unique<pgtest::ScratchDatabase>();
        pgtest::makeGeodatabase(database_->name());
        factory_ = create<IWorkspaceFactory>(CLSID_SdeWorkspaceFactory);
        ASSERT_TRUE(factory_);
    }
    // The factory is released before the database goes, so that nothing it may hold keeps a
    // session open there.
    void TearDown() override
    {
        factory_ = nullptr;
        database_.reset();
    }

    // Opens a workspace from a property set, as a client would. A failure is reported and gives a
    // null pointer, which callers check before they go on.
    com::Ptr<IWorkspace> connect()
    {
        pgtest::ServerAddress address = pgtest::serverAddress();
        com::Ptr<IPropertySet> set = create<IPropertySet>(CLSID_PropertySet);
        auto put = [&](const char16_t* name, const std::string& value) {
            set->SetProperty(com::Bstr(name).get(), com::Variant(std::u16string_view(u16(value))));
        };
        put(u"SERVER", address.host);
        // 5432 is PostgreSQL's usual port, passed as text when the test server's address names
        // none.
        put(u"INSTANCE", address.port.empty() ? "5432" : address.port);
        put(u"DATABASE", database_->name());
        put(u"USER", address.user);
        com::Ptr<IWorkspace> workspace;
        EXPECT_EQ(factory_->Open(set, 0, &workspace), S_OK) << narrow(errorText());
        return workspace;
    }

    std::unique_ptr<pgtest::ScratchDatabase> database_;
    com::Ptr<IWorkspaceFactory> factory_;
};

TEST_F(EnterpriseDatasets, TablesWrittenThroughOneConnectionAreListedAndReadThroughAnother)
{
    {
        // The writer lives in a block of its own, so it has been released before the reader
        // connects.
        com::Ptr<IWorkspace> writer = connect();
        ASSERT_TRUE(writer);
        com::Ptr<ITable> table = createTable(
            writer, u"Inspections",
            fields({field(u"OBJECTID", esriFieldTypeOID), field(u"Inspector", esriFieldTypeString, 30)}));
        ASSERT_TRUE(table);
        // The rows get the keys 1 and 2 in this order, which the LIKE search below relies on.
        for (const char16_t* name : {u"Ada", u"Grace"}) {
            com::Ptr<IRow> row;
            ASSERT_EQ(table->CreateRow(&row), S_OK) << narrow(errorText());
            row->put_Value(1, text(name));
            ASSERT_EQ(row->Store(), S_OK) << narrow(errorText());
        }
    }
    com::Ptr<IWorkspace> reader = connect();
    ASSERT_TRUE(reader);
    com::Ptr<IEnumDatasetName> names;
    ASSERT_EQ(reader->get_DatasetNames(esriDTAny, &names), S_OK) << narrow(errorText());
    com::Ptr<IDatasetName> name;
    std::vector<std::u16string> listed;
    while (names->Next(&name) == S_OK) {
        com::Bstr text;
        name->get_Name(text.out());
        listed.push_back(text.str());
    }
    // The whole list is compared, so a catalog table showing up among the datasets would fail the
    // test.
    EXPECT_EQ(listed, (std::vector<std::u16string>{u"Inspections"}));
    // A version found through the workspace reads the same tables.
    com::Ptr<IVersion> version;
    ASSERT_EQ(com::Ptr<IVersionedWorkspace>(reader)->FindVersion(com::Bstr(u"DEFAULT").get(), &version), S_OK)
        << narrow(errorText());
    com::Ptr<ITable> table;
    ASSERT_EQ(com::Ptr<IFeatureWorkspace>(version)->OpenTable(com::Bstr(u"Inspections").get(), &table), S_OK)
        << narrow(errorText());
    // The pattern is in lower case and the stored name is Grace. PostgreSQL's own LIKE tells case
    // apart and would find nothing.
    EXPECT_EQ(searchOids(table, whereFilter(u"Inspector LIKE 'g%'")), (std::vector<LONG>{2}))
        << "LIKE is blind to case, as in local geodatabases";
}

// The workspace's transactions are those of its datasets' connection.
TEST_F(EnterpriseDatasets, AnAbortedTransactionLeavesNoRowAndACommittedOneIsSeenByAnother)
{
    com::Ptr<IWorkspace> writer = connect();
    ASSERT_TRUE(writer);
    com::Ptr<ITable> table = createTable(
        writer, u"Kept", fields({field(u"OBJECTID", esriFieldTypeOID), field(u"N", esriFieldTypeInteger)}));
    ASSERT_TRUE(table);
    com::Ptr<ITransactions> transactions(writer);
    ASSERT_TRUE(transactions);
    // The aborted round has to come first: its row takes key 1 and vanishes, and the committed row
    // must then get 2.
    for (bool commit : {false, true}) {
        ASSERT_EQ(transactions->StartTransaction(), S_OK) << narrow(errorText());
        VARIANT_BOOL open = VARIANT_FALSE;
        ASSERT_EQ(transactions->InTransaction(&open), S_OK);
        EXPECT_EQ(open, VARIANT_TRUE);
        com::Ptr<IRow> row;
        ASSERT_EQ(table->CreateRow(&row), S_OK) << narrow(errorText());
        ASSERT_EQ(row->Store(), S_OK) << narrow(errorText());
        ASSERT_EQ(commit ? transactions->CommitTransaction() : transactions->AbortTransaction(), S_OK)
            << narrow(errorText());
    }
    com::Ptr<IWorkspace> reader = connect();
    com::Ptr<ITable> again;
    ASSERT_EQ(com::Ptr<IFeatureWorkspace>(reader)->OpenTable(com::Bstr(u"Kept").get(), &again), S_OK);
    EXPECT_EQ(searchOids(again, nullptr), (std::vector<LONG>{2}))
        << "the aborted row's key is not given again";
}

TEST_F(EnterpriseDatasets, DomainsAddedThroughOneConnectionAreFoundThroughAnother)
{
    {
        com::Ptr<IWorkspace> writer = connect();
        ASSERT_TRUE(writer);
        com::Ptr<IRangeDomain> range = create<IRangeDomain>(CLSID_RangeDomain);
        // The same domain object seen through a second interface: name and field type are set
        // through this one, the limits through the other.
        com::Ptr<IDomain> domain(range);
        domain->put_Name(com::Bstr(u"Depth").get());
        domain->put_FieldType(esriFieldTypeDouble);
        range->put_MinValue(com::Variant(0.0));
        range->put_MaxValue(com::Variant(250.5));
        LONG id = -1;
        ASSERT_EQ(com::Ptr<IWorkspaceDomains>(writer)->AddDomain(domain, &id), S_OK) << narrow(errorText());
    }
    com::Ptr<IWorkspace> reader = connect();
    ASSERT_TRUE(reader);
    com::Ptr<IDomain> found;
    ASSERT_EQ(com::Ptr<IWorkspaceDomains>(reader)->get_DomainByName(com::Bstr(u"Depth").get(), &found), S_OK)
        << narrow(errorText());
    com::Variant high;
    ASSERT_EQ(com::Ptr<IRangeDomain>(found)->get_MaxValue(&high), S_OK);
    EXPECT_DOUBLE_EQ(high.dblVal, 250.5);
    com::Ptr<IEnumDomain> all;
    ASSERT_EQ(com::Ptr<IWorkspaceDomains>(reader)->get_Domains(&all), S_OK);
    // Next must answer S_OK once and something else the second time, so neither a duplicate nor a
    // domain of the system's own is listed.
    com::Ptr<IDomain> first, second;
    EXPECT_EQ(all->Next(&first), S_OK);
    EXPECT_NE(all->Next(&second), S_OK) << "one domain only";
}

}  // namespace
