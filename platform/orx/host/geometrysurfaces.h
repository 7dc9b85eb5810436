// The host's surfaces: faces, triangle strips and fans, meshes, and the
// surfaces and solids made of them.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "orx/host/geometrybase.h"
#include "orx/host/geometrymembers.h"

namespace orxhost {

// Appearance references per side.  Kind is the castTo code of the
// surface's own interface.
template <class Interface, int Kind>
class SurfaceBase : public GeometryBase<Interface> {
public:
    // Answers for its own kind and as any surface.
    void* castTo(int kind) override
    {
        // The caller gets a void pointer and casts it back to the interface of the kind it asked
        // for, so the conversion to IORXSurface has to happen here, before the type is lost.
        // Returning plain this could give an address that is wrong for that interface.
        if (kind == kORXSurface || kind == kORXMultiSurfacePart)
            return static_cast<IORXSurface*>(this);
        // Other kinds are left to the base, which is told the kind this class was made with, such
        // as kORXFace for Face.
        return this->castToOwn(kind, Kind);
    }
    bool getAppearanceReference(int32_t& reference, int side) const override
    {
        // The answer is false both for a side that is neither front nor back and for a side
        // without a reference. The caller's variable keeps its old value in both cases.
        const int i = sideIndex(side);
        if (i < 0 || appearances_[i] == 0)
            return false;
        reference = appearances_[i];
        return true;
    }
    int setAppearanceReference(int32_t reference, int side) override
    {
        // References below 1 are refused with status 1, which keeps 0 free as the mark for no
        // reference. Passing 0 therefore does not clear a side; removeAppearanceReference does
        // that.
        const int i = sideIndex(side);
        if (i < 0 || reference < 1)
            return 1;
        appearances_[i] = reference;
        return 0;
    }
    int removeAppearanceReference(int side) override
    {
        // Clearing a side that holds nothing still succeeds with 0; only an unknown side gives 1.
        const int i = sideIndex(side);
        if (i < 0)
            return 1;
        appearances_[i] = 0;
        return 0;
    }
    // The default for surfaces that need nothing done. Face and CompositeSurface override it, and
    // prepare3D calls it on whatever answers as a surface.
    int prepare() override { return 0; }

protected:
    // Front is slot 0 and back is slot 1 of appearances_. Any other value gives -1, which callers
    // must test before they index the array.
    static int sideIndex(int side) { return side == kORXFrontSide ? 0 : side == kORXBackSide ? 1 : -1; }
    // Zero means no reference on that side, so a new surface starts with none on either.
    std::array<int32_t, 2> appearances_{0, 0};
};

// Closes a curve that does not end where it starts; false when it cannot.
bool closeCurve(IORXCurve& curve);
// Closes the boundaries of an area.
void closeArea(IORXArea& area);

// A face owns at most one area and answers dimension, measures, box and edits by asking it. The
// area can be missing from the start or be taken out later, so the inline methods that call into
// it test for null first. New methods have to do the same.
class Face final : public SurfaceBase<IORXFace, kORXFace> {
public:
    // Takes the area (null for a face without one).
    explicit Face(IORXArea* area) : area_(area) {}
    // clone goes through this constructor. As it is written by hand, a field added to Face is not
    // copied until it is added here too.
    Face(const Face& other);

    unsigned getTypeCode() const override { return kORXTypeNone; }
    int acceptGeometryVisitor(IORXGeometryVisitor& v) override { return v.visitFace(*this); }
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override { return v.visitFace(*this); }
    // A face without an area still needs a dimension to report and counts as two-dimensional.
    int getDimension() const override { return area_ ? area_->getDimension() : 2; }
    bool hasMeasures() const override { return area_ && area_->hasMeasures(); }
    bool hasVertexValues(const char* name) const override { return area_ && area_->hasVertexValues(name); }
    void reverse() override
    {
        if (area_)
            area_->reverse();
    }
    IORXGeometry* clone() const override { return new Face(*this); }
    Box box() const override { return area_ ? boxOf(*area_) : Box{}; }
    void editVertices(const VertexEdit& edit) override
    {
        if (area_)
            (void)editGeometryVertices(*area_, edit);  // an area of another maker stays as it is
    }
    int prepare() override;

    // Lends the area, which stays with the face; null when there is none.
    IORXArea* getArea() override { return area_.get(); }
    const IORXArea* getArea() const override { return area_.get(); }
    // Passes ownership to the caller and leaves the face without an area. strokeArcs depends on
    // this: it may destroy the old area while converting it, so the face must no longer hold it
    // then.
    IORXArea* takeArea() override { return area_.release(); }
    int setArea(IORXArea* area, int mode) override;
    int addInnerBoundary(IORXArea* area, int mode) override;

private:
    Member<IORXArea> area_;
};

// The part that strips and fans share: one ordered vertex list and, beside it, values stored under
// names. The derived classes add their visitor calls, their clone and, for strips, a reversed
// flag.
template <class Interface, int Kind>
class TriangleSurfaceBase : public SurfaceBase<Interface, Kind> {
public:
    unsigned getTypeCode() const override { return kORXTypeNone; }
    int getDimension() const override;
    bool hasMeasures() const override { return false; }
    bool hasVertexValues(const char* name) const override { return named_.has(name); }
    void reverse() override;
    Box box() const override;
    // Runs the edit on the stored vertices in place and in their order. The values in named_ are
    // not shown to the edit, so they stay as they were.
    void editVertices(const VertexEdit& edit) override
    {
        for (Vertex& v : vertices_)
            edit(v);
    }

    unsigned vertexCount() const override { return static_cast<unsigned>(vertices_.size()); }
    int getVertex(unsigned index, double& x, double& y, double& z) const override;
    IORXLine* getPointsAsLine() const override;
    int setNamedVertexValues(const char* name, const double* values, unsigned count) override
    {
        // The surface's own vertex count goes along with the caller's count, so that the store has
        // both numbers when it takes the values.
        return named_.set(name, values, count, vertexCount());
    }
    int getVertexValues(const char* name, std::vector<double>& values) const override
    {
        return named_.get(name, values);
    }
    std::vector<std::string> getVertexValueNames() const override { return named_.names(); }

protected:
    // Protected, so only a strip or a fan can be made. The vector is taken by value and moved on,
    // which spares a copy of the coordinates when the caller moves its own in.
    explicit TriangleSurfaceBase(std::vector<Vertex> vertices) : vertices_(std::move(vertices)) {}
    std::vector<Vertex> vertices_;
    NamedValues named_;
};

class TriangleStrip final : public TriangleSurfaceBase<IORXTriangleStrip, kORXTriangleStrip> {
public:
    explicit TriangleStrip(std::vector<Vertex> vertices)
        : TriangleSurfaceBase<IORXTriangleStrip, kORXTriangleStrip>(std::move(vertices))
    {
    }

    int acceptGeometryVisitor(IORXGeometryVisitor& v) override { return v.visitTriangleStrip(*this); }
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override
    {
        return v.visitTriangleStrip(*this);
    }
    // The implicit copy constructor does the work, so vertices, named values, appearance
    // references and the reversed flag all go along. A new member follows by itself as long as
    // copying it gives an independent value.
    IORXGeometry* clone() const override { return new TriangleStrip(*this); }
    bool isReversed() const override { return reversed_; }
    // Sets the flag and nothing else. The vertices keep their order, so code that reads them has
    // to ask isReversed to learn that the strip is turned.
    void setReversed(bool reversed) override { reversed_ = reversed; }

private:
    bool reversed_ = false;
};

// Differs from the strip in its kind and visitor calls, and in having no reversed flag.
class TriangleFan final : public TriangleSurfaceBase<IORXTriangleFan, kORXTriangleFan> {
public:
    explicit TriangleFan(std::vector<Vertex> vertices)
        : TriangleSurfaceBase<IORXTriangleFan, kORXTriangleFan>(std::move(vertices))
    {
    }

    int acceptGeometryVisitor(IORXGeometryVisitor& v) override { return v.visitTriangleFan(*this); }
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override
    {
        return v.visitTriangleFan(*this);
    }
    IORXGeometry* clone() const override { return new TriangleFan(*this); }
};

// Positions, normals and texture coordinates sit in three arrays of their own, and a face names
// its corners by index, so that faces which meet can share an entry. Reordering or removing
// entries of an array would make existing face records refer to other corners unless their indices
// are changed with it.
class Mesh final : public SurfaceBase<IORXMesh, kORXMesh> {
public:
    // An empty list of normals or textures stands for a face without them. An appearance of 0
    // means none, as it does in SurfaceBase.
    struct FaceRecord {
        std::vector<uint32_t> vertices;  // four
        std::vector<uint32_t> normals;   // four or none
        std::vector<uint32_t> textures;  // four or none
        int32_t appearance = 0;          // 0: none
    };
    struct TextureCoordinate {
        double u, v, w, q;
    };

    // FaceAccessor is only declared in this header. Code that creates or destroys the elements of
    // accessors_ needs the complete class, so keep these three definitions out of line.
    Mesh();
    Mesh(const Mesh& other);
    ~Mesh() override;

    // Lends the internal list. Do not keep references to its records while faces are added, since
    // a growing vector may move them.
    const std::vector<FaceRecord>& faces() const { return faces_; }

    unsigned getTypeCode() const override { return kORXTypeNone; }
    int acceptGeometryVisitor(IORXGeometryVisitor& v) override { return v.visitMesh(*this); }
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override { return v.visitMesh(*this); }
    int getDimension() const override;
    bool hasMeasures() const override { return false; }
    // The normals and texture coordinates under the names lines and strips
    // carry them by.
    bool hasVertexValues(const char* name) const override;
    void reverse() override;
    // Uses the hand-written copy constructor, so a new field of the mesh has to be handled there
    // before clones carry it.
    IORXGeometry* clone() const override { return new Mesh(*this); }
    Box box() const override;
    void editVertices(const VertexEdit& edit) override;

    int addVertices(unsigned count, const double* x, const double* y, const double* z) override;
    int addVertexNormals(unsigned count, const double* x, const double* y, const double* z) override;
    int addTextureCoordinates(unsigned count, const double* u, const double* v, const double* w,
                              const double* q) override;
    int addFace(const uint32_t* vertexIndices, unsigned count, const uint32_t* normalIndices,
                const uint32_t* textureIndices, int32_t appearanceReference) override;
    int finishMesh() override;
    unsigned verticesPerFace() const override;
    int prepareTriangles() override;
    int prepareParts() override;
    IORXPartIterator* createPartIterator() override;
    void destroyPartIterator(IORXPartIterator* iterator) override;
    IORXMeshFace* createFaceIterator() override;
    void destroyFaceIterator(IORXMeshFace* face) override;
    int getVertex(unsigned index, double& x, double& y, double& z) const override;
    int getNormal(unsigned index, double& x, double& y, double& z) const override;
    int getTextureCoordinate(unsigned index, double& u, double& v, double& w, double& q) const override;
    // Gives 1 or 0 as an int. isEmptyGeometry looks at nothing else, so a mesh without vertices
    // counts as empty even if it has normals.
    int hasVertices() const override { return vertices_.empty() ? 0 : 1; }
    unsigned vertexCount() const override { return static_cast<unsigned>(vertices_.size()); }
    unsigned normalCount() const override { return static_cast<unsigned>(normals_.size()); }
    unsigned textureCoordinateCount() const override { return static_cast<unsigned>(textures_.size()); }
    unsigned faceCount() const override { return static_cast<unsigned>(faces_.size()); }
    // Both group steps do nothing here and report success.
    int prepareGroupFirst() override { return 0; }
    int prepareGroupSecond() override { return 0; }

private:
    class FaceAccessor;
    bool validFace(const FaceRecord& face) const;

    std::vector<Vertex> vertices_;
    // Normals borrow the Vertex type for their three components, though they are directions and
    // not positions.
    std::vector<Vertex> normals_;
    std::vector<TextureCoordinate> textures_;
    std::vector<FaceRecord> faces_;
    // Faces held as objects of their own, apart from the index records in faces_. A change to one
    // list does not reach the other by itself.
    MemberList<IORXFace> parts_;
    IteratorList<FaceAccessor> accessors_;
    IteratorList<MemberIterator<IORXFace>> partIterators_;
};

// Prepares a member surface or solid for writing.
void prepareMember(IORXGeometry& member);
// The status is 0 whatever happens to a member, because prepareMember returns nothing, and an
// empty list gives 0 as well. Members are dereferenced without a test, so the list must not hold a
// null entry when this runs.
template <class T>
int prepareEach(const MemberList<T>& members)
{
    for (const auto& m : members)
        prepareMember(*m);
    return 0;
}

// A collection that is not built on SurfaceBase, so it has no appearance references of its own;
// those belong to its parts. Nearly all its answers come from the member list, so a rule about
// parts belongs there and not in this class.
class MultiSurface final : public GeometryBase<IORXMultiSurface> {
public:
    void* castTo(int kind) override;
    unsigned getTypeCode() const override { return kORXTypeNone; }
    int acceptGeometryVisitor(IORXGeometryVisitor& v) override { return v.visitMultiSurface(*this); }
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override
    {
        return v.visitMultiSurface(*this);
    }
    int getDimension() const override { return parts_.dimension(); }
    bool hasMeasures() const override { return false; }
    bool hasVertexValues(const char* name) const override { return parts_.hasVertexValues(name); }
    void reverse() override { parts_.reverse(); }
    IORXGeometry* clone() const override { return new MultiSurface(*this); }
    Box box() const override { return parts_.box(); }
    void editVertices(const VertexEdit& edit) override { parts_.editVertices(edit); }

    unsigned partCount() const override { return parts_.size(); }
    IORXSurface* getPart(unsigned index) override { return parts_.at(index); }
    const IORXSurface* getPart(unsigned index) const override { return parts_.at(index); }
    // A part has to answer to kORXMultiSurfacePart. SurfaceBase does so for the classes built on
    // it: faces, strips, fans, meshes and composite surfaces.
    int appendPart(IORXGeometry* part) override { return parts_.append(part, kORXMultiSurfacePart); }
    IORXSurface* removeLastPart() override { return parts_.removeLast(); }
    int prepareMembers() override { return prepareEach(parts_); }
    bool forEachSurface(IORXAction<IORXSurface>& action) override { return parts_.forEach(action); }
    // Gives host code the list itself. prepareForWriting removes empty surfaces through it, after
    // which the part count and the indexes of later parts have changed.
    MemberList<IORXSurface>& members() { return parts_; }

private:
    MemberList<IORXSurface> parts_;
};

// Unlike MultiSurface this is a surface itself. It therefore has appearance references per side
// beside those of its members, and it can be a part of a multi surface or of another composite.
class CompositeSurface final : public SurfaceBase<IORXCompositeSurface, kORXCompositeSurface> {
public:
    unsigned getTypeCode() const override { return kORXTypeNone; }
    int acceptGeometryVisitor(IORXGeometryVisitor& v) override { return v.visitCompositeSurface(*this); }
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override
    {
        return v.visitCompositeSurface(*this);
    }
    int getDimension() const override { return surfaces_.dimension(); }
    bool hasMeasures() const override { return false; }
    bool hasVertexValues(const char* name) const override { return surfaces_.hasVertexValues(name); }
    void reverse() override { surfaces_.reverse(); }
    IORXGeometry* clone() const override { return new CompositeSurface(*this); }
    Box box() const override { return surfaces_.box(); }
    void editVertices(const VertexEdit& edit) override { surfaces_.editVertices(edit); }
    // Reached when the composite is handled as just a surface, as prepare3D does. prepareMembers
    // does the same work for callers that know they have a composite.
    int prepare() override { return prepareEach(surfaces_); }

    unsigned surfaceCount() const override { return surfaces_.size(); }
    IORXSurface* getSurface(unsigned index) override { return surfaces_.at(index); }
    const IORXSurface* getSurface(unsigned index) const override { return surfaces_.at(index); }
    int appendSurface(IORXGeometry* surface) override
    {
        return surfaces_.append(surface, kORXMultiSurfacePart);
    }
    int prepareMembers() override { return prepareEach(surfaces_); }
    bool forEachSurface(IORXAction<IORXSurface>& action) override { return surfaces_.forEach(action); }

private:
    MemberList<IORXSurface> surfaces_;
};

// Two separate surface lists make up the boundary, the outer and the inner one. Whatever concerns
// the solid as a whole has to go over both, while counts, indexes and appends work on one list at
// a time.
class BoundarySolid final : public GeometryBase<IORXBoundarySolid> {
public:
    void* castTo(int kind) override;
    unsigned getTypeCode() const override { return kORXTypeNone; }
    int acceptGeometryVisitor(IORXGeometryVisitor& v) override { return v.visitBoundarySolid(*this); }
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override
    {
        return v.visitBoundarySolid(*this);
    }
    // One list with dimension 3 is enough: a flat outer list with a three-dimensional inner one
    // gives 3. The result is 2 when neither reports 3.
    int getDimension() const override { return outer_.dimension() == 3 || inner_.dimension() == 3 ? 3 : 2; }
    bool hasMeasures() const override { return false; }
    bool hasVertexValues(const char* name) const override
    {
        return outer_.hasVertexValues(name) || inner_.hasVertexValues(name);
    }
    void reverse() override
    {
        // Both lists are turned together. Turning one alone would change how the inner surfaces
        // face relative to the outer ones.
        outer_.reverse();
        inner_.reverse();
    }
    IORXGeometry* clone() const override { return new BoundarySolid(*this); }
    Box box() const override
    {
        // Starts from the outer box and widens it by the inner one, so inner surfaces that reach
        // outside are still covered.
        Box b = outer_.box();
        b.add(inner_.box());
        return b;
    }
    void editVertices(const VertexEdit& edit) override
    {
        outer_.editVertices(edit);
        inner_.editVertices(edit);
    }

    unsigned outerSurfaceCount() const override { return outer_.size(); }
    unsigned innerSurfaceCount() const override { return inner_.size(); }
    IORXSurface* getOuterSurface(unsigned index) override { return outer_.at(index); }
    const IORXSurface* getOuterSurface(unsigned index) const override { return outer_.at(index); }
    IORXSurface* getInnerSurface(unsigned index) override { return inner_.at(index); }
    const IORXSurface* getInnerSurface(unsigned index) const override { return inner_.at(index); }
    int appendOuterSurface(IORXGeometry* surface) override
    {
        return outer_.append(surface, kORXMultiSurfacePart);
    }
    int appendInnerSurface(IORXGeometry* surface) override
    {
        return inner_.append(surface, kORXMultiSurfacePart);
    }
    // The bitwise or evaluates both operands, so the inner surfaces are prepared whatever the
    // outer ones returned. A logical or would skip them after a nonzero status.
    int prepareMembers() override { return prepareEach(outer_) | prepareEach(inner_); }
    bool forEachOuterSurface(IORXAction<IORXSurface>& action) override { return outer_.forEach(action); }
    bool forEachInnerSurface(IORXAction<IORXSurface>& action) override { return inner_.forEach(action); }

private:
    MemberList<IORXSurface> outer_;
    MemberList<IORXSurface> inner_;
};

class MultiSolid final : public GeometryBase<IORXMultiSolid> {
public:
    void* castTo(int kind) override;
    unsigned getTypeCode() const override { return kORXTypeNone; }
    int acceptGeometryVisitor(IORXGeometryVisitor& v) override { return v.visitMultiSolid(*this); }
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override
    {
        return v.visitMultiSolid(*this);
    }
    int getDimension() const override { return solids_.dimension(); }
    bool hasMeasures() const override { return false; }
    bool hasVertexValues(const char* name) const override { return solids_.hasVertexValues(name); }
    void reverse() override { solids_.reverse(); }
    IORXGeometry* clone() const override { return new MultiSolid(*this); }
    Box box() const override { return solids_.box(); }
    void editVertices(const VertexEdit& edit) override { solids_.editVertices(edit); }

    unsigned solidCount() const override { return solids_.size(); }
    IORXSolid* getSolid(unsigned index) override { return solids_.at(index); }
    const IORXSolid* getSolid(unsigned index) const override { return solids_.at(index); }
    // Asks for the general solid kind, whereas CompositeSolid below asks for boundary solids.
    int appendSolid(IORXGeometry* solid) override { return solids_.append(solid, kORXSolid); }
    int prepareMembers() override { return prepareEach(solids_); }
    bool forEachSolid(IORXAction<IORXSolid>& action) override { return solids_.forEach(action); }

private:
    MemberList<IORXSolid> solids_;
};

// Holds its members as simple solids and offers them under that name, but appendSimpleSolid asks
// for the kind kORXBoundarySolid.
class CompositeSolid final : public GeometryBase<IORXCompositeSolid> {
public:
    void* castTo(int kind) override;
    unsigned getTypeCode() const override { return kORXTypeNone; }
    int acceptGeometryVisitor(IORXGeometryVisitor& v) override { return v.visitCompositeSolid(*this); }
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override
    {
        return v.visitCompositeSolid(*this);
    }
    int getDimension() const override { return solids_.dimension(); }
    bool hasMeasures() const override { return false; }
    bool hasVertexValues(const char* name) const override { return solids_.hasVertexValues(name); }
    void reverse() override { solids_.reverse(); }
    IORXGeometry* clone() const override { return new CompositeSolid(*this); }
    Box box() const override { return solids_.box(); }
    void editVertices(const VertexEdit& edit) override { solids_.editVertices(edit); }

    unsigned simpleSolidCount() const override { return solids_.size(); }
    IORXSimpleSolid* getSimpleSolid(unsigned index) override { return solids_.at(index); }
    const IORXSimpleSolid* getSimpleSolid(unsigned index) const override { return solids_.at(index); }
    int appendSimpleSolid(IORXGeometry* solid) override { return solids_.append(solid, kORXBoundarySolid); }
    int prepareMembers() override { return prepareEach(solids_); }
    bool forEachSimpleSolid(IORXAction<IORXSimpleSolid>& action) override { return solids_.forEach(action); }

private:
    MemberList<IORXSimpleSolid> solids_;
};

}  // namespace orxhost
