// GeodbDimensionFeature: the feature object of a dimension row.  The row's
// fields and its dimension line point are read as for any spatial row; the
// dimension's properties and shape become the geodb_dim_ attributes.
#pragma once

#include "core/geodbmessages.h"
#include "dataset/geodbspatialfeature.h"

struct IDimensionFeature;
struct IPoint;

class GeodbDimensionFeature : public GeodbSpatialFeature {
public:
    GeodbDimensionFeature(IORXLogFile* log, GeodbReaderSettings* settings);
    ~GeodbDimensionFeature() override;

    [[nodiscard]] uint32_t setRowAndTable(com::Ptr<IRow> row, com::Ptr<ITable> table) override;
    [[nodiscard]] uint32_t readFeature(IORXFeature& feature) override;
    [[nodiscard]] uint32_t determineGeometryType() override;

    [[nodiscard]] uint32_t readDimensionAttributes(IORXFeature& feature);

private:
    void readPoint(IORXFeature& feature, IPoint* point, const char* prefix, bool emptyGivesZero);

    com::Ptr<IDimensionFeature> dimension_;
};
