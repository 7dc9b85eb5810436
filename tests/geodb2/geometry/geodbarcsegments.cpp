// The arc converters: arc parameters from host arcs and arc attributes,
// their checks, the two constructions of circular and elliptic arcs, and
// engine arcs read back into host arcs, arc point features and stroked
// coordinates.
#include "geometry/geodbcirculararcsegment.h"
#include "geometry/geodbellipticarcsegment.h"

#include "segmenttesting.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using namespace segtest;

namespace {

// Doubles as the mark for "not given" in the case tables. NaN compares unequal to itself, so the
// code below tests for it with std::isnan and not with ==.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Several tests compare converted angles with EXPECT_EQ, which allows no rounding difference.
// Multiplying before dividing therefore matters: another order of the same operations can change
// the last bit and fail those comparisons.
double rad(double degrees)
{
    return degrees * kPi / 180.0;
}

class ArcSegment : public HostTest {
protected:
    orxhost::GeometryTools& tools = orxhost::geometryTools();

    // A point feature carrying arc attributes; NaN leaves an attribute out.
    struct Attrs {
        // NaN is the default and not 0, because 0 is a meaningful input here: a sweep of 0 and an
        // axis of 0 have cases of their own. The tables use designated initializers, which must
        // follow the declaration order, so moving a field breaks the cases that name it.
        double primary = kNaN, secondary = kNaN, rotation = kNaN, start = kNaN, sweep = kNaN;
        double sx = kNaN, sy = kNaN, sz = kNaN, ex = kNaN, ey = kNaN, ez = kNaN;
        const char* type = nullptr;
        const char* direction = nullptr;
        // Unlike the attributes, the centre is written for each feature, as its single coordinate;
        // a case that doesn't set it gets the origin.
        double cx = 0, cy = 0, cz = 0;
    };
    // Builds the input that the attribute-reading constructors take: a point feature whose
    // coordinate is the arc's centre, with shape and ends held in attributes. Angles are given in
    // degrees. Nothing is checked here, so unusable values reach the converter unchanged.
    std::unique_ptr<orxhost::HostFeature> arcFeature(const Attrs& a)
    {
        auto f = std::make_unique<orxhost::HostFeature>();
        f->setDimension(3);
        f->setFeatureType("Arcs");
        f->setGeometryType(kORXFeaturePoint);
        f->addCoordinate(a.cx, a.cy, a.cz);
        const std::pair<const char*, double> reals[] = {
            {"geodb_primary_axis", a.primary}, {"geodb_secondary_axis", a.secondary},
            {"geodb_rotation", a.rotation},    {"geodb_start_angle", a.start},
            {"geodb_sweep_angle", a.sweep},    {"geodb_arc_start_x", a.sx},
            {"geodb_arc_start_y", a.sy},       {"geodb_arc_start_z", a.sz},
            {"geodb_arc_end_x", a.ex},         {"geodb_arc_end_y", a.ey},
            {"geodb_arc_end_z", a.ez}};
        // A NaN entry sets no attribute at all, so the converter meets a missing attribute and not
        // a NaN value. Infinity isn't NaN and does get written, which the validation cases for
        // infinite axes and angles rely on.
        for (auto [name, value] : reals)
            if (!std::isnan(value))
                f->setAttributeReal(name, value);
        if (a.type)
            f->setAttribute("geodb_type", a.type);
        if (a.direction)
            f->setAttribute("geodb_original_arc_direction", a.direction);
        return f;
    }

    // A quarter of the ellipse 4 by 2 from (4,0) to (0, endY).
    std::unique_ptr<orxhost::HostFeature> quarterEllipseFeature(double endY)
    {
        // Angles and end points are both given, so the two descriptions can agree or conflict. At
        // x = 0 the ellipse has y = 2 or -2: endY = 2 matches the 90 degree sweep, while another
        // value such as 3 contradicts it. The end z values stay unset.
        return arcFeature({.primary = 4,
                           .secondary = 2,
                           .rotation = 0,
                           .start = 0,
                           .sweep = 90,
                           .sx = 4,
                           .sy = 0,
                           .ex = 0,
                           .ey = endY,
                           .type = "geodb_arc"});
    }

    IORXArc* hostArc(double cx, double cy, double rotation, double primary, double secondary, double start,
                     double sweep)
    {
        IORXArc* arc = tools.createArc(tools.createPoint2D(cx, cy), rotation, primary, secondary, start,
                                       sweep, nullptr, nullptr);
        EXPECT_NE(arc, nullptr);
        return arc;
    }

    // Writes the arc attributes of a feature into a new polyline.
    template <class Writer>
    uint32_t writeFeature(const orxhost::HostFeature& feature, com::Ptr<IGeometry> target, uint32_t hasZ = 0)
    {
        // Writer selects the circular or the elliptic converter; both are driven the same way. The
        // arc's parameters come from the feature at construction, and the target must be set
        // before writePart adds to it. The returned status is 0 on success and is left for the
        // caller to check.
        Writer writer(&log, "Arcs", hasZ, 0, 0, feature);
        // EXPECT and not ASSERT, since the ASSERT macros return without a value and so can't be
        // used in a function that returns one.
        EXPECT_EQ(writer.setTargetGeometry(target), 0u);
        CoordinateList list(feature);
        return writer.writePart(*list, 0, nullptr);
    }

    // Reads one engine segment back into a host arc.
    template <class Reader>
    IORXArc* readArc(com::Ptr<ISegment> segment, uint32_t hasZ = 0, uint32_t hasM = 0)
    {
        // The fixture's settings are passed by address, so a test that wants a different way of
        // reading has to change them before it calls this helper.
        Reader reader(&log, hasZ, hasM, 1, ArcRepresentation::PointFeature, &settings);
        EXPECT_EQ(reader.setSourceSegment(segment), 0u);
        IORXCurve* curve = nullptr;
        GeodbNameValueList pairs;
        EXPECT_EQ(reader.readSegment(curve, pairs), 0u);
        // A null result means that no curve was read, so callers assert on it before using the
        // arc. A returned arc is theirs to give back through tools.releaseGeometry.
        return curve ? static_cast<IORXArc*>(curve->castTo(kORXArc)) : nullptr;
    }
};

TEST_F(ArcSegment, TakesItsParametersFromArcAttributes)
{
    struct Case {
        const char* name;
        Attrs attrs;
        // Expected angles are in radians although the attributes are in degrees: a sweep of 90 is
        // expected as 1.5707963267948966. The axis is expected without its sign, so -5 becomes 5.
        double primary, start, sweep;
        ArcOrientation orientation;
    } cases[] = {
        {"negative axis, no direction",
         {.primary = -5, .start = 0, .sweep = 90},
         5,
         0,
         1.5707963267948966,
         ArcOrientation::CounterClockwise},
        {"no type and no sweep: an ellipse",
         {.primary = 2, .start = 45},
         2,
         0,
         kTwoPi,
         ArcOrientation::CounterClockwise},
        {"direction compared exactly",
         {.primary = 1, .start = 0, .sweep = 30, .direction = "Counterclockwise"},
         1,
         0,
         rad(30),
         ArcOrientation::Clockwise},
        {"closed with sweep 0: minor arc",
         {.primary = 1, .start = 0, .sweep = 0, .sx = 1, .sy = 0, .ex = 1, .ey = 0, .direction = "clockwise"},
         1,
         0,
         0,
         ArcOrientation::Minor},
    };
    // The values are read straight after construction, without validateParameters, so this pins
    // down what the constructor alone makes of the attributes. In the second case the start of 45
    // is dropped: with neither type nor sweep the arc becomes a whole turn from 0. In the third,
    // the capital C keeps the direction from matching, and the result is clockwise.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto feature = arcFeature(c.attrs);
        GeodbCircularArcSegment arc(&log, "Arcs", 0, 0, 0, *feature);
        EXPECT_EQ(arc.primaryAxis(), c.primary);
        EXPECT_EQ(arc.startAngle(), c.start);
        EXPECT_EQ(arc.sweepAngle(), c.sweep);
        EXPECT_EQ(arc.orientation(), c.orientation);
    }
}

TEST_F(ArcSegment, ValidationRefusesUnusableArcsAndReducesSweeps)
{
    struct Case {
        const char* name;
        Attrs attrs;
        // The status separates the reasons for refusal: 901838 for an axis that is missing or
        // infinite, 901840 for an axis of 0, and 901849 for a missing sweep or an infinite angle.
        // The "no sweep" case needs its type, because without one a missing sweep means a whole
        // ellipse.
        uint32_t status;
        // The expected sweep in radians, used when the status is 0. Seven radians lose one turn
        // and leave about 0.717. Whole turns keep their sign and don't collapse to 0: -360 stays
        // -2 pi, and so does -360 times 1048576. For 1e300, subtracting 2 pi step by step would
        // never change the value, since neighbouring doubles lie much further apart than that; the
        // expected value is the fmod remainder.
        double sweep;
    } cases[] = {
        {"no axis", {.start = 0, .sweep = 90, .type = "geodb_arc"}, 901838, 0},
        {"infinite axis", {.primary = kInf, .sweep = 90, .type = "geodb_arc"}, 901838, 0},
        {"zero axis", {.primary = 0, .sweep = 90, .type = "geodb_arc"}, 901840, 0},
        {"no sweep", {.primary = 1, .type = "geodb_arc"}, 901849, 0},
        {"infinite sweep", {.primary = 1, .sweep = kInf, .type = "geodb_arc"}, 901849, 0},
        {"infinite start", {.primary = 1, .start = -kInf, .sweep = 10, .type = "geodb_arc"}, 901849, 0},
        {"seven radians", {.primary = 1, .sweep = 7 * 180 / kPi}, 0, rad(7 * 180 / kPi) - kTwoPi},
        {"minus a whole turn stays", {.primary = 1, .sweep = -360}, 0, -kTwoPi},
        {"a whole turn stays", {.primary = 1, .sweep = 360}, 0, kTwoPi},
        {"huge sweep ends", {.primary = 1, .sweep = 1e300}, 0, std::fmod(rad(1e300), kTwoPi)},
        {"huge whole turns", {.primary = 1, .sweep = -360.0 * 1048576}, 0, -kTwoPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto feature = arcFeature(c.attrs);
        GeodbCircularArcSegment arc(&log, "Arcs", 0, 0, 0, *feature);
        EXPECT_EQ(arc.validateParameters(), c.status);
        if (c.status) {
            // A refusal has to be reported as well as returned: the log must hold the same number
            // at error level, with the feature type name as its parameter.
            EXPECT_TRUE(orxhost::test::logged(log, c.status, kORXError, {"Arcs"}));
        } else {
            EXPECT_EQ(arc.sweepAngle(), c.sweep);
            // A comparison with itself fails only for NaN, so this line catches a start angle that
            // was left unset. The accepted cases in the table give no start.
            EXPECT_EQ(arc.startAngle(), arc.startAngle());  // a missing start became 0
        }
    }
}

TEST_F(ArcSegment, ReversedSweepsReachTheSameEnd)
{
    // Degrees, as input and expected result. A positive sweep loses 360 and a negative one gains
    // it: 90 becomes -270 and -90 becomes 270. Larger positive sweeps are first brought within one
    // turn, where an exact multiple counts as 360 and not 0: 450 gives 90 - 360 = -270, while 720
    // gives 360 - 360 = 0. An input of 0 becomes a whole turn backwards.
    const std::pair<double, double> cases[] = {
        {90, -270},  {-90, 270},
        {0, -360},   {360, 0},
        {720, 0},    {450, -270},
        {-1e300, 0}, {1e300, (std::fmod(1e300, 360.0) == 0 ? 360 : std::fmod(1e300, 360.0)) - 360}};
    for (auto [angle, expected] : cases) {
        // reverseSweepDegrees changes its argument in place, so it works on a copy and the input
        // remains available for the failure message.
        double reversed = angle;
        GeodbArcSegment::reverseSweepDegrees(reversed);
        EXPECT_EQ(reversed, expected) << angle;
    }
}

TEST_F(ArcSegment, CircularArcsChooseTheirConstruction)
{
    struct Case {
        const char* name;
        Attrs attrs;
        // Radians, as the engine reports them. The from angle includes the rotation: a start of 30
        // with a rotation of 15 gives 45 degrees. A whole turn goes by its angles even with known
        // ends, because coinciding ends can't tell a whole turn from an empty arc, nor one
        // direction from the other.
        double fromAngle, centralAngle;
        XYZ from, to;
    } cases[] = {
        {"by angles: start plus rotation",
         {.primary = 2, .rotation = 15, .start = 30, .sweep = 60, .type = "geodb_arc"},
         rad(30) + rad(15),
         rad(60),
         {},
         {}},
        {"whole turn by angles though the ends are known",
         {.primary = 1, .start = 0, .sweep = -360, .sx = 1, .sy = 0, .ex = 1, .ey = 0, .type = "geodb_arc"},
         0,
         -kTwoPi,
         {1, 0, 0},
         {1, 0, 0}},
        {"sweep 0 by angles",
         {.primary = 1, .start = 90, .sweep = 0, .type = "geodb_arc"},
         rad(90),
         0,
         {},
         {}},
        {"by centre and end points",
         {.primary = 5, .start = 0, .sweep = 90, .sx = 5, .sy = 0, .ex = 0, .ey = 5, .type = "geodb_arc"},
         0,
         rad(90),
         {5, 0, 0},
         {0, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto feature = arcFeature(c.attrs);
        com::Ptr<IGeometry> target = polyline();
        ASSERT_EQ(writeFeature<GeodbCircularArcSegment>(*feature, target), 0u);
        const auto segments = segmentsOf(target);
        // Must hold before segments[0] is used; it also shows that a circular arc is written as
        // one segment, with no connecting lines.
        ASSERT_EQ(segments.size(), 1u);
        com::Ptr<ICircularArc> arc(segments[0]);
        double fromAngle = kNaN, central = kNaN;
        arc->get_FromAngle(&fromAngle);
        arc->get_CentralAngle(&central);
        EXPECT_NEAR(fromAngle, c.fromAngle, 1e-15);
        EXPECT_NEAR(central, c.centralAngle, 1e-15);
        // Cases without end attributes have no points to compare. Where ends are given they must
        // come out exactly, without the rounding that sines and cosines of the angles would bring,
        // hence EXPECT_EQ here and a tolerance for the angles above.
        if (!std::isnan(c.attrs.sx)) {
            EXPECT_EQ(fromOf(segments[0]).x, c.from.x);
            EXPECT_EQ(toOf(segments[0]).y, c.to.y);
        }
    }
}

TEST_F(ArcSegment, EndZValuesOfWrittenArcs)
{
    struct Case {
        const char* name;
        // The two z values stand or fall together. With both given they are used as they are; with
        // neither, both ends take the centre's 7; with only one, the arc is refused with 402017
        // and the other isn't filled in from the centre.
        double startZ, endZ;
        uint32_t status;
        double fromZ, toZ;
    } cases[] = {
        {"both given", 1.5, 2.5, 0, 1.5, 2.5},
        {"none given: the centre's", kNaN, kNaN, 0, 7.0, 7.0},
        {"one given", kNaN, 4.0, 402017, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto feature = arcFeature({.primary = 1,
                                   .start = 0,
                                   .sweep = 90,
                                   .sx = 1,
                                   .sy = 0,
                                   .sz = c.startZ,
                                   .ex = 0,
                                   .ey = 1,
                                   .ez = c.endZ,
                                   .type = "geodb_arc",
                                   .cz = 7.0});
        com::Ptr<IGeometry> target = polyline(true);
        // The writer is driven directly, not through writeFeature, because buildSegment hands back
        // the segment itself and its end z values can be read from it.
        GeodbCircularArcSegment writer(&log, "Arcs", 1, 0, 0, *feature);
        EXPECT_EQ(writer.setTargetGeometry(target), 0u);
        CoordinateList list(*feature);
        com::Ptr<ISegment> segment;
        EXPECT_EQ(writer.buildSegment(*list, segment, 0, nullptr), c.status);
        if (c.status) {
            EXPECT_TRUE(orxhost::test::logged(log, c.status, kORXError, {"Arcs"}));
            // A refused arc leaves no segment to examine, so the expected z values of such a case
            // are mere fillers.
            continue;
        }
        EXPECT_EQ(fromOf(segment).z, c.fromZ);
        EXPECT_EQ(toOf(segment).z, c.toZ);
    }
}

TEST_F(ArcSegment, CircularArcsReadBackIntoHostArcs)
{
    struct Case {
        const char* name;
        com::Ptr<ISegment> segment;
        // Degrees, as the host arc reports them, while circularArcByAngle takes radians. The sign
        // of the sweep carries the direction: from (0,2) clockwise to (2,0) is start 90, sweep
        // -90. Closed arcs must read as 360 or -360, never as 0, or the circle would vanish.
        double start, sweep;
    } cases[] = {
        {"quarter counter-clockwise",
         circularArc(point(0, 0), point(2, 0), point(0, 2), esriArcCounterClockwise), 0, 90},
        {"quarter clockwise", circularArc(point(0, 0), point(0, 2), point(2, 0), esriArcClockwise), 90, -90},
        {"closed counter-clockwise", circularArcByAngle(0, 0, rad(30), kTwoPi, 2), 30, 360},
        {"closed clockwise", circularArcByAngle(0, 0, 0, -kTwoPi, 2), 0, -360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IORXArc* arc = readArc<GeodbCircularArcSegment>(c.segment);
        ASSERT_NE(arc, nullptr);
        EXPECT_NEAR(arc->getStartAngle(), c.start, 1e-12);
        EXPECT_NEAR(arc->getSweepAngle(), c.sweep, 1e-12);
        EXPECT_NEAR(arc->getPrimaryAxis(), 2.0, 1e-15);
        // Exact, unlike the radius check above: a circle has one radius, and both axes must carry
        // that very value.
        EXPECT_EQ(arc->getSecondaryAxis(), arc->getPrimaryAxis());
        tools.releaseGeometry(arc);
    }
}

TEST_F(ArcSegment, ArcsReadOntoFeaturesAsArcPointFeatures)
{
    GeodbCircularArcSegment reader(&log, 0, 1, 1, ArcRepresentation::PointFeature, &settings);
    com::Ptr<ISegment> segment =
        circularArc(point(1, 1), point(3, 1, 5.0), point(1, 3, 6.0), esriArcCounterClockwise);
    com::Ptr<ISegmentM>(segment)->SetMs(10, 20);
    EXPECT_EQ(reader.setSourceSegment(segment), 0u);
    orxhost::HostFeature feature;
    feature.setDimension(3);
    std::string measures, extra;
    ASSERT_EQ(reader.readIntoFeature(feature, measures, extra), 0u);
    EXPECT_EQ(feature.getGeometryType(), kORXFeaturePoint);
    const std::vector<XYZ> c = coordinatesOf(feature);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].z, 0.0);  // a 2-D arc's centre
    EXPECT_EQ(attribute(feature, "geodb_type"), "geodb_arc");
    double radius = 0, sweep = 0;
    feature.getAttributeReal("geodb_primary_axis", radius);
    feature.getAttributeReal("geodb_sweep_angle", sweep);
    EXPECT_NEAR(radius, 2.0, 1e-15);
    EXPECT_NEAR(sweep, 90.0, 1e-12);
    EXPECT_EQ(attribute(feature, "geodb_arc_start_z"), "5");  // whatever the points report
    EXPECT_EQ(attribute(feature, "geodb_arc_end_y"), "3");
    EXPECT_EQ(attribute(feature, "geodb_original_arc_direction"), "counterclockwise");
    // Each measure is followed by a comma, the last one included. Of the pair 10 and 20 set on the
    // segment, the start measure isn't expected here.
    EXPECT_EQ(measures, "20,");  // only the end measure
}

TEST_F(ArcSegment, StrokedArcsRunFromTheirFromPointToTheirToPoint)
{
    // A clockwise quarter, not the first segment: from the vertex after the
    // from point to the exact to point; measures for every vertex.
    com::Ptr<ISegment> segment = circularArc(point(0, 0), point(0, 10), point(10, 0), esriArcClockwise);
    com::Ptr<ISegmentM>(segment)->SetMs(0, 90);
    // The 0 before the representation marks a segment that isn't the first, where the tests above
    // pass 1. Its from point already ends the preceding segment, so writing it again would put a
    // duplicate vertex into the line.
    GeodbCircularArcSegment reader(&log, 0, 1, 0, ArcRepresentation::Stroked, &settings);
    EXPECT_EQ(reader.setSourceSegment(segment), 0u);
    orxhost::HostFeature feature;
    std::string measures, extra;
    ASSERT_EQ(reader.readIntoFeature(feature, measures, extra), 0u);
    const std::vector<XYZ> c = coordinatesOf(feature);
    // More than two vertices show that the arc was broken into a chain and not replaced by its
    // chord; front() and back() below also need a vertex to exist.
    ASSERT_GT(c.size(), 2u);
    EXPECT_NE(c.front().x, 0.0);  // the from point is not repeated
    EXPECT_GT(c.front().y, c.back().y);
    EXPECT_EQ(c.back().x, 10.0);
    EXPECT_EQ(c.back().y, 0.0);
    for (const XYZ& v : c)
        EXPECT_NEAR(std::hypot(v.x, v.y), 10.0, 1e-9);
    // One comma belongs to each measure, so the count must equal the number of vertices; a
    // mismatch would shift measures onto the wrong vertices. The result of std::count is signed
    // and is stored as size_t to match c.size().
    std::size_t commas = std::count(measures.begin(), measures.end(), ',');
    EXPECT_EQ(commas, c.size());
    // The last measure is exactly the segment's end value and isn't interpolated. Taking the last
    // three characters needs a string at least that long, which more than two vertices with a
    // comma each provide.
    EXPECT_EQ(measures.substr(measures.size() - 3), "90,");
}

TEST_F(ArcSegment, ArcsWithoutCentre)
{
    // An arc through three points on one line is a line: it reads as one.
    com::Ptr<ICircularArc> straight = create<ICircularArc>(CLSID_CircularArc);
    com::Ptr<IConstructCircularArc>(straight)->ConstructThreePoints(point(0, 0), point(1, 0), point(2, 0),
                                                                    VARIANT_FALSE);
    VARIANT_BOOL isLine = VARIANT_FALSE;
    straight->get_IsLine(&isLine);
    // Establishes the premise: the engine itself must regard the arc through these collinear
    // points as a line, otherwise the checks below would say nothing about this case.
    ASSERT_NE(isLine, VARIANT_FALSE);
    // Doesn't use readArc, because that helper casts its result to an arc and the curve expected
    // here is a line.
    GeodbCircularArcSegment reader(&log, 0, 0, 1, ArcRepresentation::PointFeature, &settings);
    EXPECT_EQ(reader.setSourceSegment(com::Ptr<ISegment>(straight)), 0u);
    IORXCurve* curve = nullptr;
    GeodbNameValueList pairs;
    ASSERT_EQ(reader.readSegment(curve, pairs), 0u);
    ASSERT_NE(curve, nullptr);
    EXPECT_TRUE(curve->isKind(kORXLine));
    tools.releaseGeometry(curve);
}

TEST_F(ArcSegment, ThreePointArcsKeepTheirInteriorPoint)
{
    // Written through three points, the arc's description keeps the interior
    // point; read with the three-point directive, the host arc passes
    // through it and a 3D arc's interior z lies between the end z values.
    IORXPoint* from = tools.createPoint3D(0, 0, 0);
    // The points lie on the circle around (1,0) with radius 1, and this one is at the top,
    // half-way along the sweep. Its z of 0 differs from the 5 expected when reading, so the test
    // can tell an interpolated z from the one given here.
    IORXPoint* mid = tools.createPoint3D(1, 1, 0);
    IORXPoint* to = tools.createPoint3D(2, 0, 10);
    IORXArc* threePoint = tools.createArcByThreePoints(from, mid, to);
    ASSERT_NE(threePoint, nullptr);
    com::Ptr<IGeometry> target = polyline(true);
    GeodbCircularArcSegment writer(&log, "Arcs", 1, 0, 0, *threePoint);
    EXPECT_EQ(writer.setTargetGeometry(target), 0u);
    ASSERT_EQ(writer.writeHostArc(*threePoint), 0u);
    // The host arc is no longer needed once written; from here on the checks use only the engine
    // segment, so whatever is read back must have been stored there.
    tools.releaseGeometry(threePoint);
    const auto segments = segmentsOf(target);
    ASSERT_EQ(segments.size(), 1u);
    CurveDescriptionRecord record{};
    LONG size = 0;
    com::Ptr<ISegmentCurveDescription>(segments[0])->ReadCurveDescription(-1, &record, &size);
    EXPECT_TRUE(record.flags & kCurveDescriptionInteriorPoint);
    // The record is packed: its doubles are copied out before comparing.
    const double interiorX = record.interiorX;
    // EXPECT_EQ takes its arguments by reference, and a reference to a double inside a packed
    // record may be misaligned. A local copy is aligned.
    const double interiorY = record.interiorY;
    EXPECT_EQ(interiorX, 1.0);
    EXPECT_EQ(interiorY, 1.0);

    // Has to be set before readArc, which passes these settings to the reader it creates.
    settings.readThreePointArcs = 1;
    IORXArc* read = readArc<GeodbCircularArcSegment>(segments[0], 1);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getArcKind(), kORXArcByThreePoints);
    IORXPoint* interior = tools.createPoint();
    ASSERT_EQ(read->getInteriorPoint(*interior), 0);
    EXPECT_EQ(interior->getX(), 1.0);
    EXPECT_EQ(interior->getY(), 1.0);
    // The end z values are 0 and 10 and the point divides the sweep in half, so 0 + 0.5 * 10 = 5.
    // The tolerance allows for rounding in the computed share of the sweep.
    EXPECT_DOUBLE_EQ(interior->getZ(), 5.0);  // half-way along the sweep
    tools.releaseGeometry(interior);
    tools.releaseGeometry(read);
    settings.readThreePointArcs = 0;
}

TEST_F(ArcSegment, EllipticArcsKeepThePrimaryAxisTheLongerOne)
{
    struct Case {
        const char* name;
        Attrs attrs;
        // Axes in map units, angles in radians. Exchanging the axes turns the primary axis by 90
        // degrees, so the start moves back by the same amount to keep the same point: rotation 10
        // and start 30 become 100 and -60. The negative start is kept and not wrapped into 0 to
        // 360.
        double primary, secondary, rotation, start;
        uint32_t status;
    } cases[] = {
        {"longer secondary axis exchanged",
         {.primary = 2, .secondary = 3, .rotation = 10, .start = 30, .sweep = 90, .type = "geodb_arc"},
         3,
         2,
         rad(10) + 1.5707963267948966,
         rad(30) - 1.5707963267948966,
         0},
        {"missing secondary axis: circular",
         {.primary = 2, .rotation = 0, .start = 0, .sweep = 90, .type = "geodb_arc"},
         2,
         2,
         0,
         0,
         0},
        {"secondary axis 0",
         {.primary = 2, .secondary = 0, .sweep = 90, .type = "geodb_arc"},
         0,
         0,
         0,
         0,
         901840},
        {"infinite secondary axis",
         {.primary = 2, .secondary = kInf, .sweep = 90, .type = "geodb_arc"},
         0,
         0,
         0,
         0,
         901838},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto feature = arcFeature(c.attrs);
        GeodbEllipticArcSegment arc(&log, "Arcs", 0, 0, 0, *feature);
        EXPECT_EQ(arc.validateParameters(), c.status);
        // The parameters of a refused arc aren't compared; the zeros in those rows are only
        // fillers.
        if (c.status)
            continue;
        EXPECT_EQ(arc.primaryAxis(), c.primary);
        EXPECT_EQ(arc.secondaryAxis(), c.secondary);
        EXPECT_EQ(arc.rotation(), c.rotation);
        EXPECT_EQ(arc.startAngle(), c.start);
    }
}

TEST_F(ArcSegment, EllipticArcsBuiltThroughEndPointsOrRebuiltWithConnectors)
{
    // An ellipse 4 by 2: the end points (4,0) and (0,2) lie on it; (0,3)
    // does not, so the arc is rebuilt by its angles and joined to (0,3).
    struct Case {
        const char* name;
        double endY;
        std::size_t segments;
    } cases[] = {{"on the ellipse", 2, 1}, {"off the ellipse", 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto feature = quarterEllipseFeature(c.endY);
        com::Ptr<IGeometry> target = polyline();
        ASSERT_EQ(writeFeature<GeodbEllipticArcSegment>(*feature, target), 0u);
        const auto segments = segmentsOf(target);
        // The count tells the two constructions apart: one segment when the arc runs through the
        // given ends, two when a connector follows the rebuilt arc.
        ASSERT_EQ(segments.size(), c.segments);
        esriGeometryType type = esriGeometryNull;
        segments[0]->get_GeometryType(&type);
        EXPECT_EQ(type, esriGeometryEllipticArc);
        double semiMajor = 0, semiMinor = 0, ratio = 0;
        com::Ptr<IEllipticArc>(segments[0])->GetAxes(&semiMajor, &semiMinor, &ratio);
        // Holds for both cases: an end point off the ellipse must not stretch the arc to reach it.
        // The semi-minor axis stays 2 even when the end is (0,3).
        EXPECT_NEAR(semiMinor, 2.0, 1e-12);
        // Taken from the last segment, which is the arc itself or its connector, so in both cases
        // the path ends exactly at the requested point and joins up with what follows.
        EXPECT_EQ(toOf(segments.back()).y, c.endY);
    }
}

// The two arc kinds name their rotation at different places among their
// attributes; the order shows in what a host writes out.
TEST_F(ArcSegment, ArcPointFeaturesNameTheirRotationInTheirKindsOrder)
{
    // The elliptic reader needs an engine segment, so one is made by writing a feature first. With
    // endY = 2 the end lies on the ellipse and a single segment results.
    auto written = quarterEllipseFeature(2);
    com::Ptr<IGeometry> target = polyline();
    ASSERT_EQ(writeFeature<GeodbEllipticArcSegment>(*written, target), 0u);
    const auto elliptic = segmentsOf(target);
    ASSERT_EQ(elliptic.size(), 1u);
    struct Case {
        const char* name;
        bool elliptic;
        std::vector<std::string> order;
    } cases[] = {
        {"circular",
         false,
         {"geodb_primary_axis", "geodb_secondary_axis", "geodb_rotation", "geodb_start_angle"}},
        {"elliptic",
         true,
         {"geodb_rotation", "geodb_primary_axis", "geodb_secondary_axis", "geodb_start_angle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orxhost::HostFeature feature;
        std::string measures, extra;
        if (c.elliptic) {
            GeodbEllipticArcSegment reader(&log, 0, 0, 1, ArcRepresentation::PointFeature, &settings);
            EXPECT_EQ(reader.setSourceSegment(elliptic[0]), 0u);
            ASSERT_EQ(reader.readIntoFeature(feature, measures, extra), 0u);
        } else {
            GeodbCircularArcSegment reader(&log, 0, 0, 1, ArcRepresentation::PointFeature, &settings);
            EXPECT_EQ(reader.setSourceSegment(
                          circularArc(point(1, 1), point(3, 1), point(1, 3), esriArcCounterClockwise)),
                      0u);
            ASSERT_EQ(reader.readIntoFeature(feature, measures, extra), 0u);
        }
        orxhost::HostStringArray names;
        feature.getAttributeNames(names);
        std::vector<std::string> arcNames;
        // Keeps the feature's own order and drops names outside the expected list, so further
        // attributes don't disturb the comparison. A missing name still fails, because arcNames
        // then comes out shorter.
        for (const std::string& name : names.toVector())
            if (std::find(c.order.begin(), c.order.end(), name) != c.order.end())
                arcNames.push_back(name);
        EXPECT_EQ(arcNames, c.order);
    }
}

TEST_F(ArcSegment, EllipticAnglesConvertBothWays)
{
    // A negative sweep on a circle-shaped arc stays as it is; a full
    // ellipse starting at 0 reads back as 360 degrees.
    auto feature = arcFeature({.primary = 3, .rotation = 0, .start = 0, .sweep = -90, .type = "geodb_arc"});
    com::Ptr<IGeometry> target = polyline();
    ASSERT_EQ(writeFeature<GeodbEllipticArcSegment>(*feature, target), 0u);
    double from = 0, central = 0, rotation = 0, semiMajor = 0, ratio = 0;
    com::Ptr<IEllipticArc>(segmentsOf(target)[0])
        ->QueryCoordsByAngle(VARIANT_TRUE, nullptr, &from, &central, &rotation, &semiMajor, &ratio);
    // With no secondary axis both axes are 3, and on a circle parametric and polar angles are the
    // same. The sweep must therefore pass through the conversion unchanged, without becoming 270
    // degrees.
    EXPECT_EQ(central, rad(-90));

    IORXArc* whole = readArc<GeodbEllipticArcSegment>(ellipticArcByAngle(0, 0, 0, kTwoPi, 0, 4, 0.5));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->getSweepAngle(), 360.0);
    // The engine arc is described by its semi-major axis and a ratio; the host's secondary axis is
    // their product, 4 * 0.5 = 2.
    EXPECT_EQ(whole->getSecondaryAxis(), 2.0);
    tools.releaseGeometry(whole);

    // Parametric 45 degrees on a 4 by 2 ellipse is polar atan(0.5).
    IORXArc* part =
        readArc<GeodbEllipticArcSegment>(ellipticArcByAngle(0, 0, 0.4636476090008061, 0.5, 0, 4, 0.5));
    ASSERT_NE(part, nullptr);
    // Host angles are parametric, engine angles polar, related by tan(polar) = ratio *
    // tan(parametric). At 45 degrees that gives atan(0.5 * 1), about 0.4636 radians or 26.57
    // degrees. Without the conversion the start would read as 26.57.
    EXPECT_NEAR(part->getStartAngle(), 45.0, 1e-12);
    tools.releaseGeometry(part);
}

}  // namespace
