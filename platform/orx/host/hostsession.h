// The host session a plug-in obtains from the plug-in services (service 5),
// the services object itself, the session's switch and property store.
//
// Scratch features, feature vectors, strings, string arrays and pipelines
// the session hands out are counted while they live; a test fails when one
// is left.  Readers and writers of other formats are made by the factories
// registered under the format's name; the image formats come with every
// session.
#pragma once

#include "orx/iorxsession.h"
#include "orx/host/geometryappearance.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orxhost {

class HostSwitch final : public IORXSwitch {
public:
    void set(int32_t on) override;
    int32_t get() const override { return on_; }
    // Every value set, in order.
    const std::vector<int32_t>& history() const noexcept { return history_; }

private:
    int32_t on_ = 0;
    std::vector<int32_t> history_;
};

class HostPropertyStore final : public IORXPropertyStore {
public:
    int32_t getProperty(const char* name, IORXString& value) const override;
    void setProperty(const char* name, const char* value) override;

private:
    std::map<std::string, std::string> values_;
};

// What the host knows of a format.
struct HostFormat {
    std::function<IORXFormatReader*()> makeReader;  // may be empty
    std::function<IORXFormatWriter*()> makeWriter;  // may be empty
    // Facts answered by the "orx_session_prop_format_info" property, as
    // name/value pairs (for example "FILE_EXTENSIONS", ".png").
    std::vector<std::string> info;
    // The format's name fixer; names stay as they are without one.
    std::function<std::string(const std::string&)> fixName;
};

class HostSession final : public IORXSession {
public:
    explicit HostSession(IORXLogFile* log = nullptr);
    ~HostSession() override;

    static long liveStrings();

    IORXFeature* createFeature() override;
    void destroyFeature(IORXFeature*& feature) override;
    IORXFeatureVector* createFeatureVector() override;
    void destroyFeatureVector(IORXFeatureVector*& vector) override;
    IORXString* createString() override;
    void destroyString(IORXString*& text) override;
    IORXStringArray* createStringArray() override;
    void destroyStringArray(IORXStringArray*& array) override;

    IORXPipeline* createPipeline(const char* name, int32_t flags) override;
    void destroyPipeline(IORXPipeline*& pipeline) override;
    IORXSwitch* getSwitch() override { return &switch_; }
    IORXPropertyStore* getPropertyStore() override { return &properties_; }

    IORXFormatReader* createReader(const char* formatName, int32_t flags, int32_t options) override;
    void destroyReader(IORXFormatReader*& reader) override;
    IORXFormatWriter* createWriter(const char* formatName, int32_t flags) override;
    void destroyWriter(IORXFormatWriter*& writer) override;

    int32_t getProperty(const char* name, IORXStringArray& values) override;
    void fixName(const char* formatName, const char* name, const char* options, IORXString& fixed) override;

    ORXGeometryTools* getGeometryTools() override { return geometryTools_; }
    IORXRasterTools* getRasterTools() override { return rasterTools_; }
    IORXResources* getResources() override { return resources_; }
    IORXLogFile* getLogFile() override { return log_; }

    // Set-up by the host (driver, tests, the other stand-in parts).
    void registerFormat(const std::string& name, HostFormat format) { formats_[name] = std::move(format); }
    void setLogFile(IORXLogFile* log) { log_ = log; }
    void setGeometryTools(ORXGeometryTools* tools) { geometryTools_ = tools; }
    void setRasterTools(IORXRasterTools* tools) { rasterTools_ = tools; }
    void setResources(IORXResources* resources) { resources_ = resources; }
    HostSwitch& hostSwitch() noexcept { return switch_; }
    HostPropertyStore& properties() noexcept { return properties_; }

private:
    IORXLogFile* log_;
    HostSwitch switch_;
    HostPropertyStore properties_;
    std::map<std::string, HostFormat> formats_;
    // A host session comes with the host's geometry and raster tools and a
    // resource store of its own; tests may put others in their place.
    Resources ownResources_;
    ORXGeometryTools* geometryTools_;
    IORXRasterTools* rasterTools_;
    IORXResources* resources_ = &ownResources_;
};

// Service 5: hands out the host's session and takes it back.
class HostSessionService final : public IORXSessionService {
public:
    explicit HostSessionService(HostSession& session) : session_(session) {}
    uint32_t create(IORXSession** session) override;
    uint32_t giveBack(IORXSession** session) override;
    int outstanding() const noexcept { return outstanding_; }

private:
    HostSession& session_;
    int outstanding_ = 0;
};

// The object the host gives to ORX_initialize.
class HostPluginServices final : public IORXPluginServices {
public:
    explicit HostPluginServices(HostSession& session) : sessionService_(session) {}
    IORXSessionService* getService(uint32_t number) override;
    HostSessionService& sessionService() noexcept { return sessionService_; }

private:
    HostSessionService sessionService_;
};

}  // namespace orxhost
