// GeodbSpatialReference: an Esri spatial reference paired with the text
// exchanged with the host's coordinate-system service.  It turns a host
// coordinate-system name into an Esri spatial reference and back through
// Esri well-known text, gives a new dataset its spatial domain, and names
// the unit of a spatial reference with a host unit keyword.  Its messages go
// to the plug-in-wide log file.
#pragma once

#include "core/geodbmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/spatialdomainsettings.h"

#include "com/ptr.h"
#include "orx/iorxlogfile.h"

#include <cstdint>
#include <string>

struct ISpatialReference;
class IORXString;
class GeodbWriterSettings;

class GeodbSpatialReference {
public:
    GeodbSpatialReference();
    ~GeodbSpatialReference();
    GeodbSpatialReference(const GeodbSpatialReference&) = delete;
    GeodbSpatialReference& operator=(const GeodbSpatialReference&) = delete;

    void setSpatialReference(com::Ptr<ISpatialReference> spatialReference);
    const com::Ptr<ISpatialReference>& spatialReference() const noexcept { return spatialReference_; }
    const ORXObsoleteStringImp& coordSysText() const noexcept { return coordSysText_; }

    // Host coordinate system to Esri spatial reference.  kind is "class",
    // "raster dataset" or "mosaic dataset"; it and the feature type name
    // are message parameters.
    [[nodiscard]] uint32_t spatialReferenceFromCoordSys(const IORXString& coordSysName,
                                                        const IORXString& featureType, const IORXString& kind,
                                                        com::Ptr<ISpatialReference>& out);
    // The same with the spatial domain of a dataset about to be created;
    // scales below their minimum are raised in `domain`.  extentForm 0 takes
    // the domain's origins and scales, non-zero its minima and maxima.
    [[nodiscard]] uint32_t
    spatialReferenceForNewDataset(const IORXString& coordSysName, const IORXString& featureType,
                                  const IORXString& kind, GeodbWriterSettings& settings,
                                  SpatialDomainSettings& domain, com::Ptr<ISpatialReference>& out,
                                  uint32_t extentForm = 0);
    // Esri spatial reference to host coordinate system; an unknown
    // coordinate system leaves `coordSysName` unchanged.
    [[nodiscard]] uint32_t coordSysFromSpatialReference(IORXString& coordSysName,
                                                        const IORXString& featureType);

    // A missing or refusing coordinate-system service is an error unless
    // the caller only measures with the result and goes on without it.
    void reportRefusalsAs(int32_t severity) noexcept { refusalSeverity_ = severity; }

    double metresPerUnit() const;
    [[nodiscard]] uint32_t unitName(IORXString& unit) const;

private:
    [[nodiscard]] uint32_t applyDefaultResolutionAndTolerance();
    [[nodiscard]] uint32_t spatialReferenceFromGeoprocessingEnvironment(const IORXString& featureType,
                                                                        const IORXString& kind,
                                                                        GeodbWriterSettings& settings);
    [[nodiscard]] uint32_t applySpatialDomainSettings(const IORXString& featureType, const IORXString& kind,
                                                      SpatialDomainSettings& domain, uint32_t extentForm,
                                                      GeodbWriterSettings& settings);
    [[nodiscard]] uint32_t noService(const IORXString& featureType) const;
    [[nodiscard]] uint32_t refused(uint32_t number, const std::string& key, const IORXString& featureType,
                                   const std::string& what) const;
    void becomeUnknownCoordinateSystem();
    void fillMissingDomainValues(SpatialDomainSettings& domain);

    com::Ptr<ISpatialReference> spatialReference_;
    ORXObsoleteStringImp coordSysText_;
    int32_t refusalSeverity_ = kORXError;
};

// The host unit keyword for a unit of m metres ("unknown_units" when none
// fits).
const char* unitNameForMetresPerUnit(double metres);
