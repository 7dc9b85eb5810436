// GeodbEllipticArcSegment: the segment converter of one elliptic arc.  It
// adds the secondary axis, keeps the primary axis the longer one, converts
// between the host's parametric angles and the engine's polar ones, and
// joins the ends of an arc the engine could not build through the given end
// points with short connector lines.  Reading is as for circular arcs.
#pragma once

#include "geometry/geodbarcsegment.h"

#include <limits>

struct IEllipticArc;
struct ILine;

class GeodbEllipticArcSegment final : public GeodbArcSegment {
public:
    // Reading takes the base's constructor.
    using GeodbArcSegment::GeodbArcSegment;
    GeodbEllipticArcSegment(IORXLogFile* log, const char* featureType, uint32_t hasZ, uint32_t hasM,
                            uint32_t shapeFlag3, const IORXArc& arc);
    GeodbEllipticArcSegment(IORXLogFile* log, const char* featureType, uint32_t hasZ, uint32_t hasM,
                            uint32_t shapeFlag3, const IORXFeature& feature);

    [[nodiscard]] uint32_t validateParameters() override;
    [[nodiscard]] uint32_t buildArcFromPoints(com::Ptr<ISegment>& out, com::Ptr<IPoint> centre,
                                              com::Ptr<IPoint> from, com::Ptr<IPoint> to) override;
    [[nodiscard]] uint32_t buildArcFromAngles(com::Ptr<ISegment>& out, com::Ptr<IPoint> centre) override;

    double secondaryAxis() const { return secondaryAxis_; }

private:
    [[nodiscard]] ArcSource readArc(ArcReading& r) override;
    [[nodiscard]] uint32_t rebuildByAngles(com::Ptr<ISegment>& out, com::Ptr<IPoint> centre,
                                           com::Ptr<IPoint> from, com::Ptr<IPoint> to);
    // The built arc's end values (Z values or measures) through the
    // interface that holds them; a refusal is 901837.
    template <class I>
    [[nodiscard]] uint32_t setEndValues(com::Ptr<ISegment> arc, HRESULT (I::*set)(double, double),
                                        double from, double to);
    [[nodiscard]] uint32_t makeConnectorLine(com::Ptr<IPoint> a, com::Ptr<IPoint> b, com::Ptr<ISegment>& out);
    static bool pointsEqual(com::Ptr<IPoint> a, com::Ptr<IPoint> b);

    double secondaryAxis_ = std::numeric_limits<double>::quiet_NaN();
};
