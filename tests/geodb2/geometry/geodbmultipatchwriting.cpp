// Multipatch writing: host surfaces, solids and meshes with appearances and
// textures become the row's multipatch through the writer visitor and the
// texture manager, and read back into the same shapes, materials and
// texture pixels.
#include "geometry/geodbmultipatchgeometry.h"

#include "rastertesting.h"
#include "segmenttesting.h"

#include "core/geodbformattypes.h"
#include "core/geodbmessages.h"
#include "core/writersettings.h"
#include "core/tabledescription.h"

#include "arcobjects/geometrymultipatch.h"
#include "com/comerror.h"
#include "com/fault.h"
#include "orx/host/geometryappearance.h"
#include "orx/host/geometryjson.h"
#include "orx/host/hoststring.h"
#include "orx/host/raster.h"
#include "orx/host/rasterband.h"
#include "orx/iorxraster.h"
#include "orx/iorxrasterband.h"
#include "orx/iorxrastertools.h"
#include "orx/iorxtile.h"
#include "orx/orxutil.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace segtest;
using nlohmann::json;

namespace {

using Pixels = std::vector<uint8_t>;
using I = ORX_Interpretation;
// The three 8-bit bands of the test textures. A raster of r rows and c columns with these bands
// takes r * c * 3 pixel values, so the 2 by 3 skin of the box test lists 18.
const std::vector<I> kRGB{I::RED8, I::GREEN8, I::BLUE8};

// Texture directories of this process left in the host's temporary
// directory.
std::size_t textureDirectories()
{
    // The count covers whatever entry of the temporary directory has the prefix, so the figure
    // alone says little. Tests take it before a write and compare it afterwards.
    const std::string parent = orxutil::orxTempDir().getLossyConversion(wyn::ex::Encoding::FileNames);
    std::size_t count = 0;
    std::error_code error;
    // Passing an error code makes a directory that cannot be opened yield an empty range instead
    // of an exception, and the count is then 0.
    for (const auto& entry : std::filesystem::directory_iterator(parent, error))
        if (entry.path().filename().string().rfind("geodb_textures_", 0) == 0)
            ++count;
    return count;
}

// A closed ring of corners, as the JSON vertices of a line with texture
// coordinates u = x, v = y of the corner.
json ring(const std::vector<std::array<double, 3>>& corners, bool textured)
{
    // Corners must not be empty, because their number is the divisor when the index wraps round
    // below.
    json vertices = json::array(), u = json::array(), v = json::array();
    // The loop runs one step past the last corner and the modulus brings it back to the first.
    // Four corners give five vertices, and five u and v values with them, which keeps the lists in
    // step.
    for (std::size_t i = 0; i <= corners.size(); ++i) {
        const auto& c = corners[i % corners.size()];
        vertices.push_back({c[0], c[1], c[2]});
        u.push_back(c[0]);
        v.push_back(c[1]);
    }
    json line = {{"type", "line"}, {"vertices", vertices}};
    if (textured)
        line["vertex_values"] = {{{"name", "orx_texture_coordinate_u"}, {"values", u}},
                                 {{"name", "orx_texture_coordinate_v"}, {"values", v}}};
    return line;
}

// The appearance pair holds the front side first and the back side second. The back is left at 0,
// which stands for no appearance, as does a front of 0.
json face(const std::vector<std::array<double, 3>>& corners, int32_t appearance, bool textured = false)
{
    return {{"type", "face"},
            {"area", {{"type", "polygon"}, {"boundary", ring(corners, textured)}}},
            {"appearance", {appearance, 0}}};
}

// The vertices of a read face's outer ring, without the closing one.
std::vector<std::array<double, 3>> cornersOf(const json& part)
{
    std::vector<std::array<double, 3>> out;
    // A vertex without a third number gets z = 0, so flat and spatial rings can be compared in the
    // same form.
    for (const auto& v : part["area"]["boundary"]["vertices"])
        out.push_back({v[0].get<double>(), v[1].get<double>(), v.size() > 2 ? v[2].get<double>() : 0.0});
    // Drops the closing vertex that ring() adds, so that a ring can be rotated without meeting its
    // start corner twice. The check keeps pop_back() off an empty list.
    if (!out.empty())
        out.pop_back();
    return out;
}

// The same cycle of corners, in either direction.
bool sameRing(std::vector<std::array<double, 3>> a, const std::vector<std::array<double, 3>>& b)
{
    // The copy in a is turned one step at a time. After a.size() steps it is back in its first
    // order and is then reversed for the second pass, so four corners take at most eight
    // comparisons. Coordinates must match exactly, and an empty a returns false even against an
    // empty b.
    for (int direction = 0; direction < 2; ++direction) {
        for (std::size_t shift = 0; shift < a.size(); ++shift) {
            std::rotate(a.begin(), a.begin() + 1, a.end());
            if (a == b)
                return true;
        }
        std::reverse(a.begin(), a.end());
    }
    return false;
}

// Fixture for the round trip. Appearances are registered in the session's resources, write() turns
// JSON into a shape in a new row buffer, and read() turns a shape back into JSON. The appearance
// references in that JSON are looked up again in the same resources.
class MultipatchWriting : public HostTest {
protected:
    void TearDown() override
    {
        // The appearances, textures and rasters that a test registers live in the session's
        // resources, so they are emptied here and do not outlast the test. clear() is reached
        // through the concrete class, hence the cast.
        static_cast<orxhost::Resources*>(session.getResources())->clear();
        HostTest::TearDown();
    }

    // A texture raster of 8-bit bands holding its cells, in a texture and
    // an appearance: the appearance's reference.
    int32_t texturedAppearance(uint32_t rows, uint32_t columns, const std::vector<ORX_Interpretation>& kinds,
                               const Pixels& pixels)
    {
        return textureOf(rastertest::cellRaster(*session.getRasterTools(), rows, columns, kinds, pixels));
    }

    // The raster (taken) in a texture and an appearance: the appearance's
    // reference.
    int32_t textureOf(IORXRaster* raster)
    {
        // The chain is built from the inside out, since each object stores the reference that the
        // resources handed out for the one before: raster, then texture, then appearance. Swapping
        // the steps would store a reference that is still 0.
        int32_t rasterReference = 0, textureReference = 0, appearanceReference = 0;
        EXPECT_EQ(session.getResources()->addRaster(raster, rasterReference), 0);
        IORXTexture* texture = orxhost::geometryTools().createTexture();
        texture->setRasterReference(rasterReference);
        EXPECT_EQ(session.getResources()->addTexture(texture, textureReference), 0);
        IORXAppearance* appearance = orxhost::geometryTools().createAppearance();
        appearance->setTextureReference(textureReference);
        EXPECT_EQ(session.getResources()->addAppearance(appearance, appearanceReference), 0);
        return appearanceReference;
    }

    // An appearance with a diffuse colour and an alpha but no texture reference. It gives tests a
    // material that differs from those made by textureOf().
    int32_t colouredAppearance(double red, double green, double blue, double alpha)
    {
        IORXAppearance* appearance = orxhost::geometryTools().createAppearance();
        appearance->setDiffuseColor(red, green, blue);
        appearance->setAlpha(alpha);
        int32_t reference = 0;
        EXPECT_EQ(session.getResources()->addAppearance(appearance, reference), 0);
        return reference;
    }

    com::Ptr<IFeatureBuffer> featureBuffer()
    {
        // The workspace is made at the first call and reused for the rest of the test. Each call
        // still gets its own feature class, named Patches1, Patches2 and so on by the counter,
        // because the names must not clash within one workspace.
        if (!workspace_)
            workspace_ = makeGeodatabase(dir_.path());
        const std::u16string name = u"Patches" + u16(std::to_string(++classes_));
        com::Ptr<IFeatureClass> fc = makeFeatureClass(workspace_, name, {esriGeometryMultiPatch, true});
        com::Ptr<IFeatureBuffer> buffer;
        fc->CreateFeatureBuffer(&buffer);
        return buffer;
    }

    // Writes the geometry into a fresh row buffer: its shape afterwards.
    com::Ptr<IGeometry> write(const json& geometry, uint32_t expected = 0)
    {
        // Checks and writes as two steps and compares the first non-zero status with the expected
        // one. Callers see a null pointer when no shape was set, which is how refused and empty
        // geometries are recognised.
        std::string error;
        IORXGeometry* host = orxhost::geometryFromJson(geometry, error);
        EXPECT_NE(host, nullptr) << error;
        // EXPECT_NE records the failure but does not leave the function, and the ASSERT forms
        // cannot be used in a function that returns a value. Without this return the null pointer
        // would be dereferenced below.
        if (!host)
            return nullptr;
        com::Ptr<IFeatureBuffer> buffer = featureBuffer();
        GeodbMultipatchGeometry writer(&log, &description, &writerSettings);
        EXPECT_EQ(writer.setTargetGeometry(buffer), 0u);
        const orxhost::HostString name("Patches");
        uint32_t status = writer.checkGeometry(*host, name);
        // Parts are written only after the check has passed, so a refusal by checkGeometry() is
        // the status that reaches the comparison.
        if (!status)
            status = writer.writeGeometryParts(*host, "Patches");
        EXPECT_EQ(status, expected);
        // The host geometry belongs to this function and is released on this path whether or not
        // the write succeeded. An exception out of the writer would skip the release, so the test
        // that expects one does not go through this method.
        orxhost::geometryTools().releaseGeometry(host);
        com::Ptr<IGeometry> shape;
        buffer->get_Shape(&shape);
        return shape;
    }

    json read(com::Ptr<IGeometry> shape)
    {
        // The reader is a second object with the reader's settings, so nothing kept in the writer
        // can help the shape come back right.
        GeodbMultipatchGeometry reader(&log, &settings);
        EXPECT_EQ(reader.setSourceGeometry(shape), 0u);
        IORXGeometry* geometry = nullptr;
        GeodbNameValueList pairs;
        EXPECT_EQ(reader.readGeometry(geometry, pairs), 0u);
        // The JSON must be taken before the geometry is released on the next line.
        json out = orxhost::geometryToJson(geometry);
        orxhost::geometryTools().releaseGeometry(geometry);
        return out;
    }

    // The pixels of the texture behind an appearance, read through the
    // raster's bands as a host reader of the raster would.
    Pixels texturePixels(int32_t appearanceReference, uint32_t& bands)
    {
        // Follows the references in the opposite direction to textureOf(). Each object obtained on
        // the way is destroyed once its reference has been read. If a link is missing, the raster
        // reference stays 0, and when no raster is found the result is empty and bands keeps the
        // caller's value.
        IORXAppearance* appearance = session.getResources()->getAppearance(appearanceReference);
        int32_t textureReference = 0, rasterReference = 0;
        const bool textured = appearance && appearance->getTextureReference(textureReference);
        if (appearance)
            appearance->destroy();
        IORXTexture* texture = textured ? session.getResources()->getTexture(textureReference) : nullptr;
        if (texture) {
            texture->getRasterReference(rasterReference);
            texture->destroy();
        }
        IORXRaster* raster = session.getResources()->getRaster(rasterReference);
        Pixels pixels;
        if (!raster)
            return pixels;
        bands = raster->getBandCount();
        pixels = rastertest::rasterPixels(*raster, *session.getRasterTools());
        raster->destroy();
        return pixels;
    }

    // Looks for a piece of text within the logged lines, for messages that quote a call or a file
    // name. Tests that know the message number use log.count() or log.messages() instead.
    bool logged(const std::string& text) const
    {
        for (const std::string& line : log.textLines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    TableDescription description;
    // Each test has its own fixture object, so a test may change these settings, such as
    // formatType, without affecting the next one.
    GeodbWriterSettings writerSettings{&log};
    TempDir dir_;
    // Declared after dir_ and so destroyed before it: the workspace pointer is let go while its
    // directory object still exists.
    com::Ptr<IWorkspace> workspace_;
    int classes_ = 0;
};

TEST_F(MultipatchWriting, TexturedBoxReadsBackWithItsFacesCoordinatesAndPixels)
{
    // Two rows of three cells in three bands. The values all differ from cell to cell, so pixels
    // that were swapped, or bands that changed places, would show in the comparison at the end.
    const Pixels pixels{255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    const int32_t skin = texturedAppearance(2, 3, kRGB, pixels);
    using C = std::vector<std::array<double, 3>>;
    // The order of the sides matters, since part i of the result is compared with side i. The
    // direction in which each one runs does not, because sameRing() accepts both.
    const std::vector<C> sides{
        {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
        {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}},
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}};
    json outer = json::array();
    for (const C& side : sides)
        outer.push_back(face(side, skin, true));
    // Counted after the texture has been registered and just before the write, so the comparison
    // covers what the write itself leaves behind.
    const std::size_t directories = textureDirectories();
    com::Ptr<IGeometry> shape =
        write({{"type", "boundary_solid"}, {"outer", outer}, {"inner", json::array()}});
    ASSERT_TRUE(shape);
    EXPECT_EQ(textureDirectories(), directories);  // the texture files went with their directory

    const json box = read(shape);
    // An ASSERT rather than an EXPECT, because the lines below index into the parts and a short
    // list must stop the test here.
    ASSERT_EQ(box["parts"].size(), 6u) << box.dump();
    const int32_t appearance = box["parts"][0]["appearance"][0];
    for (std::size_t i = 0; i < sides.size(); ++i) {
        const json& part = box["parts"][i];
        EXPECT_EQ(part["type"], "face");
        EXPECT_TRUE(sameRing(cornersOf(part), sides[i])) << part.dump();
        EXPECT_EQ(part["appearance"][0], appearance);  // one material for the six sides
        // Collected by name, so the check does not depend on the order in which the reader lists u
        // and v.
        std::map<std::string, json> values;
        for (const auto& v : part["area"]["boundary"]["vertex_values"])
            values[v["name"]] = v["values"];
        const auto& vertices = part["area"]["boundary"]["vertices"];
        ASSERT_EQ(values["orx_texture_coordinate_u"].size(), vertices.size());
        // The write stores 1 - v, so the read has to turn it back: a corner with y = 1 is stored
        // with 0 and must return as 1. Comparing each value with its own vertex also holds when
        // the ring comes back reversed or starts at another corner.
        for (std::size_t k = 0; k < vertices.size(); ++k) {  // u = x, v = y came back with their corners
            EXPECT_DOUBLE_EQ(values["orx_texture_coordinate_u"][k].get<double>(),
                             vertices[k][0].get<double>());
            EXPECT_DOUBLE_EQ(values["orx_texture_coordinate_v"][k].get<double>(),
                             vertices[k][1].get<double>());
        }
    }
    uint32_t bands = 0;
    EXPECT_EQ(texturePixels(appearance, bands), pixels);
    EXPECT_EQ(bands, 3u);
}

TEST_F(MultipatchWriting, BuildingWithARoofOfFansKeepsItsColours)
{
    // The walls are half transparent and the roof is opaque, so an alpha that was lost or shared
    // between the two materials would be noticed.
    const int32_t wall = colouredAppearance(1.0, 0.0, 0.0, 0.5);
    const int32_t roof = colouredAppearance(0.0, 0.0, 1.0, 1.0);
    auto fan = [&](std::vector<std::array<double, 3>> points) {
        json vertices = json::array();
        for (const auto& p : points)
            vertices.push_back({p[0], p[1], p[2]});
        return json{{"type", "triangle_fan"}, {"vertices", vertices}, {"appearance", {roof, 0}}};
    };
    const json building = {{"type", "multisurface"},
                           {"parts",
                            {face({{0, 0, 0}, {4, 0, 0}, {4, 0, 3}, {0, 0, 3}}, wall),
                             face({{4, 0, 0}, {4, 4, 0}, {4, 4, 3}, {4, 0, 3}}, wall),
                             fan({{2, 2, 5}, {0, 0, 3}, {4, 0, 3}, {4, 4, 3}}),
                             fan({{2, 2, 5}, {4, 4, 3}, {0, 4, 3}, {0, 0, 3}})}}};
    // The local variable hides the member function of the same name, hence the explicit this.
    const json read = this->read(write(building));
    ASSERT_EQ(read["parts"].size(), 4u) << read.dump();
    EXPECT_EQ(read["parts"][2]["type"], "triangle_fan");
    // The centre stays first, the rim runs the other way.
    EXPECT_EQ(read["parts"][2]["vertices"], json({{2, 2, 5}, {4, 4, 3}, {4, 0, 3}, {0, 0, 3}}));
    // The second fan follows the same rule: its rim (4,4,3), (0,4,3), (0,0,3) comes back as
    // (0,0,3), (0,4,3), (4,4,3) behind the unchanged centre.
    EXPECT_EQ(read["parts"][3]["vertices"], json({{2, 2, 5}, {0, 0, 3}, {0, 4, 3}, {4, 4, 3}}));
    // Parts written with one appearance must share one when read. This is also why the loop below
    // looks at parts 0 and 2 alone.
    EXPECT_EQ(read["parts"][0]["appearance"][0], read["parts"][1]["appearance"][0]);
    EXPECT_EQ(read["parts"][2]["appearance"][0], read["parts"][3]["appearance"][0]);
    struct Expected {
        std::size_t part;
        double red, green, blue, alpha;
    };
    for (const Expected& e : {Expected{0, 1, 0, 0, 0.5}, Expected{2, 0, 0, 1, 1}}) {
        IORXAppearance* a = session.getResources()->getAppearance(read["parts"][e.part]["appearance"][0]);
        ASSERT_NE(a, nullptr);
        double r = 0, g = 0, b = 0, alpha = 0;
        EXPECT_TRUE(a->getDiffuseColor(r, g, b));
        EXPECT_TRUE(a->getAlpha(alpha));
        EXPECT_EQ(std::vector<double>({r, g, b, alpha}),
                  std::vector<double>({e.red, e.green, e.blue, e.alpha}));
        // getAppearance() hands out an object that the caller has to destroy, as in
        // texturePixels().
        a->destroy();
    }
}

TEST_F(MultipatchWriting, MeshWithNormalsBecomesOneTrianglesPatchPerAppearance)
{
    const int32_t red = colouredAppearance(1, 0, 0, 1);
    json mesh = json::parse(R"({"type": "mesh",
        "vertices": [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]],
        "normals": [[0, 0, 1], [0, 0.6, 0.8]], "texture_coordinates": [],
        "faces": [{"vertices": [0, 1, 2, 0], "normals": [0, 1, 0, 0], "appearance": 0},
                  {"vertices": [0, 2, 3, 0], "normals": [1, 1, 1, 1], "appearance": 0}],
        "appearance": [0, 0]})");
    // The reference is known only at run time, so it is put into the parsed text here. The second
    // face keeps 0, which gives the mesh one face with an appearance and one without.
    mesh["faces"][0]["appearance"] = red;
    const json read = this->read(write(mesh));
    ASSERT_EQ(read["parts"].size(), 2u) << read.dump();
    // Faces without an appearance come first; corners in the other order.
    const json& plain = read["parts"][0];
    EXPECT_EQ(plain["type"], "mesh");
    // This is the second face, with vertices 0, 2, 3 written as 3, 2, 0. The fourth index in each
    // face of the input is not used for a triangle.
    EXPECT_EQ(plain["vertices"], json({{0, 1, 0}, {1, 1, 0}, {0, 0, 0}}));
    EXPECT_EQ(plain["normals"], json({{0, 0.6, 0.8}, {0, 0.6, 0.8}, {0, 0.6, 0.8}}));
    EXPECT_EQ(plain["faces"][0]["appearance"], 0);
    const json& coloured = read["parts"][1];
    EXPECT_EQ(coloured["vertices"], json({{1, 1, 0}, {1, 0, 0}, {0, 0, 0}}));
    // Normals turn round together with their corners. The first face uses normals 0, 1, 0 for
    // vertices 0, 1, 2, so the tilted one stays with vertex 1 in the middle.
    EXPECT_EQ(coloured["normals"], json({{0, 0, 1}, {0, 0.6, 0.8}, {0, 0, 1}}));
    EXPECT_NE(coloured["faces"][0]["appearance"], 0);
}

// The patches of a written multipatch: type and vertices (x, y, z).
struct PatchFacts {
    esriPatchType type;
    std::vector<std::array<double, 3>> vertices;
    // Has its own count and may be empty, so it need not be as long as vertices.
    std::vector<std::array<double, 2>> texture;
    // Index of the material within the multipatch, from 0; -1 means that the patch has none.
    LONG material;
};

std::vector<PatchFacts> patchesOf(const com::Ptr<IGeometry>& shape)
{
    // Reads the patches directly instead of through the reader, which would turn orders and
    // coordinates back and so hide how they are stored. A null shape, or one without this
    // interface, gives an empty list, so callers assert the size before indexing.
    com::Ptr<IGeneralMultiPatchInfo> info(shape);
    std::vector<PatchFacts> out;
    LONG count = 0;
    if (!info || FAILED(info->get_PatchCount(&count)))
        return out;
    for (LONG i = 0; i < count; ++i) {
        PatchFacts p{};
        LONG vertices = 0, texture = 0;
        info->get_PatchType(i, &p.type);
        info->get_PatchMaterialIndex(i, &p.material);
        info->get_PatchVertexCount(i, &vertices);
        info->get_PatchTextureVertexCount(i, &texture);
        for (LONG j = 0; j < vertices; ++j) {
            WKSPointZ v{};
            info->get_PatchVertex(i, j, &v);
            p.vertices.push_back({v.X, v.Y, v.Z});
        }
        for (LONG j = 0; j < texture; ++j) {
            WKSPoint st{};
            info->get_PatchTextureVertex(i, j, &st);
            p.texture.push_back({st.X, st.Y});
        }
        out.push_back(p);
    }
    return out;
}

// The reversed flag is passed on as it is; the points are not reordered here.
json strip(const std::vector<std::array<double, 3>>& points, bool reversed, int32_t appearance = 0)
{
    json vertices = json::array();
    for (const auto& p : points)
        vertices.push_back({p[0], p[1], p[2]});
    return {{"type", "triangle_strip"},
            {"vertices", vertices},
            {"reversed", reversed},
            {"appearance", {appearance, 0}}};
}

TEST_F(MultipatchWriting, StripsAndFacesAreWrittenTheMultipatchWayRound)
{
    using P = std::vector<std::array<double, 3>>;
    // The points lie on a line with x as their number, which makes the order of the written
    // vertices easy to read. An even and an odd count are both needed, since they are written
    // differently.
    const P four{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, three{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    const json donut = {
        {"type", "face"},
        {"area",
         {{"type", "donut"},
          {"outer",
           {{"type", "polygon"}, {"boundary", ring({{0, 0, 0}, {9, 0, 0}, {9, 9, 0}, {0, 9, 0}}, false)}}},
          {"inner", {{{"type", "polygon"}, {"boundary", ring({{1, 1, 0}, {1, 2, 0}, {2, 2, 0}}, false)}}}}}},
        {"appearance", {0, 0}}};
    const std::vector<PatchFacts> patches =
        patchesOf(write({{"type", "multisurface"},
                         {"parts", {strip(four, false), strip(three, false), strip(three, true), donut}}}));
    ASSERT_EQ(patches.size(), 5u);
    EXPECT_EQ(patches[0].type, esriPatchTypeTriangleStrip);
    // Reversing an even strip does not turn its triangles over: 1 2 3 4 has the triangles 1 2 3
    // and 3 2 4, and 4 3 2 1 starts with 4 3 2, which runs the same way as 3 2 4. Doubling the
    // first vertex adds an empty triangle and shifts the alternation by one, so 4 4 3 2 1 faces
    // the other way.
    EXPECT_EQ(patches[0].vertices, (P{{4, 0, 0}, {4, 0, 0}, {3, 0, 0}, {2, 0, 0}, {1, 0, 0}}));
    // An odd strip needs no extra vertex, since plain reversal turns 1 2 3 into 3 2 1.
    EXPECT_EQ(patches[1].vertices, (P{{3, 0, 0}, {2, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(patches[2].vertices, three);  // a reversed strip keeps its order
    EXPECT_EQ(patches[3].type, esriPatchTypeOuterRing);
    EXPECT_EQ(patches[4].type, esriPatchTypeInnerRing);
    // Three corners and the closing vertex, which is stored as well.
    EXPECT_EQ(patches[4].vertices.size(), 4u);
}

TEST_F(MultipatchWriting, TextureCoordinatesAreTurnedOverAndDividedByQ)
{
    const int32_t skin = texturedAppearance(1, 1, kRGB, {1, 2, 3});
    const int32_t plain = colouredAppearance(0, 1, 0, 1);
    auto textured = [](std::vector<double> q) {
        // The ring is made without coordinates because they are set by hand below. Each list needs
        // four values, for three corners and the closing vertex, and the last value repeats the
        // first.
        json line = ring({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false);
        line["vertex_values"] = {{{"name", "orx_texture_coordinate_u"}, {"values", {0.25, 0.5, 1, 0.25}}},
                                 {{"name", "orx_texture_coordinate_v"}, {"values", {0.25, 0.5, 1, 0.25}}}};
        if (!q.empty())
            line["vertex_values"].push_back({{"name", "orx_texture_coordinate_q"}, {"values", q}});
        return line;
    };
    auto faceOf = [](json line, int32_t appearance) {
        return json{{"type", "face"},
                    {"area", {{"type", "polygon"}, {"boundary", line}}},
                    {"appearance", {appearance, 0}}};
    };
    const std::vector<PatchFacts> patches = patchesOf(write(
        {{"type", "multisurface"},
         {"parts",
          {faceOf(textured({}), skin), faceOf(textured({2, 0, 1, 2}), skin), faceOf(textured({}), plain)}}}));
    ASSERT_EQ(patches.size(), 3u);
    ASSERT_EQ(patches[0].texture.size(), 4u);
    // The face is reversed: its last vertex (0.25, 0.25) comes first, its v turned over.
    EXPECT_EQ(patches[0].texture[0], (std::array<double, 2>{0.25, 0.75}));
    EXPECT_EQ(patches[0].texture[2], (std::array<double, 2>{0.5, 0.5}));
    // The division comes before v is turned over: 0.25 / 2 = 0.125 and then 1 - 0.125 = 0.875. The
    // other order would give 0.75 / 2 = 0.375.
    EXPECT_EQ(patches[1].texture[0], (std::array<double, 2>{0.125, 0.875}));
    EXPECT_EQ(patches[1].texture[2], (std::array<double, 2>{0.5, 0.5}));  // q = 0 leaves it undivided
    EXPECT_EQ(patches[2].texture.size(), 4u);  // any material takes the line's coordinates
    EXPECT_EQ(patches[0].material, patches[1].material);
    EXPECT_NE(patches[2].material, patches[0].material);
}

TEST_F(MultipatchWriting, AppearancesCarryOverAndMissingOnesGiveNoMaterial)
{
    const int32_t red = colouredAppearance(1, 0, 0, 1);
    IORXAppearance* lost = orxhost::geometryTools().createAppearance();
    lost->setTextureReference(777);  // no such texture
    int32_t lostReference = 0;
    ASSERT_EQ(session.getResources()->addAppearance(lost, lostReference), 0);
    const std::vector<std::array<double, 3>> square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    json noSide = face(square, 0);
    // Removes the key altogether, which is a different input from the reference 0 that face()
    // would write.
    noSide.erase("appearance");
    const std::vector<PatchFacts> patches =
        patchesOf(write({{"type", "multisurface"},
                         {"parts",
                          {face(square, red), noSide, face(square, lostReference),
                           face(square, lostReference), face(square, 4242), face(square, 4242)}}}));
    ASSERT_EQ(patches.size(), 6u);
    EXPECT_EQ(patches[0].material, 0);
    EXPECT_EQ(patches[1].material, 0);  // no front appearance: the one before stays
    // A reference that leads nowhere resets the material to -1, unlike the side without an
    // appearance above, so the red of the first faces does not spread to these.
    EXPECT_EQ(patches[2].material, -1);
    EXPECT_EQ(patches[3].material, -1);
    EXPECT_EQ(patches[5].material, -1);
    EXPECT_EQ(log.count(kTextureMissing), 1u);     // once per shape
    EXPECT_EQ(log.count(kAppearanceMissing), 2u);  // tried again at each use
    EXPECT_EQ(log.count(kMaterialNotMade), 2u);
}

TEST_F(MultipatchWriting, WhatCannotBeAMultipatchIsRefused)
{
    // write() uses a new row buffer on each call, so a null result means that this call set no
    // shape.
    EXPECT_FALSE(write({{"type", "point"}, {"x", 1}, {"y", 2}}, kMultipatchGeometryRefused));
    EXPECT_EQ(log.messages(kMultipatchGeometryRefused)[0]->params[0], "Patches");
    // Nothing to build: the shape is left as it was.
    EXPECT_FALSE(write({{"type", "multisurface"}, {"parts", json::array()}}));
    EXPECT_EQ(log.count(kNothingToWriteAsMultipatch), 1u);
    // A null geometry writes no shape.
    EXPECT_FALSE(write({{"type", "null"}}));
}

TEST_F(MultipatchWriting, AFailedVisitNamesTheFormatAndTheFeatureType)
{
    std::string error;
    // A face followed by a point, which has no place in a multipatch. writeGeometryParts() is
    // called directly, without checkGeometry() before it, so the status is the one from the
    // writing itself.
    IORXGeometry* mixed = orxhost::geometryFromJson(
        {{"type", "aggregate"},
         {"parts", {face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 0), {{"type", "point"}, {"x", 1}, {"y", 2}}}}},
        error);
    ASSERT_NE(mixed, nullptr) << error;
    writerSettings.formatType = kFormatMobileGeodatabase;
    GeodbMultipatchGeometry writer(&log, &description, &writerSettings);
    ASSERT_EQ(writer.setTargetGeometry(featureBuffer()), 0u);
    EXPECT_EQ(writer.writeGeometryParts(*mixed, "Patches"), kMultipatchNotWritten);
    orxhost::geometryTools().releaseGeometry(mixed);
    EXPECT_EQ(log.messages(kMultipatchNotWritten)[0]->params[0], "Esri Mobile Geodatabase");
    EXPECT_EQ(log.messages(kMultipatchNotWritten)[0]->params[1], "Patches");
}

TEST_F(MultipatchWriting, UnreadableTexturesFailTheWriteAndLeaveNoFiles)
{
    // A raster standing for a damaged image file is copied as it is; the
    // engine then cannot read it.
    const std::string damaged = dir_.path() + "/damaged.png";
    // A PNG signature with no image data after it. The temporary stream closes at the end of this
    // statement, so the file is complete before the raster refers to it.
    std::ofstream(damaged) << "\x89PNG\r\n\x1a\n truncated";
    IORXRaster* raster = rastertest::cellRaster(*session.getRasterTools(), 1, 1, kRGB, {1, 2, 3});
    static_cast<orxhost::MemoryRaster*>(raster)->setSource(damaged, orxhost::kFileStorage, "PNG");
    const int32_t skin = textureOf(raster);
    const std::size_t directories = textureDirectories();
    EXPECT_FALSE(write(face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, skin, true), 1));
    // The log has to name both the call that failed and the image behind it, since the status 1
    // alone tells neither.
    EXPECT_TRUE(logged("IGeneralMultiPatchCreator::CreateMultiPatch()"));
    EXPECT_TRUE(logged("damaged.png"));
    EXPECT_EQ(textureDirectories(), directories);

    // A COM error thrown out of the write takes the directory too.
    const int32_t good = texturedAppearance(1, 1, kRGB, {1, 2, 3});
    std::string error;
    IORXGeometry* host =
        orxhost::geometryFromJson(face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, good, true), error);
    GeodbMultipatchGeometry writer(&log, &description, &writerSettings);
    ASSERT_EQ(writer.setTargetGeometry(featureBuffer()), 0u);
    // Armed after the host geometry, the writer and its target are ready, so that the single
    // failure falls inside writeGeometryParts() and not in the preparation.
    com::faults().arm("CoCreateInstance", E_OUTOFMEMORY, u"no memory", 1);
    EXPECT_THROW((void)writer.writeGeometryParts(*host, "Patches"), com::ComError);
    orxhost::geometryTools().releaseGeometry(host);
    // The exception leaves the write early, so an unchanged count shows that the directory is
    // removed during unwinding as well as on a normal return.
    EXPECT_EQ(textureDirectories(), directories);
}

}  // namespace
