/*
 * Converts geometries to JSON and back for the host. Writing goes through a visitor:
 * geometryToJson hands a Writer to the geometry, the matching visit method fills one result
 * object, and nested members go through geometryToJson again with a Writer of their own. Reading
 * is a recursive descent: read looks at "type", builds the host's own class and passes a growing
 * depth to its members. Reading functions report bad input by throwing Failure, which
 * geometryFromJson turns into an error text. The two halves must agree on type names, field names
 * and the treatment of absent values, so a change on one side needs its counterpart on the other.
 */
#include "orx/host/geometryjson.h"

#include <cmath>
#include <memory>

#include "orx/host/geometryareas.h"
#include "orx/host/geometrycollections.h"
#include "orx/host/geometrycurves.h"
#include "orx/host/geometryjsonraster.h"
#include "orx/host/geometrysurfaces.h"
#include "orx/host/jsonnumber.h"
#include "wyn/utf8.h"

namespace orxhost {
namespace {

using nlohmann::json;

// ---------------------------------------------------------------- writing

json number(double value)
{
    // JSON has no form for infinity or not-a-number, and the library would print them as null,
    // which here already means an absent z. They are written as texts instead, and readNumber
    // turns those texts back into numbers.
    if (const char* text = nonFiniteText(value))
        return text;
    return value;
}

// The place in the list gives a number its meaning, so a vertex with a measure but no z needs a
// null to hold the third place. For x 1, y 2 and measure 5 the result is [1, 2, null, 5], while
// [1, 2, 5] is read back as z 5. readVertex relies on this layout.
json vertexJson(const Vertex& v)
{
    json out = json::array({number(v.x), number(v.y)});
    if (v.hasM()) {
        out.push_back(v.hasZ() ? number(v.z) : json(nullptr));
        out.push_back(number(v.m));
    } else if (v.hasZ()) {
        out.push_back(number(v.z));
    }
    return out;
}

json verticesJson(const std::vector<Vertex>& vertices)
{
    json out = json::array();
    for (const Vertex& v : vertices)
        out.push_back(vertexJson(v));
    return out;
}

json numbersJson(const std::vector<double>& values)
{
    json out = json::array();
    for (double v : values)
        out.push_back(number(v));
    return out;
}

// A template because lines and triangle surfaces both offer these two getters and are handed in
// through different interfaces. The result is an empty list when there are no names, which callers
// test in order to leave the field out.
template <class WithValues>
json vertexValuesJson(const WithValues& geometry)
{
    json out = json::array();
    for (const std::string& name : geometry.getVertexValueNames()) {
        std::vector<double> values;
        geometry.getVertexValues(name.c_str(), values);
        out.push_back({{"name", name}, {"values", numbersJson(values)}});
    }
    return out;
}

// The order is front, then back, as readAppearance expects. Both start at 0, so a side for which
// the call stores nothing is written as 0, and the reader leaves a side with 0 unset.
json appearanceJson(const IORXSurface& surface)
{
    int32_t front = 0, back = 0;
    surface.getAppearanceReference(front, kORXFrontSide);
    surface.getAppearanceReference(back, kORXBackSide);
    return json::array({front, back});
}

// The host's own line gives its vertices directly. Asking it for points through getPoint() would
// make and keep a point object for each vertex, merely to copy the values out. Other
// implementations of the interface have to be asked point by point.
std::vector<Vertex> lineVertices(const IORXLine& line)
{
    if (auto* own = dynamic_cast<const Line*>(&line))
        return own->vertices();
    std::vector<Vertex> vertices;
    for (unsigned i = 0; i < line.numPoints(); ++i)
        vertices.push_back(vertexOf(*line.getPoint(i)));
    return vertices;
}

// One Writer serves one geometry: a visit method assigns the whole of result, so using the same
// Writer for a member would overwrite its parent. A visit returns 0 when result is complete. Any
// other value means there is no result, and error then tells the two cases apart: empty for a kind
// without a JSON form, filled when the content could not be read.
class Writer final : public IORXGeometryVisitorConst {
public:
    json result;
    std::string error;

    int getVersion() const override { return kORXGeometryVisitorVersion; }

    int visitAggregate(const IORXAggregate& g) override { return parts("aggregate", g); }
    int visitMultiPoint(const IORXMultiPoint& g) override { return parts("multipoint", g); }
    int visitMultiCurve(const IORXMultiCurve& g) override { return parts("multicurve", g); }
    int visitMultiArea(const IORXMultiArea& g) override { return parts("multiarea", g); }

    int visitPoint(const IORXPoint& g) override
    {
        result = {{"type", "point"}, {"x", number(g.getX())}, {"y", number(g.getY())}};
        if (g.hasZ())
            result["z"] = number(g.getZ());
        // Whether there is a measure is taken from the return code, 0 meaning that m was filled.
        // Without one the field is left out, and the reader then gives the point kNaN as its
        // measure.
        double m = 0.0;
        if (g.getMeasure(m) == 0)
            result["m"] = number(m);
        return 0;
    }

    int visitLine(const IORXLine& g) override
    {
        result = {{"type", "line"}, {"vertices", verticesJson(lineVertices(g))}};
        json values = vertexValuesJson(g);
        if (!values.empty())
            result["vertex_values"] = values;
        return 0;
    }

    int visitArc(const IORXArc& g) override
    {
        Point centre, start, end, interior;
        double rotation, primary, secondary, startAngle, sweep;
        g.getArcParameters(centre, rotation, primary, secondary, startAngle, sweep, start, end);
        // The sum is only the fallback for arcs of other implementations. The host's Arc stores
        // its end angle separately so that reversing twice is exact, and working it out again from
        // start and sweep could differ in the last digits.
        double endAngle = startAngle + sweep;
        bool hasInterior = g.getArcKind() == kORXArcByThreePoints;
        if (auto* own = dynamic_cast<const Arc*>(&g)) {
            endAngle = own->shape().end;
            // The host's arc can hold an interior point whatever its kind says, because
            // setInterior() does not touch the kind. Its own flag is therefore asked, and the kind
            // decides only for other implementations.
            hasInterior = own->hasInterior();
        }
        result = {{"type", "arc"},
                  {"kind", g.getArcKind()},
                  {"centre", vertexJson(centre.vertex())},
                  {"rotation", number(rotation)},
                  {"primary_axis", number(primary)},
                  {"secondary_axis", number(secondary)},
                  {"start_angle", number(startAngle)},
                  {"sweep_angle", number(sweep)},
                  {"end_angle", number(endAngle)},
                  {"start_point", vertexJson(start.vertex())},
                  {"end_point", vertexJson(end.vertex())}};
        // The field is written only when the arc also succeeds in giving the point, so a failed
        // call does not leave a meaningless default vertex in the output.
        if (hasInterior && g.getInteriorPoint(interior) == 0)
            result["interior_point"] = vertexJson(interior.vertex());
        return 0;
    }

    int visitPath(const IORXPath& g) override
    {
        json segments = json::array();
        for (unsigned i = 0; i < g.numSegments(); ++i)
            segments.push_back(of(g.getSegment(i)));
        result = {{"type", "path"}, {"segments", segments}};
        return 0;
    }

    int visitPolygon(const IORXPolygon& g) override
    {
        result = {{"type", "polygon"}, {"boundary", of(g.getBoundary())}};
        return 0;
    }

    int visitEllipse(const IORXEllipse& g) override
    {
        result = {{"type", "ellipse"}, {"boundary", of(g.getBoundaryArc())}};
        return 0;
    }

    int visitDonut(const IORXDonut& g) override
    {
        json inner = json::array();
        for (unsigned i = 0; i < g.numInnerBoundaries(); ++i)
            inner.push_back(of(g.getInnerBoundary(i)));
        result = {{"type", "donut"}, {"outer", of(g.getOuterBoundary())}, {"inner", inner}};
        return 0;
    }

    // Text is written as UTF-8 when that loses nothing, and otherwise as a list of UTF-16 code
    // units. The loss is found by converting there and back and comparing: an unpaired surrogate
    // such as 0xD800 has no valid UTF-8 form, so such a text ends up in "text_utf16". readText
    // accepts either field.
    int visitText(const IORXText& g) override
    {
        result = {{"type", "text"}};
        std::string utf16;
        g.getTextEncoded("utf-16le", utf16);
        std::u16string units;
        // The bytes come low byte first, so 0x41 0x00 becomes the unit 0x0041. The casts to
        // unsigned char keep a byte of 0x80 or more from being sign-extended and setting the upper
        // bits. The bound i + 1 stops before an odd byte at the end.
        for (std::size_t i = 0; i + 1 < utf16.size(); i += 2)
            units.push_back(static_cast<char16_t>(static_cast<unsigned char>(utf16[i]) |
                                                  (static_cast<unsigned char>(utf16[i + 1]) << 8)));
        std::u16string back;
        const std::string utf8 = wyn::ex::utf8FromUtf16(units);
        if (utf8ToUtf16(utf8, back) && back == units) {
            result["text"] = utf8;
        } else {
            json codes = json::array();
            for (char16_t c : units)
                codes.push_back(static_cast<unsigned>(c));
            result["text_utf16"] = codes;
        }
        result["size"] = number(g.getSize());
        result["rotation"] = number(g.getRotation());
        result["font"] = g.getFontName();
        result["bold"] = g.isBold();
        result["italic"] = g.isItalic();
        result["underlined"] = g.isUnderlined();
        result["location"] = of(g.getLocation());
        return 0;
    }

    // This kind is written as a typed object, which read() turns into a NullGeometry. A bare JSON
    // null is something else: it stands for a pointer that was null, and read() refuses it because
    // it has no "type".
    int visitGeometryKindD(const IORXGeometryKindD&) override
    {
        result = {{"type", "null"}};
        return 0;
    }

    // The one visit that fills error. geometryToJson uses that to report failure for a raster it
    // could not write, where an unsupported kind, with error left empty, still counts as written.
    int visitRaster(const IORXRaster& g) override { return rasterToJson(g, result, error) ? 0 : 1; }

    // A face may have no area. The field is then left out rather than written as null, since the
    // reader tests only whether the field is there and would try to read a null as a geometry.
    int visitFace(const IORXFace& g) override
    {
        result = {{"type", "face"}, {"appearance", appearanceJson(g)}};
        if (g.getArea())
            result["area"] = of(g.getArea());
        return 0;
    }

    // triangles() assigns result as a whole, so the flag has to be added after that call or it
    // would be lost.
    int visitTriangleStrip(const IORXTriangleStrip& g) override
    {
        triangles("triangle_strip", g);
        result["reversed"] = g.isReversed();
        return 0;
    }

    int visitTriangleFan(const IORXTriangleFan& g) override
    {
        triangles("triangle_fan", g);
        return 0;
    }

    int visitMesh(const IORXMesh& g) override
    {
        std::vector<Vertex> vertices, normals;
        json textures = json::array();
        for (unsigned i = 0; i < g.vertexCount(); ++i) {
            Vertex v;
            g.getVertex(i, v.x, v.y, v.z);
            vertices.push_back(v);
        }
        for (unsigned i = 0; i < g.normalCount(); ++i) {
            Vertex v;
            g.getNormal(i, v.x, v.y, v.z);
            normals.push_back(v);
        }
        for (unsigned i = 0; i < g.textureCoordinateCount(); ++i) {
            double u, v, w, q;
            g.getTextureCoordinate(i, u, v, w, q);
            textures.push_back({number(u), number(v), number(w), number(q)});
        }
        json faces = json::array();
        // The index lists of the faces are taken from the records of the host's own Mesh. Normals
        // and textures are optional for each face and are written only when present; readMesh
        // takes a missing list as an empty one.
        if (auto* own = dynamic_cast<const Mesh*>(&g)) {
            for (const Mesh::FaceRecord& f : own->faces()) {
                json face = {{"vertices", f.vertices}, {"appearance", f.appearance}};
                if (!f.normals.empty())
                    face["normals"] = f.normals;
                if (!f.textures.empty())
                    face["textures"] = f.textures;
                faces.push_back(face);
            }
        }
        result = {{"type", "mesh"},
                  {"vertices", verticesJson(vertices)},
                  {"normals", verticesJson(normals)},
                  {"texture_coordinates", textures},
                  {"faces", faces},
                  {"appearance", appearanceJson(g)}};
        return 0;
    }

    int visitMultiSurface(const IORXMultiSurface& g) override
    {
        json parts = json::array();
        for (unsigned i = 0; i < g.partCount(); ++i)
            parts.push_back(of(g.getPart(i)));
        result = {{"type", "multisurface"}, {"parts", parts}};
        return 0;
    }

    int visitCompositeSurface(const IORXCompositeSurface& g) override
    {
        json surfaces = json::array();
        for (unsigned i = 0; i < g.surfaceCount(); ++i)
            surfaces.push_back(of(g.getSurface(i)));
        result = {{"type", "composite_surface"}, {"surfaces", surfaces}, {"appearance", appearanceJson(g)}};
        return 0;
    }

    int visitBoundarySolid(const IORXBoundarySolid& g) override
    {
        json outer = json::array(), inner = json::array();
        for (unsigned i = 0; i < g.outerSurfaceCount(); ++i)
            outer.push_back(of(g.getOuterSurface(i)));
        for (unsigned i = 0; i < g.innerSurfaceCount(); ++i)
            inner.push_back(of(g.getInnerSurface(i)));
        result = {{"type", "boundary_solid"}, {"outer", outer}, {"inner", inner}};
        return 0;
    }

    int visitMultiSolid(const IORXMultiSolid& g) override
    {
        json solids = json::array();
        for (unsigned i = 0; i < g.solidCount(); ++i)
            solids.push_back(of(g.getSolid(i)));
        result = {{"type", "multisolid"}, {"solids", solids}};
        return 0;
    }

    int visitCompositeSolid(const IORXCompositeSolid& g) override
    {
        json solids = json::array();
        for (unsigned i = 0; i < g.simpleSolidCount(); ++i)
            solids.push_back(of(g.getSimpleSolid(i)));
        result = {{"type", "composite_solid"}, {"solids", solids}};
        return 0;
    }

    // Kinds the host does not make have no JSON form.
    int visitGeometryKindC(const IORXGeometryKindC&) override { return 1; }
    int visitSolidKindA(const IORXSolidKindA&) override { return 1; }
    int visitSolidKindB(const IORXSolidKindB&) override { return 1; }
    int visitSurfaceKindA(const IORXSurfaceKindA&) override { return 1; }
    int visit3DKindA(const IORX3DKindA&) override { return 1; }
    int visitGeometryKindE(const IORXGeometryKindE&) override { return 1; }
    int visitGeometryKindF(const IORXGeometryKindF&) override { return 1; }
    int visitCurveKindA(const IORXCurveKindA&) override { return 1; }
    int visitCurveKindB(const IORXCurveKindB&) override { return 1; }
    int visitGeometryKindA(const IORXGeometryKindA&) override { return 1; }
    int visit3DKindB(const IORX3DKindB&) override { return 1; }

private:
    // Goes through the public function, and so through a new Writer, which leaves this one's
    // result alone. A member of a kind without a JSON form becomes an "unknown" object inside its
    // parent, and the parent still succeeds. A null member becomes JSON null.
    json of(const IORXGeometry* member) const { return member ? geometryToJson(*member) : json(nullptr); }

    int parts(const char* type, const IORXAggregate& g)
    {
        json list = json::array();
        for (unsigned i = 0; i < g.partCount(); ++i)
            list.push_back(of(g.getPart(i)));
        result = {{"type", type}, {"parts", list}};
        return 0;
    }

    // Shared by strips and fans. Vertices are fetched as x, y and z only, and any further values
    // for each vertex travel by name in "vertex_values". It replaces result, so callers add their
    // own fields afterwards.
    void triangles(const char* type, const IORXTriangleSurface& g)
    {
        std::vector<Vertex> vertices;
        for (unsigned i = 0; i < g.vertexCount(); ++i) {
            Vertex v;
            g.getVertex(i, v.x, v.y, v.z);
            vertices.push_back(v);
        }
        result = {{"type", type}, {"vertices", verticesJson(vertices)}, {"appearance", appearanceJson(g)}};
        json values = vertexValuesJson(g);
        if (!values.empty())
            result["vertex_values"] = values;
    }
};

// ---------------------------------------------------------------- reading

// Deeper nesting than real geometries reach is refused rather than followed.
constexpr int kMaxDepth = 64;

// Thrown by the reading functions and caught in geometryFromJson, so a problem at any depth ends
// the whole read. Whatever is half built is given back on the way out by the Made objects that
// hold it.
struct Failure {
    std::string what;
};

// Owns a geometry under construction.
struct Made {
    // Every early exit by exception destroys the geometry, unless release() has passed it on.
    // Copying is forbidden because two owners would destroy the same geometry twice. Call
    // release() only once the new owner has accepted the pointer.
    IORXGeometry* geometry = nullptr;
    explicit Made(IORXGeometry* g = nullptr) : geometry(g) {}
    Made(const Made&) = delete;
    ~Made()
    {
        if (geometry)
            destroyOwnedGeometry(geometry);
    }
    IORXGeometry* release() { return std::exchange(geometry, nullptr); }
};

// Accepts a JSON number, or one of the texts that number() writes for non-finite values. Callers
// that cannot work with infinity or not-a-number must check for it themselves, as readArc and
// readText do.
double readNumber(const json& j, const char* what)
{
    if (j.is_number())
        return j.get<double>();
    if (j.is_string())
        if (const std::optional<double> nonFinite = nonFiniteFromText(j.get_ref<const std::string&>()))
            return *nonFinite;
    throw Failure{std::string(what) + " is not a number"};
}

// The result refers into j and lives only as long as j does. Testing for an object first gives a
// plain message when a list or a number stands where an object belongs.
const json& field(const json& j, const char* name)
{
    if (!j.is_object() || !j.contains(name))
        throw Failure{std::string("no \"") + name + "\""};
    return j.at(name);
}

double numberField(const json& j, const char* name)
{
    return readNumber(field(j, name), name);
}

const json& arrayField(const json& j, const char* name)
{
    const json& a = field(j, name);
    if (!a.is_array())
        throw Failure{std::string("\"") + name + "\" is not a list"};
    return a;
}

// The reverse of vertexJson: kNaN marks an absent z or measure. [1, 2] has neither, [1, 2, 3] has
// z 3, and [1, 2, null, 5] has measure 5 without z. A null is allowed only in the third place; in
// the others readNumber refuses it.
Vertex readVertex(const json& j)
{
    if (!j.is_array() || j.size() < 2 || j.size() > 4)
        throw Failure{"a vertex is not [x, y, z, m]"};
    Vertex v{readNumber(j[0], "x"), readNumber(j[1], "y"), kNaN, kNaN};
    if (j.size() >= 3 && !j[2].is_null())
        v.z = readNumber(j[2], "z");
    if (j.size() == 4)
        v.m = readNumber(j[3], "m");
    return v;
}

std::vector<Vertex> readVertices(const json& j, const char* name)
{
    std::vector<Vertex> vertices;
    for (const json& v : arrayField(j, name))
        vertices.push_back(readVertex(v));
    return vertices;
}

std::vector<double> readNumbers(const json& j)
{
    if (!j.is_array())
        throw Failure{"values are not a list"};
    std::vector<double> values;
    for (const json& v : j)
        values.push_back(readNumber(v, "a value"));
    return values;
}

std::vector<uint32_t> readIndices(const json& j)
{
    if (!j.is_array())
        throw Failure{"indices are not a list"};
    std::vector<uint32_t> indices;
    for (const json& v : j) {
        // The type and range are tested before the conversion, because converting first would cut
        // a large value down: 4294967296 would become index 0. Negative numbers and fractions are
        // refused as well, and so is a value built in memory from a signed int, since the library
        // keeps that as a signed number.
        if (!v.is_number_unsigned() || v.get<uint64_t>() > UINT32_MAX)
            throw Failure{"an index is not a 32-bit count"};
        indices.push_back(v.get<uint32_t>());
    }
    return indices;
}

int32_t readReference(const json& j)
{
    // Signed and unsigned numbers both pass the type test. An unsigned value above the range of
    // int64_t turns negative when converted, so 18446744073709551615 is seen as -1 and is caught
    // by the test against 0.
    if (!j.is_number_integer() || j.get<int64_t>() < 0 || j.get<int64_t>() > INT32_MAX)
        throw Failure{"an appearance reference is not a 32-bit reference"};
    return j.get<int32_t>();
}

// The vertices must already be in the target, since the values are checked against them: a
// non-zero return, such as for a list of another length, is reported as a failure. A missing field
// simply means that there are no values.
template <class Target>
void readVertexValues(const json& j, Target& target)
{
    if (!j.contains("vertex_values"))
        return;
    for (const json& entry : arrayField(j, "vertex_values")) {
        const json& name = field(entry, "name");
        if (!name.is_string())
            throw Failure{"a vertex value name is not a text"};
        std::vector<double> values = readNumbers(field(entry, "values"));
        if (target.setNamedVertexValues(name.get_ref<const std::string&>().c_str(), values.data(),
                                        static_cast<unsigned>(values.size())) != 0)
            throw Failure{"vertex values \"" + name.get<std::string>() + "\" do not match the vertices"};
    }
}

void readAppearance(const json& j, IORXSurface& surface)
{
    if (!j.contains("appearance"))
        return;
    const json& a = arrayField(j, "appearance");
    if (a.size() != 2)
        throw Failure{"\"appearance\" is not [front, back]"};
    // Both references are read before either is set, so a bad second one leaves the surface
    // unchanged. A 0 is not passed on: for [0, 7] only the back side is set, to 7, and the front
    // keeps what the surface started with.
    const int32_t sides[2] = {readReference(a[0]), readReference(a[1])};
    for (int i = 0; i < 2; ++i)
        if (sides[i] != 0)
            surface.setAppearanceReference(sides[i], i == 0 ? kORXFrontSide : kORXBackSide);
}

// A missing flag counts as false, but a flag of another type, such as 1 or "true", is an error
// rather than being converted.
bool readFlag(const json& j, const char* name)
{
    if (!j.contains(name))
        return false;
    if (!j.at(name).is_boolean())
        throw Failure{std::string("\"") + name + "\" is not true or false"};
    return j.at(name).get<bool>();
}

IORXGeometry* read(const json& j, int depth);

// A member that must be of a kind (castTo); `what` names it in messages.
template <class T>
T* readMember(const json& j, int depth, int kind, const char* what)
{
    Made made(read(j, depth + 1));
    void* typed = made.geometry->castTo(kind);
    if (!typed)
        throw Failure{std::string(what) + " is not of its kind"};
    made.release();
    return static_cast<T*>(typed);
}

Arc* readArc(const json& j)
{
    Arc::Shape shape;
    shape.centre = readVertex(field(j, "centre"));
    shape.rotation = numberField(j, "rotation");
    shape.primary = numberField(j, "primary_axis");
    shape.secondary = numberField(j, "secondary_axis");
    shape.start = numberField(j, "start_angle");
    shape.sweep = numberField(j, "sweep_angle");
    // The comparisons are written as !(a > b) so that not-a-number fails them too. A sweep may be
    // negative, for a clockwise arc, and may reach a whole turn either way: -360 passes and 361
    // does not.
    if (!std::isfinite(shape.primary) || !(shape.primary > 0.0) || !std::isfinite(shape.secondary) ||
        !(shape.secondary > 0.0) || !std::isfinite(shape.start) || !std::isfinite(shape.sweep) ||
        !(std::fabs(shape.sweep) <= 360.0))
        throw Failure{"the arc's axes or angles are out of range"};
    const Vertex start = readVertex(field(j, "start_point"));
    const Vertex end = readVertex(field(j, "end_point"));
    // Both end points are handed over, so the arc keeps them as written instead of computing them
    // from the angles. They can also carry z and measures, which the angles alone could not give.
    auto* arc = new Arc(shape, &start, &end);
    if (j.contains("end_angle"))
        arc->restoreEndAngle(numberField(j, "end_angle"));
    if (j.contains("interior_point"))
        arc->setInterior(readVertex(j.at("interior_point")));
    const json& kind = field(j, "kind");
    if (!kind.is_number_integer() ||
        (kind.get<int64_t>() != kORXArcByCentre && kind.get<int64_t>() != kORXArcByThreePoints)) {
        arc->destroy();
        throw Failure{"unknown arc kind"};
    }
    arc->setKind(kind.get<int>());
    return arc;
}

// Reads the members of a collection. Which parts are allowed is decided by the collection's own
// appendPart(), not here: a non-zero return means that the part was not taken, so member still
// owns and destroys it. After success it must be released, or it would be destroyed while the
// collection holds it.
template <class Aggregate>
IORXGeometry* readParts(const json& j, int depth, const char* name = "parts")
{
    Made made(new Aggregate());
    auto* aggregate = static_cast<Aggregate*>(made.geometry);
    for (const json& part : arrayField(j, name)) {
        Made member(read(part, depth + 1));
        if (aggregate->appendPart(member.geometry) != 0)
            throw Failure{"a part does not belong in a " + j.at("type").get<std::string>()};
        member.release();
    }
    return made.release();
}

// Works like readParts, but for types that name their lists and append methods differently. The
// caller passes the append step as a function, so a solid can fill its outer and inner lists with
// the same loop.
template <class List, class Append>
void readSurfaces(const json& j, const char* name, int depth, Append append)
{
    for (const json& member : arrayField(j, name)) {
        Made made(read(member, depth + 1));
        if (append(made.geometry) != 0)
            throw Failure{std::string("a member of \"") + name + "\" is of the wrong kind"};
        made.release();
    }
}

IORXGeometry* readText(const json& j, int depth)
{
    std::u16string text;
    // The list of code units comes first if both fields are present. The units are taken as they
    // are, unpaired surrogates included, since keeping those is the purpose of this form.
    if (j.contains("text_utf16")) {
        for (const json& c : arrayField(j, "text_utf16")) {
            if (!c.is_number_unsigned() || c.get<uint64_t>() > 0xFFFF)
                throw Failure{"a text code unit is out of range"};
            text.push_back(static_cast<char16_t>(c.get<unsigned>()));
        }
    } else {
        const json& t = field(j, "text");
        if (!t.is_string() || !utf8ToUtf16(t.get<std::string>(), text))
            throw Failure{"the text is not UTF-8"};
    }
    const double size = numberField(j, "size");
    const double rotation = numberField(j, "rotation");
    if (!std::isfinite(size) || size < 0.0 || !std::isfinite(rotation))
        throw Failure{"the text's size or rotation is out of range"};
    // The location is read after the plain values have been checked, so an exception from those
    // checks has no geometry to give back. The later fields can still throw, which is why the
    // finished text goes straight into a Made.
    IORXGeometry* location = read(field(j, "location"), depth + 1);
    auto* result = new Text(location, std::move(text), size, rotation);
    Made made(result);
    if (j.contains("font")) {
        if (!j.at("font").is_string())
            throw Failure{"\"font\" is not a text"};
        result->setFontName(j.at("font").get<std::string>());
    }
    result->setBold(readFlag(j, "bold"));
    result->setItalic(readFlag(j, "italic"));
    result->setUnderlined(readFlag(j, "underlined"));
    return made.release();
}

IORXGeometry* readMesh(const json& j)
{
    Made made(new Mesh());
    auto* mesh = static_cast<Mesh*>(made.geometry);
    // The mesh takes coordinates as three parallel arrays and not as vertices. This splits them up
    // and calls the given function while the arrays are still alive. A measure in a vertex is
    // dropped here.
    auto add = [](const std::vector<Vertex>& v, auto&& to) {
        std::vector<double> x, y, z;
        for (const Vertex& p : v)
            x.push_back(p.x), y.push_back(p.y), z.push_back(p.z);
        return to(static_cast<unsigned>(v.size()), x.data(), y.data(), z.data());
    };
    add(readVertices(j, "vertices"), [&](unsigned n, const double* x, const double* y, const double* z) {
        return mesh->addVertices(n, x, y, z);
    });
    add(readVertices(j, "normals"), [&](unsigned n, const double* x, const double* y, const double* z) {
        return mesh->addVertexNormals(n, x, y, z);
    });
    std::vector<double> u, v, w, q;
    for (const json& t : arrayField(j, "texture_coordinates")) {
        if (!t.is_array() || t.size() != 4)
            throw Failure{"a texture coordinate is not [u, v, w, q]"};
        u.push_back(readNumber(t[0], "u"));
        v.push_back(readNumber(t[1], "v"));
        w.push_back(readNumber(t[2], "w"));
        q.push_back(readNumber(t[3], "q"));
    }
    mesh->addTextureCoordinates(static_cast<unsigned>(u.size()), u.data(), v.data(), w.data(), q.data());
    // Faces come after the vertices, normals and texture coordinates because they refer to those
    // by index, and addFace() refuses a face whose indices have nothing to point to.
    for (const json& f : arrayField(j, "faces")) {
        const std::vector<uint32_t> vertices = readIndices(field(f, "vertices"));
        const std::vector<uint32_t> normals =
            f.contains("normals") ? readIndices(f.at("normals")) : std::vector<uint32_t>{};
        const std::vector<uint32_t> textures =
            f.contains("textures") ? readIndices(f.at("textures")) : std::vector<uint32_t>{};
        // addFace() gets a single count for all three lists, so their lengths have to agree
        // beforehand. With 4 vertices and 3 normals it would be told to expect 4 normals and could
        // read past the end of the list. An empty list is allowed and is passed as null.
        if ((!normals.empty() && normals.size() != vertices.size()) ||
            (!textures.empty() && textures.size() != vertices.size()))
            throw Failure{"a mesh face's index lists differ in length"};
        if (mesh->addFace(vertices.data(), static_cast<unsigned>(vertices.size()),
                          normals.empty() ? nullptr : normals.data(),
                          textures.empty() ? nullptr : textures.data(),
                          readReference(field(f, "appearance"))) != 0)
            throw Failure{"a mesh face refers to missing vertices, normals or texture coordinates"};
    }
    readAppearance(j, *mesh);
    return made.release();
}

template <class Surface>
IORXGeometry* readTriangles(const json& j)
{
    std::vector<Vertex> vertices = readVertices(j, "vertices");
    // The triangle surfaces are written with x, y and z alone, so a measure given in the input is
    // cleared here instead of reaching the surface.
    for (Vertex& v : vertices)
        v.m = kNaN;
    Made made(new Surface(std::move(vertices)));
    auto* surface = static_cast<Surface*>(made.geometry);
    readVertexValues(j, *surface);
    readAppearance(j, *surface);
    return made.release();
}

// Builds one geometry and gives it to the caller, who must destroy it or pass it on. depth is 0
// for the outermost geometry and grows by one with each level of members, so level 64 is still
// read and level 65 is refused. The limit keeps hostile or broken nesting from using up the stack.
IORXGeometry* read(const json& j, int depth)
{
    if (depth > kMaxDepth)
        throw Failure{"geometries are nested too deeply"};
    const json& typeValue = field(j, "type");
    if (!typeValue.is_string())
        throw Failure{"\"type\" is not a text"};
    const std::string& type = typeValue.get_ref<const std::string&>();

    if (type == "point") {
        Vertex v{numberField(j, "x"), numberField(j, "y"), kNaN, kNaN};
        if (j.contains("z"))
            v.z = numberField(j, "z");
        if (j.contains("m"))
            v.m = numberField(j, "m");
        // Not-a-number is let through because it already means that the value is absent; only an
        // infinite z or measure is refused.
        if (std::isinf(v.z) || std::isinf(v.m))
            throw Failure{"a point's z or measure is infinite"};
        return new Point(v);
    }
    // The line is held by a Made before its named values are read, since values that do not fit
    // the vertices throw after the line exists.
    if (type == "line") {
        Made made(new Line(readVertices(j, "vertices")));
        readVertexValues(j, *static_cast<Line*>(made.geometry));
        return made.release();
    }
    if (type == "arc")
        return readArc(j);
    // Segments are restored rather than appended as parts, because appending may join a segment to
    // the end of the path. Here the path must come back as it was written, with any small gap
    // between segments left as it is.
    if (type == "path") {
        Made made(new Path());
        for (const json& s : arrayField(j, "segments"))
            static_cast<Path*>(made.geometry)
                ->restoreSegment(readMember<IORXSegment>(s, depth, kORXSegment, "a segment"));
        return made.release();
    }
    // No Made is needed: if the boundary is of the wrong kind, readMember has destroyed it and
    // thrown before the polygon is made.
    if (type == "polygon")
        return new Polygon(readMember<IORXCurve>(field(j, "boundary"), depth, kORXCurve, "the boundary"));
    if (type == "ellipse") {
        Made boundary(read(field(j, "boundary"), depth + 1));
        auto* arc = dynamic_cast<Arc*>(boundary.geometry);
        // The comparison is exact, and either direction is accepted: 360 and -360 pass, 359.999
        // does not. The arc stays with boundary until the test is done.
        if (!arc || std::fabs(arc->getSweepAngle()) != 360.0)
            throw Failure{"an ellipse's boundary is not a whole turn"};
        boundary.release();
        return new Ellipse(arc);
    }
    if (type == "donut") {
        Made made(new Donut(
            readMember<IORXSimpleArea>(field(j, "outer"), depth, kORXSimpleArea, "the outer boundary")));
        for (const json& hole : arrayField(j, "inner"))
            static_cast<Donut*>(made.geometry)
                ->addInnerBoundary(readMember<IORXSimpleArea>(hole, depth, kORXSimpleArea, "a hole"));
        return made.release();
    }
    if (type == "aggregate")
        return readParts<Aggregate>(j, depth);
    if (type == "multipoint")
        return readParts<MultiPoint>(j, depth);
    if (type == "multicurve")
        return readParts<MultiCurve>(j, depth);
    if (type == "multiarea")
        return readParts<MultiArea>(j, depth);
    if (type == "text")
        return readText(j, depth);
    if (type == "null")
        return new NullGeometry();
    if (type == "face") {
        Made made(new Face(j.contains("area")
                               ? readMember<IORXArea>(j.at("area"), depth, kORXArea, "the face's area")
                               : nullptr));
        readAppearance(j, *static_cast<Face*>(made.geometry));
        return made.release();
    }
    if (type == "triangle_strip") {
        Made made(readTriangles<TriangleStrip>(j));
        static_cast<TriangleStrip*>(made.geometry)->setReversed(readFlag(j, "reversed"));
        return made.release();
    }
    if (type == "triangle_fan")
        return readTriangles<TriangleFan>(j);
    if (type == "mesh")
        return readMesh(j);
    if (type == "multisurface") {
        Made made(new MultiSurface());
        auto* ms = static_cast<MultiSurface*>(made.geometry);
        readSurfaces<void>(j, "parts", depth, [&](IORXGeometry* g) { return ms->appendPart(g); });
        return made.release();
    }
    if (type == "composite_surface") {
        Made made(new CompositeSurface());
        auto* cs = static_cast<CompositeSurface*>(made.geometry);
        readSurfaces<void>(j, "surfaces", depth, [&](IORXGeometry* g) { return cs->appendSurface(g); });
        readAppearance(j, *cs);
        return made.release();
    }
    if (type == "boundary_solid") {
        Made made(new BoundarySolid());
        auto* bs = static_cast<BoundarySolid*>(made.geometry);
        readSurfaces<void>(j, "outer", depth, [&](IORXGeometry* g) { return bs->appendOuterSurface(g); });
        readSurfaces<void>(j, "inner", depth, [&](IORXGeometry* g) { return bs->appendInnerSurface(g); });
        return made.release();
    }
    if (type == "multisolid") {
        Made made(new MultiSolid());
        auto* ms = static_cast<MultiSolid*>(made.geometry);
        readSurfaces<void>(j, "solids", depth, [&](IORXGeometry* g) { return ms->appendSolid(g); });
        return made.release();
    }
    if (type == "composite_solid") {
        Made made(new CompositeSolid());
        auto* cs = static_cast<CompositeSolid*>(made.geometry);
        readSurfaces<void>(j, "solids", depth, [&](IORXGeometry* g) { return cs->appendSimpleSolid(g); });
        return made.release();
    }
    // The raster has its own reader, which reports by null and a text. That is turned into a
    // Failure here, so a bad raster inside a collection ends the read like any other bad member.
    if (type == "raster") {
        std::string error;
        IORXGeometry* raster = rasterFromJson(j, error);
        if (!raster)
            throw Failure{"raster: " + error};
        return raster;
    }
    throw Failure{"unknown geometry type \"" + type + "\""};
}

}  // namespace

json geometryToJson(const IORXGeometry* geometry)
{
    return geometry ? geometryToJson(*geometry) : json(nullptr);
}

// For callers that want some JSON in every case. The result is an "unknown" object both for a kind
// without a form and for content that could not be read; use the overload with an error text to
// tell them apart.
json geometryToJson(const IORXGeometry& geometry)
{
    json out;
    std::string error;
    (void)geometryToJson(geometry, out, error);  // "unknown" either way
    return out;
}

// The outcome has three forms. A written geometry gives true and its JSON. A kind without a form
// gives true, an "unknown" object and an empty error. Unreadable content gives false, an "unknown"
// object and the reason. On plain success error is not touched, so callers should go by the return
// value. read() does not accept "unknown", so such an object cannot be read back.
bool geometryToJson(const IORXGeometry& geometry, json& out, std::string& error)
{
    Writer writer;
    if (geometry.acceptGeometryVisitorConst(writer) == 0) {
        out = std::move(writer.result);
        return true;
    }
    // Kinds the feature file has no form for are written as "unknown"; a
    // geometry whose content could not be read is no feature to write.
    error = std::move(writer.error);
    out = json{{"type", "unknown"}};
    return error.empty();
}

// On success the caller owns out. On failure out is null and error holds the reason. The JSON
// library's own exceptions are caught beside Failure, so type errors it finds are reported in the
// same way. Other exceptions, such as running out of memory, pass through to the caller.
bool geometryFromJson(const json& j, IORXGeometry*& out, std::string& error)
{
    out = nullptr;
    try {
        out = read(j, 0);
        return true;
    } catch (const Failure& failure) {
        error = failure.what;
    } catch (const json::exception& e) {
        error = e.what();
    }
    return false;
}

// Null means failure, with the reason in error. An empty geometry is not null but a NullGeometry
// object, so the two cannot be confused.
IORXGeometry* geometryFromJson(const json& j, std::string& error)
{
    IORXGeometry* out = nullptr;
    geometryFromJson(j, out, error);
    return out;
}

}  // namespace orxhost
