// GeodbPointGeometry: one geodatabase point to one host point and back,
// with its Z when the shape or table is Z-aware and its measure when it is
// M-aware.  Also reads the first point of a multipoint, and appends points
// to a multipoint being written.
#pragma once

#include "core/geodbmessages.h"
#include "geometry/geodbatomicgeometry.h"

struct IPoint;

class GeodbPointGeometry final : public GeodbAtomicGeometry {
public:
    using GeodbAtomicGeometry::GeodbAtomicGeometry;
    ~GeodbPointGeometry() override;

    // A reader given another point reads it anew.
    [[nodiscard]] uint32_t setSourceGeometry(com::Ptr<IGeometry> shape, int32_t geometryType) override;
    // Lets the point read go; the reader stays for the next.
    void releaseSource();
    bool isEmpty() override;
    [[nodiscard]] uint32_t readGeometry(IORXGeometry*& geometry, GeodbNameValueList& pairs) override;
    [[nodiscard]] uint32_t readGeometryIntoFeature(IORXFeature& feature) override;
    int32_t hasNonLinearSegments() override { return 0; }
    [[nodiscard]] uint32_t checkGeometry(IORXGeometry& geometry, const IORXString& name) override;
    [[nodiscard]] uint32_t checkFeatureGeometry(IORXFeature& feature, const IORXString& name) override;
    [[nodiscard]] uint32_t writeGeometryParts(IORXGeometry& geometry, const std::string& name) override;
    [[nodiscard]] uint32_t writeFeatureGeometryParts(IORXFeature& feature) override;

    [[nodiscard]] uint32_t addPartFromGeometry(IORXGeometry& geometry, const std::string& name) override;
    [[nodiscard]] uint32_t addPartFromFeature(IORXFeature& feature, IORXCoordinateList& list) override;
    [[nodiscard]] uint32_t checkSourceType() override;
    [[nodiscard]] uint32_t buildFromGeometry(IORXGeometry& geometry, const std::string& name) override;
    [[nodiscard]] uint32_t buildFromFeature(IORXFeature& feature, IORXCoordinateList& list) override;

    // The point alone as a host point: no pair, the exhausted flag kept.
    [[nodiscard]] uint32_t readPoint(IORXGeometry*& geometry);
    // Writing into a buffer that every row fills: one point object serves
    // every row the converter writes.
    void reusePoint() { reusesPoint_ = true; }

private:
    com::Ptr<IPoint> sourcePoint() const;
    void newPoint();
    enum class Awareness { Z, M };
    [[nodiscard]] uint32_t makeAware(Awareness which);
    [[nodiscard]] uint32_t setCoordinates(double x, double y, double z);
    [[nodiscard]] uint32_t setMeasure(bool hasValue, double measure, const std::string& name);
    [[nodiscard]] uint32_t rejectGeometry(const IORXString& name);
    [[nodiscard]] uint32_t appendToCollection();

    bool reusesPoint_ = false;
    // The point being written, and whether a reused one is Z- and M-aware.
    com::Ptr<IPoint> point_;
    bool zAwareSet_ = false;
    bool mAwareSet_ = false;
};
