// Where clauses and SQL statements as the geodatabase's users write them:
// the dialect's literals, malformed clauses answered with the engine's
// error and a text, and statements that may not change what the engine
// keeps itself.
#include "enginetesting.h"

using namespace enginetest;

namespace {

// Builds a new geodatabase for each test, holding one Places table of five rows. The object IDs 1
// to 5 follow the order of the rows array, and the tests name rows by those IDs, so reordering or
// inserting rows changes nearly every expected list.
class SqlDialect : public ::testing::Test {
protected:
    void SetUp() override
    {
        workspace = createWorkspace(dir, "sql.gdb");
        table =
            createTable(workspace, u"Places",
                        fields({field(u"OBJECTID", esriFieldTypeOID), field(u"Name", esriFieldTypeString, 30),
                                field(u"Opened", esriFieldTypeDate), field(u"Size", esriFieldTypeDouble)}));
        // Opened is a day count from 1899-12-30 with the time of day as its fraction. Before that
        // day the fraction still counts forward from midnight: -1.25 is 06:00 and -1.5 is 12:00 on
        // the same day, so the smaller number is the later time.
        const struct {
            const char16_t* name;
            double opened;
            double size;
        } rows[] = {
            {u"Caf\u00e9 O'Neil", 43831.0, 1.5},  // 2020-01-01
            {u"Bakery", 43831.5, 2.5},            // 2020-01-01 12:00
            {u"Smithy", 44197.0, 3.5},            // 2021-01-01
            {u"Ancient", -1.25, 4.5},             // 1899-12-29 06:00
            {u"Older", -1.5, 5.5},                // 1899-12-29 12:00
        };
        for (const auto& r : rows) {
            com::Ptr<IRow> row;
            table->CreateRow(&row);
            // Value indexes are field positions in the order given to createTable. Position 0 is
            // OBJECTID, which is left to the engine.
            row->put_Value(1, text(r.name));
            row->put_Value(2, com::Variant::fromDate(r.opened));
            row->put_Value(3, com::Variant(r.size));
            row->Store();
        }
    }

    // Members are destroyed in reverse order, so the table and the workspace are released before
    // the directory object that holds their files.
    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    com::Ptr<ITable> table;
};

TEST_F(SqlDialect, WhereClausesSelectWithTheDialectsLiterals)
{
    // The clause for 1899-12-29 09:00 is the telling one: as a plain number that time is -1.375,
    // and a numeric comparison would pick row 5 (-1.5) instead of row 4 (-1.25). A clause of
    // blanks counts as no filter and selects every row.
    struct Case {
        const char16_t* clause;
        std::vector<LONG> oids;
    } cases[] = {
        {u"Name = N'Caf\u00e9 O''Neil'", {1}},
        {u"Name = 'Bakery' OR Size > 5", {2, 5}},
        {u"Opened = date '2020-01-01'", {1}},
        {u"Opened >= date '2020-1-1' AND Opened < date '2020-1-2'", {1, 2}},
        {u"Opened = timestamp '2020-01-01 12:00:00'", {2}},
        {u"Opened > DATE '2020-06-30 23:59:59'", {3}},
        {u"Opened < date '1899-12-29 09:00:00'", {4}},  // dates before the base day keep their order
        {u"Opened < date '1899-12-30'", {4, 5}},
        {u"[Name] LIKE 'B%' OR \"Size\" = 3.5", {2, 3}},
        {u"(Size > 2 AND (Size < 4))", {2, 3}},
        {u"Opened < CURRENT_DATE", {1, 2, 3, 4, 5}},
        {u"Name IN ('Smithy', 'Nowhere')", {3}},
        {u"   ", {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        HRESULT hr = S_OK;
        // Whole vectors are compared, so the order of the IDs counts as well as which ones are
        // found.
        EXPECT_EQ(searchOids(table, whereFilter(c.clause), &hr), c.oids) << narrow(c.clause);
        EXPECT_EQ(hr, S_OK) << narrow(c.clause) << ": " << narrow(errorText());
    }
}

TEST_F(SqlDialect, MalformedWhereClausesFailWithTheEnginesErrorAndAText)
{
    // Some clauses fail only if checked as a unit. "Size > 1) OR (1 = 1" has as many closing as
    // opening parentheses, and simply wrapped in a pair it would become valid and match every row.
    // 2021-02-29 has a possible month and day number, but 2021 is no leap year.
    const char16_t* clauses[] = {
        u"Name = 'unclosed",
        u"Size > ",
        u"(Size > 1",
        u"Size > 1)",
        u"Size > 1) OR (1 = 1",
        u"Size > 1; DELETE FROM Places",
        u"Opened = date '2020-13-01'",
        u"Opened = date '2021-02-29'",
        u"Nowhere = 1",
        u"Size > 1 /* open comment",
        u"\"Name = 1",
    };
    for (const char16_t* clause : clauses) {
        HRESULT hr = S_OK;
        EXPECT_TRUE(searchOids(table, whereFilter(clause), &hr).empty()) << narrow(clause);
        EXPECT_EQ(hr, fdo::E_SQL_SYNTAX) << narrow(clause);
        EXPECT_NE(errorText().find(u"where clause"), std::u16string::npos) << narrow(clause);
    }
    // A null filter counts the whole table. Five rows show that the DELETE after the semicolon
    // never ran.
    LONG count = 0;
    table->RowCount(nullptr, &count);
    EXPECT_EQ(count, 5) << "no clause changed anything";
}

TEST_F(SqlDialect, AWhereClauseCanReadOtherTablesButChangeNothing)
{
    HRESULT hr = S_OK;
    // Only row 1, with a Size of 1.5, passes the inner query.
    EXPECT_EQ(
        searchOids(table, whereFilter(u"OBJECTID IN (SELECT OBJECTID FROM Places WHERE Size < 2)"), &hr),
        (std::vector<LONG>{1}));
    EXPECT_EQ(hr, S_OK) << narrow(errorText());
}

TEST_F(SqlDialect, ExecuteSqlChangesRowsWithTheSameDialect)
{
    // The comparison is strict, so Smithy, opened exactly on 2021-01-01, keeps 3.5. The others
    // become 15, 25, 45 and 55, which the next search for more than 10 finds. One closing
    // semicolon is accepted.
    ASSERT_EQ(workspace->ExecuteSQL(
                  com::Bstr(u"UPDATE Places SET Size = Size * 10 WHERE Opened < date '2021-1-1';").get()),
              S_OK)
        << narrow(errorText());
    EXPECT_EQ(searchOids(table, whereFilter(u"Size > 10")), (std::vector<LONG>{1, 2, 4, 5}));
    ASSERT_EQ(workspace->ExecuteSQL(com::Bstr(u"DELETE FROM Places WHERE Name = N'Smithy'").get()), S_OK);
    EXPECT_EQ(searchOids(table, nullptr), (std::vector<LONG>{1, 2, 4, 5}));
    // The inserted row takes ID 6, the one after the highest in use, so the row created next must
    // get 7.
    ASSERT_EQ(workspace->ExecuteSQL(com::Bstr(u"INSERT INTO Places(Name) VALUES('Added')").get()), S_OK);
    // The engine's own object IDs follow the rows the statement added.
    com::Ptr<IRow> row;
    ASSERT_EQ(table->CreateRow(&row), S_OK);
    LONG oid = 0;
    row->get_OID(&oid);
    EXPECT_EQ(oid, 7);
    // A query and a blank statement both succeed, though neither changes a row.
    ASSERT_EQ(workspace->ExecuteSQL(com::Bstr(u"SELECT count(*) FROM Places").get()), S_OK);
    ASSERT_EQ(workspace->ExecuteSQL(com::Bstr(u"  ").get()), S_OK);
}

TEST_F(SqlDialect, ExecuteSqlRefusesWhatWouldBreakTheGeodatabase)
{
    // Two answers are kept apart: refused for a statement of a kind or on a table that isn't
    // allowed, syntax for text that isn't one complete statement. The doubled DELETE is of the
    // second sort, and its valid first half must not run either. Catalog tables are refused in
    // lower and upper case alike.
    struct Case {
        const char16_t* statement;
        HRESULT expected;
    } cases[] = {
        {u"DROP TABLE Places", fdo::E_SQL_REFUSED},
        {u"CREATE TABLE Other(a)", fdo::E_SQL_REFUSED},
        {u"ALTER TABLE Places ADD COLUMN x", fdo::E_SQL_REFUSED},
        {u"DELETE FROM gdb_datasets", fdo::E_SQL_REFUSED},
        {u"UPDATE GDB_FIELDS SET name = 'x'", fdo::E_SQL_REFUSED},
        {u"COMMIT", fdo::E_SQL_REFUSED},
        {u"PRAGMA writable_schema = 1", fdo::E_SQL_REFUSED},
        {u"ATTACH DATABASE '/tmp/x' AS x", fdo::E_SQL_REFUSED},
        {u"DELETE FROM Places; DELETE FROM Places", fdo::E_SQL_SYNTAX},
        {u"UPDATE Places SET", fdo::E_SQL_SYNTAX},
        {u"UPDATE Places SET Name = 'open", fdo::E_SQL_SYNTAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(workspace->ExecuteSQL(com::Bstr(c.statement).get()), c.expected) << narrow(c.statement);
        EXPECT_FALSE(errorText().empty()) << narrow(c.statement);
    }
    LONG count = 0;
    table->RowCount(nullptr, &count);
    EXPECT_EQ(count, 5);
    // Opening the table again by name shows that it can still be found after the refused DROP and
    // the attempts on the catalog tables.
    com::Ptr<ITable> reopened;
    EXPECT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->OpenTable(com::Bstr(u"Places").get(), &reopened), S_OK);
}

}  // namespace

namespace {

TEST_F(SqlDialect, QueryDefinitionsSelectFieldsOfTheNamedTables)
{
    com::Ptr<IQueryDef> query;
    ASSERT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->CreateQueryDef(&query), S_OK);
    query->put_Tables(com::Bstr(u"Places").get());
    query->put_SubFields(com::Bstr(u"Name, Size").get());
    // Bakery and Smithy meet both conditions. The first row fails on Size with 1.5, and the two
    // rows from 1899 fail on the date.
    query->put_WhereClause(com::Bstr(u"Size > 2 AND Opened >= date '2020-01-01'").get());
    com::Ptr<ICursor> cursor;
    ASSERT_EQ(query->Evaluate(&cursor), S_OK) << narrow(errorText());
    com::Ptr<IFields> fields;
    cursor->get_Fields(&fields);
    LONG count = 0;
    fields->get_FieldCount(&count);
    // The cursor has just the two columns of SubFields, in that order, so Name is 0 and Size is 1
    // here, unlike their positions in the table.
    ASSERT_EQ(count, 2);
    com::Ptr<IField> size;
    fields->get_Field(1, &size);
    esriFieldType type;
    size->get_Type(&type);
    EXPECT_EQ(type, esriFieldTypeDouble) << "a column keeps its field's type";
    std::vector<std::u16string> names;
    com::Ptr<IRow> row;
    while (cursor->NextRow(&row) == S_OK) {
        com::Variant name;
        row->get_Value(0, &name);
        // The string is copied, because the variant that holds it lasts for one pass of the loop
        // only.
        names.push_back(std::u16string(com::bstrView(name.bstrVal)));
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Bakery", u"Smithy"}));
    EXPECT_EQ(cursor->DeleteRow(), fdo::E_CURSOR_WRONG_TYPE);

    // The query object is used again with its SubFields and a valid where clause still set, so the
    // table text alone causes this failure. The text is not split into a name and a second
    // statement.
    query->put_Tables(com::Bstr(u"Places; DROP TABLE Places").get());
    EXPECT_EQ(query->Evaluate(&cursor), fdo::E_TABLE_NOT_FOUND);
    query->put_Tables(com::Bstr(u"gdb_datasets").get());
    EXPECT_EQ(query->Evaluate(&cursor), fdo::E_TABLE_NOT_FOUND)
        << "the catalog is no table of the geodatabase";
    // A valid table is put back first, so that the unfinished clause is what fails.
    query->put_Tables(com::Bstr(u"Places").get());
    query->put_WhereClause(com::Bstr(u"Size >").get());
    EXPECT_EQ(query->Evaluate(&cursor), fdo::E_SQL_SYNTAX);
}

}  // namespace
