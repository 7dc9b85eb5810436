// orx-translate on a PostgreSQL database that is no geodatabase yet: a
// reader is refused and leaves the database as it was, a writer makes it a
// geodatabase.  What the database holds is asked of the server through
// libpq itself, never through the engine.
#include "enterprisetranslation.h"

#include <libpq-fe.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

using EnterpriseCreation = enterprisetest::EnterpriseTranslation;

// Runs one statement on the database as the server's superuser; the rows
// of its first column, one a line.
std::string query(const std::string& database, const std::string& sql)
{
    const std::string conninfo = pgtest::serverConnectionString() + " dbname=" + database;
    std::unique_ptr<PGconn, void (*)(PGconn*)> connection(PQconnectdb(conninfo.c_str()), PQfinish);
    EXPECT_EQ(PQstatus(connection.get()), CONNECTION_OK) << PQerrorMessage(connection.get());
    std::unique_ptr<PGresult, void (*)(PGresult*)> result(PQexec(connection.get(), sql.c_str()), PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    EXPECT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
        << sql << ": " << PQresultErrorMessage(result.get());
    std::string rows;
    for (int row = 0; status == PGRES_TUPLES_OK && row < PQntuples(result.get()); ++row)
        rows += std::string(PQgetvalue(result.get(), row, 0)) + "\n";
    return rows;
}

// Every relation (table, index, sequence, view), collation and function
// of the database's own schemas.
std::string objectsOf(const std::string& database)
{
    return query(database,
                 "SELECT 'relation ' || n.nspname || '.' || c.relname FROM pg_class c JOIN pg_namespace n "
                 "ON n.oid = c.relnamespace WHERE n.nspname NOT IN ('pg_catalog', 'information_schema') "
                 "AND n.nspname NOT LIKE 'pg_toast%' "
                 "UNION ALL SELECT 'collation ' || collname FROM pg_collation "
                 "WHERE collnamespace = 'public'::regnamespace "
                 "UNION ALL SELECT 'function ' || proname FROM pg_proc "
                 "WHERE pronamespace = 'public'::regnamespace ORDER BY 1");
}

TEST_F(EnterpriseCreation, AReaderOfAPlainDatabaseIsRefusedAndAWriterMakesItAGeodatabase)
{
    query(enterprise(), "CREATE TABLE customers (id integer PRIMARY KEY, name text)");
    query(enterprise(), "INSERT INTO customers VALUES (1, 'Zoë Müller')");
    const std::string plain = objectsOf(enterprise());
    ASSERT_EQ(plain, "relation public.customers\nrelation public.customers_pkey\n");

    const auto read =
        expectRun(options("GEODATABASE_SDE", "customers") + "read GEODATABASE_SDE " + enterprise(), 1);
    EXPECT_NE(read.output.find("901671"), std::string::npos) << read.output;
    EXPECT_NE(read.output.find("holds no enterprise geodatabase"), std::string::npos) << read.output;
    EXPECT_EQ(read.output.find("\"feature_type\""), std::string::npos) << read.output;
    EXPECT_EQ(objectsOf(enterprise()), plain) << "a reader makes nothing";

    const std::string lines = path("wells.jsonl");
    std::ofstream(lines) << R"({"feature_type":"Wells","coordinate_system":"EPSG:4326",)"
                            R"("attributes":{"Owner":"Zoë"},"geometry":{"type":"point","x":8.5,"y":47.3}})"
                            "\n";
    const auto written = expectRun(options("GEODATABASE_SDE", "Wells") + "write GEODATABASE_SDE " +
                                   enterprise() + " -i " + lines);
    EXPECT_NE(written.output.find("901667"), std::string::npos) << written.output;
    EXPECT_NE(objectsOf(enterprise()).find("relation public.gdb_info\n"), std::string::npos);
    const std::string back = readLines("GEODATABASE_SDE", enterprise(), "Wells");
    EXPECT_NE(back.find("\"Zoë\""), std::string::npos) << back;
    EXPECT_EQ(query(enterprise(), "SELECT name FROM customers"), "Zoë Müller\n") << "the user's table stays";

    // A second writer finds the geodatabase and makes nothing anew.
    const auto again = expectRun(options("GEODATABASE_SDE", "Wells") + "write GEODATABASE_SDE " +
                                 enterprise() + " -i " + lines);
    EXPECT_EQ(again.output.find("901667"), std::string::npos) << again.output;
}

}  // namespace
