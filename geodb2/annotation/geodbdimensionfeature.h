// GeodbDimensionFeature: the feature object of a dimension row.  The row's
// fields and its dimension line point are read as for any spatial row; the
// dimension's properties and shape become the geodb_dim_ attributes.
// Writing goes the other way: the geodb_dim_ attributes become the row's
// dimension properties and shape; the host geometry is not written.
#pragma once

#include "core/geodbmessages.h"
#include "dataset/geodbspatialfeature.h"

struct IDimensionFeature;
struct IDimensionShape;
struct IPoint;
struct TableDescription;

class GeodbDimensionFeature : public GeodbSpatialFeature {
public:
    GeodbDimensionFeature(IORXLogFile* log, GeodbReaderSettings* settings);
    GeodbDimensionFeature(IORXLogFile* log, const TableDescription& description,
                          GeodbWriterSettings* settings);
    ~GeodbDimensionFeature() override;

    [[nodiscard]] uint32_t setRowAndTable(com::Ptr<IRow> row, com::Ptr<ITable> table) override;
    [[nodiscard]] uint32_t readFeature(IORXFeature& feature) override;
    [[nodiscard]] uint32_t determineGeometryType() override;

    [[nodiscard]] uint32_t writeFeature(IORXFeature& feature) override;
    [[nodiscard]] uint32_t writeGeometry(IORXGeometry& geometry, const std::string& name) override;
    [[nodiscard]] uint32_t writeCurveGeometry(IORXFeature& feature) override;

    [[nodiscard]] uint32_t readDimensionAttributes(IORXFeature& feature);
    [[nodiscard]] uint32_t writeDimensionProperties(IORXFeature& feature);
    [[nodiscard]] uint32_t writeDimensionShape(IORXFeature& feature);

private:
    [[nodiscard]] uint32_t reportFeaturePropertyError(const char* property, HRESULT hr);
    [[nodiscard]] uint32_t reportShapePropertyError(const char* property, HRESULT hr, IDimensionShape* shape);
    // A point of the shape from the attributes `prefix`_x, _y and _z; an
    // absent one keeps the coordinate the variable holds.
    com::Ptr<IPoint> pointFromAttributes(IORXFeature& feature, const char* prefix, double& x, double& y,
                                         double& z, bool emptyAtOrigin);
    void readPoint(IORXFeature& feature, IPoint* point, const char* prefix, bool emptyGivesZero);

    com::Ptr<IDimensionFeature> dimension_;
    bool hasZ_ = false;
};
