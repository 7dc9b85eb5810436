// The multipatch converter: patches read through the general description
// into a host multi-surface of faces (with holes), strips, fans and meshes,
// with normals, texture coordinates, one appearance per material and
// texture pixels read when the host asks for them.
#include "geometry/geodbmultipatchgeometry.h"

#include "geometry/geodbtexturepopulator.h"

#include "segmenttesting.h"

#include "../../platform/arcobjects/engine/textureimagetesting.h"

#include "arcobjects/geometryfactory.h"
#include "arcobjects/geometrymultipatch.h"
#include "com/bstr.h"
#include "com/fault.h"
#include "orx/host/geometryappearance.h"
#include "orx/host/geometryjson.h"
#include "orx/iorxraster.h"
#include "orx/iorxrasterband.h"
#include "orx/iorxrastertools.h"
#include "orx/iorxtile.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace segtest;

namespace {

// One patch as a test describes it. A material of -1 means none. The two texture fields are
// alternatives: textured gives every point a texture point and overrides textureCount, which gives
// them to the first points only.
struct PatchSpec {
    esriPatchType type;
    std::vector<WKSPointZ> points;
    LONG material = -1;
    bool textured = false;         // one texture point per point
    std::size_t textureCount = 0;  // texture points when fewer than the points
};

struct MaterialSpec {
    double red, green, blue, transparency;
    std::string texture;  // image file, empty for none
};

// Builds a multipatch through the general creator. All points lie in one run and all texture
// points in another, and each patch only records where its share begins, so the order of the
// patches is the order of the data.
com::Ptr<IGeometry> multipatch(const std::vector<PatchSpec>& patches,
                               const std::vector<MaterialSpec>& materials = {})
{
    com::Ptr<IGeometryMaterialList> list = create<IGeometryMaterialList>(CLSID_GeometryMaterialList);
    for (const MaterialSpec& m : materials) {
        com::Ptr<IGeometryMaterial> material = create<IGeometryMaterial>(CLSID_GeometryMaterial);
        material->SetColor(m.red, m.green, m.blue);
        material->put_Transparency(m.transparency);
        // The path is widened character by character, which is right for plain ASCII paths.
        if (!m.texture.empty())
            material->put_TextureImage(com::Bstr(std::u16string(m.texture.begin(), m.texture.end())).get());
        list->AddMaterial(material);
    }
    // The creator wants the totals in Init, before any point is set, so the patches are walked
    // once just to count.
    LONG points = 0, texturePoints = 0;
    for (const PatchSpec& p : patches) {
        points += LONG(p.points.size());
        texturePoints += p.textured ? LONG(p.points.size()) : LONG(p.textureCount);
    }
    auto creator = create<IGeneralMultiPatchCreator>(CLSID_GeneralMultiPatchCreator);
    EXPECT_EQ(creator->Init(points, LONG(patches.size()), VARIANT_FALSE, VARIANT_FALSE, VARIANT_TRUE,
                            texturePoints, list),
              S_OK);
    // A single upward normal serves every vertex; the tests use flat, horizontal patches.
    com::Ptr<IVector3D> up = create<IVector3D>(CLSID_Vector3D);
    up->SetComponents(0, 0, 1);
    // Running positions over all patches, never reset between them.
    LONG point = 0, texturePoint = 0;
    for (LONG i = 0; i < LONG(patches.size()); ++i) {
        const PatchSpec& p = patches[i];
        creator->SetPatchType(i, p.type);
        creator->SetMaterialIndex(i, p.material);
        creator->SetPatchPointIndex(i, point);
        // Recorded before the patch adds its points. A patch without texture points has the same
        // start as the patch after it, which makes its share empty.
        creator->SetPatchTexturePointIndex(i, texturePoint);
        for (std::size_t j = 0; j < p.points.size(); ++j) {
            WKSPointZ xyz = p.points[j];
            creator->SetWKSPointZ(point, &xyz);
            // The position moves on only here, after the vertex and its normal have both been
            // stored under it.
            creator->SetNormal(point++, up);
            if (p.textured || j < p.textureCount) {
                // The texture point repeats the x and y of the vertex, so expected texture
                // coordinates can be read off the geometry.
                WKSPoint st{xyz.X, xyz.Y};
                creator->SetTextureWKSPoint(texturePoint++, &st);
            }
        }
    }
    com::Ptr<IMultiPatch> made;
    EXPECT_EQ(creator->CreateMultiPatch(&made), S_OK);
    return com::Ptr<IGeometry>(made);
}

// A closed ring of five points on the diagonal: x0 is the start in y as well as in x. square(5, 1)
// spans 5 to 6 both ways.
std::vector<WKSPointZ> square(double x0, double size, double z = 0)
{
    return {{x0, x0, z}, {x0, x0 + size, z}, {x0 + size, x0 + size, z}, {x0 + size, x0, z}, {x0, x0, z}};
}

// An RGB image of 2 x 2 pixels.
std::string writeTexture(const char* name)
{
    // The process id in the name keeps test processes running side by side from overwriting each
    // other's images.
    const std::string path = testing::TempDir() + "mp_" + std::to_string(getpid()) + "_" + name;
    EXPECT_TRUE(texturetest::writeImage(path, 2, 2, 3, {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30}));
    return path;
}

// Reads multipatches and compares them as JSON, which outlives the host geometry. Appearances,
// textures and rasters live in the session's resources and are followed by reference number.
class MultipatchGeometry : public HostTest {
protected:
    void TearDown() override
    {
        static_cast<orxhost::Resources*>(session.getResources())->clear();  // the host ends its resources
        HostTest::TearDown();
    }

    // The resources hand out copies.
    template <class T>
    std::unique_ptr<T, void (*)(T*)> copyOf(T* (IORXResources::*get)(int32_t) const, int32_t reference)
    {
        // The copy is given back through its own destroy, not delete, so the pointer carries a
        // matching deleter. An unknown reference may give a null pointer, which tests can check.
        return {(session.getResources()->*get)(reference), [](T* t) {
                    if (t)
                        t->destroy();
                }};
    }

    // Looks for a piece of text within any logged line, so a test can name the failing call
    // without knowing the whole message.
    bool logged(const std::string& text) const
    {
        for (const std::string& line : log.textLines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    // Reads a shape once and checks the status. A reader counts as exhausted only after success.
    // Without a geometry the result is a null JSON value, which the failure tests ask for with
    // is_null.
    nlohmann::json read(com::Ptr<IGeometry> shape, uint32_t expected = 0)
    {
        GeodbMultipatchGeometry reader(&log, &settings);
        EXPECT_EQ(reader.setSourceGeometry(shape), 0u);
        IORXGeometry* geometry = nullptr;
        GeodbNameValueList pairs;
        EXPECT_EQ(reader.readGeometry(geometry, pairs), expected);
        EXPECT_EQ(reader.isExhausted(), expected == 0 ? 1u : 0u);
        if (!geometry)
            return nullptr;
        // Converted before the release, as the JSON holds its own values and the geometry is gone
        // afterwards.
        nlohmann::json json = orxhost::geometryToJson(*geometry);
        orxhost::geometryTools().releaseGeometry(geometry);
        return json;
    }

    // The band interpretations of the texture raster behind an appearance.
    std::vector<ORX_Interpretation> textureBands(int32_t appearance, uint32_t& rows, uint32_t& columns)
    {
        // Follows the chain from appearance to texture to raster, each step giving the reference
        // for the next.
        int32_t texture = 0, rasterReference = 0;
        EXPECT_TRUE(copyOf(&IORXResources::getAppearance, appearance)->getTextureReference(texture));
        EXPECT_TRUE(copyOf(&IORXResources::getTexture, texture)->getRasterReference(rasterReference));
        IORXRaster* raster = session.getResources()->getRaster(rasterReference);
        std::vector<ORX_Interpretation> bands;
        // Without a raster the list is empty and rows and columns keep the values the caller gave
        // them.
        if (!raster)
            return bands;
        rows = raster->getProperties().getRowCount();
        columns = raster->getProperties().getColumnCount();
        for (uint32_t b = 0; b < raster->getBandCount(); ++b)
            bands.push_back(raster->getBand(b)->getProperties().getInterpretation());
        // The raster is handed back through releaseGeometry, unlike the appearance and the
        // texture, which copyOf destroys.
        orxhost::geometryTools().releaseGeometry(raster);
        return bands;
    }
};

TEST_F(MultipatchGeometry, PatchKindsBecomeHostParts)
{
    const std::vector<WKSPointZ> four{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Two triangles of three points each and a seventh point far off, which must not become part
    // of a face.
    const std::vector<WKSPointZ> seven{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0},
                                       {3, 0, 0}, {3, 1, 0}, {9, 9, 9}};
    struct Case {
        const char* name;
        std::vector<PatchSpec> patches;
        std::vector<std::string> types;
    } cases[] = {
        {"outer ring and two holes make one face",
         {{esriPatchTypeOuterRing, square(0, 10)},
          {esriPatchTypeInnerRing, square(1, 1)},
          {esriPatchTypeInnerRing, square(5, 1)}},
         {"face"}},
        {"first ring and rings make a face each",
         {{esriPatchTypeFirstRing, square(0, 10)}, {esriPatchTypeRing, square(20, 1)}},
         {"face", "face"}},
        {"strip, fan and triangles",
         {{esriPatchTypeTriangleStrip, four},
          {esriPatchTypeTriangleFan, four},
          {esriPatchTypeTriangles, seven}},
         {"triangle_strip", "triangle_fan", "mesh"}},
        {"no patch", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const nlohmann::json json = read(multipatch(c.patches));
        ASSERT_EQ(json["type"], "multisurface");
        std::vector<std::string> types;
        // The default covers a multi-surface without a parts entry, as the case with no patch
        // expects an empty list.
        for (const auto& part : json.value("parts", nlohmann::json::array()))
            types.push_back(part["type"]);
        EXPECT_EQ(types, c.types);
    }
    const nlohmann::json holes = read(multipatch(cases[0].patches));
    EXPECT_EQ(holes["parts"][0]["area"]["type"], "donut");
    // Inner rings are gathered into the face opened by the outer ring before them, so three
    // patches give one face with two holes.
    EXPECT_EQ(holes["parts"][0]["area"]["inner"].size(), 2u);
    const nlohmann::json mesh = read(multipatch(cases[2].patches))["parts"][2];
    EXPECT_EQ(mesh["vertices"].size(), 7u);
    ASSERT_EQ(mesh["faces"].size(), 2u);  // the seventh vertex is in no triangle
    // The second triangle uses vertices 3 to 5 and names 3 again to close itself.
    EXPECT_EQ(mesh["faces"][1]["vertices"], nlohmann::json({3, 4, 5, 3}));
}

TEST_F(MultipatchGeometry, InnerRingWithoutAFaceBeforeItFails)
{
    // The value -1 is used here to mean no patch at all before the inner ring. Triangles do not
    // help either: only a face can take a hole.
    for (esriPatchType before : {esriPatchTypeTriangles, esriPatchType(-1)}) {
        std::vector<PatchSpec> patches;
        if (before != esriPatchType(-1))
            patches.push_back({before, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}});
        patches.push_back({esriPatchTypeInnerRing, square(1, 1)});
        EXPECT_TRUE(read(multipatch(patches), kUnexpectedObject).is_null());
    }
    EXPECT_GT(log.count(kUnexpectedObject), 0u);
}

TEST_F(MultipatchGeometry, MaterialsBecomeOneAppearanceEach)
{
    // Two patches share material 0 and the third has none. The sharing patches must carry one
    // reference, and the third the reference 0.
    const nlohmann::json json = read(multipatch({{esriPatchTypeFirstRing, square(0, 1), 0},
                                                 {esriPatchTypeRing, square(5, 1), 0},
                                                 {esriPatchTypeRing, square(9, 1)}},
                                                {{1.0, 128.0 / 255.0, 0.0, 0.25, {}}}));
    const int32_t reference = json["parts"][0]["appearance"][0];
    EXPECT_NE(reference, 0);
    EXPECT_EQ(json["parts"][1]["appearance"][0], reference);
    EXPECT_EQ(json["parts"][2]["appearance"][0], 0);
    double r = 0, g = 0, b = 0, alpha = 0;
    auto appearance = copyOf(&IORXResources::getAppearance, reference);
    ASSERT_TRUE(appearance);
    ASSERT_TRUE(appearance->getDiffuseColor(r, g, b));
    EXPECT_DOUBLE_EQ(r, 1.0);
    EXPECT_DOUBLE_EQ(g, 128.0 / 255.0);
    EXPECT_DOUBLE_EQ(b, 0.0);
    ASSERT_TRUE(appearance->getAlpha(alpha));
    // Alpha is the complement of the transparency: 1 - 0.25 = 0.75.
    EXPECT_DOUBLE_EQ(alpha, 0.75);
}

TEST_F(MultipatchGeometry, TexturedBoxCarriesCoordinatesNormalsAndPixels)
{
    const std::string image = writeTexture("box.png");
    const nlohmann::json json =
        read(multipatch({{esriPatchTypeOuterRing, square(0, 1), 0, true},
                         {esriPatchTypeTriangles, {{0.25, 0.75, 0}, {1, 0, 0}, {1, 1, 0}}, 0, true}},
                        {{1, 1, 1, 0, image}}));
    // The image file is gone before the raster is examined, so its pixels cannot depend on the
    // file still being there.
    std::remove(image.c_str());
    const auto& face = json["parts"][0];
    // Keyed by name, so the checks do not depend on the order in which the values are listed.
    std::map<std::string, nlohmann::json> values;
    for (const auto& v : face["area"]["boundary"]["vertex_values"])
        values[v["name"]] = v["values"];
    ASSERT_EQ(values.count("orx_texture_coordinate_u"), 1u) << face.dump();
    EXPECT_EQ(values["orx_texture_coordinate_v"][1], 0.0);  // t of 1 is v of 0
    EXPECT_EQ(values["orx_vertex_normal_z"][0], 1.0);
    const auto& mesh = json["parts"][1];
    // Vertex (0.25, 0.75) keeps its u of 0.25, while v is turned over: 1 - 0.75 = 0.25.
    EXPECT_EQ(mesh["texture_coordinates"][0][0], 0.25);
    EXPECT_EQ(mesh["texture_coordinates"][0][1], 0.25);
    // Face and mesh use the same material and so share the appearance, though the mesh states it
    // per face.
    EXPECT_EQ(mesh["faces"][0]["appearance"], face["appearance"][0]);
    uint32_t rows = 0, columns = 0;
    using I = ORX_Interpretation;
    EXPECT_EQ(textureBands(face["appearance"][0], rows, columns),
              (std::vector<I>{I::RED8, I::GREEN8, I::BLUE8}));
    EXPECT_EQ(rows, 2u);
    EXPECT_EQ(columns, 2u);
}

TEST_F(MultipatchGeometry, TexturePopulatorFillsPixelsInRowOrder)
{
    const std::string image = writeTexture("pixels.png");
    com::Ptr<IGeometry> shape =
        multipatch({{esriPatchTypeFirstRing, square(0, 1), 0}}, {{1, 1, 1, 0, image}});
    std::remove(image.c_str());
    // The pixels must be the same whichever way the populator is told to get them.
    for (bool fromCopy : {false, true}) {
        auto* made = new GeodbTexturePopulator(&log, com::Ptr<IGeneralMultiPatchInfo>(shape), 0, 3, fromCopy);
        // The original is destroyed right after cloning, so everything below shows that the clone
        // stands on its own.
        IORXRasterInterleavedTilePopulator& populator = *made->clone();
        made->destroy();
        // Room for 2 x 2 pixels of three bytes, filled with a value not in the image, so that an
        // unwritten byte would show.
        std::vector<uint8_t> block(12, 0xEE);
        ASSERT_EQ(populator.fillBlock(0, 2, 0, 2, block.data()), 0u);
        EXPECT_EQ(block, (std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30}));
        std::vector<uint8_t> corner(3, 0);
        // Start and count for rows, then for columns: one pixel at row 1, column 1, which is the
        // last of the image.
        ASSERT_EQ(populator.fillBlock(1, 1, 1, 1, corner.data()), 0u);
        EXPECT_EQ(corner, (std::vector<uint8_t>{10, 20, 30}));
        EXPECT_EQ(populator.fillBlock(0, 0, 0, 0, nullptr), 0u);  // an empty window writes nothing
        // Only the clone is alive at this point; the count falls to zero once it and the later
        // populator are destroyed.
        EXPECT_EQ(GeodbTexturePopulator::liveCount(), 1u);
        populator.destroy();
    }
    auto* outside = new GeodbTexturePopulator(&log, com::Ptr<IGeneralMultiPatchInfo>(shape), 0, 4, false);
    uint8_t pixel[4] = {};
    // Row 2 lies just past an image of two rows. The fill fails and the log names the pixel call.
    EXPECT_EQ(outside->fillBlock(2, 1, 0, 1, pixel), 1u);
    EXPECT_TRUE(logged("IGeneralMultiPatchInfo::get_MaterialTexturePixelColor()"));
    outside->destroy();
    EXPECT_EQ(GeodbTexturePopulator::liveCount(), 0u);
}

TEST_F(MultipatchGeometry, UnreadableTextureLeavesTheAppearanceUntextured)
{
    const std::string image = writeTexture("fault.png");
    com::Ptr<IGeometry> shape =
        multipatch({{esriPatchTypeFirstRing, square(0, 1), 0}}, {{1, 0, 0, 0, image}});
    std::remove(image.c_str());
    com::faults().arm("IGeneralMultiPatchInfo::get_MaterialTextureRowCount", E_FAIL, u"no rows", 1);
    // The read itself still succeeds with status 0: a texture that cannot be read costs the
    // appearance its texture, not the shape its geometry.
    const nlohmann::json json = read(shape);
    const int32_t reference = json["parts"][0]["appearance"][0];
    int32_t texture = 0;
    EXPECT_FALSE(copyOf(&IORXResources::getAppearance, reference)->getTextureReference(texture));
    EXPECT_TRUE(logged("IGeneralMultiPatchInfo::get_MaterialTextureRowCount()"));
}

TEST_F(MultipatchGeometry, FailingDescriptionCallsFailTheRead)
{
    // Calls from different stages of the read: counting, patch type, vertices, normals and
    // material colour. Unlike a texture failure, each of them ends the read without a geometry.
    for (const char* call :
         {"IGeneralMultiPatchInfo::get_PatchCount", "IGeneralMultiPatchInfo::get_PatchType",
          "IGeneralMultiPatchInfo::get_PatchVertex", "IGeneralMultiPatchInfo::QueryPatchNormal",
          "IGeneralMultiPatchInfo::get_MaterialColor"}) {
        SCOPED_TRACE(call);
        com::Ptr<IGeometry> shape =
            multipatch({{esriPatchTypeFirstRing, square(0, 1), 0}}, {{1, 0, 0, 0, {}}});
        // Armed after the shape is built, so only the reader can meet the fault.
        com::faults().arm(call, E_FAIL, u"refused", 1);
        EXPECT_TRUE(read(shape, 1).is_null());
        EXPECT_TRUE(logged(std::string(call) + "()"));
        com::faults().reset();
    }
}

TEST_F(MultipatchGeometry, TextureCountsOtherThanTheVertexCountAreDropped)
{
    // Two patches share the texture points: the first has 3 for its 5 vertices.
    PatchSpec partly{esriPatchTypeFirstRing, square(0, 1)};
    partly.textureCount = 3;
    // The texture run holds 3 + 5 points, the second patch starting at 3. The reader must not make
    // up the first patch's missing two from the second's share.
    const nlohmann::json json = read(multipatch({partly, {esriPatchTypeRing, square(5, 1), -1, true}}));
    ASSERT_EQ(log.count(kTextureVertexCountMismatch), 1u);
    EXPECT_EQ(log.messages(kTextureVertexCountMismatch)[0]->params[0], "3");
    EXPECT_EQ(log.messages(kTextureVertexCountMismatch)[0]->params[1], "5");
    EXPECT_EQ(json["parts"][0]["area"]["boundary"]["vertex_values"].size(), 3u);  // normals only
    // Three normal components plus u and v. The second patch keeps its texture coordinates
    // although those of the first were dropped.
    EXPECT_EQ(json["parts"][1]["area"]["boundary"]["vertex_values"].size(), 5u);
}

}  // namespace
