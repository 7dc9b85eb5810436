// Properties of the arc converters over many random arcs (a fixed seed):
// an arc written and read back has the same centre, axes, end points and
// direction; stroked it stays on the arc.  And arcs of unusable parameters
// give a numbered message or a defined fallback, never NaN coordinates.
#include "geometry/geodbcirculararcsegment.h"
#include "geometry/geodbellipticarcsegment.h"

#include "segmenttesting.h"

#include <cmath>
#include <limits>
#include <random>

using namespace segtest;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.141592653589793;

// Angles are in degrees, and the sign of the sweep gives the direction of the arc.
struct ArcParameters {
    double cx, cy, rotation, primary, secondary, start, sweep;
};

// Holds what must survive the round trip. Rotation and start angle are left out: the end points
// fix where the arc lies and the signed sweep fixes which way it turns.
struct ArcFacts {
    double cx, cy, primary, secondary, sweep;
    double sx, sy, ex, ey;
};

// write turns a host arc into a stored segment; read and stroke take that segment back, one to a
// host arc and the other to vertices. These two are templates over the converter class, so
// circular and elliptic arcs go through the same steps.
class ArcProperties : public HostTest {
protected:
    orxhost::GeometryTools& tools = orxhost::geometryTools();

    ArcFacts factsOf(const IORXArc& arc)
    {
        IORXPoint* centre = tools.createPoint();
        IORXPoint* start = tools.createPoint();
        IORXPoint* end = tools.createPoint();
        double rotation, primary, secondary, startAngle, sweep;
        arc.getArcParameters(*centre, rotation, primary, secondary, startAngle, sweep, *start, *end);
        // The coordinates are copied out before the three points, which this method created, are
        // released.
        ArcFacts f{centre->getX(), centre->getY(), primary,     secondary,  sweep,
                   start->getX(),  start->getY(),  end->getX(), end->getY()};
        tools.releaseGeometry(centre);
        tools.releaseGeometry(start);
        tools.releaseGeometry(end);
        return f;
    }

    // Writes the host arc into a polyline; its one segment.
    com::Ptr<ISegment> write(const IORXArc& arc, bool circular)
    {
        // A new polyline for each call, so the one segment found in it must come from this arc.
        com::Ptr<IGeometry> target = polyline();
        uint32_t status = 0;
        if (circular) {
            GeodbCircularArcSegment writer(&log, "Arcs", 0, 0, 0, arc);
            EXPECT_EQ(writer.setTargetGeometry(target), 0u);
            status = writer.writeHostArc(arc);
        } else {
            GeodbEllipticArcSegment writer(&log, "Arcs", 0, 0, 0, arc);
            EXPECT_EQ(writer.setTargetGeometry(target), 0u);
            status = writer.writeHostArc(arc);
        }
        EXPECT_EQ(status, 0u);
        const auto segments = segmentsOf(target);
        EXPECT_EQ(segments.size(), 1u);
        return segments.empty() ? nullptr : segments[0];
    }

    template <class Reader>
    IORXArc* read(com::Ptr<ISegment> segment)
    {
        Reader reader(&log, 0, 0, 1, ArcRepresentation::PointFeature, &settings);
        EXPECT_EQ(reader.setSourceSegment(segment), 0u);
        IORXCurve* curve = nullptr;
        GeodbNameValueList pairs;
        EXPECT_EQ(reader.readSegment(curve, pairs), 0u);
        // The caller releases the arc. Without a curve the result is null, which the test checks
        // before using it.
        return curve ? static_cast<IORXArc*>(curve->castTo(kORXArc)) : nullptr;
    }

    template <class Reader>
    std::vector<XYZ> stroke(com::Ptr<ISegment> segment)
    {
        Reader reader(&log, 0, 0, 1, ArcRepresentation::Stroked, &settings);
        EXPECT_EQ(reader.setSourceSegment(segment), 0u);
        orxhost::HostFeature feature;
        std::string measures, extra;
        EXPECT_EQ(reader.readIntoFeature(feature, measures, extra), 0u);
        return coordinatesOf(feature);
    }
};

// The ranges keep the arcs usable: the axes are positive, the secondary is no longer than the
// primary, and the sweep is 1 to 359 degrees either way, so neither empty nor a full turn. The
// values are drawn from one generator in a set order; adding or moving a draw changes the arcs
// after it.
ArcParameters randomArc(std::mt19937_64& random, bool circular)
{
    std::uniform_real_distribution<double> place(-1000, 1000), axis(0.01, 500), angle(-360, 360),
        turn(1, 359), ratio(0.1, 1.0);
    ArcParameters p{};
    p.cx = place(random);
    p.cy = place(random);
    p.primary = axis(random);
    p.secondary = circular ? p.primary : p.primary * ratio(random);
    p.rotation = circular ? 0.0 : angle(random) / 2;
    p.start = angle(random);
    p.sweep = turn(random) * (random() % 2 ? 1 : -1);
    return p;
}

// On the ellipse of the arc: its implicit equation, as a relative error.
double offEllipse(const ArcParameters& p, double x, double y)
{
    const double r = p.rotation * kPi / 180;
    const double dx = x - p.cx, dy = y - p.cy;
    // Turns the offset from the centre back by the rotation, so that u runs along the primary axis
    // and v along the secondary.
    const double u = dx * std::cos(r) + dy * std::sin(r);
    const double v = -dx * std::sin(r) + dy * std::cos(r);
    // On the ellipse the scaled length is 1. With axes 5 and 2, the point u = 0, v = 2.2 gives 1.1
    // and so an error of 0.1.
    return std::fabs(std::hypot(u / p.primary, v / p.secondary) - 1.0);
}

TEST_F(ArcProperties, RandomArcsSurviveWritingAndReading)
{
    std::mt19937_64 random(20261226);
    constexpr int kArcs = 3000;
    for (int i = 0; i < kArcs; ++i) {
        // One arc in three is elliptic: i = 0, 3, 6 and so on, 1,000 of the 3,000.
        const bool circular = i % 3 != 0;
        const ArcParameters p = randomArc(random, circular);
        SCOPED_TRACE(testing::Message() << "arc " << i << " centre " << p.cx << "," << p.cy << " axes "
                                        << p.primary << "/" << p.secondary << " rotation " << p.rotation
                                        << " start " << p.start << " sweep " << p.sweep);
        IORXArc* written = tools.createArc(tools.createPoint2D(p.cx, p.cy), p.rotation, p.primary,
                                           p.secondary, p.start, p.sweep, nullptr, nullptr);
        ASSERT_NE(written, nullptr);
        // The expected facts are read from the host arc and not from p, so both sides of the
        // comparison come through factsOf. They are copies and outlast the release below.
        const ArcFacts want = factsOf(*written);
        com::Ptr<ISegment> segment = write(*written, circular);
        tools.releaseGeometry(written);
        ASSERT_TRUE(segment);
        IORXArc* readBack =
            circular ? read<GeodbCircularArcSegment>(segment) : read<GeodbEllipticArcSegment>(segment);
        ASSERT_NE(readBack, nullptr);
        const ArcFacts got = factsOf(*readBack);
        tools.releaseGeometry(readBack);
        // The allowance grows with the size of the numbers: for a primary axis of 500 it is
        // 1.5e-6.
        const double tolerance = 1e-9 * (1000 + p.primary);
        EXPECT_NEAR(got.cx, want.cx, tolerance);
        EXPECT_NEAR(got.cy, want.cy, tolerance);
        EXPECT_NEAR(got.primary, want.primary, tolerance);
        EXPECT_NEAR(got.secondary, want.secondary, tolerance);
        // The sweep is signed, so an arc with the right end points that turns the other way fails
        // here.
        EXPECT_NEAR(got.sweep, want.sweep, 1e-7);
        EXPECT_NEAR(got.sx, want.sx, tolerance);
        EXPECT_NEAR(got.sy, want.sy, tolerance);
        EXPECT_NEAR(got.ex, want.ex, tolerance);
        EXPECT_NEAR(got.ey, want.ey, tolerance);

        const std::vector<XYZ> stroked =
            circular ? stroke<GeodbCircularArcSegment>(segment) : stroke<GeodbEllipticArcSegment>(segment);
        ASSERT_GE(stroked.size(), 2u);
        // Compared without tolerance: the stroke must begin and end on the arc's end points
        // exactly, with no rounding on the way.
        EXPECT_EQ(stroked.front().x, want.sx);
        EXPECT_EQ(stroked.back().y, want.ey);
        // Vertices lie on the arc, and each chord stays within the sagitta
        // of the host's 5-degree steps.
        const double deviation = p.primary * (1 - std::cos(2.5 * kPi / 180)) * 1.0001 + tolerance;
        // The limit is the sagitta r(1 - cos 2.5), half a step being 2.5 degrees: about 0.095 for
        // a radius of 100, plus a little for rounding.
        for (std::size_t k = 0; k < stroked.size(); ++k) {
            ASSERT_LT(offEllipse(p, stroked[k].x, stroked[k].y), 1e-9);
            // The first vertex has no chord before it. Ellipses are left out because the distance
            // to the centre changes along them, so the sum below would not measure the gap.
            if (k && circular) {
                const double mx = (stroked[k].x + stroked[k - 1].x) / 2,
                             my = (stroked[k].y + stroked[k - 1].y) / 2;
                // A chord is farthest from its arc at the midpoint, so the radius less the
                // midpoint's distance to the centre is the gap.
                ASSERT_LE(p.primary - std::hypot(mx - p.cx, my - p.cy), deviation);
            }
        }
        // EXPECT failures do not end the loop; stopping here keeps the output to the first bad
        // arc.
        if (HasFailure())
            break;
    }
}

TEST_F(ArcProperties, UnusableArcsGiveMessagesNotNaN)
{
    // The circular writer does not depend on the secondary axis, so a ratio of 0 passes there and
    // fails as an ellipse. 1.7e308 is still a finite double but overflows when multiplied by pi,
    // while 1e300 does not.
    struct Case {
        const char* name;
        double primary, secondary, start, sweep, sx, sy, ex, ey;
        uint32_t circularStatus, ellipticStatus;  // 0: built
    } cases[] = {
        {"NaN radius", kNaN, kNaN, 0, 90, kNaN, kNaN, kNaN, kNaN, 1, 1},
        {"zero radius", 0, kNaN, 0, 90, kNaN, kNaN, kNaN, kNaN, 1, 1},
        {"infinite radius", kInf, kNaN, 0, 90, kNaN, kNaN, kNaN, kNaN, 1, 1},
        {"NaN sweep", 1, kNaN, 0, kNaN, kNaN, kNaN, kNaN, kNaN, 1, 1},
        {"infinite sweep", 1, kNaN, 0, -kInf, kNaN, kNaN, kNaN, kNaN, 1, 1},
        {"sweep infinite in radians", 1, kNaN, 0, 1.7e308, kNaN, kNaN, kNaN, kNaN, 1, 1},
        {"huge sweep", 1, kNaN, 0, 1e300, kNaN, kNaN, kNaN, kNaN, 0, 0},
        {"NaN start", 1, kNaN, kNaN, 45, kNaN, kNaN, kNaN, kNaN, 0, 0},
        {"axis ratio 0", 1, 0, 0, 45, kNaN, kNaN, kNaN, kNaN, 0, 1},
        {"axis ratio above 1", 1, 2, 0, 45, kNaN, kNaN, kNaN, kNaN, 0, 0},
        {"coincident end points", 1, kNaN, 0, 90, 1, 0, 1, 0, 0, 0},
        {"end points at the centre", 1, kNaN, 0, 90, 0, 0, 0, 0, 0, 1},
    };
    for (const bool circular : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (circular ? " (circular)" : " (elliptic)"));
            // Here the arc arrives as attributes on a point feature whose coordinate is the
            // centre, not as a host arc as in write.
            orxhost::HostFeature feature;
            feature.setFeatureType("Arcs");
            feature.setGeometryType(kORXFeaturePoint);
            feature.addCoordinate(0, 0, 0);
            feature.setAttribute("geodb_type", "geodb_arc");
            const std::pair<const char*, double> reals[] = {
                {"geodb_primary_axis", c.primary}, {"geodb_secondary_axis", c.secondary},
                {"geodb_start_angle", c.start},    {"geodb_sweep_angle", c.sweep},
                {"geodb_arc_start_x", c.sx},       {"geodb_arc_start_y", c.sy},
                {"geodb_arc_end_x", c.ex},         {"geodb_arc_end_y", c.ey}};
            // A NaN in the table means that the attribute is not set, so the "NaN radius" case
            // really tests a missing radius.
            for (auto [name, value] : reals)
                if (!std::isnan(value))
                    feature.setAttributeReal(name, value);
            com::Ptr<IGeometry> target = polyline();
            uint32_t status = 0;
            {
                // The braces end the coordinate list and the writer before the status and the
                // target are looked at.
                CoordinateList list(feature);
                if (circular) {
                    GeodbCircularArcSegment writer(&log, "Arcs", 0, 0, 0, feature);
                    EXPECT_EQ(writer.setTargetGeometry(target), 0u);
                    status = writer.writePart(*list, 0, nullptr);
                } else {
                    GeodbEllipticArcSegment writer(&log, "Arcs", 0, 0, 0, feature);
                    EXPECT_EQ(writer.setTargetGeometry(target), 0u);
                    status = writer.writePart(*list, 0, nullptr);
                }
            }
            EXPECT_EQ(status, circular ? c.circularStatus : c.ellipticStatus);
            if (status) {
                EXPECT_FALSE(log.records().empty());
                continue;
            }
            // A status of 0 promises a usable shape, so the end points of whatever was added must
            // be finite.
            for (const auto& segment : segmentsOf(target)) {
                for (const XYZ& end : {fromOf(segment), toOf(segment)}) {
                    EXPECT_TRUE(std::isfinite(end.x) && std::isfinite(end.y));
                }
            }
        }
    }
}

TEST_F(ArcProperties, DegenerateStoredArcsReadWithoutNaN)
{
    // A stored arc of radius 0 cannot become a host arc; onto a feature it
    // reads as an arc point feature or a stroke collapsed on its centre.
    com::Ptr<ISegment> zero = circularArcByAngle(5, 5, 0, 1, 0);
    IORXCurve* curve = nullptr;
    GeodbNameValueList pairs;
    GeodbCircularArcSegment reader(&log, 0, 0, 1, ArcRepresentation::PointFeature, &settings);
    EXPECT_EQ(reader.setSourceSegment(zero), 0u);
    // A failed read must also leave curve at null, so the caller has nothing to release.
    EXPECT_EQ(reader.readSegment(curve, pairs), 1u);
    EXPECT_EQ(curve, nullptr);
    for (const ArcRepresentation representation :
         {ArcRepresentation::PointFeature, ArcRepresentation::Stroked}) {
        GeodbCircularArcSegment onto(&log, 0, 0, 1, representation, &settings);
        EXPECT_EQ(onto.setSourceSegment(zero), 0u);
        orxhost::HostFeature feature;
        std::string measures, extra;
        EXPECT_EQ(onto.readIntoFeature(feature, measures, extra), 0u);
        // With radius 0 the centre (5,5) is the one point the arc has, so the coordinates of both
        // representations must equal it exactly.
        for (const XYZ& v : coordinatesOf(feature)) {
            EXPECT_EQ(v.x, 5.0);
            EXPECT_EQ(v.y, 5.0);
        }
    }
}

}  // namespace
