// Multipatches: rings with ring types, triangle strips, fans and triangle
// lists, with per-vertex normals, texture coordinates and materials, and
// the general description and creator of such a shape.
#pragma once

#include "arcobjects/geometrycollections.h"

struct IMultiPatch : IGeometry {
    static constexpr IID iid = com::makeGuid("F3C041C8-AE4D-11D2-9C93-00C04FB17838");
    using bases = com::Bases<IGeometry>;

    // The ring must be one of the multipatch's parts; isBeginningRing is
    // true for outer and first rings.
    virtual HRESULT GetRingType(IRing* ring, VARIANT_BOOL* isBeginningRing, esriMultiPatchRingType* type) = 0;
    virtual HRESULT PutRingType(IRing* ring, esriMultiPatchRingType type) = 0;
};

struct ITriangleStrip : IGeometry {
    static constexpr IID iid = com::makeGuid("A532932F-26A6-11D4-9F5E-00C04F6BDF0D");
    using bases = com::Bases<IGeometry>;
};

struct ITriangleFan : IGeometry {
    static constexpr IID iid = com::makeGuid("A5329330-26A6-11D4-9F5E-00C04F6BDF0D");
    using bases = com::Bases<IGeometry>;
};

// Separate triangles, three points each.
struct ITriangles : IGeometry {
    static constexpr IID iid = com::makeGuid("3973573A-8A06-4A57-9A02-71105B0B197D");
    using bases = com::Bases<IGeometry>;
};

struct IVector3D : IUnknown {
    static constexpr IID iid = com::makeGuid("B3FA5971-ADA3-11D2-9FAE-00C04F8ECE3D");

    virtual HRESULT SetComponents(double x, double y, double z) = 0;
    virtual HRESULT QueryComponents(double* x, double* y, double* z) = 0;
    virtual HRESULT get_XComponent(double* x) = 0;
    virtual HRESULT get_YComponent(double* y) = 0;
    virtual HRESULT get_ZComponent(double* z) = 0;
};

// A material: a colour (components 0 to 1) or a texture image file, and a
// transparency (0 opaque to 1 invisible).  The image is read when the
// multipatch that uses the material is created.
struct IGeometryMaterial : IUnknown {
    static constexpr IID iid = com::makeGuid("E9F95F61-2BEC-11D6-A4CD-444553547777");

    virtual HRESULT put_TextureImage(BSTR path) = 0;
    virtual HRESULT get_TextureImage(BSTR* path) = 0;
    virtual HRESULT SetColor(double red, double green, double blue) = 0;
    virtual HRESULT GetColor(double* red, double* green, double* blue) = 0;
    virtual HRESULT put_Transparency(double transparency) = 0;
    virtual HRESULT get_Transparency(double* transparency) = 0;
};

struct IGeometryMaterialList : IUnknown {
    static constexpr IID iid = com::makeGuid("B7685A34-2BC8-11D6-A4CC-444553547777");

    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Material(LONG index, IGeometryMaterial** material) = 0;
    virtual HRESULT AddMaterial(IGeometryMaterial* material) = 0;
};

// The multipatch as patches of points with normals, texture coordinates
// and materials.  Colours are 0x00BBGGRR; texture pixels are 32-bit values
// whose lowest byte is the first byte of the pixel.
struct IGeneralMultiPatchInfo : IUnknown {
    static constexpr IID iid = com::makeGuid("69656158-701D-408C-8B6A-A0B4C012C843");

    virtual HRESULT get_PatchCount(LONG* count) = 0;
    virtual HRESULT get_PatchType(LONG patch, esriPatchType* type) = 0;
    virtual HRESULT get_PatchMaterialIndex(LONG patch, LONG* material) = 0;
    virtual HRESULT get_PatchVertexCount(LONG patch, LONG* count) = 0;
    virtual HRESULT get_PatchTextureVertexCount(LONG patch, LONG* count) = 0;
    virtual HRESULT get_PatchVertex(LONG patch, LONG vertex, WKSPointZ* point) = 0;
    virtual HRESULT QueryPatchNormal(LONG patch, LONG vertex, IVector3D* normal) = 0;
    virtual HRESULT get_PatchTextureVertex(LONG patch, LONG vertex, WKSPoint* st) = 0;
    virtual HRESULT get_MaterialCount(LONG* count) = 0;
    virtual HRESULT get_IsMaterialTextured(LONG material, VARIANT_BOOL* textured) = 0;
    virtual HRESULT get_MaterialColor(LONG material, LONG* color) = 0;
    virtual HRESULT get_MaterialTransparencyPercent(LONG material, LONG* percent) = 0;
    virtual HRESULT get_MaterialTextureRowCount(LONG material, LONG* rows) = 0;
    virtual HRESULT get_MaterialTextureColumnCount(LONG material, LONG* columns) = 0;
    virtual HRESULT get_MaterialTextureBytesPerPixel(LONG material, LONG* bytes) = 0;
    virtual HRESULT get_MaterialTexturePixelColor(LONG material, LONG row, LONG column, LONG* pixel) = 0;
};

// Builds a multipatch from arrays: Init, then per patch its type, first
// point, first texture point and material, per point its coordinates,
// texture coordinates and normal, then CreateMultiPatch.
struct IGeneralMultiPatchCreator : IUnknown {
    static constexpr IID iid = com::makeGuid("821003C1-2C6B-11D6-A4CE-444553547777");

    virtual HRESULT Init(LONG pointCount, LONG patchCount, VARIANT_BOOL hasM, VARIANT_BOOL hasID,
                         VARIANT_BOOL hasNormals, LONG texturePointCount,
                         IGeometryMaterialList* materials) = 0;
    virtual HRESULT SetPatchType(LONG patch, esriPatchType type) = 0;
    virtual HRESULT SetMaterialIndex(LONG patch, LONG material) = 0;
    virtual HRESULT SetPatchPointIndex(LONG patch, LONG firstPoint) = 0;
    virtual HRESULT SetPatchTexturePointIndex(LONG patch, LONG firstTexturePoint) = 0;
    virtual HRESULT SetWKSPointZ(LONG point, WKSPointZ* coords) = 0;
    virtual HRESULT SetTextureWKSPoint(LONG point, WKSPoint* st) = 0;
    virtual HRESULT SetNormal(LONG point, IVector3D* normal) = 0;
    virtual HRESULT CreateMultiPatch(IMultiPatch** multipatch) = 0;
    virtual HRESULT ClearResources() = 0;
};

inline constexpr IID IID_IMultiPatch = IMultiPatch::iid;
inline constexpr IID IID_ITriangleStrip = ITriangleStrip::iid;
inline constexpr IID IID_ITriangleFan = ITriangleFan::iid;
inline constexpr IID IID_ITriangles = ITriangles::iid;
inline constexpr IID IID_IVector3D = IVector3D::iid;
inline constexpr IID IID_IGeometryMaterial = IGeometryMaterial::iid;
inline constexpr IID IID_IGeometryMaterialList = IGeometryMaterialList::iid;
inline constexpr IID IID_IGeneralMultiPatchInfo = IGeneralMultiPatchInfo::iid;
inline constexpr IID IID_IGeneralMultiPatchCreator = IGeneralMultiPatchCreator::iid;

COM_SMARTPTR_TYPEDEF(IMultiPatch);
COM_SMARTPTR_TYPEDEF(ITriangleStrip);
COM_SMARTPTR_TYPEDEF(ITriangleFan);
COM_SMARTPTR_TYPEDEF(ITriangles);
COM_SMARTPTR_TYPEDEF(IVector3D);
COM_SMARTPTR_TYPEDEF(IGeometryMaterial);
COM_SMARTPTR_TYPEDEF(IGeometryMaterialList);
COM_SMARTPTR_TYPEDEF(IGeneralMultiPatchInfo);
COM_SMARTPTR_TYPEDEF(IGeneralMultiPatchCreator);
