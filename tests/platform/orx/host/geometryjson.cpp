// The JSON form of host geometries: every kind round-trips without loss,
// and what is not a geometry is refused with a reason.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include <sys/resource.h>

#include "geometrysamples.h"
#include "orx/host/featurejson.h"
#include "orx/host/geometryjson.h"
#include "orx/host/hostfeature.h"
#include "orx/iorxpalette.h"

using namespace geomtest;
using nlohmann::json;

namespace {

// Writes, reads back and writes again; the two texts must be the same.
std::string roundTrip(const IORXGeometry& g, IORXGeometry** back = nullptr)
{
    // The first text is the measure for everything after it. With back given, the geometry read
    // passes to the caller, who must destroy it; otherwise it is destroyed here. If reading fails,
    // back is left untouched, so callers start it at nullptr.
    const std::string text = orxhost::geometryToJson(g).dump();
    IORXGeometry* read = nullptr;
    std::string error;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a string. The early return below does that work instead.
    EXPECT_TRUE(orxhost::geometryFromJson(json::parse(text), read, error)) << error << "\n" << text;
    if (!read)
        return "";
    EXPECT_EQ(orxhost::geometryToJson(*read).dump(), text);
    // Two equal texts could still hide a property the writer leaves out both times, so kind,
    // dimension and measures are also compared on the objects themselves.
    EXPECT_EQ(read->getTypeCode(), g.getTypeCode());
    EXPECT_EQ(read->getDimension(), g.getDimension());
    EXPECT_EQ(read->hasMeasures(), g.hasMeasures());
    if (back) {
        *back = read;
    } else {
        read->destroy();
    }
    return text;
}

// Compares bytes because == is the wrong question here: it takes -0.0 and 0.0 for equal and a NaN
// for unequal to itself.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(GeometryJson, EveryKindRoundTrips)
{
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.name);
        Owned g(s.make());
        roundTrip(*g.g);
    }
    // A missing geometry is written as JSON null. The cast picks the overload that takes a
    // pointer.
    EXPECT_TRUE(orxhost::geometryToJson(static_cast<const IORXGeometry*>(nullptr)).is_null());
}

// The same samples inside a whole feature. The feature takes over the geometry handed to
// setGeometry, so no Owned is needed. Comparing the geometry as well as the line shows which side
// is at fault when the test fails.
TEST(GeometryJson, EveryKindRoundTripsThroughAFeatureFileLine)
{
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.name);
        orxhost::HostFeature feature;
        feature.setFeatureType("shapes");
        feature.setGeometry(s.make());
        const std::string line = orxhost::featureToJsonLine(feature);
        orxhost::HostFeature back;
        std::string error;
        ASSERT_TRUE(orxhost::featureFromJsonLine(line, back, error)) << error;
        ASSERT_NE(back.getGeometryConst(), nullptr);
        EXPECT_EQ(orxhost::geometryToJson(*back.getGeometryConst()).dump(),
                  orxhost::geometryToJson(*feature.getGeometryConst()).dump());
        EXPECT_EQ(orxhost::featureToJsonLine(back), line);
    }
}

TEST(GeometryJson, DoublesComeBackBitForBit)
{
    // Values that lose something when written with too few digits or read carelessly: 0.1 + 0.2 is
    // not the double 0.3, -0.0 has only its sign to lose, DBL_MIN / 3 and 5e-324 are below the
    // normal range, and DBL_MAX overflows if rounded up.
    const double values[] = {0.1 + 0.2, -0.0, DBL_MIN / 3, DBL_MAX, 1.0 / 3.0, -123456789.123456789, 5e-324};
    for (double v : values) {
        SCOPED_TRACE(v);
        // Y gets the negated value, so each number travels with both signs, and the measure takes
        // a path of its own beside the coordinates.
        IORXPoint* p = tools().createPoint3D(v, -v, v);
        p->setMeasure(v);
        Owned g(p);
        IORXGeometry* back = nullptr;
        roundTrip(*g.g, &back);
        ASSERT_NE(back, nullptr);
        auto* q = static_cast<IORXPoint*>(back->castTo(kORXPoint));
        double m = 0;
        EXPECT_TRUE(sameBits(q->getX(), v));
        EXPECT_TRUE(sameBits(q->getY(), -v));
        EXPECT_TRUE(sameBits(q->getZ(), v));
        EXPECT_EQ(q->getMeasure(m), 0);
        EXPECT_TRUE(sameBits(m, v));
        back->destroy();
    }
}

// JSON has no literal for NaN or infinity, so such values are written as strings like "NaN". A NaN
// as Z or measure means that the vertex has none, and this must still hold after reading.
TEST(GeometryJson, ValuesThatAreNotNumbersTravelByName)
{
    // An unknown extent: a ring of NaN vertices; a line with infinite and
    // missing values.
    const double nan[5] = {NAN, NAN, NAN, NAN, NAN};
    Owned extent(tools().createAreaFromLine(tools().createLineXY(5, nan, nan)));
    const std::string text = roundTrip(*extent.g);
    EXPECT_NE(text.find("\"NaN\""), std::string::npos);

    Owned line(lineOf({{INFINITY, -INFINITY, NAN}, {1, 2, 3}}));
    auto* l = static_cast<IORXLine*>(line->castTo(kORXLine));
    const double measures[] = {NAN, 4};
    l->setMeasures(measures, 2);
    IORXGeometry* back = nullptr;
    roundTrip(*line.g, &back);
    auto* b = static_cast<IORXLine*>(back->castTo(kORXLine));
    // The infinities are real coordinates and come back as such, while the NaN Z and the NaN
    // measure come back as absent. The second vertex keeps its measure, so absence is kept for
    // each vertex and not for the line as a whole.
    EXPECT_EQ(b->getPoint(0)->getX(), INFINITY);
    EXPECT_FALSE(b->getPoint(0)->hasZ());
    EXPECT_FALSE(b->getPoint(0)->hasM());
    EXPECT_TRUE(b->getPoint(1)->hasM());
    back->destroy();
}

TEST(GeometryJson, ArcsKeepTheirConstructionAndStrokeAlike)
{
    IORXArc* three = tools().createArcByThreePoints(
        tools().createPoint3D(0, 0, 1), tools().createPoint2D(1, 1), tools().createPoint3D(2, 0, 3));
    Owned hold(three);
    // The interior point was given without Z and gets one here. This makes the stroke's Z bend at
    // that point, so a lost interior point would show in the comparison of vertices below.
    three->setMidPoint(tools().createPoint3D(1, 1, 1.5));
    IORXArc* reversed =
        tools().createArc(tools().createPoint2D(0.1, 0.7), 13, 3.1, 1.7, 12.3, -98.7, nullptr, nullptr);
    Owned holdReversed(reversed);
    // Reversed before it is written, so the text must carry an arc that has already been turned
    // round and not only one fresh from createArc.
    reversed->reverse();
    for (IORXArc* arc : {three, reversed}) {
        IORXGeometry* back = nullptr;
        roundTrip(*arc, &back);
        auto* b = static_cast<IORXArc*>(back->castTo(kORXArc));
        EXPECT_EQ(b->getArcKind(), arc->getArcKind());
        EXPECT_EQ(tools().getArcMidPointFraction(*b), tools().getArcMidPointFraction(*arc));
        IORXLine* original = arc->asLine();
        IORXLine* again = b->asLine();
        ASSERT_EQ(again->numPoints(), original->numPoints());
        for (unsigned i = 0; i < original->numPoints(); ++i) {
            // Strokes are compared bit for bit, which asks that the parameters themselves survive
            // and not just a curve close to them. The second arc has no Z, and comparing bytes
            // also works for its NaN values, where == would fail.
            EXPECT_TRUE(sameBits(again->getPoint(i)->getX(), original->getPoint(i)->getX()));
            EXPECT_TRUE(sameBits(again->getPoint(i)->getZ(), original->getPoint(i)->getZ()));
        }
        original->destroy();
        again->destroy();
        // Both arcs are reversed after reading and written again. Whatever an arc needs in order
        // to turn round exactly must therefore have survived the trip too, even where it does not
        // show in the stroke.
        b->reverse();
        arc->reverse();
        EXPECT_EQ(orxhost::geometryToJson(*b).dump(), orxhost::geometryToJson(*arc).dump());
        back->destroy();
    }
}

TEST(GeometryJson, TextsKeepEveryCodeUnitAndProperty)
{
    Owned g(tools().createText(tools().createPoint2D(3, 4), "x", 2.5, -30));
    auto* text = static_cast<IORXText*>(g->castTo(kORXText));
    // Six bytes, low byte first: 0x0041, 0xD800, 0x0042. The literal is split because a hex escape
    // takes every hex digit that follows, and "B" would be read as part of \xd8. The array also
    // holds the closing zero, so the length is given as 6 wherever it is used.
    const char lone[] = "A\0\x00\xd8"
                        "B\0";  // A, a lone high surrogate, B
    ASSERT_EQ(text->setTextString(lone, 6, "utf-16le"), 0);
    text->setFontName("Liberation Sans");
    text->setItalic(true);
    text->setUnderlined(true);
    IORXGeometry* back = nullptr;
    const std::string written = roundTrip(*g.g, &back);
    // UTF-8 has no form for a lone surrogate, so such a text cannot be an ordinary JSON string.
    // The writer must fall back to a member that holds the code units themselves.
    EXPECT_NE(written.find("text_utf16"), std::string::npos);
    auto* b = static_cast<IORXText*>(back->castTo(kORXText));
    std::string bytes;
    b->getTextEncoded("utf-16le", bytes);
    // Built with its length, because the zero bytes inside would end an ordinary C string after
    // "A".
    EXPECT_EQ(bytes, std::string(lone, 6));
    EXPECT_EQ(b->getFontName(), "Liberation Sans");
    EXPECT_TRUE(b->isItalic());
    EXPECT_TRUE(b->isUnderlined());
    EXPECT_FALSE(b->isBold());
    EXPECT_EQ(b->getSize(), 2.5);
    back->destroy();

    // A text may stand at any geometry.
    Owned atLine(tools().createText(square(0, 0, 1), "\xe2\x82\xac", 1, 0));
    // The dump leaves UTF-8 characters as they are and does not escape them, so the same bytes can
    // be searched for in the text.
    EXPECT_NE(roundTrip(*atLine.g).find("\xe2\x82\xac"), std::string::npos);
}

TEST(GeometryJson, SurfacesKeepValuesAppearancesAndMeshFaces)
{
    // The three vectors live only until the end of this statement; their arrays are good for the
    // call itself and no longer.
    Owned strip(tools().createTriangleStripFromArrays(3, std::vector<double>{0, 1, 0}.data(),
                                                      std::vector<double>{0, 0, 1}.data(),
                                                      std::vector<double>{1, 1, 1}.data()));
    auto* s = static_cast<IORXTriangleStrip*>(strip->castTo(kORXTriangleStrip));
    // The first normal value is NAN, so a list of vertex values with a gap has to come back with
    // the gap in place.
    const double u[] = {0, 1, 0.5}, nx[] = {NAN, 0, 0};
    s->setNamedVertexValues("orx_texture_coordinate_u", u, 3);
    s->setNamedVertexValues("orx_vertex_normal_x", nx, 3);
    s->setReversed(true);
    // Only the back side gets an appearance. After reading, the front must still report none,
    // which would fail if one number were written for both sides or a missing one became 0.
    s->setAppearanceReference(4, kORXBackSide);
    IORXGeometry* back = nullptr;
    roundTrip(*strip.g, &back);
    auto* b = static_cast<IORXTriangleStrip*>(back->castTo(kORXTriangleStrip));
    EXPECT_TRUE(b->isReversed());
    EXPECT_EQ(b->getVertexValueNames(),
              (std::vector<std::string>{"orx_texture_coordinate_u", "orx_vertex_normal_x"}));
    int32_t ref = 0;
    EXPECT_FALSE(b->getAppearanceReference(ref, kORXFrontSide));
    EXPECT_TRUE(b->getAppearanceReference(ref, kORXBackSide));
    EXPECT_EQ(ref, 4);
    back->destroy();

    IORXMesh* mesh = twoTriangles();
    Owned holdMesh(mesh);
    const double n[] = {0, 0, 1};
    // One normal, (0, 0, 1): the function takes separate arrays for x, y and z, and pointers into
    // n serve as three arrays of length one.
    mesh->addVertexNormals(1, n, n + 1, n + 2);
    const double tu[] = {0, 1}, tv[] = {0, 1}, tq[] = {1, 2};
    mesh->addTextureCoordinates(2, tu, tv, nullptr, tq);
    // The indices count from 0 into the lists added above: there is one normal, so its index is 0
    // throughout, and two texture coordinates, so theirs are 0 or 1. An index beyond its list
    // makes a face that the reader refuses.
    const uint32_t vi[] = {1, 2, 3, 0}, ni[] = {0, 0, 0, 0}, ti[] = {0, 1, 1, 0};
    mesh->addFace(vi, 4, ni, ti, 9);
    mesh->setAppearanceReference(2, kORXFrontSide);
    roundTrip(*mesh, &back);
    EXPECT_EQ(static_cast<IORXMesh*>(back->castTo(kORXMesh))->faceCount(), 3u);
    back->destroy();
}

TEST(GeometryJson, RastersKeepTheirCellsNodataAndPalettes)
{
    orxhost::MemoryRasterTools& rt = orxhost::hostRasterTools();
    IORXRaster* raster = smallRaster();
    Owned hold(raster);
    IORXRasterProperties* p = rt.createRasterProperties(2, 3, 2.0, 4.0, 0.5, 0.5, 100.0, 50.0, 0, 0);
    IORXTile* nodata = rt.createTile(ORX_Interpretation::INT16, 1, 1);
    *static_cast<int16_t*>(nodata->getWritableCellData()) = -9999;
    // The band takes over its properties and the nodata tile, and the raster takes over the band
    // further down, so hold is the only owner to be destroyed at the end.
    IORXRasterBand* band = rt.createBand(
        nullptr, p, rt.createBandProperties("heights", ORX_Interpretation::INT16, 1, 1, 3), nodata);
    // The raster interface offers no direct way to the stored cells, so the test reaches for the
    // host's own class. 2 rows of 3 cells of 2 bytes make 12 bytes, filled with 200 to 211; every
    // byte differs, so swapped or shifted cells would show.
    auto cells = dynamic_cast<orxhost::MemoryRasterBand*>(band)->cells();
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = static_cast<uint8_t>(200 + i);
    IORXTile* keys = rt.createTile(ORX_Interpretation::UINT8, 1, 2);
    IORXTile* colours = rt.createRGB24Tile(1, 2);
    static_cast<uint8_t*>(keys->getWritableCellData())[1] = 7;
    // Three bytes for each of two colours: byte 5 is the last byte of the second, which goes with
    // the key 7 set above.
    static_cast<uint8_t*>(colours->getWritableCellData())[5] = 255;
    ASSERT_EQ(band->takePalette(rt.createPalette("classes", keys, colours)), 0u);
    ASSERT_EQ(raster->appendBand(band), 0u);

    IORXGeometry* back = nullptr;
    roundTrip(*raster, &back);
    ASSERT_NE(back, nullptr);
    auto* r = static_cast<IORXRaster*>(back->castTo(kORXRaster));
    ASSERT_EQ(r->getBandCount(), 2u);
    IORXRasterBand* again = r->getBand(1);
    EXPECT_STREQ(again->getProperties().getName(), "heights");
    ASSERT_NE(again->getNodataValue(), nullptr);
    EXPECT_EQ(*static_cast<const int16_t*>(again->getNodataValue()->getCellData()), -9999);
    IORXTile* read = rt.createTile(ORX_Interpretation::INT16, 2, 3);
    ASSERT_EQ(again->fillTile(*read, 0, 0), 0u);
    // Byte 11 is the last of the twelve and was set to 200 + 11, so finding it shows that the
    // cells came back in full length.
    EXPECT_EQ(static_cast<const uint8_t*>(read->getCellData())[11], 211);
    read->destroy();
    ASSERT_EQ(again->getPaletteCount(), 1u);
    EXPECT_EQ(static_cast<const uint8_t*>(again->getPalette(0)->getColourTile()->getCellData())[5], 255);
    double minX, maxX, minY, maxY;
    ASSERT_EQ(back->getBoundingBox(minX, maxX, minY, maxY), 0);
    // The origin's y is 50 and the raster runs down from it by 2 rows of height 4: 50 - 2 * 4 =
    // 42.
    EXPECT_EQ(minY, 42);
    back->destroy();

    json text = orxhost::geometryToJson(*raster);
    // Each case changes one thing in a fresh copy of a text known to read well, so the refusal
    // must come from that change. "AAAA" is proper base64 but holds only 3 bytes, which is not
    // what the band needs; the palette case uses band 1, the band that was given a palette above.
    struct Case {
        const char* name;
        std::function<void(json&)> spoil;
    } cases[] = {
        {"cells of the wrong length", [](json& j) { j["bands"][0]["cells"] = "AAAA"; }},
        {"cells not base64", [](json& j) { j["bands"][0]["cells"] = "AA*A"; }},
        {"an unknown interpretation", [](json& j) { j["bands"][0]["interpretation"] = 999; }},
        {"rows not a count", [](json& j) { j["rows"] = -2; }},
        {"a palette without colours", [](json& j) { j["bands"][1]["palettes"][0].erase("colours"); }},
        {"no bands list", [](json& j) { j.erase("bands"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json spoiled = text;
        c.spoil(spoiled);
        std::string error;
        EXPECT_EQ(orxhost::geometryFromJson(spoiled, error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

// Sizes a line declares are checked against the cells it carries before
// anything of that size is made: these lines would otherwise ask for
// gigabytes, or more than any memory.
TEST(GeometryJson, DeclaredSizesAreBoundByTheCellsTheLineHolds)
{
    // The cells given, "AA==", are a single byte. The nodata tile claims 100000 * 100000 = 10^10
    // cells. The second raster claims 4294967295 squared, which wraps to exactly 1 in 32 bits and
    // so would match that byte; in 64 bits it just fits, and any cell size above one byte
    // overflows it.
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"a nodata tile of ten gigabytes",
         R"({"type": "raster", "rows": 1, "columns": 1, "cell_spacing": [1, 1], "reference_fraction": [0.5, 0.5],
           "origin": [0, 1], "bands": [{"name": "b", "interpretation": 8, "kind": 1, "tile_size": [1, 1],
           "cells": "AA==", "nodata": {"interpretation": 8, "rows": 100000, "columns": 100000, "cells": "AA=="}}]})"},
        {"a band whose size overflows",
         R"({"type": "raster", "rows": 4294967295, "columns": 4294967295, "cell_spacing": [1, 1],
           "reference_fraction": [0.5, 0.5], "origin": [0, 1], "bands": [{"name": "b", "interpretation": 2,
           "kind": 1, "tile_size": [1, 1], "cells": "AA=="}]})"},
    };
    // ru_maxrss is the highest memory use of the process so far and never falls, so the difference
    // counts only growth beyond what earlier tests had already reached. The bound below is 256 MB,
    // and the unit of kilobytes is that of Linux.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(orxhost::geometryFromJson(json::parse(c.text), error), nullptr);
        EXPECT_FALSE(error.empty());
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024);  // kilobytes
}

TEST(GeometryJson, WhatIsNoGeometryIsRefusedWithAReason)
{
    // All texts are valid JSON, so json::parse must succeed and the refusal has to come from the
    // geometry reader. Many faults sit inside a part or a boundary, where the reader must give up
    // the outer geometry as well and not return it half built.
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"not an object", "[1, 2]"},
        {"no type", R"({"x": 1})"},
        {"unknown type", R"({"type": "blob"})"},
        {"type not a text", R"({"type": 5})"},
        {"point without y", R"({"type": "point", "x": 1})"},
        {"coordinate not a number", R"({"type": "point", "x": "one", "y": 2})"},
        {"infinite z", R"({"type": "point", "x": 1, "y": 2, "z": "Infinity"})"},
        {"short vertex", R"({"type": "line", "vertices": [[1]]})"},
        {"vertices not a list", R"({"type": "line", "vertices": 3})"},
        {"values of the wrong length",
         R"({"type": "line", "vertices": [[0, 0]], "vertex_values": [{"name": "u", "values": [1, 2]}]})"},
        {"arc without axis",
         R"({"type": "arc", "kind": 1, "centre": [0, 0], "rotation": 0, "primary_axis": 0, "secondary_axis": 1,
           "start_angle": 0, "sweep_angle": 90, "start_point": [1, 0], "end_point": [0, 1]})"},
        {"arc of an unknown kind",
         R"({"type": "arc", "kind": 2, "centre": [0, 0], "rotation": 0, "primary_axis": 1, "secondary_axis": 1,
           "start_angle": 0, "sweep_angle": 90, "start_point": [1, 0], "end_point": [0, 1]})"},
        {"ellipse of a part turn",
         R"({"type": "ellipse", "boundary": {"type": "arc", "kind": 1, "centre": [0, 0], "rotation": 0,
           "primary_axis": 1, "secondary_axis": 1, "start_angle": 0, "sweep_angle": 90,
           "start_point": [1, 0], "end_point": [0, 1]}})"},
        {"polygon bounded by a point",
         R"({"type": "polygon", "boundary": {"type": "point", "x": 0, "y": 0}})"},
        {"multipoint with a line",
         R"({"type": "multipoint", "parts": [{"type": "point", "x": 0, "y": 0}, {"type": "line", "vertices": []}]})"},
        {"donut with a donut hole",
         R"({"type": "donut", "outer": {"type": "polygon", "boundary": {"type": "line", "vertices": [[0,0],[1,0],[0,0]]}},
           "inner": [{"type": "donut"}]})"},
        {"negative text size",
         R"({"type": "text", "text": "a", "size": -1, "rotation": 0, "location": {"type": "null"}})"},
        {"mesh face outside its vertices",
         R"({"type": "mesh", "vertices": [[0, 0, 0]], "normals": [], "texture_coordinates": [],
           "faces": [{"vertices": [0, 1, 2, 0], "appearance": 0}]})"},
        {"negative appearance",
         R"({"type": "face", "area": {"type": "polygon", "boundary": {"type": "line", "vertices": [[0,0],[1,0],[0,0]]}},
           "appearance": [-1, 0]})"},
        {"multisurface with a point",
         R"({"type": "multisurface", "parts": [{"type": "point", "x": 0, "y": 0}]})"},
        {"solid with a line",
         R"({"type": "boundary_solid", "outer": [{"type": "line", "vertices": []}], "inner": []})"},
        {"raster without its size", R"({"type": "raster"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A pointer that is neither null nor a geometry, so the check for nullptr fails unless the
        // reader writes to it. It is never followed.
        IORXGeometry* out = reinterpret_cast<IORXGeometry*>(&out);  // must be cleared
        std::string error;
        EXPECT_FALSE(orxhost::geometryFromJson(json::parse(c.text), out, error));
        EXPECT_EQ(out, nullptr);
        EXPECT_FALSE(error.empty());
    }
    // A text that is not UTF-8 (only a value built in memory can hold one).
    std::string error;
    json badText = {{"type", "text"},
                    {"text", std::string("\xff")},
                    {"size", 1},
                    {"rotation", 0},
                    {"location", {{"type", "null"}}}};
    EXPECT_EQ(orxhost::geometryFromJson(badText, error), nullptr);
    EXPECT_NE(error.find("UTF-8"), std::string::npos);

    // Nesting deeper than any real geometry is refused rather than followed.
    json deep = {{"type", "null"}};
    // Each pass wraps the last value in an aggregate with one part, so the geometry ends 200 deep
    // and its JSON, with an object and a list each time, about 400 levels. It is built in memory
    // and does not pass through a text parser, so the limit met here is the geometry reader's own.
    for (int i = 0; i < 200; ++i)
        deep = {{"type", "aggregate"}, {"parts", json::array({deep})}};
    EXPECT_EQ(orxhost::geometryFromJson(deep, error), nullptr);
    EXPECT_NE(error.find("deep"), std::string::npos);
}

}  // namespace
