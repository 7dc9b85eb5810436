// Helpers of the segment converter tests: engine paths and segments, and
// the host geometry they turn into.
#pragma once

#include "datasettesting.h"

#include "arcobjects/geometrysegments.h"

#include <vector>

namespace segtest {

using namespace dstest;

// An empty polyline, Z- and M-aware as asked, to receive written segments.
inline com::Ptr<IGeometry> polyline(bool hasZ = false, bool hasM = false)
{
    com::Ptr<IGeometry> line = create<IGeometry>(CLSID_Polyline);
    // Both flags are set while the line is still empty, so segments written later meet the
    // awareness the test asked for.
    com::Ptr<IZAware>(line)->put_ZAware(hasZ ? VARIANT_TRUE : VARIANT_FALSE);
    com::Ptr<IMAware>(line)->put_MAware(hasM ? VARIANT_TRUE : VARIANT_FALSE);
    return line;
}

inline std::vector<com::Ptr<ISegment>> segmentsOf(const com::Ptr<IGeometry>& path)
{
    com::Ptr<ISegmentCollection> segments(path);
    LONG count = 0;
    segments->get_SegmentCount(&count);
    std::vector<com::Ptr<ISegment>> out;
    for (LONG i = 0; i < count; ++i) {
        // A new pointer in each round, because get_Segment writes its result into it. An empty
        // path gives an empty list.
        com::Ptr<ISegment> segment;
        segments->get_Segment(i, &segment);
        out.push_back(segment);
    }
    return out;
}

inline com::Ptr<ISegment> line(com::Ptr<IPoint> from, com::Ptr<IPoint> to)
{
    com::Ptr<ILine> l = create<ILine>(CLSID_Line);
    // The order of the points gives the line its direction, which fromOf and toOf read back.
    l->PutCoords(from, to);
    return com::Ptr<ISegment>(l);
}

// A centre and two ends still leave two possible arcs, one each way round; the orientation picks
// between them.
inline com::Ptr<ISegment> circularArc(com::Ptr<IPoint> centre, com::Ptr<IPoint> from, com::Ptr<IPoint> to,
                                      esriArcOrientation orientation)
{
    com::Ptr<ICircularArc> arc = create<ICircularArc>(CLSID_CircularArc);
    EXPECT_EQ(arc->PutCoords(centre, from, to, orientation), S_OK);
    return com::Ptr<ISegment>(arc);
}

// Angles are in radians. The end point is not given but follows from the others: from 0 with a
// central angle of pi / 2 and radius 2 about (0, 0) ends at (0, 2).
inline com::Ptr<ISegment> circularArcByAngle(double cx, double cy, double from, double central, double radius)
{
    com::Ptr<ICircularArc> arc = create<ICircularArc>(CLSID_CircularArc);
    EXPECT_EQ(arc->PutCoordsByAngle(point(cx, cy), from, central, radius), S_OK);
    return com::Ptr<ISegment>(arc);
}

// The ratio is minor to major axis, so a semiMajor of 10 with a ratio of 0.5 gives a semi-minor
// axis of 5.
inline com::Ptr<ISegment> ellipticArcByAngle(double cx, double cy, double from, double central,
                                             double rotation, double semiMajor, double ratio)
{
    com::Ptr<IEllipticArc> arc = create<IEllipticArc>(CLSID_EllipticArc);
    EXPECT_EQ(arc->PutCoordsByAngle(VARIANT_TRUE, point(cx, cy), from, central, rotation, semiMajor, ratio),
              S_OK);
    return com::Ptr<ISegment>(arc);
}

struct XYZ {
    double x, y, z;
};

inline XYZ coordsOf(const com::Ptr<IPoint>& p)
{
    XYZ out{0, 0, 0};
    // QueryCoords gives X and Y only, so Z takes a call of its own.
    p->QueryCoords(&out.x, &out.y);
    p->get_Z(&out.z);
    return out;
}

inline XYZ fromOf(const com::Ptr<ISegment>& s)
{
    com::Ptr<IPoint> p;
    s->get_FromPoint(&p);
    return coordsOf(p);
}

inline XYZ toOf(const com::Ptr<ISegment>& s)
{
    com::Ptr<IPoint> p;
    s->get_ToPoint(&p);
    return coordsOf(p);
}

inline std::vector<XYZ> coordinatesOf(const IORXFeature& feature)
{
    // Sized first and then filled by index, so a feature without coordinates gives an empty list.
    std::vector<XYZ> out(feature.numCoords());
    for (uint32_t i = 0; i < out.size(); ++i)
        feature.getCoordinate3D(i, out[i].x, out[i].y, out[i].z);
    return out;
}

// A classic feature's coordinates as a list, given back on destruction.
class CoordinateList {
public:
    // The feature is kept by reference and must outlive this object, because the destructor hands
    // the list back to it.
    explicit CoordinateList(const IORXFeature& feature)
        : feature_(feature), list_(feature.getCoordinateList(1, 0))
    {
    }
    ~CoordinateList() { feature_.releaseCoordinateList(list_); }
    // The reference is good only while this object lives.
    IORXCoordinateList& operator*() const { return *list_; }

private:
    const IORXFeature& feature_;
    IORXCoordinateList* list_;
};

}  // namespace segtest
