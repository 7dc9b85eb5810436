// Queries of the installed ArcGIS product and release.
//
// What is installed is a setting of this library: esriSetInstalledProduct
// sets it for the process; otherwise the environment variables
// GEODB_ARCGIS_PRODUCT (the product name) and GEODB_ARCGIS_VERSION (its
// release, "3.1" or "3.1.2") give it; otherwise the geodatabase engine beside
// the plug-in counts as ArcGIS Pro 2.9.0.  A release text that does not read
// makes the queries throw wyn::ex::Exception, as an unreadable installation
// would.
#pragma once

#include "arcobjects/esriutils/arcgisversion.h"

#include "wyn/ustring.h"

inline constexpr const char* kArcGISProProduct = "ArcGIS Pro";
inline constexpr const char* kArcGISServerProduct = "ArcGIS Server";

void esriSetInstalledProduct(const wyn::ex::UString& productName, const ArcGISVersion& release);
// Back to the environment variables (or the default).
void esriClearInstalledProduct();

ArcGISVersion esriGetLicencedArcObjectsVersion();
wyn::ex::UString esriGetLicencedArcGISProductName();

bool esriIsLicencedProductArcGISPro(const wyn::ex::UString& productName);
bool esriIsLicencedProductArcGISPro();
// ArcGIS Server releases built on the ArcGIS Pro platform.
bool esriIsLicencedProductProCompatibleArcGISServer(const wyn::ex::UString& productName);
bool esriIsLicencedProductProCompatibleArcGISServer();

// Releases of the two products that were made together.  A release between
// two known ones maps as the older one; one older than every known release
// maps to 0.0.0.
ArcGISVersion esriGetEquivalentArcGISProVersionFromArcGISServerVersion(const ArcGISVersion& server);
ArcGISVersion esriGetEquivalentArcGISServerVersionFromArcGISProVersion(const ArcGISVersion& pro);
