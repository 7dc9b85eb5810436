/*
 * Builds host geometries straight from a simdjson on-demand value in one forward pass, without a
 * document tree. geometryFromStream enters geometryAt at depth 0, which reads the leading type and
 * hands the remaining members to the builder for that type; builders walk them with eachMember and
 * come back to geometryAt for nested geometries. A null result means declined, and one declined
 * member declines everything around it. Half-built geometries sit in an Owned until they are
 * complete, so each early return destroys them. Values must be read in the order they are written,
 * since the parser does not go back.
 */
#include "orx/host/jsonstream.h"

#include "orx/host/geometryareas.h"
#include "orx/host/geometrycollections.h"
#include "orx/host/geometrycurves.h"

#include <cmath>
#include <utility>
#include <vector>

namespace orxhost {

namespace {

// As the document reader: deeper geometries are refused.
constexpr int kMaxDepth = 64;

// Owns a geometry under construction.
class Owned {
public:
    // May hold null, which the destructor and release() both accept.
    explicit Owned(IORXGeometry* g = nullptr) : geometry_(g) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned()
    {
        if (geometry_)
            destroyOwnedGeometry(geometry_);
    }
    IORXGeometry* get() const { return geometry_; }
    IORXGeometry* release() { return std::exchange(geometry_, nullptr); }
    // The former geometry moves into a temporary Owned and is destroyed when the statement ends,
    // after the new one is already in place.
    void take(IORXGeometry* g) { Owned old(std::exchange(geometry_, g)); }

private:
    IORXGeometry* geometry_;
};

// Declared ahead because the builders and geometryAt call each other.
IORXGeometry* geometryAt(ondemand::value value, int depth);

// A member geometry of a kind (castTo); null when declined.
template <class T>
T* memberOfKind(ondemand::value value, int depth, int kind)
{
    // The member sits one level deeper than its container, which is how the depth limit in
    // geometryAt counts nesting.
    Owned member(geometryAt(value, depth + 1));
    if (!member.get())
        return nullptr;
    // The kind is checked while the Owned still holds the geometry, so a member of the wrong kind
    // is destroyed here. Only after a match does ownership pass to the caller, as the typed
    // pointer.
    void* typed = member.get()->castTo(kind);
    if (!typed)
        return nullptr;
    member.release();
    return static_cast<T*>(typed);
}

// [x, y], [x, y, z], [x, y, null, m] or [x, y, z, m].
bool vertexFrom(ondemand::value value, Vertex& v)
{
    ondemand::array coordinates;
    if (value.get_array().get(coordinates))
        return false;
    v = Vertex{};
    // Counts the coordinates as they arrive. [1, 2, null, 5] gives x 1, y 2, m 5 and leaves z at
    // its default, with count 4. [1] ends with count 1 and is declined, and a fifth element is
    // declined by the default case.
    int count = 0;
    for (auto element : coordinates) {
        ondemand::value c;
        if (element.get(c))
            return false;
        switch (count++) {
        case 0:
            if (!streamReal(c, v.x))
                return false;
            break;
        case 1:
            if (!streamReal(c, v.y))
                return false;
            break;
        case 2: {
            // Null is accepted for z alone; it keeps the place so that m can follow as the fourth
            // coordinate.
            bool isNull = false;
            if (c.is_null().get(isNull))
                return false;
            if (!isNull && !streamReal(c, v.z))
                return false;
            break;
        }
        case 3:
            if (!streamReal(c, v.m))
                return false;
            break;
        default: return false;
        }
    }
    return count >= 2;
}

// Appends to the list as it reads, so after a false result it may hold the vertices before the bad
// one and must be dropped. An empty array is accepted and adds nothing.
bool verticesFrom(ondemand::value value, std::vector<Vertex>& vertices)
{
    ondemand::array list;
    if (value.get_array().get(list))
        return false;
    for (auto element : list) {
        ondemand::value v;
        Vertex vertex;
        if (element.get(v) || !vertexFrom(v, vertex))
            return false;
        vertices.push_back(vertex);
    }
    return true;
}

// The members after "type", from `at`.
struct Members {
    // Passed by reference from geometryAt, which has already stepped past the type; eachMember
    // goes on from there and leaves it at the end.
    ondemand::object_iterator at;
    ondemand::object_iterator end;
};

// Each member handled by `use` (1: taken, 0: not its own, walked past;
// -1: declined).
template <class Use>
bool eachMember(Members& members, Use&& use)
{
    for (; members.at != members.end; ++members.at) {
        std::string_view key;
        ondemand::value value;
        // An on-demand iterator may be dereferenced only once per step, so the field is kept in a
        // local and the key is read before the value.
        auto field = *members.at;
        if (field.unescaped_key().get(key) || field.value().get(value))
            return false;
        int handled = use(key, value);
        if (handled < 0)
            return false;
        if (handled == 0 && !streamSkip(value))
            return false;
    }
    return true;
}

// Marks a member seen; false for the second time.
bool once(unsigned& seen, unsigned bit)
{
    // One bit per member: if seen is 1 and bit is 2, seen becomes 3; a second call with bit 2
    // returns false and leaves it at 3.
    if (seen & bit)
        return false;
    seen |= bit;
    return true;
}

// Accepts x, y, z and m in whatever order they come, with x and y required.
IORXGeometry* pointFrom(Members& object)
{
    Vertex v;
    double* const targets[] = {&v.x, &v.y, &v.z, &v.m};
    unsigned seen = 0;
    const bool read = eachMember(object, [&](std::string_view key, ondemand::value value) {
        const int at = key == "x" ? 0 : key == "y" ? 1 : key == "z" ? 2 : key == "m" ? 3 : -1;
        if (at < 0)
            return 0;
        // The duplicate test runs first, so a repeated member is declined before it can overwrite
        // the coordinate.
        return once(seen, 1u << at) && streamReal(value, *targets[at]) ? 1 : -1;
    });
    // Bits 0 and 1 stand for x and y. With x, y and m given, seen is 1 + 2 + 8 = 11, and 11 & 3 is
    // 3, so the point passes; with x and z it is 5, and 5 & 3 is 1, so it is declined. An infinite
    // z or m is declined too.
    if (!read || (seen & 3u) != 3u || std::isinf(v.z) || std::isinf(v.m))
        return nullptr;
    return new Point(v);
}

// The vertices member must occur exactly once, though its array may be empty.
IORXGeometry* lineFrom(Members& object)
{
    std::vector<Vertex> vertices;
    bool seen = false;
    const bool read = eachMember(object, [&](std::string_view key, ondemand::value value) {
        if (key == "vertex_values")
            return -1;  // rare: the document reader sets them
        if (key != "vertices")
            return 0;
        if (seen)
            return -1;
        seen = true;
        return verticesFrom(value, vertices) ? 1 : -1;
    });
    return read && seen ? new Line(vertices) : nullptr;
}

// The path exists before its segments are read, so each one is handed over as soon as it is built;
// if a later one fails, the path is destroyed along with those it took.
IORXGeometry* pathFrom(Members& object, int depth)
{
    Owned made(new Path());
    bool seen = false;
    const bool read = eachMember(object, [&](std::string_view key, ondemand::value value) {
        if (key != "segments")
            return 0;
        ondemand::array segments;
        if (seen || value.get_array().get(segments))
            return -1;
        seen = true;
        for (auto element : segments) {
            ondemand::value s;
            if (element.get(s))
                return -1;
            auto* segment = memberOfKind<IORXSegment>(s, depth, kORXSegment);
            if (!segment)
                return -1;
            static_cast<Path*>(made.get())->restoreSegment(segment);
        }
        return 1;
    });
    return read && seen ? made.release() : nullptr;
}

// Needs exactly one boundary, and that must be a curve.
IORXGeometry* polygonFrom(Members& object, int depth)
{
    IORXCurve* boundary = nullptr;
    const bool read = eachMember(object, [&](std::string_view key, ondemand::value value) {
        if (key != "boundary")
            return 0;
        if (boundary)
            return -1;
        boundary = memberOfKind<IORXCurve>(value, depth, kORXCurve);
        return boundary ? 1 : -1;
    });
    // The polygon takes the boundary before the outcome is looked at. If a later member was
    // declined, the boundary is then destroyed together with the polygon instead of being left
    // without an owner.
    Owned made(boundary ? new Polygon(boundary) : nullptr);
    return read ? made.release() : nullptr;
}

// The outer boundary comes before the holes, as written.
IORXGeometry* donutFrom(Members& object, int depth)
{
    // Empty until the outer boundary has been read, so made.get() also tells whether "outer" was
    // seen.
    Owned made;
    bool inner = false;
    const bool read = eachMember(object, [&](std::string_view key, ondemand::value value) {
        if (key == "outer") {
            if (made.get())
                return -1;
            auto* outer = memberOfKind<IORXSimpleArea>(value, depth, kORXSimpleArea);
            if (!outer)
                return -1;
            made.take(new Donut(outer));
            return 1;
        }
        if (key != "inner")
            return 0;
        ondemand::array holes;
        // Holes need a donut to go into, so "inner" ahead of "outer" is declined, as is a second
        // "inner".
        if (!made.get() || inner || value.get_array().get(holes))
            return -1;
        inner = true;
        for (auto element : holes) {
            ondemand::value h;
            if (element.get(h))
                return -1;
            auto* hole = memberOfKind<IORXSimpleArea>(h, depth, kORXSimpleArea);
            if (!hole)
                return -1;
            static_cast<Donut*>(made.get())->addInnerBoundary(hole);
        }
        return 1;
    });
    // "inner" is required even when there are no holes; an empty array is enough. Without "outer"
    // it could not have been set.
    return read && inner ? made.release() : nullptr;
}

// Shared by the collection types; what may be a part is decided by the collection's own
// appendPart, not here.
template <class Collection>
IORXGeometry* partsFrom(Members& object, int depth)
{
    Owned made(new Collection());
    bool seen = false;
    const bool read = eachMember(object, [&](std::string_view key, ondemand::value value) {
        if (key != "parts")
            return 0;
        ondemand::array parts;
        if (seen || value.get_array().get(parts))
            return -1;
        seen = true;
        for (auto element : parts) {
            ondemand::value p;
            if (element.get(p))
                return -1;
            Owned part(geometryAt(p, depth + 1));
            // The part stays with its Owned until appendPart answers 0, so a refused part is
            // destroyed here. The release must directly follow a successful append, or the part
            // would have two owners.
            if (!part.get() || static_cast<Collection*>(made.get())->appendPart(part.get()) != 0)
                return -1;
            part.release();
        }
        return 1;
    });
    return read && seen ? made.release() : nullptr;
}

// Reads one geometry of whatever type and recurses through the builders. The caller owns the
// result.
IORXGeometry* geometryAt(ondemand::value value, int depth)
{
    // The outermost geometry has depth 0, so depth 64 is still read and depth 65 is declined.
    if (depth > kMaxDepth)
        return nullptr;
    ondemand::object object;
    Members members;
    if (value.get_object().get(object) || object.begin().get(members.at) || object.end().get(members.end) ||
        members.at == members.end)
        return nullptr;
    // The type is written first; any other order is left to the document
    // reader.
    std::string_view key;
    std::string_view type;
    auto field = *members.at;
    if (field.unescaped_key().get(key) || key != "type" || field.value().get_string().get(type))
        return nullptr;
    ++members.at;
    if (type == "point")
        return pointFrom(members);
    if (type == "line")
        return lineFrom(members);
    if (type == "path")
        return pathFrom(members, depth);
    if (type == "polygon")
        return polygonFrom(members, depth);
    if (type == "donut")
        return donutFrom(members, depth);
    if (type == "multipoint")
        return partsFrom<MultiPoint>(members, depth);
    if (type == "multicurve")
        return partsFrom<MultiCurve>(members, depth);
    if (type == "multiarea")
        return partsFrom<MultiArea>(members, depth);
    if (type == "aggregate")
        return partsFrom<Aggregate>(members, depth);
    // The remaining members carry nothing for this type but are still walked, so that broken JSON
    // among them declines the geometry.
    if (type == "null")
        return eachMember(members, [](std::string_view, ondemand::value) { return 0; }) ? new NullGeometry()
                                                                                        : nullptr;
    // Types without a builder above are declined.
    return nullptr;
}

}  // namespace

IORXGeometry* geometryFromStream(ondemand::value value)
{
    return geometryAt(value, 0);
}

}  // namespace orxhost
