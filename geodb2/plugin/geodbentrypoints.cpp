/*
 * Takes the host's C calls, keeps the pointers they pass in file-level variables, and makes or
 * deletes readers and writers. A create call goes through an exception guard to a check of the
 * format type name and then to the constructor, with a Side value supplying what differs between
 * reading and writing. The accessors hand the kept pointers to the rest of the plug-in and give
 * null until the matching host call has stored one. Connecting uses them later to obtain the
 * utility centre and the session.
 */
#include "plugin/geodbentrypoints.h"

#include "core/geodbmessages.h"
#include "plugin/geodbreader.h"
#include "core/geodbreleasechecks.h"
#include "core/geodbutilitycenter.h"
#include "plugin/geodbwriter.h"
#include "plugin/hostboundary.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "orx/iorxlogfile.h"
#include "orx/orxplugincapabilities.h"

#include <cctype>
#include <clocale>
#include <string_view>

namespace {

// These four hold borrowed pointers: nothing here deletes what they point to, and a later host
// call simply overwrites them.
IORXPluginServices* g_pluginServices = nullptr;
IORXSession* g_acceptedSession = nullptr;
HostObjects g_reader;
HostObjects g_writer;

class GeodbPluginCapabilities final : public ORXPluginCapabilities {
public:
    constexpr GeodbPluginCapabilities() { version = "3.8 20210302"; }

    const char* applyLocale(int category, const char* name) override
    {
        // setlocale returns null and changes nothing when it refuses a name. The second call, with
        // a null name, only queries, so the caller learns which locale is really in force.
        if (const char* applied = std::setlocale(category, name))
            return applied;
        return std::setlocale(category, nullptr);
    }
};

// Each character compared after the C run-time's lower-casing.
bool containsIgnoringCase(std::string_view text, std::string_view part)
{
    if (part.size() > text.size())
        return false;
    // The last start tried is the one where the part just fits: "xMdb" against "MDB" tries 0 and 1
    // and matches at 1. An empty part matches at once.
    for (size_t start = 0; start + part.size() <= text.size(); ++start) {
        size_t i = 0;
        // The casts are required, because tolower is undefined for a negative char other than EOF.
        while (i < part.size() && std::tolower(static_cast<unsigned char>(text[start + i])) ==
                                      std::tolower(static_cast<unsigned char>(part[i])))
            ++i;
        if (i == part.size())
            return true;
    }
    return false;
}

// What differs between making a reader and making a writer.
struct Side {
    // A reference, so storing through a const Side still updates g_reader or g_writer.
    HostObjects& objects;
    const char* entryPoint;  // named when an exception is stopped there
    const char* role;        // the parameter of the format refusal
    bool refusesRasterCatalogs;
};

const Side kReaderSide{g_reader, "ORX_createReader", "reader", false};
const Side kWriterSide{g_writer, "ORX_createWriter", "writer", true};

// Keeps the host's objects for the side, then refuses the type names the
// side cannot serve (logged) or makes the object.
template <class Object, class Interface>
uint32_t createObject(const Side& side, const HostObjects& objects, Interface** object,
                      const char* formatTypeName, const char* keyword)
{
    if (object)
        *object = nullptr;
    // Stored ahead of the checks, so even a refused create call replaces the objects that existing
    // readers or writers of this side see.
    side.objects = objects;
    // A null name becomes an empty string, which passes both refusals. The view spans a whole C
    // string, so data() below is still null-terminated.
    const std::string_view typeName = formatTypeName ? formatTypeName : "";
    // Tested before MDB, so a writer type name containing both gets the raster catalogue message.
    if (side.refusesRasterCatalogs && containsIgnoringCase(typeName, "RASTER_CATALOG")) {
        logMessageWithParams(objects.log, kORXError, kRasterCatalogNotWritable, {typeName.data()});
        return 1;
    }
    // Matches anywhere in the name and in any case, for both sides.
    if (containsIgnoringCase(typeName, "MDB")) {
        logMessageWithParams(objects.log, kORXError, kFormatRefusedForReadingOrWriting,
                             {typeName.data(), side.role});
        return 1;
    }
    // Checked last, so a call without an output pointer still gets its format refusal logged.
    if (!object)
        return 1;
    *object = new Object(std::string(typeName), keyword ? keyword : "");
    return 0;
}

// The host's create call for the side: no object until one is made, and
// an exception stopped at the boundary.
template <class Object, class Interface>
uint32_t createForHost(const Side& side, const HostObjects& objects, Interface** object,
                       const char* formatTypeName, const char* keyword)
{
    if (object)
        *object = nullptr;
    // A C++ exception must not unwind into the host through a C interface, so both the checks and
    // the constructor run inside the guard.
    return guardHostCall(objects.log, side.entryPoint, "the plug-in", uint32_t{1}, [&] {
        return createObject<Object>(side, objects, object, formatTypeName, keyword);
    });
}

template <class Object>
uint32_t destroyObject(Object*& object)
{
    delete object;
    // Clearing the caller's pointer makes a repeated destroy call harmless, since deleting null
    // does nothing.
    object = nullptr;
    return 0;
}

}  // namespace

const HostObjects& readerHostObjects()
{
    return g_reader;
}

const HostObjects& writerHostObjects()
{
    return g_writer;
}

IORXPluginServices* pluginServices()
{
    return g_pluginServices;
}

IORXSession* acceptedSession()
{
    return g_acceptedSession;
}

uint32_t connectHostServices(const HostObjects& host, IGeodbUtilityCenter*& center, IORXSession*& session)
{
    // A centre already held is left alone and gains no second reference, so repeated calls do not
    // unbalance the count. A centre that is still null after creation is not treated as a failure
    // here.
    if (!center) {
        createUtilityCenter(host.log, pluginServices(), host.extra);
        center = utilityCenterInstance();
        if (center)
            center->addRef();
    }
    // On this failure a reference taken above stays in center, and the caller still has to release
    // it.
    if (!session && getUtilityService(host.log, session) != 0)
        return 1;
    // The result does not affect the return value.
    checkArcGISPlatformVersion(host.log);
    return 0;
}

extern "C" {

uint32_t ORX_initialize(IORXPluginServices* services)
{
    g_pluginServices = services;
    return 0;
}

void ORX_acceptSession(IORXSession* session)
{
    g_acceptedSession = session;
}

ORXPluginCapabilities* ORX_getPluginCapabilities()
{
    // Built without running code; its destructor is registered on the first
    // call, once, whichever thread gets here first.
    static GeodbPluginCapabilities capabilities;
    return &capabilities;
}

uint32_t ORX_createReader(IORXLogFile* log, IORXMappingFile* mapping, IORXCoordSysManager* extra,
                          IORXReader** reader, const char* formatTypeName, const char* keyword)
{
    // The braces fill HostObjects by position, so their order must follow its fields: log,
    // mapping, extra.
    return createForHost<GeodbReader>(kReaderSide, {log, mapping, extra}, reader, formatTypeName, keyword);
}

uint32_t ORX_destroyReader(IORXReader*& reader)
{
    return destroyObject(reader);
}

uint32_t ORX_createWriter(IORXLogFile* log, IORXMappingFile* mapping, IORXCoordSysManager* extra,
                          IORXWriter** writer, const char* formatTypeName, const char* keyword)
{
    return createForHost<GeodbWriter>(kWriterSide, {log, mapping, extra}, writer, formatTypeName, keyword);
}

uint32_t ORX_destroyWriter(IORXWriter*& writer)
{
    return destroyObject(writer);
}

}  // extern "C"
