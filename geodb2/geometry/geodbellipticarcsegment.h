// GeodbEllipticArcSegment: the segment converter of one elliptic arc.  It
// adds the secondary axis, keeps the primary axis the longer one, converts
// between the host's parametric angles and the engine's polar ones, and
// joins the ends of an arc the engine could not build through the given end
// points with short connector lines.  Reading is as for circular arcs.
#pragma once

#include "geometry/geodbarcsegment.h"

struct IEllipticArc;
struct ILine;

class GeodbEllipticArcSegment final : public GeodbArcSegment {
public:
    GeodbEllipticArcSegment(IORXLogFile* log, const char* featureType, uint32_t hasZ, uint32_t hasM,
                            uint32_t shapeFlag3, const IORXArc& arc);
    GeodbEllipticArcSegment(IORXLogFile* log, const char* featureType, uint32_t hasZ, uint32_t hasM,
                            uint32_t shapeFlag3, const IORXFeature& feature);
    GeodbEllipticArcSegment(IORXLogFile* log, uint32_t hasZ, uint32_t hasM, uint32_t firstSegment,
                            ArcRepresentation representation, GeodbReaderSettings* settings);

    [[nodiscard]] uint32_t validateParameters() override;
    [[nodiscard]] uint32_t readSegment(IORXCurve*& curve, GeodbNameValueList& pairs) override;
    [[nodiscard]] uint32_t readIntoFeature(IORXFeature& feature, std::string& measures,
                                           std::string& extra) override;
    [[nodiscard]] uint32_t buildArcFromPoints(com::Ptr<ISegment>& out, com::Ptr<IPoint> centre,
                                              com::Ptr<IPoint> from, com::Ptr<IPoint> to) override;
    [[nodiscard]] uint32_t buildArcFromAngles(com::Ptr<ISegment>& out, com::Ptr<IPoint> centre) override;

    double secondaryAxis() const { return secondaryAxis_; }

private:
    struct Reading {
        double cx, cy, cz;
        double semiMajor;
        double ratio;
        double start;     // degrees, parametric
        double sweep;     // degrees
        double rotation;  // degrees
        VARIANT_BOOL counterClockwise;
        VARIANT_BOOL closed;
    };
    [[nodiscard]] uint32_t rebuildByAngles(com::Ptr<ISegment>& out, com::Ptr<IPoint> centre,
                                           com::Ptr<IPoint> from, com::Ptr<IPoint> to);
    [[nodiscard]] uint32_t makeConnectorLine(com::Ptr<IPoint> a, com::Ptr<IPoint> b, com::Ptr<ISegment>& out);
    static bool pointsEqual(com::Ptr<IPoint> a, com::Ptr<IPoint> b);
    [[nodiscard]] ArcSource readSource(ArcReading& r);

    ArcRepresentation representation_ = ArcRepresentation::PointFeature;
    double secondaryAxis_;
};
