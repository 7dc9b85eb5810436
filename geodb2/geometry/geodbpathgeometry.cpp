/*
 * Converts single-part line and polygon shapes between ArcObjects and the host, in both
 * directions. Reading starts with setSourceGeometry, which keeps the segment enumerator and count;
 * then readGeometry takes the path in one go, while readGeometryIntoFeature may be called
 * repeatedly, with currentIndex_ and exhausted_ carrying the position from one call to the next.
 * Each segment goes to a converter chosen by its type, and Bezier curves are first cut into
 * straight pieces. Writing goes the other way: newPart puts an empty shape into shape_, the build
 * methods add segments to it and set its awareness, and the result is either simplified and stored
 * or appended to a multipart target.
 */
#include "geometry/geodbpathgeometry.h"

#include "core/comresult.h"
#include "core/status.h"
#include "core/geodbmessages.h"
#include "geometry/geodbawareness.h"
#include "geometry/geodbcirculararcsegment.h"
#include "geometry/geodbellipticarcsegment.h"
#include "geometry/geodblinesegment.h"
#include "geometry/geodbpointgeometry.h"
#include "geometry/orxendpointvisitor.h"

#include "core/geodbtypevisitor.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/readersettings.h"

#include "arcobjects/geometry.h"
#include "arcobjects/geometrycollections.h"
#include "arcobjects/geometryenums.h"
#include "arcobjects/geometryfactory.h"
#include "arcobjects/geometrysegments.h"
#include "arcobjects/geometrytopology.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometryall.h"
#include "orx/iorxgeometrytools.h"
#include "orx/iorxlogfile.h"
#include "orx/orxpluginutil.h"

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace {

// Stands for a vertex without a measure, so that it stays distinct from a real measure of 0.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A cubic Bezier curve is read as this many straight pieces.
constexpr int kBezierPieces = 16;
// Must stay 1 / kBezierPieces: 16 * 0.0625 is exactly 1.0, so the last parameter lands on the
// curve's end.
constexpr double kBezierStep = 0.0625;

// These helpers have no log: a failed call leaves the default answer (a
// null type, a point at the origin), which the callers handle.
int32_t segmentType(const com::Ptr<ISegment>& segment)
{
    // The type is preset because a refused call leaves it as it is; segmentReader has no case for
    // the null type, so the segment is then reported as unknown.
    esriGeometryType type = esriGeometryNull;
    (void)segment->get_GeometryType(&type);
    return static_cast<int32_t>(type);
}

// Only a geometry object of the null kind counts. A missing pointer gives false, so a feature
// without a geometry object goes on to the normal checks and writing.
bool isNullGeometry(const IORXGeometry* geometry)
{
    return geometry && geometry->isKind(kORXNull);
}

// The length is passed explicitly, so the copy does not depend on a terminating zero.
std::string text(const IORXString& s)
{
    return std::string(s.data(), s.length());
}

}  // namespace

// Sets up reading. The settings may be null: the simplicity check is then off and warnEmptyPath
// stays silent.
GeodbPathGeometry::GeodbPathGeometry(IORXLogFile* log, uint32_t split, uint32_t compoundPart,
                                     uint32_t keepAsPath, GeodbReaderSettings* settings)
    : GeodbAtomicGeometry(log, settings), split_(split), compoundPart_(compoundPart), keepAsPath_(keepAsPath)
{
    // Keeping the path whole wins over splitting it at arcs; the later code tests split_ alone in
    // most places and relies on this.
    if (keepAsPath_ == 1)
        split_ = 0;
    checkSimple_ = settings ? settings->checkSimpleGeometry : 0;
}

// Sets up writing; the two flags are used only by simplifyPart.
GeodbPathGeometry::GeodbPathGeometry(IORXLogFile* log, const TableDescription* description, uint32_t simplify,
                                     uint32_t networkSimplify)
    : GeodbAtomicGeometry(log, description), simplify_(simplify), networkSimplify_(networkSimplify)
{
}

GeodbPathGeometry::~GeodbPathGeometry() = default;

// Accepts whole shapes as well as their single parts, a path or a ring; other types are logged as
// an error.
uint32_t GeodbPathGeometry::checkSourceType()
{
    switch (geometryType_) {
    case esriGeometryPolyline:
    case esriGeometryPolygon:
    case esriGeometryPath:
    case esriGeometryRing: return 0;
    default: return logNumberedMessage(log_, kORXError, kUnexpectedObject);
    }
}

// Must run before a read, since the reading methods use segments_ without testing it. The base
// class takes the shape first, because the segment collection is queried from shape_. A refused
// shape returns 1, but a shape without segments as a collection throws.
uint32_t GeodbPathGeometry::setSourceGeometry(com::Ptr<IGeometry> shape, int32_t geometryType)
{
    if (GeodbAtomicGeometry::setSourceGeometry(shape, geometryType))
        return 1;
    com::Ptr<ISegmentCollection> segments(shape_);
    if (!segments)
        throw com::ComError(E_POINTER, nullptr);
    // Cleared first, so that a failed call cannot leave the enumerator of an earlier shape in
    // place.
    segments_ = nullptr;
    noteComResult(segments->get_EnumSegments(&segments_), log_);
    VARIANT_BOOL nonLinear = VARIANT_FALSE;
    noteComResult(segments->HasNonLinearSegments(&nonLinear), log_);
    nonLinear_ = nonLinear;
    // Zeroed for the same reason: a failed count must not keep the value of the previous shape, as
    // readCurveOnto decides on it whether an arc is the whole shape.
    segmentCount_ = 0;
    noteComResult(segments->get_SegmentCount(&segmentCount_), log_);
    return 0;
}

// Puts the enumerator where the next read has to start and tells whether anything is left. The
// position comes from currentIndex_ alone, so a call may stop in the middle of a path and the next
// one resumes there. The part index is fixed at 0, so resuming presumes a shape with one part.
bool GeodbPathGeometry::rewindUnlessExhausted()
{
    if (currentIndex_ == 0)
        noteComResult(segments_->Reset(), log_);
    else
        noteComResult(segments_->ResetToIndex(0, currentIndex_), log_);
    return !isExhausted();
}

// Makes the converter for one segment, or null for a type without one. Bezier curves also give
// null here, so callers must branch to the Bezier methods before asking. The representation
// matters to the two arc types only.
std::unique_ptr<GeodbSegment> GeodbPathGeometry::segmentReader(int32_t type, bool zAware, bool mAware,
                                                               bool first,
                                                               ArcRepresentation representation) const
{
    switch (type) {
    case esriGeometryLine: return std::make_unique<GeodbLineSegment>(log_, zAware, mAware, first);
    case esriGeometryCircularArc:
        return std::make_unique<GeodbCircularArcSegment>(log_, zAware, mAware, first, representation,
                                                         readerSettings_);
    case esriGeometryEllipticArc:
        return std::make_unique<GeodbEllipticArcSegment>(log_, zAware, mAware, first, representation,
                                                         readerSettings_);
    default: return nullptr;
    }
}

// Delivers the next segment that has a length and skips the others, which would only repeat a
// vertex. False means the end of the path or a failed enumeration; the two are not told apart.
bool GeodbPathGeometry::nextSegment(com::Ptr<ISegment>& segment, bool zAware)
{
    for (;;) {
        segment = nullptr;
        LONG part = 0;
        // currentIndex_ follows the enumerator over skipped segments too, so it is the index of
        // the delivered segment in the shape and not a count of those delivered.
        if (segments_->Next(&segment, &part, &currentIndex_) != S_OK || !segment)
            return false;
        double length = 0.0;
        noteComResult(segment->get_Length(&length), log_);
        // The planar length of a vertical segment is 0, so without this step a rise from z 2 to z
        // 7 would be skipped; with it the length is 5 and the segment is kept.
        if (zAware)
            length = lengthWithZ(*segment, length);
        if (length != 0.0)
            return true;
    }
}

// Combines the planar length with the height difference as the sides of a right triangle: length 3
// and heights 1 and 5 give 5. If an end point cannot be had, both heights stay 0 and the planar
// length is returned.
double GeodbPathGeometry::lengthWithZ(ISegment& segment, double length)
{
    com::Ptr<IPoint> from, to;
    noteComResult(segment.get_FromPoint(&from), log_);
    noteComResult(segment.get_ToPoint(&to), log_);
    double fromZ = 0.0, toZ = 0.0;
    if (from && to) {
        noteComResult(from->get_Z(&fromZ), log_);
        noteComResult(to->get_Z(&toZ), log_);
    }
    const double dz = toZ - fromZ;
    return std::sqrt(dz * dz + length * length);
}

// Logged once per dataset, through a key made of the dataset name and the message number, so a
// table with many empty shapes does not flood the log.
void GeodbPathGeometry::warnEmptyPath()
{
    if (!readerSettings_)
        return;
    const std::string dataset = readerSettings_->currentTableName.str();
    logNumberedMessageOnce(readerSettings_->reportedWarnings, onceKey(dataset, kPathWithoutSegments), log_,
                           kORXWarning, kPathWithoutSegments, dataset);
}

// Tells a complete polyline or polygon from a path or ring read as a part of one, by asking the
// object for its interfaces instead of trusting geometryType_.
bool GeodbPathGeometry::isWholeShape() const
{
    return com::Ptr<IPolygon>(shape_) || com::Ptr<IPolyline>(shape_);
}

// Asks the engine whether the shape is simple. A missing interface or a failed call leaves the
// preset answer, so the shape then counts as not simple.
bool GeodbPathGeometry::isSimple(bool ellipse) const
{
    VARIANT_BOOL simple = VARIANT_FALSE;
    if (geometryType_ == esriGeometryPolyline && !ellipse) {
        com::Ptr<ITopologicalOperator2> topology(shape_);
        if (topology) {
            // Drops the remembered state first; otherwise get_IsSimple may answer from a flag set
            // earlier instead of examining the shape.
            noteComResult(topology->put_IsKnownSimple(VARIANT_FALSE), log_);
            noteComResult(topology->get_IsSimple(&simple), log_);
        }
    } else {
        com::Ptr<ITopologicalOperator3> topology(shape_);
        esriNonSimpleReasonEnum reason{};
        if (topology)
            noteComResult(topology->get_IsSimpleEx(&reason, &simple), log_);
    }
    return simple != VARIANT_FALSE;
}

// Bezier curves are read as straight pieces through points on the curve;
// measures run linearly between the end measures.
namespace {

// Holds kBezierPieces + 1 points in curve order, 17 for 16 pieces, so that piece i runs from point
// i to point i + 1.
struct BezierPoints {
    std::vector<com::Ptr<IPoint>> points;
};

// The points are fresh local objects, whose calls a working engine does not
// refuse; a refused one leaves a point at its default, so these are ignored.
BezierPoints bezierPoints(const com::Ptr<ISegment>& segment, bool zAware, bool mAware)
{
    com::Ptr<IBezierCurve> curve(segment);
    if (!curve)
        throw com::ComError(E_POINTER, nullptr);
    // Heights default to 0 and measures to NaN, the values that stay when the shape is not Z-aware
    // or M-aware.
    double x[4], y[4], z[4] = {0, 0, 0, 0}, m[4] = {kNaN, kNaN, kNaN, kNaN};
    for (int i = 0; i < 4; ++i) {
        com::Ptr<IPoint> control = createEsriObject<IPoint>(CLSID_Point);
        if (!control)
            throw com::ComError(E_POINTER, nullptr);
        // Awareness is set before the control point is queried, so that the point can take the
        // height and measure along with the coordinates.
        if (zAware)
            (void)com::Ptr<IZAware>(control)->put_ZAware(VARIANT_TRUE);
        if (mAware)
            (void)com::Ptr<IMAware>(control)->put_MAware(VARIANT_TRUE);
        (void)curve->QueryCoord(i, control);
        (void)control->QueryCoords(&x[i], &y[i]);
        if (zAware)
            (void)control->get_Z(&z[i]);
        if (mAware)
            (void)control->get_M(&m[i]);
    }
    BezierPoints out;
    for (int i = 0; i <= kBezierPieces; ++i) {
        com::Ptr<IPoint> p = createEsriObject<IPoint>(CLSID_Point);
        if (!p)
            throw com::ComError(E_POINTER, nullptr);
        // The weights below are the cubic Bernstein polynomials and add up to 1. For i = 8, t is
        // 0.5 and they are 0.125, 0.375, 0.375 and 0.125.
        const double t = i * kBezierStep;
        const double u = 1.0 - t;
        const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
        // The first and last points copy the end control points instead of being computed, so that
        // no rounding opens a gap to the neighbouring segments.
        const int end = i == 0 ? 0 : (i == kBezierPieces ? 3 : -1);
        (void)p->PutCoords(end >= 0 ? x[end] : b0 * x[0] + b1 * x[1] + b2 * x[2] + b3 * x[3],
                           end >= 0 ? y[end] : b0 * y[0] + b1 * y[1] + b2 * y[2] + b3 * y[3]);
        if (zAware) {
            (void)com::Ptr<IZAware>(p)->put_ZAware(VARIANT_TRUE);
            (void)p->put_Z(end >= 0 ? z[end] : b0 * z[0] + b1 * z[1] + b2 * z[2] + b3 * z[3]);
        }
        // Only the two end measures count. With 10 at the start and 18 at the end, point 4 has t =
        // 0.25 and gets 0.75 * 10 + 0.25 * 18 = 12. A NaN at either end makes every inner measure
        // NaN.
        if (mAware) {
            (void)com::Ptr<IMAware>(p)->put_MAware(VARIANT_TRUE);
            (void)p->put_M(end >= 0 ? m[end] : u * m[0] + t * m[3]);
        }
        out.points.push_back(p);
    }
    return out;
}

// A line between two of the points above; its calls are ignored for the same
// reason.
com::Ptr<ISegment> bezierPiece(const BezierPoints& b, int i)
{
    com::Ptr<ILine> line = createEsriObject<ILine>(CLSID_Line);
    if (!line)
        throw com::ComError(E_POINTER, nullptr);
    (void)line->PutCoords(b.points[i], b.points[i + 1]);
    // The measures are set on the line itself, through its segment interface; an end whose measure
    // cannot be read stays NaN.
    double fromM = kNaN, toM = kNaN;
    (void)b.points[i]->get_M(&fromM);
    (void)b.points[i + 1]->get_M(&toM);
    (void)com::Ptr<ISegmentM>(line)->SetMs(fromM, toM);
    return com::Ptr<ISegment>(line);
}

}  // namespace

// Adds a Bezier curve to the host curve as straight lines. Only piece 0 may be passed as first,
// and only if the whole Bezier opens the path; the other pieces always continue from a vertex
// already written.
uint32_t GeodbPathGeometry::readBezierInto(IORXCurve*& curve, GeodbNameValueList& pairs,
                                           com::Ptr<ISegment> segment, bool zAware, bool mAware, bool first)
{
    const BezierPoints points = bezierPoints(segment, zAware, mAware);
    for (int i = 0; i < kBezierPieces; ++i) {
        GeodbLineSegment line(log_, zAware, mAware, first && i == 0);
        (void)line.setSourceSegment(bezierPiece(points, i));  // keeps the segment; cannot fail
        if (line.readSegment(curve, pairs))
            return 1;
    }
    return 0;
}

// Does the same as readBezierInto for a feature: the pieces go through the line converter one by
// one, and the first failure ends the curve with the earlier pieces already in the feature.
uint32_t GeodbPathGeometry::readBezierOnto(IORXFeature& feature, std::string& measures, std::string& extra,
                                           com::Ptr<ISegment> segment, bool zAware, bool mAware, bool first)
{
    const BezierPoints points = bezierPoints(segment, zAware, mAware);
    for (int i = 0; i < kBezierPieces; ++i) {
        GeodbLineSegment line(log_, zAware, mAware, first && i == 0);
        (void)line.setSourceSegment(bezierPiece(points, i));  // keeps the segment; cannot fail
        if (line.readIntoFeature(feature, measures, extra))
            return 1;
    }
    return 0;
}

// Adds one segment to the curve, which is passed by reference because the first segment finds it
// null and the converter has to supply it. The caller keeps ownership, also after a failure.
uint32_t GeodbPathGeometry::readSegmentInto(IORXCurve*& curve, GeodbNameValueList& pairs,
                                            com::Ptr<ISegment> segment, bool zAware, bool mAware, bool first)
{
    const int32_t type = segmentType(segment);
    if (type == esriGeometryBezier3Curve)
        return readBezierInto(curve, pairs, std::move(segment), zAware, mAware, first);
    if (type == esriGeometryLine) {
        // The converter of nearly every segment: made where it is used.
        GeodbLineSegment reader(log_, zAware, mAware, first);
        (void)reader.setSourceSegment(std::move(segment));  // keeps the segment; cannot fail
        return reader.readSegment(curve, pairs);
    }
    std::unique_ptr<GeodbSegment> reader =
        segmentReader(type, zAware, mAware, first, ArcRepresentation::PointFeature);
    if (!reader)
        return logNumberedMessage(log_, kORXError, kUnknownSegmentType);
    (void)reader->setSourceSegment(std::move(segment));  // keeps the segment; cannot fail
    return reader->readSegment(curve, pairs);
}

// Reads the whole path into one host geometry, without regard to split_. The caller's old geometry
// is released and replaced only after all segments were read. Once the path is exhausted, a
// further call returns 0 and leaves the geometry untouched.
uint32_t GeodbPathGeometry::readGeometry(IORXGeometry*& geometry, GeodbNameValueList& pairs)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    if (!tools)
        return 1;
    if (!rewindUnlessExhausted())
        return 0;
    const bool zAware = isZAware(shape_);
    const bool mAware = isMAware(shape_);
    bool first = true;
    IORXCurve* curve = nullptr;
    com::Ptr<ISegment> segment;
    while (nextSegment(segment, zAware)) {
        // On failure the partly built curve still belongs to this method and has to be released
        // here.
        if (readSegmentInto(curve, pairs, std::move(segment), zAware, mAware, first)) {
            tools->releaseGeometry(curve);
            return 1;
        }
        first = false;
    }
    // Set even if no segment had a length, so that an empty path yields its null geometry once and
    // is not read again.
    exhausted_ = 1;
    tools->releaseGeometry(geometry);
    geometry = nullptr;
    if (!curve) {
        warnEmptyPath();
        geometry = tools->createNullGeometry();
        return 0;
    }
    IORXGeometry* result = curve;
    if (geometryType_ == esriGeometryPolygon) {
        // A polygon needs an area around its curve. A curve that is a single arc is tried as an
        // arc first; if that gives nothing, the general conversion is used.
        IORXArea* area = nullptr;
        if (auto* arc = static_cast<IORXArc*>(curve->castTo(kORXArc)))
            area = tools->createAreaFromArc(arc);
        if (!area)
            area = tools->createAreaFromGeometry(curve);
        // The curve is released only when no area was made. After a success the area is handed out
        // and the curve must not be released here.
        if (!area) {
            tools->releaseGeometry(curve);
            return 1;
        }
        result = area;
    }
    geometry = result;
    // Name and value are two consecutive entries of the list, so both have to be added together.
    // Parts of a multipart shape are skipped, as the answer concerns the whole shape.
    if (isWholeShape() && checkSimple_) {
        pairs.emplace_back("geodb_feature_is_simple");
        pairs.emplace_back(isSimple(result->isKind(kORXEllipse)) ? "yes" : "no");
    }
    return 0;
}

// Writes one segment into the feature. A line never sets stop; only arcs can end a feature, which
// readCurveOnto decides.
uint32_t GeodbPathGeometry::readSegmentOnto(IORXFeature& feature, std::string& measures, std::string& extra,
                                            com::Ptr<ISegment> segment, bool zAware, bool mAware, bool first,
                                            bool& stop)
{
    const int32_t type = segmentType(segment);
    if (type != esriGeometryLine)
        return readCurveOnto(feature, measures, extra, type, std::move(segment), zAware, mAware, first, stop);
    // The converter of nearly every segment: made where it is used.
    GeodbLineSegment reader(log_, zAware, mAware, first);
    (void)reader.setSourceSegment(std::move(segment));  // keeps the segment; cannot fail
    return reader.readIntoFeature(feature, measures, extra);
}

// Writes a segment that is not a line and decides how arcs divide the path. Take a split path of
// line, line, arc, line. The first call writes the two lines and stops at the arc with
// currentIndex_ 2; the second resumes there, writes the arc alone and moves to 3; the third writes
// the last line.
uint32_t GeodbPathGeometry::readCurveOnto(IORXFeature& feature, std::string& measures, std::string& extra,
                                          int32_t type, com::Ptr<ISegment> segment, bool zAware, bool mAware,
                                          bool first, bool& stop)
{
    if (type == esriGeometryBezier3Curve)
        return readBezierOnto(feature, measures, extra, std::move(segment), zAware, mAware, first);
    // An arc in the middle of an unsplit path stays with this value and becomes part of the vertex
    // list.
    ArcRepresentation representation = ArcRepresentation::Stroked;
    if (type == esriGeometryCircularArc || type == esriGeometryEllipticArc) {
        // An arc gets a feature of its own in two cases: it opens a piece of a split path, or it
        // is the only segment of a complete shape that need not stay a path.
        const bool whole = (first && split_) ||
                           (!(first && split_) && segmentCount_ == 1 && keepAsPath_ != 1 && isWholeShape());
        if (whole) {
            representation = ArcRepresentation::PointFeature;
            stop = true;
            // Without this the caller would ask for another piece after the last arc: with 3
            // segments and the arc at index 2, 2 + 1 equals the count and nothing is left.
            if (segmentCount_ == currentIndex_ + 1)
                exhausted_ = 1;
        } else if (split_) {
            stop = true;  // the next call starts with this arc
            return 0;
        }
    }
    std::unique_ptr<GeodbSegment> reader = segmentReader(type, zAware, mAware, first, representation);
    if (!reader)
        return logNumberedMessage(log_, kORXError, kUnknownSegmentType);
    (void)reader->setSourceSegment(std::move(segment));  // keeps the segment; cannot fail
    if (reader->readIntoFeature(feature, measures, extra))
        return 1;
    // Moves past the arc just written, so that the next call does not read it again. An arc that
    // only ended the piece before it returned earlier and leaves the index on itself.
    if (stop && first)
        ++currentIndex_;
    return 0;
}

// Reads the next feature from the path: all of it, or one piece if split_ is set, in which case
// the caller repeats the call until the path is exhausted. Type and attributes are set before the
// segments are read, because an arc converter may replace them and an empty path overrides them at
// the end.
uint32_t GeodbPathGeometry::readGeometryIntoFeature(IORXFeature& feature)
{
    applyZDimension(feature);
    const bool line = geometryType_ == esriGeometryPolyline || geometryType_ == esriGeometryPath;
    if (!split_) {
        feature.setGeometryType(line ? kORXFeatureLine : kORXFeatureArea);
        feature.setAttribute("geodb_type", line ? "geodb_polyline" : "geodb_polygon");
    } else {
        // A piece of a split polygon boundary is open, so it is a line whatever the source was;
        // the source kind is kept as an attribute unless this path is a compound part.
        feature.setGeometryType(kORXFeatureLine);
        feature.setAttribute("geodb_type", "geodb_polyline");
        if (compoundPart_ != 1)
            feature.setAttribute("geodb_original_geometry", line ? "line" : "polygon");
    }
    if (!rewindUnlessExhausted())
        return 0;
    const bool zAware = isZAware(shape_);
    const bool mAware = isMAware(shape_);
    bool first = true;
    bool stop = false;
    bool wrote = false;
    std::string measures;
    std::string extra;
    while (!stop) {
        com::Ptr<ISegment> segment;
        if (!nextSegment(segment, zAware)) {
            // Reaching the end here, and not through an arc, is what finishes a path whose last
            // piece consists of ordinary segments.
            exhausted_ = 1;
            break;
        }
        // Counted only until a segment has written something.
        const uint32_t before = wrote ? 0 : feature.numCoords();
        if (readSegmentOnto(feature, measures, extra, std::move(segment), zAware, mAware, first, stop))
            return 1;
        // Once true it stays true, so a later segment that adds nothing, such as an arc that only
        // ends the piece, does not make the feature look empty.
        wrote = wrote || feature.numCoords() != before;
        first = false;
    }
    // Takes back the line or area type set at the start, since there is no coordinate to go with
    // it.
    if (!wrote) {
        feature.setGeometryType(kORXFeatureNone);
        feature.setAttribute("geodb_type", "geodb_undefined");
        warnEmptyPath();
    } else {
        ORXObsoleteStringImp type;
        feature.getAttribute("geodb_type", type);
        // The type was set to polygon above, so an arc here means that a single arc forms the
        // whole boundary. It is renamed to an ellipse, and the attributes that describe an open
        // arc are removed, as a closed boundary has no start, end or sweep of its own.
        if (split_ != 1 && geometryType_ == esriGeometryPolygon && type.str() == "geodb_arc") {
            feature.setAttribute("geodb_type", "geodb_ellipse");
            for (const char* name : {"geodb_start_angle", "geodb_sweep_angle", "geodb_arc_start_x",
                                     "geodb_arc_start_y", "geodb_arc_start_z", "geodb_arc_end_x",
                                     "geodb_arc_end_y", "geodb_arc_end_z", "geodb_original_arc_direction"})
                feature.removeAttribute(name);
        }
        if (!measures.empty()) {
            measures.pop_back();
            feature.setAttribute("geodb_measures", measures.c_str());
        }
    }
    // Numbers the pieces of one path in reading order; the counter lives in the object because
    // each piece comes from a separate call.
    if (split_ && compoundPart_ != 1) {
        feature.setAttributeUInt32("geodb_segment_index", pieceCounter_);
        ++pieceCounter_;
    }
    if (isWholeShape() && checkSimple_) {
        ORXObsoleteStringImp type;
        feature.getAttribute("geodb_type", type);
        feature.setAttribute("geodb_feature_is_simple",
                             isSimple(type.str() == "geodb_ellipse") ? "yes" : "no");
    }
    return 0;
}

// --- Writing ----------------------------------------------------------------

uint32_t GeodbPathGeometry::checkTypeAndKeyword(uint32_t type, const std::string& keyword,
                                                const IORXString& name)
{
    // The keyword lets arcs and ellipses through although their host type is neither line nor
    // area. A line target takes both, while a polygon target takes only the ellipse: an arc alone
    // does not enclose an area.
    if (geometryType_ == esriGeometryPolyline && type != kORXTypeLine && keyword != "geodb_arc" &&
        keyword != "geodb_ellipse")
        return logNumberedMessage(log_, kORXError, kNotALineGeometry, text(name));
    if (geometryType_ == esriGeometryPolygon && type != kORXTypeArea && keyword != "geodb_ellipse")
        return logNumberedMessage(log_, kORXError, kNotAPolygonGeometry, text(name));
    return 0;
}

// Checks a host geometry before it is written. Null geometries and those without a start point
// pass, since writeGeometryParts stores them without building anything. For the rest a visitor
// derives the keyword that a feature would carry as its attribute.
uint32_t GeodbPathGeometry::checkGeometry(IORXGeometry& geometry, const IORXString& name)
{
    if (isNullGeometry(&geometry))
        return 0;
    bool started = false;
    if (const uint32_t status = findStartPoint(geometry, started))
        return status;
    if (!started)
        return 0;
    GeodbTypeVisitor visitor(GeodbTypeVisitor::kUndefined);
    if (const int status = geometry.acceptGeometryVisitorConst(visitor))
        return static_cast<uint32_t>(status);
    return checkTypeAndKeyword(geometry.getTypeCode(), visitor.getKeyword(), name);
}

// Here the keyword comes from the feature's own attribute; if that is missing, the host type alone
// decides.
uint32_t GeodbPathGeometry::checkFeatureGeometry(IORXFeature& feature, const IORXString& name)
{
    if (isNullGeometry(feature.getGeometry()))
        return 0;
    ORXObsoleteStringImp type;
    feature.getAttribute("geodb_type", type);
    return checkTypeAndKeyword(feature.getGeometryType(), type.str(), name);
}

// Replaces shape_ with an empty shape, which the segment writers then fill. It has to run before
// each build, or the segments would be added to the previous part.
void GeodbPathGeometry::newPart()
{
    attachNewGeometry(
        createEsriObject<IGeometry>(geometryType_ == esriGeometryPolygon ? CLSID_Polygon : CLSID_Polyline));
}

// Writes one host geometry as a complete shape. A null geometry or one without a start point goes
// directly to storePart; otherwise building, simplifying and storing follow in this order, so that
// storePart sees the finished shape.
uint32_t GeodbPathGeometry::writeGeometryParts(IORXGeometry& geometry, const std::string& name)
{
    if (isNullGeometry(&geometry))
        return failedAsOne(storePart(name));
    bool started = false;
    if (const uint32_t status = findStartPoint(geometry, started))
        return status;
    if (started) {
        newPart();
        // Outer rings of an ArcObjects polygon run clockwise. The rings are turned in the host
        // geometry itself, so the caller's object is changed.
        if (geometryType_ == esriGeometryPolygon && geometry.getTypeCode() == kORXTypeArea) {
            if (auto* area = static_cast<IORXArea*>(geometry.castTo(kORXArea)))
                area->orientRings(kORXOuterClockwise);
        }
        if (buildHostPart(geometry, name) || simplifyPart())
            return 1;
    }
    return failedAsOne(storePart(name));
}

// Builds one member of a multipart shape and appends it to the target. Nothing is simplified or
// stored here.
uint32_t GeodbPathGeometry::addPartFromGeometry(IORXGeometry& geometry, const std::string& name)
{
    newPart();
    if (buildFromGeometry(geometry, name))
        return 1;
    return addPartToTarget();
}

// Unwraps containers and areas until a boundary or curve is left that buildFromGeometry can write.
// Null and raster geometries succeed without adding a segment.
uint32_t GeodbPathGeometry::buildHostPart(IORXGeometry& geometry, const std::string& name)
{
    if (geometry.isKind(kORXNull) || geometry.isKind(kORXRaster))
        return 0;
    for (const int kind : {kORXAggregate, kORXMultiArea, kORXMultiCurve, kORXMultiPoint}) {
        // An empty container does not end the search; the loop goes on with the next kind and then
        // with the area tests below.
        auto* aggregate = static_cast<IORXAggregate*>(geometry.castTo(kind));
        if (!aggregate || aggregate->partCount() == 0)
            continue;
        // Only the first member becomes the part; the caller is told about
        // the others rather than losing them silently.
        if (aggregate->partCount() > 1)
            return logNumberedMessage(
                log_, kORXError,
                geometryType_ == esriGeometryPolygon ? kNotAPolygonGeometry : kNotALineGeometry, name);
        return buildFromGeometry(*aggregate->getPart(0), name);
    }
    if (auto* polygon = static_cast<IORXSimpleArea*>(geometry.castTo(kORXPolygon)))
        return buildFromGeometry(*polygon->getBoundary(), name);
    {
        if (auto* offers = static_cast<IORXKind36*>(geometry.castTo(kORXOffersArea))) {
            // The area handed out here has to be released by this method. Status starts as a
            // failure, so a missing area or one that is not simple is reported, and the boundary
            // is written before the release because it belongs to the area.
            IORXArea* area = offers->getArea();
            uint32_t status = 1;
            if (auto* simple = area ? static_cast<IORXSimpleArea*>(area->castTo(kORXSimpleArea)) : nullptr) {
                area->orientRings(kORXOuterClockwise);
                status = buildFromGeometry(*simple->getBoundary(), name);
            }
            if (ORXGeometryTools* tools = ORXPluginStatics::geometryTools())
                tools->releaseGeometry(area);
            return status;
        }
    }
    return buildFromGeometry(geometry, name);
}

// Picks the writer by the arc's own geometry, so a circle that arrives as an ellipse is still
// written as a circular arc.
uint32_t GeodbPathGeometry::buildArc(const IORXArc& arc, const std::string& name)
{
    std::unique_ptr<GeodbArcSegment> writer;
    if (arc.isCircular())
        writer =
            std::make_unique<GeodbCircularArcSegment>(log_, name.c_str(), hasZ(), hasM(), shapeFlag3(), arc);
    else
        writer =
            std::make_unique<GeodbEllipticArcSegment>(log_, name.c_str(), hasZ(), hasM(), shapeFlag3(), arc);
    (void)writer->setTargetGeometry(shape_);  // keeps the target; cannot fail
    return writer->writeHostArc(arc);
}

// Writes n points as n - 1 segments; with fewer than two points it adds nothing and still
// succeeds. The two host points are scratch objects that change roles after each segment, so both
// are released at the end whichever one is a by then.
uint32_t GeodbPathGeometry::buildLine(const IORXLine& line, const std::string& name)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    if (!tools)
        return 1;
    GeodbLineSegment writer(log_, name.c_str(), hasZ(), hasM(), shapeFlag3());
    (void)writer.setTargetGeometry(shape_);  // keeps the target; cannot fail
    IORXPoint* a = tools->createPoint();
    IORXPoint* b = tools->createPoint();
    uint32_t status = (a && b) ? 0 : 1;
    if (status == 0 && line.numPoints() > 1)
        line.copyPoint(0, *a);
    // Each vertex is copied out once: the end of one segment is the start
    // of the next.
    for (unsigned i = 1; status == 0 && i < line.numPoints(); ++i) {
        line.copyPoint(i, *b);
        status = writer.writeLineBetweenPoints(*a, *b);
        std::swap(a, b);
    }
    tools->releaseGeometry(a);
    tools->releaseGeometry(b);
    return failedAsOne(status);
}

// Adds one host curve to shape_, testing its kinds from the most specific on. A path calls this
// method for each of its segments, so they all land in the same part in order. The result is
// kNotPathSegments if no kind fits, which callers can tell from an ordinary failure.
uint32_t GeodbPathGeometry::buildFromGeometry(IORXGeometry& geometry, const std::string& name)
{
    uint32_t status = kNotPathSegments;
    if (auto* ellipse = static_cast<IORXEllipse*>(geometry.castTo(kORXEllipse))) {
        status = buildArc(*ellipse->getBoundaryArc(), name);
    } else if (const auto* arc = static_cast<const IORXArc*>(geometry.castTo(kORXArc))) {
        status = buildArc(*arc, name);
    } else if (const auto* line = static_cast<const IORXLine*>(geometry.castTo(kORXLine))) {
        status = buildLine(*line, name);
    } else if (auto* path = static_cast<IORXPath*>(geometry.castTo(kORXPath))) {
        status = 0;
        for (unsigned i = 0; status == 0 && i < path->numSegments(); ++i)
            status = failedAsOne(buildFromGeometry(*path->getSegment(i), name));
    } else if (geometry.isKind(kORXCurveWithLineB) || geometry.isKind(kORXCurveWithLineA)) {
        const auto* curve = static_cast<const IORXCurve*>(geometry.castTo(kORXCurve));
        // The line form is a new object owned by this method, hence the destroy call after
        // writing. Without a line form the status stays kNotPathSegments.
        if (IORXLine* lineForm = curve ? curve->asLine() : nullptr) {
            status = buildLine(*lineForm, name);
            lineForm->destroy();
        }
    }
    if (status)
        return status;
    return finishPartAwareness();
}

// Marks the part as Z-aware and M-aware as the target class requires. Nested path segments run
// through it repeatedly, which only sets the same flags again.
uint32_t GeodbPathGeometry::finishPartAwareness()
{
    if (hasZ()) {
        com::Ptr<IZAware> zAware(shape_);
        const HRESULT hr = zAware->put_ZAware(VARIANT_TRUE);
        if (FAILED(hr))
            return logNumberedMessage(log_, kORXError, kZAwarenessNotSet, int64ToString(hr),
                                      getComErrorText(zAware, IZAware::iid));
    }
    // An M-aware class takes only M-aware shapes: the part is made M-aware
    // as a multipart shape is, whatever measures its vertices carry.
    if (hasM()) {
        com::Ptr<IMAware> mAware(shape_);
        const HRESULT hr = mAware->put_MAware(VARIANT_TRUE);
        if (FAILED(hr))
            return logNumberedMessage(log_, kORXError, kMAwarenessNotSet, int64ToString(hr),
                                      getComErrorText(mAware, IMAware::iid));
    }
    return 0;
}

// Repairs the finished part as the two flags demand. Each repair runs only if a test finds the
// shape not simple, so sound shapes keep their vertices as written. A test that fails counts as
// not simple and leads to the repair.
uint32_t GeodbPathGeometry::simplifyPart()
{
    if (simplify_) {
        const bool simple = [&] {
            VARIANT_BOOL answer = VARIANT_FALSE;
            if (geometryType_ == esriGeometryPolyline) {
                com::Ptr<ITopologicalOperator2> topology(shape_);
                noteComResult(topology->put_IsKnownSimple(VARIANT_FALSE), log_);
                noteComResult(topology->get_IsSimple(&answer), log_);
            } else {
                esriNonSimpleReasonEnum reason{};
                noteComResult(com::Ptr<ITopologicalOperator3>(shape_)->get_IsSimpleEx(&reason, &answer),
                              log_);
            }
            return answer != VARIANT_FALSE;
        }();
        if (!simple && FAILED(com::Ptr<ITopologicalOperator>(shape_)->Simplify()))
            return logNumberedMessage(log_, kORXError, kShapeNotSimplified);
    }
    // Applies to polylines only; for a polygon the query gives null. It runs after the general
    // step and therefore tests the shape that step left behind.
    if (networkSimplify_) {
        if (com::Ptr<IPolyline> line = com::Ptr<IPolyline>(shape_)) {
            com::Ptr<ITopologicalOperator2> topology(shape_);
            VARIANT_BOOL simple = VARIANT_FALSE;
            noteComResult(topology->put_IsKnownSimple(VARIANT_FALSE), log_);
            noteComResult(topology->get_IsSimple(&simple), log_);
            if (!simple && FAILED(line->SimplifyNetwork()))
                return logNumberedMessage(log_, kORXError, kNetworkNotSimplified);
        }
    }
    return 0;
}

// Counterpart of writeGeometryParts for a feature, which offers a coordinate list in place of a
// geometry object.
uint32_t GeodbPathGeometry::writeFeatureGeometryParts(IORXFeature& feature)
{
    const std::string name = feature.getFeatureType() ? feature.getFeatureType() : "";
    if (isNullGeometry(feature.getGeometry()))
        return storePart(name);
    newPart();
    // This return has to stay ahead of getCoordinateList, because the list would otherwise be left
    // unreleased.
    if (geometryType_ == esriGeometryPolygon && feature.getGeometryType() == kORXFeatureArea &&
        feature.queryAreaFlag(0) != 0)
        return 1;
    IORXCoordinateList* list = feature.getCoordinateList(1, 1);
    uint32_t status = 0;
    // With no list or an empty one the new part stays empty, but it is still simplified and
    // stored.
    if (list && list->hasCoordinates())
        status = buildFromFeature(feature, *list);
    // Released before the status is tested, so that a failed build gives the list back too.
    if (list)
        feature.releaseCoordinateList(list);
    if (status || simplifyPart())
        return 1;
    return storePart(name);
}

// Adds a part from a list that the caller obtained and has to release; as with
// addPartFromGeometry, nothing is simplified here.
uint32_t GeodbPathGeometry::addPartFromFeature(IORXFeature& feature, IORXCoordinateList& list)
{
    newPart();
    if (buildFromFeature(feature, list))
        return 1;
    return addPartToTarget();
}

// Moves the result of one build into the multipart shape. The part was built as a polyline or
// polygon of its own, so it is its paths or rings that are appended, not the shape itself. A
// target collection must have been set before, otherwise this throws.
uint32_t GeodbPathGeometry::addPartToTarget()
{
    com::Ptr<IGeometryCollection> target = targetCollection_;
    if (!target)
        throw com::ComError(E_POINTER, nullptr);
    com::Ptr<IGeometryCollection> parts(shape_);
    LONG count = 0;
    noteComResult(parts->get_GeometryCount(&count), log_);
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IGeometry> part;
        noteComResult(parts->get_Geometry(i, &part), log_);
        const HRESULT hr = target->AddGeometry(part, nullptr, nullptr);
        if (FAILED(hr))
            return logNumberedMessage(log_, kORXError, kPointNotAdded, int64ToString(hr),
                                      getComErrorText(part, IGeometry::iid));
    }
    return 0;
}

// One measure per coordinate, by position: an empty piece is a vertex
// without a measure (NaN), so that later values stay on their vertices.
uint32_t GeodbPathGeometry::readMeasureList(IORXFeature& feature, std::vector<double>& measures)
{
    const uint32_t count = feature.numCoords();
    // Without M or without the attribute all measures stay 0. A list that is too short leaves the
    // remaining ones at 0 as well: "5" for three coordinates gives 5, 0, 0.
    measures.assign(count, 0.0);
    ORXObsoleteStringImp value;
    if (!hasM() || !feature.getAttribute("geodb_measures", value))
        return 0;
    const std::string& all = value.str();
    std::size_t at = 0;
    // Cuts the text at its commas. "1,,3" for three coordinates gives 1, NaN, 3. The limit
    // includes the text's size, so that an empty piece after a final comma is still seen.
    for (uint32_t i = 0; at <= all.size(); ++i) {
        // Without a further comma, find returns its largest value, which min turns into the end of
        // the text, so the last piece is cut like the others.
        const std::size_t comma = std::min(all.find(',', at), all.size());
        const std::string piece = all.substr(at, comma - at);
        at = comma + 1;
        // One comma at the end is tolerated: "1,2," for two coordinates leaves an empty third
        // piece at the end of the text and stops. "1,2,3" for two coordinates is an error.
        if (i >= count) {
            if (piece.empty() && at > all.size())
                break;
            logNumberedMessage(log_, kORXError, kTooManyMeasures);
            return 1;
        }
        if (piece.empty()) {
            measures[i] = kNaN;
        } else if (!textToDouble(piece, measures[i])) {
            logNumberedMessage(log_, kORXError, kMeasureNotANumber, piece, "geodb_measures",
                               feature.getFeatureType() ? feature.getFeatureType() : "");
            return 1;
        }
        if (comma == all.size())
            break;
    }
    return 0;
}

// Builds the part from a feature's coordinates, as an arc or as a chain of lines, and sets its
// awareness last. The measures are read first, so a bad list fails before any segment is added.
uint32_t GeodbPathGeometry::buildFromFeature(IORXFeature& feature, IORXCoordinateList& list)
{
    std::vector<double> measures;
    if (readMeasureList(feature, measures))
        return 1;
    const char* name = feature.getFeatureType() ? feature.getFeatureType() : "";
    const uint32_t count = list.count();
    // A lone coordinate cannot form a line, so it has to be an arc feature whose shape is
    // described by attributes; the primary axis is therefore required.
    if (count == 1) {
        double primary = kNaN;
        if (!feature.getAttributeReal("geodb_primary_axis", primary))
            return logNumberedMessage(log_, kORXError, kArcFeatureWithoutAxis);
        double secondary = kNaN;
        // A missing secondary axis means a circle, as do two equal ones: axes 10 and 10 are
        // circular, 10 and 6 elliptic.
        const bool circular =
            !feature.getAttributeReal("geodb_secondary_axis", secondary) || secondary == primary;
        std::unique_ptr<GeodbArcSegment> writer;
        if (circular)
            writer =
                std::make_unique<GeodbCircularArcSegment>(log_, name, hasZ(), hasM(), shapeFlag3(), feature);
        else
            writer =
                std::make_unique<GeodbEllipticArcSegment>(log_, name, hasZ(), hasM(), shapeFlag3(), feature);
        (void)writer->setTargetGeometry(shape_);  // keeps the target; cannot fail
        if (writer->writePart(list, 0, measures.data()))
            return 1;
    } else {
        GeodbLineSegment writer(log_, name, hasZ(), hasM(), shapeFlag3());
        (void)writer.setTargetGeometry(shape_);  // keeps the target; cannot fail
        // Writes the segment from coordinate i to i + 1, so 5 coordinates give 4 lines. The test
        // is i + 1 < count because count - 1 would wrap around for an empty list.
        for (uint32_t i = 0; i + 1 < count; ++i)
            if (writer.writePart(list, i, measures.empty() ? nullptr : measures.data()))
                return 1;
    }
    return finishPartAwareness();
}
