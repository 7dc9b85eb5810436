#include "arcobjects/engine/rasterprojection.h"

#include "com/bstr.h"
#include "com/ptr.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <ogr_srs_api.h>

namespace aoengine {

namespace {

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

std::unique_ptr<CoordinateTransform> CoordinateTransform::between(const std::string& from,
                                                                  const std::string& to, std::string& why)
{
    why.clear();
    if (from.empty() || to.empty())
        return nullptr;
    OGRSpatialReferenceH source = systemOf(from), target = systemOf(to);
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
    return std::unique_ptr<CoordinateTransform>(new CoordinateTransform(source, target, transform));
}

CoordinateTransform::~CoordinateTransform()
{
    OCTDestroyCoordinateTransformation(static_cast<OGRCoordinateTransformationH>(transform_));
    OSRDestroySpatialReference(static_cast<OGRSpatialReferenceH>(from_));
    OSRDestroySpatialReference(static_cast<OGRSpatialReferenceH>(to_));
}

void CoordinateTransform::move(std::vector<double>& x, std::vector<double>& y, std::vector<int>& moved) const
{
    moved.assign(x.size(), 0);
    if (x.empty())
        return;
    CPLPushErrorHandler(CPLQuietErrorHandler);
    (void)OCTTransformEx(static_cast<OGRCoordinateTransformationH>(transform_), int(x.size()), x.data(),
                         y.data(), nullptr, moved.data());  // the points it cannot move are marked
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
    CPLFree(wkt);
    OSRDestroySpatialReference(system);
    return out;
}

std::string coordinateSystemText(ISpatialReference* reference)
{
    if (!reference || com::Ptr<IUnknownCoordinateSystem>(reference))
        return {};
    LONG code = 0;
    if (SUCCEEDED(reference->get_FactoryCode(&code)) && code > 0)
        return "EPSG:" + std::to_string(code);
    com::Ptr<IESRISpatialReferenceGEN> esri(reference);
    com::Bstr text;
    LONG characters = 0;
    if (!esri || FAILED(esri->ExportToESRISpatialReference(text.out(), &characters)) || text.view().empty())
        return {};
    std::string narrow;
    for (char16_t c : text.view())
        narrow += c < 0x80 ? char(c) : '?';
    return "ESRI::" + narrow;
}

}  // namespace aoengine
