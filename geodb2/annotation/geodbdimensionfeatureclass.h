// GeodbDimensionFeatureClass: the dataset object of a dimension feature
// class.  Its schema names the geometry "geodb_dimension"; its metadata
// lists it as a point.  A new class is made as a dimension class holding
// the fields the dimension class description requires, with a "Default"
// style and its reference scale.
#pragma once

#include "dataset/geodbfeatureclass.h"

struct IDimensionClassExtension;
struct IFields;

class GeodbDimensionFeatureClass : public GeodbFeatureClass {
public:
    using GeodbFeatureClass::GeodbFeatureClass;
    GeodbDimensionFeatureClass(const IORXString& tableName, IORXLogFile* log, const IORXString& whereClause,
                               GeodbReaderSettings* settings);

    [[nodiscard]] uint32_t addSystemFields() override;
    // A dimension class refused by the geodatabase is reported as such.
    [[nodiscard]] uint32_t create() override;
    [[nodiscard]] uint32_t afterCreate() override;
    [[nodiscard]] uint32_t getGeometryKeyword(std::string& keyword, bool& supported) override;

protected:
    const char* newClassInstanceClsid() const override;
    const char* newClassExtensionClsid() const override;
    esriFeatureType newClassFeatureType() const override;

private:
    [[nodiscard]] uint32_t addRequiredFields(com::Ptr<IFields> required);
    [[nodiscard]] uint32_t setUpDimensionExtension(com::Ptr<IFeatureClass> created);
    [[nodiscard]] uint32_t addDefaultStyle(IDimensionClassExtension* extension);
    [[nodiscard]] uint32_t reportPropertyError(const char* verb, const char* property,
                                               const char* interfaceName, HRESULT hr, IUnknown* object,
                                               REFIID iid);
};
