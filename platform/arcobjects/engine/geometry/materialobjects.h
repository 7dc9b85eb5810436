// Vectors, materials, material lists and the general multipatch creator.
#pragma once

#include "arcobjects/engine/geometry/multipatchobjects.h"

#include <optional>

namespace aoengine {

// Three plain numbers, zero at first. The creator reads them through QueryComponents when a normal
// is set and keeps no link to the vector.
class Vector3DObject : public com::Object<Vector3DObject, IVector3D> {
public:
    HRESULT SetComponents(double x, double y, double z) override;
    HRESULT QueryComponents(double* x, double* y, double* z) override;
    HRESULT get_XComponent(double* x) override;
    HRESULT get_YComponent(double* y) override;
    HRESULT get_ZComponent(double* z) override;

private:
    double x_ = 0.0, y_ = 0.0, z_ = 0.0;
};

// Opaque white without a texture until set. Colour and transparency stay within 0 to 1, because
// the setters clamp them and refuse NaN.
class GeometryMaterialObject : public com::Object<GeometryMaterialObject, IGeometryMaterial> {
public:
    HRESULT put_TextureImage(BSTR path) override;
    HRESULT get_TextureImage(BSTR* path) override;
    HRESULT SetColor(double red, double green, double blue) override;
    HRESULT GetColor(double* red, double* green, double* blue) override;
    HRESULT put_Transparency(double transparency) override;
    HRESULT get_Transparency(double* transparency) override;

private:
    // The path as given; empty means that the material has no texture.
    std::u16string image_;
    double red_ = 1.0, green_ = 1.0, blue_ = 1.0;
    double transparency_ = 0.0;
};

// Grows only at the end and has no removal, so an index stays valid once given out.
class GeometryMaterialListObject : public com::Object<GeometryMaterialListObject, IGeometryMaterialList> {
public:
    HRESULT get_Count(LONG* count) override;
    HRESULT get_Material(LONG index, IGeometryMaterial** material) override;
    HRESULT AddMaterial(IGeometryMaterial* material) override;

private:
    std::vector<com::Ptr<IGeometryMaterial>> materials_;
};

// Its failures carry their reason as error info (a texture image that
// cannot be read names the file).
class GeneralMultiPatchCreatorObject
    : public com::Object<GeneralMultiPatchCreatorObject, IGeneralMultiPatchCreator, ISupportErrorInfo> {
public:
    HRESULT Init(LONG pointCount, LONG patchCount, VARIANT_BOOL hasM, VARIANT_BOOL hasID,
                 VARIANT_BOOL hasNormals, LONG texturePointCount, IGeometryMaterialList* materials) override;
    HRESULT SetPatchType(LONG patch, esriPatchType type) override;
    HRESULT SetMaterialIndex(LONG patch, LONG material) override;
    HRESULT SetPatchPointIndex(LONG patch, LONG firstPoint) override;
    HRESULT SetPatchTexturePointIndex(LONG patch, LONG firstTexturePoint) override;
    HRESULT SetWKSPointZ(LONG point, WKSPointZ* coords) override;
    HRESULT SetTextureWKSPoint(LONG point, WKSPoint* st) override;
    HRESULT SetNormal(LONG point, IVector3D* normal) override;
    HRESULT CreateMultiPatch(IMultiPatch** multipatch) override;
    HRESULT ClearResources() override;

private:
    // What the setters have recorded for one patch. The optionals tell a value never set from a
    // real 0.
    struct PatchSetting {
        std::optional<esriPatchType> type;
        // An index into the material list, or -1 for none.
        int32_t material = -1;
        std::optional<std::size_t> firstPoint;
        // May stay unset; CreateMultiPatch then continues from the texture points of the patch
        // before.
        std::optional<std::size_t> firstTexturePoint;
    };

    HRESULT checkPatch(LONG patch) const;
    HRESULT buildMaterials(std::vector<geom::Material>& out) const;

    // True from a successful Init until ClearResources.
    bool ready_ = false;
    bool hasNormals_ = false;
    std::vector<PatchSetting> patches_;
    // The points of the whole multipatch in one array, where each patch is a consecutive run.
    std::vector<geom::Vertex> points_;
    // As long as points_ when hasNormals_ is true, otherwise empty.
    std::vector<geom::Normal> normals_;
    std::vector<geom::TexturePoint> texture_;
    // Shared with the caller, and read again at each CreateMultiPatch.
    com::Ptr<IGeometryMaterialList> materials_;
};

}  // namespace aoengine
