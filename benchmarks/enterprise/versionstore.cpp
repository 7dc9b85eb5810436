// The version state model on a PostgreSQL server (GEODB_TEST_POSTGRES, a
// libpq connection string; scripts/postgres.sh starts a private server).
// Every commit is a state, and a state sees its whole lineage, so the cost
// of a commit and of a read grows with the number of states before it:
// the argument is that number.  Counters give commits and rows per second.
#include "arcobjects/engine/versionstore.h"
#include "benchserver.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace aoengine;

namespace {

// Measures three operations on a versioned table in a throwaway database: a one-row commit, a full
// read of one state, and a reconcile followed by a post. Each benchmark builds a Geodatabase,
// whose constructor seeds the lineage, and must check store() first, because a failed setup shows
// up there and commitRows uses the store unchecked. The destructor drops the database, so
// benchmarks share no state.
constexpr int kRowsRead = 10000;

PgConnectionSettings settings(const std::string& database)
{
    return benchserver::settings(database);
}

// A database of its own, with one versioned table and `depth` commits of
// one row each on DEFAULT before the measurement.
class Geodatabase {
public:
    explicit Geodatabase(int depth)
    {
        // The process id keeps concurrent runs on one machine apart, but every Geodatabase in a
        // process gets the same name. Only one may live at a time, as a second would drop the
        // first one's database.
        name_ = "geodb_bench_" + std::to_string(getpid());
        // A separate connection does the creating and dropping, because PostgreSQL refuses to drop
        // the database a session is connected to.
        if (PgConnection::open(settings({}), admin_) != S_OK)
            return;
        (void)admin_->exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        if (admin_->exec("CREATE DATABASE " + name_) != S_OK)
            return;
        std::unique_ptr<PgConnection> connection;
        if (PgConnection::open(settings(name_), connection) != S_OK ||
            VersionStore::create(std::move(connection), store_) != S_OK)
            return;
        if (store_->registerTable(
                "points", {{"name", VersionedColumnType::Text}, {"x", VersionedColumnType::Real}}) != S_OK)
            store_.reset();
        for (int i = 0; store_ && i < depth; ++i)
            if (commitRows(1) != S_OK)
                store_.reset();
    }
    ~Geodatabase()
    {
        // The store, which owns the connection to this database, goes before the drop; FORCE ends
        // sessions still attached.
        store_.reset();
        if (admin_)
            (void)admin_->exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    }

    VersionStore* store() { return store_.get(); }

    // All rows share one edit and one commit, so commitRows(100) deepens the lineage by one
    // commit, not by 100. A failed insert returns before commit().
    HRESULT commitRows(int rows, const std::string& version = "DEFAULT")
    {
        std::unique_ptr<VersionEditor> editor;
        if (HRESULT hr = store_->beginEdit(version, editor); FAILED(hr))
            return hr;
        int64_t id = 0;
        for (int i = 0; i < rows; ++i)
            if (HRESULT hr = editor->insert("points", {std::string("p"), std::string("1.5")}, id); FAILED(hr))
                return hr;
        return editor->commit();
    }

private:
    std::string name_;
    std::unique_ptr<PgConnection> admin_;
    std::unique_ptr<VersionStore> store_;
};

void BM_CommitOneRow(benchmark::State& state)
{
    Geodatabase geodatabase(static_cast<int>(state.range(0)));
    if (!geodatabase.store()) {
        state.SkipWithError("no server: set GEODB_TEST_POSTGRES");
        return;
    }
    // Each pass deepens the lineage itself: with Arg(10) and 200 iterations, the last commit has
    // 209 before it.
    for (auto _ : state)
        if (geodatabase.commitRows(1) != S_OK)
            state.SkipWithError("a commit failed");
    state.counters["commits/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ReadVersion(benchmark::State& state)
{
    Geodatabase geodatabase(static_cast<int>(state.range(0)));
    if (!geodatabase.store() || geodatabase.commitRows(kRowsRead) != S_OK) {
        state.SkipWithError("no server: set GEODB_TEST_POSTGRES");
        return;
    }
    int64_t at = 0;
    if (geodatabase.store()->stateOfVersion("DEFAULT", at) != S_OK) {
        state.SkipWithError("no DEFAULT version");
        return;
    }
    // The state is looked up once, as nothing commits after this. With Arg(10) it sees 10 + 10,000
    // rows, so 20 reads count 200,200.
    size_t rows = 0;
    for (auto _ : state) {
        std::vector<VersionedRow> read;
        if (geodatabase.store()->readRows(at, "points", read) != S_OK)
            state.SkipWithError("a read failed");
        rows += read.size();
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}

void BM_ReconcileAndPost(benchmark::State& state)
{
    Geodatabase geodatabase(static_cast<int>(state.range(0)));
    VersionInfo child;
    if (!geodatabase.store() ||
        geodatabase.store()->createVersion("DEFAULT", "child", VersionAccess::Public, "", child) != S_OK) {
        state.SkipWithError("no server: set GEODB_TEST_POSTGRES");
        return;
    }
    // The two versions must move apart again before each timed round, or reconcile would find
    // nothing new in DEFAULT to bring into child.
    for (auto _ : state) {
        state.PauseTiming();
        bool ok = geodatabase.commitRows(100, "child") == S_OK && geodatabase.commitRows(1) == S_OK;
        state.ResumeTiming();
        std::vector<VersionConflict> conflicts;
        ok = ok &&
             geodatabase.store()->reconcile("child", "DEFAULT", ConflictDetection::ByObject, conflicts) ==
                 S_OK &&
             geodatabase.store()->post("child", "DEFAULT") == S_OK;
        if (!ok)
            state.SkipWithError("a reconcile or post failed");
    }
}

// Wall-clock time is needed because the server works in another process, whose CPU time is not
// counted here.
BENCHMARK(BM_CommitOneRow)->Arg(10)->Arg(1000)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadVersion)->Arg(10)->Arg(1000)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReconcileAndPost)
    ->Arg(10)
    ->Arg(1000)
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
