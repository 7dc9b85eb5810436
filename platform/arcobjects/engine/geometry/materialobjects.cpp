/*
 * Implements vectors, materials and material lists, and a creator that assembles a multipatch from
 * them. The creator works in steps: Init fixes the number of patches, points and texture points,
 * the setters fill those slots by index, and CreateMultiPatch cuts the flat arrays into patches
 * and reads the materials. Patches store only where their points begin, so their ends are found at
 * creation from the patches that follow. Setters check indexes at once, while the order of patches
 * and the texture files are checked only at creation.
 */
#include "arcobjects/engine/geometry/materialobjects.h"

#include "arcobjects/engine/geometry/textureimage.h"
#include "win/filesystem.h"

#include <algorithm>
#include <cmath>

namespace aoengine {

using namespace geom;

namespace {

HRESULT outDouble(double v, double* out)
{
    if (!out)
        return E_POINTER;
    *out = v;
    return S_OK;
}

// Rounds to the nearest byte after clamping: 0.5 gives 127.5, which lround takes to 128.
uint8_t colourByte(double fraction)
{
    return static_cast<uint8_t>(std::lround(std::clamp(fraction, 0.0, 1.0) * 255.0));
}

// For arguments the creator refuses: E_INVALIDARG with the reason attached under the creator's
// interface.
HRESULT creatorFailure(std::u16string_view text)
{
    return failWith(E_INVALIDARG, text, IGeneralMultiPatchCreator::iid);
}

std::string narrowPath(std::u16string_view path)
{
    // Paths reach the engine as UTF-16; files are opened by their UTF-8 name
    // in the platform's form.
    return win::posixPath(path);
}

}  // namespace

// --- Vector3DObject -----------------------------------------------------------

HRESULT Vector3DObject::SetComponents(double x, double y, double z)
{
    COM_FAULT_POINT("IVector3D::SetComponents");
    // The components are stored as given; the vector is not scaled to unit length.
    x_ = x;
    y_ = y;
    z_ = z;
    return S_OK;
}

HRESULT Vector3DObject::QueryComponents(double* x, double* y, double* z)
{
    COM_FAULT_POINT("IVector3D::QueryComponents");
    // The three pointers are tested together before any is written, so a failed call leaves the
    // caller's values alone.
    if (!x || !y || !z)
        return E_POINTER;
    *x = x_;
    *y = y_;
    *z = z_;
    return S_OK;
}

HRESULT Vector3DObject::get_XComponent(double* x)
{
    COM_FAULT_POINT("IVector3D::get_XComponent");
    return outDouble(x_, x);
}

HRESULT Vector3DObject::get_YComponent(double* y)
{
    COM_FAULT_POINT("IVector3D::get_YComponent");
    return outDouble(y_, y);
}

HRESULT Vector3DObject::get_ZComponent(double* z)
{
    COM_FAULT_POINT("IVector3D::get_ZComponent");
    return outDouble(z_, z);
}

// --- GeometryMaterialObject ---------------------------------------------------

HRESULT GeometryMaterialObject::put_TextureImage(BSTR path)
{
    COM_FAULT_POINT("IGeometryMaterial::put_TextureImage");
    // Only the path is kept. The file is not opened until a multipatch is created, so a bad path
    // goes unnoticed here and fails there.
    image_ = std::u16string(com::bstrView(path));
    return S_OK;
}

// The caller receives its own string and must free it.
HRESULT GeometryMaterialObject::get_TextureImage(BSTR* path)
{
    COM_FAULT_POINT("IGeometryMaterial::get_TextureImage");
    if (!path)
        return E_POINTER;
    *path = com::Bstr(image_).detach();
    return S_OK;
}

HRESULT GeometryMaterialObject::SetColor(double red, double green, double blue)
{
    COM_FAULT_POINT("IGeometryMaterial::SetColor");
    // std::clamp lets a NaN through, and colourByte could not convert one to a byte. The test
    // comes before the assignments, so a refused call keeps the old colour.
    if (std::isnan(red) || std::isnan(green) || std::isnan(blue))
        return failWith(E_INVALIDARG, u"A colour component is not a number.", IGeometryMaterial::iid);
    // Out-of-range values are pulled to the nearest limit, not refused: 1.5 is stored as 1 and
    // -0.2 as 0.
    red_ = std::clamp(red, 0.0, 1.0);
    green_ = std::clamp(green, 0.0, 1.0);
    blue_ = std::clamp(blue, 0.0, 1.0);
    return S_OK;
}

// Returns the clamped fractions, which may differ from what SetColor was given.
HRESULT GeometryMaterialObject::GetColor(double* red, double* green, double* blue)
{
    COM_FAULT_POINT("IGeometryMaterial::GetColor");
    if (!red || !green || !blue)
        return E_POINTER;
    *red = red_;
    *green = green_;
    *blue = blue_;
    return S_OK;
}

HRESULT GeometryMaterialObject::put_Transparency(double transparency)
{
    COM_FAULT_POINT("IGeometryMaterial::put_Transparency");
    // As in SetColor, a NaN would pass through the clamp, so it is refused and the old value
    // stays.
    if (std::isnan(transparency))
        return failWith(E_INVALIDARG, u"The transparency is not a number.", IGeometryMaterial::iid);
    transparency_ = std::clamp(transparency, 0.0, 1.0);
    return S_OK;
}

HRESULT GeometryMaterialObject::get_Transparency(double* transparency)
{
    COM_FAULT_POINT("IGeometryMaterial::get_Transparency");
    return outDouble(transparency_, transparency);
}

// --- GeometryMaterialListObject -----------------------------------------------

HRESULT GeometryMaterialListObject::get_Count(LONG* count)
{
    COM_FAULT_POINT("IGeometryMaterialList::get_Count");
    // The size is capped before the cast below, since a larger one would not fit in a LONG.
    if (!count)
        return E_POINTER;
    *count = static_cast<LONG>(std::min<std::size_t>(materials_.size(), 0x7FFFFFFF));
    return S_OK;
}

// On success the caller gets a reference of its own to release; on a bad index the output is null.
HRESULT GeometryMaterialListObject::get_Material(LONG index, IGeometryMaterial** material)
{
    COM_FAULT_POINT("IGeometryMaterialList::get_Material");
    if (!material)
        return E_POINTER;
    *material = nullptr;
    // The sign is tested first, because a negative index cast to size_t would become a huge
    // number.
    if (index < 0 || static_cast<std::size_t>(index) >= materials_.size())
        return failWith(E_INVALIDARG, u"No such material.", IGeometryMaterialList::iid);
    *material = com::Ptr<IGeometryMaterial>(materials_[static_cast<std::size_t>(index)]).Detach();
    return S_OK;
}

HRESULT GeometryMaterialListObject::AddMaterial(IGeometryMaterial* material)
{
    COM_FAULT_POINT("IGeometryMaterialList::AddMaterial");
    if (!material)
        return E_POINTER;
    // The list shares the material and does not copy its values, so later changes to it still
    // reach a multipatch built afterwards. The position in the list is the index that patches
    // refer to, and adding the same material twice gives two entries.
    materials_.emplace_back(material);
    return S_OK;
}

// --- GeneralMultiPatchCreatorObject -------------------------------------------

HRESULT GeneralMultiPatchCreatorObject::Init(LONG pointCount, LONG patchCount, VARIANT_BOOL, VARIANT_BOOL,
                                             VARIANT_BOOL hasNormals, LONG texturePointCount,
                                             IGeometryMaterialList* materials)
{
    COM_FAULT_POINT("IGeneralMultiPatchCreator::Init");
    // Tested before anything is cleared, so a refused call leaves an earlier setup usable.
    if (pointCount < 0 || patchCount < 0 || texturePointCount < 0)
        return creatorFailure(u"Point, patch and texture point counts cannot be negative.");
    // Drops what an earlier Init and its setters left, so one creator can build several
    // multipatches in turn.
    ClearResources();
    patches_.assign(static_cast<std::size_t>(patchCount), PatchSetting{});
    points_.assign(static_cast<std::size_t>(pointCount), Vertex{});
    // Any non-zero value counts as true, not just VARIANT_TRUE, which is -1.
    hasNormals_ = hasNormals != VARIANT_FALSE;
    // One normal for each point, or none at all. NaN marks a normal that has not been set, and it
    // is carried into the patch if SetNormal is never called for that point.
    normals_.assign(hasNormals_ ? static_cast<std::size_t>(pointCount) : 0, Normal{kNaN, kNaN, kNaN});
    texture_.assign(static_cast<std::size_t>(texturePointCount), TexturePoint{});
    materials_ = materials;
    // Set last, once the arrays have their sizes; the setters and CreateMultiPatch refuse to work
    // before it.
    ready_ = true;
    return S_OK;
}

// The guard shared by the patch setters. It tells a call made too early (E_UNEXPECTED) from a bad
// patch number (E_INVALIDARG), and after it succeeds the index can be used without another test.
HRESULT GeneralMultiPatchCreatorObject::checkPatch(LONG patch) const
{
    if (!ready_)
        return failWith(E_UNEXPECTED, u"The creator was not initialised.", IGeneralMultiPatchCreator::iid);
    if (patch < 0 || static_cast<std::size_t>(patch) >= patches_.size())
        return creatorFailure(u"No such patch.");
    return S_OK;
}

HRESULT GeneralMultiPatchCreatorObject::SetPatchType(LONG patch, esriPatchType type)
{
    COM_FAULT_POINT("IGeneralMultiPatchCreator::SetPatchType");
    if (HRESULT hr = checkPatch(patch); FAILED(hr))
        return hr;
    // The switch in CreateMultiPatch has no default case, so values outside the enumeration have
    // to be stopped here.
    if (type < esriPatchTypeTriangleStrip || type > esriPatchTypeTriangles)
        return creatorFailure(u"Unknown patch type.");
    patches_[static_cast<std::size_t>(patch)].type = type;
    return S_OK;
}

HRESULT GeneralMultiPatchCreatorObject::SetMaterialIndex(LONG patch, LONG material)
{
    COM_FAULT_POINT("IGeneralMultiPatchCreator::SetMaterialIndex");
    if (HRESULT hr = checkPatch(patch); FAILED(hr))
        return hr;
    // Stays 0 without a material list, so that only -1, no material, is accepted then.
    LONG count = 0;
    if (materials_)
        materials_->get_Count(&count);
    // Checked against the list as it is now, so materials must be added before patches refer to
    // them.
    if (material < -1 || material >= count)
        return creatorFailure(u"The material is not in the material list.");
    patches_[static_cast<std::size_t>(patch)].material = material;
    return S_OK;
}

HRESULT GeneralMultiPatchCreatorObject::SetPatchPointIndex(LONG patch, LONG firstPoint)
{
    COM_FAULT_POINT("IGeneralMultiPatchCreator::SetPatchPointIndex");
    if (HRESULT hr = checkPatch(patch); FAILED(hr))
        return hr;
    // The number of points itself is allowed and starts an empty patch at the end: with 10 points,
    // 10 is accepted and 11 refused.
    if (firstPoint < 0 || static_cast<std::size_t>(firstPoint) > points_.size())
        return creatorFailure(u"The first point of the patch is outside the points.");
    patches_[static_cast<std::size_t>(patch)].firstPoint = static_cast<std::size_t>(firstPoint);
    return S_OK;
}

HRESULT GeneralMultiPatchCreatorObject::SetPatchTexturePointIndex(LONG patch, LONG firstTexturePoint)
{
    COM_FAULT_POINT("IGeneralMultiPatchCreator::SetPatchTexturePointIndex");
    if (HRESULT hr = checkPatch(patch); FAILED(hr))
        return hr;
    // As with points, a start equal to the number of texture points is allowed and leaves the
    // patch an empty range.
    if (firstTexturePoint < 0 || static_cast<std::size_t>(firstTexturePoint) > texture_.size())
        return creatorFailure(u"The first texture point of the patch is outside the texture points.");
    patches_[static_cast<std::size_t>(patch)].firstTexturePoint = static_cast<std::size_t>(firstTexturePoint);
    return S_OK;
}

HRESULT GeneralMultiPatchCreatorObject::SetWKSPointZ(LONG point, WKSPointZ* coords)
{
    COM_FAULT_POINT("IGeneralMultiPatchCreator::SetWKSPointZ");
    if (!coords)
        return E_POINTER;
    if (!ready_)
        return failWith(E_UNEXPECTED, u"The creator was not initialised.", IGeneralMultiPatchCreator::iid);
    if (point < 0 || static_cast<std::size_t>(point) >= points_.size())
        return creatorFailure(u"No such point.");
    // Only the coordinates are overwritten; other values of the vertex keep what Init gave them.
    Vertex& v = points_[static_cast<std::size_t>(point)];
    v.x = coords->X;
    v.y = coords->Y;
    v.z = coords->Z;
    return S_OK;
}

HRESULT GeneralMultiPatchCreatorObject::SetTextureWKSPoint(LONG point, WKSPoint* st)
{
    COM_FAULT_POINT("IGeneralMultiPatchCreator::SetTextureWKSPoint");
    if (!st)
        return E_POINTER;
    if (!ready_)
        return failWith(E_UNEXPECTED, u"The creator was not initialised.", IGeneralMultiPatchCreator::iid);
    if (point < 0 || static_cast<std::size_t>(point) >= texture_.size())
        return creatorFailure(u"No such texture point.");
    // Texture points have their own numbering, separate from that of the points, and patches find
    // theirs through SetPatchTexturePointIndex.
    texture_[static_cast<std::size_t>(point)] = TexturePoint{st->X, st->Y};
    return S_OK;
}

HRESULT GeneralMultiPatchCreatorObject::SetNormal(LONG point, IVector3D* normal)
{
    COM_FAULT_POINT("IGeneralMultiPatchCreator::SetNormal");
    if (!normal)
        return E_POINTER;
    if (!ready_)
        return failWith(E_UNEXPECTED, u"The creator was not initialised.", IGeneralMultiPatchCreator::iid);
    // Without normals the array is empty and any index would fail the range test below; this gives
    // the real reason instead.
    if (!hasNormals_)
        return failWith(E_FAIL, u"The creator was initialised without normals.",
                        IGeneralMultiPatchCreator::iid);
    if (point < 0 || static_cast<std::size_t>(point) >= normals_.size())
        return creatorFailure(u"No such point.");
    // The vector writes straight into the slot. Its numbers are copied, so the caller can reuse
    // one vector for many points.
    Normal& n = normals_[static_cast<std::size_t>(point)];
    return normal->QueryComponents(&n.x, &n.y, &n.z);
}

// Keeps the order of the list, because patches refer to materials by position. Without a list it
// succeeds with no materials. The first material that cannot be fetched or read ends the loop with
// its error.
HRESULT GeneralMultiPatchCreatorObject::buildMaterials(std::vector<Material>& out) const
{
    out.clear();
    if (!materials_)
        return S_OK;
    LONG count = 0;
    HRESULT hr = materials_->get_Count(&count);
    for (LONG i = 0; SUCCEEDED(hr) && i < count; ++i) {
        com::Ptr<IGeometryMaterial> source;
        hr = materials_->get_Material(i, &source);
        if (FAILED(hr))
            break;
        Material m;
        // Starts as white, the same default as a new GeometryMaterialObject.
        double r = 1, g = 1, b = 1;
        source->GetColor(&r, &g, &b);
        // Packs red in the lowest byte, then green, then blue: (1, 0.5, 0) gives 255 + 128 * 256 =
        // 33023.
        m.color = colourByte(r) | (colourByte(g) << 8) | (colourByte(b) << 16);
        source->get_Transparency(&m.transparency);
        com::Bstr image;
        source->get_TextureImage(image.out());
        if (!image.empty()) {
            // The image file is temporary: its pixels are taken now.
            TextureImage pixels;
            std::string reason;
            if (!readTextureImage(narrowPath(image.view()), pixels, reason))
                return failWith(E_FAIL,
                                u"A material's texture cannot be read: " +
                                    std::u16string(reason.begin(), reason.end()),
                                IGeneralMultiPatchCreator::iid);
            // Size and pixel layout are copied along with the pixels, as the raw bytes cannot be
            // read without them.
            m.textured = true;
            m.rows = pixels.rows;
            m.columns = pixels.columns;
            m.bytesPerPixel = pixels.bytesPerPixel;
            m.pixels = std::move(pixels.pixels);
            m.imagePath = narrowPath(image.view());
        }
        out.push_back(std::move(m));
    }
    return hr;
}

// Leaves the creator's settings as they are, so it can be called again, with or without changes in
// between.
HRESULT GeneralMultiPatchCreatorObject::CreateMultiPatch(IMultiPatch** multipatch)
{
    COM_FAULT_POINT("IGeneralMultiPatchCreator::CreateMultiPatch");
    if (!multipatch)
        return E_POINTER;
    *multipatch = nullptr;
    if (!ready_)
        return failWith(E_UNEXPECTED, u"The creator was not initialised.", IGeneralMultiPatchCreator::iid);
    Shape shape;
    shape.type = esriGeometryMultiPatch;
    shape.zAware = true;
    // Where the previous patch's texture points ended; a patch without a start of its own begins
    // there.
    std::size_t nextTexture = 0;
    for (std::size_t i = 0; i < patches_.size(); ++i) {
        const PatchSetting& p = patches_[i];
        // Tests whether the values were set, not what they are, so a first point of 0 is valid.
        // Material and first texture point may stay unset.
        if (!p.type || !p.firstPoint)
            return creatorFailure(u"A patch has no type or no first point.");
        // A patch ends where the next one starts, and the last takes the rest: with 10 points and
        // starts 0 and 4 the ranges are 0 to 3 and 4 to 9. If the next patch has no start, any end
        // will do, as the next pass fails on it.
        const std::size_t end =
            i + 1 < patches_.size() ? patches_[i + 1].firstPoint.value_or(points_.size()) : points_.size();
        // A negative range would break the copies below. Equal starts pass and give an empty
        // patch.
        if (end < *p.firstPoint)
            return creatorFailure(u"The patches' first points are out of order.");
        const std::size_t textureFirst = p.firstTexturePoint.value_or(nextTexture);
        std::size_t textureEnd = texture_.size();
        // Looks past patches without a texture start to the next one that has it. With 8 texture
        // points and starts 0, unset and 5, the first patch gets 0 to 4, the second none and the
        // third 5 to 7.
        for (std::size_t k = i + 1; k < patches_.size(); ++k)
            if (patches_[k].firstTexturePoint) {
                textureEnd = *patches_[k].firstTexturePoint;
                break;
            }
        if (textureEnd < textureFirst)
            return creatorFailure(u"The patches' first texture points are out of order.");
        nextTexture = textureEnd;
        Patch patch;
        patch.material = p.material;
        // Triangle types set the kind. Ring types set only the ring type and leave the kind at its
        // default.
        switch (*p.type) {
        case esriPatchTypeTriangleStrip: patch.kind = esriGeometryTriangleStrip; break;
        case esriPatchTypeTriangleFan: patch.kind = esriGeometryTriangleFan; break;
        case esriPatchTypeTriangles: patch.kind = esriGeometryTriangles; break;
        case esriPatchTypeOuterRing: patch.ringType = esriMultiPatchOuterRing; break;
        case esriPatchTypeInnerRing: patch.ringType = esriMultiPatchInnerRing; break;
        case esriPatchTypeFirstRing: patch.ringType = esriMultiPatchFirstRing; break;
        case esriPatchTypeRing: patch.ringType = esriMultiPatchRing; break;
        }
        patch.part.vertices.assign(points_.begin() + static_cast<std::ptrdiff_t>(*p.firstPoint),
                                   points_.begin() + static_cast<std::ptrdiff_t>(end));
        // Must follow the vertices, since the number of segments comes from the part; each segment
        // gets a default Curve.
        patch.part.curves.assign(patch.part.segmentCount(), Curve{});
        // Normals are numbered like points, so the same range applies to both.
        if (hasNormals_)
            patch.normals.assign(normals_.begin() + static_cast<std::ptrdiff_t>(*p.firstPoint),
                                 normals_.begin() + static_cast<std::ptrdiff_t>(end));
        patch.texture.assign(texture_.begin() + static_cast<std::ptrdiff_t>(textureFirst),
                             texture_.begin() + static_cast<std::ptrdiff_t>(textureEnd));
        shape.patches.push_back(std::move(patch));
    }
    // Done after the patches have passed their checks, so no image is read for a multipatch that
    // would be refused anyway.
    const HRESULT hr = buildMaterials(shape.materials);
    if (FAILED(hr))
        return hr;
    return createGeometry(shape, nullptr, multipatch);
}

// Returns the creator to its state before Init, including the release of its hold on the material
// list. Setters then fail with E_UNEXPECTED until Init is called again.
HRESULT GeneralMultiPatchCreatorObject::ClearResources()
{
    COM_FAULT_POINT("IGeneralMultiPatchCreator::ClearResources");
    ready_ = false;
    hasNormals_ = false;
    patches_.clear();
    points_.clear();
    normals_.clear();
    texture_.clear();
    materials_ = nullptr;
    return S_OK;
}

}  // namespace aoengine
