// The host's feature pipelines.  A pipeline is a chain of factories, each
// built from one definition text of words separated by a separator:
//
//   FACTORY_DEF|*|SortFactory|FACTORY_NAME|<name>
//       |INPUT|FEATURE_TYPE|<type or *>[|@SupplyAttributes(<attr>,<value>[,...])]
//       |SORT_BY|<attr>|ALPHA or NUMERIC[|<attr>|ALPHA or NUMERIC ...]
//       |OUTPUT|<tag>|FEATURE_TYPE|*
//   FACTORY_DEF|*|RecorderFactory|INPUT|FEATURE_TYPE|<type or *>
//       |MODE|RECORD|FEATURE_FILE|<path>
//
// A sort factory holds its features and gives them out ordered by the sort
// keys (stable: features with equal keys keep their arrival order) when the
// pipeline's output is asked for.  A recorder writes every feature it takes
// to its feature file (JSON lines) and ends it; the file is complete once
// the pipeline is finished.  Features whose type the INPUT clause does not
// take pass the factory unchanged.  A value of @SupplyAttributes is
// @FeatureType() or a literal text.
#pragma once

#include "orx/iorxpipeline.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class IORXLogFile;

namespace orxhost {

class HostFeature;
class PipelineFactory;

class HostPipeline final : public IORXPipeline {
public:
    HostPipeline(std::string name, IORXLogFile* log);
    ~HostPipeline() override;

    static long liveCount();

    uint32_t addFactoryDefinition(const char* definition, const char* separator) override;
    uint32_t processFeature(IORXFeature* feature) override;
    uint32_t outputFeatures(ORXFeatureCallback callback, void* context) override;
    uint32_t finish() override;

    const std::string& name() const noexcept { return name_; }
    std::size_t factoryCount() const noexcept { return factories_.size(); }
    // Features that have left the last factory and wait for the output.
    std::size_t pendingCount() const noexcept { return ready_.size(); }

private:
    uint32_t fail(uint32_t number, std::vector<std::string> params);
    // Runs features through the factories from index `from` on.
    uint32_t feed(std::size_t from, std::vector<std::unique_ptr<HostFeature>> features);
    uint32_t flushFactories();

    std::string name_;
    IORXLogFile* log_;
    std::vector<std::unique_ptr<PipelineFactory>> factories_;
    std::deque<std::unique_ptr<HostFeature>> ready_;
    bool finished_ = false;
};

}  // namespace orxhost
