// The host's points and curves.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "orx/host/geometrybase.h"

namespace orxhost {

class Point final : public GeometryBase<IORXPoint> {
public:
    Point() = default;
    explicit Point(const Vertex& vertex) : vertex_(vertex) {}

    const Vertex& vertex() const { return vertex_; }
    void setVertex(const Vertex& vertex) { vertex_ = vertex; }

    // IORXGeometry
    void* castTo(int kind) override;
    unsigned getTypeCode() const override { return kORXTypePoint; }
    int acceptGeometryVisitor(IORXGeometryVisitor& v) override { return v.visitPoint(*this); }
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override { return v.visitPoint(*this); }
    int getDimension() const override { return vertex_.hasZ() ? 3 : 2; }
    bool hasMeasures() const override { return vertex_.hasM(); }
    void reverse() override {}
    IORXGeometry* clone() const override { return new Point(*this); }
    Box box() const override;
    void editVertices(const VertexEdit& edit) override { edit(vertex_); }

    // IORXPoint
    double getX() const override { return vertex_.x; }
    double getY() const override { return vertex_.y; }
    double getZ() const override { return vertex_.z; }
    bool hasZ() const override { return vertex_.hasZ(); }
    bool hasM() const override { return vertex_.hasM(); }
    int getMeasure(double& measure) const override;
    int setMeasure(double measure) override;
    int setZ(double z) override;
    void setXY(double x, double y) override
    {
        vertex_.x = x;
        vertex_.y = y;
    }

private:
    Vertex vertex_;
};

// A run of vertices; a line is a segment as well as a curve.  The line
// holds its vertices as values; a point object for a vertex is made only
// when getPoint() asks for one, kept in step with the vertex and valid
// until the vertex is removed or the line ends.
class Line final : public GeometryBase<IORXLine> {
public:
    Line() = default;
    Line(const Line& other);
    explicit Line(std::vector<Vertex> vertices) : vertices_(std::move(vertices)) {}

    const std::vector<Vertex>& vertices() const { return vertices_; }
    void appendVertex(const Vertex& vertex);
    const NamedValues& namedValues() const { return named_; }
    // The signed area of the ring the vertices close, worked out once for
    // each state of them: a polygon being written is oriented more than
    // once, and each time every ring is asked.
    double ringArea() const;

    // IORXGeometry
    void* castTo(int kind) override;
    unsigned getTypeCode() const override { return kORXTypeLine; }
    int acceptGeometryVisitor(IORXGeometryVisitor& v) override { return v.visitLine(*this); }
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override { return v.visitLine(*this); }
    int getDimension() const override;
    bool hasMeasures() const override;
    bool hasVertexValues(const char* name) const override { return named_.has(name); }
    void reverse() override;
    IORXGeometry* clone() const override { return new Line(*this); }
    Box box() const override;
    void editVertices(const VertexEdit& edit) override;

    // IORXCurve
    int getStartPoint(IORXPoint& into) const override;
    int getEndPoint(IORXPoint& into) const override;
    int setStartPoint(const IORXPoint& point) override;
    int setEndPoint(const IORXPoint& point) override;
    IORXLine* asLine() const override { return new Line(*this); }
    int acceptCurveVisitor(IORXCurveVisitor* visitor) override;
    bool isClosed() const override;
    double getLength() const override;

    // IORXSegment
    int acceptSegmentVisitor(IORXSegmentVisitor* visitor) override;

    // IORXLine
    unsigned numPoints() const override { return static_cast<unsigned>(vertices_.size()); }
    const IORXPoint* getPoint(unsigned index) const override;
    int copyPoint(unsigned index, IORXPoint& into) const override;
    int appendPoint(IORXPoint* point) override;
    int insertPoint(unsigned index, IORXPoint* point) override;
    IORXPoint* removePoint(unsigned index) override;
    int setMeasures(const double* measures, unsigned count) override;
    int setNamedVertexValues(const char* name, const double* values, unsigned count) override;
    int getVertexValues(const char* name, std::vector<double>& values) const override;
    std::vector<std::string> getVertexValueNames() const override { return named_.names(); }

private:
    // The lent point of vertex `index`, when one was made, takes its value.
    void vertexChanged(std::size_t index)
    {
        if (!lent_.empty() && lent_[index])
            lent_[index]->setVertex(vertices_[index]);
        areaKnown_ = false;
    }

    std::vector<Vertex> vertices_;
    mutable double area_ = 0.0;
    mutable bool areaKnown_ = false;
    // The points getPoint() lent: empty until it is first asked, then one
    // place for each vertex (empty where none was asked for).
    mutable std::vector<Member<Point>> lent_;
    NamedValues named_;
};

// An arc of an ellipse (a circle when both axes are equal).
class Arc final : public GeometryBase<IORXArc> {
public:
    struct Shape {
        Vertex centre;          // z of the centre, when known
        double rotation = 0.0;  // degrees
        double primary = 0.0;
        double secondary = 0.0;
        double start = 0.0;  // degrees, parametric
        double sweep = 0.0;  // degrees, positive counter-clockwise
        double end = 0.0;    // start + sweep, kept so that reversing twice is exact
    };

    // Ends computed from the angles when not given.
    Arc(const Shape& shape, const Vertex* startPoint, const Vertex* endPoint);
    // A circular arc through three points; null when they do not make one.
    static Arc* throughThreePoints(const Vertex& from, const Vertex& mid, const Vertex& to);

    const Shape& shape() const { return shape_; }
    const Vertex& startVertex() const { return start_; }
    const Vertex& endVertex() const { return end_; }
    bool hasInterior() const { return hasInterior_; }
    const Vertex& interiorVertex() const { return interior_; }
    void setKind(int kind) { kind_ = kind; }
    // The stored end angle (start + sweep when made), restored as written.
    void restoreEndAngle(double degrees) { shape_.end = degrees; }
    void setInterior(const Vertex& interior)
    {
        interior_ = interior;
        hasInterior_ = true;
    }
    // The point at a parametric angle (degrees), without Z.
    Vertex pointAt(double degrees) const;
    // The fraction of the sweep at which the interior point lies.
    double interiorFraction() const;
    // The stroked vertices from start to end, Z and measures interpolated.
    std::vector<Vertex> stroke() const;

    // IORXGeometry
    void* castTo(int kind) override;
    unsigned getTypeCode() const override { return kORXTypeLine; }
    int acceptGeometryVisitor(IORXGeometryVisitor& v) override { return v.visitArc(*this); }
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override { return v.visitArc(*this); }
    int getDimension() const override;
    bool hasMeasures() const override { return start_.hasM() || end_.hasM(); }
    void reverse() override;
    IORXGeometry* clone() const override { return new Arc(*this); }
    Box box() const override;
    void editVertices(const VertexEdit& edit) override;

    // IORXCurve
    int getStartPoint(IORXPoint& into) const override;
    int getEndPoint(IORXPoint& into) const override;
    int setStartPoint(const IORXPoint& point) override;
    int setEndPoint(const IORXPoint& point) override;
    IORXLine* asLine() const override { return new Line(stroke()); }
    int acceptCurveVisitor(IORXCurveVisitor* visitor) override { return visitor->visitArc(this); }
    bool isClosed() const override { return sameXY(start_, end_); }
    double getLength() const override;

    // IORXSegment
    int acceptSegmentVisitor(IORXSegmentVisitor* visitor) override { return visitor->visitArc(this); }

    // IORXArc
    int getArcKind() const override { return kind_; }
    int hasEndPoints() const override { return 1; }
    int getArcParameters(IORXPoint& centre, double& rotation, double& primaryAxis, double& secondaryAxis,
                         double& startAngle, double& sweepAngle, IORXPoint& startPoint,
                         IORXPoint& endPoint) const override;
    int getCentreParameters(IORXPoint& centre, double& rotation, double& primaryAxis, double& secondaryAxis,
                            double& startAngle, double& sweepAngle) const override;
    int getAxesAndAngles(double& rotation, double& primaryAxis, double& secondaryAxis, double& startAngle,
                         double& sweepAngle) const override;
    int getInteriorPoint(IORXPoint& into) const override;
    int getCentrePoint(IORXPoint& into) const override;
    int isClockwise() const override { return shape_.sweep < 0.0; }
    int isCircular() const override { return shape_.primary == shape_.secondary; }
    double getPrimaryAxis() const override { return shape_.primary; }
    double getSecondaryAxis() const override { return shape_.secondary; }
    double getRotation() const override { return shape_.rotation; }
    double getStartAngle() const override { return shape_.start; }
    double getSweepAngle() const override { return shape_.sweep; }
    int getMeasures(double& startMeasure, double& endMeasure) const override;
    int setMidPoint(IORXPoint* point) override;

private:
    // The parametric angle of a point (degrees), and whether it lies on the
    // arc's ellipse.
    bool angleOf(const Vertex& point, double& degrees) const;
    // The fraction of the sweep at a parametric angle; outside [0, 1] when
    // the angle lies outside the sweep.
    double fractionAt(double degrees) const;

    Shape shape_;
    Vertex start_;
    Vertex end_;
    Vertex interior_;
    bool hasInterior_ = false;
    int kind_ = kORXArcByCentre;
};

// Segments (lines and arcs) end to end.
class Path final : public GeometryBase<IORXPath> {
public:
    Path();
    Path(const Path& other);
    ~Path() override;

    // IORXGeometry
    void* castTo(int kind) override;
    unsigned getTypeCode() const override { return kORXTypeLine; }
    int acceptGeometryVisitor(IORXGeometryVisitor& v) override { return v.visitPath(*this); }
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override { return v.visitPath(*this); }
    int getDimension() const override;
    bool hasMeasures() const override;
    bool hasVertexValues(const char* name) const override;
    void reverse() override;
    IORXGeometry* clone() const override { return new Path(*this); }
    Box box() const override;
    void editVertices(const VertexEdit& edit) override;

    // IORXCurve
    int getStartPoint(IORXPoint& into) const override;
    int getEndPoint(IORXPoint& into) const override;
    int setStartPoint(const IORXPoint& point) override;
    int setEndPoint(const IORXPoint& point) override;
    IORXLine* asLine() const override;
    int acceptCurveVisitor(IORXCurveVisitor* visitor) override { return visitor->visitPath(this); }
    bool isClosed() const override;
    double getLength() const override;

    // IORXPath
    unsigned numSegments() const override { return static_cast<unsigned>(segments_.size()); }
    IORXSegment* getSegment(unsigned index) override;
    const IORXSegment* getSegment(unsigned index) const override;
    int appendPart(IORXCurve* part) override;
    int extendToPoint(IORXPoint* point) override;
    IORXSegmentIterator* getSegmentIterator() override;

    // Appends a segment as it is, without joining it to the path's end.
    void restoreSegment(IORXSegment* segment) { segments_.emplace_back(segment); }
    // Gives every segment to the caller, in order.
    std::vector<IORXSegment*> releaseSegments();
    bool hasArcs() const;

private:
    bool endVertex(Vertex& vertex) const;
    void appendSegment(IORXSegment* segment);

    class Iterator;
    friend class Iterator;

    std::vector<Member<IORXSegment>> segments_;
    std::vector<std::unique_ptr<Iterator>> iterators_;
};

// The vertices of any curve, arcs stroked.
std::vector<Vertex> curveVertices(const IORXCurve& curve);

}  // namespace orxhost
