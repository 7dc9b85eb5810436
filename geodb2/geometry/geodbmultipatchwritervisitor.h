// GeodbMultipatchGeometryWriterVisitor: collects one host 3D geometry
// (faces, strips, fans, meshes and the surfaces, solids and aggregates made
// of them) as multipatch patches, with their points, vertex normals,
// texture coordinates and one material per host appearance, and builds the
// multipatch once, on the first request, with the general multipatch
// creator.  Textures reach the materials as image files that the texture
// manager writes; they are deleted once the multipatch holds their pixels.
#pragma once

#include "arcobjects/geometry.h"
#include "core/status.h"
#include "arcobjects/geometrymultipatch.h"

#include "com/ptr.h"

#include "orx/iorxgeometryall.h"
#include "orx/iorxvisitor.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class IORXLogFile;
class IORXSession;
class IORXTextureManager;
class ORXGeometryTools;

class GeodbMultipatchGeometryWriterVisitor final : public IORXGeometryVisitor {
public:
    // The texture manager may be null (textured appearances then get no
    // texture image).
    GeodbMultipatchGeometryWriterVisitor(IORXLogFile* log, IORXSession* session, uint32_t hasM,
                                         uint32_t hasID, IORXTextureManager* textures);
    ~GeodbMultipatchGeometryWriterVisitor() override;

    // Builds the multipatch at the first call: 0 with the multipatch, or 0
    // with `empty` set when the geometry gave no patch or point; 1 when the
    // build failed.
    [[nodiscard]] uint32_t getMultiPatch(com::Ptr<IMultiPatch>& multipatch, bool& empty);

    int getVersion() const override { return kORXGeometryVisitorVersion; }
    int visitAggregate(IORXAggregate& geometry) override
    {
        return walk(geometry, &IORXAggregate::forEachPart);
    }
    int visitPoint(IORXPoint&) override { return 1; }
    int visitMultiPoint(IORXMultiPoint&) override { return 1; }
    int visitArc(IORXArc& geometry) override { return visitLineOf(geometry); }
    int visitLine(IORXLine& geometry) override;
    int visitPath(IORXPath& geometry) override { return visitLineOf(geometry); }
    int visitMultiCurve(IORXMultiCurve&) override { return 1; }
    int visitMultiArea(IORXMultiArea& geometry) override
    {
        return walk(geometry, &IORXMultiArea::forEachArea);
    }
    int visitPolygon(IORXPolygon& geometry) override { return walk(geometry, &IORXPolygon::applyToBoundary); }
    int visitDonut(IORXDonut& geometry) override;
    int visitText(IORXText&) override { return 1; }
    int visitGeometryKindC(IORXGeometryKindC&) override { return 1; }
    int visitEllipse(IORXEllipse& geometry) override
    {
        return walk(geometry, &IORXEllipse::applyToBoundaryArc);
    }
    int visitGeometryKindD(IORXGeometryKindD&) override { return 1; }
    int visitRaster(IORXRaster&) override { return 1; }
    int visitFace(IORXFace& geometry) override;
    int visitTriangleStrip(IORXTriangleStrip& geometry) override;
    int visitTriangleFan(IORXTriangleFan& geometry) override;
    int visitSolidKindA(IORXSolidKindA& geometry) override
    {
        return visitEquivalent(geometry.asBoundarySolid());
    }
    int visitSolidKindB(IORXSolidKindB& geometry) override
    {
        return visitEquivalent(geometry.asBoundarySolid());
    }
    int visitBoundarySolid(IORXBoundarySolid& geometry) override;
    int visitCompositeSurface(IORXCompositeSurface& geometry) override
    {
        return walkPrepared(geometry, &IORXCompositeSurface::forEachSurface);
    }
    int visitSurfaceKindA(IORXSurfaceKindA& geometry) override { return visitEquivalent(geometry.asFace()); }
    int visitMultiSurface(IORXMultiSurface& geometry) override
    {
        return walkPrepared(geometry, &IORXMultiSurface::forEachSurface);
    }
    int visitMultiSolid(IORXMultiSolid& geometry) override
    {
        return walkPrepared(geometry, &IORXMultiSolid::forEachSolid);
    }
    int visitCompositeSolid(IORXCompositeSolid& geometry) override
    {
        return walkPrepared(geometry, &IORXCompositeSolid::forEachSimpleSolid);
    }
    int visit3DKindA(IORX3DKindA& geometry) override { return visitEquivalent(geometry.asGeometry()); }
    int visitMesh(IORXMesh& geometry) override;
    int visitGeometryKindE(IORXGeometryKindE&) override { return 1; }
    int visitGeometryKindF(IORXGeometryKindF&) override { return 1; }
    int visitCurveKindA(IORXCurveKindA& geometry) override { return visitLineOf(geometry); }
    int visitCurveKindB(IORXCurveKindB& geometry) override { return visitLineOf(geometry); }
    int visitGeometryKindA(IORXGeometryKindA& geometry) override
    {
        return visitEquivalent(geometry.asGeometry());
    }
    int visit3DKindB(IORX3DKindB& geometry) override { return visitEquivalent(geometry.asGeometry()); }

private:
    using Triple = std::array<double, 3>;

    // Every member accepts the visitor in turn; 1 when one of them failed.
    template <class Member, class Collection>
    int walk(Collection& collection, bool (Collection::*forEach)(IORXAction<Member>&))
    {
        ORXGeometryVisitorAction<Member> action(*this);
        return failedAsOne((collection.*forEach)(action));
    }
    // The same after the host readied the members (its answer is not used).
    template <class Member, class Collection>
    int walkPrepared(Collection& collection, bool (Collection::*forEach)(IORXAction<Member>&))
    {
        (void)collection.prepareMembers();
        return walk(collection, forEach);
    }
    // A curve is written as its line form.
    int visitLineOf(const IORXCurve& curve);
    // The host's equivalent of a further kind (the visitor's to release)
    // takes the visit in its place.
    int visitEquivalent(IORXGeometry* equivalent);
    void beginPatch();
    bool lineValues(const IORXLine& line, const char* name, std::vector<double>& values) const;
    // The resolved copy of a face, strip or fan (taken) readied for writing
    // (the caller's), or null.
    IORXSurface* surfaceOf(IORXSurface* resolved);
    // A strip or fan as a patch of the type: its surface's appearance, then
    // its points as a line that `order` puts into the patch's order.
    template <class Triangles, class Order>
    int visitTriangles(Triangles& geometry, esriPatchType type, Order order);
    int visitTriangleMesh(IORXMesh& mesh);
    [[nodiscard]] uint32_t writeMeshTriangles(IORXMesh& mesh, const std::vector<unsigned>& faces,
                                              bool normals, bool textures);
    [[nodiscard]] uint32_t addMeshFace(IORXMesh& mesh, IORXMeshFace& face, bool normals, bool textures);
    void applyAppearance(const IORXSurface& surface);
    [[nodiscard]] uint32_t addMaterials(int32_t reference, uint32_t& index);
    [[nodiscard]] uint32_t addTexture(IORXAppearance& appearance, IGeometryMaterial& material,
                                      bool& textured);
    [[nodiscard]] uint32_t createMultiPatch(bool& empty);
    [[nodiscard]] uint32_t fillCreator(IGeneralMultiPatchCreator& creator);
    [[nodiscard]] uint32_t failed(const char* text) const;
    void deleteTextureFiles();

    com::Ptr<IMultiPatch> multipatch_;
    com::Ptr<IGeneralMultiPatchCreator> creator_;
    com::Ptr<IGeometryMaterialList> materials_;
    IORXSession* session_;
    ORXGeometryTools* tools_;
    IORXLogFile* log_;
    uint32_t hasM_;
    uint32_t hasID_;
    esriPatchType patchType_ = esriPatchTypeOuterRing;
    uint32_t material_;
    uint32_t patchCount_ = 0;
    std::map<uint32_t, uint32_t> patchMaterials_;
    std::vector<uint32_t> patchTypes_, patchFirstPoints_, patchFirstTexturePoints_;
    std::vector<double> x_, y_, z_;
    std::vector<double> u_, v_;
    std::map<uint32_t, Triple> normals_;
    std::map<int32_t, uint32_t> appearanceMaterials_;
    IORXTextureManager* textures_;
    std::vector<std::string> textureFiles_;
};
