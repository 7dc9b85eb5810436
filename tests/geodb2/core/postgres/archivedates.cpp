// The date literals of an archive where clause in the PostgreSQL dialect,
// read by a real server: each stands for the moment it was written from,
// and a clause over the archive's two date fields selects the rows that
// were current then.
#include "postgrestesting.h"

#include "core/dateconversion.h"

#include <string>

using wyn::ex::datetime::DateTimeParts;

namespace {

constexpr uint32_t kPostgreSQL = 5;

// The parse is checked with EXPECT, which reports a failure but does not stop, so the literal is
// still built from whatever the parts then hold.
std::string literal(uint32_t formatType, const std::string& text)
{
    DateTimeParts parts;
    EXPECT_TRUE(wyn::ex::datetime::parseORXorISODateTime(text, parts)) << text;
    std::string out;
    appendDateLiteral(nullptr, formatType, kPostgreSQL, parts, out);
    return out;
}

TEST(ArchiveDates, ThePostgreSQLDialectIsReadAsTheMomentWritten)
{
    PGTEST_REQUIRE_SERVER();
    auto connection = pgtest::connect();
    ASSERT_TRUE(connection);
    struct Case {
        const char* text;
        const char* moment;
    };
    for (uint32_t formatType : {2u, 4u, 6u, 8u}) {
        // A date without a time must come back as midnight, and a time without a date as that time
        // on 1899-12-30, the day the dialect has to supply itself.
        for (const Case& test :
             {Case{"2024-03-05", "2024-03-05 00:00:00"}, Case{"2024-03-05 07:04:09", "2024-03-05 07:04:09"},
              Case{"20240305070409", "2024-03-05 07:04:09"}, Case{"07:04:09", "1899-12-30 07:04:09"}}) {
            aoengine::PgResult result;
            // The server does the comparison: the literal is pasted into the statement, since its
            // syntax is under test, while the expected moment travels as a parameter. A true
            // result reads as the text t.
            ASSERT_EQ(
                connection->exec("SELECT (" + literal(formatType, test.text) + ")::timestamp = $1::timestamp",
                                 {aoengine::PgParam::text(test.moment)}, result),
                S_OK)
                << literal(formatType, test.text);
            EXPECT_EQ(result.text(0, 0), "t") << formatType << " " << test.text;
        }
    }
}

TEST(ArchiveDates, AClauseOverTheArchiveFieldsSelectsTheRowsCurrentThen)
{
    PGTEST_REQUIRE_SERVER();
    pgtest::ScratchDatabase database;
    auto connection = pgtest::connect(database.name());
    ASSERT_TRUE(connection);
    ASSERT_EQ(connection->exec(
                  "CREATE TABLE parcels_h (id integer, gdb_from_date timestamp, gdb_to_date timestamp)"),
              S_OK);
    // Parcel 1 has two rows that meet at 2022-06-01, and rows still current end in the year 9999.
    ASSERT_EQ(connection->exec("INSERT INTO parcels_h VALUES (1, '2020-01-01', '2022-06-01'), "
                               "(1, '2022-06-01', '9999-12-31 23:59:59'), (2, '2021-01-01', '2021-12-31'), "
                               "(3, '2023-01-01', '9999-12-31 23:59:59')"),
              S_OK);
    struct Case {
        const char* moment;
        const char* ids;
    };
    // The period includes its start and excludes its end. At 2022-06-01 the older row of parcel 1
    // fails the second comparison and the newer one passes the first, so the answer is 1 and not
    // 1,1.
    for (const Case& test : {Case{"2021-06-15 12:00:00", "1,2"}, Case{"2022-06-01", "1"},
                             Case{"2023-02-01", "1,3"}, Case{"2019-12-31 23:59:59", ""}}) {
        std::string date = literal(2, test.moment);
        std::string clause = "GDB_FROM_DATE <= " + date + " AND GDB_TO_DATE > " + date;
        aoengine::PgResult result;
        // string_agg over no rows gives null; coalesce turns it into the empty text expected for
        // 2019.
        ASSERT_EQ(
            connection->exec(
                "SELECT coalesce(string_agg(id::text, ',' ORDER BY id), '') FROM parcels_h WHERE " + clause,
                {}, result),
            S_OK)
            << clause;
        EXPECT_EQ(result.text(0, 0), test.ids) << clause;
    }
}

}  // namespace
