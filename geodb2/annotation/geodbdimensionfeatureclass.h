// GeodbDimensionFeatureClass: the dataset object of a dimension feature
// class.  Its schema names the geometry "geodb_dimension"; its metadata
// lists it as a point.
#pragma once

#include "dataset/geodbfeatureclass.h"

class GeodbDimensionFeatureClass : public GeodbFeatureClass {
public:
    GeodbDimensionFeatureClass(const IORXString& tableName, IORXLogFile* log, const IORXString& whereClause,
                               GeodbReaderSettings* settings);

    [[nodiscard]] uint32_t setGeometryListAttribute(IORXFeature& feature, uint32_t& supported) override;
    [[nodiscard]] uint32_t getGeometryKeyword(std::string& keyword, uint32_t& supported) override;
};
