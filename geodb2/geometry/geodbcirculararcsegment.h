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

    // With three-point arcs read, an arc written through its interior point
    // is read through it.
    [[nodiscard]] uint32_t readSegment(IORXCurve*& curve, GeodbNameValueList& pairs) override;
    [[nodiscard]] uint32_t buildArcFromPoints(com::Ptr<ISegment>& out, com::Ptr<IPoint> centre,
                                              com::Ptr<IPoint> from, com::Ptr<IPoint> to) override;
    [[nodiscard]] uint32_t buildArcFromAngles(com::Ptr<ISegment>& out, com::Ptr<IPoint> centre) override;

private:
    [[nodiscard]] ArcSource readArc(ArcReading& r) override;
    [[nodiscard]] uint32_t buildThreePointArc(com::Ptr<ICircularArc> arc, com::Ptr<IPoint> centre,
                                              com::Ptr<IPoint> from, com::Ptr<IPoint> to, HRESULT& hr);
    // The source arc and its centre (null unless Centred).
    [[nodiscard]] ArcSource readSource(com::Ptr<ICircularArc>& arc, com::Ptr<IPoint>& centre);
    [[nodiscard]] uint32_t readByCentre(com::Ptr<ICircularArc> arc, com::Ptr<IPoint> centre, ArcReading& r);
    [[nodiscard]] uint32_t readThreePointArc(double interiorX, double interiorY, IORXArc*& out);
};
