// The C functions the host finds in the plug-in library, and the host
// objects they keep for the rest of the plug-in.
#pragma once

#include "core/geodbexport.h"
#include "core/geodbmessages.h"
#include "core/geodbyesvalue.h"

#include <cstdint>
#include <string>

class IGeodbUtilityCenter;
class IORXCoordSysManager;
class IORXLogFile;
class IORXMappingFile;
class IORXPluginServices;
class IORXReader;
class IORXSession;
class IORXWriter;
class ORXPluginCapabilities;

extern "C" {

GEODB_EXPORT uint32_t ORX_initialize(IORXPluginServices* services);
GEODB_EXPORT void ORX_acceptSession(IORXSession* session);
GEODB_EXPORT ORXPluginCapabilities* ORX_getPluginCapabilities();

// The third host object is the host's coordinate-system service; the entry
// points only keep it.
GEODB_EXPORT uint32_t ORX_createReader(IORXLogFile* log, IORXMappingFile* mapping, IORXCoordSysManager* extra,
                                       IORXReader** reader, const char* formatTypeName, const char* keyword);
GEODB_EXPORT uint32_t ORX_destroyReader(IORXReader*& reader);
GEODB_EXPORT uint32_t ORX_createWriter(IORXLogFile* log, IORXMappingFile* mapping, IORXCoordSysManager* extra,
                                       IORXWriter** writer, const char* formatTypeName, const char* keyword);
GEODB_EXPORT uint32_t ORX_destroyWriter(IORXWriter*& writer);

}  // extern "C"

// What the create calls kept.  All readers share the reader side and all
// writers the writer side; each create call replaces its side's objects.
struct HostObjects {
    IORXLogFile* log = nullptr;
    IORXMappingFile* mapping = nullptr;
    IORXCoordSysManager* extra = nullptr;
};

const HostObjects& readerHostObjects();
const HostObjects& writerHostObjects();
// The log the writers report to.
inline IORXLogFile* writerLog()
{
    return writerHostObjects().log;
}
IORXPluginServices* pluginServices();
IORXSession* acceptedSession();
// What a reader or writer needs before it opens anything: a reference on the
// utility centre (made from `host` when there is none) unless `center` holds
// one, the session unless `session` holds it, and the platform check.  901800
// (logged) when there is no session.
[[nodiscard]] uint32_t connectHostServices(const HostObjects& host, IGeodbUtilityCenter*& center,
                                           IORXSession*& session);
