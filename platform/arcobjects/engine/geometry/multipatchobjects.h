// Triangle strips, fans and lists, and the multipatch: one model answering
// its geometry-collection view (parts with ring types) and its general
// description (patches with normals, texture coordinates and materials).
#pragma once

#include "arcobjects/engine/geometry/partobjects.h"
#include "arcobjects/geometrymultipatch.h"

namespace aoengine {

// Base of the parts that are nothing but a list of vertices with straight edges. It holds one
// Part, so partAt() ignores its index and addPart() refuses a second one. Derived is the class
// itself, which lets the base reach its geometryType() by a cast.
template <class Derived, class Kind>
class PointPartObject : public CurveCollection<Derived, Kind, IPointCollection, IZAware, IMAware,
                                               IPointIDAware, IClone, ITransform2D, IEnginePart> {
public:
    std::size_t partCount() const { return 1; }
    geom::Part& partAt(std::size_t) { return part_; }
    bool addPart(geom::Part) { return false; }
    // The curves are written as default ones whatever part_ holds, so the shape has exactly one
    // for each segment.
    void writeShape(geom::Shape& shape) const
    {
        shape.parts.assign(1, part_);
        shape.parts[0].curves.assign(part_.segmentCount(), geom::Curve{});
    }
    // Only the first part of the shape is used, and its curves are dropped. A shape without parts
    // leaves this object empty rather than with its old vertices.
    void readShape(const geom::Shape& shape)
    {
        part_ = shape.parts.empty() ? geom::Part{} : shape.parts[0];
        part_.curves.assign(part_.segmentCount(), geom::Curve{});
    }
    esriGeometryDimension dimension() const { return esriGeometry2Dimension; }

    // Gives the live part, not a copy: newPatchPart() fills a new object through it and the
    // multipatch reads its vertices from it.
    geom::Part& partData() override { return part_; }
    esriGeometryType partType() override { return static_cast<Derived*>(this)->geometryType(); }
    // Sets the fields directly and leaves the change count alone. The `this->` is needed because
    // the base class depends on the template parameters, so a plain name would not be looked up
    // there.
    void adopt(bool zAware, bool mAware, bool idAware, ISpatialReference* reference) override
    {
        this->zAware_ = zAware;
        this->mAware_ = mAware;
        this->idAware_ = idAware;
        this->spatialReference_ = reference;
    }
    uint64_t partVersion() override { return this->changeCount_; }
    // Writing through partData() does not move the change count by itself; this raises it so that
    // partVersion() shows a difference.
    void touch() override { ++this->changeCount_; }

protected:
    geom::Part part_;
};

// Each vertex from the third on forms a triangle with the two before it, so 5 vertices give 3
// triangles.
class TriangleStripObject : public PointPartObject<TriangleStripObject, ITriangleStrip> {
public:
    ~TriangleStripObject() override;
    esriGeometryType geometryType() const { return esriGeometryTriangleStrip; }
};

// Each vertex from the third on forms a triangle with the one before it and vertex 0.
class TriangleFanObject : public PointPartObject<TriangleFanObject, ITriangleFan> {
public:
    ~TriangleFanObject() override;
    esriGeometryType geometryType() const { return esriGeometryTriangleFan; }
};

// Each run of three vertices is a triangle of its own, sharing none with the next.
class TrianglesObject : public PointPartObject<TrianglesObject, ITriangles> {
public:
    ~TrianglesObject() override;
    esriGeometryType geometryType() const { return esriGeometryTriangles; }
};

// Both interfaces count over the same slots_, so a geometry index and a patch index mean the same
// entry. Material indexes are a separate numbering, and several patches may use one material.
class MultiPatchObject
    : public GeometryObject<MultiPatchObject, IMultiPatch, IGeometryCollection, IGeneralMultiPatchInfo,
                            IZAware, IMAware, IClone, ITransform2D, IRelationalOperator> {
public:
    MultiPatchObject();

    esriGeometryType geometryType() const { return esriGeometryMultiPatch; }
    esriGeometryDimension dimension() const { return esriGeometry3Dimension; }
    void writeShape(geom::Shape& shape) const;
    void readShape(const geom::Shape& shape);
    void awarenessChanged();
    // adopt() takes the flags and the reference together, so one pass over the parts serves both
    // kinds of change.
    void spatialReferenceChanged() { awarenessChanged(); }

    // IMultiPatch
    HRESULT GetRingType(IRing* ring, VARIANT_BOOL* isBeginningRing, esriMultiPatchRingType* type) override;
    HRESULT PutRingType(IRing* ring, esriMultiPatchRingType type) override;

    // IGeometryCollection
    HRESULT get_GeometryCount(LONG* count) override;
    HRESULT get_Geometry(LONG index, IGeometry** part) override;
    HRESULT AddGeometry(IGeometry* part, VARIANT* before, VARIANT* after) override;
    HRESULT AddGeometryCollection(IGeometryCollection* parts) override;
    HRESULT RemoveGeometries(LONG index, LONG count) override;
    HRESULT GeometriesChanged() override;

    // IGeneralMultiPatchInfo
    HRESULT get_PatchCount(LONG* count) override;
    HRESULT get_PatchType(LONG patch, esriPatchType* type) override;
    HRESULT get_PatchMaterialIndex(LONG patch, LONG* material) override;
    HRESULT get_PatchVertexCount(LONG patch, LONG* count) override;
    HRESULT get_PatchTextureVertexCount(LONG patch, LONG* count) override;
    HRESULT get_PatchVertex(LONG patch, LONG vertex, WKSPointZ* point) override;
    HRESULT QueryPatchNormal(LONG patch, LONG vertex, IVector3D* normal) override;
    HRESULT get_PatchTextureVertex(LONG patch, LONG vertex, WKSPoint* st) override;
    HRESULT get_MaterialCount(LONG* count) override;
    HRESULT get_IsMaterialTextured(LONG material, VARIANT_BOOL* textured) override;
    HRESULT get_MaterialColor(LONG material, LONG* color) override;
    HRESULT get_MaterialTransparencyPercent(LONG material, LONG* percent) override;
    HRESULT get_MaterialTextureRowCount(LONG material, LONG* rows) override;
    HRESULT get_MaterialTextureColumnCount(LONG material, LONG* columns) override;
    HRESULT get_MaterialTextureBytesPerPixel(LONG material, LONG* bytes) override;
    HRESULT get_MaterialTexturePixelColor(LONG material, LONG row, LONG column, LONG* pixel) override;

private:
    // What the multipatch knows about a part beyond its vertices. The part may be an object the
    // client holds as well, but these values belong to this slot and go when it is removed.
    struct Slot {
        com::Ptr<IEnginePart> part;
        esriMultiPatchRingType ringType = esriMultiPatchUndefinedRing;
        std::vector<geom::Normal> normals;  // NaN components: computed from the patch
        // May be empty or differ in length from the vertices, so it is checked against its own
        // size.
        std::vector<geom::TexturePoint> texture;
        // An index into materials_; the starting value of -1 finds none.
        int32_t material = -1;
    };

    const Slot* slot(LONG patch) const;
    const geom::Material* material(LONG index) const;
    // The fault point, pointer and index checks every material getter makes,
    // then the value read from the material.
    template <class T, class Read>
    HRESULT answerMaterial(const char* faultPoint, LONG index, T* out, Read read) const;
    int indexOf(IUnknown* part) const;
    // The caller must have checked `vertex` against the number of vertices, as QueryPatchNormal()
    // does.
    geom::Normal computedNormal(const Slot& s, std::size_t vertex) const;

    // The order is the patch order, so inserting or removing an entry shifts the indexes after it.
    std::vector<Slot> slots_;
    // Filled by readShape() alone. Removing patches leaves it as it is, so the indexes held by the
    // other slots stay right.
    std::vector<geom::Material> materials_;
};

}  // namespace aoengine
