// GeodbSegment: the base of the converters of one path segment (line,
// circular arc, elliptic arc).  Reading, one engine segment of the path
// being walked becomes host geometry (appended to the curve being built,
// or written as coordinates onto a feature with its measures as text).
// Writing, one piece of host geometry becomes an engine segment appended to
// the target path.  The base holds the log file, the Z and M flags, the
// first-segment flag, the source segment, the target and its spatial
// reference, and the steps every converter shares.
#pragma once

#include "core/comobject.h"
#include "core/comresult.h"
#include "core/geodbmessages.h"
#include "core/status.h"
#include "geometry/igeodbgeometry.h"

#include "arcobjects/geometry.h"
#include "arcobjects/geometrycollections.h"
#include "arcobjects/geometryfactory.h"
#include "arcobjects/geometrysegments.h"
#include "arcobjects/spatialreference.h"
#include "com/ptr.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometrycurves.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class IORXCoordinateList;
class IORXCurve;
class IORXFeature;
class IORXLogFile;
class IORXPoint;

class GeodbSegment {
public:
    // Writing: segments for the named feature type.
    GeodbSegment(IORXLogFile* log, const char* featureType, uint32_t hasZ, uint32_t hasM,
                 uint32_t shapeFlag3);
    // Reading: one segment of a path whose Z and M awareness are given.
    // Inline, as the destructor: a reader makes one for every segment.
    GeodbSegment(IORXLogFile* log, uint32_t hasZ, uint32_t hasM, uint32_t firstSegment)
        : log_(log), hasM_(hasM), hasZ_(hasZ), firstSegment_(firstSegment)
    {
    }
    GeodbSegment(const GeodbSegment&) = delete;
    GeodbSegment& operator=(const GeodbSegment&) = delete;
    virtual ~GeodbSegment() = default;

    // Inline: a reader gives every segment of a path to a converter of its own.
    [[nodiscard]] virtual uint32_t setSourceSegment(com::Ptr<ISegment> segment)
    {
        source_ = std::move(segment);
        return 0;
    }
    // Appends the source segment to the curve (null: the segment begins a
    // new one, which the converter makes).
    [[nodiscard]] virtual uint32_t readSegment(IORXCurve*& curve, GeodbNameValueList& pairs) = 0;
    // Appends the source segment's vertices to the feature and, with the M
    // flag, its measures (each followed by a comma) to the measures text.
    // The extra text is handed on from converter to converter untouched.
    [[nodiscard]] virtual uint32_t readIntoFeature(IORXFeature& feature, std::string& measures,
                                                   std::string& extra) = 0;
    [[nodiscard]] virtual uint32_t setTargetGeometry(com::Ptr<IGeometry> target);
    // Builds the segment that begins at vertex `index` and appends it.
    // `measures` holds one value per vertex of the list, or is null.
    [[nodiscard]] virtual uint32_t writePart(IORXCoordinateList& list, uint32_t index,
                                             const double* measures);
    [[nodiscard]] virtual uint32_t buildSegment(IORXCoordinateList& list, com::Ptr<ISegment>& out,
                                                uint32_t index, const double* measures) = 0;

protected:
    // The writing steps below are defined inline after the class: a writer
    // takes them for every vertex and segment of a host line.
    [[nodiscard]] uint32_t addSegmentToTarget(const com::Ptr<ISegment>& segment);
    [[nodiscard]] uint32_t pointFromVertex(IORXCoordinateList& list, com::Ptr<IPoint>& out, uint32_t index);
    [[nodiscard]] uint32_t pointFromHostPoint(const IORXPoint& point, com::Ptr<IPoint>& out);
    // A new engine point with the target's spatial reference; Z only with
    // the Z flag (a NaN Z stored as 0.0).
    [[nodiscard]] uint32_t makePoint(double x, double y, double z, com::Ptr<IPoint>& out);
    // x and y, and z with the Z flag (NaN otherwise).
    [[nodiscard]] uint32_t readPointCoordinates(IPoint* point, double& x, double& y, double& z);
    // Inline: a reader appends an end point of every segment.
    [[nodiscard]] uint32_t addPointToFeature(IORXFeature& feature, IPoint* point)
    {
        if (!point)
            return missingSegmentPoint();
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
        noteComResult(point->QueryCoords(&x, &y), log_);
        if (hasZ_)
            noteComResult(point->get_Z(&z), log_);
        feature.addCoordinate(x, y, z);
        return 0;
    }
    // The reading steps below hand what they read to functions of their
    // own rather than the converter, for the same reason as the name.
    //
    // Logs that a point to be read is missing; its message number.
    [[nodiscard]] uint32_t missingSegmentPoint() { return missingSegmentPoint(log_); }
    [[nodiscard, gnu::cold, gnu::noinline]] static uint32_t missingSegmentPoint(IORXLogFile* log);
    // The source segment's from and to measures; logs when it has none.
    [[nodiscard]] uint32_t readMeasures(double& fromM, double& toM)
    {
        return readMeasuresOf(source_, log_, fromM, toM);
    }
    [[nodiscard]] static uint32_t readMeasuresOf(ISegment* source, IORXLogFile* log, double& fromM,
                                                 double& toM);
    // With the M flag, the source's from or to measure and a comma after
    // the measures text.
    [[nodiscard]] uint32_t appendMeasure(bool atTo, std::string& measures)
    {
        return hasM_ ? appendMeasureOf(source_, log_, atTo, measures) : 0;
    }
    [[nodiscard]] static uint32_t appendMeasureOf(ISegment* source, IORXLogFile* log, bool atTo,
                                                  std::string& measures);
    // The measure's text and a comma after the measures text, written in
    // place: a path appends one for every vertex.
    static void appendMeasureText(double measure, std::string& measures);
    // A new engine line between the points, with the target's spatial
    // reference; 901836 when the engine refuses its ends.
    [[nodiscard]] uint32_t makeBareLine(const com::Ptr<IPoint>& from, const com::Ptr<IPoint>& to,
                                        com::Ptr<ILine>& out);
    // The failures of makePoint and makeBareLine, logged out of their
    // common paths (made for every vertex and segment).  Given the object
    // rather than its holder, so that the holder stays in a register.
    [[nodiscard, gnu::cold, gnu::noinline]] uint32_t coordinateNotSet(HRESULT hr, IPoint* point);
    [[nodiscard, gnu::cold, gnu::noinline]] uint32_t lineEndsNotSet(HRESULT hr, ILine* line);
    // The failure of addSegmentToTarget, logged out of its common path.
    [[nodiscard, gnu::cold, gnu::noinline]] uint32_t segmentNotAdded(HRESULT hr);

    IORXLogFile* log_;
    uint32_t hasM_;
    uint32_t hasZ_;
    com::Ptr<ISegment> source_;
    uint32_t firstSegment_ = 0;
    com::Ptr<IGeometry> target_;
    // The target as a segment collection, asked for once per target rather
    // than once per segment appended.
    com::Ptr<ISegmentCollection> targetSegments_;
    uint32_t shapeFlag3_ = 0;
    // Held apart from the converter, and only in writing form: a reader
    // made for every segment then holds nothing that points into itself,
    // and stays in registers where it is read.
    std::unique_ptr<const std::string> featureType_;
    com::Ptr<ISpatialReference> spatialReference_;

    // The feature type name: empty in reading form.
    const std::string& featureType() const { return featureType_ ? *featureType_ : noFeatureType(); }

private:
    static const std::string& noFeatureType();
};

inline uint32_t GeodbSegment::addSegmentToTarget(const com::Ptr<ISegment>& segment)
{
    if (!targetSegments_)
        throw com::ComError(E_POINTER, nullptr);
    // The missing argument for both positions, as a plain VARIANT: it
    // holds nothing to clear.
    VARIANT missing{};
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    const HRESULT hr = targetSegments_->AddSegment(segment, &missing, &missing);
    if (SUCCEEDED(hr))
        return 0;
    return segmentNotAdded(hr);
}

inline uint32_t GeodbSegment::pointFromHostPoint(const IORXPoint& point, com::Ptr<IPoint>& out)
{
    const double z = hasZ_ ? point.getZ() : std::numeric_limits<double>::quiet_NaN();
    return failedAsOne(makePoint(point.getX(), point.getY(), z, out));
}

inline uint32_t GeodbSegment::makePoint(double x, double y, double z, com::Ptr<IPoint>& out)
{
    out = createRunningObject<IPoint>(CLSID_Point);
    // Checked once: the calls below cannot change what out holds.
    IPoint* point = out.GetInterfacePtr();
    if (!point)
        throw com::ComError(E_POINTER, nullptr);
    noteComResult(point->putref_SpatialReference(spatialReference_), log_);
    HRESULT hr = point->put_X(x);
    if (SUCCEEDED(hr))
        hr = point->put_Y(y);
    if (SUCCEEDED(hr) && hasZ_) {
        com::Ptr<IZAware> aware(out);
        hr = aware->put_ZAware(VARIANT_TRUE);
        if (SUCCEEDED(hr))
            hr = point->put_Z(std::isnan(z) ? 0.0 : z);
    }
    if (SUCCEEDED(hr))
        return 0;
    return coordinateNotSet(hr, point);
}

inline uint32_t GeodbSegment::makeBareLine(const com::Ptr<IPoint>& from, const com::Ptr<IPoint>& to,
                                           com::Ptr<ILine>& out)
{
    out = createRunningObject<ILine>(CLSID_Line);
    ILine* line = out.GetInterfacePtr();
    if (!line)
        throw com::ComError(E_POINTER, nullptr);
    noteComResult(line->putref_SpatialReference(spatialReference_), log_);
    const HRESULT hr = line->PutCoords(from, to);
    if (SUCCEEDED(hr))
        return 0;
    return lineEndsNotSet(hr, line);
}

// Angles travel in degrees on the host side and in radians in the engine.
inline constexpr double kSegmentPi = 3.141592653589793;
inline constexpr double kSegmentTwoPi = 6.283185307179586;
inline double degreesToRadians(double degrees)
{
    return degrees * kSegmentPi / 180.0;
}
inline double radiansToDegrees(double radians)
{
    return radians * 180.0 / kSegmentPi;
}
