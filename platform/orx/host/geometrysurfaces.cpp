/*
 * Implements faces, triangle strips and fans, meshes and the kind casts of multi-surfaces and
 * solids. A face owns one area and closes its boundaries in prepare(). A mesh keeps shared lists
 * of vertices, normals and texture coordinates, and its faces are index records into them;
 * prepareParts() turns these records into standalone Face members, which the part iterators walk,
 * while face iterators read the records directly. Changes to the mesh's faces drop the parts, so
 * prepareParts() has to run again before they can be walked. Unless noted, int results are 0 for
 * success and 1 for refusal.
 */
#include "orx/host/geometrysurfaces.h"

#include <algorithm>
#include <cmath>

#include "orx/host/geometryareas.h"
#include "orx/host/geometrycurves.h"

namespace orxhost {
namespace {

// A geometry can be taken over only when it is not null and no other owner holds it. One without a
// host object has no owner mark to check and is accepted.
bool acceptable(const IORXGeometry* geometry)
{
    const GeometryObject* object = hostObject(geometry);
    return geometry && !(object && object->owned());
}

// 3 when a vertex has a z, 2 otherwise.
int dimensionOf(const std::vector<Vertex>& vertices)
{
    return std::any_of(vertices.begin(), vertices.end(), [](const Vertex& v) { return v.hasZ(); }) ? 3 : 2;
}

// An empty list gives the box as default-constructed.
Box boxOf(const std::vector<Vertex>& vertices)
{
    Box b;
    for (const Vertex& v : vertices)
        b.add(v);
    return b;
}

// With an index past the end it returns 1 and leaves the outputs untouched.
int coordinatesAt(const std::vector<Vertex>& vertices, unsigned index, double& x, double& y, double& z)
{
    if (index >= vertices.size())
        return 1;
    x = vertices[index].x;
    y = vertices[index].y;
    z = vertices[index].z;
    return 0;
}

}  // namespace

// Closes a curve by adding a copy of its start point at the end: a line (0 0, 4 0, 4 3) gains a
// fourth vertex 0 0. A closed curve is left alone, so repeated calls add nothing. False means the
// curve has no start point, refused the new point, or is neither a line nor a path.
bool closeCurve(IORXCurve& curve)
{
    if (curve.isClosed())
        return true;
    Point start;
    if (curve.getStartPoint(start) != 0)
        return false;
    // castTo returns a void pointer to exactly the interface asked for, so it must be cast back to
    // that same interface and no other.
    if (auto* line = static_cast<IORXLine*>(curve.castTo(kORXLine)))
        return line->appendPoint(new Point(start.vertex())) == 0;
    if (auto* path = static_cast<IORXPath*>(curve.castTo(kORXPath)))
        return path->extendToPoint(new Point(start.vertex())) == 0;
    return false;
}

// Closes the outer boundary and each hole of a donut, or the single boundary of a simple area. The
// result of closeCurve is not passed on: a boundary that cannot be closed stays open without
// notice.
void closeArea(IORXArea& area)
{
    // Takes null, which castTo gives for an area of another kind, and an area without a boundary;
    // both are passed over.
    auto closeSimple = [](IORXSimpleArea* simple) {
        if (simple && simple->getBoundary())
            closeCurve(*simple->getBoundary());
    };
    if (auto* donut = static_cast<IORXDonut*>(area.castTo(kORXDonut))) {
        closeSimple(donut->getOuterBoundary());
        for (unsigned i = 0; i < donut->numInnerBoundaries(); ++i)
            closeSimple(donut->getInnerBoundary(i));
    } else {
        closeSimple(static_cast<IORXSimpleArea*>(area.castTo(kORXSimpleArea)));
    }
}

// ---------------------------------------------------------------- Face

Face::Face(const Face& other)
    : SurfaceBase<IORXFace, kORXFace>(other), area_(other.area_ ? cloneAs<IORXArea>(*other.area_) : nullptr)
{
}

// Answers 0 even without an area, since there is then nothing to close.
int Face::prepare()
{
    if (area_)
        closeArea(*area_);
    return 0;
}

// On success the face owns the area and destroys the one it had. On refusal the area stays with
// the caller and the present one is kept.
int Face::setArea(IORXArea* area, int)
{
    if (!acceptable(area) || !area->castTo(kORXArea))
        return 1;
    area_.reset(static_cast<IORXArea*>(area->castTo(kORXArea)));
    return 0;
}

// Adds a hole to the face's area, which must already be set. A donut takes the hole directly; a
// simple area first becomes the outer boundary of a new donut, which then replaces it as the
// face's area.
int Face::addInnerBoundary(IORXArea* area, int)
{
    if (!area_ || !acceptable(area) || !area->castTo(kORXSimpleArea))
        return 1;
    if (auto* donut = static_cast<IORXDonut*>(area_->castTo(kORXDonut)))
        return donut->addInnerBoundary(area);
    auto* outer = static_cast<IORXSimpleArea*>(area_->castTo(kORXSimpleArea));
    if (!outer)
        return 1;
    // The face must let go of the outer area before the donut takes it. Otherwise both would own
    // it, and the reset below would destroy it while the donut still refers to it.
    area_.release();
    auto* donut = new Donut(outer);
    donut->addInnerBoundary(area);
    area_.reset(donut);
    return 0;
}

// ---------------------------------------------------------------- strips and fans

template <class Interface, int Kind>
int TriangleSurfaceBase<Interface, Kind>::getDimension() const
{
    return dimensionOf(vertices_);
}

// The named values are reversed with the vertices, because they are matched to them by position.
template <class Interface, int Kind>
void TriangleSurfaceBase<Interface, Kind>::reverse()
{
    std::reverse(vertices_.begin(), vertices_.end());
    named_.reverse();
}

template <class Interface, int Kind>
Box TriangleSurfaceBase<Interface, Kind>::box() const
{
    return boxOf(vertices_);
}

template <class Interface, int Kind>
int TriangleSurfaceBase<Interface, Kind>::getVertex(unsigned index, double& x, double& y, double& z) const
{
    return coordinatesAt(vertices_, index, x, y, z);
}

// Builds a new line on each call from copies of the vertices and the named values; the surface
// keeps no pointer to it.
template <class Interface, int Kind>
IORXLine* TriangleSurfaceBase<Interface, Kind>::getPointsAsLine() const
{
    auto* line = new Line(vertices_);
    for (const std::string& name : named_.names()) {
        std::vector<double> values;
        named_.get(name.c_str(), values);
        line->setNamedVertexValues(name.c_str(), values.data(), static_cast<unsigned>(values.size()));
    }
    return line;
}

// The member bodies above are visible in this source only, so each interface that uses the
// template has to be instantiated here.
template class TriangleSurfaceBase<IORXTriangleStrip, kORXTriangleStrip>;
template class TriangleSurfaceBase<IORXTriangleFan, kORXTriangleFan>;

// ---------------------------------------------------------------- Mesh

class Mesh::FaceAccessor final : public IORXMeshFace {
public:
    // Keeps a reference to the mesh and a position rather than a pointer to a record, so it reads
    // whatever the face list holds at the time of the call.
    explicit FaceAccessor(const Mesh& mesh) : mesh_(mesh) {}
    ~FaceAccessor() override = default;

    bool next() override
    {
        // With two faces the position runs -1, 0, 1 and then 2, where next() returns false. It
        // stays at 2 on further calls, and there current() gives null.
        if (position_ + 1 >= static_cast<long>(mesh_.faces_.size())) {
            position_ = static_cast<long>(mesh_.faces_.size());
            return false;
        }
        ++position_;
        return true;
    }
    bool select(unsigned position) override
    {
        // A position out of range is refused and the present one kept. After a successful select,
        // next() goes on from the face that follows.
        if (position >= mesh_.faces_.size())
            return false;
        position_ = position;
        return true;
    }
    bool getAppearanceReference(int32_t& reference) const override
    {
        // Reference 0 stands for no appearance, so it is reported as false and the output is not
        // written.
        const FaceRecord* f = current();
        if (!f || f->appearance == 0)
            return false;
        reference = f->appearance;
        return true;
    }
    bool hasNormalIndices() const override { return current() && !current()->normals.empty(); }
    bool hasTextureIndices() const override { return current() && !current()->textures.empty(); }
    unsigned vertexIndexCount() const override
    {
        return current() ? static_cast<unsigned>(current()->vertices.size()) : 0;
    }
    int getVertexIndices(std::vector<uint32_t>& indices) const override
    {
        return give(current() ? &current()->vertices : nullptr, indices);
    }
    int getNormalIndices(std::vector<uint32_t>& indices) const override
    {
        return give(current() ? &current()->normals : nullptr, indices);
    }
    int getTextureIndices(std::vector<uint32_t>& indices) const override
    {
        return give(current() ? &current()->textures : nullptr, indices);
    }

private:
    // Null before the first next() or select(), past the end, and when the face list has shrunk
    // below the position.
    const FaceRecord* current() const
    {
        return position_ >= 0 && position_ < static_cast<long>(mesh_.faces_.size()) ? &mesh_.faces_[position_]
                                                                                    : nullptr;
    }
    // Answers 1 when indices were copied and 0 when there are none, unlike the mesh's own int
    // methods, where 0 is success. The output keeps its old contents on 0.
    static int give(const std::vector<uint32_t>* from, std::vector<uint32_t>& to)
    {
        if (!from || from->empty())
            return 0;
        to = *from;
        return 1;
    }

    const Mesh& mesh_;
    // Before the first face, so that the first next() lands on face 0.
    long position_ = -1;
};

Mesh::Mesh() = default;
Mesh::~Mesh() = default;

Mesh::Mesh(const Mesh& other)
    : SurfaceBase<IORXMesh, kORXMesh>(other), vertices_(other.vertices_), normals_(other.normals_),
      textures_(other.textures_), faces_(other.faces_)
{
}

int Mesh::getDimension() const
{
    return dimensionOf(vertices_);
}

// Normals and texture coordinates are reported under these fixed names; a different name, or null,
// gives false.
bool Mesh::hasVertexValues(const char* name) const
{
    if (!name)
        return false;
    const std::string n = name;
    if (n == "orx_vertex_normal_x" || n == "orx_vertex_normal_y" || n == "orx_vertex_normal_z")
        return !normals_.empty();
    if (n == "orx_texture_coordinate_u" || n == "orx_texture_coordinate_v")
        return !textures_.empty();
    // q is optional and stored as NaN when it was not given, so one real q among the coordinates
    // is enough.
    if (n == "orx_texture_coordinate_q")
        return std::any_of(textures_.begin(), textures_.end(),
                           [](const TextureCoordinate& t) { return !std::isnan(t.q); });
    return false;
}

void Mesh::reverse()
{
    // Each face runs the other way round; the lists stay.
    for (FaceRecord& f : faces_) {
        // A closed triangle stays closed: 0 1 2 0 becomes 0 2 1 0. A quad 0 1 2 3 becomes 3 2 1 0.
        // Normals and textures turn as well, so that each corner keeps its own.
        std::reverse(f.vertices.begin(), f.vertices.end());
        std::reverse(f.normals.begin(), f.normals.end());
        std::reverse(f.textures.begin(), f.textures.end());
    }
    // The parts were built with the old direction.
    parts_.clear();
}

void Mesh::editVertices(const VertexEdit& edit)
{
    for (Vertex& v : vertices_)
        edit(v);
    // The parts are faces made from the vertices: they move with them.
    parts_.editVertices(edit);
}

Box Mesh::box() const
{
    return boxOf(vertices_);
}

// Appends, so indices already used by faces keep their meaning. Without a z array each z is NaN,
// and a mesh with only such vertices has dimension 2.
int Mesh::addVertices(unsigned count, const double* x, const double* y, const double* z)
{
    if (count > 0 && (!x || !y))
        return 1;
    for (unsigned i = 0; i < count; ++i)
        vertices_.push_back(Vertex{x[i], y[i], z ? z[i] : kNaN, kNaN});
    return 0;
}

// Unlike for vertices, z is required here.
int Mesh::addVertexNormals(unsigned count, const double* x, const double* y, const double* z)
{
    if (count > 0 && (!x || !y || !z))
        return 1;
    for (unsigned i = 0; i < count; ++i)
        normals_.push_back(Vertex{x[i], y[i], z[i], kNaN});
    return 0;
}

int Mesh::addTextureCoordinates(unsigned count, const double* u, const double* v, const double* w,
                                const double* q)
{
    if (count > 0 && (!u || !v))
        return 1;
    for (unsigned i = 0; i < count; ++i)
        textures_.push_back(TextureCoordinate{u[i], v[i], w ? w[i] : kNaN, q ? q[i] : kNaN});
    return 0;
}

// The rule for each stored face: four vertex indices, four or no normal and texture indices, a
// reference not below 0, and each index inside its list. Methods that read vertices[3] or look up
// vertices by index without checking depend on it.
bool Mesh::validFace(const FaceRecord& f) const
{
    auto inside = [](const std::vector<uint32_t>& indices, std::size_t size) {
        return std::all_of(indices.begin(), indices.end(), [size](uint32_t i) { return i < size; });
    };
    return f.vertices.size() == 4 && (f.normals.empty() || f.normals.size() == 4) &&
           (f.textures.empty() || f.textures.size() == 4) && f.appearance >= 0 &&
           inside(f.vertices, vertices_.size()) && inside(f.normals, normals_.size()) &&
           inside(f.textures, textures_.size());
}

// Indices are checked against the lists as they are now, so the vertices, normals and texture
// coordinates of a face must be added before it. A refused face leaves the mesh unchanged.
int Mesh::addFace(const uint32_t* vertexIndices, unsigned count, const uint32_t* normalIndices,
                  const uint32_t* textureIndices, int32_t appearanceReference)
{
    if (!vertexIndices || (count != 3 && count != 4))
        return 1;
    // A triangle is kept closed on its first corner, as four indices.
    auto four = [count](const uint32_t* from) {
        std::vector<uint32_t> indices(from, from + count);
        // Corners 5 6 7 are stored as 5 6 7 5; an equal first and fourth vertex index is what
        // marks a triangle from here on.
        if (count == 3)
            indices.push_back(from[0]);
        return indices;
    };
    FaceRecord f;
    f.vertices = four(vertexIndices);
    if (normalIndices)
        f.normals = four(normalIndices);
    if (textureIndices)
        f.textures = four(textureIndices);
    f.appearance = appearanceReference;
    if (!validFace(f))
        return 1;
    faces_.push_back(std::move(f));
    parts_.clear();
    return 0;
}

// Checks the faces again without changing the mesh; a mesh without faces passes.
int Mesh::finishMesh()
{
    return std::all_of(faces_.begin(), faces_.end(), [this](const FaceRecord& f) { return validFace(f); })
               ? 0
               : 1;
}

// Gives 3 or 4 when all faces agree. 0 stands both for a mesh without faces and for one that mixes
// triangles and quads.
unsigned Mesh::verticesPerFace() const
{
    if (faces_.empty())
        return 0;
    auto corners = [](const FaceRecord& f) { return f.vertices[3] == f.vertices[0] ? 3u : 4u; };
    const unsigned first = corners(faces_.front());
    for (const FaceRecord& f : faces_)
        if (corners(f) != first)
            return 0;
    return first;
}

// Splits each quad along the diagonal from its first to its third corner and keeps triangles as
// they are. Face positions shift: a quad at 0 followed by a triangle at 1 leaves the triangle at
// 2, so a face iterator in use may then stand on a different face.
int Mesh::prepareTriangles()
{
    std::vector<FaceRecord> triangles;
    for (const FaceRecord& f : faces_) {
        if (f.vertices[3] == f.vertices[0]) {
            triangles.push_back(f);
            continue;
        }
        // a b c d becomes a b c a and a c d a.
        auto split = [](const std::vector<uint32_t>& i, bool second) {
            // A face without normals or textures has an empty list, which must stay empty to
            // remain valid.
            if (i.empty())
                return i;
            return second ? std::vector<uint32_t>{i[0], i[2], i[3], i[0]}
                          : std::vector<uint32_t>{i[0], i[1], i[2], i[0]};
        };
        for (bool second : {false, true})
            triangles.push_back(FaceRecord{split(f.vertices, second), split(f.normals, second),
                                           split(f.textures, second), f.appearance});
    }
    // Replaced only after the loop, which still reads the old faces.
    faces_ = std::move(triangles);
    parts_.clear();
    return 0;
}

// Rebuilds the parts from scratch, one Face for each record, with the vertices copied out of the
// shared list.
int Mesh::prepareParts()
{
    parts_.clear();
    for (const FaceRecord& f : faces_) {
        const unsigned corners = f.vertices[3] == f.vertices[0] ? 3 : 4;
        std::vector<Vertex> ring;
        for (unsigned k = 0; k < corners; ++k)
            ring.push_back(vertices_[f.vertices[k]]);
        // The ring repeats its first vertex to be closed: a triangle gives 4 vertices and a quad
        // 5. The corner count above leaves out a triangle's stored closing index, so the vertex is
        // not doubled.
        ring.push_back(ring.front());
        auto* face = new Face(new Polygon(new Line(ring)));
        if (f.appearance > 0)
            face->setAppearanceReference(f.appearance, kORXFrontSide);
        parts_.push(face);
    }
    return 0;
}

// The iterator walks the parts as they stand at each step, so it finds none until prepareParts()
// has run. The mesh owns it and ends it at the latest with itself.
IORXPartIterator* Mesh::createPartIterator()
{
    return partIterators_.make(parts_);
}

void Mesh::destroyPartIterator(IORXPartIterator* iterator)
{
    partIterators_.end(iterator);
}

IORXMeshFace* Mesh::createFaceIterator()
{
    return accessors_.make(*this);
}

// A pointer that this mesh did not hand out is ignored.
void Mesh::destroyFaceIterator(IORXMeshFace* face)
{
    accessors_.end(face);
}

int Mesh::getVertex(unsigned index, double& x, double& y, double& z) const
{
    return coordinatesAt(vertices_, index, x, y, z);
}

int Mesh::getNormal(unsigned index, double& x, double& y, double& z) const
{
    return coordinatesAt(normals_, index, x, y, z);
}

int Mesh::getTextureCoordinate(unsigned index, double& u, double& v, double& w, double& q) const
{
    if (index >= textures_.size())
        return 1;
    u = textures_[index].u;
    v = textures_[index].v;
    w = textures_[index].w;
    q = textures_[index].q;
    return 0;
}

// ---------------------------------------------------------------- surfaces and solids of members

void prepareMember(IORXGeometry& member)
{
    if (auto* surface = static_cast<IORXSurface*>(member.castTo(kORXSurface))) {
        surface->prepare();
    } else if (auto* solid = static_cast<IORXBoundarySolid*>(member.castTo(kORXBoundarySolid))) {
        solid->prepareMembers();
    } else if (auto* composite = static_cast<IORXCompositeSolid*>(member.castTo(kORXCompositeSolid))) {
        composite->prepareMembers();
    }
}

void* MultiSurface::castTo(int kind)
{
    return castToOwn(kind, kORXMultiSurface);
}

// Answers to the general solid kind besides its own. The pointer is converted to IORXSolid before
// it becomes void, because the caller casts it back to that interface and the address of a base
// may differ from that of the object.
void* BoundarySolid::castTo(int kind)
{
    if (kind == kORXSolid)
        return static_cast<IORXSolid*>(this);
    return castToOwn(kind, kORXBoundarySolid);
}

void* MultiSolid::castTo(int kind)
{
    return castToOwn(kind, kORXMultiSolid);
}

// Converts to IORXSolid first for the same reason as BoundarySolid.
void* CompositeSolid::castTo(int kind)
{
    if (kind == kORXSolid)
        return static_cast<IORXSolid*>(this);
    return castToOwn(kind, kORXCompositeSolid);
}

}  // namespace orxhost
