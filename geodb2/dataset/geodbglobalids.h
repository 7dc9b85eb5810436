// Keeping the global IDs of copied rows (_PRESERVE_GLOBALID): while a writer
// fills a table, its global-ID field is unregistered, so that it takes the
// values the features carry; when the writing cursor finishes, the field is
// registered again.  Enterprise, file and mobile geodatabases keep global-ID
// registrations.
#pragma once

#include "com/ptr.h"

#include <cstdint>
#include <string>

struct ITable;
class GeodbWriterSettings;
class IORXLogFile;

// Whether the writer keeps global IDs in the geodatabase it writes.
bool preservesGlobalIds(const GeodbWriterSettings* settings);

// The table's global-ID field, when it has one, made a field that takes
// the values given, and the table noted in the settings for
// `restoreGlobalIds`; 0, or 402197 logged and answered.
[[nodiscard]] uint32_t unregisterGlobalIds(IORXLogFile* log, com::Ptr<ITable> table,
                                           const std::string& tableName, GeodbWriterSettings& settings);

// The field unregistered before, when it is still a GUID field, registered
// as the table's global-ID field again; 0, or 402197 logged and answered.
[[nodiscard]] uint32_t registerGlobalIds(IORXLogFile* log, com::Ptr<ITable> table,
                                         const std::string& tableName);

// Every table the writer unregistered registered again, once its write
// context ended; 1 when one could not be, after its 402197.
[[nodiscard]] uint32_t restoreGlobalIds(IORXLogFile* log, GeodbWriterSettings& settings);
