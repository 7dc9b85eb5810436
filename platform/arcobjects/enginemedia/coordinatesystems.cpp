// Coordinate systems through GDAL: transformations between two of them and
// their WKT.
#include "arcobjects/enginemedia/mediafunctions.h"
#include "arcobjects/enginemedia/mediaparts.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <ogr_srs_api.h>

namespace aoengine::media {

namespace {

// What the void* of openTransform points to. It owns all three handles until closeTransform frees
// them together.
struct Transform {
    OGRSpatialReferenceH from;
    OGRSpatialReferenceH to;
    OGRCoordinateTransformationH transform;
};

// Takes what OSRSetFromUserInput understands, such as WKT or "EPSG:4326". The caller must destroy
// the result; null means that the text was not understood.
OGRSpatialReferenceH systemOf(const std::string& text)
{
    OGRSpatialReferenceH system = OSRNewSpatialReference(nullptr);
    CPLPushErrorHandler(CPLQuietErrorHandler);
    const OGRErr read = OSRSetFromUserInput(system, text.c_str());
    CPLPopErrorHandler();
    if (read != OGRERR_NONE) {
        OSRDestroySpatialReference(system);
        return nullptr;
    }
    // Easting before northing, longitude before latitude, as the engine
    // keeps them.
    OSRSetAxisMappingStrategy(system, OAMS_TRADITIONAL_GIS_ORDER);
    return system;
}

}  // namespace

// A null result has two meanings, told apart by why: empty means that the coordinates can stay as
// they are, filled means that the systems cannot be related.
void* openTransform(const std::string& from, const std::string& to, std::string& why)
{
    why.clear();
    if (from.empty() || to.empty())
        return nullptr;
    OGRSpatialReferenceH source = systemOf(from), target = systemOf(to);
    // Either handle may be null here, as one text can be understood while the other is not.
    const auto release = [&] {
        if (source)
            OSRDestroySpatialReference(source);
        if (target)
            OSRDestroySpatialReference(target);
    };
    // A system GDAL does not know is taken as an unknown one.
    if (!source || !target || OSRIsSame(source, target)) {
        release();
        return nullptr;
    }
    // The quiet handler prints nothing but GDAL still records the error. Clearing the record first
    // keeps an older message out of why.
    CPLErrorReset();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    OGRCoordinateTransformationH transform = OCTNewCoordinateTransformation(source, target);
    CPLPopErrorHandler();
    if (!transform) {
        const char* message = CPLGetLastErrorMsg();
        why = message && *message ? message : "its coordinate system cannot be related to the mosaic's";
        release();
        return nullptr;
    }
    return new Transform{source, target, transform};
}

// Needs a non-null result of openTransform, since the pointer is read before anything is freed.
void closeTransform(void* transform)
{
    auto* owned = static_cast<Transform*>(transform);
    OCTDestroyCoordinateTransformation(owned->transform);
    OSRDestroySpatialReference(owned->from);
    OSRDestroySpatialReference(owned->to);
    delete owned;
}

// Changes x and y in place; y must be at least as long as x. Afterwards moved has one entry per
// point, 0 where the point could not be moved.
void moveByTransform(void* transform, std::vector<double>& x, std::vector<double>& y, std::vector<int>& moved)
{
    moved.assign(x.size(), 0);
    if (x.empty())
        return;
    CPLPushErrorHandler(CPLQuietErrorHandler);
    (void)OCTTransformEx(static_cast<Transform*>(transform)->transform, int(x.size()), x.data(), y.data(),
                         nullptr, moved.data());  // the points it cannot move are marked
    CPLPopErrorHandler();
}

std::string coordinateSystemWkt(const std::string& text)
{
    OGRSpatialReferenceH system = text.empty() ? nullptr : systemOf(text);
    if (!system)
        return {};
    char* wkt = nullptr;
    std::string out;
    if (OSRExportToWkt(system, &wkt) == OGRERR_NONE && wkt)
        out = wkt;
    // GDAL allocates the text, so it goes back through CPLFree after the copy. Starting from null
    // makes this work when the export gave nothing.
    CPLFree(wkt);
    OSRDestroySpatialReference(system);
    return out;
}

std::string esriCoordinateSystemWkt(const std::string& text)
{
    OGRSpatialReferenceH system = text.empty() ? nullptr : systemOf(text);
    if (!system)
        return {};
    char* wkt = nullptr;
    // GDAL reads the options up to the null entry.
    const char* const options[] = {"FORMAT=WKT1_ESRI", nullptr};
    std::string out;
    if (OSRExportToWktEx(system, &wkt, options) == OGRERR_NONE && wkt)
        out = wkt;
    CPLFree(wkt);
    OSRDestroySpatialReference(system);
    return out;
}

}  // namespace aoengine::media
