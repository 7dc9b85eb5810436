// Checks of the installed ArcGIS product and release, the mapping file's
// ArcGIS compatibility keyword, the host's OEM application version, and the
// test for a SQL Server geodatabase of release 9.2 or later.
#pragma once

#include "core/geodbmessages.h"
#include "arcobjects/esriutils/arcgisversion.h"
#include "wyn/ustring.h"

#include <cstdint>
#include <string>

class GeodbCommonSettings;
class IORXLogFile;
class IORXMappingFile;
class IORXSession;

// Values of ARCGIS_COMPATIBILITY.
enum ArcGISCompatibility : int32_t {
    kCompatibilityNotSet = 0,
    kCompatibilityArcMap = 1,
    kCompatibilityArcGISPro = 2,
};

int32_t arcgisCompatibility(IORXMappingFile* mapping);
// Warns (402201) that knowledge graphs and mobile geodatabases need ArcGIS
// Pro compatibility when the mapping file does not ask for it.
void warnProCompatibilityRequired(IORXMappingFile* mapping, IORXLogFile* log, wyn::ex::UString productWord);
// Logs the installed ArcObjects release (901672) and warns (402458) when the
// product lies outside the supported releases; never stops the caller.
void checkArcGISPlatformVersion(IORXLogFile* log);
std::string readOemApplicationVersion(IORXSession* session);
// True when the settings record holds release 9.2 or later of a geodatabase
// on SQL Server (DBMS kind 2).
bool isSqlServerRelease92OrLater(const GeodbCommonSettings& settings);

// The supported ArcGIS Pro releases, compared with patch level 0.
ArcGISVersion oldestSupportedProRelease();
ArcGISVersion newestSupportedProRelease();
