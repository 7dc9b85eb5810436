// The host session a plug-in obtains through the host's plug-in services:
// it makes and takes back scratch objects (features, feature vectors,
// strings), builds feature pipelines, opens other formats and answers the
// host's properties.
#pragma once

#include "orx/orxapi.h"

#include <cstdint>

class IORXFeature;
class IORXFeatureVector;
class IORXFormatReader;
class IORXFormatWriter;
class IORXLogFile;
class IORXPipeline;
class IORXString;
class IORXStringArray;
class ORXGeometryTools;
class IORXRasterTools;
class IORXResources;

// A flag of the session that the writer turns on while it ends a pipeline.
class ORX_API IORXSwitch {
public:
    virtual ~IORXSwitch() = default;
    virtual void set(int32_t on) = 0;
    virtual int32_t get() const = 0;
};

// Named values of the host application, such as
// "ORXETKey_OEMApplicationVersion".
class ORX_API IORXPropertyStore {
public:
    virtual ~IORXPropertyStore() = default;
    // Non-zero when present; `value` is untouched otherwise.
    virtual int32_t getProperty(const char* name, IORXString& value) const = 0;
    virtual void setProperty(const char* name, const char* value) = 0;
};

class ORX_API IORXSession {
public:
    virtual ~IORXSession() = default;

    // Scratch objects: made empty, owned by the caller until given back; the
    // destroy calls null the pointer and accept null.
    virtual IORXFeature* createFeature() = 0;
    virtual void destroyFeature(IORXFeature*& feature) = 0;
    virtual IORXFeatureVector* createFeatureVector() = 0;
    virtual void destroyFeatureVector(IORXFeatureVector*& vector) = 0;
    virtual IORXString* createString() = 0;
    virtual void destroyString(IORXString*& text) = 0;
    virtual IORXStringArray* createStringArray() = 0;
    virtual void destroyStringArray(IORXStringArray*& array) = 0;

    // A named pipeline, or null when the name is empty.
    virtual IORXPipeline* createPipeline(const char* name, int32_t flags) = 0;
    virtual void destroyPipeline(IORXPipeline*& pipeline) = 0;
    virtual IORXSwitch* getSwitch() = 0;
    virtual IORXPropertyStore* getPropertyStore() = 0;

    // A reader or writer of another format by its name, or null when the
    // host has none of that name.
    virtual IORXFormatReader* createReader(const char* formatName, int32_t flags, int32_t options) = 0;
    virtual void destroyReader(IORXFormatReader*& reader) = 0;
    virtual IORXFormatWriter* createWriter(const char* formatName, int32_t flags) = 0;
    virtual void destroyWriter(IORXFormatWriter*& writer) = 0;

    // Session properties: "orx_session_prop_format_info" with the pair
    // ("FORMAT_NAME", name) in `values` replaces `values` with the format's
    // facts as name/value pairs.  Non-zero when answered.
    virtual int32_t getProperty(const char* name, IORXStringArray& values) = 0;
    // The name a format would use for `name` (characters it cannot hold
    // replaced); the result goes to `fixed`.
    virtual void fixName(const char* formatName, const char* name, const char* options,
                         IORXString& fixed) = 0;

    virtual ORXGeometryTools* getGeometryTools() = 0;
    virtual IORXRasterTools* getRasterTools() = 0;
    virtual IORXResources* getResources() = 0;
    virtual IORXLogFile* getLogFile() = 0;
};

// Service 5 of the plug-in services: makes the plug-in's session.
class ORX_API IORXSessionService {
public:
    virtual ~IORXSessionService() = default;
    // 0 on success.
    virtual uint32_t create(IORXSession** session) = 0;
    virtual uint32_t giveBack(IORXSession** session) = 0;
};

// The object the host hands to ORX_initialize.
class ORX_API IORXPluginServices {
public:
    static constexpr uint32_t kSessionService = 5;
    virtual ~IORXPluginServices() = default;
    // The service of that number, or null.
    virtual IORXSessionService* getService(uint32_t number) = 0;
};
