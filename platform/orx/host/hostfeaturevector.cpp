#include "orx/host/hostfeaturevector.h"

#include "orx/iorxfeature.h"

#include "com/live.h"

#include <atomic>

namespace orxhost {

namespace {

std::atomic<long> gLiveVectors{0};

const bool gRegistered = [] {
    com::liveCounters().registerCounter("host feature vectors",
                                        [] { return HostFeatureVector::liveCount(); });
    return true;
}();

}  // namespace

HostFeatureVector::HostFeatureVector()
{
    ++gLiveVectors;
}

HostFeatureVector::~HostFeatureVector()
{
    clearAndDestroy();
    --gLiveVectors;
}

long HostFeatureVector::liveCount()
{
    return gLiveVectors.load();
}

void HostFeatureVector::append(IORXFeature* feature)
{
    if (feature)
        features_.push_back(feature);
}

IORXFeature* HostFeatureVector::at(uint32_t index) const
{
    return index < features_.size() ? features_[index] : nullptr;
}

IORXFeature* HostFeatureVector::removeNext()
{
    if (features_.empty())
        return nullptr;
    IORXFeature* f = features_.front();
    features_.pop_front();
    return f;
}

IORXFeature* HostFeatureVector::removeLast()
{
    if (features_.empty())
        return nullptr;
    IORXFeature* f = features_.back();
    features_.pop_back();
    return f;
}

void HostFeatureVector::clearAndDestroy()
{
    for (IORXFeature* f : features_)
        delete f;
    features_.clear();
}

}  // namespace orxhost
