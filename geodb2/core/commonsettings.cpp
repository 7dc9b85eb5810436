/*
 * Asks the installation three separate questions and stores the answers in the settings. Each
 * query catches its own exception and stores a fallback, so one failed question does not keep
 * recordInstalledProduct from asking the rest.
 */
#include "core/commonsettings.h"

#include "arcobjects/esriutils/esriutils.h"
#include "wyn/exceptions.h"

void queryIsArcGISPro(GeodbCommonSettings& settings)
{
    try {
        settings.productIsArcGISPro = esriIsLicencedProductArcGISPro();
    } catch (const wyn::ex::Exception&) {
        settings.productIsArcGISPro = false;
    }
}

void queryIsProCompatibleServer(GeodbCommonSettings& settings)
{
    try {
        settings.productIsProCompatibleServer = esriIsLicencedProductProCompatibleArcGISServer();
    } catch (const wyn::ex::Exception&) {
        settings.productIsProCompatibleServer = false;
    }
}

void queryInstalledArcObjectsVersion(GeodbCommonSettings& settings)
{
    try {
        ArcGISVersion release = esriGetLicencedArcObjectsVersion();
        // The text is requested before the release is stored, so if this call throws, the default
        // release is what remains.
        release.text();
        settings.arcObjectsRelease = release;
    } catch (const wyn::ex::Exception&) {
        settings.arcObjectsRelease = ArcGISVersion();
    }
}

void recordInstalledProduct(GeodbCommonSettings& settings)
{
    queryIsArcGISPro(settings);
    queryIsProCompatibleServer(settings);
    queryInstalledArcObjectsVersion(settings);
}
