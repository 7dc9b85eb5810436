// GeodbLineSegment: the segment converter of straight segments.  Reading,
// it extends the host curve being built by the segment's end vertex (and
// the start vertex of a path's first segment), or appends those vertices to
// a feature; writing, it makes one engine line from two vertices of a
// coordinate list or from two host points.  The arc converters fall back on
// it for arcs the engine reports as lines.
#pragma once

#include "geometry/geodbsegment.h"

class GeodbLineSegment final : public GeodbSegment {
public:
    using GeodbSegment::GeodbSegment;

    [[nodiscard]] uint32_t readSegment(IORXCurve*& curve, GeodbNameValueList& pairs) override;
    // Inline (below): a path reader makes a converter for every segment
    // and reads it onto the feature where it made it.
    [[nodiscard, gnu::always_inline]] uint32_t readIntoFeature(IORXFeature& feature, std::string& measures,
                                                               std::string& extra) override;
    [[nodiscard]] uint32_t buildSegment(IORXCoordinateList& list, com::Ptr<ISegment>& out, uint32_t index,
                                        const double* measures) override;

    // The line from a to b, appended to the target.
    [[nodiscard]] uint32_t writeLineBetweenPoints(const IORXPoint& a, const IORXPoint& b);
    [[nodiscard]] uint32_t buildSegmentFromPoints(const IORXPoint& a, const IORXPoint& b,
                                                  com::Ptr<ISegment>& out);
    // A line between two engine points with the measures at `index` and
    // `index + 1` (none when `measures` is null).
    [[nodiscard]] uint32_t makeLine(const com::Ptr<IPoint>& from, const com::Ptr<IPoint>& to,
                                    const double* measures, uint32_t index, com::Ptr<ILine>& out);
    // A NaN from-measure sets no measures.
    [[nodiscard]] uint32_t makeLineWithMeasures(const com::Ptr<IPoint>& from, const com::Ptr<IPoint>& to,
                                                double fromM, double toM, com::Ptr<ILine>& out);

private:
    // The from (atTo false) or to point of the source as a host point, with
    // its measure when the M flag is set.
    [[nodiscard]] uint32_t hostEndPoint(bool atTo, IORXPoint*& out);
    // The from or to point appended to the feature, and with the M flag its
    // measure to the measures text.  Inlined where the line is read.
    [[nodiscard, gnu::always_inline]] uint32_t addEndToFeature(bool atTo, IORXFeature& feature,
                                                               std::string& measures)
    {
        com::Ptr<IPoint> point;
        noteComResult(atTo ? source_->get_ToPoint(&point) : source_->get_FromPoint(&point), log_);
        if (addPointToFeature(feature, point))
            return 1;
        return hasM_ ? appendMeasure(atTo, measures) : 0;
    }
    [[nodiscard]] uint32_t setLineMeasures(ILine* line, double fromM, double toM);
};

inline uint32_t GeodbLineSegment::readIntoFeature(IORXFeature& feature, std::string& measures, std::string&)
{
    if (!source_)
        throw com::ComError(E_POINTER, nullptr);
    // The from point only where the path begins; each point adds its measure.
    if (firstSegment_ && addEndToFeature(false, feature, measures))
        return 1;
    return addEndToFeature(true, feature, measures);
}
