// The members that the reader's and the writer's settings records share, in
// this order, so that the release checks, date literals and dataset names
// can take either record.  The workspace factory fills the format type, the
// release, the DBMS kind and the user name; connecting fills the
// persistent-connection flag and the installed-product facts.
#pragma once

#include "core/geodbformattypes.h"
#include "core/messagelimiter.h"
#include "core/orxobsoletestringimp.h"

#include "arcobjects/esriutils/arcgisversion.h"

#include <cstdint>
#include <string>
#include <unordered_set>

class IORXLogFile;

class GeodbCommonSettings {
public:
    explicit GeodbCommonSettings(IORXLogFile* log) : messageLimiter(log) {}
    GeodbCommonSettings(const GeodbCommonSettings&) = delete;
    GeodbCommonSettings& operator=(const GeodbCommonSettings&) = delete;

    // Statements run when reading or writing begins ("Begin") and ends ("End").
    ORXObsoleteStringArrayImp beginSqlStatements;
    ORXObsoleteStringArrayImp endSqlStatements;
    GeodbFormatType formatType = kFormatNone;
    // Release of the opened geodatabase.
    uint32_t releaseMajor = 0;
    uint32_t releaseMinor = 0;
    std::string releaseText;
    uint32_t dbmsKind = 0;
    bool persistentConnection = false;
    // The connected user of an enterprise geodatabase; qualifies dataset and
    // version names.
    std::string userName;
    bool productIsArcGISPro = false;
    bool productIsProCompatibleServer = false;
    ArcGISVersion arcObjectsRelease;
    MessageLimiter messageLimiter;

    // Row-level warnings are logged once per key (a table name, "." and the
    // message number): true the first time a key is seen.
    bool firstReport(const std::string& key) { return reportedWarnings.insert(key).second; }
    std::unordered_set<std::string> reportedWarnings;

protected:
    ~GeodbCommonSettings() = default;
};

// The installed product facts, asked of the installation when a reader
// connects or a writer opens.  A product that cannot be asked leaves the
// flag false, or the release 0.0.0 with an empty text.
void queryIsArcGISPro(GeodbCommonSettings& settings);
void queryIsProCompatibleServer(GeodbCommonSettings& settings);
void queryInstalledArcObjectsVersion(GeodbCommonSettings& settings);
// All three.
void recordInstalledProduct(GeodbCommonSettings& settings);
