// The bridge between a geodatabase field list and host attributes: the
// schema of a table, the values of a row read, the values of a row written.
#pragma once

#include "core/geodbinterface.h"

#include <cstdint>

class IORXFeature;

class IGeodbFields : public GeodbInterface {
public:
    // One schema attribute per field that has a host type.
    [[nodiscard]] virtual uint32_t declareSchemaAttributes(IORXFeature& schema) = 0;  // 1
    [[nodiscard]] virtual uint32_t readRowValues(IORXFeature& feature) = 0;           // 2
    [[nodiscard]] virtual uint32_t writeRowValues(IORXFeature& feature) = 0;          // 3
};
