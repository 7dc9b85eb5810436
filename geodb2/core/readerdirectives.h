// The reader's directives: read from the mapping file (fetchReaderDirectives)
// or from the open parameters (parseReaderParameters), never both.  They
// fill the reader's own options and its settings record.
#pragma once

#include "core/directivesource.h"
#include "core/geodbmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/readersearch.h"
#include "core/superstring.h"

#include "wyn/ustring.h"

#include <cstdint>
#include <string>

class GeodbReaderSettings;
class IORXLogFile;
class IORXMappingFile;
class IORXSession;
class IORXStringArray;

// Far more attributes than a feature of any table carries.
inline constexpr int32_t kMaxCoreAttributeCount = 65536;

// Where a reader's directives come from, and where its messages go.
struct ReaderDirectiveSource : DirectiveSource {
    // Makes the search feature.
    IORXSession* session = nullptr;

    // True when present; an absent directive gives the empty text.
    bool fetch(const std::string& suffix, ORXObsoleteStringImp& value) const;
    // True when present; the list holds the value's words.
    bool fetchList(const std::string& suffix, ORXObsoleteStringArrayImp& words) const;
    bool fetchInteger(const std::string& suffix, int32_t& value) const;
    bool fetchEnvelope(double envelope[4]) const;
};

// Read modes.
enum ReaderReadMode : uint32_t {
    kReadFeatures = 0,
    kReadMetadata = 1,
    kReadVersionList = 2,
    kReadHistoricalVersionList = 3,
};

// The reader's own members that directives and constraints set.
struct ReaderOptions {
    SuperString whereClause;
    SuperString archiveWhereClause;
    ReaderSearchSettings search;
    uint32_t readMode = kReadFeatures;
    bool retrieveAllTableNames = false;
    bool retrieveAllSchemas = false;
    int32_t coreAttributeCount = 0;
};

// 0 on success, otherwise 1 or the number of the error logged; a failing
// step leaves what the steps before it set.
[[nodiscard]] uint32_t fetchReaderDirectives(const ReaderDirectiveSource& source, ReaderOptions& options,
                                             GeodbReaderSettings& settings);
// Reads the parameters as name/value pairs at every index (so a value that
// equals a name is taken as a name too).  0 or the error number.
[[nodiscard]] uint32_t parseReaderParameters(const ReaderDirectiveSource& source,
                                             const IORXStringArray& params, ReaderOptions& options,
                                             GeodbReaderSettings& settings);
// The words joined by blanks, without outer blanks and double quotes.
[[nodiscard]] uint32_t joinWhereWords(const IORXStringArray& words, SuperString& whereClause);
