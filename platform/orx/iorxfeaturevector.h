// An ordered list of scratch features that owns them.
#pragma once

#include "orx/orxapi.h"

#include <cstdint>

class IORXFeature;

class ORX_API IORXFeatureVector {
public:
    virtual ~IORXFeatureVector() = default;
    virtual uint32_t count() const = 0;
    // Takes the feature (made by the session).
    virtual void append(IORXFeature* feature) = 0;
    virtual IORXFeature* at(uint32_t index) const = 0;
    // Hands out the first feature (oldest first), or null when empty; the
    // caller owns it.
    virtual IORXFeature* removeNext() = 0;
    // Hands out the last feature, or null when empty.
    virtual IORXFeature* removeLast() = 0;
    // Forgets the features without ending them (the caller took them).
    virtual void clear() = 0;
    // Ends every feature.
    virtual void clearAndDestroy() = 0;
};
