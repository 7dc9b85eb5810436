// GeodbTriangleFanGeometry and GeodbTriangleStripGeometry: one engine
// triangle fan or strip to one host fan or strip and back, coordinates
// only.  The fan converter also reads one triangle of a triangle list as a
// fan of three vertices.
#pragma once

#include "core/geodbmessages.h"

#include "geometry/geodbatomicgeometry.h"

struct IPoint;
class ORXGeometryTools;

// What one kind of triangle surface needs: the host kind, the engine class
// and interface, and its message numbers.
struct TriangleSurfaceKind {
    int hostKind;
    const CLSID* engineClass;
    const IID* engineInterface;
    uint32_t wrongKind;
    uint32_t coordinateNotSet;
};

class GeodbTriangleSurfaceGeometry : public GeodbAtomicGeometry {
public:
    GeodbTriangleSurfaceGeometry(const TriangleSurfaceKind& kind, IORXLogFile* log,
                                 GeodbReaderSettings* settings)
        : GeodbAtomicGeometry(log, settings), kind_(kind)
    {
    }
    GeodbTriangleSurfaceGeometry(const TriangleSurfaceKind& kind, IORXLogFile* log,
                                 const TableDescription* description)
        : GeodbAtomicGeometry(log, description), kind_(kind)
    {
    }

    bool isEmpty() override { return false; }
    uint32_t readGeometry(IORXGeometry*& geometry, GeodbNameValueList& pairs) override;
    uint32_t readGeometryIntoFeature(IORXFeature&) override { return 1; }  // not supported
    int32_t hasNonLinearSegments() override { return 0; }
    uint32_t checkGeometry(IORXGeometry& geometry, const IORXString& name) override;
    uint32_t checkFeatureGeometry(IORXFeature& feature, const IORXString& name) override;
    uint32_t writeGeometryParts(IORXGeometry& geometry, const std::string& name) override;
    uint32_t writeFeatureGeometryParts(IORXFeature& feature) override;
    uint32_t addPartFromGeometry(IORXGeometry& geometry, const std::string& name) override;
    uint32_t addPartFromFeature(IORXFeature& feature, IORXCoordinateList& list) override;
    uint32_t buildFromGeometry(IORXGeometry& geometry, const std::string& name) override;
    uint32_t buildFromFeature(IORXFeature& feature, IORXCoordinateList& list) override;

protected:
    // The host part from the source's points `first` to `first + count`
    // (all points when count is negative).
    virtual IORXGeometry* makeHostPart(ORXGeometryTools& tools, unsigned count, const double* x,
                                       const double* y, const double* z) = 0;
    uint32_t readPoints(IORXGeometry*& geometry, long first, long count);

private:
    void newPart();
    uint32_t setPointCoordinates(com::Ptr<IPoint> point, double x, double y, double z);

    const TriangleSurfaceKind& kind_;
};

class GeodbTriangleFanGeometry final : public GeodbTriangleSurfaceGeometry {
public:
    GeodbTriangleFanGeometry(IORXLogFile* log, GeodbReaderSettings* settings);
    // Reads triangle `index` of a triangle list.
    GeodbTriangleFanGeometry(IORXLogFile* log, GeodbReaderSettings* settings, uint32_t index);
    GeodbTriangleFanGeometry(IORXLogFile* log, const TableDescription* description);

    uint32_t readGeometry(IORXGeometry*& geometry, GeodbNameValueList& pairs) override;
    uint32_t checkSourceType() override;

private:
    IORXGeometry* makeHostPart(ORXGeometryTools& tools, unsigned count, const double* x, const double* y,
                               const double* z) override;
    uint32_t triangleIndex_ = 0;
};

class GeodbTriangleStripGeometry final : public GeodbTriangleSurfaceGeometry {
public:
    GeodbTriangleStripGeometry(IORXLogFile* log, GeodbReaderSettings* settings);
    GeodbTriangleStripGeometry(IORXLogFile* log, const TableDescription* description);

    uint32_t checkSourceType() override;

private:
    IORXGeometry* makeHostPart(ORXGeometryTools& tools, unsigned count, const double* x, const double* y,
                               const double* z) override;
};
