// The line segment converter and the segment base: straight segments read
// into host curves and feature coordinates (with measures as text), and
// written from coordinate lists and host points with the table's Z and M.
#include "geometry/geodblinesegment.h"

#include "segmenttesting.h"

#include <cmath>
#include <limits>

using namespace segtest;

namespace {

// Stands for a missing Z or measure in the cases below. It never compares equal to anything,
// itself included, so the checks go through std::isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class LineSegment : public HostTest {
protected:
    orxhost::GeometryTools& tools = orxhost::geometryTools();

    // Reads one segment with a reader of its own and adds it to curve, which carries the result
    // from call to call. A nonzero first marks the segment that opens the path. A straight segment
    // must leave no name-value pairs behind.
    uint32_t readInto(IORXCurve*& curve, com::Ptr<ISegment> segment, uint32_t first, uint32_t hasM = 0)
    {
        GeodbLineSegment reader(&log, 0, hasM, first);
        EXPECT_EQ(reader.setSourceSegment(segment), 0u);
        GeodbNameValueList pairs;
        const uint32_t status = reader.readSegment(curve, pairs);
        EXPECT_TRUE(pairs.empty());
        return status;
    }
};

// Copies the vertices out as plain pairs, so that a whole line can be compared in one expectation
// and the result no longer depends on the host geometry.
std::vector<std::pair<double, double>> verticesOf(const IORXLine& line)
{
    std::vector<std::pair<double, double>> out;
    for (unsigned i = 0; i < line.numPoints(); ++i)
        out.emplace_back(line.getPoint(i)->getX(), line.getPoint(i)->getY());
    return out;
}

TEST_F(LineSegment, ReadsRunsOfSegmentsIntoOneHostLine)
{
    // Starting from null, the first read creates the line and the second extends it.
    IORXCurve* curve = nullptr;
    // Only the opening segment adds its start point. The next one adds just its end, so the shared
    // vertex (10, 0) appears once and two segments give three vertices.
    ASSERT_EQ(readInto(curve, line(point(0, 0), point(10, 0)), 1), 0u);
    ASSERT_EQ(readInto(curve, line(point(10, 0), point(10, 5)), 0), 0u);
    const auto* hostLine = static_cast<const IORXLine*>(curve->castTo(kORXLine));
    ASSERT_NE(hostLine, nullptr);
    EXPECT_EQ(verticesOf(*hostLine), (std::vector<std::pair<double, double>>{{0, 0}, {10, 0}, {10, 5}}));
    tools.releaseGeometry(curve);

    IORXCurve* later = nullptr;  // not the path's first segment: only the end vertex
    ASSERT_EQ(readInto(later, line(point(1, 1), point(2, 2)), 0), 0u);
    EXPECT_EQ(verticesOf(*static_cast<const IORXLine*>(later->castTo(kORXLine))),
              (std::vector<std::pair<double, double>>{{2, 2}}));
    tools.releaseGeometry(later);
}

TEST_F(LineSegment, SegmentAfterAnArcMakesAPath)
{
    // A quarter of the unit circle around the origin, ending at (0, 1), where the line read next
    // begins.
    IORXCurve* curve = tools.createArc(tools.createPoint2D(0, 0), 0, 1, 1, 0, 90, nullptr, nullptr);
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(readInto(curve, line(point(0, 1), point(-5, 1)), 0), 0u);
    // A line cannot be appended to an arc, so the reader puts a path in place of the curve. Since
    // curve is passed by reference it now names the path, and releasing it is enough.
    const auto* path = static_cast<IORXPath*>(curve->castTo(kORXPath));
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->numSegments(), 2u);
    EXPECT_TRUE(path->getSegment(0u)->isKind(kORXArc));
    EXPECT_TRUE(path->getSegment(1u)->isKind(kORXLine));
    tools.releaseGeometry(curve);
}

TEST_F(LineSegment, ReadsVerticesAndMeasuresOntoFeatures)
{
    orxhost::HostFeature feature;
    // The feature is made three-dimensional before the reads, so that the Z of each vertex has a
    // place to go.
    feature.setDimension(3);
    std::string measures, extra;
    // The three flags are Z, M and first segment; the second reader differs only in the last one.
    GeodbLineSegment first(&log, 1, 1, 1);
    EXPECT_EQ(first.setSourceSegment(line(point(0, 0, 1.0, 0.0), point(10, 0, 2.0, 10.0))), 0u);
    ASSERT_EQ(first.readIntoFeature(feature, measures, extra), 0u);
    GeodbLineSegment next(&log, 1, 1, 0);
    EXPECT_EQ(next.setSourceSegment(line(point(10, 0, 2.0, 10.0), point(10, 5, 3.0, 25.5))), 0u);
    ASSERT_EQ(next.readIntoFeature(feature, measures, extra), 0u);
    // Both readers append to the same text: the first adds "0,10," and the second only its end
    // measure "25.5,". The comma after the last value is still there at this stage.
    EXPECT_EQ(measures, "0,10,25.5,");
    EXPECT_TRUE(extra.empty());
    const std::vector<XYZ> c = coordinatesOf(feature);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[2].x, 10);
    EXPECT_EQ(c[2].y, 5);
    EXPECT_EQ(c[2].z, 3.0);

    orxhost::HostFeature flat;  // without the Z flag the coordinate's z is 0.0
    flat.setDimension(3);
    GeodbLineSegment noZ(&log, 0, 0, 1);
    EXPECT_EQ(noZ.setSourceSegment(line(point(0, 0, 7.0), point(1, 1, 8.0))), 0u);
    ASSERT_EQ(noZ.readIntoFeature(flat, measures, extra), 0u);
    EXPECT_EQ(coordinatesOf(flat)[1].z, 0.0);
}

TEST_F(LineSegment, WritesSegmentsFromCoordinateLists)
{
    // storedZ counts only where the point is Z aware; without awareness the Z is not looked at.
    struct Case {
        const char* name;
        uint32_t hasZ;
        double z;
        bool zAware;
        double storedZ;
    } cases[] = {
        {"no Z flag: z neither read nor stored", 0, 12.5, false, 0.0},
        {"Z flag: z stored", 1, 12.5, true, 12.5},
        {"Z flag: NaN z stored as 0", 1, kNaN, true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orxhost::HostFeature feature;
        feature.setDimension(3);
        feature.setGeometryType(kORXFeatureLine);
        feature.addCoordinate(0, 0, c.z);
        feature.addCoordinate(3, 4, c.z);
        feature.addCoordinate(6, 0, c.z);
        com::Ptr<IGeometry> target = polyline(c.hasZ != 0, true);
        // The writer's Z flag matches the Z awareness given to the target above, and measures are
        // on in every case.
        GeodbLineSegment writer(&log, "Roads", c.hasZ, 1, 0);
        EXPECT_EQ(writer.setTargetGeometry(target), 0u);
        const double measures[] = {1.0, 2.0, 3.5};
        CoordinateList list(feature);
        // Index 1 names the start vertex, so the segment runs from vertex 1 at (3, 4) to vertex 2
        // at (6, 0). It takes measures 1 and 2 of the array, 2.0 and 3.5.
        ASSERT_EQ(writer.writePart(*list, 1, measures), 0u);
        const auto segments = segmentsOf(target);
        ASSERT_EQ(segments.size(), 1u);
        EXPECT_EQ(fromOf(segments[0]).x, 3);
        EXPECT_EQ(toOf(segments[0]).x, 6);
        com::Ptr<IPoint> from;
        segments[0]->get_FromPoint(&from);
        VARIANT_BOOL aware = VARIANT_FALSE;
        com::Ptr<IZAware>(from)->get_ZAware(&aware);
        EXPECT_EQ(aware != VARIANT_FALSE, c.zAware);
        if (c.zAware) {
            EXPECT_EQ(coordsOf(from).z, c.storedZ);
        }
        double fromM = 0, toM = 0;
        com::Ptr<ISegmentM>(segments[0])->QueryMs(&fromM, &toM);
        EXPECT_EQ(fromM, 2.0);
        EXPECT_EQ(toM, 3.5);
    }
}

TEST_F(LineSegment, VertexPastTheEndIsRefused)
{
    // The index counts from zero, the message from one. With three vertices, a segment starting at
    // index 2 would need a fourth, so the message names vertex 4 of 3.
    struct Case {
        unsigned vertices;
        uint32_t index;
        const char* first;
        const char* second;
    } cases[] = {{3, 2, "4", "3"}, {5, 4, "6", "5"}};
    for (const Case& c : cases) {
        orxhost::HostFeature feature;
        feature.setGeometryType(kORXFeatureLine);
        for (unsigned i = 0; i < c.vertices; ++i)
            feature.addCoordinate(i, 0, 0);
        com::Ptr<IGeometry> target = polyline();
        GeodbLineSegment writer(&log, "Roads", 0, 0, 0);
        EXPECT_EQ(writer.setTargetGeometry(target), 0u);
        CoordinateList list(feature);
        EXPECT_EQ(writer.writePart(*list, c.index, nullptr), 1u);
        EXPECT_TRUE(orxhost::test::logged(log, 901835, kORXError, {c.first, c.second}));
        // The refusal comes before anything is added, so the target stays empty.
        EXPECT_TRUE(segmentsOf(target).empty());
    }
}

TEST_F(LineSegment, WritesLinesBetweenHostPointsWithTheirMeasures)
{
    // A missing start measure leaves the whole segment unmeasured even though the end has one,
    // while a missing end measure is stored as NaN beside a valid start.
    struct Case {
        const char* name;
        double fromM, toM;
        bool measured;
    } cases[] = {
        {"both measures", 4.0, 9.0, true},
        {"first point without measure: none set", kNaN, 9.0, false},
        {"second point without measure: NaN to-measure", 4.0, kNaN, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IORXPoint* a = tools.createPoint2D(0, 0);
        IORXPoint* b = tools.createPoint2D(5, 5);
        a->setMeasure(c.fromM);
        b->setMeasure(c.toM);
        com::Ptr<IGeometry> target = polyline(false, true);
        GeodbLineSegment writer(&log, "Roads", 0, 1, 0);
        EXPECT_EQ(writer.setTargetGeometry(target), 0u);
        EXPECT_EQ(writer.writeLineBetweenPoints(*a, *b), 0u);
        tools.releaseGeometry(a);
        tools.releaseGeometry(b);
        const auto segments = segmentsOf(target);
        ASSERT_EQ(segments.size(), 1u);
        double fromM = 0, toM = 0;
        com::Ptr<ISegmentM>(segments[0])->QueryMs(&fromM, &toM);
        if (c.measured) {
            EXPECT_EQ(fromM, c.fromM);
            // Compares whether both are NaN, because an equality check would fail for the case in
            // which NaN is the right answer.
            EXPECT_EQ(std::isnan(toM), std::isnan(c.toM));
        } else {
            EXPECT_TRUE(std::isnan(fromM));
        }
    }
}

TEST_F(LineSegment, EngineRefusalsAreNumberedMessages)
{
    // Each call belongs to a different step of writing one segment and has a message number of its
    // own, so the log tells which step was refused.
    struct Case {
        const char* fault;
        uint32_t number;
    } cases[] = {
        {"ISegmentCollection::AddSegment", 901839},
        {"ILine::PutCoords", 901836},
        {"ISegmentM::SetMs", 901947},
        {"IPoint::put_Y", 901832},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        orxhost::HostFeature feature;
        feature.setGeometryType(kORXFeatureLine);
        feature.addCoordinate(0, 0, 0);
        feature.addCoordinate(1, 1, 0);
        // The target and the writer both have measures on, as the ISegmentM::SetMs case would
        // otherwise have no call to refuse.
        com::Ptr<IGeometry> target = polyline(false, true);
        GeodbLineSegment writer(&log, "Roads", 0, 1, 0);
        EXPECT_EQ(writer.setTargetGeometry(target), 0u);
        const double measures[] = {1, 2};
        // Armed only when the target and writer are ready, so the fault falls within writePart.
        com::faults().arm(c.fault, E_FAIL, u"refused", 1);
        CoordinateList list(feature);
        EXPECT_EQ(writer.writePart(*list, 0, measures), 1u);
        com::faults().reset();
        EXPECT_TRUE(orxhost::test::loggedNumber(log, c.number, kORXError));
        // Whichever step fails, no half-made segment may be left in the target.
        EXPECT_TRUE(segmentsOf(target).empty());
    }
}

}  // namespace
