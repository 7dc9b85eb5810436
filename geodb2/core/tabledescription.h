// The record of a dataset being written.  The table (or raster dataset)
// embeds one and copies it into each writing cursor, writing feature and
// writing field list.  A copy shares the two subtype dictionaries and takes
// its own reference on the spatial reference; destroying a copy never frees
// the dictionaries: the table owns those of its own record, and a writing
// cursor, which outlives its table, swaps in dictionaries of its own.
#pragma once

#include "core/orxobsoletestringimp.h"
#include "core/orxtvalhashdictionary.h"

#include "arcobjects/spatialreference.h"
#include "com/ptr.h"

#include <cstdint>
#include <string>
#include <vector>

using GeodbSubtypeCodeNames = ORXTValHashDictionary<uint32_t, std::string>;
using GeodbSubtypeNameCodes = ORXTValHashDictionary<std::string, int32_t>;

struct TableDescription {
    ORXObsoleteStringImp name;
    bool hasZ = false;
    bool hasM = false;
    // Handed on to the segment writers; no step gives it another value.
    uint32_t reservedFlag = 0;
    // Classic annotation: typographic points one map unit covers at the
    // class's reference scale; set before each writing cursor is made.
    double pointsPerMapUnit = 0.0;
    GeodbSubtypeCodeNames* subtypeCodes = nullptr;  // not owned
    GeodbSubtypeNameCodes* subtypeNames = nullptr;  // not owned
    std::string subtypeFieldName;
    int32_t defaultSubtypeCode = 0;
    // Pairs: each update key column followed by its host attribute type.
    std::vector<std::string> updateKeys;
    com::Ptr<ISpatialReference> spatialReference;
};
