// One run of the driver: the host's objects (log file on standard error,
// mapping file, session and plug-in services), the plug-in's reader and
// writer, and the feature file between them.
#pragma once

#include "commandline.h"
#include "pluginlibrary.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace orxhost {
class FeatureFileReader;
class HostCoordSysManager;
class HostLogFile;
class HostMappingFile;
class HostPluginServices;
class HostSession;
}  // namespace orxhost

class IORXFeature;

namespace orxtranslate {

class FeatureDefinitions;
class Progress;

class Translation {
public:
    // Messages and progress go to `messages`.
    Translation(const Options& options, std::ostream& messages);
    ~Translation();

    // 0 on success, 1 on failure (the reason has been written).
    int run();

private:
    bool prepare();
    // openOutput gives the stream for the features once the reader has opened.
    int read(const std::function<std::ostream*()>& openOutput);
    int readToFile(const std::string& file);
    int guarded(const std::string& doing, const std::function<int()>& step);
    int write(orxhost::FeatureFileReader& features);
    int copy();
    // Hands each schema feature of the source to `use` (0 to go on): 0, or
    // 1 when the schema could not be read, else the failing status.
    int eachSchema(const std::function<int(IORXFeature&)>& use);
    // Gives the writer a definition line from each schema feature of the
    // source; 0, or 1 when the schema could not be read.
    int defineFromSchema(IORXWriter& writer, FeatureDefinitions& definitions);
    // Reads the source's features one by one into `feature`, handing each to
    // `use` (0 to go on): 0 at the end, otherwise the failing status.  Called
    // for every feature, `use` is called directly.
    template <class Use>
    int readEach(IORXReader& reader, IORXFeature& feature, Progress& progress, Use&& use);
    int fail(const std::string& message);
    // Logs a host message with its parameters as an error; answers 1.
    int failNumbered(uint32_t number, std::vector<std::string> params);
    int refuseSplitName(const std::string& dataset);

    IORXReader* createReader(const Endpoint& source);
    IORXWriter* createWriter(const Endpoint& target);
    std::string keywordFor(const Endpoint& endpoint) const;

    const Options& options_;
    std::ostream& messages_;
    std::unique_ptr<orxhost::HostLogFile> log_;
    std::unique_ptr<orxhost::HostMappingFile> mapping_;
    std::unique_ptr<orxhost::HostCoordSysManager> coordinateSystems_;
    std::unique_ptr<orxhost::HostSession> session_;
    std::unique_ptr<orxhost::HostPluginServices> services_;
    std::unique_ptr<PluginLibrary> plugin_;
};

}  // namespace orxtranslate
