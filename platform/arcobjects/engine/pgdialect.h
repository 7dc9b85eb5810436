// The engine writes its statements in one SQL (SQLite's, which local
// geodatabases run as they stand); this turns one into PostgreSQL's: numbered
// parameters, the server's type names, identity keys, upserts, the
// case-blind collation and LIKE without a default escape character.
// Literals pass through untouched; names, quoted or not, are folded to lower
// case, as blind to case as SQLite's.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace aoengine {

// The columns of a table, and which of them form its primary key; used to
// write an INSERT OR REPLACE as an upsert.
struct PgTableShape {
    std::vector<std::string> columns;
    std::vector<std::string> key;
};
using PgTableShapeLookup = std::function<bool(const std::string& table, PgTableShape& shape)>;

// A result column of a SELECT as the statement wrote it.  The server names
// columns folded to lower case and expressions by their function; SQLite
// by the alias or the expression's text, and a plain column by its table's
// definition.
struct PgResultColumn {
    enum class Kind {
        Column,  // a plain column: name is its last part as written
        Named,   // an alias or an expression: name is as written
        All      // "*" or "t.*": columns not known from the text
    };
    Kind kind = Kind::Named;
    std::string name;
};

struct PgTranslation {
    std::string sql;
    // Whether the statement only reads (its first word is SELECT or VALUES,
    // or WITH with no data-changing part).
    bool readsOnly = false;
    // The statement's first word, upper-cased.
    std::string verb;
    // The table an INSERT, UPDATE or DELETE changes, as the server names it.
    std::string target;
    // The result columns of a SELECT's outermost list; empty for other
    // statements.
    std::vector<PgResultColumn> resultColumns;
};

// The name of the case-blind collation the store creates in its database.
inline constexpr const char* kPgNoCaseCollation = "gdb_nocase";

// Translates one statement (or, for statements without parameters, several
// separated by ";").  Fails, with a description in error, on an
// unterminated literal or an upsert of a table whose key is unknown.
bool translateForPostgres(std::string_view sql, const PgTableShapeLookup& shapes, PgTranslation& out,
                          std::string& error);

}  // namespace aoengine
