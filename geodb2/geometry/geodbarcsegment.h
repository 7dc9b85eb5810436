// GeodbArcSegment: the base of the circular and elliptic arc converters.
// Writing, it holds one arc's parameters (from a host arc, or from the arc
// attributes of a feature whose geometry is the arc's centre), checks them,
// chooses between building by angles and building by centre and end points
// (the subclass builds), and fixes the Z values and measures of the built
// arc.  Reading, it builds host arcs from engine arcs, joins them to the
// curve being read and strokes arcs into feature coordinates.
//
// Angles are held in radians; host arcs and arc attributes give degrees.
#pragma once

#include "core/geodbmessages.h"
#include "core/comresult.h"
#include "geometry/geodbatomicgeometry.h"
#include "geometry/geodbsegment.h"

#include <functional>

struct ICurve;
class GeodbReaderSettings;
class IORXArc;

// Codes of the engine's arc orientation.
enum class ArcOrientation : int32_t { Clockwise = 0, CounterClockwise = 1, Minor = 2 };

// How an arc read onto a feature is represented.
enum class ArcRepresentation : uint32_t { PointFeature = 0, Stroked = 1 };

// What reading a source arc found: an arc about a centre, a straight arc
// (read as a line), one without a centre (warned, nothing read) or one
// whose centre could not be read (a failure).
enum class ArcSource { Centred, Line, NoCentre, Unreadable };

// An engine arc as read: its centre, axes and angles (degrees).
struct ArcReading {
    double cx = 0.0, cy = 0.0, cz = 0.0;
    double primary = 0.0, secondary = 0.0;
    double start = 0.0, sweep = 0.0, rotation = 0.0;
    VARIANT_BOOL counterClockwise = VARIANT_FALSE;
    VARIANT_BOOL closed = VARIANT_FALSE;
    // An elliptic arc names its rotation before its axes, a circular arc after.
    bool rotationFirst = false;
};

class GeodbArcSegment : public GeodbSegment {
public:
    // Writing, from a host arc.
    GeodbArcSegment(IORXLogFile* log, const char* featureType, uint32_t hasZ, uint32_t hasM,
                    uint32_t shapeFlag3, const IORXArc& arc);
    // Writing, from the arc attributes of a feature.
    GeodbArcSegment(IORXLogFile* log, const char* featureType, uint32_t hasZ, uint32_t hasM,
                    uint32_t shapeFlag3, const IORXFeature& feature);
    // Reading; `representation` is how an arc read onto a feature stands.
    GeodbArcSegment(IORXLogFile* log, uint32_t hasZ, uint32_t hasM, uint32_t firstSegment,
                    ArcRepresentation representation, GeodbReaderSettings* settings);

    // The source arc as a host arc joined to the curve, or as its line.
    [[nodiscard]] uint32_t readSegment(IORXCurve*& curve, GeodbNameValueList& pairs) override;
    // The source arc onto the feature as the representation says, or as its
    // line.
    [[nodiscard]] uint32_t readIntoFeature(IORXFeature& feature, std::string& measures,
                                           std::string& extra) override;

    // The arc of a feature whose coordinate list holds its centre at
    // `index`; the measures are not used.
    [[nodiscard]] uint32_t buildSegment(IORXCoordinateList& list, com::Ptr<ISegment>& out, uint32_t index,
                                        const double* measures) override;
    [[nodiscard]] virtual uint32_t buildArcFromPoints(com::Ptr<ISegment>& out, com::Ptr<IPoint> centre,
                                                      com::Ptr<IPoint> from, com::Ptr<IPoint> to) = 0;
    [[nodiscard]] virtual uint32_t buildArcFromAngles(com::Ptr<ISegment>& out, com::Ptr<IPoint> centre) = 0;
    [[nodiscard]] virtual uint32_t validateParameters();

    [[nodiscard]] uint32_t writeHostArc(const IORXArc& arc);
    [[nodiscard]] uint32_t buildSegmentFromHostArc(const IORXArc& arc, com::Ptr<ISegment>& out);

    // Degrees from here on.  The flags are the engine's VARIANT_BOOLs.
    // A host arc of the source arc as read.
    [[nodiscard]] uint32_t makeHostArc(const ArcReading& r, IORXArc*& out);
    // Hands a new host arc (or other part) to the caller's curve.
    [[nodiscard]] uint32_t joinCurves(IORXCurve*& part, IORXCurve*& curve);
    // joinCurves for a new host arc, released unless the curve took it.
    [[nodiscard]] uint32_t joinArc(IORXArc* hostArc, IORXCurve*& curve);
    [[nodiscard]] uint32_t strokeArcIntoFeature(const ArcReading& r, IORXFeature& feature,
                                                std::string& measures);
    // The arc as read onto a feature: a point feature at its centre with
    // the arc attributes, or stroked coordinates.
    [[nodiscard]] uint32_t readArcOntoFeature(const ArcReading& r, ArcRepresentation representation,
                                              IORXFeature& feature, std::string& measures);
    // A straight source arc (one without a centre) read as the line it is.
    [[nodiscard]] uint32_t readAsLine(IORXCurve*& curve, GeodbNameValueList& pairs);
    [[nodiscard]] uint32_t readAsLine(IORXFeature& feature, std::string& measures, std::string& extra);

    bool isClosed() const;
    bool isWholeTurn() const;
    // The angle (degrees) that reaches the same end direction the other way
    // round: 90 gives -270, -90 gives 270, 0 gives -360, 360 gives 0.
    static void reverseSweepDegrees(double& angle);

    double primaryAxis() const { return primaryAxis_; }
    double rotation() const { return rotation_; }
    double startAngle() const { return startAngle_; }
    double sweepAngle() const { return sweepAngle_; }
    ArcOrientation orientation() const { return orientation_; }

protected:
    // Reads the source arc's centre, axes and angles.
    [[nodiscard]] virtual ArcSource readArc(ArcReading& r) = 0;
    // The source arc has no centre: a straight one reads as its line, any
    // other is warned about and not read.
    template <class Arc>
    ArcSource sourceWithoutCentre(Arc& arc)
    {
        VARIANT_BOOL line = VARIANT_FALSE;
        noteComResult(arc.get_IsLine(&line), log_);
        return line != VARIANT_FALSE ? ArcSource::Line : missingCentre();
    }
    ArcSource missingCentre();
    // Replaces `out` with the host arc that `build` makes of `inner` (the
    // arc's centre or a point on it) and host points at the source's ends;
    // the points are released when there is no arc.
    using HostArcBuilder = std::function<IORXArc*(IORXPoint* inner, IORXPoint* (&ends)[2])>;
    [[nodiscard]] uint32_t makeHostArcAround(IORXPoint* inner, IORXArc*& out, const HostArcBuilder& build);
    // Both end points of a built arc; false when either is missing.
    bool endPointsOf(com::Ptr<ISegment> arc, com::Ptr<IPoint>& from, com::Ptr<IPoint>& to);
    void addStrokedArcToFeature(std::vector<double>& xs, std::vector<double>& ys, bool forward,
                                com::Ptr<ICurve> arc, IORXFeature& feature, std::string& measures);
    // One value per stroked vertex, linear between the arc's end values.
    static void interpolate(double from, double to, bool forward, std::vector<double>& values);
    [[nodiscard]] uint32_t applyCentreZ(com::Ptr<IPoint> centre, com::Ptr<ISegment> arc);
    // The shared writing steps once the centre is known; hostArc is null in
    // the attributes form.
    [[nodiscard]] uint32_t buildAroundCentre(com::Ptr<IPoint> centre, const IORXArc* hostArc,
                                             com::Ptr<ISegment>& out);
    [[nodiscard]] uint32_t fixWholeTurnEnds(const IORXArc* hostArc, com::Ptr<ISegment> arc);
    [[nodiscard]] uint32_t applyEndZs(com::Ptr<IPoint> centre, com::Ptr<ISegment> arc);
    // geodb_arc_start_x ... geodb_arc_end_z from the source's end points, Z
    // as the points report it.
    void setArcEndAttributes(IORXFeature& feature);
    void endCoordinates(com::Ptr<ICurve> curve, bool atTo, double& x, double& y, double& z);
    // Host points for the arc's end points, with Z and, with the M flag, the
    // source's measures; on failure none is left.
    uint32_t makeHostEndPoints(com::Ptr<ICurve> arc, IORXPoint* (&ends)[2]);
    // 901837 for an arc of the named kind that could not be built.
    uint32_t logArcNotBuilt(const char* kind, HRESULT hr, IUnknown* object, REFIID iid);
    // A new engine arc of the class, with the target's spatial reference.
    template <class I>
    com::Ptr<I> newArcObject(REFCLSID clsid, com::Ptr<ISegment>& out)
    {
        out = createEsriObject<ISegment>(clsid);
        com::Ptr<I> arc(out);
        if (!arc)
            throw com::ComError(E_POINTER, nullptr);
        noteComResult(arc->putref_SpatialReference(spatialReference_), log_);
        return arc;
    }

    GeodbReaderSettings* readerSettings_ = nullptr;
    ArcRepresentation representation_ = ArcRepresentation::PointFeature;
    double primaryAxis_;
    double rotation_ = 0.0;
    double startAngle_;
    double sweepAngle_;
    double startX_, startY_, startZ_;
    double endX_, endY_, endZ_;
    ArcOrientation orientation_ = ArcOrientation::CounterClockwise;
    int32_t arcKind_ = 1;
    double interiorX_, interiorY_, interiorZ_;
};
