// Surfaces and solids of the host's geometry model: faces (a planar area),
// triangle strips and fans, meshes with named vertex values, multi-surfaces,
// composite surfaces and the solids made of them.
//
// A surface refers to its appearance (colour, texture) by a reference into
// the session's resources, one per side.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orx/iorxgeometry.h"
#include "orx/iorxgeometryareas.h"
#include "orx/iorxgeometrycollections.h"
#include "orx/iorxgeometrycurves.h"
#include "orx/iorxvisitor.h"

enum ORXSurfaceSide : int {
    kORXFrontSide = 1,
    kORXBackSide = 2,
};

class IORXSurface : public IORXGeometry {
public:
    // True and the reference when the side has an appearance.
    virtual bool getAppearanceReference(int32_t& reference, int side) const = 0;
    // 0 on success; non-zero for an unknown side or a reference below 1.
    virtual int setAppearanceReference(int32_t reference, int side) = 0;
    virtual int removeAppearanceReference(int side) = 0;
    // Readies the surface for writing (closes open boundaries); 0 on success.
    virtual int prepare() = 0;
};

class IORXFace : public IORXSurface {
public:
    // The area, lent; null for a face without one.
    virtual IORXArea* getArea() = 0;
    virtual const IORXArea* getArea() const = 0;
    // Takes the area out and gives it to the caller; the face is left without one.
    virtual IORXArea* takeArea() = 0;
    // Replaces the area (the old one is destroyed); the face takes the new one.
    virtual int setArea(IORXArea* area, int mode) = 0;
    // Adds a hole (a simple area, taken); the face's area becomes a donut.
    virtual int addInnerBoundary(IORXArea* area, int mode) = 0;
};

// Vertices and their named values, shared by strips and fans.
class IORXTriangleSurface : public IORXSurface {
public:
    virtual unsigned vertexCount() const = 0;
    virtual int getVertex(unsigned index, double& x, double& y, double& z) const = 0;
    // The vertices as a line (with their named values), the caller's.
    virtual IORXLine* getPointsAsLine() const = 0;
    virtual int setNamedVertexValues(const char* name, const double* values, unsigned count) = 0;
    virtual int getVertexValues(const char* name, std::vector<double>& values) const = 0;
    virtual std::vector<std::string> getVertexValueNames() const = 0;
};

// Triangle i is made of vertices i, i+1 and i+2.
class IORXTriangleStrip : public IORXTriangleSurface {
public:
    // True when the first triangle's winding is reversed.
    virtual bool isReversed() const = 0;
    virtual void setReversed(bool reversed) = 0;
};

// Triangle i is made of vertex 0 (the centre) and vertices i+1 and i+2.
class IORXTriangleFan : public IORXTriangleSurface {};

// One face of a mesh, reached through a face accessor.
class IORXMeshFace {
public:
    // Moves to the next face (the first one after creation); false at the end.
    virtual bool next() = 0;
    // Moves to the face at the position; false when there is none.
    virtual bool select(unsigned position) = 0;
    virtual bool getAppearanceReference(int32_t& reference) const = 0;
    virtual bool hasNormalIndices() const = 0;
    virtual bool hasTextureIndices() const = 0;
    virtual unsigned vertexIndexCount() const = 0;
    // 1 and the indices on success.
    virtual int getVertexIndices(std::vector<uint32_t>& indices) const = 0;
    virtual int getNormalIndices(std::vector<uint32_t>& indices) const = 0;
    virtual int getTextureIndices(std::vector<uint32_t>& indices) const = 0;

protected:
    virtual ~IORXMeshFace() = default;
};

// Vertices, normals and texture coordinates (u, v, w, q) in lists; faces of
// four indices into each (a triangle repeats its first vertex), each with
// an appearance reference.
class IORXMesh : public IORXSurface {
public:
    virtual int addVertices(unsigned count, const double* x, const double* y, const double* z) = 0;
    virtual int addVertexNormals(unsigned count, const double* x, const double* y, const double* z) = 0;
    // w and q may be null (NaN each).
    virtual int addTextureCoordinates(unsigned count, const double* u, const double* v, const double* w,
                                      const double* q) = 0;
    // Indices must lie inside the lists; normal and texture indices may be
    // null.  An appearance reference of 0 means none.
    virtual int addFace(const uint32_t* vertexIndices, unsigned count, const uint32_t* normalIndices,
                        const uint32_t* textureIndices, int32_t appearanceReference) = 0;
    // Checks the mesh; 0 when every face is valid.
    virtual int finishMesh() = 0;
    // 3 when every face is a triangle, 4 when every face has four corners,
    // 0 otherwise (or without faces).
    virtual unsigned verticesPerFace() const = 0;
    // Splits four-cornered faces into two triangles each.
    virtual int prepareTriangles() = 0;
    // Builds the parts (one face geometry per mesh face) for the part iterator.
    virtual int prepareParts() = 0;
    virtual IORXPartIterator* createPartIterator() = 0;
    virtual void destroyPartIterator(IORXPartIterator* iterator) = 0;
    // Face accessors belong to the mesh: they end with destroyFaceIterator
    // or with the mesh.
    virtual IORXMeshFace* createFaceIterator() = 0;
    virtual void destroyFaceIterator(IORXMeshFace* face) = 0;
    virtual int getVertex(unsigned index, double& x, double& y, double& z) const = 0;
    virtual int getNormal(unsigned index, double& x, double& y, double& z) const = 0;
    virtual int getTextureCoordinate(unsigned index, double& u, double& v, double& w, double& q) const = 0;
    virtual int hasVertices() const = 0;
    virtual unsigned vertexCount() const = 0;
    virtual unsigned normalCount() const = 0;
    virtual unsigned textureCoordinateCount() const = 0;
    virtual unsigned faceCount() const = 0;
    // Ready the mesh for writing one appearance group (the front appearance
    // set last); 0 on success.
    virtual int prepareGroupFirst() = 0;
    virtual int prepareGroupSecond() = 0;
};

class IORXMultiSurface : public IORXGeometry {
public:
    virtual unsigned partCount() const = 0;
    virtual IORXSurface* getPart(unsigned index) = 0;
    virtual const IORXSurface* getPart(unsigned index) const = 0;
    // Takes a surface (kind kORXMultiSurfacePart); anything else is refused.
    virtual int appendPart(IORXGeometry* part) = 0;
    virtual IORXSurface* removeLastPart() = 0;
    virtual int prepareMembers() = 0;
    virtual bool forEachSurface(IORXAction<IORXSurface>& action) = 0;
};

// A surface made of connected surfaces.
class IORXCompositeSurface : public IORXSurface {
public:
    virtual unsigned surfaceCount() const = 0;
    virtual IORXSurface* getSurface(unsigned index) = 0;
    virtual const IORXSurface* getSurface(unsigned index) const = 0;
    virtual int appendSurface(IORXGeometry* surface) = 0;
    virtual int prepareMembers() = 0;
    virtual bool forEachSurface(IORXAction<IORXSurface>& action) = 0;
};

class IORXSolid : public IORXGeometry {};
class IORXSimpleSolid : public IORXSolid {};

// A solid bounded by outer surfaces, with inner surfaces around its voids.
class IORXBoundarySolid : public IORXSimpleSolid {
public:
    virtual unsigned outerSurfaceCount() const = 0;
    virtual unsigned innerSurfaceCount() const = 0;
    virtual IORXSurface* getOuterSurface(unsigned index) = 0;
    virtual const IORXSurface* getOuterSurface(unsigned index) const = 0;
    virtual IORXSurface* getInnerSurface(unsigned index) = 0;
    virtual const IORXSurface* getInnerSurface(unsigned index) const = 0;
    virtual int appendOuterSurface(IORXGeometry* surface) = 0;
    virtual int appendInnerSurface(IORXGeometry* surface) = 0;
    virtual int prepareMembers() = 0;
    virtual bool forEachOuterSurface(IORXAction<IORXSurface>& action) = 0;
    virtual bool forEachInnerSurface(IORXAction<IORXSurface>& action) = 0;
};

class IORXMultiSolid : public IORXGeometry {
public:
    virtual unsigned solidCount() const = 0;
    virtual IORXSolid* getSolid(unsigned index) = 0;
    virtual const IORXSolid* getSolid(unsigned index) const = 0;
    virtual int appendSolid(IORXGeometry* solid) = 0;
    virtual int prepareMembers() = 0;
    virtual bool forEachSolid(IORXAction<IORXSolid>& action) = 0;
};

// A solid made of simple solids that share boundaries.
class IORXCompositeSolid : public IORXSolid {
public:
    virtual unsigned simpleSolidCount() const = 0;
    virtual IORXSimpleSolid* getSimpleSolid(unsigned index) = 0;
    virtual const IORXSimpleSolid* getSimpleSolid(unsigned index) const = 0;
    virtual int appendSimpleSolid(IORXGeometry* solid) = 0;
    virtual int prepareMembers() = 0;
    virtual bool forEachSimpleSolid(IORXAction<IORXSimpleSolid>& action) = 0;
};

// Further 3D kinds of the geometry visitors; the host makes none.  The
// plug-in reaches them through an equivalent geometry (the caller's).
class IORXSolidKindA : public IORXSolid {
public:
    virtual IORXBoundarySolid* asBoundarySolid() const = 0;
    virtual int getStartPoint(IORXPoint& into) const = 0;
    virtual int getEndPoint(IORXPoint& into) const = 0;
};

class IORXSolidKindB : public IORXSolid {
public:
    virtual IORXBoundarySolid* asBoundarySolid() const = 0;
};

class IORXSurfaceKindA : public IORXSurface {
public:
    virtual IORXFace* asFace() const = 0;
    virtual int getStartPoint(IORXPoint& into) const = 0;
    virtual int getEndPoint(IORXPoint& into) const = 0;
};

class IORX3DKindA : public IORXGeometry {
public:
    virtual IORXGeometry* asGeometry() const = 0;
};

class IORX3DKindB : public IORXGeometry {
public:
    virtual IORXGeometry* asGeometry() const = 0;
};
