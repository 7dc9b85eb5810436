/*
 * Geometry objects held by a feature are checked for who owns them and for how they follow changes
 * of dimension and position. The geometry tools create simple shapes, and the JSON reader builds
 * the nested ones. To see every vertex whatever the kind, the helpers turn a geometry into its
 * JSON form and gather the coordinates from that into a flat list. Lists taken before and after a
 * change come from the same walk, so their entries can be compared index by index.
 */
#include "orx/host/geometryjson.h"
#include "orx/host/geometrytools.h"
#include "orx/host/hostfeature.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hostsession.h"
#include "orx/host/rastertools.h"
#include "orx/iorxgeometrycurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace orxhost;

// A plug-in that ends the geometry it only borrowed must not free it under
// the feature; the feature still ends it with itself.
TEST(FeatureGeometry, TheFeatureOwnsItsGeometry)
{
    HostFeature feature;
    feature.setGeometry(geometryTools().createPoint(3, 4));
    feature.getGeometry()->destroy();
    ASSERT_TRUE(feature.hasGeometry());
    auto* point = static_cast<const IORXPoint*>(feature.getGeometryConst());
    EXPECT_EQ(point->getX(), 3);
    EXPECT_EQ(point->getY(), 4);

    // Setting another geometry takes the place of the first; the caller has nothing to release.
    feature.setGeometry(geometryTools().createPoint(5, 6));
    EXPECT_EQ(static_cast<const IORXPoint*>(feature.getGeometryConst())->getX(), 5);
}

// While the feature holds a geometry, `destroy` on it has no effect, but after `detachGeometry`
// the feature has none left and the caller must end it.
TEST(FeatureGeometry, ADetachedGeometryBelongsToTheCaller)
{
    HostFeature feature;
    feature.setGeometry(geometryTools().createPoint(1, 2));
    IORXGeometry* taken = feature.detachGeometry();
    ASSERT_NE(taken, nullptr);
    EXPECT_FALSE(feature.hasGeometry());
    taken->destroy();
}

// The tools are compared by address: a session hands out the host's shared instances, not copies
// of its own.
TEST(FeatureGeometry, ASessionComesWithTheHostsToolsAndResources)
{
    HostLogFile log;
    HostSession session(&log);
    EXPECT_EQ(session.getGeometryTools(), &geometryTools());
    EXPECT_EQ(session.getRasterTools(), &hostRasterTools());
    EXPECT_NE(session.getResources(), nullptr);
}

// A vertex as read from JSON; NaN in `z` stands for a vertex without Z.
struct Place {
    double x, y, z;
};

// A JSON null counts as no number, so a Z written as null and a Z left out both end up as the
// fallback.
double numberOr(const nlohmann::json& value, double otherwise)
{
    return value.is_number() ? value.get<double>() : otherwise;
}

// The size is checked before the third element is read, because indexing a constant JSON array
// past its end is undefined.
Place placeOf(const nlohmann::json& vertex)
{
    return {vertex[0].get<double>(), vertex[1].get<double>(),
            vertex.size() > 2 ? numberOr(vertex[2], std::nan("")) : std::nan("")};
}

// Every vertex of a geometry's JSON form in document order: points,
// vertex lists, an arc's ends, centre and interior point (never normals).
void collectPlaces(const nlohmann::json& json, std::vector<Place>& out)
{
    if (json.is_array()) {
        for (const auto& item : json)
            collectPlaces(item, out);
        return;
    }
    if (!json.is_object())
        return;
    // A point keeps its coordinates as plain numbers under `x` and `y`, which the walk over keys
    // below would pass by, so it is handled first.
    if (json.value("type", "") == "point") {
        out.push_back({json["x"].get<double>(), json["y"].get<double>(),
                       numberOr(json.value("z", nlohmann::json()), std::nan(""))});
        return;
    }
    // Keys that hold coordinates are read directly, since their arrays end in bare numbers from
    // which the recursion would gather nothing. Any other key is searched deeper, which is how
    // parts, boundaries, inner rings and a text's location are reached. Normals are left out
    // because they are directions and do not move with the geometry.
    for (const auto& [key, value] : json.items()) {
        if (key == "vertices")
            for (const auto& v : value)
                out.push_back(placeOf(v));
        else if (key == "centre" || key == "start_point" || key == "end_point" || key == "interior_point")
            out.push_back(placeOf(value));
        else if (key != "normals")
            collectPlaces(value, out);
    }
}

std::vector<Place> placesOf(const IORXGeometry& geometry)
{
    std::vector<Place> places;
    collectPlaces(geometryToJson(geometry), places);
    return places;
}

// A 2D geometry object raised to 3D and moved takes the Z and the move at
// every vertex, whatever its kind; lowered again it has no Z at all.
TEST(FeatureGeometry, RaisingAndMovingReachEveryVertexOfTheGeometry)
{
    const char* ring = R"({"type": "line", "vertices": [[0,0],[0,10],[10,10],[10,0],[0,0]]})";
    // Gives a closed unit square with its lower left corner at (at, at): `hole(2)` runs 2,2 to 3,2
    // to 3,3 to 2,3 and back to 2,2.
    const auto hole = [](int at) {
        const std::string a = std::to_string(at), b = std::to_string(at + 1);
        return R"({"type": "polygon", "boundary": {"type": "line", "vertices": [[)" + a + "," + a + "],[" +
               b + "," + a + "],[" + b + "," + b + "],[" + a + "," + b + "],[" + a + "," + a + "]]}}";
    };
    const std::string donut = R"({"type": "donut", "outer": {"type": "polygon", "boundary": )" +
                              std::string(ring) + "}, \"inner\": [" + hole(2) + "," + hole(5) + "]}";
    // The arc's numbers have to agree with each other and with the line before it. Around centre
    // 5,5 with radius 5, the angle 270 gives 5,0, where the line ends, and a sweep of 90 leads to
    // 360, which is 10,5.
    const std::vector<std::string> geometries = {
        R"({"type": "point", "x": 1, "y": 2})",
        R"({"type": "multipoint", "parts": [{"type": "point", "x": 1, "y": 2}, {"type": "point", "x": 3, "y": 4}]})",
        R"({"type": "multicurve", "parts": [)" + std::string(ring) +
            R"(, {"type": "path", "segments": [{"type": "line", "vertices": [[0,0],[5,0]]},
               {"type": "arc", "kind": 1, "centre": [5,5], "rotation": 0, "primary_axis": 5, "secondary_axis": 5,
                "start_angle": 270, "sweep_angle": 90, "end_angle": 360, "start_point": [5,0], "end_point": [10,5]}]}]})",
        donut,
        R"({"type": "multiarea", "parts": [)" + donut + "," + hole(20) + "]}",
        R"({"type": "text", "text": "Ærø", "size": 2, "rotation": 0, "location": {"type": "point", "x": 7, "y": 8}})",
        R"({"type": "triangle_fan", "vertices": [[0,0],[1,0],[1,1],[0,1]]})",
        R"({"type": "face", "area": )" + donut + "}",
    };
    for (const std::string& text : geometries) {
        SCOPED_TRACE(text);
        std::string error;
        IORXGeometry* made = geometryFromJson(nlohmann::json::parse(text), error);
        ASSERT_NE(made, nullptr) << error;
        // Taken before the feature gets the geometry, as the original positions are gone once it
        // has been moved.
        const std::vector<Place> before = placesOf(*made);
        // With an empty list the loops below would check nothing and still pass.
        ASSERT_FALSE(before.empty());
        HostFeature feature;
        feature.setGeometry(made);
        ASSERT_EQ(feature.getDimension(), 2);

        // Raising has to come before the move. A Z of 12.5 after an offset of 12.5 shows that
        // raising put 0 at the vertex; a NaN would have stayed NaN.
        feature.setDimension(3);
        feature.offset(1.0, -2.0, 12.5);
        EXPECT_EQ(feature.getDimension(), 3);
        const std::vector<Place> after = placesOf(*feature.getGeometryConst());
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].x, before[i].x + 1.0) << "vertex " << i;
            EXPECT_EQ(after[i].y, before[i].y - 2.0) << "vertex " << i;
            EXPECT_EQ(after[i].z, 12.5) << "vertex " << i;
        }

        // The whole Z goes, including the 12.5 it was moved by, and the JSON form then gives no
        // number for it.
        feature.setDimension(2);
        EXPECT_EQ(feature.getDimension(), 2);
        for (const Place& p : placesOf(*feature.getGeometryConst()))
            EXPECT_TRUE(std::isnan(p.z));
    }
}

// A geometry with Z of its own keeps it when it is raised, and moves with
// the feature.
TEST(FeatureGeometry, AGeometryWithZKeepsItWhenRaised)
{
    HostFeature feature;
    const double xs[] = {0, 1, 2}, ys[] = {0, 1, 0}, zs[] = {5, 6, 7};
    feature.setGeometry(geometryTools().createLineXYZ(3, xs, ys, zs));
    // The Z values 5, 6 and 7 must come out as 6, 7 and 8. Had raising reset them to 0, all three
    // would be 1.
    feature.setDimension(3);
    feature.offset(0, 0, 1);
    const std::vector<Place> places = placesOf(*feature.getGeometryConst());
    ASSERT_EQ(places.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(places[i].z, zs[i] + 1);
}

}  // namespace
