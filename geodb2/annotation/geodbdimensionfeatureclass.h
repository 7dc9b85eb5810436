// GeodbDimensionFeatureClass: the dataset object of a dimension feature
// class.  Its schema names the geometry "geodb_dimension"; its metadata
// lists it as a point.  A new class is made as a dimension class holding
// the fields its features are kept in.
#pragma once

#include "dataset/geodbfeatureclass.h"

class GeodbDimensionFeatureClass : public GeodbFeatureClass {
public:
    GeodbDimensionFeatureClass(const IORXString& tableName, IORXLogFile* log, const IORXString& whereClause,
                               GeodbReaderSettings* settings);
    GeodbDimensionFeatureClass(IORXLogFile* log, const IORXString& featureTypeName,
                               ParameterDictionary* settingsDictionary,
                               std::shared_ptr<GeodbAttributeDefinitions> definition,
                               GeodbWriterSettings* settings);

    [[nodiscard]] uint32_t addSystemFields() override;
    [[nodiscard]] uint32_t setGeometryListAttribute(IORXFeature& feature, uint32_t& supported) override;
    [[nodiscard]] uint32_t getGeometryKeyword(std::string& keyword, uint32_t& supported) override;

protected:
    const char* newClassInstanceClsid() const override;
    const char* newClassExtensionClsid() const override;
    esriFeatureType newClassFeatureType() const override;
};
