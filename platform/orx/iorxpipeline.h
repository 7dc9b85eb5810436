// A named feature pipeline of the host: factories described by definition
// texts take features in and give them out, for example sorted.
#pragma once

#include "orx/orxapi.h"

#include <cstdint>

class IORXFeature;

// Receives one feature leaving a pipeline and owns it; a non-zero answer
// stops the delivery.
using ORXFeatureCallback = uint32_t (*)(IORXFeature* feature, void* context);

class ORX_API IORXPipeline {
public:
    virtual ~IORXPipeline() = default;
    // One factory definition: words separated by the first character of
    // `separator`.  0 when the factory was built.
    virtual uint32_t addFactoryDefinition(const char* definition, const char* separator) = 0;
    // Hands a copy of the feature to the pipeline; the caller keeps it.
    virtual uint32_t processFeature(IORXFeature* feature) = 0;
    // Gives every feature that has left the factories to the callback.
    // 0 when each was taken; otherwise the callback's answer (the features
    // not delivered are ended).
    virtual uint32_t outputFeatures(ORXFeatureCallback callback, void* context) = 0;
    // Ends the pipeline's work (files are completed); 0, or the number of a
    // message describing the failure.
    virtual uint32_t finish() = 0;
};
