// The store of a local geodatabase: pairs of integers entered many to a
// statement, as a spatial index is built, and kept from a user's statement.
#include "enginetesting.h"

#include "arcobjects/engine/store.h"
#include "arcobjects/fdoerrors.h"

#include <utility>
#include <vector>

using namespace enginetest;

namespace {

using Pairs = std::vector<std::pair<int64_t, int64_t>>;

Pairs storedPairs(aoengine::Store& store)
{
    Pairs pairs;
    aoengine::Statement scan;
    EXPECT_EQ(store.prepare("SELECT a, b FROM pairs ORDER BY a, b", scan), S_OK);
    while (scan && scan.step() == aoengine::StepResult::Row)
        pairs.emplace_back(scan.columnInt(0), scan.columnInt(1));
    return pairs;
}

// Pairs go in many to a step and more than one step holds; a pair the
// table refuses fails the whole call with the caller's words.
TEST(Store, PairsAreEnteredAsGivenAndARefusedOneFailsTheCall)
{
    TempDir dir;
    std::shared_ptr<aoengine::Store> store;
    ASSERT_EQ(aoengine::Store::open(dir.file("pairs.geodatabase"), aoengine::StoreKind::Mobile, true, store),
              S_OK)
        << narrow(errorText());
    ASSERT_EQ(store->exec("CREATE TABLE pairs(a INTEGER NOT NULL, b INTEGER NOT NULL, PRIMARY KEY(a, b)) "
                          "WITHOUT ROWID"),
              S_OK);
    const struct {
        const char* what;
        size_t count;
    } cases[] = {{"none", 0}, {"one", 1}, {"several steps", 10000}};
    int64_t next = 0;
    Pairs all;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pairs given;
        for (size_t i = 0; i < c.count; ++i, ++next)
            given.emplace_back(next % 7 - 3, next);
        ASSERT_EQ(store->insertPairs("pairs(a, b)", given, "The pairs cannot be written"), S_OK)
            << narrow(errorText());
        all.insert(all.end(), given.begin(), given.end());
        std::sort(all.begin(), all.end());
        EXPECT_EQ(storedPairs(*store), all);
    }
    const Pairs twice = {{100, 1}, {-3, 0}};
    EXPECT_EQ(store->insertPairs("pairs(a, b)", twice, "The pairs cannot be written"), fdo::E_INVALID_VALUE);
    EXPECT_EQ(errorText().rfind(u"The pairs cannot be written", 0), 0u) << narrow(errorText());
}

// The function the pairs go through gives a user's statement nothing.
TEST(Store, AUserStatementReadsNoPairs)
{
    TempDir dir;
    std::shared_ptr<aoengine::Store> store;
    ASSERT_EQ(aoengine::Store::open(dir.file("pairs.geodatabase"), aoengine::StoreKind::Mobile, true, store),
              S_OK)
        << narrow(errorText());
    for (const char* sql : {"SELECT first FROM aoengine_pairs(NULL)",
                            "SELECT first FROM aoengine_pairs(x'00')", "SELECT first FROM aoengine_pairs"}) {
        SCOPED_TRACE(sql);
        aoengine::StatementGuard guard;
        aoengine::Statement statement;
        if (store->prepareGuarded(sql, guard, statement) == S_OK && statement) {
            EXPECT_EQ(statement.step(), aoengine::StepResult::Done);
        }
    }
}

// A connection syncs as every write needs it, whether its store made the
// geodatabase or opened it: the log, synced at its checkpoints only, a
// checkpoint after 16 MiB of it.
TEST(Store, AMadeOrOpenedGeodatabaseIsWrittenWithItsLogAndNormalSyncs)
{
    TempDir dir;
    const std::string location = dir.file("synced.geodatabase");
    for (const bool create : {true, false}) {
        SCOPED_TRACE(create ? "made" : "opened");
        std::shared_ptr<aoengine::Store> store;
        ASSERT_EQ(aoengine::Store::open(location, aoengine::StoreKind::Mobile, create, store), S_OK)
            << narrow(errorText());
        const struct {
            const char* pragma;
            const char* value;
        } cases[] = {{"journal_mode", "wal"}, {"synchronous", "1"}, {"wal_autocheckpoint", "4096"}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.pragma);
            aoengine::Statement pragma;
            ASSERT_EQ(store->prepare(std::string("PRAGMA ") + c.pragma, pragma), S_OK) << narrow(errorText());
            ASSERT_EQ(pragma.step(), aoengine::StepResult::Row);
            EXPECT_EQ(pragma.columnText(0), c.value);
        }
    }
}

}  // namespace
