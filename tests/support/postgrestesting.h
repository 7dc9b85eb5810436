// The enterprise tests' server: GEODB_TEST_POSTGRES holds a libpq
// connection string (scripts/test.sh starts a private cluster and sets it).
// Each test gets a database of its own, dropped when the test ends.
#pragma once

#include "arcobjects/engine/enterpriseworkspace.h"
#include "arcobjects/engine/pgconnection.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace pgtest {

inline std::string serverConnectionString()
{
    const char* value = std::getenv("GEODB_TEST_POSTGRES");
    return value ? value : "";
}

// Skips the test when no server was configured, except in CI, where the
// tests must run and a missing server fails them.
#define PGTEST_REQUIRE_SERVER()                                                                              \
    do {                                                                                                     \
        if (::pgtest::serverConnectionString().empty()) {                                                    \
            if (std::getenv("CI"))                                                                           \
                FAIL() << "GEODB_TEST_POSTGRES is not set: CI runs the enterprise tests through "            \
                          "scripts/test.sh";                                                                 \
            GTEST_SKIP()                                                                                     \
                << "no PostgreSQL server: set GEODB_TEST_POSTGRES to a libpq connection string, or run "     \
                   "scripts/test.sh, which starts one";                                                      \
        }                                                                                                    \
    } while (0)

// The connection string's fields, so tests can build connection properties.
struct ServerAddress {
    std::string host, port, user, database;
};

inline ServerAddress serverAddress()
{
    ServerAddress address;
    PQconninfoOption* options = PQconninfoParse(serverConnectionString().c_str(), nullptr);
    for (PQconninfoOption* option = options; option && option->keyword; ++option) {
        std::string key = option->keyword;
        std::string value = option->val ? option->val : "";
        if (key == "host")
            address.host = value;
        else if (key == "port")
            address.port = value;
        else if (key == "user")
            address.user = value;
        else if (key == "dbname")
            address.database = value;
    }
    PQconninfoFree(options);
    return address;
}

inline aoengine::PgConnectionSettings settingsFor(const std::string& database)
{
    ServerAddress address = serverAddress();
    aoengine::PgConnectionSettings settings;
    settings.host = address.host;
    settings.port = address.port;
    settings.user = address.user;
    settings.database = database.empty() ? address.database : database;
    return settings;
}

inline std::unique_ptr<aoengine::PgConnection> connect(const std::string& database = {})
{
    std::unique_ptr<aoengine::PgConnection> connection;
    HRESULT hr = aoengine::PgConnection::open(settingsFor(database), connection);
    EXPECT_EQ(hr, S_OK);
    return connection;
}

// Makes the database a geodatabase, as a writer does when the database it
// names holds none: connecting never makes one.
inline void makeGeodatabase(const std::string& database)
{
    aoengine::EnterpriseConnection connection;
    connection.settings = settingsFor(database);
    EXPECT_EQ(aoengine::EnterpriseWorkspace::createGeodatabase(connection), S_OK);
}

// A database of the test's own on the server.
class ScratchDatabase {
public:
    ScratchDatabase()
    {
        static std::atomic<int> counter{0};
        name_ = "geodb_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        admin_ = connect();
        if (admin_) {
            EXPECT_EQ(admin_->exec("CREATE DATABASE " + *aoengine::pgIdentifier(name_)), S_OK);
        }
    }
    ~ScratchDatabase()
    {
        if (admin_)
            (void)admin_->exec("DROP DATABASE IF EXISTS " + *aoengine::pgIdentifier(name_) + " WITH (FORCE)");
    }
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    const std::string& name() const { return name_; }
    aoengine::PgConnection& admin() { return *admin_; }

private:
    std::string name_;
    std::unique_ptr<aoengine::PgConnection> admin_;
};

// A database of the test's own with a login role of its own, as the users
// of an enterprise geodatabase connect; both go when the test ends.
class ScratchLogin {
public:
    static constexpr const char* kPassword = "Pass-Word";

    ScratchLogin() : role_("gis_" + database_.name())
    {
        EXPECT_EQ(database_.admin().exec("CREATE ROLE " + *aoengine::pgIdentifier(role_) +
                                         " LOGIN SUPERUSER PASSWORD '" + kPassword + "'"),
                  S_OK);
    }
    ~ScratchLogin()
    {
        (void)database_.admin().exec("DROP DATABASE IF EXISTS " + *aoengine::pgIdentifier(database_.name()) +
                                     " WITH (FORCE)");
        (void)database_.admin().exec("DROP ROLE IF EXISTS " + *aoengine::pgIdentifier(role_));
    }
    ScratchLogin(const ScratchLogin&) = delete;
    ScratchLogin& operator=(const ScratchLogin&) = delete;

    ScratchDatabase& database() { return database_; }
    const std::string& role() const { return role_; }

private:
    ScratchDatabase database_;
    std::string role_;
};

// The locks that connections other than this one still hold in the
// database.
inline int64_t foreignLocks(aoengine::PgConnection& connection, const std::string& database)
{
    aoengine::PgResult locks;
    EXPECT_EQ(connection.exec("SELECT count(*) FROM pg_locks l JOIN pg_database d ON d.oid = l.database "
                              "WHERE d.datname = $1 AND l.pid <> pg_backend_pid()",
                              {aoengine::PgParam::text(database)}, locks),
              S_OK);
    return locks.integer(0, 0);
}

// A writer process stopped in the middle of its work: the child runs `work`
// and, when that got halfway (answered true), waits until it is killed.
class HalfwayWriter {
public:
    explicit HalfwayWriter(const std::function<bool()>& work)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            const bool halfway = work();
            (void)!write(ready[1], halfway ? "1" : "0", 1);
            if (halfway)
                pause();
            _exit(1);
        }
        close(ready[1]);
        char answer = 0;
        halfway_ = pid_ > 0 && read(ready[0], &answer, 1) == 1 && answer == '1';
        close(ready[0]);
    }
    HalfwayWriter(const HalfwayWriter&) = delete;
    HalfwayWriter& operator=(const HalfwayWriter&) = delete;
    ~HalfwayWriter() { (void)kill(); }

    bool halfway() const { return halfway_; }
    // Kills the writer and waits for it; true when it was there to kill.
    bool kill()
    {
        if (pid_ <= 0)
            return false;
        ::kill(pid_, SIGKILL);
        const bool reaped = waitpid(pid_, nullptr, 0) == pid_;
        pid_ = -1;
        return reaped;
    }

private:
    pid_t pid_ = -1;
    bool halfway_ = false;
};

}  // namespace pgtest
