// One million rows of five fields (integer, double, text, date, short):
// inserted through a buffered insert cursor in one transaction and read
// back through a search cursor, beside a plain SQLite insert loop and read
// of the same rows.  The counters give rows per second.
#include "arcobjects/geodatabase.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "com/errorinfo.h"
#include "com/fault.h"
#include "com/variant.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The four benchmarks share this row count: each insert stores this many rows, and the reads
// compare what they saw with it. The last row, i = 999999, holds Amount 499999.5 and the label
// "row 999999".
constexpr int64_t kRows = 1000000;

// Owns one temporary directory for its own lifetime. The benchmarks declare it before the objects
// that use the directory, so it is destroyed after them. Pass it by reference: a copy would remove
// the same directory a second time.
class Folder {
public:
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "aoengine-bench-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so pattern holds the real directory
        // name by the time it is copied. If the call fails, path_ stays empty.
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~Folder()
    {
        std::error_code ec;
        // The overload taking an error_code reports a failure without throwing, which matters
        // inside a destructor.
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Asks for the wanted interface at creation. The cast to void** hides the pointer type from the
// compiler, so the iid and the pointer must both come from I.
template <class I>
com::Ptr<I> create(REFCLSID clsid)
{
    com::Ptr<I> object;
    CoCreateInstance(clsid, nullptr, CLSCTX_ALL, I::iid, reinterpret_cast<void**>(&object));
    return object;
}

// Builds the field through its editing interface and hands it back as the IField that AddField
// takes. A length of 0 leaves the length unset, as the fields other than Label do.
com::Ptr<IField> field(const char16_t* name, esriFieldType type, LONG length = 0)
{
    com::Ptr<IFieldEdit> edit = create<IFieldEdit>(CLSID_Field);
    edit->put_Name(com::Bstr(name).get());
    edit->put_Type(type);
    if (length)
        edit->put_Length(length);
    return com::Ptr<IField>(edit);
}

// GetErrorInfo hands over the thread's current error object and clears it, so call this straight
// after the failing call and once only; a second call would give "no text".
std::string failureText()
{
    com::Ptr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) != S_OK || !info)
        return "no text";
    com::Bstr text;
    info->GetDescription(text.out());
    std::string out;
    // Works per UTF-16 unit: anything beyond ASCII becomes a question mark, and a surrogate pair
    // becomes two.
    for (char16_t c : text.view())
        out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
}

// Decimal digits are ASCII, so widening them one by one is exact: 7 gives "row 7". The longest
// label, "row 999999", has 10 characters and fits the Label field's 20.
std::u16string label(int64_t i)
{
    std::string digits = std::to_string(i);
    return u"row " + std::u16string(digits.begin(), digits.end());
}

// Both pointers start empty. The workspace travels with the table because the insert starts its
// transaction there.
struct Rows {
    com::Ptr<IWorkspace> workspace;
    com::Ptr<ITable> table;
};

// A failure shows in the result: both pointers are empty when the geodatabase cannot be created,
// and only the workspace is set when CreateTable fails.
Rows makeTable(const Folder& folder)
{
    Rows rows;
    com::Ptr<IWorkspaceFactory> factory = create<IWorkspaceFactory>(CLSID_FileGDBWorkspaceFactory);
    std::u16string dir(folder.path().begin(), folder.path().end());
    com::Ptr<IWorkspaceName> name;
    if (FAILED(factory->Create(com::Bstr(dir).get(), com::Bstr(u"bench.gdb").get(), nullptr, 0, &name))) {
        std::fprintf(stderr, "the geodatabase cannot be created: %s\n", failureText().c_str());
        return rows;
    }
    com::Ptr<IUnknown> opened;
    // Create yields only a name object; opening that name gives the workspace itself.
    com::Ptr<IName>(name)->Open(&opened);
    rows.workspace = com::Ptr<IWorkspace>(opened);
    com::Ptr<IFieldsEdit> fields = create<IFieldsEdit>(CLSID_Fields);
    // The order of these calls fixes the field indexes used later: OBJECTID is 0, Count 1, Amount
    // 2, Label 3, Stamp 4 and Flag 5. Moving a field means changing the put_Value and get_Value
    // calls too.
    fields->AddField(field(u"OBJECTID", esriFieldTypeOID));
    fields->AddField(field(u"Count", esriFieldTypeInteger));
    fields->AddField(field(u"Amount", esriFieldTypeDouble));
    fields->AddField(field(u"Label", esriFieldTypeString, 20));
    fields->AddField(field(u"Stamp", esriFieldTypeDate));
    fields->AddField(field(u"Flag", esriFieldTypeSmallInteger));
    HRESULT hr = com::Ptr<IFeatureWorkspace>(rows.workspace)
                     ->CreateTable(com::Bstr(u"Bench").get(), com::Ptr<IFields>(fields), nullptr, nullptr,
                                   nullptr, &rows.table);
    if (FAILED(hr))
        std::fprintf(stderr, "the table cannot be created: %s\n", failureText().c_str());
    return rows;
}

// Does nothing without a table or workspace; the insert benchmark then counts 0 rows and reports
// the error.
void insertThroughInterfaces(ITable* table, IWorkspace* workspace)
{
    if (!table || !workspace)
        return;
    com::Ptr<ITransactions> transactions(workspace);
    transactions->StartTransaction();
    com::Ptr<ICursor> cursor;
    table->Insert(VARIANT_TRUE, &cursor);
    // One buffer serves every row. Each round sets all five values again, so nothing carries over
    // from the row before.
    com::Ptr<IRowBuffer> buffer;
    table->CreateRowBuffer(&buffer);
    for (int64_t i = 0; i < kRows; ++i) {
        // Row i = 12345 gets Count 12345, Amount 6172.5, Label "row 12345", day number 42345 and
        // Flag 1. The day numbers run from 40000 to 49999 and then repeat.
        buffer->put_Value(1, com::Variant(static_cast<int32_t>(i)));
        buffer->put_Value(2, com::Variant(static_cast<double>(i) * 0.5));
        buffer->put_Value(3, com::Variant(std::u16string_view(label(i))));
        buffer->put_Value(4, com::Variant::fromDate(40000.0 + static_cast<double>(i % 10000)));
        buffer->put_Value(5, com::Variant(static_cast<int16_t>(i % 2)));
        // A failed row ends the loop but not the function: the flush and commit below still run,
        // and the caller's row count shows the shortfall.
        if (FAILED(cursor->InsertRow(buffer, nullptr))) {
            std::fprintf(stderr, "row %lld cannot be inserted: %s\n", static_cast<long long>(i),
                         failureText().c_str());
            break;
        }
    }
    // Rows may still wait in the cursor's buffer, so the flush has to come before the commit for
    // them to belong to this transaction.
    if (FAILED(cursor->Flush()))
        std::fprintf(stderr, "the rows cannot be flushed: %s\n", failureText().c_str());
    transactions->CommitTransaction();
}

void BM_InsertThroughInterfaces(benchmark::State& state)
{
    com::journal().enable(false);
    for (auto _ : state) {
        // Making the folder and the empty table is kept off the clock; the timed call covers the
        // inserts, the flush and the commit.
        state.PauseTiming();
        Folder folder;
        Rows rows = makeTable(folder);
        state.ResumeTiming();
        insertThroughInterfaces(rows.table, rows.workspace);
        state.PauseTiming();
        LONG count = 0;
        if (rows.table)
            rows.table->RowCount(nullptr, &count);
        // Releases the table and workspace while the clock is stopped.
        rows = Rows();
        if (count != kRows) {
            state.SkipWithError("not every row was stored");
            break;
        }
        state.ResumeTiming();
    }
    // kIsRate divides the total by the elapsed time: one pass of a million rows in 2 seconds shows
    // as 500000.
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(kRows) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_ReadThroughInterfaces(benchmark::State& state)
{
    com::journal().enable(false);
    Folder folder;
    Rows rows = makeTable(folder);
    insertThroughInterfaces(rows.table, rows.workspace);
    for (auto _ : state) {
        com::Ptr<ICursor> cursor;
        // No filter means all rows, and VARIANT_FALSE asks for a cursor that does not recycle its
        // row object.
        rows.table->Search(nullptr, VARIANT_FALSE, &cursor);
        com::Ptr<IRow> row;
        int64_t seen = 0;
        double sum = 0;
        // Any result but S_OK ends the loop, a failure as well as the end of the rows; the count
        // below tells them apart.
        while (cursor->NextRow(&row) == S_OK) {
            com::Variant amount, text;
            row->get_Value(2, &amount);
            row->get_Value(3, &text);
            // Reading dblVal directly relies on field 2 being the double field Amount.
            sum += amount.dblVal;
            ++seen;
        }
        benchmark::DoNotOptimize(sum);
        if (seen != kRows)
            state.SkipWithError("not every row was read");
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(kRows) * state.iterations(), benchmark::Counter::kIsRate);
}

// Creates the same columns in plain SQLite, with Stamp as a REAL day number. The caller owns the
// handle and closes it.
sqlite3* plainDatabase(const Folder& folder)
{
    sqlite3* db = nullptr;
    sqlite3_open((folder.path() + "/plain.sqlite").c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE Bench(OBJECTID INTEGER PRIMARY KEY AUTOINCREMENT, Count INTEGER, Amount REAL,"
                 " Label TEXT, Stamp REAL, Flag INTEGER)",
                 nullptr, nullptr, nullptr);
    return db;
}

void insertPlain(sqlite3* db)
{
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Bench(OBJECTID, Count, Amount, Label, Stamp, Flag) VALUES(?,?,?,?,?,?)",
                       -1, &insert, nullptr);
    for (int64_t i = 0; i < kRows; ++i) {
        std::u16string text = label(i);
        // Parameters count from 1. The key is given explicitly, from 1 to 1000000, while the
        // values follow i from 0.
        sqlite3_bind_int64(insert, 1, i + 1);
        sqlite3_bind_int64(insert, 2, i);
        sqlite3_bind_double(insert, 3, static_cast<double>(i) * 0.5);
        // The length is in bytes, two for each char16_t: "row 12" passes 12. SQLITE_TRANSIENT
        // makes SQLite copy the text, which is destroyed at the end of this round.
        sqlite3_bind_text16(insert, 4, text.data(), static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 5, 40000.0 + static_cast<double>(i % 10000));
        sqlite3_bind_int64(insert, 6, i % 2);
        sqlite3_step(insert);
        // A stepped statement must be reset before it can be bound again. Reset keeps the old
        // bindings, but the next round replaces all six.
        sqlite3_reset(insert);
    }
    // sqlite3_close refuses a connection that still has open statements, so the statement ends
    // here.
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_InsertPlainSqlite(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Folder folder;
        sqlite3* db = plainDatabase(folder);
        state.ResumeTiming();
        insertPlain(db);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(kRows) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_ReadPlainSqlite(benchmark::State& state)
{
    Folder folder;
    sqlite3* db = plainDatabase(folder);
    insertPlain(db);
    for (auto _ : state) {
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT OBJECTID, Count, Amount, Label, Stamp, Flag FROM Bench ORDER BY OBJECTID",
                           -1, &select, nullptr);
        int64_t seen = 0;
        double sum = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            // Result columns count from 0, unlike the bound parameters: Amount is parameter 3 in
            // the insert and column 2 here.
            sum += sqlite3_column_double(select, 2);
            // Asking for UTF-16 makes SQLite convert its stored UTF-8 text for every row, so this
            // read also yields UTF-16 text.
            benchmark::DoNotOptimize(sqlite3_column_text16(select, 3));
            ++seen;
        }
        sqlite3_finalize(select);
        benchmark::DoNotOptimize(sum);
        if (seen != kRows)
            state.SkipWithError("not every row was read");
    }
    sqlite3_close(db);
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(kRows) * state.iterations(), benchmark::Counter::kIsRate);
}

// Each benchmark runs exactly one pass, and UseRealTime bases the rates on wall-clock time, so
// waiting for the disk counts.
BENCHMARK(BM_InsertThroughInterfaces)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InsertPlainSqlite)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadThroughInterfaces)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPlainSqlite)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
