// GeodbPathGeometry: one connected run of segments, a single-part polyline
// or polygon, or one path or ring of a multipart shape.  Each segment goes
// to a segment converter; this class joins their results, turns a polygon
// ring into a host area, a lone arc into an arc feature, hands a path out
// in pieces cut at its arcs when asked, carries measures and builds paths
// and rings from host curves and feature coordinates.
#pragma once

#include "core/geodbmessages.h"
#include "geometry/geodbarcsegment.h"
#include "geometry/geodbatomicgeometry.h"

#include <memory>

struct IEnumSegment;
class IORXArc;
class IORXLine;
struct ISegment;
struct ISegmentCollection;
class IORXCurve;

// Not logged: a host geometry kind that cannot become path segments.

class GeodbPathGeometry final : public GeodbAtomicGeometry {
public:
    // Reading.
    GeodbPathGeometry(IORXLogFile* log, uint32_t split, uint32_t compoundPart, uint32_t keepAsPath,
                      GeodbReaderSettings* settings);
    // Writing; the description may be null (a search shape).
    GeodbPathGeometry(IORXLogFile* log, const TableDescription* description, uint32_t simplify,
                      uint32_t networkSimplify);
    ~GeodbPathGeometry() override;

    bool isEmpty() override { return segmentCount_ < 1; }
    [[nodiscard]] uint32_t readGeometry(IORXGeometry*& geometry, GeodbNameValueList& pairs) override;
    [[nodiscard]] uint32_t readGeometryIntoFeature(IORXFeature& feature) override;
    int32_t hasNonLinearSegments() override { return nonLinear_; }
    [[nodiscard]] uint32_t checkGeometry(IORXGeometry& geometry, const IORXString& name) override;
    [[nodiscard]] uint32_t checkFeatureGeometry(IORXFeature& feature, const IORXString& name) override;
    [[nodiscard]] uint32_t writeGeometryParts(IORXGeometry& geometry, const std::string& name) override;
    [[nodiscard]] uint32_t writeFeatureGeometryParts(IORXFeature& feature) override;

    [[nodiscard]] uint32_t setSourceGeometry(com::Ptr<IGeometry> shape, int32_t geometryType) override;
    [[nodiscard]] uint32_t addPartFromGeometry(IORXGeometry& geometry, const std::string& name) override;
    [[nodiscard]] uint32_t addPartFromFeature(IORXFeature& feature, IORXCoordinateList& list) override;
    [[nodiscard]] uint32_t checkSourceType() override;
    [[nodiscard]] uint32_t buildFromGeometry(IORXGeometry& geometry, const std::string& name) override;
    [[nodiscard]] uint32_t buildFromFeature(IORXFeature& feature, IORXCoordinateList& list) override;

private:
    // Puts the enumerator back at the current segment; false when the path
    // is read out.
    bool rewindUnlessExhausted();
    // The reader of a line or arc segment of the type; null for any other.
    std::unique_ptr<GeodbSegment> segmentReader(int32_t type, bool zAware, bool mAware, bool first,
                                                ArcRepresentation representation) const;
    // The next segment that is not of zero length; false at the end.
    // Inlined into the reading loops, as is readSegmentOnto: both run for
    // every segment.
    [[gnu::always_inline]] inline bool nextSegment(com::Ptr<ISegment>& segment, bool zAware);
    // The 3D length of a segment of the given plane length: sqrt(dz² + length²).
    [[gnu::noinline]] double lengthWithZ(ISegment& segment, double length);
    // The segment readers take the caller's segment: the converter then
    // holds its only reference, and once it is done the enumerator hands
    // the same object out for the next segment.
    [[nodiscard]] uint32_t readSegmentInto(IORXCurve*& curve, GeodbNameValueList& pairs,
                                           com::Ptr<ISegment> segment, bool zAware, bool mAware, bool first);
    [[nodiscard]] uint32_t readBezierInto(IORXCurve*& curve, GeodbNameValueList& pairs,
                                          com::Ptr<ISegment> segment, bool zAware, bool mAware, bool first);
    [[nodiscard]] uint32_t readBezierOnto(IORXFeature& feature, std::string& measures, std::string& extra,
                                          com::Ptr<ISegment> segment, bool zAware, bool mAware, bool first);
    [[nodiscard, gnu::always_inline]] inline uint32_t
    readSegmentOnto(IORXFeature& feature, std::string& measures, std::string& extra,
                    com::Ptr<ISegment> segment, bool zAware, bool mAware, bool first, bool& stop);
    // The segments other than lines (arcs and Bezier curves), out of the
    // way of the lines' short path.
    [[nodiscard, gnu::noinline]] uint32_t readCurveOnto(IORXFeature& feature, std::string& measures,
                                                        std::string& extra, int32_t type,
                                                        com::Ptr<ISegment> segment, bool zAware, bool mAware,
                                                        bool first, bool& stop);
    void warnEmptyPath();
    bool isWholeShape() const;
    bool isSimple(bool ellipse) const;
    [[nodiscard]] uint32_t rejectGeometry(uint32_t type, uint32_t keywordOk, const std::string& keyword,
                                          const IORXString& name);
    [[nodiscard]] uint32_t checkTypeAndKeyword(uint32_t type, const std::string& keyword,
                                               const IORXString& name);
    void newPart();
    // A host geometry as the part: a polygon gives its boundary, an area
    // form its boundary, an aggregate its only member.
    [[nodiscard]] uint32_t buildHostPart(IORXGeometry& geometry, const std::string& name);
    // The built part's paths or rings into the target collection.
    [[nodiscard]] uint32_t addPartToTarget();
    [[nodiscard]] uint32_t buildArc(const IORXArc& arc, const std::string& name);
    [[nodiscard]] uint32_t buildLine(const IORXLine& line, const std::string& name);
    [[nodiscard]] uint32_t simplifyPart();
    [[nodiscard]] uint32_t finishPartAwareness();
    [[nodiscard]] uint32_t readMeasureList(IORXFeature& feature, std::vector<double>& measures);

    uint32_t split_ = 0;
    int32_t nonLinear_ = 0;
    com::Ptr<IEnumSegment> segments_;
    LONG currentIndex_ = 0;
    LONG segmentCount_ = 0;
    uint32_t pieceCounter_ = 0;
    uint32_t compoundPart_ = 0;
    uint32_t keepAsPath_ = 0;
    uint32_t checkSimple_ = 0;
    uint32_t simplify_ = 0;
    uint32_t networkSimplify_ = 0;
};
