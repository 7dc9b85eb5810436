// Splits the value of an SQL directive into the statements to run.  A value
// whose first word is ORX_SQL_DELIMITER announces, as its next word, the
// character that separates its statements; any other value is one statement.
#pragma once

#include "core/geodbmessages.h"
#include "wyn/ustring.h"
#include "wyn/ustringarray.h"

#include <cstdint>

// Appends the statements to the array; returns 0, or kSqlMaybeSeveralStatements,
// kSqlHeaderNotFirst or kSqlSeparatorTooLong, whose messages the caller logs.
[[nodiscard]] uint32_t splitSqlStatements(const wyn::ex::UString& sql, wyn::ex::UStringArray& statements);
