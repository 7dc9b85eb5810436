// The writer interface a format plug-in implements for the host.  The
// host's meaning of operations 7, 12 and 13 is its own; their answers are
// fixed here.
#pragma once

#include "orx/orxapi.h"

#include <cstdint>

class IORXFeature;
class IORXStringArray;

class ORX_API IORXWriter {
public:
    virtual ~IORXWriter() = default;
    virtual uint32_t open(const char* datasetName) = 0;
    virtual uint32_t abort() = 0;
    virtual uint32_t close() = 0;
    virtual uint32_t getVersion() = 0;
    virtual uint32_t write(IORXFeature& feature) = 0;
    virtual uint32_t operation7() = 0;
    virtual uint32_t startTransaction() { return 0; }
    virtual uint32_t commitTransaction() { return 0; }
    virtual uint32_t rollbackTransaction() { return 0; }
    virtual uint32_t addDefinitionLine(IORXStringArray& line)
    {
        (void)line;
        return 0;
    }
    virtual uint32_t operation12() { return 0; }
    virtual uint32_t operation13() { return 1; }
};
