// Readers and writers of other formats that a session opens by name (the
// texture images of multipatches go through them).
#pragma once

#include "orx/orxapi.h"

#include <cstdint>

class IORXFeature;
class IORXStringArray;

class ORX_API IORXFormatReader {
public:
    virtual ~IORXFormatReader() = default;
    // 0 on success.
    virtual uint32_t open(const char* datasetName, const IORXStringArray& params) = 0;
    // Fills `feature` with the next feature; sets `endOfData` at the end.
    virtual uint32_t read(IORXFeature& feature, uint32_t& endOfData) = 0;
    virtual uint32_t close() = 0;
};

class ORX_API IORXFormatWriter {
public:
    virtual ~IORXFormatWriter() = default;
    virtual uint32_t open(const char* datasetName, const IORXStringArray& params) = 0;
    virtual uint32_t write(IORXFeature& feature) = 0;
    virtual uint32_t close() = 0;
};
