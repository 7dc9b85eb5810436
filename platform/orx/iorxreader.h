// The reader interface a format plug-in implements for the host.
#pragma once

#include "orx/orxapi.h"

#include "orx/iorxstring.h"

#include <cstdint>

class IORXFeature;

class ORX_API IORXReader {
public:
    virtual ~IORXReader() = default;
    virtual uint32_t open(const char* datasetName, IORXStringArray& params) = 0;
    virtual uint32_t abort() = 0;
    virtual uint32_t close() = 0;
    virtual uint32_t getVersion() = 0;
    // Fills the host's feature; `endOfData` 1 when there was none left.
    virtual uint32_t read(IORXFeature& feature, uint32_t& endOfData) = 0;
    virtual uint32_t readSchema(IORXFeature& feature, uint32_t& endOfData) = 0;
    virtual bool isWorkspaceKindSupported() { return false; }
    // Non-zero on failure.
    virtual uint32_t setConstraints(IORXFeature& constraint)
    {
        (void)constraint;
        return 0;
    }
    virtual bool getProperties(const char* category, IORXStringArray& properties)
    {
        (void)category;
        properties.clear();
        return false;
    }
    virtual int32_t queryOption(int32_t option)
    {
        (void)option;
        return 0;
    }
};
