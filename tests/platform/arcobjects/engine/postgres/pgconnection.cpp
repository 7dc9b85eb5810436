// The engine's connection to a PostgreSQL server: bound parameters, quoted
// names, and refused logins told apart without showing the password.
#include "postgrestesting.h"

#include "arcobjects/fdoerrors.h"
#include "enginetesting.h"

using aoengine::PgConnection;
using aoengine::pgIdentifier;
using aoengine::PgParam;
using aoengine::PgResult;

namespace {

TEST(PgConnection, HostileTextsStayValuesAndNames)
{
    PGTEST_REQUIRE_SERVER();
    pgtest::ScratchDatabase database;
    auto connection = pgtest::connect(database.name());
    ASSERT_TRUE(connection);
    // The dereference relies on the quoting having succeeded. The inner double quote is doubled,
    // giving "roads""; DROP TABLE x; --", so semicolon and dashes stay part of one table name when
    // it is joined into the statements below.
    const std::string table = *pgIdentifier("roads\"; DROP TABLE x; --");
    ASSERT_EQ(connection->exec("CREATE TABLE " + table + " (id bigint, name text, shape bytea)"), S_OK);
    const std::string hostile = "x'); DROP TABLE roads; --";
    // The length 4 must be given: the text starts with a zero byte, and a constructor that looks
    // for the terminator would give an empty string.
    const std::string bytes("\0\x01\xff'", 4);
    ASSERT_EQ(connection->exec("INSERT INTO " + table + " VALUES ($1, $2, $3)",
                               {PgParam::integer(7), PgParam::text(hostile), PgParam::bytes(bytes)}),
              S_OK);
    PgResult result;
    ASSERT_EQ(connection->exec("SELECT id, name, shape FROM " + table + " WHERE name = $1",
                               {PgParam::text(hostile)}, result),
              S_OK);
    ASSERT_EQ(result.rows(), 1);
    EXPECT_EQ(result.integer(0, 0), 7);
    EXPECT_EQ(result.value(0, 1), hostile);
    EXPECT_EQ(result.bytes(0, 2), bytes);
}

TEST(PgConnection, NamesTheServerCannotHoldAreRefused)
{
    EXPECT_FALSE(pgIdentifier(""));
    // The view carries its length, so the zero byte in the middle reaches the check instead of
    // ending the name at "a".
    EXPECT_FALSE(pgIdentifier(std::string_view("a\0b", 3)));
    // PostgreSQL cuts longer names to 63 bytes by default, so two long names could end up as one;
    // 64 is refused and 63 still passes.
    EXPECT_FALSE(pgIdentifier(std::string(64, 'n')));
    EXPECT_EQ(pgIdentifier(std::string(63, 'n')), "\"" + std::string(63, 'n') + "\"");
    EXPECT_EQ(pgIdentifier("a\"b"), "\"a\"\"b\"");
}

TEST(PgConnection, ARefusedLoginIsToldApartAndHidesThePassword)
{
    PGTEST_REQUIRE_SERVER();
    pgtest::ScratchDatabase database;
    // Roles belong to the whole server, not to one database, so the name is derived from the
    // scratch database's and the role is dropped by hand at the end.
    std::string role = "gis_" + database.name();
    ASSERT_EQ(database.admin().exec("CREATE ROLE " + *pgIdentifier(role) + " LOGIN PASSWORD 'Right-Secret'"),
              S_OK);

    aoengine::PgConnectionSettings settings = pgtest::settingsFor(database.name());
    settings.user = role;
    settings.password = "Wrong-Secret";
    std::unique_ptr<PgConnection> connection;
    EXPECT_EQ(PgConnection::open(settings, connection), fdo::E_LOGIN_FAILED);
    EXPECT_FALSE(connection);
    std::u16string text = enginetest::errorText();
    EXPECT_NE(text.find(u"cannot connect"), std::u16string::npos);
    // Both passwords contain "Secret", so one search covers the right and the wrong one.
    EXPECT_EQ(text.find(u"Secret"), std::u16string::npos);

    settings.password = "Right-Secret";
    EXPECT_EQ(PgConnection::open(settings, connection), S_OK);
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->user(), role);
    connection.reset();
    EXPECT_EQ(database.admin().exec("DROP ROLE " + *pgIdentifier(role)), S_OK);
}

TEST(PgConnection, FailuresCarryTheEnginesCodeAndTheServersText)
{
    PGTEST_REQUIRE_SERVER();
    auto connection = pgtest::connect();
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->exec("SELEC 1"), fdo::E_SQL_SYNTAX);
    EXPECT_NE(enginetest::errorText().find(u"syntax error"), std::u16string::npos);

    aoengine::PgConnectionSettings settings = pgtest::settingsFor("no_such_database_here");
    std::unique_ptr<PgConnection> missing;
    // A missing database has a code of its own, apart from that of a refused login.
    EXPECT_EQ(PgConnection::open(settings, missing), fdo::E_BAD_STORE);
    EXPECT_FALSE(missing);
}

}  // namespace
