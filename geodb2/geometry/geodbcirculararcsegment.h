// GeodbCircularArcSegment: the segment converter of one circular arc.
// Writing, it builds the engine arc by angles or by centre and end points
// (three-point host arcs through their three points, the interior point
// kept in the arc's curve description).  Reading, it makes a host arc of
// the engine arc, or puts it onto a feature as a point feature with the arc
// attributes or as stroked coordinates.
#pragma once

#include "core/geodbmessages.h"
#include "geometry/geodbarcsegment.h"

struct ICircularArc;

class GeodbCircularArcSegment final : public GeodbArcSegment {
public:
    using GeodbArcSegment::GeodbArcSegment;
    GeodbCircularArcSegment(IORXLogFile* log, uint32_t hasZ, uint32_t hasM, uint32_t firstSegment,
                            ArcRepresentation representation, GeodbReaderSettings* settings);

    [[nodiscard]] uint32_t readSegment(IORXCurve*& curve, GeodbNameValueList& pairs) override;
    [[nodiscard]] uint32_t readIntoFeature(IORXFeature& feature, std::string& measures,
                                           std::string& extra) override;
    [[nodiscard]] uint32_t buildArcFromPoints(com::Ptr<ISegment>& out, com::Ptr<IPoint> centre,
                                              com::Ptr<IPoint> from, com::Ptr<IPoint> to) override;
    [[nodiscard]] uint32_t buildArcFromAngles(com::Ptr<ISegment>& out, com::Ptr<IPoint> centre) override;

private:
    // The parameters of the source arc, angles in degrees.
    struct Reading {
        double cx, cy, cz;
        double radius;
        double start;
        double sweep;
        VARIANT_BOOL counterClockwise;
        VARIANT_BOOL closed;
    };
    [[nodiscard]] uint32_t buildThreePointArc(com::Ptr<ICircularArc> arc, com::Ptr<IPoint> centre,
                                              com::Ptr<IPoint> from, com::Ptr<IPoint> to, HRESULT& hr);
    // The source arc and its centre (null unless Centred).
    [[nodiscard]] ArcSource readSource(com::Ptr<ICircularArc>& arc, com::Ptr<IPoint>& centre);
    [[nodiscard]] uint32_t readByCentre(com::Ptr<ICircularArc> arc, com::Ptr<IPoint> centre, ArcReading& r);
    [[nodiscard]] uint32_t readThreePointArc(double interiorX, double interiorY, IORXArc*& out);

    ArcRepresentation representation_ = ArcRepresentation::PointFeature;
};
