/*
 * Turns an engine multipatch into a host multi-surface, patch by patch. setSourceGeometry has to
 * come first: it fetches the description interface, without which the readers throw, and the
 * session in which appearances and textures are registered. Strips, fans, rings and triangle lists
 * each become a surface of their own, while an inner ring is cut into the surface appended last,
 * so the patch order matters. Materials become appearances, remembered by material index so that
 * patches can share them. A failing patch ends the read and releases the surfaces gathered so far,
 * but a failing texture only leaves its material untextured.
 */
#include "geometry/geodbmultipatchgeometry.h"

#include "geometry/geodbtexturepopulator.h"

#include "core/geodbmessages.h"
#include "core/status.h"
#include "core/geodbutilitycenter.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/readersettings.h"
#include "coercion/interleavedbandcachepopulator.h"

#include "arcobjects/geometryfactory.h"

#include "com/apartment.h"
#include "com/comerror.h"

#include "orx/iorxfeature.h"
#include "orx/iorxgeometryall.h"
#include "orx/iorxgeometrytools.h"
#include "orx/iorxraster.h"
#include "orx/iorxrastertools.h"
#include "orx/iorxsession.h"
#include "orx/orxpluginutil.h"

#include <array>

namespace {

constexpr const char* kTextureReadFailed = "Error occurred while reading Multipatch texture.";
constexpr int kFrontSide = 1;
constexpr int kFaceFromLine = 1;
constexpr int kFaceWithDonut = 2;
constexpr uint32_t kTextureBandKind = 2;
constexpr uint32_t kMaxTextureBytesPerPixel = 4;

// Patch kinds of the multipatch description.
enum class PatchKind : int32_t {
    // readPatch casts the engine's esriPatchType straight to these values, so the numbers have to
    // stay equal to the engine's.
    TriangleStrip = 0,
    TriangleFan = 1,
    OuterRing = 2,
    InnerRing = 3,
    FirstRing = 4,
    Ring = 5,
    Triangles = 6,
};

// A failing description call: its located line, status 1.
#define MULTIPATCH_CALL(call, expression)                                                                    \
    do {                                                                                                     \
        const HRESULT hr_ = (expression);                                                                    \
        if (FAILED(hr_)) {                                                                                   \
            GEODB_LOG_COM_ERROR(log_, "IGeneralMultiPatchInfo::" call "()", hr_);                            \
            return 1;                                                                                        \
        }                                                                                                    \
    } while (0)

// A macro because __FILE__ and __LINE__ must name the place of the failure, which a function would
// replace by its own. It also returns 1 from the method that uses it, so anything still owned
// there must be released before it.
#define TEXTURE_FAILURE()                                                                                    \
    do {                                                                                                     \
        logErrorWithLocation(log_, kTextureReadFailed, __FILE__, __LINE__);                                  \
        return 1;                                                                                            \
    } while (0)

template <class Part>
void setVertexValues(Part& part, const std::vector<double>& values, const char* name, unsigned count)
{
    (void)part.setNamedVertexValues(name, values.data(), count);  // the host keeps what it can
}

// Texture coordinates when there are any, then the normals.
template <class Part, class Vertices>
void putVertexValues(Part& part, const Vertices& v)
{
    // The texture arrays are filled only when the patch had one texture vertex for each vertex;
    // the normals are there for any patch with vertices.
    if (v.textured()) {
        setVertexValues(part, v.s, "orx_texture_coordinate_u", v.count);
        setVertexValues(part, v.v, "orx_texture_coordinate_v", v.count);
    }
    setVertexValues(part, v.nx, "orx_vertex_normal_x", v.count);
    setVertexValues(part, v.ny, "orx_vertex_normal_y", v.count);
    setVertexValues(part, v.nz, "orx_vertex_normal_z", v.count);
}

// Band interpretations by bytes per pixel: grey (and alpha), RGB (and alpha).
std::vector<ORX_Interpretation> textureBands(uint32_t bytesPerPixel)
{
    using I = ORX_Interpretation;
    if (bytesPerPixel == 1)
        return {I::GRAY8};
    if (bytesPerPixel == 2)
        return {I::GRAY8, I::ALPHA8};
    if (bytesPerPixel == 3)
        return {I::RED8, I::GREEN8, I::BLUE8};
    // Any other count ends up here as four bands, so the caller has to limit the range first, as
    // readMaterialTexture does with 1 to 4.
    return {I::RED8, I::GREEN8, I::BLUE8, I::ALPHA8};
}

}  // namespace

GeodbMultipatchGeometry::GeodbMultipatchGeometry(IORXLogFile* log, const GeodbReaderSettings* settings)
    : log_(log), readerSettings_(settings)
{
}

GeodbMultipatchGeometry::~GeodbMultipatchGeometry() = default;

uint32_t GeodbMultipatchGeometry::unexpected() const
{
    return logNumberedMessage(log_, kORXError, kUnexpectedObject);
}

uint32_t GeodbMultipatchGeometry::setSourceGeometry(com::Ptr<IGeometry> shape)
{
    source_ = std::move(shape);
    // Dropped before the query, so that a shape which is no multipatch cannot leave the previous
    // shape's description in use.
    info_ = nullptr;
    if (source_) {
        IGeneralMultiPatchInfo* info = nullptr;
        const HRESULT hr =
            source_->QueryInterface(IID_IGeneralMultiPatchInfo, reinterpret_cast<void**>(&info));
        // E_NOINTERFACE only says that the shape is no multipatch, which is answered with status 1
        // below. Any other failure is a real COM error and throws.
        if (FAILED(hr) && hr != E_NOINTERFACE)
            throw com::ComError(hr);
        // QueryInterface has already counted this reference, so it is attached without another
        // AddRef.
        info_.Attach(info);
    }
    if (!info_)
        return 1;
    return failedAsOne(getUtilityService(log_, session_));
}

bool GeodbMultipatchGeometry::isEmpty()
{
    if (!info_)
        throw com::ComError(E_POINTER);
    LONG count = 0;
    // A count that cannot be read is taken as zero, so such a shape passes for empty instead of
    // raising an error.
    if (FAILED(info_->get_PatchCount(&count)))
        count = 0;
    return count < 1;
}

uint32_t GeodbMultipatchGeometry::readGeometry(IORXGeometry*& geometry, GeodbNameValueList&)
{
    if (!info_)
        throw com::ComError(E_POINTER);
    // Stays null until every patch has been read, so a failing read leaves the caller nothing to
    // release. A multipatch of zero patches still succeeds and gives an empty multi-surface.
    geometry = nullptr;
    LONG count = 0;
    MULTIPATCH_CALL("get_PatchCount", info_->get_PatchCount(&count));
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    IORXMultiSurface* surfaces = tools->createMultiSurface();
    if (!surfaces)
        return unexpected();
    for (LONG patch = 0; patch < count; ++patch) {
        if (const uint32_t status = readPatch(patch, *surfaces)) {
            tools->releaseGeometry(surfaces);
            return status;
        }
    }
    geometry = surfaces;
    done_ = 1;
    return 0;
}

uint32_t GeodbMultipatchGeometry::readGeometryIntoFeature(IORXFeature& feature)
{
    IORXGeometry* geometry = nullptr;
    GeodbNameValueList pairs;
    // On failure the feature is left as it was: geometry and type attribute are set only after a
    // complete read.
    if (readGeometry(geometry, pairs))
        return 1;
    feature.setGeometry(geometry);
    feature.setAttribute("geodb_type", "geodb_multipatch");
    return 0;
}

uint32_t GeodbMultipatchGeometry::readPatch(LONG patch, IORXMultiSurface& surfaces)
{
    // No patch kind has the value -1, so a type the call did not fill in ends in the default
    // branch.
    esriPatchType type = esriPatchType(-1);
    MULTIPATCH_CALL("get_PatchType", info_->get_PatchType(patch, &type));
    IORXSurface* part = nullptr;
    uint32_t status = 0;
    switch (static_cast<PatchKind>(type)) {
    case PatchKind::TriangleStrip: status = readTriangleSurfacePatch(patch, true, part); break;
    case PatchKind::TriangleFan: status = readTriangleSurfacePatch(patch, false, part); break;
    case PatchKind::OuterRing:
    case PatchKind::FirstRing:
    case PatchKind::Ring: status = readRingPatch(patch, part); break;
    // An inner ring returns at once because it yields no part to append: it changes the last
    // surface already in the collection.
    case PatchKind::InnerRing: return readInnerRingPatch(patch, surfaces);
    case PatchKind::Triangles: status = readTrianglesPatch(patch, part); break;
    default: return 1;
    }
    if (status)
        return status;
    // The collection owns the part once it answers 0. A refused part is still ours and has to be
    // released.
    if (surfaces.appendPart(part) != 0) {
        ORXPluginStatics::geometryTools()->releaseGeometry(part);
        return unexpected();
    }
    return 0;
}

uint32_t GeodbMultipatchGeometry::readPatchVertices(LONG patch, PatchVertices& v)
{
    LONG count = 0;
    LONG textureCount = 0;
    MULTIPATCH_CALL("get_PatchVertexCount", info_->get_PatchVertexCount(patch, &count));
    MULTIPATCH_CALL("get_PatchTextureVertexCount", info_->get_PatchTextureVertexCount(patch, &textureCount));
    // A patch without vertices succeeds and leaves v untouched.
    if (count <= 0)
        return 0;
    // Texture vertices are paired with vertices by index, so a negative or differing count makes
    // them unusable. With 4 vertices and 3 texture vertices the patch is read as untextured after
    // a warning, and the read goes on.
    if (textureCount < 0) {
        logNumberedMessage(log_, kORXWarning, kTextureVertexCountNegative, int64ToString(textureCount),
                           int64ToString(patch));
        textureCount = 0;
    } else if (textureCount != 0 && textureCount != count) {
        logNumberedMessage(log_, kORXWarning, kTextureVertexCountMismatch, int64ToString(textureCount),
                           int64ToString(count), int64ToString(patch));
        textureCount = 0;
    }
    v.count = static_cast<unsigned>(count);
    // Sized before the loop, because the vertices and readNormal write by index and do not grow
    // the arrays.
    for (auto* a : {&v.x, &v.y, &v.z, &v.nx, &v.ny, &v.nz})
        a->assign(v.count, 0.0);
    for (LONG j = 0; j < count; ++j) {
        WKSPointZ point{};
        MULTIPATCH_CALL("get_PatchVertex", info_->get_PatchVertex(patch, j, &point));
        v.x[j] = point.X;
        v.y[j] = point.Y;
        v.z[j] = point.Z;
        if (readNormal(patch, j, v))
            return 1;
    }
    if (textureCount == 0)
        return 0;
    // Allocated only now, so an untextured patch keeps both arrays as they came.
    v.s.assign(v.count, 0.0);
    v.v.assign(v.count, 0.0);
    for (LONG j = 0; j < textureCount; ++j) {
        WKSPoint st{};
        MULTIPATCH_CALL("get_PatchTextureVertex", info_->get_PatchTextureVertex(patch, j, &st));
        v.s[j] = st.X;
        // A coordinate of 0.25 becomes 0.75, while 0 and 1 change places.
        v.v[j] = 1.0 - st.Y;  // the host's vertical texture axis runs the other way
    }
    return 0;
}

uint32_t GeodbMultipatchGeometry::readNormal(LONG patch, LONG vertex, PatchVertices& v)
{
    IUnknown* object = nullptr;
    if (FAILED(CoCreateInstance(CLSID_Vector3D, nullptr, CLSCTX_ALL, IUnknown::iid,
                                reinterpret_cast<void**>(&object))) ||
        !object)
        return unexpected();
    // Takes over the created reference without counting it again, so each return below releases
    // the object.
    com::Ptr<IUnknown> owner;
    owner.Attach(object);
    (void)OleRun(object);  // every engine object runs once made
    com::Ptr<IVector3D> normal(owner);
    if (!normal)
        return unexpected();
    // The call fills a vector object that already exists instead of returning one, which is why an
    // object is created first for each vertex.
    MULTIPATCH_CALL("QueryPatchNormal", info_->QueryPatchNormal(patch, vertex, normal));
    double x = 0.0, y = 0.0, z = 0.0;
    (void)normal->QueryComponents(&x, &y, &z);  // the vector answers its components always
    v.nx[vertex] = x;
    v.ny[vertex] = y;
    v.nz[vertex] = z;
    return 0;
}

uint32_t GeodbMultipatchGeometry::readRingPatch(LONG patch, IORXSurface*& face)
{
    PatchVertices v;
    if (const uint32_t status = readPatchVertices(patch, v))
        return status;
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    IORXLine* line = tools->createLineFromArrays(v.count, v.x.data(), v.y.data(), v.z.data());
    if (!line)
        return unexpected();
    putVertexValues(*line, v);
    IORXFace* made = tools->createFaceFromCurve(line, kFaceFromLine);
    if (!made) {
        // No face was made, so the line is still ours. A made face keeps it, and the line is not
        // released separately.
        tools->releaseGeometry(line);
        return unexpected();
    }
    face = made;
    // finishPart releases the face when it fails, so face may then point to a released object.
    // Callers have to check the status before they touch it.
    return finishPart(patch, *made);
}

uint32_t GeodbMultipatchGeometry::readTriangleSurfacePatch(LONG patch, bool strip, IORXSurface*& surface)
{
    PatchVertices v;
    if (const uint32_t status = readPatchVertices(patch, v))
        return status;
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    // Generic because strips and fans are different host types that need the same steps. As with
    // rings, surface is valid only when the status is 0.
    const auto finish = [&](auto* made) {
        if (!made)
            return unexpected();
        putVertexValues(*made, v);
        surface = made;
        return finishPart(patch, *made);
    };
    // In a strip each vertex from the third on forms a triangle with the two before it; in a fan,
    // with the first vertex and the one before it. Either way 5 vertices give 3 triangles.
    if (strip)
        return finish(tools->createTriangleStripFromArrays(v.count, v.x.data(), v.y.data(), v.z.data()));
    return finish(tools->createTriangleFanFromArrays(v.count, v.x.data(), v.y.data(), v.z.data()));
}

// The part's appearance on its front side, then the host's finishing step.
// A failure releases the part.
uint32_t GeodbMultipatchGeometry::finishPart(LONG patch, IORXSurface& surface)
{
    int32_t reference = 0;
    uint32_t status = appearanceOfPatch(patch, reference);
    // Reference 0 means that the patch has no material, and the surface is then left without an
    // appearance.
    if (!status && reference != 0 && surface.setAppearanceReference(reference, kFrontSide) != 0)
        status = unexpected();
    if (!status)
        (void)ORXPluginStatics::geometryTools()->finishSurfacePart(surface);  // the host's own business
    if (status)
        ORXPluginStatics::geometryTools()->releaseGeometry(&surface);
    return status;
}

uint32_t GeodbMultipatchGeometry::readInnerRingPatch(LONG patch, IORXMultiSurface& surfaces)
{
    // A hole needs a surface to be cut into, so an inner ring cannot be the first patch.
    if (surfaces.partCount() == 0)
        return unexpected();
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    IORXSurface* ring = nullptr;
    if (const uint32_t status = readRingPatch(patch, ring))
        return status;
    // The ring is read as a complete face only to get its area. Taking the area out first lets the
    // face be released, along with the appearance it was given, while the area lives on as the
    // hole.
    IORXArea* hole = static_cast<IORXFace*>(ring->castTo(kORXFace))->takeArea();
    tools->releaseGeometry(ring);
    if (!hole || !hole->isKind(kORXSimpleArea)) {
        tools->releaseGeometry(hole);
        return unexpected();
    }
    // The last surface is taken out of the collection, given the hole and appended again, so it
    // keeps its place as the last one. A surface that does not cast to a face ends in the error
    // branch.
    IORXSurface* last = surfaces.removeLastPart();
    auto* face = last ? static_cast<IORXFace*>(last->castTo(kORXFace)) : nullptr;
    IORXArea* area = face ? face->takeArea() : nullptr;
    IORXDonut* donut = nullptr;
    // The area is already a donut if an earlier inner ring was cut into this face. For an outer
    // ring followed by two inner ones, the first inner ring turns the simple area into a donut and
    // the second adds its hole to that same donut.
    if (area && area->isKind(kORXDonut))
        donut = static_cast<IORXDonut*>(area->castTo(kORXDonut));
    else if (area && area->isKind(kORXSimpleArea))
        donut = tools->createDonutFromArea(area);
    // At this point area, hole and last surface are all detached from any owner, so each is
    // released here.
    if (!donut) {
        tools->releaseGeometry(area);
        tools->releaseGeometry(hole);
        if (last)
            tools->releaseGeometry(last);
        return unexpected();
    }
    // A refused hole is dropped, and the face goes back without it.
    if (donut->addInnerBoundary(hole) != 0)
        tools->releaseGeometry(hole);
    // The order matters: the face gets its new area before the collection takes it back, and if
    // either step is refused the face is still ours to release.
    if (face->setArea(donut, kFaceWithDonut) != 0 || surfaces.appendPart(face) != 0) {
        tools->releaseGeometry(last);
        return unexpected();
    }
    return 0;
}

uint32_t GeodbMultipatchGeometry::readTrianglesPatch(LONG patch, IORXSurface*& surface)
{
    PatchVertices v;
    if (const uint32_t status = readPatchVertices(patch, v))
        return status;
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    IORXMesh* mesh = tools->createMesh();
    if (!mesh)
        return unexpected();
    (void)mesh->addVertices(v.count, v.x.data(), v.y.data(), v.z.data());  // counts of one patch always agree
    (void)mesh->addVertexNormals(v.count, v.nx.data(), v.ny.data(), v.nz.data());
    if (v.textured())
        (void)mesh->addTextureCoordinates(v.count, v.s.data(), v.v.data(), nullptr, nullptr);
    int32_t reference = 0;
    // Looked up before the loop because addFace takes the appearance for each triangle. The mesh
    // is not yet in surface, so every failure from here on releases it directly.
    if (const uint32_t status = appearanceOfPatch(patch, reference)) {
        tools->releaseGeometry(mesh);
        return status;
    }
    // Each three consecutive vertices form one triangle, with no vertex shared. The integer
    // division ignores a remainder: 7 vertices give 2 triangles and the last vertex is in none.
    for (uint32_t k = 0; k < v.count / 3; ++k) {
        // The first corner is repeated to close the outline, so k = 1 gives 3, 4, 5, 3.
        const std::array<uint32_t, 4> corners{3 * k, 3 * k + 1, 3 * k + 2, 3 * k};
        // One index array serves positions, normals and texture coordinates, because all three
        // were added in the same vertex order. Changing the order of one would need index lists of
        // its own.
        if (mesh->addFace(corners.data(), 4, corners.data(), v.textured() ? corners.data() : nullptr,
                          reference) != 0) {
            tools->releaseGeometry(mesh);
            return unexpected();
        }
    }
    (void)tools->finishSurfacePart(*mesh);  // the host's own business
    (void)mesh->finishMesh();
    surface = mesh;
    return 0;
}

uint32_t GeodbMultipatchGeometry::appearanceOfPatch(LONG patch, int32_t& reference)
{
    LONG material = -1;
    MULTIPATCH_CALL("get_PatchMaterialIndex", info_->get_PatchMaterialIndex(patch, &material));
    reference = 0;
    // A material index of -1 means no material and gives reference 0, which finishPart takes as no
    // appearance.
    if (material == -1)
        return 0;
    // A material that several patches use is registered once; later patches get the stored
    // reference.
    if (auto found = appearances_.find(material); found != appearances_.end()) {
        reference = found->second;
        return 0;
    }
    return appearanceForMaterial(material, reference);
}

uint32_t GeodbMultipatchGeometry::appearanceForMaterial(LONG material, int32_t& reference)
{
    VARIANT_BOOL textured = VARIANT_FALSE;
    MULTIPATCH_CALL("get_IsMaterialTextured", info_->get_IsMaterialTextured(material, &textured));
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    IORXAppearance* appearance = tools->createAppearance();
    if (!appearance)
        return unexpected();
    // The appearance is ours until the session's resources accept it, so every failure after this
    // point has to go through here to release it.
    auto fail = [&](uint32_t status) {
        tools->releaseAppearance(appearance);
        return status;
    };
    if (textured == VARIANT_TRUE) {
        int32_t texture = 0;
        // A texture that cannot be read has been logged already and is not fatal: the appearance
        // goes on with colour and transparency alone. Note that setTextureReference is taken as
        // successful when it answers 1, not 0.
        if (readMaterialTexture(material, texture) == 0 && appearance->setTextureReference(texture) != 1)
            return fail(unexpected());
    }
    LONG colour = 0;
    LONG percent = 0;
    // Tested by hand because MULTIPATCH_CALL would return straight away and leave the appearance
    // unreleased. The colour holds red in its lowest byte, then green, then blue: 0x0080FF gives
    // red 255 / 255 = 1.0, green 128 / 255, about 0.5, and blue 0.
    HRESULT hr = info_->get_MaterialColor(material, &colour);
    if (FAILED(hr)) {
        GEODB_LOG_COM_ERROR(log_, "IGeneralMultiPatchInfo::get_MaterialColor()", hr);
        return fail(1);
    }
    (void)appearance->setDiffuseColor((colour & 255) / 255.0, ((colour >> 8) & 255) / 255.0,
                                      ((colour >> 16) & 255) / 255.0);  // any colour is accepted
    // Transparency is the opposite of alpha: 25 percent gives an alpha of 0.75.
    hr = info_->get_MaterialTransparencyPercent(material, &percent);
    if (FAILED(hr)) {
        GEODB_LOG_COM_ERROR(log_, "IGeneralMultiPatchInfo::get_MaterialTransparencyPercent()", hr);
        return fail(1);
    }
    (void)appearance->setAlpha(1.0 - percent / 100.0);
    IORXResources* resources = session_ ? session_->getResources() : nullptr;
    if (!resources || resources->addAppearance(appearance, reference) != 0)
        return fail(unexpected());
    // Stored only after the resources took the appearance, so a lookup finds no reference that was
    // refused.
    appearances_[material] = reference;
    return 0;
}

uint32_t GeodbMultipatchGeometry::readMaterialTexture(LONG material, int32_t& reference)
{
    LONG rows = 0, columns = 0, bytes = 0;
    MULTIPATCH_CALL("get_MaterialTextureRowCount", info_->get_MaterialTextureRowCount(material, &rows));
    MULTIPATCH_CALL("get_MaterialTextureColumnCount",
                    info_->get_MaterialTextureColumnCount(material, &columns));
    MULTIPATCH_CALL("get_MaterialTextureBytesPerPixel",
                    info_->get_MaterialTextureBytesPerPixel(material, &bytes));
    // Only 1 to 4 bytes per pixel have band meanings; others stay untextured.
    if (rows <= 0 || columns <= 0 || bytes < 1 || bytes > LONG(kMaxTextureBytesPerPixel))
        TEXTURE_FAILURE();
    IORXRasterTools* factory = session_->getRasterTools();
    IORXResources* resources = session_->getResources();
    if (!factory || !resources)
        TEXTURE_FAILURE();
    IORXRaster* raster = factory->createRaster(
        factory->createRasterProperties(uint32_t(rows), uint32_t(columns), 1.0, 1.0, 0.5, 0.5, 0, 0, 0, 0));
    if (!raster)
        TEXTURE_FAILURE();
    std::vector<IORXRasterBandProperties*> bands;
    std::vector<IORXTile*> nodata;
    // Each band gets its own null nodata entry, which keeps both lists the same length: 3 bytes
    // per pixel give 3 bands and 3 null entries.
    for (ORX_Interpretation interpretation : textureBands(uint32_t(bytes))) {
        bands.push_back(factory->createBandProperties("", interpretation, kTextureBandKind, uint32_t(rows),
                                                      uint32_t(columns)));
        nodata.push_back(nullptr);
    }
    // The last argument is true only when settings were given and they turn texture caching off;
    // without settings it is false.
    IORXRasterInterleavedTilePopulator* populator =
        new GeodbTexturePopulator(log_, info_, uint32_t(material), uint32_t(bytes),
                                  readerSettings_ && !readerSettings_->cacheMultipatchTextures);
    int32_t rasterReference = 0;
    // The raster is registered only after its populators are in place. If either step fails, it is
    // still ours and is destroyed.
    if (createBandCachePopulators(*raster, populator, bands, nodata, kPixelInterleavedLayout, *factory) ||
        resources->addRaster(raster, rasterReference) != 0) {
        factory->destroyRaster(raster);
        TEXTURE_FAILURE();
    }
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    // The raster now belongs to the resources, so the failures below leave it alone and release at
    // most the texture.
    IORXTexture* texture = tools->createTexture();
    if (!texture) {
        GEODB_LOG_NULL_POINTER(log_);
        return 1;
    }
    // The two calls report success differently: setRasterReference with 1, addTexture with 0.
    if (texture->setRasterReference(rasterReference) != 1 || resources->addTexture(texture, reference) != 0) {
        tools->releaseTexture(texture);
        TEXTURE_FAILURE();
    }
    return 0;
}
