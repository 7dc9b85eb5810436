#include "core/geodbspatialreference.h"

#include "core/comresult.h"
#include "core/geodbmessages.h"
#include "core/geodbutilitycenter.h"
#include "core/numberedmessages.h"
#include "core/superstring.h"
#include "core/writersettings.h"

#include "arcobjects/gpenvironment.h"
#include "arcobjects/spatialreference.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "orx/iorxcoordsysmanager.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxstring.h"
#include "orx/orxpluginutil.h"

#include <array>
#include <cmath>
#include <string>

namespace {

constexpr const char* kSource = "geodbspatialreference";
constexpr const char* kEsriFlavour = "ESRI";
// The geoprocessing utilities, which know the spatial reference of the
// geoprocessing environment.
constexpr CLSID kGPUtilitiesClsid = CLSID_GPUtilities;

struct UnitOfLength {
    const char* keyword;
    double metres;
};

// The host's unit keywords with the length of one unit.  The mile is the
// survey mile the host has always used.
constexpr std::array<UnitOfLength, 11> kUnits{{
    {"points", 0.00035277777777777776},
    {"millimeters", 0.001},
    {"centimeters", 0.01},
    {"inches", 0.0254},
    {"decimeters", 0.1},
    {"feet", 0.3048},
    {"yards", 0.9144},
    {"meters", 1.0},
    {"kilometers", 1000.0},
    {"miles", 1609.347},
    {"nautical_miles", 1852.0},
}};

// Close enough to count as the same unit: US survey feet (0.3048006096)
// are feet and the international mile (1609.344) is a mile, while no two
// units of the table come within this of each other.
constexpr double kRelativeUnitTolerance = 1e-3;

enum class CoordSysKind { Projected, Geographic, Local, Other };

CoordSysKind classifyCoordSysText(const std::string& text)
{
    if (text.rfind("PROJCS", 0) == 0)
        return CoordSysKind::Projected;
    if (text.rfind("GEOGCS", 0) == 0)
        return CoordSysKind::Geographic;
    if (text.empty() || text.rfind("LOCAL_CS", 0) == 0)
        return CoordSysKind::Local;
    return CoordSysKind::Other;
}

IORXLogFile* pluginLog()
{
    return ORXPluginStatics::logFile();
}

IORXCoordSysManager* coordSysService()
{
    IGeodbUtilityCenter* center = utilityCenterInstance();
    return center ? center->getExtraArg() : nullptr;
}

std::string text(const IORXString& s)
{
    return std::string(s.data(), s.length());
}

bool before92(const GeodbWriterSettings& settings)
{
    const auto major = static_cast<int32_t>(settings.releaseMajor);
    const auto minor = static_cast<int32_t>(settings.releaseMinor);
    return major < 9 || (major == 9 && minor < 2);
}

com::Ptr<ISpatialReference> createReference(REFCLSID clsid)
{
    com::Ptr<ISpatialReference> reference;
    reference.CreateInstance(clsid);
    return reference;
}

}  // namespace

const char* unitNameForMetresPerUnit(double metres)
{
    // A unit is named only when the length is that unit's: a length between
    // two units is no unit at all, not the larger one.
    for (const UnitOfLength& unit : kUnits)
        if (std::fabs(metres - unit.metres) <= kRelativeUnitTolerance * unit.metres)
            return unit.keyword;
    return "unknown_units";
}

GeodbSpatialReference::GeodbSpatialReference() = default;

GeodbSpatialReference::~GeodbSpatialReference() = default;

void GeodbSpatialReference::setSpatialReference(com::Ptr<ISpatialReference> spatialReference)
{
    spatialReference_ = spatialReference;
}

void GeodbSpatialReference::becomeUnknownCoordinateSystem()
{
    spatialReference_ = createReference(CLSID_UnknownCoordinateSystem);
}

uint32_t GeodbSpatialReference::spatialReferenceFromCoordSys(const IORXString& coordSysName,
                                                             const IORXString& featureType,
                                                             const IORXString& kind,
                                                             com::Ptr<ISpatialReference>& out)
{
    if (coordSysName.length() == 0) {
        becomeUnknownCoordinateSystem();
        out = spatialReference_;
        return 0;
    }
    coordSysText_ = ORXObsoleteStringImp(kEsriFlavour);
    IORXCoordSysManager* service = coordSysService();
    if (!service)
        return noService(featureType);
    if (service->coordSysToFlavourText(coordSysName.data(), coordSysText_) != 0)
        return refused(kCoordSysNameRefused, text(coordSysName), featureType, text(coordSysName));

    switch (classifyCoordSysText(coordSysText_.str())) {
    case CoordSysKind::Other:
        return logNumberedMessage(pluginLog(), kORXError, kUnknownCoordSysText, text(kind), text(featureType),
                                  coordSysText_.str());
    case CoordSysKind::Local: becomeUnknownCoordinateSystem(); break;
    case CoordSysKind::Projected:
    case CoordSysKind::Geographic: {
        const bool projected = classifyCoordSysText(coordSysText_.str()) == CoordSysKind::Projected;
        spatialReference_ =
            createReference(projected ? CLSID_ProjectedCoordinateSystem : CLSID_GeographicCoordinateSystem);
        com::Ptr<IESRISpatialReferenceGEN> wkt(spatialReference_);
        SuperString bstr(coordSysText_);
        LONG read = 0;
        const HRESULT hr = wkt->ImportFromESRISpatialReference(bstr.bstr(), &read);
        if (FAILED(hr))
            return logNumberedMessage(pluginLog(), kORXError, kCoordSysNotImported, text(kind),
                                      text(featureType), hresultText(hr),
                                      getComErrorText(spatialReference_, ISpatialReference::iid));
        break;
    }
    }
    out = spatialReference_;
    return 0;
}

uint32_t GeodbSpatialReference::spatialReferenceForNewDataset(
    const IORXString& coordSysName, const IORXString& featureType, const IORXString& kind,
    GeodbWriterSettings& settings, SpatialDomainSettings& domain, com::Ptr<ISpatialReference>& out,
    uint32_t extentForm)
{
    com::Ptr<ISpatialReference> converted;
    if (spatialReferenceFromCoordSys(coordSysName, featureType, kind, converted))
        return 1;
    const std::string kindText = text(kind);
    if (kindText == "raster dataset" || kindText == "mosaic dataset") {
        out = spatialReference_;
        return 0;
    }
    uint32_t status = 0;
    if (domain.xyScale == 0.0 || std::isnan(domain.xyScale)) {
        if (!settings.productIsArcGISPro && before92(settings))
            return logNumberedMessage(pluginLog(), kORXError, kReleaseNeedsXYScale, text(featureType));
        com::Ptr<IUnknown> environment;
        if (IGeodbUtilityCenter* center = utilityCenterInstance())
            center->getComObject(environment);
        status = environment ? spatialReferenceFromGeoprocessingEnvironment(featureType, kind, settings)
                             : applyDefaultResolutionAndTolerance();
    } else {
        status = applySpatialDomainSettings(featureType, kind, domain, extentForm, settings);
    }
    if (status)
        return 1;
    out = spatialReference_;
    return 0;
}

uint32_t GeodbSpatialReference::applyDefaultResolutionAndTolerance()
{
    com::Ptr<IControlPrecision2> precision(spatialReference_);
    if (!precision) {
        logErrorWithLocation(pluginLog(), kNullPointerMessage, kSource, 526);
        return 1;
    }
    noteComResult(precision->put_IsHighPrecision(VARIANT_TRUE), pluginLog());
    com::Ptr<ISpatialReferenceResolution> resolution(spatialReference_);
    if (!resolution) {
        logErrorWithLocation(pluginLog(), kNullPointerMessage, kSource, 532);
        return 1;
    }
    com::Ptr<ISpatialReferenceTolerance> tolerance(spatialReference_);
    if (!tolerance) {
        logErrorWithLocation(pluginLog(), kNullPointerMessage, kSource, 535);
        return 1;
    }
    noteComResult(resolution->ConstructFromHorizon(), pluginLog());
    noteComResult(resolution->SetDefaultXYResolution(), pluginLog());
    noteComResult(tolerance->SetDefaultXYTolerance(), pluginLog());
    noteComResult(resolution->SetDefaultMResolution(), pluginLog());
    noteComResult(tolerance->SetDefaultMTolerance(), pluginLog());
    noteComResult(resolution->SetDefaultZResolution(), pluginLog());
    noteComResult(tolerance->SetDefaultZTolerance(), pluginLog());
    return 0;
}

uint32_t GeodbSpatialReference::spatialReferenceFromGeoprocessingEnvironment(const IORXString& featureType,
                                                                             const IORXString& kind,
                                                                             GeodbWriterSettings& settings)
{
    if (applyDefaultResolutionAndTolerance())
        return 1;
    com::Ptr<IGPUtilities> utilities;
    if (FAILED(CoCreateInstance(kGPUtilitiesClsid, nullptr, CLSCTX_ALL, IGPUtilities::iid,
                                reinterpret_cast<void**>(&utilities))) ||
        !utilities)
        return 0;  // the defaults stay
    if (!settings.esriWorkspace) {
        logErrorWithLocation(pluginLog(), kNullPointerMessage, kSource, 488);
        return 1;
    }
    com::Ptr<IUnknown> environment;
    if (IGeodbUtilityCenter* center = utilityCenterInstance())
        center->getComObject(environment);
    com::Ptr<IGPEnvironmentManager> manager(environment);
    com::Ptr<ISpatialReference> result;
    const HRESULT hr = utilities->GetGPSpRefEnv(manager, spatialReference_, nullptr, -1.0, -1.0, -1.0, -1.0,
                                                settings.esriWorkspace, &result);
    if (FAILED(hr) || !result)
        return logNumberedMessage(pluginLog(), kORXError, kEnvironmentSpatialReference, text(kind),
                                  text(featureType), hresultText(FAILED(hr) ? hr : E_POINTER),
                                  getComErrorText(utilities, IGPUtilities::iid));
    spatialReference_ = result;
    return 0;
}

// Origins and scales the directives did not give keep the values the
// spatial reference has already: NaN must never reach the engine.
void GeodbSpatialReference::fillMissingDomainValues(SpatialDomainSettings& domain)
{
    double x = 0.0, y = 0.0, xy = 1.0, z = 0.0, zUnits = 1.0, m = 0.0, mUnits = 1.0;
    // A spatial reference that cannot say keeps the neutral values above.
    (void)spatialReference_->GetFalseOriginAndUnits(&x, &y, &xy);
    (void)spatialReference_->GetZFalseOriginAndUnits(&z, &zUnits);
    (void)spatialReference_->GetMFalseOriginAndUnits(&m, &mUnits);
    // A domain the reference has not set either (the Z domain of a class
    // given only an XY scale) starts at 0, with a scale that is raised to
    // its least below.
    auto fill = [](double& value, double current) {
        if (std::isnan(value))
            value = std::isfinite(current) ? current : 0.0;
    };
    fill(domain.xOrigin, x);
    fill(domain.yOrigin, y);
    fill(domain.xyScale, xy);
    fill(domain.zOrigin, z);
    fill(domain.zScale, zUnits);
    fill(domain.mOrigin, m);
    fill(domain.mScale, mUnits);
}

uint32_t GeodbSpatialReference::applySpatialDomainSettings(const IORXString& featureType,
                                                           const IORXString& kind,
                                                           SpatialDomainSettings& domain, uint32_t extentForm,
                                                           GeodbWriterSettings& settings)
{
    auto error = [&](uint32_t number, bool withKind, HRESULT hr) {
        const std::string description = getComErrorText(spatialReference_, ISpatialReference::iid);
        if (withKind)
            return logNumberedMessage(pluginLog(), kORXError, number, text(kind), text(featureType),
                                      hresultText(hr), description);
        return logNumberedMessage(pluginLog(), kORXError, number, text(featureType), hresultText(hr),
                                  description);
    };
    if (com::Ptr<IControlPrecision2> precision{spatialReference_})
        noteComResult(precision->put_IsHighPrecision(
                          settings.productIsArcGISPro || !before92(settings) ? VARIANT_TRUE : VARIANT_FALSE),
                      pluginLog());
    HRESULT hr = S_OK;
    fillMissingDomainValues(domain);
    if (!extentForm) {
        if (domain.xyScale < 1.0)
            domain.xyScale = 1.0;
        if (FAILED(hr = spatialReference_->SetFalseOriginAndUnits(domain.xOrigin, domain.yOrigin,
                                                                  domain.xyScale)))
            return error(kXYDomainNotSet, true, hr);
        if (domain.zScale < 1.0)
            domain.zScale = 1.0;
        if (FAILED(hr = spatialReference_->SetZFalseOriginAndUnits(domain.zOrigin, domain.zScale)))
            return error(kZDomainNotSet, false, hr);
    } else {
        if (FAILED(
                hr = spatialReference_->SetDomain(domain.xOrigin, domain.xMax, domain.yOrigin, domain.yMax)))
            return error(kXYExtentNotSet, true, hr);
        if (FAILED(hr = spatialReference_->SetZDomain(domain.zOrigin, domain.zMax)))
            return error(kZExtentNotSet, true, hr);
    }
    // Measures get a finer default than coordinates.
    if (domain.mScale < 1.0)
        domain.mScale = 100.0;
    if (FAILED(hr = spatialReference_->SetMFalseOriginAndUnits(domain.mOrigin, domain.mScale)))
        return error(kMDomainNotSet, false, hr);
    return 0;
}

uint32_t GeodbSpatialReference::coordSysFromSpatialReference(IORXString& coordSysName,
                                                             const IORXString& featureType)
{
    com::Ptr<IProjectedCoordinateSystem> projected(spatialReference_);
    com::Ptr<IGeographicCoordinateSystem> geographic(spatialReference_);
    if (!projected && !geographic) {
        if (!com::Ptr<IUnknownCoordinateSystem>(spatialReference_))
            logNumberedMessage(pluginLog(), kORXWarning, kNoCoordSys, text(featureType));
        return 0;
    }
    // The text comes whole in a string of its own: long texts (long names,
    // vertical systems) are never cut.
    com::Ptr<IESRISpatialReferenceGEN> wkt(spatialReference_);
    SuperString exported;
    LONG characters = 0;
    const HRESULT hr = wkt->ExportToESRISpatialReference(exported.bstrOut(), &characters);
    if (FAILED(hr))
        return logNumberedMessage(pluginLog(), kORXError, kCoordSysNotExported, text(featureType),
                                  hresultText(hr), getComErrorText(wkt, IESRISpatialReferenceGEN::iid));
    coordSysText_ = ORXObsoleteStringImp(exported.stdString());
    coordSysName.assign(kEsriFlavour);
    IORXCoordSysManager* service = coordSysService();
    if (!service)
        return noService(featureType);
    if (service->flavourTextToCoordSys(coordSysText_.data(), coordSysName) == 0)
        return 0;
    return refused(kCoordSysTextRefused, coordSysText_.str(), featureType, coordSysText_.str());
}

// Without the service no coordinate system converts, whatever the dataset:
// said once for the session.
uint32_t GeodbSpatialReference::noService(const IORXString& featureType) const
{
    (void)logOncePerSession({}, pluginLog(), refusalSeverity_, kNoCoordSysService,
                            text(featureType));  // the status is 1 whatever was logged
    return 1;
}

// The service's own log may say why; the plug-in says what it fails, once
// for each name or text refused.
uint32_t GeodbSpatialReference::refused(uint32_t number, const std::string& key,
                                        const IORXString& featureType, const std::string& what) const
{
    (void)logOncePerSession(key, pluginLog(), refusalSeverity_, number, text(featureType), what,
                            kEsriFlavour);  // the status is 1 whatever was logged
    return 1;
}

double GeodbSpatialReference::metresPerUnit() const
{
    if (com::Ptr<IGeographicCoordinateSystem>(spatialReference_))
        return 111000.0;
    if (com::Ptr<IProjectedCoordinateSystem> projected{spatialReference_}) {
        com::Ptr<ILinearUnit> unit;
        double metres = 1.0;
        if (SUCCEEDED(projected->get_CoordinateUnit(&unit)) && unit &&
            SUCCEEDED(unit->get_MetersPerUnit(&metres)))
            return metres;
    }
    return 1.0;
}

uint32_t GeodbSpatialReference::unitName(IORXString& unit) const
{
    if (com::Ptr<IProjectedCoordinateSystem>(spatialReference_)) {
        unit.assign(unitNameForMetresPerUnit(metresPerUnit()));
        return 0;
    }
    if (com::Ptr<IGeographicCoordinateSystem>(spatialReference_)) {
        unit.assign("decimal_degrees");
        return 0;
    }
    if (com::Ptr<IUnknownCoordinateSystem>(spatialReference_)) {
        unit.assign("meters");
        return 0;
    }
    return logNumberedMessage(pluginLog(), kORXError, kNoUnitName);
}
