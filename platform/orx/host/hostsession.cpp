/*
 * Implements the host's session: it creates and destroys features, strings, pipelines and format
 * objects behind their interfaces, and answers format questions from a table of registered
 * formats. Each destroy call takes the caller's pointer by reference and nulls it. Strings and
 * format objects are counted while alive, so they need to go back through the matching destroy
 * call. The session service lends out one shared session and counts the loans, and the plug-in
 * services object gives access to that service.
 */
#include "orx/host/hostsession.h"

#include "orx/host/geometrytools.h"
#include "orx/host/hostfeature.h"
#include "orx/host/hostfeaturevector.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hostmessages.h"
#include "orx/host/hostpipeline.h"
#include "orx/host/imageformats.h"
#include "orx/host/hoststring.h"
#include "orx/host/livecount.h"
#include "orx/host/rastertools.h"
#include "orx/iorxformat.h"

#include "com/fault.h"

namespace orxhost {

namespace {

// Covers single strings and string arrays together.
LiveCount gLiveStrings("host session strings");
LiveCount gLiveFormatObjects("host format readers and writers");

// Constructing a std::string from a null pointer is undefined, so null becomes empty text here.
std::string str(const char* s)
{
    return s ? s : "";
}

}  // namespace

void HostSwitch::set(int32_t on)
{
    on_ = on;
    // Every call is recorded, including one that sets the value already in force.
    history_.push_back(on);
}

int32_t HostPropertyStore::getProperty(const char* name, IORXString& value) const
{
    const auto it = values_.find(str(name));
    // An unknown name leaves value untouched and is told apart by the result 0.
    if (it == values_.end())
        return 0;
    value.assignN(it->second.data(), static_cast<int32_t>(it->second.size()));
    return 1;
}

void HostPropertyStore::setProperty(const char* name, const char* value)
{
    // A null value is stored as empty text; the property then exists, and getProperty returns 1
    // for it.
    values_[str(name)] = str(value);
}

HostSession::HostSession(IORXLogFile* log)
    : log_(log), geometryTools_(&geometryTools()), rasterTools_(&hostRasterTools())
{
    registerImageFormats(*this);
}

HostSession::~HostSession() = default;

long HostSession::liveStrings()
{
    return gLiveStrings.value();
}

IORXFeature* HostSession::createFeature()
{
    return new HostFeature;
}

void HostSession::destroyFeature(IORXFeature*& feature)
{
    delete feature;
    feature = nullptr;
}

IORXFeatureVector* HostSession::createFeatureVector()
{
    return new HostFeatureVector;
}

void HostSession::destroyFeatureVector(IORXFeatureVector*& vector)
{
    delete vector;
    vector = nullptr;
}

IORXString* HostSession::createString()
{
    ++gLiveStrings;
    return new HostString;
}

void HostSession::destroyString(IORXString*& text)
{
    // Deleting null is harmless but counting it is not: the count drops just for a real object,
    // which keeps it in step with createString.
    if (text)
        --gLiveStrings;
    delete text;
    text = nullptr;
}

IORXStringArray* HostSession::createStringArray()
{
    ++gLiveStrings;
    return new HostStringArray;
}

void HostSession::destroyStringArray(IORXStringArray*& array)
{
    if (array)
        --gLiveStrings;
    delete array;
    array = nullptr;
}

IORXPipeline* HostSession::createPipeline(const char* name, int32_t)
{
    // A pipeline must have a name; null and empty names both give a null result. The new pipeline
    // shares the session's log pointer.
    if (com::faultPointHit("IORXSession::createPipeline") != S_OK || str(name).empty())
        return nullptr;
    return new HostPipeline(str(name), log_);
}

void HostSession::destroyPipeline(IORXPipeline*& pipeline)
{
    delete pipeline;
    pipeline = nullptr;
}

namespace {

// Counts the format objects the session hands out.
template <class Base>
struct Counted {
    // Passes the object through unchanged, and a maker's null result is not counted. Readers and
    // writers share one counter, as it lives outside the template.
    static Base* track(Base* object)
    {
        if (object)
            ++gLiveFormatObjects;
        return object;
    }
    static void end(Base*& object)
    {
        if (object)
            --gLiveFormatObjects;
        delete object;
        object = nullptr;
    }
};

}  // namespace

IORXFormatReader* HostSession::createReader(const char* formatName, int32_t, int32_t)
{
    if (com::faultPointHit("IORXSession::createReader") != S_OK)
        return nullptr;
    const auto it = formats_.find(str(formatName));
    // Null covers both an unknown format and a known one that cannot be read.
    if (it == formats_.end() || !it->second.makeReader)
        return nullptr;
    return Counted<IORXFormatReader>::track(it->second.makeReader());
}

void HostSession::destroyReader(IORXFormatReader*& reader)
{
    Counted<IORXFormatReader>::end(reader);
}

IORXFormatWriter* HostSession::createWriter(const char* formatName, int32_t)
{
    if (com::faultPointHit("IORXSession::createWriter") != S_OK)
        return nullptr;
    const auto it = formats_.find(str(formatName));
    if (it == formats_.end() || !it->second.makeWriter)
        return nullptr;
    return Counted<IORXFormatWriter>::track(it->second.makeWriter());
}

void HostSession::destroyWriter(IORXFormatWriter*& writer)
{
    Counted<IORXFormatWriter>::end(writer);
}

int32_t HostSession::getProperty(const char* name, IORXStringArray& values)
{
    if (str(name) != "orx_session_prop_format_info")
        return 0;
    // The array is both question and answer: it arrives as name and value pairs and leaves holding
    // the format's info. An odd last element is ignored, and of several FORMAT_NAME entries the
    // last one counts.
    std::string format;
    for (uint32_t i = 0; i + 1 < values.count(); i += 2)
        if (str(values.getElementText(i)) == "FORMAT_NAME")
            format = values.getElementText(i + 1);
    const auto it = formats_.find(format);
    if (it == formats_.end())
        return 0;
    // Cleared after the lookup has succeeded, so an unknown format leaves the caller's array as it
    // was.
    values.clear();
    for (const std::string& s : it->second.info)
        values.append(s.c_str());
    return 1;
}

void HostSession::fixName(const char* formatName, const char* name, const char*, IORXString& fixed)
{
    std::string result = str(name);
    const auto it = formats_.find(str(formatName));
    // A format that is unknown or has no rule of its own gets the name back unchanged.
    if (it != formats_.end() && it->second.fixName)
        result = it->second.fixName(result);
    fixed.assignN(result.data(), static_cast<int32_t>(result.size()));
}

uint32_t HostSessionService::create(IORXSession** session)
{
    if (!session)
        return 1;
    if (com::faultPointHit("IORXSessionService::create") != S_OK) {
        *session = nullptr;
        return 1;
    }
    *session = &session_;
    // Each caller gets the address of the same member, so the service must outlive all users of
    // the session.
    ++outstanding_;
    return 0;
}

uint32_t HostSessionService::giveBack(IORXSession** session)
{
    if (com::faultPointHit("IORXSessionService::giveBack") != S_OK)
        return 1;
    // Nothing to give back counts as success and leaves the count alone. As the pointer is nulled
    // below, giving back the same variable twice lowers the count once.
    if (!session || !*session)
        return 0;
    // A pointer to some other session is refused, and the caller's pointer stays as it is.
    if (*session != &session_)
        return 1;
    --outstanding_;
    *session = nullptr;
    return 0;
}

IORXSessionService* HostPluginServices::getService(uint32_t number)
{
    if (com::faultPointHit("IORXPluginServices::getService") != S_OK)
        return nullptr;
    // The service is a member of this object, so the caller must not delete it; other numbers give
    // null.
    return number == kSessionService ? &sessionService_ : nullptr;
}

}  // namespace orxhost
