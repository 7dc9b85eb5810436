// A list of host features that owns them.
#pragma once

#include "orx/iorxfeaturevector.h"

#include <deque>

namespace orxhost {

class HostFeatureVector final : public IORXFeatureVector {
public:
    HostFeatureVector();
    HostFeatureVector(const HostFeatureVector&) = delete;
    HostFeatureVector& operator=(const HostFeatureVector&) = delete;
    ~HostFeatureVector() override;

    static long liveCount();

    uint32_t count() const override { return static_cast<uint32_t>(features_.size()); }
    void append(IORXFeature* feature) override;
    IORXFeature* at(uint32_t index) const override;
    IORXFeature* removeNext() override;
    IORXFeature* removeLast() override;
    void clear() override { features_.clear(); }
    void clearAndDestroy() override;

private:
    std::deque<IORXFeature*> features_;
};

}  // namespace orxhost
