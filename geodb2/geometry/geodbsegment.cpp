/*
 * Shared steps behind the converters that turn one path segment into the other side's form. In
 * writing, setTargetGeometry must come first: it fetches the segment collection and spatial
 * reference that later calls use, and writePart then has the derived class build a segment and
 * appends it. In reading, the helpers take coordinates and measures from the source segment.
 * Results are 0 for success and nonzero for a logged failure, while a null interface that a step
 * cannot do without is thrown.
 */
#include "geometry/geodbsegment.h"

#include "core/comresult.h"
#include "core/status.h"
#include "core/geodbmessages.h"
#include "geometry/geodbatomicgeometry.h"
#include "geometry/geodbpointgeometry.h"

#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"

#include "arcobjects/geometry.h"
#include "arcobjects/geometrycollections.h"
#include "arcobjects/geometryfactory.h"
#include "arcobjects/geometrysegments.h"
#include "arcobjects/spatialreference.h"
#include "com/variant.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometrycurves.h"
#include "orx/iorxlogfile.h"

#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

GeodbSegment::GeodbSegment(IORXLogFile* log, const char* featureType, uint32_t hasZ, uint32_t hasM,
                           uint32_t shapeFlag3)
    : log_(log), hasM_(hasM), hasZ_(hasZ), shapeFlag3_(shapeFlag3),
      featureType_(std::make_unique<const std::string>(featureType ? featureType : ""))
{
}

const std::string& GeodbSegment::noFeatureType()
{
    // A function-local static, because featureType() returns a reference that must stay valid
    // after the call, and a reading converter holds no string of its own.
    static const std::string empty;
    return empty;
}

uint32_t GeodbSegment::setTargetGeometry(com::Ptr<IGeometry> target)
{
    target_ = target;
    // Dropped before the null test, so that after a null target addSegmentToTarget throws instead
    // of appending to the previous target's collection.
    targetSegments_ = nullptr;
    if (!target_)
        return 0;
    targetSegments_ = com::Ptr<ISegmentCollection>(target_);
    com::Ptr<ISpatialReference> reference;
    noteComResult(target_->get_SpatialReference(&reference), log_);
    spatialReference_ = reference;
    return 0;
}

uint32_t GeodbSegment::writePart(IORXCoordinateList& list, uint32_t index, const double* measures)
{
    com::Ptr<ISegment> segment;
    if (buildSegment(list, segment, index, measures))
        return 1;
    return failedAsOne(addSegmentToTarget(segment));
}

uint32_t GeodbSegment::segmentNotAdded(HRESULT hr)
{
    return logNumberedMessage(log_, kORXError, kSegmentNotAdded, int64ToString(hr),
                              getComErrorText(targetSegments_, ISegmentCollection::iid));
}

uint32_t GeodbSegment::pointFromVertex(IORXCoordinateList& list, com::Ptr<IPoint>& out, uint32_t index)
{
    out = nullptr;
    const uint32_t count = list.count();
    // Widened to 64 bits so that the largest index cannot wrap to 0 and pass. With 5 vertices,
    // index 4 gives 5 and is accepted; index 5 gives 6 and is refused, and the message shows 6 and
    // 5.
    if (static_cast<uint64_t>(index) + 1 > count) {
        ORXObsoleteStringArrayImp params;
        params.append(uint64ToString(static_cast<uint64_t>(index) + 1).c_str());
        params.append(uint64ToString(count).c_str());
        if (log_)
            log_->logMessageNumWithParams(kVertexPastEnd, params, kORXError);
        return 1;
    }
    const double z = hasZ_ ? list.getZ(index) : kNaN;
    return makePoint(list.getX(index), list.getY(index), z, out);
}

uint32_t GeodbSegment::coordinateNotSet(HRESULT hr, IPoint* point)
{
    return logNumberedMessage(log_, kORXError, kCoordinateNotSet, int64ToString(hr),
                              getComErrorTextOf(point, IPoint::iid));
}

uint32_t GeodbSegment::readPointCoordinates(IPoint* point, double& x, double& y, double& z)
{
    if (!point)
        return missingSegmentPoint();
    // NaN beforehand, so without the Z flag the caller receives NaN for z rather than a stale
    // value.
    x = y = z = kNaN;
    noteComResult(point->QueryCoords(&x, &y), log_);
    if (hasZ_)
        noteComResult(point->get_Z(&z), log_);
    return 0;
}

uint32_t GeodbSegment::missingSegmentPoint(IORXLogFile* log)
{
    return logNumberedMessage(log, kORXError, kMissingSegmentPoint);
}

uint32_t GeodbSegment::readMeasuresOf(ISegment* source, IORXLogFile* log, double& fromM, double& toM)
{
    fromM = toM = kNaN;
    com::Ptr<ISegmentM> measures(source);
    if (!measures) {
        if (log)
            log->logMessageNum(kNoSegmentMeasures, kORXError);
        return 1;
    }
    noteComResult(measures->QueryMs(&fromM, &toM), log);
    return 0;
}

uint32_t GeodbSegment::appendMeasureOf(ISegment* source, IORXLogFile* log, bool atTo, std::string& measures)
{
    double fromM = kNaN;
    double toM = kNaN;
    // The text is touched only after a successful read, so a segment without measures leaves it as
    // it was.
    if (readMeasuresOf(source, log, fromM, toM))
        return 1;
    appendMeasureText(atTo ? toM : fromM, measures);
    return 0;
}

void GeodbSegment::appendMeasureText(double measure, std::string& measures)
{
    appendDoubleText(measure, measures);
    measures += ',';
}

uint32_t GeodbSegment::lineEndsNotSet(HRESULT hr, ILine* line)
{
    ORXObsoleteStringArrayImp params;
    params.append(int64ToString(hr).c_str());
    params.append(getComErrorTextOf(line, ILine::iid).c_str());
    if (log_)
        log_->logMessageNumWithParams(kLineEndsNotSet, params, kORXError);
    // The answer is 1 with or without a log file: it tells the caller of the failure, not which
    // message was logged.
    return 1;
}
