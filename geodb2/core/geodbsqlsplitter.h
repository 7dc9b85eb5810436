// Splits the value of an SQL directive into the statements to run.  A value
// whose first word is ORX_SQL_DELIMITER announces, as its next word, the
// character that separates its statements; any other value is one statement.
#pragma once

#include "wyn/ustring.h"
#include "wyn/ustringarray.h"

#include <cstdint>

// Statuses: the caller decides what to log.
inline constexpr uint32_t kSqlMaybeSeveralStatements = 218041;  // a ';' but no header
inline constexpr uint32_t kSqlHeaderNotFirst = 218042;          // header word not first
inline constexpr uint32_t kSqlSeparatorTooLong = 218043;        // separator of several characters

// Appends the statements to the array; returns 0 or one of the statuses above.
uint32_t splitSqlStatements(const wyn::ex::UString& sql, wyn::ex::UStringArray& statements);
