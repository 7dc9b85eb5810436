/*
 * Implements points, lines, elliptical arcs and paths of segments. A line stores plain vertices
 * and builds a point object when one is lent; its lent points, named values and cached area must
 * follow each change of the vertices. An arc stores angles and axes, and stroke() turns them into
 * vertices for its box, for the length of an ellipse and for curveVertices. A path owns its
 * segments and closes gaps between them with straight lines. Calls that take a point or part
 * return 0 once they have used it up, and 1 when it stays with the caller.
 */
#include "orx/host/geometrycurves.h"

#include "orx/host/geometryareas.h"

#include <algorithm>
#include <cmath>

namespace orxhost {

// ---------------------------------------------------------------- Point

void* Point::castTo(int kind)
{
    // The result is a void pointer, so each case first converts to the exact type the caller will
    // cast back to; a bare this could have another address.
    switch (kind) {
    case kHostGeometryObject: return hostSelf();
    case kORXPoint: return static_cast<IORXPoint*>(this);
    default: return nullptr;
    }
}

Box Point::box() const
{
    Box b;
    b.add(vertex_);
    return b;
}

int Point::getMeasure(double& measure) const
{
    // Returns before writing, so the caller's variable keeps its value when there is no measure.
    if (!vertex_.hasM())
        return 1;
    measure = vertex_.m;
    return 0;
}

int Point::setMeasure(double measure)
{
    // Infinity is refused, but NaN is accepted and removes the measure.
    if (std::isinf(measure))
        return 1;
    vertex_.m = measure;
    return 0;
}

int Point::setZ(double z)
{
    // As with measures, NaN passes and makes the point flat again.
    if (std::isinf(z))
        return 1;
    vertex_.z = z;
    return 0;
}

// ---------------------------------------------------------------- Line

namespace {

bool acceptable(const IORXGeometry* geometry)
{
    // hostObject copes with null, so it may run before the null test below. A geometry that
    // already has an owner is refused, as taking it would give it two; one of another maker has no
    // mark and passes.
    const GeometryObject* object = hostObject(geometry);
    return geometry && !(object && object->owned());
}

// A vertex as a host point keeps it: an infinite Z or measure is none.
Vertex storable(const Vertex& v)
{
    return Vertex{v.x, v.y, std::isinf(v.z) ? kNaN : v.z, std::isinf(v.m) ? kNaN : v.m};
}

}  // namespace

// A copy lends points of its own when asked.
Line::Line(const Line& other)
    : GeometryBase<IORXLine>(other), vertices_(other.vertices_), named_(other.named_)
{
}

void Line::appendVertex(const Vertex& vertex)
{
    // Takes the vertex as it is, without the ownership checks that insertPoint makes for a point
    // object.
    vertices_.push_back(vertex);
    areaKnown_ = false;
    // lent_ is either empty or exactly as long as vertices_. An empty slot keeps that rule without
    // building a point.
    if (!lent_.empty())
        lent_.emplace_back();
    // The vertex is already in, so the index is one less than the new count: 3 when a line grows
    // from 3 to 4.
    named_.insertAt(numPoints() - 1);
}

double Line::ringArea() const
{
    // Computed on first use and kept. Code that adds, removes, moves or reorders vertices has to
    // make areaKnown_ false, or an old area is returned.
    if (!areaKnown_) {
        area_ = signedArea(vertices_);
        areaKnown_ = true;
    }
    return area_;
}

void* Line::castTo(int kind)
{
    switch (kind) {
    case kHostGeometryObject: return hostSelf();
    case kORXCurve: return static_cast<IORXCurve*>(this);
    case kORXSegment: return static_cast<IORXSegment*>(this);
    case kORXLine: return static_cast<IORXLine*>(this);
    default: return nullptr;
    }
}

int Line::getDimension() const
{
    // One vertex with a Z is enough to make the line three-dimensional.
    return std::any_of(vertices_.begin(), vertices_.end(), [](const Vertex& v) { return v.hasZ(); }) ? 3 : 2;
}

bool Line::hasMeasures() const
{
    return std::any_of(vertices_.begin(), vertices_.end(), [](const Vertex& v) { return v.hasM(); });
}

void Line::reverse()
{
    std::reverse(vertices_.begin(), vertices_.end());
    // Turned together with the vertices, so a point already lent still belongs to the vertex it
    // was made for.
    std::reverse(lent_.begin(), lent_.end());
    named_.reverse();
    // The area is signed, so a cached value would have the wrong sign for the new direction.
    areaKnown_ = false;
}

void Line::editVertices(const VertexEdit& edit)
{
    for (std::size_t i = 0; i < vertices_.size(); ++i) {
        edit(vertices_[i]);
        // Follows each change made to a vertex in place, here and in the setters below; a new
        // method that writes into vertices_ needs the same call.
        vertexChanged(i);
    }
}

Box Line::box() const
{
    Box b;
    for (const Vertex& v : vertices_)
        b.add(v);
    return b;
}

int Line::getStartPoint(IORXPoint& into) const
{
    if (vertices_.empty())
        return 1;
    copyVertexInto(vertices_.front(), into);
    return 0;
}

int Line::getEndPoint(IORXPoint& into) const
{
    if (vertices_.empty())
        return 1;
    copyVertexInto(vertices_.back(), into);
    return 0;
}

int Line::setStartPoint(const IORXPoint& point)
{
    if (vertices_.empty())
        return 1;
    // A point of another maker may bring an infinite Z or measure, which storable turns into NaN.
    vertices_.front() = storable(vertexOf(point));
    vertexChanged(0);
    return 0;
}

int Line::setEndPoint(const IORXPoint& point)
{
    if (vertices_.empty())
        return 1;
    vertices_.back() = storable(vertexOf(point));
    vertexChanged(vertices_.size() - 1);
    return 0;
}

int Line::acceptCurveVisitor(IORXCurveVisitor* visitor)
{
    // Without a visitor the answer is 1; otherwise it is whatever the visitor returns.
    return visitor ? visitor->visitLine(this) : 1;
}

int Line::acceptSegmentVisitor(IORXSegmentVisitor* visitor)
{
    return visitor ? visitor->visitLine(this) : 1;
}

bool Line::isClosed() const
{
    // A single vertex would equal itself and count as closed.
    if (vertices_.size() < 2)
        return false;
    return sameXY(vertices_.front(), vertices_.back());
}

double Line::getLength() const
{
    double length = 0.0;
    // Measured in the plane, without Z: (0,0), (3,4), (3,10) gives 5 + 6 = 11. Starting at 1 makes
    // an empty line and a single vertex give 0.
    for (std::size_t i = 1; i < vertices_.size(); ++i)
        length += std::hypot(vertices_[i].x - vertices_[i - 1].x, vertices_[i].y - vertices_[i - 1].y);
    return length;
}

const IORXPoint* Line::getPoint(unsigned index) const
{
    if (index >= vertices_.size())
        return nullptr;
    // The slots are made at the first request and a point only for the vertex asked for, so lines
    // that are merely copied or measured build none. Asking again for the same index gives the
    // same point, which the line keeps.
    if (lent_.empty())
        lent_.resize(vertices_.size());
    if (!lent_[index])
        lent_[index].reset(new Point(vertices_[index]));
    return lent_[index].get();
}

int Line::copyPoint(unsigned index, IORXPoint& into) const
{
    if (index >= vertices_.size())
        return 1;
    copyVertexInto(vertices_[index], into);
    return 0;
}

int Line::appendPoint(IORXPoint* point)
{
    // insertPoint allows an index equal to the count, so appending is an insertion at the end.
    return insertPoint(numPoints(), point);
}

// The line keeps the point's vertex and ends the point it took.
int Line::insertPoint(unsigned index, IORXPoint* point)
{
    if (!acceptable(point) || index > vertices_.size())
        return 1;
    vertices_.insert(vertices_.begin() + index, vertexOf(*point));
    areaKnown_ = false;
    // If points have been lent, the new vertex gets an empty slot so that later slots still match
    // their vertices.
    if (!lent_.empty())
        lent_.emplace(lent_.begin() + index);
    named_.insertAt(index);
    // Comes last because the vertex is read from the point. acceptable has made sure it is
    // unmarked, so destroy() really ends it.
    point->destroy();
    return 0;
}

// The point lent for the vertex, when there is one, is the one given away.
IORXPoint* Line::removePoint(unsigned index)
{
    if (index >= vertices_.size())
        return nullptr;
    Point* point = nullptr;
    if (!lent_.empty()) {
        // release() clears the owner mark, so the new holder can destroy the point. It gives null
        // when no point was lent for this vertex.
        point = lent_[index].release();
        lent_.erase(lent_.begin() + index);
    }
    // Must come before the erase below, which removes the vertex the point is built from.
    if (!point)
        point = new Point(vertices_[index]);
    vertices_.erase(vertices_.begin() + index);
    areaKnown_ = false;
    named_.removeAt(index);
    return point;
}

int Line::setMeasures(const double* measures, unsigned count)
{
    // Null is accepted together with a count of 0, for an empty line.
    if (count != vertices_.size() || (count > 0 && !measures))
        return 1;
    // The whole array is checked before the first write, so a refusal leaves the line unchanged.
    if (std::any_of(measures, measures + count, [](double m) { return std::isinf(m); }))
        return 1;
    for (unsigned i = 0; i < count; ++i) {
        vertices_[i].m = measures[i];
        vertexChanged(i);
    }
    return 0;
}

int Line::setNamedVertexValues(const char* name, const double* values, unsigned count)
{
    return named_.set(name, values, count, numPoints());
}

int Line::getVertexValues(const char* name, std::vector<double>& values) const
{
    return named_.get(name, values);
}

// ---------------------------------------------------------------- Arc

namespace {

// Degrees reduced into [0, 360).
double turnsOff(double degrees)
{
    // fmod keeps the sign of its argument: -90 stays -90 and becomes 270 below.
    double r = std::fmod(degrees, 360.0);
    if (r < 0.0)
        r += 360.0;
    // A tiny negative such as -1e-20 plus 360 rounds to exactly 360, which has to become 0 to stay
    // inside the range.
    return r >= 360.0 ? 0.0 : r;
}

double interpolate(double a, double b, double f)
{
    return a + (b - a) * f;
}

// A value along the arc: through the interior value when there is one.
double valueAlong(double startValue, double endValue, bool hasMid, double midValue, double midFraction,
                  double f)
{
    // A value missing at either end cannot be interpolated, so it is missing along the whole arc.
    if (std::isnan(startValue) || std::isnan(endValue))
        return kNaN;
    // Two straight pieces that meet at the interior value. With 0, 10 and 12 and the middle at
    // 0.25, f = 0.125 gives 5 and f = 0.625 gives 11. A fraction of exactly 0 or 1 is left out
    // because one of the divisions would be by zero.
    if (hasMid && !std::isnan(midValue) && midFraction > 0.0 && midFraction < 1.0) {
        if (f <= midFraction)
            return interpolate(startValue, midValue, f / midFraction);
        return interpolate(midValue, endValue, (f - midFraction) / (1.0 - midFraction));
    }
    return interpolate(startValue, endValue, f);
}

// Most degrees one stroked piece of an arc spans.
constexpr double kStrokeStepDegrees = 5.0;

}  // namespace

Arc::Arc(const Shape& shape, const Vertex* startPoint, const Vertex* endPoint) : shape_(shape)
{
    // The end angle is derived here, so one set by the caller in the shape is overwritten.
    shape_.end = shape_.start + shape_.sweep;
    if (startPoint) {
        start_ = *startPoint;
    } else {
        start_ = pointAt(shape_.start);
        // pointAt leaves Z missing, so a computed end takes the height of the centre.
        start_.z = shape_.centre.z;
    }
    if (endPoint) {
        // Computing the end anew could differ in the last digits, and sameXY, which is exact,
        // would call the circle open.
        end_ = *endPoint;
    } else if (std::fabs(shape_.sweep) == 360.0) {
        end_ = start_;  // a whole turn ends exactly where it starts
    } else {
        end_ = pointAt(shape_.end);
        end_.z = shape_.centre.z;
    }
}

Arc* Arc::throughThreePoints(const Vertex& from, const Vertex& mid, const Vertex& to)
{
    // Returns null for points that give no arc; otherwise the caller owns the new one.
    for (double c : {from.x, from.y, mid.x, mid.y, to.x, to.y})
        if (!std::isfinite(c))
            return nullptr;
    // If the middle equals an end, there are not enough distinct places to fix a circle.
    if (sameXY(from, mid) || sameXY(mid, to))
        return nullptr;

    Shape shape;
    if (sameXY(from, to)) {
        // The whole circle whose diameter runs from `from` to `mid`.
        shape.centre.x = (from.x + mid.x) / 2.0;
        shape.centre.y = (from.y + mid.y) / 2.0;
        shape.primary = shape.secondary = std::hypot(mid.x - from.x, mid.y - from.y) / 2.0;
        // For from (0,0) and mid (2,0) the centre is (1,0), the radius 1 and the start angle 180.
        shape.start = toDegrees(std::atan2(from.y - shape.centre.y, from.x - shape.centre.x));
        shape.sweep = 360.0;
    } else {
        // Centre from coordinates relative to `from`, which keeps digits.
        const double bx = mid.x - from.x, by = mid.y - from.y;
        const double cx = to.x - from.x, cy = to.y - from.y;
        // Positive when the three points turn counter-clockwise, negative when clockwise; this
        // sign later sets the direction of the sweep.
        const double cross = bx * cy - by * cx;
        const double scale = std::hypot(bx, by) * std::hypot(cx, cy);
        // Compared with the lengths, so the test works alike for small and large coordinates.
        // Written as a negation so that NaN from an overflow is refused too.
        if (!(std::fabs(cross) > 1e-12 * scale))
            return nullptr;  // on one line
        const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
        // The centre as an offset from `from`. For (1,0), (0,1), (-1,0): cross = 2, b2 = 2, c2 =
        // 4, so ux = -1 and uy = 0, which puts the centre at (0,0) with radius 1.
        const double ux = (cy * b2 - by * c2) / (2.0 * cross);
        const double uy = (bx * c2 - cx * b2) / (2.0 * cross);
        shape.centre.x = from.x + ux;
        shape.centre.y = from.y + uy;
        shape.primary = shape.secondary = std::hypot(ux, uy);
        // Seen from the centre, `from` lies at (-ux, -uy), so the start angle needs no absolute
        // coordinates.
        shape.start = toDegrees(std::atan2(-uy, -ux));
        const double endAngle = toDegrees(std::atan2(to.y - shape.centre.y, to.x - shape.centre.x));
        // The points above start at 0, end at 180 and sweep 180. With (0,-1) in the middle, cross
        // is -2 and the sweep -180, which leads round the other side.
        if (cross > 0.0) {
            shape.sweep = turnsOff(endAngle - shape.start);
        } else {
            shape.sweep = -turnsOff(shape.start - endAngle);
        }
    }
    // Catches a radius that is zero, infinite or NaN, and a sweep that rounding brought down to
    // nothing.
    if (!std::isfinite(shape.primary) || !(shape.primary > 0.0) || shape.sweep == 0.0)
        return nullptr;
    // The given ends are stored as they are, with their Z and measures, instead of being
    // recomputed from the angles.
    auto* arc = new Arc(shape, &from, &to);
    arc->kind_ = kORXArcByThreePoints;
    arc->setInterior(mid);
    return arc;
}

Vertex Arc::pointAt(double degrees) const
{
    // The angle is the ellipse's parameter before rotation, not the direction seen from the
    // centre. With axes 2 and 1, rotation 90 and angle 0, the point lies 2 above the centre. Z and
    // measure are left for the caller to fill in.
    const double t = toRadians(degrees);
    const double ex = shape_.primary * std::cos(t);
    const double ey = shape_.secondary * std::sin(t);
    const double r = toRadians(shape_.rotation);
    const double cr = std::cos(r), sr = std::sin(r);
    return Vertex{shape_.centre.x + ex * cr - ey * sr, shape_.centre.y + ex * sr + ey * cr, kNaN, kNaN};
}

bool Arc::angleOf(const Vertex& point, double& degrees) const
{
    const double dx = point.x - shape_.centre.x, dy = point.y - shape_.centre.y;
    const double r = toRadians(shape_.rotation);
    const double cr = std::cos(r), sr = std::sin(r);
    // The reverse of pointAt: the offset is turned back by the rotation and divided by the axes,
    // so a point on the ellipse lands on the unit circle.
    const double u = (dx * cr + dy * sr) / shape_.primary;
    const double v = (-dx * sr + dy * cr) / shape_.secondary;
    // The tolerance is relative to the axes. The negated form also refuses NaN, and degrees is
    // left untouched on failure.
    if (!(std::fabs(std::hypot(u, v) - 1.0) <= 1e-9))
        return false;
    degrees = toDegrees(std::atan2(v, u));
    return true;
}

double Arc::fractionAt(double degrees) const
{
    if (shape_.sweep == 0.0)
        return 0.0;
    // With start 350 and sweep 40, angle 10 is 20 degrees on, giving 0.5. Angle 60 gives 70 / 40 =
    // 1.75, and a result above 1 tells setMidPoint that the point is outside the arc.
    if (shape_.sweep > 0.0)
        return turnsOff(degrees - shape_.start) / shape_.sweep;
    // A clockwise arc counts backwards from the start, and the negated sweep keeps the fraction
    // positive.
    return turnsOff(shape_.start - degrees) / -shape_.sweep;
}

double Arc::interiorFraction() const
{
    double degrees = 0.0;
    // Falls back to the middle when there is no interior point or it does not lie on the ellipse.
    if (!hasInterior_ || !angleOf(interior_, degrees))
        return 0.5;
    return fractionAt(degrees);
}

std::vector<Vertex> Arc::stroke() const
{
    const double span = std::fabs(shape_.sweep);
    // At least one piece, then one for each started step of 5 degrees: a sweep of 90 gives 18
    // pieces and 19 vertices, 92 gives 19 pieces.
    const unsigned n = std::max(1u, static_cast<unsigned>(std::ceil(span / kStrokeStepDegrees)));
    const double midFraction = hasInterior_ ? interiorFraction() : 0.5;
    std::vector<Vertex> vertices;
    vertices.reserve(n + 1);
    for (unsigned i = 0; i <= n; ++i) {
        const double f = static_cast<double>(i) / n;
        // The first and last vertices are the stored ends, not computed ones, so neighbouring
        // segments still meet exactly.
        Vertex v = i == 0 ? start_ : i == n ? end_ : pointAt(shape_.start + shape_.sweep * f);
        if (i != 0 && i != n) {
            // pointAt gives no Z or measure, so inner vertices get theirs from the ends and the
            // interior point.
            v.z = valueAlong(start_.z, end_.z, hasInterior_, interior_.z, midFraction, f);
            v.m = valueAlong(start_.m, end_.m, hasInterior_, interior_.m, midFraction, f);
        }
        vertices.push_back(v);
    }
    return vertices;
}

void* Arc::castTo(int kind)
{
    switch (kind) {
    case kHostGeometryObject: return hostSelf();
    case kORXCurve: return static_cast<IORXCurve*>(this);
    case kORXSegment: return static_cast<IORXSegment*>(this);
    case kORXArc:
    // Both codes lead to the same interface, however the arc was made.
    case kORXArcWithAxes: return static_cast<IORXArc*>(this);
    default: return nullptr;
    }
}

int Arc::getDimension() const
{
    return start_.hasZ() || end_.hasZ() || shape_.centre.hasZ() ? 3 : 2;
}

void Arc::reverse()
{
    std::swap(start_, end_);
    std::swap(shape_.start, shape_.end);
    // Keeps start + sweep equal to end: 0, 90, 90 becomes 90, -90, 0. The interior point can stay,
    // as its fraction is worked out from the angles when needed.
    shape_.sweep = -shape_.sweep;
}

void Arc::editVertices(const VertexEdit& edit)
{
    edit(start_);
    edit(end_);
    edit(shape_.centre);
    if (hasInterior_)
        edit(interior_);
}

Box Arc::box() const
{
    // Taken from the stroked vertices, so it agrees with the line that curveVertices gives for
    // this arc.
    Box b;
    for (const Vertex& v : stroke())
        b.add(v);
    return b;
}

int Arc::getStartPoint(IORXPoint& into) const
{
    copyVertexInto(start_, into);
    return 0;
}

int Arc::getEndPoint(IORXPoint& into) const
{
    copyVertexInto(end_, into);
    return 0;
}

int Arc::setStartPoint(const IORXPoint& point)
{
    start_ = vertexOf(point);
    return 0;
}

int Arc::setEndPoint(const IORXPoint& point)
{
    end_ = vertexOf(point);
    return 0;
}

double Arc::getLength() const
{
    // A circular arc has an exact length: radius 2 over 90 degrees gives about 3.1416. An ellipse
    // is measured as the sum of its stroked pieces.
    if (shape_.primary == shape_.secondary)
        return std::fabs(toRadians(shape_.sweep)) * shape_.primary;
    const std::vector<Vertex> v = stroke();
    double length = 0.0;
    for (std::size_t i = 1; i < v.size(); ++i)
        length += std::hypot(v[i].x - v[i - 1].x, v[i].y - v[i - 1].y);
    return length;
}

int Arc::getArcParameters(IORXPoint& centre, double& rotation, double& primaryAxis, double& secondaryAxis,
                          double& startAngle, double& sweepAngle, IORXPoint& startPoint,
                          IORXPoint& endPoint) const
{
    getCentreParameters(centre, rotation, primaryAxis, secondaryAxis, startAngle, sweepAngle);
    copyVertexInto(start_, startPoint);
    copyVertexInto(end_, endPoint);
    return 0;
}

int Arc::getCentreParameters(IORXPoint& centre, double& rotation, double& primaryAxis, double& secondaryAxis,
                             double& startAngle, double& sweepAngle) const
{
    getCentrePoint(centre);
    return getAxesAndAngles(rotation, primaryAxis, secondaryAxis, startAngle, sweepAngle);
}

int Arc::getAxesAndAngles(double& rotation, double& primaryAxis, double& secondaryAxis, double& startAngle,
                          double& sweepAngle) const
{
    rotation = shape_.rotation;
    primaryAxis = shape_.primary;
    secondaryAxis = shape_.secondary;
    startAngle = shape_.start;
    sweepAngle = shape_.sweep;
    return 0;
}

int Arc::getInteriorPoint(IORXPoint& into) const
{
    if (hasInterior_) {
        copyVertexInto(interior_, into);
        return 0;
    }
    // Without a stored interior point, the one halfway along the sweep is computed, with Z and
    // measure halfway between those of the ends.
    Vertex v = pointAt(shape_.start + shape_.sweep / 2.0);
    v.z = valueAlong(start_.z, end_.z, false, kNaN, 0.5, 0.5);
    v.m = valueAlong(start_.m, end_.m, false, kNaN, 0.5, 0.5);
    copyVertexInto(v, into);
    return 0;
}

int Arc::getCentrePoint(IORXPoint& into) const
{
    // The centre is given without a measure, even if the stored vertex has one.
    copyVertexInto(Vertex{shape_.centre.x, shape_.centre.y, shape_.centre.z, kNaN}, into);
    return 0;
}

int Arc::getMeasures(double& startMeasure, double& endMeasure) const
{
    // Both ends need a measure; with one missing, neither variable is written.
    if (!start_.hasM() || !end_.hasM())
        return 1;
    startMeasure = start_.m;
    endMeasure = end_.m;
    return 0;
}

int Arc::setMidPoint(IORXPoint* point)
{
    if (!acceptable(point))
        return 1;
    const Vertex v = vertexOf(*point);
    double degrees = 0.0;
    if (!angleOf(v, degrees))
        return 1;
    const double f = fractionAt(degrees);
    // Being on the ellipse is not enough, the point must also lie within the sweep. Until this
    // test has passed, the point is unchanged and still the caller's.
    if (!(f >= 0.0 && f <= 1.0))
        return 1;
    setInterior(v);
    point->destroy();
    return 0;
}

// ---------------------------------------------------------------- Path

class Path::Iterator final : public IORXSegmentIterator {
public:
    explicit Iterator(Path& path) : path_(path) {}
    IORXSegment* next() override
    {
        // Looks the segment up by position at each call, so segments appended during a walk are
        // still reached.
        return position_ < path_.segments_.size() ? path_.segments_[position_++].get() : nullptr;
    }
    void reset() override { position_ = 0; }
    void destroy() override
    {
        auto& list = path_.iterators_;
        auto found =
            std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
        // Erasing the entry deletes this very iterator, so nothing of it may be used afterwards.
        if (found != list.end())
            list.erase(found);
    }

private:
    Path& path_;
    std::size_t position_ = 0;
};

// Defined here because the path owns its iterators through unique_ptr, and Iterator is a complete
// type only in this place.
Path::Path() = default;
Path::~Path() = default;

Path::Path(const Path& other) : GeometryBase<IORXPath>(other)
{
    // Segments are copied deeply. Iterators are not taken along, since they refer to the other
    // path.
    segments_ = cloneMembers(other.segments_);
}

void* Path::castTo(int kind)
{
    // A path is a curve but not a segment, so it cannot become a segment of another path;
    // appendPart unpacks it instead.
    switch (kind) {
    case kHostGeometryObject: return hostSelf();
    case kORXCurve: return static_cast<IORXCurve*>(this);
    case kORXPath: return static_cast<IORXPath*>(this);
    default: return nullptr;
    }
}

int Path::getDimension() const
{
    for (const auto& s : segments_)
        if (s->getDimension() == 3)
            return 3;
    return 2;
}

bool Path::hasMeasures() const
{
    return std::any_of(segments_.begin(), segments_.end(), [](const auto& s) { return s->hasMeasures(); });
}

bool Path::hasVertexValues(const char* name) const
{
    return std::any_of(segments_.begin(), segments_.end(),
                       [name](const auto& s) { return s->hasVertexValues(name); });
}

void Path::reverse()
{
    // Both steps are needed: A to B, B to C must become C to B, B to A.
    std::reverse(segments_.begin(), segments_.end());
    for (auto& s : segments_)
        s->reverse();
}

void Path::editVertices(const VertexEdit& edit)
{
    for (auto& s : segments_)
        (void)editGeometryVertices(*s, edit);  // segments of other makers stay as they are
}

Box Path::box() const
{
    Box b;
    for (const auto& s : segments_)
        b.add(boxOf(*s));
    return b;
}

int Path::getStartPoint(IORXPoint& into) const
{
    return segments_.empty() ? 1 : segments_.front()->getStartPoint(into);
}

int Path::getEndPoint(IORXPoint& into) const
{
    return segments_.empty() ? 1 : segments_.back()->getEndPoint(into);
}

int Path::setStartPoint(const IORXPoint& point)
{
    return segments_.empty() ? 1 : segments_.front()->setStartPoint(point);
}

int Path::setEndPoint(const IORXPoint& point)
{
    return segments_.empty() ? 1 : segments_.back()->setEndPoint(point);
}

IORXLine* Path::asLine() const
{
    std::vector<Vertex> all;
    for (const auto& s : segments_) {
        std::vector<Vertex> piece = curveVertices(*s);
        std::size_t first = 0;
        // A shared joint is kept once, with the Z and measure of the earlier piece: (0,0), (1,0)
        // and (1,0), (2,0) give three vertices.
        if (!all.empty() && !piece.empty() && sameXY(all.back(), piece.front()))
            first = 1;
        all.insert(all.end(), piece.begin() + std::min(first, piece.size()), piece.end());
    }
    return new Line(std::move(all));
}

bool Path::isClosed() const
{
    Point start, end;
    // Compares the outer ends alone; an empty path has none and is not closed.
    if (getStartPoint(start) != 0 || getEndPoint(end) != 0)
        return false;
    return sameXY(start.vertex(), end.vertex());
}

double Path::getLength() const
{
    double length = 0.0;
    for (const auto& s : segments_)
        length += s->getLength();
    return length;
}

IORXSegment* Path::getSegment(unsigned index)
{
    return index < segments_.size() ? segments_[index].get() : nullptr;
}

const IORXSegment* Path::getSegment(unsigned index) const
{
    return index < segments_.size() ? segments_[index].get() : nullptr;
}

bool Path::endVertex(Vertex& vertex) const
{
    Point end;
    if (getEndPoint(end) != 0)
        return false;
    vertex = end.vertex();
    return true;
}

void Path::appendSegment(IORXSegment* segment)
{
    Vertex end;
    Point start;
    // If the path ends at (1,0) and the segment starts at (3,0), a line between the two is put in
    // first. An empty path, or a segment without a start point, gets no joining line. The segment
    // must be non-null and without an owner, as the path takes it over.
    if (endVertex(end) && segment->getStartPoint(start) == 0 && !sameXY(end, start.vertex()))
        segments_.emplace_back(new Line({end, start.vertex()}));
    segments_.emplace_back(segment);
}

int Path::appendPart(IORXCurve* part)
{
    // Appending a path to itself would empty it and then destroy it.
    if (!acceptable(part) || part == static_cast<IORXCurve*>(this))
        return 1;
    if (auto* path = dynamic_cast<Path*>(part)) {
        // Take the segments over first to last.
        std::vector<Member<IORXSegment>> taken = std::move(path->segments_);
        path->segments_.clear();
        // release() clears each owner mark and appendSegment sets it again, so a segment has one
        // owner at a time. The emptied path is then destroyed.
        for (auto& segment : taken)
            appendSegment(segment.release());
        part->destroy();
        return 0;
    }
    if (auto* path = static_cast<IORXPath*>(part->castTo(kORXPath))) {
        // Another maker's path: its segments are copied.
        for (unsigned i = 0; i < path->numSegments(); ++i)
            if (IORXSegment* copy = cloneAs<IORXSegment>(*path->getSegment(i)))
                appendSegment(copy);
        part->destroy();
        return 0;
    }
    // The segment itself becomes a member, so unlike the paths above it is not destroyed.
    if (auto* segment = static_cast<IORXSegment*>(part->castTo(kORXSegment))) {
        appendSegment(segment);
        return 0;
    }
    return 1;
}

int Path::extendToPoint(IORXPoint* point)
{
    if (!acceptable(point))
        return 1;
    // A line at the end simply grows by one vertex, and its answer is passed on.
    if (!segments_.empty()) {
        if (auto* line = static_cast<IORXLine*>(segments_.back()->castTo(kORXLine)))
            return line->appendPoint(point);
    }
    auto* line = new Line();
    Vertex end;
    // After an arc, the new line has to begin where the path ends. In an empty path it holds the
    // given point alone.
    if (endVertex(end))
        line->appendVertex(end);
    line->appendPoint(point);
    segments_.emplace_back(line);
    return 0;
}

std::vector<IORXSegment*> Path::releaseSegments()
{
    std::vector<IORXSegment*> all;
    for (auto& s : segments_)
        all.push_back(s.release());
    // The members are null by now; clearing removes the empty holders, which other methods would
    // dereference.
    segments_.clear();
    return all;
}

bool Path::hasArcs() const
{
    return std::any_of(segments_.begin(), segments_.end(),
                       [](const auto& s) { return s->castTo(kORXArc) != nullptr; });
}

IORXSegmentIterator* Path::getSegmentIterator()
{
    // The list holds pointers, so an iterator already handed out stays valid when the list grows.
    iterators_.push_back(std::make_unique<Iterator>(*this));
    return iterators_.back().get();
}

std::vector<Vertex> curveVertices(const IORXCurve& curve)
{
    // Host lines and arcs give their vertices directly, without building a point for each one.
    if (auto* line = dynamic_cast<const Line*>(&curve))
        return line->vertices();
    if (auto* arc = dynamic_cast<const Arc*>(&curve))
        return arc->stroke();
    std::vector<Vertex> result;
    // Other curves, host paths included, go through asLine. The line it returns belongs to this
    // function and is destroyed after reading; null leaves the result empty.
    if (IORXLine* line = curve.asLine()) {
        for (unsigned i = 0; i < line->numPoints(); ++i)
            result.push_back(vertexOf(*line->getPoint(i)));
        line->destroy();
    }
    return result;
}

}  // namespace orxhost
