// The small SQL dialect translation between the geodatabase's where clauses
// and statements and SQLite: N'...' text literals, date and timestamp
// literals, bracketed names and CURRENT_DATE / CURRENT_TIMESTAMP.  Dates are
// stored as linear day numbers (see datevalue.h), so date literals become
// numbers.
#pragma once

#include <string>
#include <string_view>

namespace aoengine {

// A where clause for "WHERE (<clause>)".  Fails on an unterminated literal,
// unbalanced parentheses, a statement separator or an unreadable date
// literal, with a description in error.
bool translateWhereClause(std::u16string_view clause, std::string& sql, std::string& error);

// One statement for ExecuteSQL; one trailing ";" is allowed.
bool translateStatement(std::u16string_view statement, std::string& sql, std::string& error);

// Quotes a name as an SQL identifier ("name" with inner quotes doubled).
std::string quoteIdentifier(std::u16string_view name);
std::string quoteIdentifier(std::string_view name);

}  // namespace aoengine
