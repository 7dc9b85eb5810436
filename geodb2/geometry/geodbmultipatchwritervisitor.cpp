/*
 * Collects the multipatch's content from a walk over host geometry and builds it once on request.
 * Faces, strips, fans and meshes are turned to the opposite winding and appended as patches to
 * flat vertex, texture and normal arrays, with index lists marking where each patch starts.
 * Appearances become entries of one material list, cached by reference, and the current material
 * is the one a new patch records, so it must be settled before the patch begins. After the walk,
 * getMultiPatch hands the arrays to the engine's creator, which needs the texture image files
 * still on disk.
 */
#include "geometry/geodbmultipatchwritervisitor.h"

#include "geometry/geodbatomicgeometry.h"

#include "core/geodbmessages.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"

#include "arcobjects/geometryfactory.h"

#include "com/bstr.h"
#include "com/comerror.h"

#include "orx/iorxgeometrytools.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxsession.h"
#include "orx/iorxtexturemanager.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// Marks "no current material"; a patch begun under it gets no entry in patchMaterials_, and its
// texture coordinates are not written.
constexpr uint32_t kNoMaterial = 0xFFFFFFFF;
// Being negative, it sorts ahead of references from 0 up in the std::map of face groups, which
// puts the faces without an appearance in the first patch.
constexpr int32_t kNoAppearance = -1;
constexpr unsigned kPrepareForWriting = kORXConvertPrepare3D;
// addMeshFace accepts a face only when it reports four vertex indices, and then reads the first
// three as the corners.
constexpr unsigned kMeshFaceIndices = 4;
constexpr unsigned kTriangleCorners = 3;

constexpr const char* kTextureU = "orx_texture_coordinate_u";
constexpr const char* kTextureV = "orx_texture_coordinate_v";
constexpr const char* kTextureQ = "orx_texture_coordinate_q";
constexpr const char* kNormalX = "orx_vertex_normal_x";
constexpr const char* kNormalY = "orx_vertex_normal_y";
constexpr const char* kNormalZ = "orx_vertex_normal_z";

// A texture coordinate divided by its q; a q of 0 or none leaves it as it
// is rather than making it infinite.
double divided(double value, double q)
{
    // With a value of 0.5 and a q of 2 the result is 0.25; with q missing (NaN) or 0 it stays 0.5.
    return std::isnan(q) || q == 0.0 ? value : value / q;
}

double zOrZero(double z)
{
    // A point without a height carries NaN here, and the multipatch gets 0 in its place.
    return std::isnan(z) ? 0.0 : z;
}

// Runs its action when the scope ends: what the walk made is released also
// when an engine call throws a COM error through it.
template <class F>
class Finally {
public:
    // The actions used below capture by reference, so they act on the value a variable holds at
    // scope end, not at construction. They run inside a destructor, which is noexcept, so an
    // action that throws would end the program.
    explicit Finally(F action) : action_(std::move(action)) {}
    ~Finally() { action_(); }
    // A copy would run the action a second time and release the same object twice.
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;

private:
    F action_;
};

}  // namespace

GeodbMultipatchGeometryWriterVisitor::GeodbMultipatchGeometryWriterVisitor(IORXLogFile* log,
                                                                           IORXSession* session,
                                                                           uint32_t hasM, uint32_t hasID,
                                                                           IORXTextureManager* textures)
    : session_(session), tools_(session ? session->getGeometryTools() : nullptr), log_(log), hasM_(hasM),
      hasID_(hasID), material_(kNoMaterial), textures_(textures)
{
    // A failed creation is not reported here; addMaterials checks the list and throws when the
    // first material is needed.
    materials_ = createEsriObject<IGeometryMaterialList>(CLSID_GeometryMaterialList);
}

GeodbMultipatchGeometryWriterVisitor::~GeodbMultipatchGeometryWriterVisitor() = default;

// Logs the text when there is a log and returns 1, so that a caller can report and leave in one
// return statement.
uint32_t GeodbMultipatchGeometryWriterVisitor::failed(const char* text) const
{
    if (log_)
        log_->logMessageString(text, kORXError);
    return 1;
}

// The first successful call builds the multipatch and later calls hand out the same one, so the
// walk has to be finished before the first call. When nothing was collected the result is 0 with
// empty set, and the caller's pointer is left as it was.
uint32_t GeodbMultipatchGeometryWriterVisitor::getMultiPatch(com::Ptr<IMultiPatch>& multipatch, bool& empty)
{
    empty = false;
    if (!multipatch_) {
        if (createMultiPatch(empty))
            return 1;
        if (empty)
            return 0;
    }
    multipatch = multipatch_;
    return 0;
}

// --- Members ---------------------------------------------------------------

int GeodbMultipatchGeometryWriterVisitor::visitDonut(IORXDonut& geometry)
{
    // The outer ring has to come first, since inner rings belong to the outer ring before them.
    // The type is set ahead of each walk because beginPatch copies the current patchType_ for each
    // line visited.
    patchType_ = esriPatchTypeOuterRing;
    if (walk(geometry, &IORXDonut::applyToOuterBoundary))
        return 1;
    patchType_ = esriPatchTypeInnerRing;
    return walk(geometry, &IORXDonut::forEachInnerBoundary);
}

int GeodbMultipatchGeometryWriterVisitor::visitLineOf(const IORXCurve& curve)
{
    // The line made from the curve belongs to this method and is released after the visit, which
    // has copied the coordinates by then. A curve that yields no line counts as a failure.
    IORXLine* line = curve.asLine();
    const Finally release([&] { tools_->releaseGeometry(line); });
    return line ? visitLine(*line) : 1;
}

int GeodbMultipatchGeometryWriterVisitor::visitBoundarySolid(IORXBoundarySolid& geometry)
{
    (void)geometry.prepareMembers();
    if (walk(geometry, &IORXBoundarySolid::forEachOuterSurface))
        return 1;
    return walk(geometry, &IORXBoundarySolid::forEachInnerSurface);
}

int GeodbMultipatchGeometryWriterVisitor::visitEquivalent(IORXGeometry* equivalent)
{
    // Takes over the equivalent geometry it is given: it is released here whether or not the visit
    // succeeds.
    const Finally release([&] { tools_->releaseGeometry(equivalent); });
    return equivalent ? equivalent->acceptGeometryVisitor(*this) : 1;
}

// --- Lines, faces, strips and fans -------------------------------------------

void GeodbMultipatchGeometryWriterVisitor::beginPatch()
{
    // Records where the patch starts before any of its vertices are added, so it must run ahead of
    // the first push to x_ or u_. patchCount_ is raised only once the patch is complete; until
    // then it is one behind patchTypes_, which is how createMultiPatch recognises a patch that was
    // broken off.
    patchFirstPoints_.push_back(static_cast<uint32_t>(x_.size()));
    patchTypes_.push_back(static_cast<uint32_t>(patchType_));
    patchFirstTexturePoints_.push_back(static_cast<uint32_t>(u_.size()));
    if (material_ != kNoMaterial)
        patchMaterials_[patchCount_] = material_;
}

bool GeodbMultipatchGeometryWriterVisitor::lineValues(const IORXLine& line, const char* name,
                                                      std::vector<double>& values) const
{
    // Values count only when there is exactly one per point. A shorter or longer list is treated
    // as absent, which lets callers index it by point without further checks.
    return line.hasVertexValues(name) && line.getVertexValues(name, values) == 0 &&
           values.size() == line.numPoints();
}

int GeodbMultipatchGeometryWriterVisitor::visitLine(IORXLine& geometry)
{
    const unsigned n = geometry.numPoints();
    // An empty line leaves no trace: returning before beginPatch avoids a patch without points.
    if (n == 0)
        return 0;
    const auto first = static_cast<uint32_t>(x_.size());
    beginPatch();
    for (unsigned i = 0; i < n; ++i) {
        const IORXPoint* point = geometry.getPoint(i);
        // Leaving here keeps the patch begun but uncounted, so a later build refuses the whole
        // collection.
        if (!point)
            return 1;
        x_.push_back(point->getX());
        y_.push_back(point->getY());
        z_.push_back(zOrZero(point->getZ()));
    }
    std::vector<double> u, v, q;
    // Texture pairs are added for the whole patch or not at all, and only under a material. A
    // patch without them records the same texture start as the next patch, because u_ does not
    // grow.
    if (material_ != kNoMaterial && lineValues(geometry, kTextureU, u) &&
        lineValues(geometry, kTextureV, v)) {
        const bool perspective = lineValues(geometry, kTextureQ, q);
        for (unsigned i = 0; i < n; ++i) {
            u_.push_back(perspective ? divided(u[i], q[i]) : u[i]);
            v_.push_back(perspective ? divided(v[i], q[i]) : v[i]);
        }
    }
    std::vector<double> nx, ny, nz;
    // Normals are keyed by the vertex's index in the whole multipatch: point 2 of a line whose
    // first vertex is 10 gets key 12. Vertices without a normal have no entry.
    if (lineValues(geometry, kNormalX, nx) && lineValues(geometry, kNormalY, ny) &&
        lineValues(geometry, kNormalZ, nz))
        for (unsigned i = 0; i < n; ++i)
            normals_[first + i] = {nx[i], ny[i], nz[i]};
    ++patchCount_;
    return 0;
}

// The surface readied for writing, or null (a released one) when it is
// missing or not a surface.
IORXSurface* GeodbMultipatchGeometryWriterVisitor::surfaceOf(IORXSurface* resolved)
{
    // The resolved surface is handed over to the conversion, and only its result is released,
    // either here or by the caller. A caller that gets null has nothing left to free.
    IORXGeometry* prepared = tools_->convertGeometry(resolved, kPrepareForWriting);
    if (prepared && prepared->castTo(kORXSurface))
        return static_cast<IORXSurface*>(prepared->castTo(kORXSurface));
    tools_->releaseGeometry(prepared);
    return nullptr;
}

int GeodbMultipatchGeometryWriterVisitor::visitFace(IORXFace& geometry)
{
    (void)tools_->prepareGeometry(geometry, 0);  // the host's preparation; its answer is not used
    (void)geometry.prepare();
    // Set before the area is visited so that an area which is a plain line becomes an outer ring;
    // a donut sets the types for itself.
    patchType_ = esriPatchTypeOuterRing;
    IORXSurface* surface = surfaceOf(tools_->resolveFace(geometry));
    const Finally releaseSurface([&] { tools_->releaseGeometry(surface); });
    if (!surface)
        return 0;
    // The appearance is read from the surface, not the area, and has to be applied before the
    // visit below, where beginPatch picks up the material.
    applyAppearance(*surface);
    auto* face = static_cast<IORXFace*>(surface->castTo(kORXFace));
    if (!face || !face->getArea())
        return 0;
    // Multipatch rings run the other way round from the host's faces.
    IORXGeometry* area = tools_->copyGeometry(*face->getArea());
    const Finally releaseArea([&] { tools_->releaseGeometry(area); });
    if (!area)
        return 0;
    // The reversal is done on a copy because it changes the geometry, and the host's own face has
    // to keep its direction.
    area->reverse();
    return area->acceptGeometryVisitor(*this);
}

template <class Triangles, class Order>
int GeodbMultipatchGeometryWriterVisitor::visitTriangles(Triangles& geometry, esriPatchType type, Order order)
{
    // Common path of strips and fans: the appearance comes from the resolved surface, the points
    // from the geometry itself. The order callback rearranges the points before visitLine copies
    // them, so the vertices and the values attached to them are read in the multipatch's order.
    patchType_ = type;
    (void)tools_->prepareGeometry(geometry, 0);
    (void)geometry.prepare();
    IORXSurface* surface = surfaceOf(tools_->resolveTriangles(geometry));
    const Finally releaseSurface([&] { tools_->releaseGeometry(surface); });
    if (!surface)
        return 0;
    applyAppearance(*surface);
    IORXLine* line = geometry.getPointsAsLine();
    const Finally releaseLine([&] { tools_->releaseGeometry(line); });
    if (!line)
        return 1;
    order(*line);
    return visitLine(*line) == 0 ? 0 : 1;
}

int GeodbMultipatchGeometryWriterVisitor::visitTriangleStrip(IORXTriangleStrip& geometry)
{
    return visitTriangles(geometry, esriPatchTypeTriangleStrip, [&](IORXLine& line) {
        if (geometry.isReversed())
            return;
        // An even strip gets its last point once more, so that reversed it
        // starts with the winding of the original.
        const unsigned n = line.numPoints();
        // Reversing an odd number of points flips the winding of each triangle, but reversing an
        // even number does not. Points 0 1 2 3 therefore become 0 1 2 3 3 and then 3 3 2 1 0,
        // whose first triangle has no area and shifts the others to the flipped winding.
        if (n > 0 && n % 2 == 0) {
            IORXPoint* end = tools_->createPoint();
            // A successful insert passes the point to the line, so the pointer is cleared to keep
            // the release below from freeing a point still in use.
            if (end && line.getEndPoint(*end) == 0 && line.insertPoint(n, end) == 0)
                end = nullptr;
            tools_->releaseGeometry(end);
        }
        line.reverse();
    });
}

int GeodbMultipatchGeometryWriterVisitor::visitTriangleFan(IORXTriangleFan& geometry)
{
    return visitTriangles(geometry, esriPatchTypeTriangleFan, [&](IORXLine& line) {
        if (line.numPoints() <= 1)
            return;
        // The centre stays first; the rim runs the other way.
        IORXPoint* centre = line.removePoint(0);
        // Points C 1 2 3 become C 3 2 1. Reversing with the centre still in place would move it to
        // the end and make point 3 the hub of the fan.
        line.reverse();
        if (centre && line.insertPoint(0, centre) != 0)
            tools_->releaseGeometry(centre);
    });
}

// --- Meshes --------------------------------------------------------------------

int GeodbMultipatchGeometryWriterVisitor::visitMesh(IORXMesh& geometry)
{
    if (!tools_->convertGeometry(&geometry, kPrepareForWriting))
        return 1;
    // Triangle meshes are gathered into few patches, one per appearance; a mesh with other faces
    // is written face by face through visitFace, each giving its own rings.
    if (geometry.verticesPerFace() == kTriangleCorners)
        return visitTriangleMesh(geometry);
    (void)geometry.prepareParts();
    IORXPartIterator* parts = geometry.createPartIterator();
    if (!parts)
        return 1;
    const Finally destroyParts([&] { geometry.destroyPartIterator(parts); });
    for (IORXGeometry* part = parts->next(); part; part = parts->next()) {
        IORXFace* face = tools_->resolveFace(*part);
        const Finally releaseFace([&] { tools_->releaseGeometry(face); });
        if (!face || face->acceptGeometryVisitor(*this))
            return 1;
    }
    return 0;
}

int GeodbMultipatchGeometryWriterVisitor::visitTriangleMesh(IORXMesh& mesh)
{
    (void)mesh.prepareTriangles();
    (void)mesh.prepareParts();
    (void)tools_->prepareGeometry(mesh, 0);
    (void)mesh.prepare();
    // One patch per appearance, faces without one first.
    std::map<int32_t, std::vector<unsigned>> groups;
    // Faces are remembered by their position in iteration order, and the same positions are used
    // to select them again when their group is written.
    IORXMeshFace* face = mesh.createFaceIterator();
    if (!face)
        return 1;
    const Finally destroyFace([&] { mesh.destroyFaceIterator(face); });
    for (unsigned position = 0; face->next(); ++position) {
        int32_t reference = 0;
        groups[face->getAppearanceReference(reference) ? reference : kNoAppearance].push_back(position);
    }
    patchType_ = esriPatchTypeTriangles;
    // The group's reference is put on the mesh itself because applyAppearance reads the appearance
    // of a surface, not of single faces. The mesh is changed by this and keeps the reference of
    // the last group.
    for (const auto& [reference, positions] : groups) {
        if (reference == kNoAppearance)
            (void)mesh.removeAppearanceReference(kORXFrontSide);
        else
            (void)mesh.setAppearanceReference(reference, kORXFrontSide);
        (void)mesh.prepareGroupFirst();
        (void)mesh.prepareGroupSecond();
        // One face with normals or texture indices is enough to switch them on for the whole
        // group; addMeshFace then supplies computed normals or zero pairs for the faces that lack
        // them.
        bool normals = false, textures = false;
        for (unsigned position : positions)
            if (face->select(position)) {
                normals = normals || face->hasNormalIndices();
                textures = textures || face->hasTextureIndices();
            }
        if (const uint32_t status = writeMeshTriangles(mesh, positions, normals, textures))
            return int(status);
    }
    return 0;
}

uint32_t GeodbMultipatchGeometryWriterVisitor::writeMeshTriangles(IORXMesh& mesh,
                                                                  const std::vector<unsigned>& faces,
                                                                  bool normals, bool textures)
{
    // Checked before beginPatch, so a mesh without vertices adds no patch.
    if (!mesh.hasVertices())
        return 0;
    applyAppearance(mesh);
    // Pairs without a material would have no use in the patch, so they are dropped here as
    // visitLine does. This must follow applyAppearance, which sets material_.
    if (material_ == kNoMaterial)
        textures = false;
    beginPatch();
    IORXMeshFace* face = mesh.createFaceIterator();
    if (!face)
        return 1;
    const Finally destroyFace([&] { mesh.destroyFaceIterator(face); });
    for (unsigned position : faces) {
        if (!face->select(position))
            break;
        if (const uint32_t status = addMeshFace(mesh, *face, normals, textures))
            return status;
    }
    ++patchCount_;
    return 0;
}

// One triangle, its corners in the opposite order, with its normals and
// texture coordinates as the group asks.
uint32_t GeodbMultipatchGeometryWriterVisitor::addMeshFace(IORXMesh& mesh, IORXMeshFace& face, bool normals,
                                                           bool textures)
{
    // Vertices are not shared between triangles: each face appends three of its own, so two
    // triangles give six points even along a common edge. Mesh indices 7 8 9 are written as 9 8 7.
    std::vector<uint32_t> corners;
    if (face.vertexIndexCount() != kMeshFaceIndices || face.getVertexIndices(corners) != 1 ||
        corners.size() < kTriangleCorners) {
        logNumberedMessage(log_, kORXError, kMeshFaceNotTriangle);
        return 1;
    }
    const auto first = static_cast<uint32_t>(x_.size());
    std::array<Triple, 3> corner{};
    for (unsigned k = 0; k < kTriangleCorners; ++k) {
        Triple& p = corner[k];
        if (const int status = mesh.getVertex(corners[kTriangleCorners - 1 - k], p[0], p[1], p[2]))
            return uint32_t(status);
        x_.push_back(p[0]);
        y_.push_back(p[1]);
        z_.push_back(zOrZero(p[2]));
    }
    if (normals) {
        std::vector<uint32_t> indices;
        // Normals are read in the same reversed order as the corners, so that each stays with its
        // vertex.
        bool given = face.getNormalIndices(indices) == 1 && indices.size() >= kTriangleCorners;
        std::array<Triple, 3> normal{};
        for (unsigned k = 0; given && k < kTriangleCorners; ++k) {
            Triple& n = normal[k];
            given = mesh.getNormal(indices[kTriangleCorners - 1 - k], n[0], n[1], n[2]) == 0 &&
                    !std::isnan(normal[0][0]);
        }
        // All three corners then share the face's own normal. For mesh corners (0,0,0), (1,0,0),
        // (0,1,0) the cross product is (0,0,1); since corner holds them reversed, the first mesh
        // corner is corner[2]. A triangle without area gets a zero normal instead of a division by
        // zero.
        if (!given) {
            // (B - A) x (C - B) over the corners in the mesh's order.
            const Triple& a = corner[2];
            const Triple& b = corner[1];
            const Triple& c = corner[0];
            const Triple ab{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const Triple bc{c[0] - b[0], c[1] - b[1], c[2] - b[2]};
            Triple cross{ab[1] * bc[2] - ab[2] * bc[1], ab[2] * bc[0] - ab[0] * bc[2],
                         ab[0] * bc[1] - ab[1] * bc[0]};
            const double length = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
            for (double& component : cross)
                component = length > 0.0 ? component / length : 0.0;
            normal = {cross, cross, cross};
        }
        for (unsigned k = 0; k < kTriangleCorners; ++k)
            normals_[first + k] = normal[k];
    }
    if (textures) {
        std::vector<uint32_t> indices;
        // Starts as zero pairs, and three pairs are pushed below whatever the face provides.
        // Skipping a face would shift the coordinates of the triangles after it in the patch.
        std::array<std::array<double, 2>, 3> st{};
        if (face.getTextureIndices(indices) == 1 && indices.size() >= kTriangleCorners) {
            for (unsigned k = 0; k < kTriangleCorners; ++k) {
                double u = 0, v = 0, w = 0, q = 0;
                if (const int status =
                        mesh.getTextureCoordinate(indices[kTriangleCorners - 1 - k], u, v, w, q))
                    return uint32_t(status);
                if (k == 0 && std::isnan(u))
                    break;  // the face takes zero pairs
                st[k] = {divided(u, q), divided(v, q)};
            }
            if (std::isnan(st[0][0]))
                st = {};
        }
        for (const auto& pair : st) {
            u_.push_back(pair[0]);
            v_.push_back(pair[1]);
        }
    }
    return 0;
}

// --- Appearances and materials -------------------------------------------------

void GeodbMultipatchGeometryWriterVisitor::applyAppearance(const IORXSurface& surface)
{
    int32_t reference = 0;
    if (!surface.getAppearanceReference(reference, kORXFrontSide))
        return;  // the material of the surface before stays
    if (reference == 0) {
        material_ = kNoMaterial;
        return;
    }
    // A material is made once per reference and shared by later surfaces. An appearance whose
    // texture is unknown is cached too, as "no material", so it is not tried again; one whose
    // material failed is not cached and is tried and warned about on each use.
    if (auto known = appearanceMaterials_.find(reference); known != appearanceMaterials_.end()) {
        material_ = known->second;
        return;
    }
    uint32_t index = kNoMaterial;
    if (addMaterials(reference, index) == 0) {
        appearanceMaterials_[reference] = index;
        material_ = index;
        return;
    }
    material_ = kNoMaterial;
    logNumberedMessage(log_, kORXWarning, kMaterialNotMade, std::to_string(reference));
}

uint32_t GeodbMultipatchGeometryWriterVisitor::addMaterials(int32_t reference, uint32_t& index)
{
    index = kNoMaterial;
    com::Ptr<IGeometryMaterial> material = createEsriObject<IGeometryMaterial>(CLSID_GeometryMaterial);
    if (!material || !materials_)
        throw com::ComError(E_POINTER);
    IORXResources* resources = session_ ? session_->getResources() : nullptr;
    IORXAppearance* appearance = resources ? resources->getAppearance(reference) : nullptr;
    if (!appearance) {
        logNumberedMessage(log_, kORXWarning, kAppearanceMissing);
        return 1;
    }
    const Finally release([&] { tools_->releaseAppearance(appearance); });
    bool usable = false;
    uint32_t status = addTexture(*appearance, *material, usable);
    // An unusable texture returns 0 with index still at kNoMaterial: the surface is written
    // without a material and this does not count as an error.
    if (status || !usable)
        return status;
    double red = 1, green = 1, blue = 1, alpha = 1;
    int32_t texture = 0;
    // The diffuse colour is set only for an appearance without a texture.
    if (!appearance->getTextureReference(texture) && appearance->getDiffuseColor(red, green, blue) &&
        FAILED(material->SetColor(red, green, blue)))
        status = failed("Error occurred during IGeometryMaterial::SetColor()");
    // Opacity is turned into transparency: an alpha of 0.75 gives 0.25.
    if (!status && appearance->getAlpha(alpha) && FAILED(material->put_Transparency(1.0 - alpha)))
        status = failed("Error occurred during IGeometryMaterial::put_Transparency()");
    if (status)
        return status;
    // The count before adding is the index the new material receives: with two materials in the
    // list, the new one is at index 2.
    LONG count = 0;
    if (FAILED(materials_->get_Count(&count)))
        return failed("Error occurred during IGeometryMaterialList::get_Count()");
    if (FAILED(materials_->AddMaterial(material)))
        return failed("Error occurred during IGeometryMaterialList::AddMaterial()");
    index = static_cast<uint32_t>(count);
    return 0;
}

// The texture image of a textured appearance.  `usable` is false when the
// resources do not know the texture: the appearance then makes no
// material.
uint32_t GeodbMultipatchGeometryWriterVisitor::addTexture(IORXAppearance& appearance,
                                                          IGeometryMaterial& material, bool& usable)
{
    usable = true;
    int32_t textureReference = 0;
    if (!appearance.getTextureReference(textureReference))
        return 0;
    IORXResources* resources = session_->getResources();
    IORXTexture* texture = resources->getTexture(textureReference);
    if (!texture) {
        logNumberedMessage(log_, kORXWarning, kTextureMissing);
        usable = false;
        return 0;
    }
    const Finally release([&] { tools_->releaseTexture(texture); });
    int32_t rasterReference = 0;
    uint32_t status = 0;
    // Without a raster reference or a texture manager the material stays usable but gets no image.
    if (texture->getRasterReference(rasterReference) && textures_) {
        ORXObsoleteStringImp hint, file, directory;
        if (textures_->getTextureFile(hint, static_cast<uint32_t>(rasterReference), file, false) != 0) {
            status = 1;
        } else {
            textures_->getDirectory(directory);
            const std::string path = directory.str() + "/" + file.str();
            // Remembered for deletion after the build. The material is given only the path, so the
            // file has to remain until the engine has made the multipatch.
            textureFiles_.push_back(path);
            const std::u16string wide(
                wyn::ex::UString::lossyFrom(path, wyn::ex::Encoding::FileNames).utf16());
            if (FAILED(material.put_TextureImage(com::Bstr(wide).get())))
                status = failed("Error occurred during IGeometryMaterial::put_TextureImage()");
        }
    }
    return status;
}

// --- Building ------------------------------------------------------------------

uint32_t GeodbMultipatchGeometryWriterVisitor::createMultiPatch(bool& empty)
{
    empty = false;
    // The two differ when a visit failed between beginPatch and the end of its patch; the arrays
    // then hold part of a patch and must not be built.
    if (patchCount_ != patchTypes_.size()) {
        logNumberedMessage(log_, kORXError, kUnexpectedObject);
        return 1;
    }
    if (patchCount_ == 0 || x_.empty()) {
        logNumberedMessage(log_, kORXWarning, kNothingToWriteAsMultipatch);
        empty = true;
        return 0;
    }
    creator_ = createEsriObject<IGeneralMultiPatchCreator>(CLSID_GeneralMultiPatchCreator);
    if (!creator_)
        throw com::ComError(E_POINTER);
    if (fillCreator(*creator_))
        return 1;
    com::Ptr<IMultiPatch> made;
    if (FAILED(creator_->CreateMultiPatch(&made))) {
        // The engine's reason names a texture image it could not read.
        const std::string reason = getComErrorText(creator_, IID_IGeneralMultiPatchCreator);
        return failed(("Error occurred during IGeneralMultiPatchCreator::CreateMultiPatch()" +
                       (reason.empty() ? std::string() : ": " + reason))
                          .c_str());
    }
    multipatch_ = made;
    if (FAILED(creator_->ClearResources()))
        return failed("Error occurred during IGeneralMultiPatchCreator::ClearResources()");
    // Comes after CreateMultiPatch has succeeded, because the engine reads the images during that
    // call.
    deleteTextureFiles();
    return 0;
}

uint32_t GeodbMultipatchGeometryWriterVisitor::fillCreator(IGeneralMultiPatchCreator& creator)
{
    const auto points = static_cast<LONG>(x_.size());
    const auto texturePoints = static_cast<LONG>(u_.size());
    auto flag = [](bool on) { return on ? VARIANT_TRUE : VARIANT_FALSE; };
    // The array sizes are declared up front, before anything is filled in. A single vertex normal
    // makes the whole multipatch one with normals.
    if (FAILED(creator.Init(points, static_cast<LONG>(patchCount_), flag(hasM_ == 1), flag(hasID_ == 1),
                            flag(!normals_.empty()), texturePoints, materials_)))
        return failed("Error occurred during IGeneralMultiPatchCreator::Init()");
    for (uint32_t i = 0; i < patchCount_; ++i)
        if (FAILED(creator.SetPatchType(LONG(i), static_cast<esriPatchType>(patchTypes_[i]))))
            return failed("Error occurred during IGeneralMultiPatchCreator::SetPatchType()");
    // Patches without a material are not in this map and are left as Init made them.
    for (const auto& [patch, material] : patchMaterials_)
        if (FAILED(creator.SetMaterialIndex(LONG(patch), LONG(material))))
            return failed("Error occurred during IGeneralMultiPatchCreator::SetMaterialIndex()");
    for (uint32_t i = 0; i < patchCount_; ++i)
        if (FAILED(creator.SetPatchPointIndex(LONG(i), LONG(patchFirstPoints_[i]))))
            return failed("Error occurred during IGeneralMultiPatchCreator::SetPatchPointIndex()");
    // Texture points are numbered apart from vertices. If patch 0 has five points without texture
    // and patch 1 four with it, patch 1 starts at point 5 but at texture point 0.
    for (uint32_t i = 0; i < patchCount_; ++i)
        if (FAILED(creator.SetPatchTexturePointIndex(LONG(i), LONG(patchFirstTexturePoints_[i]))))
            return failed("Error occurred during IGeneralMultiPatchCreator::SetPatchTexturePointIndex()");
    for (LONG j = 0; j < points; ++j) {
        WKSPointZ xyz{x_[j], y_[j], z_[j]};
        if (FAILED(creator.SetWKSPointZ(j, &xyz)))
            return failed("Error occurred during IGeneralMultiPatchCreator::SetWKSPointZ()");
        // Here j counts texture points, which need not belong to vertex j. One loop covers both
        // because each patch adds at most one pair per point, so u_ is never longer than x_.
        if (j < texturePoints) {
            // A collected v of 0.25 is stored as 0.75.
            WKSPoint st{u_[j], 1.0 - v_[j]};  // the multipatch's vertical texture axis runs the other way
            if (FAILED(creator.SetTextureWKSPoint(j, &st)))
                return failed("IGeneralMultiPatchCreator::SetTextureWKSPoint()");
        }
        auto normal = normals_.find(uint32_t(j));
        if (normal == normals_.end())
            continue;
        com::Ptr<IVector3D> vector = createEsriObject<IVector3D>(CLSID_Vector3D);
        if (!vector)
            throw com::ComError(E_POINTER);
        if (FAILED(vector->SetComponents(normal->second[0], normal->second[1], normal->second[2])))
            return failed("Error occurred during IVector3D::SetComponents()");
        if (FAILED(creator.SetNormal(j, vector)))
            return failed("Error occurred during IGeneralMultiPatchCreator::SetNormal()");
    }
    return 0;
}

void GeodbMultipatchGeometryWriterVisitor::deleteTextureFiles()
{
    for (const std::string& file : textureFiles_)
        (void)std::remove(file.c_str());  // the multipatch holds the pixels now
    // Emptied so that a second call does not try to remove the same files again.
    textureFiles_.clear();
}
