// The archive where clause: a small sentence over the two archive time
// fields of an archiving enterprise geodatabase, such as
//   GDB_FROM_DATE <= 2020-01-01 AND GDB_TO_DATE > 2020-01-01
// turned into SQL with the dates as literals of the workspace's dialect and
// joined to the reader's where clause.
#pragma once

#include "core/geodbmessages.h"

#include <cstdint>
#include <string>

class GeodbCommonSettings;
class IORXLogFile;
class IORXStringArray;
class SuperString;

// The words must come in groups of field keyword, operator, date-time and
// connector, the last group without its connector.  On success the clause
// becomes the archive clause and is joined to the where clause with
// " AND "; on failure (402397, 402396, 402394 logged and returned) both
// stay as they were.
[[nodiscard]] uint32_t parseArchiveWhere(IORXLogFile* log, const GeodbCommonSettings& settings,
                                         const IORXStringArray& words, SuperString& whereClause,
                                         SuperString& archiveWhereClause);

// Offset and length of the text without the leading run (flag 1) and/or
// the trailing run (flag 2) of the character.
struct CharRange {
    const std::string* text = nullptr;
    std::size_t offset = 0;
    std::size_t length = 0;
};
CharRange& trimCharRange(const std::string& text, CharRange& out, uint32_t flags, char character);

// "where AND archive", or the one of them that is not empty.
void joinWhereClauses(SuperString& whereClause, const SuperString& archiveWhereClause);
