// The server the enterprise benchmarks run against: GEODB_TEST_POSTGRES,
// a libpq connection string (scripts/postgres.sh starts a private server).
#pragma once

#include "arcobjects/engine/pgconnection.h"

#include <cstdlib>
#include <string>

namespace benchserver {

// Where to connect, to database (the connection string's own when empty).
inline aoengine::PgConnectionSettings settings(const std::string& database)
{
    aoengine::PgConnectionSettings result;
    PQconninfoOption* options = PQconninfoParse(std::getenv("GEODB_TEST_POSTGRES"), nullptr);
    for (PQconninfoOption* option = options; option && option->keyword; ++option) {
        std::string key = option->keyword;
        std::string value = option->val ? option->val : "";
        if (key == "host")
            result.host = value;
        else if (key == "port")
            result.port = value;
        else if (key == "user")
            result.user = value;
        else if (key == "dbname")
            result.database = value;
    }
    PQconninfoFree(options);
    if (!database.empty())
        result.database = database;
    return result;
}

}  // namespace benchserver
