// Multipatches: made by the general creator, read through the general
// description and the collection of parts with ring types.
#include "geometrytesting.h"

#include "arcobjects/engine/geometry/textureimage.h"
#include "com/bstr.h"

#include <cstdio>

using namespace geomtest;

namespace {

// Colour components and transparency are given as shares from 0 to 1. The checks here do not stop
// the test, because the stopping kind cannot be used in a function that returns a value.
com::Ptr<IGeometryMaterial> colouredMaterial(double r, double g, double b, double transparency)
{
    com::Ptr<IGeometryMaterial> m = create<IGeometryMaterial>(CLSID_GeometryMaterial);
    EXPECT_EQ(m->SetColor(r, g, b), S_OK);
    EXPECT_EQ(m->put_Transparency(transparency), S_OK);
    return m;
}

// Two patches: a square outer ring (material 0, texture points, normals)
// and a triangle fan of four points without material.
com::Ptr<IMultiPatch> sample()
{
    com::Ptr<IGeometryMaterialList> materials = create<IGeometryMaterialList>(CLSID_GeometryMaterialList);
    materials->AddMaterial(colouredMaterial(1.0, 128.0 / 255.0, 0.0, 0.25));
    com::Ptr<IGeneralMultiPatchCreator> creator =
        create<IGeneralMultiPatchCreator>(CLSID_GeneralMultiPatchCreator);
    // The creator has to know the totals before anything is filled in: nine points, two patches,
    // five texture points, and that normals will be given.
    EXPECT_EQ(creator->Init(9, 2, VARIANT_FALSE, VARIANT_FALSE, VARIANT_TRUE, 5, materials), S_OK);
    creator->SetPatchType(0, esriPatchTypeOuterRing);
    creator->SetPatchType(1, esriPatchTypeTriangleFan);
    // The second patch is given no material, which the description later reports as index -1.
    creator->SetMaterialIndex(0, 0);
    creator->SetPatchPointIndex(0, 0);
    // A patch extends from its first point to the first point of the next patch, or to the end for
    // the last one. The ring therefore has points 0 to 4 and the fan points 5 to 8.
    creator->SetPatchPointIndex(1, 5);
    creator->SetPatchTexturePointIndex(0, 0);
    // Starting at 5, the total number of texture points, leaves the fan with none.
    creator->SetPatchTexturePointIndex(1, 5);
    const WKSPointZ points[9] = {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}, {0, 0, 1},
                                 {5, 5, 0}, {6, 5, 0}, {6, 6, 1}, {5, 6, 1}};
    com::Ptr<IVector3D> up = create<IVector3D>(CLSID_Vector3D);
    up->SetComponents(0, 0, 1);
    for (LONG j = 0; j < 9; ++j) {
        // The call takes a pointer to a point that is not constant, so the constant table is
        // copied first.
        WKSPointZ p = points[j];
        EXPECT_EQ(creator->SetWKSPointZ(j, &p), S_OK);
        // The first five points belong to the ring. They get texture points and normals, while the
        // fan's points get neither, so that the tests can compare both situations.
        if (j < 5) {
            WKSPoint st{0.25 * j, 1.0 - 0.25};
            EXPECT_EQ(creator->SetTextureWKSPoint(j, &st), S_OK);
            EXPECT_EQ(creator->SetNormal(j, up), S_OK);
        }
    }
    com::Ptr<IMultiPatch> made;
    EXPECT_EQ(creator->CreateMultiPatch(&made), S_OK);
    // The resources are cleared before the multipatch is returned, so what the tests read does not
    // depend on the creator keeping them.
    EXPECT_EQ(creator->ClearResources(), S_OK);
    return made;
}

// Reads the sample back patch by patch. Vertex numbers start again at 0 in each patch.
TEST(MultiPatch, GeneralDescriptionOfWhatTheCreatorMade)
{
    com::Ptr<IMultiPatch> mp = sample();
    ASSERT_TRUE(mp);
    com::Ptr<IGeneralMultiPatchInfo> info(mp);
    LONG patches = 0;
    ASSERT_EQ(info->get_PatchCount(&patches), S_OK);
    ASSERT_EQ(patches, 2);
    esriPatchType type;
    info->get_PatchType(0, &type);
    EXPECT_EQ(type, esriPatchTypeOuterRing);
    info->get_PatchType(1, &type);
    EXPECT_EQ(type, esriPatchTypeTriangleFan);
    // The material index starts at 5 so that the expected -1 must have been written by the call.
    LONG n = 0, t = 0, material = 5;
    info->get_PatchVertexCount(1, &n);
    info->get_PatchTextureVertexCount(1, &t);
    info->get_PatchMaterialIndex(1, &material);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(material, -1);
    info->get_PatchTextureVertexCount(0, &t);
    EXPECT_EQ(t, 5);
    WKSPoint st{};
    // The third texture point was set as 0.25 * 2 = 0.5 and 1 - 0.25 = 0.75, values a double holds
    // exactly.
    info->get_PatchTextureVertex(0, 2, &st);
    EXPECT_EQ(st.X, 0.5);
    EXPECT_EQ(st.Y, 0.75);
    WKSPointZ p{};
    // Vertex 2 of the fan is point 5 + 2 = 7 of the whole list, (6,6,1).
    info->get_PatchVertex(1, 2, &p);
    EXPECT_EQ(p.X, 6);
    EXPECT_EQ(p.Z, 1);
    // Colour 0x00BBGGRR and transparency in percent.
    LONG colour = 0, percent = 0;
    VARIANT_BOOL textured = VARIANT_TRUE;
    info->get_MaterialColor(0, &colour);
    info->get_MaterialTransparencyPercent(0, &percent);
    info->get_IsMaterialTextured(0, &textured);
    // Red 1.0 becomes 0xFF in the lowest byte, green 128/255 becomes 0x80 in the next, and blue is
    // 0. The transparency 0.25 reads as 25 percent.
    EXPECT_EQ(colour, 0x000080FF);
    EXPECT_EQ(percent, 25);
    EXPECT_EQ(textured, VARIANT_FALSE);
    // Bad indexes fail cleanly.
    EXPECT_EQ(info->get_PatchType(2, &type), E_INVALIDARG);
    // The ring has vertices 0 to 4 and the list has one material, so each of these indexes is the
    // first one past the end.
    EXPECT_EQ(info->get_PatchVertex(0, 5, &p), E_INVALIDARG);
    EXPECT_EQ(info->get_MaterialColor(1, &colour), E_INVALIDARG);
}

// The ring returns the normals it was given, and the fan has to derive them from its points.
TEST(MultiPatch, NormalsGivenAndComputed)
{
    // No other pointer to the sample is kept; the reference held by this interface keeps the
    // object alive.
    com::Ptr<IGeneralMultiPatchInfo> info(sample());
    com::Ptr<IVector3D> normal = create<IVector3D>(CLSID_Vector3D);
    double x, y, z;
    ASSERT_EQ(info->QueryPatchNormal(0, 1, normal), S_OK);
    normal->QueryComponents(&x, &y, &z);
    EXPECT_EQ(z, 1);
    // The fan had no normals: its first triangle (5,5,0) (6,5,0) (6,6,1)
    // gives the unit normal of its plane.
    ASSERT_EQ(info->QueryPatchNormal(1, 0, normal), S_OK);
    normal->QueryComponents(&x, &y, &z);
    EXPECT_NEAR(x, 0, 1e-15);
    EXPECT_NEAR(y, -std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(z, std::sqrt(0.5), 1e-15);
}

// The same patches are seen here as geometry parts in the order in which the creator numbered
// them.
TEST(MultiPatch, CollectionViewWithRingTypes)
{
    com::Ptr<IMultiPatch> mp = sample();
    com::Ptr<IGeometryCollection> parts(mp);
    ASSERT_EQ(count(mp), 2);
    com::Ptr<IGeometry> ring, fan;
    parts->get_Geometry(0, &ring);
    parts->get_Geometry(1, &fan);
    esriGeometryType type = esriGeometryNull;
    ring->get_GeometryType(&type);
    EXPECT_EQ(type, esriGeometryRing);
    fan->get_GeometryType(&type);
    EXPECT_EQ(type, esriGeometryTriangleFan);
    VARIANT_BOOL beginning = VARIANT_FALSE;
    esriMultiPatchRingType ringType = esriMultiPatchUndefinedRing;
    // The ring passed in has to be a part of this multipatch, since that is how its type is looked
    // up.
    ASSERT_EQ(mp->GetRingType(com::Ptr<IRing>(ring), &beginning, &ringType), S_OK);
    EXPECT_EQ(ringType, esriMultiPatchOuterRing);
    EXPECT_EQ(beginning, VARIANT_TRUE);
    // Retyping through the collection view shows in the description.
    ASSERT_EQ(mp->PutRingType(com::Ptr<IRing>(ring), esriMultiPatchInnerRing), S_OK);
    esriPatchType patchType;
    com::Ptr<IGeneralMultiPatchInfo>(mp)->get_PatchType(0, &patchType);
    EXPECT_EQ(patchType, esriPatchTypeInnerRing);
    // The value 3 is not a ring type the multipatch accepts, so it is refused.
    EXPECT_EQ(mp->PutRingType(com::Ptr<IRing>(ring), static_cast<esriMultiPatchRingType>(3)), E_INVALIDARG);
    com::Ptr<IGeometry> stranger = square(0, 0, 1, 1, true);
    // A ring that was not taken from this multipatch has no type in it, and asking is an error
    // instead of an undefined type.
    EXPECT_EQ(mp->GetRingType(com::Ptr<IRing>(stranger), &beginning, &ringType), E_INVALIDARG);
}

// Builds the shape without the creator: the parts go in one at a time, and each ring receives its
// type after it has been added.
TEST(MultiPatch, BuiltFromPartsAndCopied)
{
    // The way the plug-in writes faces: rings added, then typed 16, 32, 32.
    com::Ptr<IMultiPatch> mp = create<IMultiPatch>(CLSID_MultiPatch);
    com::Ptr<IGeometryCollection> parts(mp);
    VARIANT none = missing();
    std::vector<com::Ptr<IGeometry>> rings = {square(0, 0, 10, 10, true), square(1, 1, 2, 2, false),
                                              square(3, 3, 4, 4, false)};
    const esriMultiPatchRingType types[] = {esriMultiPatchFirstRing, esriMultiPatchRing, esriMultiPatchRing};
    for (std::size_t i = 0; i < rings.size(); ++i) {
        // With neither neighbour given, a part goes to the end, so the ring added in round i is
        // found again at index i.
        ASSERT_EQ(parts->AddGeometry(rings[i], &none, &none), S_OK);
        com::Ptr<IGeometry> added;
        parts->get_Geometry(static_cast<LONG>(i), &added);
        // The type is set through the part read back from the collection, which the multipatch
        // recognises as its own.
        ASSERT_EQ(mp->PutRingType(com::Ptr<IRing>(added), types[i]), S_OK);
    }
    com::Ptr<IGeometry> strip = ringOf({{0, 0}, {1, 0}, {0, 1}, {1, 1}}, CLSID_TriangleStrip);
    ASSERT_EQ(parts->AddGeometry(strip, &none, &none), S_OK);
    // A point is no patch and is refused. The strip therefore remains the last part, at index 3.
    EXPECT_EQ(parts->AddGeometry(point(1, 1), &none, &none), E_INVALIDARG);
    com::Ptr<IClone> copy;
    ASSERT_EQ(com::Ptr<IClone>(mp)->Clone(&copy), S_OK);
    EXPECT_TRUE(isEqual(mp, copy));
    esriPatchType type;
    // The types are read from the copy, so this shows that cloning carries over the kind of each
    // patch as well as its points.
    com::Ptr<IGeneralMultiPatchInfo>(copy)->get_PatchType(0, &type);
    EXPECT_EQ(type, esriPatchTypeFirstRing);
    com::Ptr<IGeneralMultiPatchInfo>(copy)->get_PatchType(3, &type);
    EXPECT_EQ(type, esriPatchTypeTriangleStrip);
    VARIANT_BOOL zAware = VARIANT_FALSE;
    com::Ptr<IZAware>(mp)->get_ZAware(&zAware);
    // The multipatch reports z values without having been told to, as nothing above sets this.
    EXPECT_EQ(zAware, VARIANT_TRUE);
}

// Goes through the calls in the order a caller makes them. Some mistakes are refused by the setter
// itself, and inconsistencies between patches when the multipatch is made.
TEST(MultiPatch, CreatorRefusesInconsistentInput)
{
    com::Ptr<IGeneralMultiPatchCreator> creator =
        create<IGeneralMultiPatchCreator>(CLSID_GeneralMultiPatchCreator);
    com::Ptr<IMultiPatch> made;
    EXPECT_EQ(creator->CreateMultiPatch(&made), E_UNEXPECTED);  // not initialised
    EXPECT_EQ(creator->Init(-1, 1, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, 0, nullptr), E_INVALIDARG);
    // The failed Init does not spoil the creator: a valid one afterwards is accepted, and the
    // material list may be null.
    ASSERT_EQ(creator->Init(3, 2, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, 0, nullptr), S_OK);
    // Two patches were announced, so 0 and 1 are the valid numbers.
    EXPECT_EQ(creator->SetPatchType(2, esriPatchTypeRing), E_INVALIDARG);
    EXPECT_EQ(creator->SetMaterialIndex(0, 0), E_INVALIDARG);  // there is no material list
    com::Ptr<IVector3D> v = create<IVector3D>(CLSID_Vector3D);
    EXPECT_EQ(creator->SetNormal(0, v), E_FAIL);  // initialised without normals
    creator->SetPatchType(0, esriPatchTypeRing);
    creator->SetPatchType(1, esriPatchTypeRing);
    creator->SetPatchPointIndex(0, 2);
    creator->SetPatchPointIndex(1, 1);
    // Patch 0 starts at point 2 and patch 1 at point 1, so the first would end before it begins.
    // Each setter call is valid by itself, and the conflict shows when the two are taken together.
    EXPECT_EQ(creator->CreateMultiPatch(&made), E_INVALIDARG);  // first points out of order
    EXPECT_FALSE(made);
}

// A texture that cannot be read must stop the creation, not lead to a multipatch without its
// image.
TEST(MultiPatch, UnreadableTextureFailsTheCreation)
{
    com::Ptr<IGeometryMaterial> m = create<IGeometryMaterial>(CLSID_GeometryMaterial);
    const std::string path = testing::TempDir() + "not-an-image.png";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    // The file has the extension of an image but holds plain text, so it can be opened and fails
    // by its content.
    std::fputs("plain text", f);
    std::fclose(f);
    // Each char of the path is widened to one UTF-16 unit, which suits a path of plain ASCII
    // characters.
    m->put_TextureImage(com::Bstr(std::u16string(path.begin(), path.end())).get());
    com::Ptr<IGeometryMaterialList> list = create<IGeometryMaterialList>(CLSID_GeometryMaterialList);
    list->AddMaterial(m);
    com::Ptr<IGeneralMultiPatchCreator> creator =
        create<IGeneralMultiPatchCreator>(CLSID_GeneralMultiPatchCreator);
    creator->Init(3, 1, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, 0, list);
    creator->SetPatchType(0, esriPatchTypeTriangles);
    creator->SetPatchPointIndex(0, 0);
    // The patch has to refer to the material, so that its texture belongs to the shape being made.
    creator->SetMaterialIndex(0, 0);
    com::Ptr<IMultiPatch> made;
    EXPECT_EQ(creator->CreateMultiPatch(&made), E_FAIL);
    EXPECT_FALSE(made);
    // Removing the file cleans up and also sets up the next check, where the file is missing
    // instead of unreadable.
    std::remove(path.c_str());
    aoengine::TextureImage image;
    std::string reason;
    EXPECT_FALSE(aoengine::readTextureImage(path, image, reason));  // gone
    // The reason tells a file that cannot be opened apart from other failures, so a caller can
    // report what went wrong.
    EXPECT_NE(reason.find("cannot be opened"), std::string::npos);
}

}  // namespace
