// Rows through the engine's interfaces: values of every field type as
// VARIANTs of the field's type, rows created, stored, searched, updated
// and deleted, and the buffered insert cursor whose errors surface at Flush.
#include "enginetesting.h"

#include "arcobjects/engine/tableobject.h"
#include "com/fault.h"
#include "com/object.h"
#include "com/safearray.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace enginetest;

namespace {

// OBJECTID, Small, Whole, Big, Single, Real, Label(10), Stamp, Bytes, Guid, GlobalID, Document, Must(not
// null)
com::Ptr<ITable> valuesTable(IWorkspace* workspace, const std::u16string& name = u"Samples")
{
    // Must is the one field here made to refuse nulls. A row without a value in it cannot be
    // written, so CreateRow fails on this table, and a buffer has to set Must before its rows are
    // flushed.
    com::Ptr<IField> must = field(u"Must", esriFieldTypeInteger);
    com::Ptr<IFieldEdit>(must)->put_IsNullable(VARIANT_FALSE);
    return createTable(
        workspace, name,
        fields({field(u"OBJECTID", esriFieldTypeOID), field(u"Small", esriFieldTypeSmallInteger),
                field(u"Whole", esriFieldTypeInteger), field(u"Big", esriFieldTypeBigInteger),
                field(u"Single", esriFieldTypeSingle), field(u"Real", esriFieldTypeDouble),
                field(u"Label", esriFieldTypeString, 10), field(u"Stamp", esriFieldTypeDate),
                field(u"Bytes", esriFieldTypeBlob), field(u"Guid", esriFieldTypeGUID),
                field(u"GlobalID", esriFieldTypeGlobalID), field(u"Document", esriFieldTypeXML), must}));
}

// A unique index "Code_UNIQUE" on one field of a table, so that the
// database refuses a row repeating another's value there.
HRESULT addUniqueIndex(ITable* table, IField* column)
{
    // The index is described in full, with its name, uniqueness and fields, before it is handed to
    // AddIndex. The result goes back to the caller, which asserts on it with the engine's error
    // text.
    com::Ptr<IIndexEdit> index = create<IIndexEdit>(CLSID_Index);
    index->put_Name(com::Bstr(u"Code_UNIQUE").get());
    index->put_IsUnique(VARIANT_TRUE);
    com::Ptr<IFieldsEdit> indexFields = create<IFieldsEdit>(CLSID_Fields);
    indexFields->AddField(column);
    index->putref_Fields(com::Ptr<IFields>(indexFields));
    return table->AddIndex(com::Ptr<IIndex>(index));
}

// The positions of the fields in valuesTable, counted from 0. put_Value and get_Value go by index,
// so a field added or moved there must be added or moved here in the same place.
enum Column {
    kOid,
    kSmall,
    kWhole,
    kBig,
    kSingle,
    kReal,
    kLabel,
    kStamp,
    kBytes,
    kGuid,
    kGlobalId,
    kDocument,
    kMust
};

// An insert cursor of a values table and one buffer for all its rows, the
// buffer's must-have field set.
struct ReusedBuffer {
    // The directory is declared first and so destroyed last. An insert cursor writes its unflushed
    // rows when it goes, and it needs its files still in place for that.
    TempDir dir;
    com::Ptr<ITable> table;
    com::Ptr<ICursor> insert;
    com::Ptr<IRowBuffer> buffer;
};

// The result is filled in through a reference because ASSERT needs a function returning void. A
// failed ASSERT ends this function alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
// with it.
void openReusedBuffer(ReusedBuffer& reused, const char* file, const std::u16string& name)
{
    // The workspace pointer is local; after the return the tests work through the table, the
    // cursor and the buffer alone.
    com::Ptr<IWorkspace> workspace = createWorkspace(reused.dir, file);
    reused.table = valuesTable(workspace, name);
    ASSERT_EQ(reused.table->Insert(VARIANT_TRUE, &reused.insert), S_OK);
    ASSERT_EQ(reused.table->CreateRowBuffer(&reused.buffer), S_OK);
    // A buffer keeps its values from one InsertRow to the next, so setting Must once serves each
    // row the tests insert from it.
    ASSERT_EQ(reused.buffer->put_Value(kMust, com::Variant(static_cast<int32_t>(1))), S_OK);
}

// The value a stored row holds in a column.
void readStored(ITable* table, LONG oid, Column column, com::Variant& value)
{
    com::Ptr<IRow> row;
    ASSERT_EQ(table->GetRow(oid, &row), S_OK);
    ASSERT_EQ(row->get_Value(column, &value), S_OK);
}

// Each value is computed from the seed, and expectRow computes the same again, so a row needs no
// record of what was put in it. Seed 3 gives Small -3, Whole 3000, Single 1.5 and Real 1.0.
// OBJECTID and GlobalID are left out, as the engine gives those.
void fillRow(IRowBuffer* row, int seed)
{
    ASSERT_EQ(row->put_Value(kSmall, com::Variant(static_cast<int16_t>(-seed))), S_OK);
    ASSERT_EQ(row->put_Value(kWhole, com::Variant(static_cast<int32_t>(seed * 1000))), S_OK);
    // Even seed 1 gives 10000000000, past the 2147483647 a 32-bit integer can hold, so a value cut
    // to 32 bits anywhere on the way would show.
    ASSERT_EQ(row->put_Value(kBig, com::Variant(static_cast<int64_t>(static_cast<int64_t>(seed) *
                                                                     int64_t{10000000000}))),
              S_OK);
    // Halves are exact in a float, so expectRow may compare with plain equality. The thirds of the
    // next field are mostly not exact, but the same division gives the same double on both sides,
    // and equality then demands that each bit survives.
    ASSERT_EQ(row->put_Value(kSingle, com::Variant(0.5f * static_cast<float>(seed))), S_OK);
    ASSERT_EQ(row->put_Value(kReal, com::Variant(seed / 3.0)), S_OK);
    ASSERT_EQ(row->put_Value(kLabel, text(u"r\u00e9" + u16(std::to_string(seed)))), S_OK);
    // A date is a count of days, and the quarter is six in the morning. It is exact in binary, so
    // the time of day can be compared for equality too.
    ASSERT_EQ(row->put_Value(kStamp, com::Variant::fromDate(45000.25 + seed)), S_OK);
    // The length is given because the bytes start with a NUL, at which a string built from the
    // bare literal would end at once.
    ASSERT_EQ(row->put_Value(kBytes, blobOf(std::string("\0\1\2", 3) + std::to_string(seed))), S_OK);
    // Eleven zeros and one digit make the last group of twelve; the remainder keeps it to one
    // digit for larger seeds. The letters go in as lower case and are expected back in upper case.
    ASSERT_EQ(row->put_Value(kGuid, text(u"{0a1b2c3d-0000-0000-0000-00000000000" +
                                         u16(std::to_string(seed % 10)) + u"}")),
              S_OK);
    ASSERT_EQ(row->put_Value(kDocument, text(u"<doc n=\"" + u16(std::to_string(seed)) + u"\"/>")), S_OK);
    ASSERT_EQ(row->put_Value(kMust, com::Variant(static_cast<int32_t>(seed))), S_OK);
}

// The type is checked before the union member is read. For texts the check is an ASSERT, since
// bstrVal would be no valid pointer if the variant held something else. That ASSERT leaves this
// function only, so the caller has to look for failures itself.
void expectRow(IRow* row, int seed)
{
    com::Variant v;
    row->get_Value(kSmall, &v);
    EXPECT_EQ(v.vt, VT_I2);
    EXPECT_EQ(v.iVal, -seed);
    row->get_Value(kWhole, &v);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, seed * 1000);
    row->get_Value(kBig, &v);
    EXPECT_EQ(v.vt, VT_I8);
    EXPECT_EQ(v.llVal, static_cast<int64_t>(seed) * 10000000000LL);
    row->get_Value(kSingle, &v);
    EXPECT_EQ(v.vt, VT_R4);
    EXPECT_EQ(v.fltVal, 0.5f * static_cast<float>(seed));
    row->get_Value(kReal, &v);
    EXPECT_EQ(v.vt, VT_R8);
    EXPECT_EQ(v.dblVal, seed / 3.0);
    row->get_Value(kLabel, &v);
    ASSERT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(com::bstrView(v.bstrVal), u"r\u00e9" + u16(std::to_string(seed)));
    row->get_Value(kStamp, &v);
    EXPECT_EQ(v.vt, VT_DATE);
    EXPECT_EQ(v.date, 45000.25 + seed);
    row->get_Value(kBytes, &v);
    EXPECT_EQ(bytesOf(v), std::string("\0\1\2", 3) + std::to_string(seed));
    row->get_Value(kGuid, &v);
    ASSERT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(com::bstrView(v.bstrVal),
              u"{0A1B2C3D-0000-0000-0000-00000000000" + u16(std::to_string(seed % 10)) + u"}")
        << "GUIDs are kept in upper case";
    row->get_Value(kGlobalId, &v);
    ASSERT_EQ(v.vt, VT_BSTR);
    // 32 hex digits, four hyphens and two braces make 38. The ID itself cannot be foretold, so its
    // length is what is checked.
    EXPECT_EQ(SysStringLen(v.bstrVal), 38u) << "every row gets a global ID";
    row->get_Value(kDocument, &v);
    ASSERT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(com::bstrView(v.bstrVal), u"<doc n=\"" + u16(std::to_string(seed)) + u"\"/>");
}

TEST(Rows, ValuesOfEveryTypeRoundTripInASecondProcess)
{
    TempDir dir;
    {
        // The block ends before the child process starts, so the cursor, the table and the
        // workspace are released by then, while the directory stays for the child to open.
        com::Ptr<IWorkspace> workspace = createWorkspace(dir, "rows.gdb");
        com::Ptr<ITable> table = valuesTable(workspace);
        com::Ptr<ITransactions> transactions(workspace);
        ASSERT_EQ(transactions->StartTransaction(), S_OK);
        com::Ptr<ICursor> insert;
        ASSERT_EQ(table->Insert(VARIANT_TRUE, &insert), S_OK);
        com::Ptr<IRowBuffer> buffer;
        ASSERT_EQ(table->CreateRowBuffer(&buffer), S_OK);
        for (int seed = 1; seed <= 5; ++seed) {
            fillRow(buffer, seed);
            com::Variant oid;
            ASSERT_EQ(insert->InsertRow(buffer, &oid), S_OK) << narrow(errorText());
            // The object ID is known as soon as InsertRow returns, before the row is written: the
            // five rows of the new table get 1 to 5.
            EXPECT_EQ(oid.vt, VT_I4);
            EXPECT_EQ(oid.lVal, seed);
        }
        // The flush must come before the commit, because buffered rows reach the database only
        // when flushed and would otherwise miss the transaction.
        ASSERT_EQ(insert->Flush(), S_OK) << narrow(errorText());
        ASSERT_EQ(transactions->CommitTransaction(), S_OK);
    }
    // A process of its own opens the geodatabase the first one closed.
    int code = inChildProcess([&] {
        // A failed EXPECT in the child is not recorded in the parent, so each step has an exit
        // code of its own and the parent compares the code with 0. The number tells which step
        // failed.
        com::Ptr<IWorkspace> workspace;
        if (openWorkspace(dir.file("rows.gdb"), workspace) != S_OK)
            return 1;
        com::Ptr<ITable> table;
        if (com::Ptr<IFeatureWorkspace>(workspace)->OpenTable(com::Bstr(u"Samples").get(), &table) != S_OK)
            return 2;
        com::Ptr<ICursor> cursor;
        // Whole is 1000 times the seed, so the clause passes seeds 3, 4 and 5; their labels all
        // begin with r.
        if (table->Search(whereFilter(u"Whole >= 3000 AND Label LIKE 'r%'"), VARIANT_FALSE, &cursor) != S_OK)
            return 3;
        int seed = 3;
        com::Ptr<IRow> row;
        while (cursor->NextRow(&row) == S_OK) {
            expectRow(row, seed++);
            if (::testing::Test::HasFailure())
                return 4;
        }
        // The seed starts at 3 and goes up by one for each row, so it stands at 6 after exactly
        // three rows. Fewer or more give code 5.
        return seed == 6 ? 0 : 5;
    });
    EXPECT_EQ(code, 0);
}

// A zero, an empty text and an empty blob are values of their own: read
// back, none of them turns into a null, and a null stays a null.
TEST(Rows, ZerosEmptiesAndNullsReadBackAsTheyWereStored)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "zeros.gdb");
    com::Ptr<ITable> table = valuesTable(workspace);
    com::Ptr<IRowBuffer> buffer;
    ASSERT_EQ(table->CreateRowBuffer(&buffer), S_OK);
    com::Ptr<ICursor> insert;
    ASSERT_EQ(table->Insert(VARIANT_TRUE, &insert), S_OK);
    // The values of the first row, by column. The list serves three times: to fill the buffer, to
    // check the types and values read back, and to name the columns that must be null in the
    // second row.
    const std::vector<std::pair<int, com::Variant>> zeros = {
        {kSmall, com::Variant(static_cast<int16_t>(0))},
        {kWhole, com::Variant(static_cast<int32_t>(0))},
        {kBig, com::Variant(static_cast<int64_t>(0))},
        {kSingle, com::Variant(0.0f)},
        {kReal, com::Variant(0.0)},
        {kLabel, text(u"")},
        {kStamp, com::Variant::fromDate(0.0)},
        {kBytes, blobOf("")},
        {kDocument, text(u"")},
    };
    for (const auto& [column, value] : zeros)
        ASSERT_EQ(buffer->put_Value(column, value), S_OK) << column;
    ASSERT_EQ(buffer->put_Value(kMust, com::Variant(static_cast<int32_t>(0))), S_OK);
    com::Variant oid;
    ASSERT_EQ(insert->InsertRow(buffer, &oid), S_OK) << narrow(errorText());
    // The second row needs a new buffer, since the first still holds the zeros. Here nothing but
    // Must is set, so the listed columns stay null.
    com::Ptr<IRowBuffer> nulls;
    ASSERT_EQ(table->CreateRowBuffer(&nulls), S_OK);
    ASSERT_EQ(nulls->put_Value(kMust, com::Variant(static_cast<int32_t>(1))), S_OK);
    ASSERT_EQ(insert->InsertRow(nulls, &oid), S_OK) << narrow(errorText());
    ASSERT_EQ(insert->Flush(), S_OK) << narrow(errorText());
    insert = nullptr;

    com::Ptr<ICursor> cursor;
    ASSERT_EQ(table->Search(nullptr, VARIANT_FALSE, &cursor), S_OK);
    com::Ptr<IRow> row;
    ASSERT_EQ(cursor->NextRow(&row), S_OK);
    for (const auto& [column, stored] : zeros) {
        com::Variant v;
        ASSERT_EQ(row->get_Value(column, &v), S_OK);
        // A zero that came back as null would fail here, as its type would be VT_NULL and not the
        // type that was stored.
        EXPECT_EQ(v.vt, stored.vt) << column;
        // The type read back picks the union member to compare. The blob has no case of its own
        // and falls to the default, where its bytes must be empty.
        switch (v.vt) {
        case VT_I2: EXPECT_EQ(v.iVal, 0) << column; break;
        case VT_I4: EXPECT_EQ(v.lVal, 0) << column; break;
        case VT_I8: EXPECT_EQ(v.llVal, 0) << column; break;
        case VT_R4: EXPECT_EQ(v.fltVal, 0.0f) << column; break;
        case VT_R8: EXPECT_EQ(v.dblVal, 0.0) << column; break;
        case VT_DATE: EXPECT_EQ(v.date, 0.0) << column; break;
        case VT_BSTR: EXPECT_EQ(SysStringLen(v.bstrVal), 0u) << column; break;
        default: EXPECT_EQ(bytesOf(v), "") << column;
        }
    }
    ASSERT_EQ(cursor->NextRow(&row), S_OK);
    for (const auto& [column, stored] : zeros) {
        com::Variant v;
        ASSERT_EQ(row->get_Value(column, &v), S_OK);
        EXPECT_EQ(v.vt, VT_NULL) << column;
    }
    EXPECT_EQ(cursor->NextRow(&row), S_FALSE);
}

// A batch binds many texts at once: ASCII ones short and at the longest
// that is narrowed, longer ones, others and empty ones, more of them than a
// statement keeps room for.  Each row reads back with its own texts.
TEST(Rows, EveryTextOfABatchReadsBackAsItWasGiven)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "texts.gdb");
    com::Ptr<ITable> table =
        createTable(workspace, u"Texts",
                    fields({field(u"OBJECTID", esriFieldTypeOID), field(u"A", esriFieldTypeString, 400),
                            field(u"B", esriFieldTypeString, 400), field(u"C", esriFieldTypeString, 400),
                            field(u"D", esriFieldTypeString, 400)}));
    // Row plus column picks one of five kinds of text, so the four texts of a row are of four
    // different kinds and a column meets all five within five rows. Row 0 gets a short text, one
    // of 256 units, one of 301 and one not ASCII; row 1 has its empty text in column 4.
    auto textOf = [](int row, int column) -> std::u16string {
        std::u16string digits = u16(std::to_string(row));
        switch ((row + column) % 5) {
        case 0: return u"";
        case 1: return u"short " + digits;
        // The padding depends on the number of digits, so the length is 256 whatever the row: row
        // 37 has 2 digits and 254 x's. The row number in front makes a text that landed in another
        // row visible.
        case 2: return digits + std::u16string(256 - digits.size(), u'x');  // the longest narrowed
        case 3: return digits + std::u16string(300, u'y');
        default: return u"gr\u00fc\u00dfe " + digits + u" \u6771\U0001F600";
        }
    };
    // 260 rows of four texts make 1040, of which 208 are of each kind.
    constexpr int kRows = 260;
    com::Ptr<IRowBuffer> buffer;
    ASSERT_EQ(table->CreateRowBuffer(&buffer), S_OK);
    com::Ptr<ICursor> insert;
    ASSERT_EQ(table->Insert(VARIANT_TRUE, &insert), S_OK);
    // One buffer serves each row, and all four text columns are set anew, so nothing has to carry
    // over.
    for (int row = 0; row < kRows; ++row) {
        for (int column = 1; column <= 4; ++column)
            ASSERT_EQ(buffer->put_Value(column, text(textOf(row, column))), S_OK);
        ASSERT_EQ(insert->InsertRow(buffer, nullptr), S_OK) << narrow(errorText());
    }
    ASSERT_EQ(insert->Flush(), S_OK) << narrow(errorText());
    insert = nullptr;
    com::Ptr<ICursor> cursor;
    ASSERT_EQ(table->Search(nullptr, VARIANT_FALSE, &cursor), S_OK);
    int row = 0;
    // The counter names the row whose texts are expected, which relies on the rows coming back in
    // the order they were inserted. After the loop it is the number of rows read.
    for (com::Ptr<IRow> stored; cursor->NextRow(&stored) == S_OK; ++row)
        for (int column = 1; column <= 4; ++column) {
            com::Variant v;
            ASSERT_EQ(stored->get_Value(column, &v), S_OK);
            ASSERT_EQ(v.vt, VT_BSTR) << "row " << row << " column " << column;
            EXPECT_EQ(com::bstrView(v.bstrVal), textOf(row, column)) << "row " << row << " column " << column;
        }
    // Without this count, a cursor that ended early would pass with the rows it did give.
    EXPECT_EQ(row, kRows);
}

// Texts are bound as UTF-8 where they are ASCII and as UTF-16 otherwise;
// the database holds the same UTF-8 either way.  A wide unit first, in the
// middle or last, of every length around the eight units narrowed at once,
// the units just past ASCII, a NUL inside, a surrogate pair and a text too
// long to narrow: each is stored as its UTF-8, as SQLite itself shows it,
// and reads back through the engine as given.
TEST(Rows, EveryTextIsStoredAsItsUtf8)
{
    struct Case {
        std::u16string given;
        std::string utf8;
    };
    // Each text stands beside the bytes it must become. U+007F is the last character of one byte
    // and U+0080 the first of two. U+00FF would fit a single byte without being ASCII, and U+0100
    // has a low byte of zero, so a narrowing that looked at the low byte alone would lose it.
    std::vector<Case> cases = {
        {u"", ""},
        {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
        {u"\u007f", "\x7f"},
        {u"\u0080", "\xc2\x80"},
        {u"abcdefgh\u00ff", "abcdefgh\xc3\xbf"},
        {u"abcdefgh\u0100", "abcdefgh\xc4\x80"},
        {u"Z\u00fcrich \u5c71\u7530 \U0001F600", "Z\xc3\xbcrich \xe5\xb1\xb1\xe7\x94\xb0 \xf0\x9f\x98\x80"},
        {std::u16string(300, u'q'), std::string(300, 'q')},
        {std::u16string(299, u'q') + u"\u00e9", std::string(299, 'q') + "\xc3\xa9"},
    };
    // Each length adds four cases: the ASCII text alone, and the same with one wide unit first, in
    // the middle and last. Ten lengths add 40 to the nine cases above. At length 1 the three
    // places are the same one, which just repeats a case.
    for (size_t length : {1, 3, 7, 8, 9, 15, 16, 17, 24, 25}) {
        std::u16string ascii;
        for (size_t i = 0; i < length; ++i)
            ascii.push_back(static_cast<char16_t>(u'a' + i % 26));
        // Copying unit by unit gives the right UTF-8 here because the text is ASCII, where one
        // unit is one byte of the same value.
        cases.push_back({ascii, std::string(ascii.begin(), ascii.end())});
        for (size_t wide : {size_t{0}, length / 2, length - 1}) {
            std::u16string given = ascii;
            given[wide] = u'\u00e9';
            std::string utf8(ascii.begin(), ascii.end());
            // The same index fits both strings, as what stands before it is ASCII. One unit
            // becomes two bytes, so a text of 8 units is stored as 9 bytes.
            utf8.replace(wide, 1, "\xc3\xa9");
            cases.push_back({given, utf8});
        }
    }

    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "utf8.gdb");
    com::Ptr<ITable> table =
        createTable(workspace, u"Utf8",
                    fields({field(u"OBJECTID", esriFieldTypeOID), field(u"T", esriFieldTypeString, 400)}));
    com::Ptr<ICursor> insert;
    ASSERT_EQ(table->Insert(VARIANT_TRUE, &insert), S_OK);
    com::Ptr<IRowBuffer> buffer;
    ASSERT_EQ(table->CreateRowBuffer(&buffer), S_OK);
    for (const Case& c : cases) {
        ASSERT_EQ(buffer->put_Value(1, text(c.given)), S_OK) << narrow(errorText());
        ASSERT_EQ(insert->InsertRow(buffer, nullptr), S_OK) << narrow(errorText());
    }
    ASSERT_EQ(insert->Flush(), S_OK) << narrow(errorText());
    insert = nullptr;

    // The rows were inserted in the order of the cases into a new table, so case i is object ID i
    // + 1.
    for (size_t i = 0; i < cases.size(); ++i) {
        com::Ptr<IRow> row;
        ASSERT_EQ(table->GetRow(static_cast<LONG>(i + 1), &row), S_OK) << i;
        com::Variant value;
        ASSERT_EQ(row->get_Value(1, &value), S_OK) << i;
        ASSERT_EQ(value.vt, VT_BSTR) << i;
        EXPECT_EQ(com::bstrView(value.bstrVal), cases[i].given) << i;
    }
    // The engine lets go of the geodatabase before SQLite opens the same file directly, so the
    // bytes checked below are read from the file without the engine's conversion.
    table = nullptr;
    workspace = nullptr;

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir.file("utf8.gdb") + "/geodatabase.sqlite").c_str(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    // typeof shows how the value is stored, so a text put in as a blob of the same bytes would be
    // noticed. The order by object ID lines the rows up with the cases.
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "SELECT typeof(T), T FROM Utf8 ORDER BY OBJECTID", -1, &statement, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(db);
    size_t i = 0;
    for (; sqlite3_step(statement) == SQLITE_ROW && i < cases.size(); ++i) {
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "text") << i;
        // The bytes are taken with their count and not as a C string, since one case has a NUL
        // inside. SQLite may give a null pointer for a value of no bytes, hence the empty string
        // in its place.
        const char* bytes = static_cast<const char*>(sqlite3_column_blob(statement, 1));
        EXPECT_EQ(std::string(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(statement, 1))),
                  cases[i].utf8)
            << i;
    }
    // The loop also ends on an error or a missing row, and this count is what tells those from a
    // full read.
    EXPECT_EQ(i, cases.size());
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

TEST(Rows, CreateRowStoreGetRowAndDelete)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "store.gdb");
    com::Ptr<ITable> table = valuesTable(workspace);
    com::Ptr<IRow> row;
    // CreateRow writes a row at once, before the caller can put a value in it, so a field that
    // needs a value and has no default stops it. A table like this one is filled through buffers.
    ASSERT_EQ(table->CreateRow(&row), fdo::E_NOT_NULLABLE) << "Must has no default and allows no null";
    ASSERT_FALSE(row);

    com::Ptr<IFieldEdit> must;
    com::Ptr<ITable> easy =
        createTable(workspace, u"Easy",
                    fields({field(u"OBJECTID", esriFieldTypeOID), field(u"A", esriFieldTypeInteger),
                            field(u"B", esriFieldTypeString, 5)}));
    ASSERT_EQ(easy->CreateRow(&row), S_OK);
    LONG oid = 0;
    row->get_OID(&oid);
    EXPECT_EQ(oid, 1);
    row->put_Value(1, com::Variant(static_cast<int32_t>(7)));
    ASSERT_EQ(row->Store(), S_OK);
    // A second object for the same stored row: it sees the 7 because Store wrote it, not because
    // the two share values.
    com::Ptr<IRow> again;
    ASSERT_EQ(easy->GetRow(1, &again), S_OK);
    com::Variant value;
    again->get_Value(1, &value);
    EXPECT_EQ(value.lVal, 7);
    EXPECT_EQ(again->put_Value(0, com::Variant(static_cast<int32_t>(9))), fdo::E_INVALID_VALUE)
        << "the object ID is not editable";
    // The text has 7 characters and the field takes 5. put_Value accepts it and Store refuses it,
    // whereas a value of the wrong type is refused by put_Value already, as the text for the
    // number field shows below.
    EXPECT_EQ(again->put_Value(2, text(u"toolong")), S_OK) << "lengths are checked when the row is written";
    EXPECT_EQ(again->Store(), fdo::E_INVALID_VALUE);
    EXPECT_NE(errorText().find(u"longer"), std::u16string::npos);
    EXPECT_EQ(again->put_Value(1, text(u"twelve")), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(again->put_Value(1, text(u"12")), S_OK) << "a text that reads as a number converts";
    // The table has three fields, so 2 is the last index and 9 is past the end.
    EXPECT_EQ(again->put_Value(9, com::Variant()), E_INVALIDARG);

    ASSERT_EQ(row->Delete(), S_OK);
    EXPECT_EQ(easy->GetRow(1, &again), fdo::E_ROW_NOT_FOUND);
    // The row object outlives its stored row. A second Delete through it reports the row as not
    // found and does not pass silently.
    EXPECT_EQ(row->Delete(), fdo::E_ROW_NOT_FOUND);
    // Object IDs are not given twice, not even after the highest was deleted.
    ASSERT_EQ(easy->CreateRow(&row), S_OK);
    // ID 1 was the highest and its row is gone, yet the next row gets 2: the next ID is not worked
    // out from the rows that are left.
    row->get_OID(&oid);
    EXPECT_EQ(oid, 2);
}

TEST(Rows, BufferedInsertErrorsSurfaceAtFlushAndTheGoodRowsStay)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "flush.gdb");
    com::Ptr<IField> must = field(u"Must", esriFieldTypeInteger);
    com::Ptr<IFieldEdit>(must)->put_IsNullable(VARIANT_FALSE);
    com::Ptr<ITable> table = createTable(
        workspace, u"Flushed",
        fields({field(u"OBJECTID", esriFieldTypeOID), field(u"Code", esriFieldTypeString, 3), must}));
    com::Ptr<ICursor> insert;
    ASSERT_EQ(table->Insert(VARIANT_TRUE, &insert), S_OK);
    com::Ptr<IRowBuffer> buffer;
    table->CreateRowBuffer(&buffer);
    // The flag tells whether Must gets a value. Two rows are bad in different ways: the second has
    // a text longer than the three characters of Code, and the third a null in Must. A good row
    // stands on either side of them.
    const std::pair<const char16_t*, bool> rows[] = {
        {u"ok", true}, {u"much too long", true}, {u"ok2", false}, {u"ok3", true}};
    for (auto [code, withMust] : rows) {
        buffer->put_Value(1, text(code));
        buffer->put_Value(2, withMust ? com::Variant(static_cast<int32_t>(1)) : com::Variant::null());
        ASSERT_EQ(insert->InsertRow(buffer, nullptr), S_OK) << "buffered rows are checked when written";
    }
    LONG count = -1;
    table->RowCount(nullptr, &count);
    EXPECT_EQ(count, 0) << "nothing is written before Flush";
    // The code is that of the second row's text, the first of the two refused; a null in a field
    // that allows none has a code of its own, E_NOT_NULLABLE. The text counts both rows.
    EXPECT_EQ(insert->Flush(), fdo::E_INVALID_VALUE);
    std::u16string why = errorText();
    EXPECT_NE(why.find(u"2 of 4 buffered rows"), std::u16string::npos) << narrow(why);
    table->RowCount(nullptr, &count);
    EXPECT_EQ(count, 2);
    // The refused rows have used up IDs 2 and 3, so the last good row keeps the 4 it was given and
    // does not move up.
    EXPECT_EQ(searchOids(table, nullptr), (std::vector<LONG>{1, 4}));
    // A flush empties the buffer of refused rows as well as written ones, so the same error is not
    // reported again.
    EXPECT_EQ(insert->Flush(), S_OK) << "a second flush has nothing left";
}

// One buffer filled row after row: a value of the field's own type is taken
// as it stands, one of another type is converted, a null replaces a number
// and a number a null, and a value that does not fit leaves the one before.
TEST(Rows, AReusedBufferTakesEachValueAsItsFieldsTypeOrKeepsTheOneBefore)
{
    ReusedBuffer reused;
    ASSERT_NO_FATAL_FAILURE(openReusedBuffer(reused, "reused.gdb", u"Reused"));
    // These are borrowed pointers; the struct owns the objects and lives to the end of the test.
    ITable* table = reused.table;
    ICursor* insert = reused.insert;
    IRowBuffer* buffer = reused.buffer;
    // What is given, what put_Value must answer, and the type and value the row must then hold.
    // The value is a double for each kind of number, so one comparison below serves them all.
    struct Case {
        Column column;
        com::Variant given;
        HRESULT hr;
        VARTYPE stored;
        double value;  // of the stored number or date
    };
    // The order matters, as the cases share one buffer and a refused value leaves what the case
    // before put there. The text "eleven" fails and its row is stored with 9; 70000 is above the
    // 32767 of a small integer, and its row is stored with 12.
    const Case cases[] = {
        {kWhole, com::Variant(static_cast<int32_t>(7)), S_OK, VT_I4, 7},
        {kWhole, com::Variant(static_cast<int16_t>(-3)), S_OK, VT_I4, -3},
        {kWhole, com::Variant(2.0), S_OK, VT_I4, 2},
        {kWhole, com::Variant::null(), S_OK, VT_NULL, 0},
        {kWhole, com::Variant(static_cast<int32_t>(9)), S_OK, VT_I4, 9},
        {kWhole, text(u"eleven"), DISP_E_TYPEMISMATCH, VT_I4, 9},
        {kSmall, com::Variant(static_cast<int16_t>(12)), S_OK, VT_I2, 12},
        {kSmall, com::Variant(static_cast<int32_t>(70000)), DISP_E_OVERFLOW, VT_I2, 12},
        {kBig, com::Variant(static_cast<int64_t>(1) << 40), S_OK, VT_I8, 1099511627776.0},
        {kBig, com::Variant(static_cast<int32_t>(5)), S_OK, VT_I8, 5},
        {kSingle, com::Variant(0.5f), S_OK, VT_R4, 0.5},
        {kReal, com::Variant(static_cast<int32_t>(5)), S_OK, VT_R8, 5},
        {kReal, com::Variant(0.25), S_OK, VT_R8, 0.25},
        {kStamp, com::Variant::fromDate(45000.5), S_OK, VT_DATE, 45000.5},
        {kStamp, com::Variant(45001.0), S_OK, VT_DATE, 45001.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(buffer->put_Value(c.column, c.given), c.hr) << c.column;
        // A row is inserted even after a refused value. This keeps case and object ID in step and
        // puts the value that was kept into the table, where it can be checked.
        ASSERT_EQ(insert->InsertRow(buffer, nullptr), S_OK) << narrow(errorText());
    }
    ASSERT_EQ(insert->Flush(), S_OK) << narrow(errorText());
    LONG oid = 0;
    for (const Case& c : cases) {
        // The increment inside the trace is what moves to the next row: the first case reads
        // object ID 1. The trace also names the row in a failure.
        SCOPED_TRACE(++oid);
        com::Variant value;
        ASSERT_NO_FATAL_FAILURE(readStored(table, oid, c.column, value));
        ASSERT_EQ(value.vt, c.stored);
        com::Variant number;
        // A null does not convert to a number, so its type is the whole check. The other values
        // convert to a double without loss, even 1099511627776, which is 2 to the power of 40.
        if (c.stored != VT_NULL) {
            ASSERT_EQ(VariantChangeType(&number, &value, 0, VT_R8), S_OK);
            EXPECT_EQ(number.dblVal, c.value);
        }
    }
}

// A reused buffer given text after text stores each as given: a text over
// one as long, a longer or shorter one, an empty one, and a GUID, which is
// still written in its field's form when as long as the one before.
TEST(Rows, AReusedBufferStoresEachTextAsGiven)
{
    ReusedBuffer reused;
    ASSERT_NO_FATAL_FAILURE(openReusedBuffer(reused, "texts.gdb", u"Retexted"));
    ITable* table = reused.table;
    ICursor* insert = reused.insert;
    IRowBuffer* buffer = reused.buffer;
    struct Case {
        Column column;
        std::u16string given;
        std::u16string stored;
    };
    // Each text follows one it could be confused with: xyz has the length of abc, the next is
    // longer, ab is shorter, and cd comes after an empty text. The second GUID is as long as the
    // first, so a shortcut for equal lengths that skipped the change to upper case would show.
    const Case cases[] = {
        {kLabel, u"abc", u"abc"},
        {kLabel, u"xyz", u"xyz"},
        {kLabel, u"r\u00e9sum\u00e9", u"r\u00e9sum\u00e9"},
        {kLabel, u"ab", u"ab"},
        {kLabel, u"", u""},
        {kLabel, u"cd", u"cd"},
        {kGuid, u"{0a1b2c3d-0000-0000-0000-000000000001}", u"{0A1B2C3D-0000-0000-0000-000000000001}"},
        {kGuid, u"{0a1b2c3d-0000-0000-0000-000000000002}", u"{0A1B2C3D-0000-0000-0000-000000000002}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(buffer->put_Value(c.column, text(c.given)), S_OK) << narrow(errorText());
        ASSERT_EQ(insert->InsertRow(buffer, nullptr), S_OK) << narrow(errorText());
    }
    ASSERT_EQ(insert->Flush(), S_OK) << narrow(errorText());
    LONG oid = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(++oid);
        com::Variant value;
        // A fatal failure in the helper leaves only the helper, and the value would stay empty, so
        // the test stops here with it.
        ASSERT_NO_FATAL_FAILURE(readStored(table, oid, c.column, value));
        ASSERT_EQ(value.vt, VT_BSTR);
        EXPECT_EQ(com::bstrView(value.bstrVal), c.stored);
    }
}

// Buffered rows go to the database many to a statement; a row only the
// database refuses (here a duplicate under a unique index) is left out alone,
// from a full batch and from the shorter last one, and every other row keeps
// its own values and object ID.
TEST(Rows, RowsTheDatabaseRefusesAreLeftOutOfTheirBatchAlone)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "batches.gdb");
    com::Ptr<IField> code = field(u"Code", esriFieldTypeInteger);
    com::Ptr<ITable> table = createTable(
        workspace, u"Coded",
        fields({field(u"OBJECTID", esriFieldTypeOID), code, field(u"Label", esriFieldTypeString, 20)}));
    // The index makes the database itself the judge of a repeated code. The engine's own checks of
    // type and length find nothing wrong with such a row, so it gets as far as the statement.
    ASSERT_EQ(addUniqueIndex(table, code), S_OK) << narrow(errorText());

    // The number of rows that go into one statement for a table of three fields. It is asked of
    // the engine, so the boundaries below stay at the real ends of the batches if that number
    // changes.
    const int batch = static_cast<int>(aoengine::rowsPerInsert(3));
    const int kRows = 2 * batch + 30;  // two full batches and a shorter one
    // Rows repeating the first row's code: in the first batch, ending it,
    // starting the second and in the last.
    const std::vector<int> duplicates = {2, batch - 1, batch, kRows - 2};
    // Row 0 is not among the duplicates: it holds code 0 first and is stored. The listed rows
    // repeat that 0 later and are the ones refused.
    auto isDuplicate = [&](int i) {
        return std::find(duplicates.begin(), duplicates.end(), i) != duplicates.end();
    };
    com::Ptr<ICursor> insert;
    ASSERT_EQ(table->Insert(VARIANT_TRUE, &insert), S_OK);
    com::Ptr<IRowBuffer> buffer;
    table->CreateRowBuffer(&buffer);
    for (int i = 0; i < kRows; ++i) {
        // A row that is not a duplicate has its own number as its code and again in its label, so
        // values that slid over from a neighbour would show in either field.
        buffer->put_Value(1, com::Variant(static_cast<int32_t>(isDuplicate(i) ? 0 : i)));
        buffer->put_Value(2, text(u"row " + u16(std::to_string(i))));
        ASSERT_EQ(insert->InsertRow(buffer, nullptr), S_OK);
    }
    EXPECT_TRUE(FAILED(insert->Flush()));
    std::u16string why = errorText();
    // The four are counted over the whole flush, though they fall into three different batches.
    EXPECT_NE(why.find(u"4 of " + u16(std::to_string(kRows)) + u" buffered rows"), std::u16string::npos)
        << narrow(why);

    // Row i has object ID i + 1, so the refused rows leave gaps at 3, batch, batch + 1 and kRows -
    // 1. The rows after a gap keep the IDs they were given.
    std::vector<LONG> expected;
    for (int i = 0; i < kRows; ++i)
        if (!isDuplicate(i))
            expected.push_back(i + 1);
    EXPECT_EQ(searchOids(table, nullptr), expected);
    // The rows looked at are the holder of the repeated code, the nearest stored rows on either
    // side of the refused pair between the first two batches, the first row of the last batch and
    // the last row of all.
    for (int i : {0, batch - 2, batch + 1, 2 * batch, kRows - 1}) {
        const LONG oid = i + 1;
        com::Ptr<IRow> row;
        ASSERT_EQ(table->GetRow(oid, &row), S_OK) << oid;
        com::Variant value;
        row->get_Value(1, &value);
        EXPECT_EQ(value.lVal, oid - 1);
        row->get_Value(2, &value);
        EXPECT_EQ(com::bstrView(value.bstrVal), u"row " + u16(std::to_string(oid - 1)));
    }
}

// Buffered rows stored many to a statement keep the object IDs the cursor
// handed out, whatever keys the table gave or holds before them: in a new
// table, after its last rows were deleted, after a statement stored a row
// or moved one under a key far ahead, and around a row the database
// refused at the end of a batch.
TEST(Rows, BufferedRowsKeepTheObjectIdsTheCursorHandedOut)
{
    // What happens to the table between the two loads. The last three go through SQL, past the
    // engine's own rows and cursors, so the next cursor has to cope with keys it did not give.
    enum class Before { Nothing, DeleteTheLast, StoreFarAhead, MoveFarAhead };
    const struct {
        const char* what;
        Before before;  // between the two loads
        int refused;    // the row of the second load the database refuses, or -1
    } cases[] = {
        {"a new table", Before::Nothing, -1},
        {"the last rows deleted", Before::DeleteTheLast, -1},
        {"a row stored far ahead", Before::StoreFarAhead, -1},
        {"a row moved far ahead", Before::MoveFarAhead, -1},
        {"a refused row ending a batch", Before::Nothing, static_cast<int>(aoengine::rowsPerInsert(2)) - 1}};
    const int kRows =
        2 * static_cast<int>(aoengine::rowsPerInsert(2)) + 20;  // two full batches and a shorter one
    // kKept stands for the 100 written out in the DELETE statement below and must agree with it.
    // kFarAhead is twice as far as two loads of kRows reach, so neither load runs into it.
    const LONG kKept = 100, kFarAhead = 4 * kRows;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a geodatabase of its own, since the keys a table has already given are
        // part of what is tested.
        TempDir dir;
        com::Ptr<IWorkspace> workspace = createWorkspace(dir, "keyed.gdb");
        com::Ptr<IField> code = field(u"Code", esriFieldTypeInteger);
        com::Ptr<ITable> table =
            createTable(workspace, u"Keyed", fields({field(u"OBJECTID", esriFieldTypeOID), code}));
        ASSERT_EQ(addUniqueIndex(table, code), S_OK) << narrow(errorText());
        // The expected content of the table. The loads add to it and the SQL steps change it to
        // match, and at the end the table is compared with it row by row.
        std::vector<std::pair<LONG, int32_t>> stored;  // object ID and code of each row kept
        // One cursor and one flush per load. The lambda returns nothing, so ASSERT may stand in
        // it, and a failure is passed on by the macro around each call.
        auto load = [&](int32_t firstCode, int refused) {
            com::Ptr<ICursor> insert;
            ASSERT_EQ(table->Insert(VARIANT_TRUE, &insert), S_OK);
            com::Ptr<IRowBuffer> buffer;
            ASSERT_EQ(table->CreateRowBuffer(&buffer), S_OK);
            for (int i = 0; i < kRows; ++i) {
                // The refused row repeats the code of the load's first row, which the unique index
                // forbids. With refused at -1 no row matches, and the codes run on without a
                // repeat.
                const int32_t value = i == refused ? firstCode : firstCode + i;  // a code given twice
                ASSERT_EQ(buffer->put_Value(1, com::Variant(value)), S_OK);
                com::Variant oid;
                ASSERT_EQ(insert->InsertRow(buffer, &oid), S_OK) << narrow(errorText());
                ASSERT_EQ(oid.vt, VT_I4);
                // The refused row is handed an ID as well, but it is not expected in the table.
                // The others are noted with the ID the cursor gave and not with one worked out
                // here.
                if (i != refused)
                    stored.emplace_back(oid.lVal, value);
            }
            // The flush must succeed exactly when no row was meant to be refused, so both an
            // unexpected error and a missed duplicate fail here.
            EXPECT_EQ(SUCCEEDED(insert->Flush()), refused < 0) << narrow(errorText());
        };
        // The first load takes codes 0 to kRows - 1 and the second starts at kRows, so the two
        // never meet under the unique index.
        ASSERT_NO_FATAL_FAILURE(load(0, -1));
        if (c.before == Before::DeleteTheLast) {
            ASSERT_EQ(workspace->ExecuteSQL(com::Bstr(u"DELETE FROM Keyed WHERE OBJECTID > 100").get()), S_OK)
                << narrow(errorText());
            // In a new table the first load has IDs 1 to kRows in order, so cutting the list to
            // its first 100 entries matches the deletion of the IDs above 100.
            stored.resize(kKept);
        } else if (c.before == Before::StoreFarAhead) {
            // Code -1 is used by neither load, so the index lets this row in.
            const std::u16string sql =
                u"INSERT INTO Keyed(OBJECTID, Code) VALUES(" + u16(std::to_string(kFarAhead)) + u", -1)";
            ASSERT_EQ(workspace->ExecuteSQL(com::Bstr(sql).get()), S_OK) << narrow(errorText());
            stored.emplace_back(kFarAhead, -1);
        } else if (c.before == Before::MoveFarAhead) {
            const std::u16string sql =
                u"UPDATE Keyed SET OBJECTID = " + u16(std::to_string(kFarAhead)) + u" WHERE OBJECTID = 7";
            ASSERT_EQ(workspace->ExecuteSQL(com::Bstr(sql).get()), S_OK) << narrow(errorText());
            // Object ID 7 is the seventh row of the first load, at index 6. Its code stays as it
            // was and only the key moves.
            stored[6].first = kFarAhead;
        }
        // The second load opens a new cursor after the change, and each row must be stored under
        // whatever ID that cursor hands out.
        ASSERT_NO_FATAL_FAILURE(load(kRows, c.refused));
        LONG count = -1;
        ASSERT_EQ(table->RowCount(nullptr, &count), S_OK);
        // The count finds rows too many, which the loop below, looking up just the expected ones,
        // would not.
        EXPECT_EQ(count, static_cast<LONG>(stored.size()));
        for (const auto& [oid, value] : stored) {
            com::Ptr<IRow> row;
            ASSERT_EQ(table->GetRow(oid, &row), S_OK) << oid;
            com::Variant got;
            ASSERT_EQ(row->get_Value(1, &got), S_OK);
            EXPECT_EQ(got.lVal, value) << oid;
        }
    }
}

// Each flush applies the rules of the schema as it stands, to every row of
// every batch: a registered global-ID field gives each row an ID of its own;
// unregistered, it keeps the IDs given, gives its own to the rows without
// one and refuses an ID given twice; a text longer than its field is refused.
TEST(Rows, EveryFlushAppliesTheRulesOfTheSchemaAsItStands)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "ruled.gdb");
    com::Ptr<ITable> table =
        createTable(workspace, u"Ruled",
                    fields({field(u"OBJECTID", esriFieldTypeOID), field(u"GlobalID", esriFieldTypeGlobalID),
                            field(u"Code", esriFieldTypeString, 3)}));
    // The table has three fields, and the engine tells how many of its rows share a statement.
    const int batch = static_cast<int>(aoengine::rowsPerInsert(3));
    const int kRows = batch + 10;  // a full batch and a shorter one
    // Rows of the shorter batch; only even rows are given IDs.
    const int kShorter = batch + 5, kEvenShorter = (batch + 2) / 2 * 2;
    // The last group is the twelve digits of 100000000000 + i, so row 7 ends in 100000000007. Each
    // row's ID is different, 38 characters long and already in upper case, the form in which it is
    // read back.
    auto givenId = [](int i) {
        std::string digits = std::to_string(100000000000 + i);
        return u"{8D5C1E3A-0B7F-4A61-9C2E-" + u16(digits.substr(digits.size() - 12)) + u"}";
    };
    // One load of the table under one state of the schema, with the rows that must be refused.
    struct Phase {
        const char* what;
        bool unregistered;
        int tooLong;     // the row whose code is too long
        int givenTwice;  // the row repeating the first row's ID, or -1
    };
    // The order counts, as both phases load the same table and the second unregisters the field.
    // In the second, row 7 is odd and has no ID given, so it fails for its text alone. The row
    // with the repeated ID must be even, since only even rows are given one; batch + 2 rounded
    // down to even is such a row in the shorter batch, for example 42 whether a batch has 40 or 41
    // rows.
    const Phase phases[] = {{"registered", false, kShorter, -1}, {"unregistered", true, 7, kEvenShorter}};
    // The IDs of both phases, so that one repeated between the loads is found as well as one
    // within a load.
    std::vector<std::u16string> seen;
    LONG stored = 0;
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.what);
        com::Ptr<IGlobalIDRegistration> registration(table);
        if (phase.unregistered) {
            // The change is made before this phase's cursor is opened, and its flush must no
            // longer fill in the IDs by itself for rows that have one.
            ASSERT_EQ(registration->UnregisterGlobalID(com::Bstr(u"GlobalID").get()), S_OK)
                << narrow(errorText());
        }
        com::Ptr<ICursor> insert;
        ASSERT_EQ(table->Insert(VARIANT_TRUE, &insert), S_OK);
        com::Ptr<IRowBuffer> buffer;
        ASSERT_EQ(table->CreateRowBuffer(&buffer), S_OK);
        for (int i = 0; i < kRows; ++i) {
            // A registered field takes no value of the writer's.
            if (phase.unregistered) {
                // Odd rows are given a null and must get an ID from the engine. The row that is to
                // clash takes the ID of row 0, which is stored earlier in the same flush.
                const com::Variant id =
                    i % 2 ? com::Variant::null() : text(givenId(i == phase.givenTwice ? 0 : i));
                ASSERT_EQ(buffer->put_Value(1, id), S_OK);
            }
            // "long" has four characters and the field takes three.
            ASSERT_EQ(buffer->put_Value(2, text(i == phase.tooLong ? u"long" : u"ok")), S_OK);
            ASSERT_EQ(insert->InsertRow(buffer, nullptr), S_OK) << narrow(errorText());
        }
        const int refused = phase.givenTwice >= 0 ? 2 : 1;
        EXPECT_TRUE(FAILED(insert->Flush()));
        const std::u16string why = errorText();
        EXPECT_NE(
            why.find(u16(std::to_string(refused)) + u" of " + u16(std::to_string(kRows)) + u" buffered rows"),
            std::u16string::npos)
            << narrow(why);
        for (int i = 0; i < kRows; ++i) {
            if (i == phase.tooLong || i == phase.givenTwice)
                continue;
            com::Ptr<IRow> row;
            // Refused rows use up their IDs, so the first load takes 1 to kRows in full and the
            // second begins at kRows + 1.
            const LONG oid = (phase.unregistered ? kRows + 1 : 1) + i;
            ASSERT_EQ(table->GetRow(oid, &row), S_OK) << i;
            com::Variant id;
            ASSERT_EQ(row->get_Value(1, &id), S_OK);
            ASSERT_EQ(id.vt, VT_BSTR) << i;
            const std::u16string value(com::bstrView(id.bstrVal));
            // An ID the writer gave is kept to the letter. For odd rows the value is the engine's,
            // so just its length and its being new can be checked.
            if (phase.unregistered && i % 2 == 0)
                EXPECT_EQ(value, givenId(i)) << i;
            EXPECT_EQ(value.size(), 38u) << i;
            EXPECT_EQ(std::find(seen.begin(), seen.end(), value), seen.end()) << "given once: row " << i;
            seen.push_back(value);
        }
        // The first load stores kRows - 1 rows and the second kRows - 2, so the table must end
        // with 2 * kRows - 3.
        stored += kRows - refused;
    }
    LONG count = -1;
    ASSERT_EQ(table->RowCount(nullptr, &count), S_OK);
    EXPECT_EQ(count, stored);
}

// An insert cursor keeps the storage of the rows it has written for the
// rows after them: every row stored must show its own values, nulls and
// shape, from the class's own buffer and from a buffer of another class,
// across flushes and across the batches that share one statement.
TEST(Rows, RowsBufferedAfterAFlushKeepNothingOfTheRowsBefore)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "kept.gdb");
    // Two classes with the same fields. Their buffers hold alike values but belong to different
    // classes, which is the difference under test.
    auto makeClass = [&](const std::u16string& name) {
        return createFeatureClass(
            workspace, name,
            fields({field(u"OBJECTID", esriFieldTypeOID), field(u"Code", esriFieldTypeInteger),
                    field(u"Label", esriFieldTypeString, 20),
                    geometryField(u"Shape", esriGeometryPoint, false, false, 0.0)}));
    };
    com::Ptr<IFeatureClass> points = makeClass(u"Points");
    com::Ptr<IFeatureClass> other = makeClass(u"Other");
    // The argument is the number of fields, the shape included. The size makes the rows of one
    // flush fill a statement twice over and leave a remainder.
    const int kOwnRows =
        2 * static_cast<int>(aoengine::rowsPerInsert(4)) + 20;  // more than two batches of one statement
    // The second load is ten rows shorter than the first, so some of the storage kept from the
    // first flush is not filled again and must not be written again.
    const int kRows = 2 * kOwnRows - 10;
    // The three periods differ, so rows follow one another with changing sets of nulls. Row 0 has
    // a code and a shape but no label, row 3 has none of the three, and row 4 has all of them.
    auto hasCode = [](int i) { return i % 2 == 0; };
    auto hasLabel = [](int i) { return i % 3 != 0; };
    auto hasShape = [](int i) { return i % 4 != 3; };

    com::Ptr<IFeatureCursor> insert;
    ASSERT_EQ(points->Insert(VARIANT_TRUE, &insert), S_OK);
    com::Ptr<IFeatureBuffer> own, foreign;
    ASSERT_EQ(points->CreateFeatureBuffer(&own), S_OK);
    ASSERT_EQ(other->CreateFeatureBuffer(&foreign), S_OK);
    // One point is moved for each row. The rows are written only at the flush, long after the
    // point has moved on, so the stored coordinates show that a row took the values it had when it
    // was inserted.
    com::Ptr<IPoint> p = point(0, 0);
    for (int i = 0; i < kRows; ++i) {
        // The first load uses the class's own buffer and the second the other class's, both
        // through the same cursor.
        IFeatureBuffer* buffer = i < kOwnRows ? own.GetInterfacePtr() : foreign.GetInterfacePtr();
        // The flush falls between the two loads, so the rows after it go into storage that the
        // first load has used.
        if (i == kOwnRows)
            ASSERT_EQ(insert->Flush(), S_OK) << narrow(errorText());
        const com::Variant code = hasCode(i) ? com::Variant(static_cast<int32_t>(i)) : com::Variant::null();
        ASSERT_EQ(buffer->put_Value(1, code), S_OK);
        // A text that is no number is offered to each row after its true code. The refusal must
        // leave the code in place, or the null where the row has none.
        EXPECT_EQ(buffer->put_Value(1, text(u"not a number")), DISP_E_TYPEMISMATCH)
            << "a refused value leaves the one before";
        const com::Variant label =
            hasLabel(i) ? text(u"row " + u16(std::to_string(i))) : com::Variant::null();
        ASSERT_EQ(buffer->put_Value(2, label), S_OK);
        p->PutCoords(i, -i);
        // An empty pointer clears the shape left by the row before; without it the buffer would
        // keep that one.
        ASSERT_EQ(buffer->putref_Shape(hasShape(i) ? com::Ptr<IGeometry>(p) : com::Ptr<IGeometry>()), S_OK);
        ASSERT_EQ(insert->InsertFeature(buffer, nullptr), S_OK) << narrow(errorText());
    }
    ASSERT_EQ(insert->Flush(), S_OK) << narrow(errorText());

    for (int i = 0; i < kRows; ++i) {
        com::Ptr<IFeature> feature;
        ASSERT_EQ(points->GetFeature(i + 1, &feature), S_OK) << i;
        com::Variant value;
        feature->get_Value(1, &value);
        // A value of the wrong type is turned into -1, which no row expects, so the comparison
        // fails without reading a union member that was never set.
        if (hasCode(i))
            EXPECT_EQ(value.vt == VT_I4 ? value.lVal : -1, i);
        else
            EXPECT_EQ(value.vt, VT_NULL) << i;
        feature->get_Value(2, &value);
        if (hasLabel(i))
            EXPECT_EQ(value.vt == VT_BSTR ? std::u16string(com::bstrView(value.bstrVal)) : u"",
                      u"row " + u16(std::to_string(i)));
        else
            EXPECT_EQ(value.vt, VT_NULL) << i;
        com::Ptr<IGeometry> shape;
        ASSERT_EQ(feature->get_Shape(&shape), S_OK);
        // An ASSERT, because the coordinates below are read only from a shape that is there.
        ASSERT_EQ(static_cast<bool>(shape), hasShape(i)) << i;
        if (shape) {
            double x = 0, y = 0;
            com::Ptr<IPoint>(shape)->QueryCoords(&x, &y);
            EXPECT_EQ(x, i);
            EXPECT_EQ(y, -i);
        }
    }
}

// The values of one batch statement are bound side by side, small ones
// from copies the statement keeps: each row gets its own texts and blobs,
// whatever their sizes, and whatever the row before bound.
TEST(Rows, TextsAndBlobsOfEverySizeComeBackAsEachRowGaveThem)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "sizes.gdb");
    com::Ptr<ITable> table =
        createTable(workspace, u"Sizes",
                    fields({field(u"OBJECTID", esriFieldTypeOID), field(u"Name", esriFieldTypeString, 9000),
                            field(u"Note", esriFieldTypeString, 9000), field(u"Bytes", esriFieldTypeBlob)}));
    // The lengths lie on both sides of sizes at which storage may change, such as 15 and 16, or
    // 4096 and 4097, and two of the texts are not ASCII. The last has 4001 units, but 4002 bytes
    // in UTF-8.
    const std::vector<std::u16string> texts = {
        u"",
        u"a",
        u"fifteen letters",
        std::u16string(16, u'b'),
        u"Z\u00fcrich \u5c71\u7530",
        std::u16string(4096, u'c'),
        std::u16string(4097, u'd'),
        std::u16string(4000, u'e') + u"\u00e9",
    };
    // The blobs include one of no bytes and one that is a single NUL, which needs its length given
    // to be a byte at all.
    const std::vector<std::string> blobs = {std::string(), std::string("\0", 1), std::string(4096, '\x7f'),
                                            std::string(4097, '\x01'), std::string(300, '\xff')};
    // Four fields in the table, the object ID included. With more than two batches, the later ones
    // are bound over what the first one left.
    const int kRows =
        2 * static_cast<int>(aoengine::rowsPerInsert(4)) + 30;  // more than two batches of one statement
    // The row number at the end makes each name different, so two rows of the same size cannot be
    // exchanged unnoticed. The field's 9000 characters leave room for it after the longest text.
    auto nameOf = [&](int i) {
        return texts[static_cast<size_t>(i) % texts.size()] + u16(std::to_string(i));
    };
    // The notes are the bare texts, so the empty one and the exact sizes do occur. Steps of three
    // reach all eight: row 0 takes "a" and row 5 the empty one, as 5 * 3 + 1 is 16. Name and note
    // in a row thus differ in size most of the time.
    auto noteOf = [&](int i) { return texts[static_cast<size_t>(i * 3 + 1) % texts.size()]; };
    // There are five blobs to eight texts, so a blob meets a different text each time it comes
    // round, and the pairs repeat only after 40 rows.
    auto blobOfRow = [&](int i) { return blobs[static_cast<size_t>(i) % blobs.size()] + std::to_string(i); };

    com::Ptr<ICursor> insert;
    ASSERT_EQ(table->Insert(VARIANT_TRUE, &insert), S_OK);
    com::Ptr<IRowBuffer> buffer;
    ASSERT_EQ(table->CreateRowBuffer(&buffer), S_OK);
    for (int i = 0; i < kRows; ++i) {
        ASSERT_EQ(buffer->put_Value(1, text(nameOf(i))), S_OK);
        ASSERT_EQ(buffer->put_Value(2, text(noteOf(i))), S_OK);
        ASSERT_EQ(buffer->put_Value(3, blobOf(blobOfRow(i))), S_OK);
        com::Variant oid;
        ASSERT_EQ(insert->InsertRow(buffer, &oid), S_OK) << narrow(errorText());
    }
    ASSERT_EQ(insert->Flush(), S_OK) << narrow(errorText());
    insert = nullptr;

    // New table, so row i is object ID i + 1. The rows are fetched one by one, and a wrong value
    // is then named by its own row.
    for (int i = 0; i < kRows; ++i) {
        com::Ptr<IRow> row;
        ASSERT_EQ(table->GetRow(i + 1, &row), S_OK) << i;
        com::Variant name, note, bytes;
        row->get_Value(1, &name);
        ASSERT_EQ(name.vt, VT_BSTR) << i;
        EXPECT_EQ(com::bstrView(name.bstrVal), nameOf(i)) << i;
        row->get_Value(2, &note);
        ASSERT_EQ(note.vt, VT_BSTR) << i;
        EXPECT_EQ(com::bstrView(note.bstrVal), noteOf(i)) << i;
        row->get_Value(3, &bytes);
        EXPECT_EQ(bytesOf(bytes), blobOfRow(i)) << i;
    }
}

// A buffer of another class is read by its field list: when that list
// cannot be counted, the row is refused, not stored with defaults.
TEST(Rows, AForeignBufferWhoseFieldsCannotBeCountedIsRefused)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "foreign.gdb");
    // Both tables have the same fields, so the foreign buffer would be accepted if its field list
    // could be read. The armed fault is all that stands against it.
    auto makeTable = [&](const std::u16string& name) {
        return createTable(workspace, name,
                           fields({field(u"OBJECTID", esriFieldTypeOID), field(u"A", esriFieldTypeInteger)}));
    };
    com::Ptr<ITable> table = makeTable(u"Target");
    com::Ptr<ITable> other = makeTable(u"Other");
    com::Ptr<ICursor> insert;
    ASSERT_EQ(table->Insert(VARIANT_FALSE, &insert), S_OK);
    com::Ptr<IRowBuffer> foreign;
    ASSERT_EQ(other->CreateRowBuffer(&foreign), S_OK);
    ASSERT_EQ(foreign->put_Value(1, com::Variant(static_cast<int32_t>(7))), S_OK);
    // Armed after the buffer is made and filled, and for a single call, so the count that fails is
    // the one InsertRow asks for.
    com::faults().arm("IFields::get_FieldCount", E_FAIL, u"no count", 1);
    EXPECT_EQ(insert->InsertRow(foreign, nullptr), E_FAIL);
    // This shows that the E_FAIL came from the armed call and from nothing else on the way.
    EXPECT_EQ(com::faults().fired("IFields::get_FieldCount"), 1);
    // The faults are cleared before RowCount, so that it runs undisturbed.
    com::faults().reset();
    LONG rows = -1;
    ASSERT_EQ(table->RowCount(nullptr, &rows), S_OK);
    EXPECT_EQ(rows, 0);
}

TEST(Rows, UnflushedRowsAreWrittenWhenTheCursorGoes)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "release.gdb");
    com::Ptr<ITable> table =
        createTable(workspace, u"Kept",
                    fields({field(u"OBJECTID", esriFieldTypeOID), field(u"A", esriFieldTypeInteger)}));
    {
        // The cursor lives in this block alone, and no Flush is called; leaving the block releases
        // it and that writes the three rows. A release has no result to carry an error, so code
        // that must know about refused rows has to call Flush itself.
        com::Ptr<ICursor> insert;
        table->Insert(VARIANT_TRUE, &insert);
        com::Ptr<IRowBuffer> buffer;
        table->CreateRowBuffer(&buffer);
        for (int i = 0; i < 3; ++i)
            insert->InsertRow(buffer, nullptr);
    }
    LONG count = 0;
    table->RowCount(nullptr, &count);
    EXPECT_EQ(count, 3);
}

TEST(Rows, UpdateCursorChangesAndDeletesTheSelectedRows)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "update.gdb");
    com::Ptr<ITable> table =
        createTable(workspace, u"Counts",
                    fields({field(u"OBJECTID", esriFieldTypeOID), field(u"N", esriFieldTypeInteger)}));
    for (int i = 1; i <= 6; ++i) {
        com::Ptr<IRow> row;
        table->CreateRow(&row);
        row->put_Value(1, com::Variant(static_cast<int32_t>(i)));
        row->Store();
    }
    com::Ptr<ICursor> cursor;
    // The clause selects 3, 4, 5 and 6. The odd ones become 30 and 50 and the even ones are
    // deleted, which leaves object IDs 1, 2, 3 and 5.
    ASSERT_EQ(table->Update(whereFilter(u"N > 2"), VARIANT_TRUE, &cursor), S_OK);
    com::Ptr<IRow> row;
    while (cursor->NextRow(&row) == S_OK) {
        com::Variant n;
        row->get_Value(1, &n);
        if (n.lVal % 2 == 0) {
            ASSERT_EQ(cursor->DeleteRow(), S_OK);
        } else {
            // A changed value that still passes the clause is not met again.
            row->put_Value(1, com::Variant(static_cast<int32_t>(n.lVal * 10)));
            // The new values are even and above 2. Were a row met a second time, it would take the
            // other branch and be deleted, and the ID lists below would show the loss.
            ASSERT_EQ(cursor->UpdateRow(row), S_OK);
        }
    }
    EXPECT_EQ(searchOids(table, nullptr), (std::vector<LONG>{1, 2, 3, 5}));
    EXPECT_EQ(searchOids(table, whereFilter(u"N >= 30")), (std::vector<LONG>{3, 5}));
    // A search cursor neither updates nor deletes; an insert cursor gives no rows.
    com::Ptr<ICursor> search;
    table->Search(nullptr, VARIANT_FALSE, &search);
    // A row is fetched first, so the two refusals are about the kind of cursor and not about a
    // missing current row.
    search->NextRow(&row);
    EXPECT_EQ(search->DeleteRow(), fdo::E_CURSOR_WRONG_TYPE);
    EXPECT_EQ(search->UpdateRow(row), fdo::E_CURSOR_WRONG_TYPE);
    com::Ptr<ICursor> insert;
    table->Insert(VARIANT_FALSE, &insert);
    EXPECT_EQ(insert->NextRow(&row), fdo::E_CURSOR_WRONG_TYPE);
}

TEST(Rows, SubFieldsFetchOnlyWhatIsAskedAndStoreLeavesTheRestAlone)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "subfields.gdb");
    com::Ptr<ITable> table =
        createTable(workspace, u"Two",
                    fields({field(u"OBJECTID", esriFieldTypeOID), field(u"A", esriFieldTypeInteger),
                            field(u"B", esriFieldTypeString, 5)}));
    com::Ptr<IRow> row;
    table->CreateRow(&row);
    row->put_Value(1, com::Variant(static_cast<int32_t>(1)));
    row->put_Value(2, text(u"bee"));
    row->Store();

    com::Ptr<IQueryFilter> filter = create<IQueryFilter>(CLSID_QueryFilter);
    // Only A is asked for, neither B nor the object ID, and yet UpdateRow below finds the row it
    // has to change.
    filter->put_SubFields(com::Bstr(u"A").get());
    com::Ptr<ICursor> cursor;
    ASSERT_EQ(table->Update(filter, VARIANT_FALSE, &cursor), S_OK);
    ASSERT_EQ(cursor->NextRow(&row), S_OK);
    com::Variant b;
    row->get_Value(2, &b);
    EXPECT_EQ(b.vt, VT_NULL) << "a field not fetched reads as null";
    // B reads as null in this row. If the update wrote back each field of the row, that null would
    // replace the stored text.
    row->put_Value(1, com::Variant(static_cast<int32_t>(2)));
    ASSERT_EQ(cursor->UpdateRow(row), S_OK);
    // The row is fetched anew without a field list, so B shows what the table holds and not what
    // the cursor left out.
    com::Ptr<IRow> stored;
    table->GetRow(1, &stored);
    stored->get_Value(2, &b);
    ASSERT_EQ(b.vt, VT_BSTR);
    EXPECT_EQ(com::bstrView(b.bstrVal), u"bee") << "the field not fetched keeps its value";

    // One unknown name among known ones refuses the search as a whole, before any row is given,
    // and the error text says which name it was.
    filter->put_SubFields(com::Bstr(u"A, Nope").get());
    EXPECT_EQ(table->Search(filter, VARIANT_FALSE, &cursor), fdo::E_FIELD_NOT_FOUND);
    EXPECT_NE(errorText().find(u"Nope"), std::u16string::npos);
}

TEST(Rows, GetRowsReturnsTheListedRowsInTheirOrder)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "getrows.gdb");
    com::Ptr<ITable> table =
        createTable(workspace, u"Listed", fields({field(u"OBJECTID", esriFieldTypeOID)}));
    for (int i = 0; i < 5; ++i) {
        com::Ptr<IRow> row;
        table->CreateRow(&row);
    }
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 4);
    LONG wanted[] = {4, 2, 99, 1};
    // The array was made for four 32-bit integers counted from 0, and the list has four of the
    // same size, so it can be copied as a block.
    std::memcpy(array->pvData, wanted, sizeof wanted);
    VARIANT oids;
    VariantInit(&oids);
    oids.vt = VT_ARRAY | VT_I4;
    oids.parray = array;
    com::Ptr<ICursor> cursor;
    ASSERT_EQ(table->GetRows(oids, VARIANT_FALSE, &cursor), S_OK);
    // Clearing the variant destroys the array too. It is done before the first row is read, so the
    // cursor must not depend on the caller's array.
    VariantClear(&oids);
    std::vector<LONG> got;
    com::Ptr<IRow> row;
    while (cursor->NextRow(&row) == S_OK) {
        LONG oid = 0;
        row->get_OID(&oid);
        got.push_back(oid);
    }
    // 99 is in no row; the cursor goes on to 1 and neither stops nor fails there. The order is
    // that of the list and not of the object IDs.
    EXPECT_EQ(got, (std::vector<LONG>{4, 2, 1})) << "a missing ID is passed over";
}

TEST(Rows, RecyclingCursorsReuseOneRowObject)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "recycle.gdb");
    com::Ptr<ITable> table = createTable(workspace, u"Rec", fields({field(u"OBJECTID", esriFieldTypeOID)}));
    for (int i = 0; i < 3; ++i) {
        com::Ptr<IRow> row;
        table->CreateRow(&row);
    }
    // The pointers are kept as addresses to compare and are never used after their release.
    // Sorting brings equal ones together, so the distance to the end that unique returns is the
    // number of different row objects.
    auto distinctRows = [&](VARIANT_BOOL recycling) {
        com::Ptr<ICursor> cursor;
        table->Search(nullptr, recycling, &cursor);
        std::vector<IRow*> seen;
        IRow* row = nullptr;
        while (cursor->NextRow(&row) == S_OK) {
            seen.push_back(row);
            // The raw pointer owns a reference from NextRow. It is given back at once, which
            // leaves the cursor free to fill the same object again.
            row->Release();
        }
        std::sort(seen.begin(), seen.end());
        return std::unique(seen.begin(), seen.end()) - seen.begin();
    };
    // Three rows are read, and one address means that all three came in the same object.
    EXPECT_EQ(distinctRows(VARIANT_TRUE), 1);
}

// A cursor refills the row of its last fetch when the caller let go of it:
// no value of one row may show through in the next, and a row the caller
// keeps never changes.
TEST(Rows, RowsOfACursorShowOnlyTheirOwnValues)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "refill.gdb");
    com::Ptr<ITable> table =
        createTable(workspace, u"Refill",
                    fields({field(u"OBJECTID", esriFieldTypeOID), field(u"Label", esriFieldTypeString, 20)}));
    // Texts of one length in a row, the refilled row's text written over.
    const std::vector<std::u16string> labels = {
        u"plain", u"other", u"x", u"caf\u00e9 \u20ac", u"caf\u00e8 \u00a3", u"last", u"lost"};
    // One step more than there are labels, which makes eight rows, the last with a null after a
    // row with a text. Neighbours such as "plain" and "other" have the same length.
    for (size_t i = 0; i <= labels.size(); ++i) {
        com::Ptr<IRow> row;
        ASSERT_EQ(table->CreateRow(&row), S_OK);
        if (i < labels.size())  // the last row keeps its label null
            ASSERT_EQ(row->put_Value(1, text(labels[i])), S_OK);
        ASSERT_EQ(row->Store(), S_OK);
    }
    // A null is turned into a marker of its own, so that it cannot be taken for an empty text.
    auto labelOf = [](IRow* row) {
        com::Variant value;
        EXPECT_EQ(row->get_Value(1, &value), S_OK);
        return value.vt == VT_BSTR ? std::u16string(com::bstrView(value.bstrVal)) : std::u16string(u"<null>");
    };
    std::vector<std::u16string> expected = labels;
    expected.push_back(u"<null>");
    // The first pass lets each row go before the next fetch, so the cursor may refill it. The
    // second holds on to the rows, so the cursor has to make new ones.
    for (bool keep : {false, true}) {
        com::Ptr<ICursor> cursor;
        ASSERT_EQ(table->Search(nullptr, VARIANT_FALSE, &cursor), S_OK);
        std::vector<com::Ptr<IRow>> kept;
        std::vector<std::u16string> got;
        com::Ptr<IRow> row;
        while (cursor->NextRow(&row) == S_OK) {
            got.push_back(labelOf(row));
            if (keep)
                kept.push_back(row);
            // Letting go here, before NextRow is called, is what allows the refill; in the second
            // pass the list still holds the row.
            row = nullptr;
        }
        EXPECT_EQ(got, expected) << (keep ? "rows kept" : "rows let go");
        // The kept rows are read again after the whole table has gone by, when any refill would
        // already have done its damage.
        if (keep)
            for (size_t i = 0; i < kept.size(); ++i)
                EXPECT_EQ(labelOf(kept[i]), expected[i]) << "a kept row is never refilled";
    }
    // A text that cannot be allocated fails the fetch, not the process; a
    // text written over the one of the row before needs no allocation.
    struct Case {
        // The number of rows fetched and let go before the allocation is made to fail. It decides
        // which text the next fetch can write over.
        size_t readBefore;
        HRESULT fetched;
    };
    const Case cases[] = {
        {0, E_OUTOFMEMORY},  // "plain", the first text
        {1, S_OK},           // "other" written over "plain"
        {2, E_OUTOFMEMORY},  // "x" is shorter than "other"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readBefore);
        com::Ptr<ICursor> cursor;
        ASSERT_EQ(table->Search(nullptr, VARIANT_FALSE, &cursor), S_OK);
        com::Ptr<IRow> row;
        for (size_t i = 0; i < c.readBefore; ++i) {
            ASSERT_EQ(cursor->NextRow(&row), S_OK);
            row = nullptr;
        }
        // Armed just before the fetch under test, so the fetches leading up to it get their texts
        // as usual.
        com::faults().arm("SysAllocString", E_OUTOFMEMORY, u"no memory", com::kAlways);
        EXPECT_EQ(cursor->NextRow(&row), c.fetched);
        // A count of 0 shows that the equally long text was written over the old one without
        // asking for memory. In the other cases the first failed allocation ends the fetch and is
        // not tried again.
        EXPECT_EQ(com::faults().fired("SysAllocString"), c.fetched == S_OK ? 0 : 1);
        // Disarmed before labelOf is called, since get_Value gives the caller a text of its own,
        // and that needs an allocation.
        com::faults().disarm("SysAllocString");
        if (c.fetched == S_OK) {
            EXPECT_EQ(labelOf(row), labels[c.readBefore]);
        } else {
            // A failed fetch must leave the pointer empty and not hand out a half-filled row.
            EXPECT_FALSE(row);
        }
    }
}

// The same for shapes: a point the caller lets go may be filled again with
// the next row's, standing as a new one would; a point the caller keeps
// never changes.
TEST(Rows, ShapesOfACursorShowOnlyTheirOwnRows)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "shapes.gdb");
    com::Ptr<IFeatureClass> fc = createFeatureClass(
        workspace, u"Wells",
        fields({field(u"OBJECTID", esriFieldTypeOID), geometryField(u"Shape", esriGeometryPoint)}));
    // The third row has no shape and stands between two that have one, so a point left over from
    // row 2 would show in row 3.
    const std::vector<double> xs = {1.0, 2.0, -1.0, 4.0};  // -1: no shape
    for (double x : xs) {
        com::Ptr<IFeature> feature;
        ASSERT_EQ(fc->CreateFeature(&feature), S_OK);
        if (x >= 0)
            ASSERT_EQ(feature->putref_Shape(com::Ptr<IGeometry>(point(x, 10.0 * x))), S_OK);
        ASSERT_EQ(feature->Store(), S_OK);
    }
    // A missing shape gives -1, the same mark the list uses, so both can be compared directly.
    // Where there is a point, y must be ten times x, which finds one filled from two different
    // rows.
    auto xOf = [](IGeometry* shape) {
        double x = -1.0, y = -1.0;
        if (com::Ptr<IPoint> p = shape) {
            p->QueryCoords(&x, &y);
            EXPECT_EQ(y, 10.0 * x);
        }
        return x;
    };
    for (bool keep : {false, true}) {
        com::Ptr<IFeatureCursor> cursor;
        // The cursor is a recycling one, so the feature itself may be reused; the second pass
        // checks that a shape taken from it is left alone even then.
        ASSERT_EQ(fc->Search(nullptr, VARIANT_TRUE, &cursor), S_OK);
        std::vector<com::Ptr<IGeometry>> kept;
        std::vector<double> got;
        com::Ptr<IFeature> feature;
        while (cursor->NextFeature(&feature) == S_OK) {
            // Declared inside the loop, so the shape is let go at the end of each turn unless the
            // list keeps it.
            com::Ptr<IGeometry> shape;
            ASSERT_EQ(feature->get_Shape(&shape), S_OK);
            got.push_back(xOf(shape));
            if (shape) {
                // The shape handed out first, asked again and as the value
                // of its field, is one object.
                com::Ptr<IGeometry> again;
                ASSERT_EQ(feature->get_Shape(&again), S_OK);
                EXPECT_EQ(again, shape);
                com::Variant value;
                ASSERT_EQ(feature->get_Value(1, value.out()), S_OK);
                ASSERT_EQ(value.vt, VT_UNKNOWN);
                // COM promises one IUnknown pointer per object, so the shape is asked for its own
                // before the two are compared.
                EXPECT_EQ(value.punkVal, com::Ptr<IUnknown>(shape).GetInterfacePtr());
                VARIANT_BOOL zAware = VARIANT_TRUE;
                com::Ptr<IZAware>(shape)->get_ZAware(&zAware);
                EXPECT_EQ(zAware, VARIANT_FALSE) << "as stored, whatever the point before was made";
                // The point is changed after its check, and the change is never stored. If the
                // next row's shape is this same point filled again, it must have lost the setting,
                // which the check above then sees.
                com::Ptr<IZAware>(shape)->put_ZAware(VARIANT_TRUE);
            }
            // Missing shapes are kept too, so that the index in the list stays the index of the
            // row.
            if (keep)
                kept.push_back(shape);
            feature = nullptr;
        }
        EXPECT_EQ(got, xs) << (keep ? "shapes kept" : "shapes let go");
        if (keep)
            for (size_t i = 0; i < kept.size(); ++i)
                EXPECT_EQ(xOf(kept[i]), xs[i]) << "a kept shape is never refilled";
    }
}

// A feature's row answers its buffer interface as the same object, the
// short way while nothing watches queries and the long way while the
// journal or an armed fault does; a table's row refuses it.
TEST(Rows, AFeatureRowIsItsOwnFeatureBufferAndATableRowIsNone)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "buffers.gdb");
    com::Ptr<IFeatureClass> fc = createFeatureClass(
        workspace, u"Wells",
        fields({field(u"OBJECTID", esriFieldTypeOID), geometryField(u"Shape", esriGeometryPoint)}));
    com::Ptr<ITable> table = createTable(workspace, u"Plain", fields({field(u"OBJECTID", esriFieldTypeOID)}));
    // Three rows are prepared: a feature just created, a plain table's row and a feature read
    // through a cursor. The first and the last should answer alike, though they were made in
    // different ways.
    com::Ptr<IFeature> stored;
    ASSERT_EQ(fc->CreateFeature(&stored), S_OK);
    ASSERT_EQ(stored->Store(), S_OK);
    com::Ptr<IRow> plainRow;
    ASSERT_EQ(table->CreateRow(&plainRow), S_OK);
    com::Ptr<IFeatureCursor> cursor;
    ASSERT_EQ(fc->Search(nullptr, VARIANT_TRUE, &cursor), S_OK);
    com::Ptr<IFeature> read;
    ASSERT_EQ(cursor->NextFeature(&read), S_OK);
    // The name under which a query for this one interface can be made to fail, worked out from the
    // interface's ID.
    const std::string fault = com::queryFaultName(IID_IFeatureBuffer);
    enum class Watch { Nothing, Journal, Fault };
    struct Case {
        const char* what;
        IRow* row;
        Watch watch;
        HRESULT answer;
    };
    // The rows are borrowed pointers, owned by the variables above. The armed case expects the
    // fault's own code, which can only come back if the short way is left when a fault is armed.
    const Case cases[] = {
        {"a read feature", read, Watch::Nothing, S_OK},
        {"a read feature, journal on", read, Watch::Journal, S_OK},
        {"a read feature, fault armed", read, Watch::Fault, E_UNEXPECTED},
        {"a new feature", stored, Watch::Nothing, S_OK},
        {"a table's row", plainRow, Watch::Nothing, E_NOINTERFACE},
        {"a table's row, journal on", plainRow, Watch::Journal, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The journal is on for the single query and is turned off again straight after, so the
        // other cases and the cleanup are not watched.
        com::journal().enable(c.watch == Watch::Journal);
        if (c.watch == Watch::Fault)
            com::faults().arm(fault, E_UNEXPECTED, u"no buffer", 1);
        // It starts as some pointer that is not null, so the check below shows that a refused
        // query cleared it, as COM requires.
        void* out = &dir;
        EXPECT_EQ(c.row->QueryInterface(IID_IFeatureBuffer, &out), c.answer);
        com::journal().enable(false);
        if (c.answer != S_OK) {
            EXPECT_EQ(out, nullptr);
            continue;
        }
        auto* buffer = static_cast<IFeatureBuffer*>(out);
        com::Ptr<IUnknown> identity(buffer);
        // Two interfaces belong to one object if their IUnknown pointers are equal, so a separate
        // buffer object holding the same values would fail here.
        EXPECT_EQ(identity, com::Ptr<IUnknown>(c.row));
        // This gives back the reference the query added; the identity pointer has one of its own.
        buffer->Release();
    }
    com::faults().disarm(fault);
}

// A value goes into a field of its own kind as it is; every other field
// refuses it or converts it, whatever value the field held before.
TEST(Rows, AValuePutIsTakenOnlyByAFieldOfItsKindOrConverted)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "put.gdb");
    com::Ptr<IFieldEdit> fixed(field(u"Fixed", esriFieldTypeDouble));
    // The field is marked before the class is created from it, so the class has it as not editable
    // from the start.
    fixed->put_Editable(VARIANT_FALSE);
    com::Ptr<IFeatureClass> fc = createFeatureClass(
        workspace, u"Wells",
        fields({field(u"OBJECTID", esriFieldTypeOID), geometryField(u"Shape", esriGeometryPoint),
                field(u"Count", esriFieldTypeInteger), com::Ptr<IField>(fixed),
                field(u"Name", esriFieldTypeString, 10)}));
    com::Ptr<IFeatureBuffer> buffer;
    ASSERT_EQ(fc->CreateFeatureBuffer(&buffer), S_OK);
    // The cases run in order on one buffer, so an expected value may come from the case before:
    // the text "seven" is refused and the field still holds the 7 converted from a text. There are
    // five fields, which makes 4 the last valid index.
    struct Case {
        const char* what;
        LONG index;
        com::Variant value;
        HRESULT hr;
        VARTYPE heldType;  // VT_EMPTY: not read back
        double held;
    } cases[] = {
        {"a whole number", 2, com::Variant(static_cast<int32_t>(5)), S_OK, VT_I4, 5},
        {"a real into a whole-number field", 2, com::Variant(2.0), S_OK, VT_I4, 2},
        {"a text that reads as a number", 2, com::Variant(std::u16string_view(u"7")), S_OK, VT_I4, 7},
        {"a text that does not", 2, com::Variant(std::u16string_view(u"seven")), DISP_E_TYPEMISMATCH, VT_I4,
         7},
        {"a text", 4, com::Variant(std::u16string_view(u"abc")), S_OK, VT_BSTR, 0},
        {"the object ID", 0, com::Variant(static_cast<int32_t>(9)), fdo::E_INVALID_VALUE, VT_EMPTY, 0},
        {"a field not editable", 3, com::Variant(1.5), fdo::E_INVALID_VALUE, VT_EMPTY, 0},
        {"a number as the shape", 1, com::Variant(static_cast<int32_t>(1)), DISP_E_TYPEMISMATCH, VT_EMPTY, 0},
        {"a place past the fields", 5, com::Variant(static_cast<int32_t>(1)), E_INVALIDARG, VT_EMPTY, 0},
        {"a place before them", -1, com::Variant(static_cast<int32_t>(1)), E_INVALIDARG, VT_EMPTY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(buffer->put_Value(c.index, c.value), c.hr);
        // These cases are all refusals, and the code put_Value returned is the whole check.
        if (c.heldType == VT_EMPTY)
            continue;
        com::Variant held;
        ASSERT_EQ(buffer->get_Value(c.index, held.out()), S_OK);
        EXPECT_EQ(held.vt, c.heldType);
        // Only whole numbers are compared by value here; for the text case the type is checked and
        // held is unused.
        if (c.heldType == VT_I4) {
            EXPECT_EQ(held.lVal, c.held);
        }
    }
    com::Variant number(static_cast<int32_t>(12));
    // The field still holds "abc" from the cases above. The number is converted to the field's
    // type, and the text 12 is read back.
    EXPECT_EQ(buffer->put_Value(4, number), S_OK) << "a number over a text";
    com::Variant name;
    ASSERT_EQ(buffer->get_Value(4, name.out()), S_OK);
    ASSERT_EQ(name.vt, VT_BSTR);
    EXPECT_EQ(std::u16string_view(reinterpret_cast<const char16_t*>(name.bstrVal)), u"12");
}

TEST(Rows, FaultsInjectedIntoCursorsReachTheCaller)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "cursorfaults.gdb");
    com::Ptr<ITable> table = createTable(workspace, u"F", fields({field(u"OBJECTID", esriFieldTypeOID)}));
    com::Ptr<IRow> row;
    table->CreateRow(&row);
    // The fault is armed after the row is created, so the search has a row to give and an empty
    // table cannot explain its end.
    com::faults().arm("ICursor::NextRow", fdo::E_CURSOR_INVALID, u"cursor gone");
    HRESULT hr = S_OK;
    // searchOids passes on the result of its calls through the last argument. An error must not
    // look like the normal end of the rows, or a caller would take a partial list for the full
    // one.
    searchOids(table, nullptr, &hr);
    EXPECT_EQ(hr, fdo::E_CURSOR_INVALID);
    com::faults().arm("ICursor::Flush", fdo::E_NOT_IN_EDIT_OPERATION, u"not editing");
    com::Ptr<ICursor> insert;
    table->Insert(VARIANT_TRUE, &insert);
    // Nothing was inserted, so a flush of this cursor would have no error of its own to report;
    // both the code and the text are those that were armed.
    EXPECT_EQ(insert->Flush(), fdo::E_NOT_IN_EDIT_OPERATION);
    EXPECT_EQ(errorText(), u"not editing");
}

}  // namespace
