#include "core/geodbreleasechecks.h"

#include "core/geodbmessages.h"
#include "arcobjects/esriutils/esriutils.h"
#include "core/commonsettings.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxmappingfile.h"
#include "orx/iorxsession.h"

namespace {

using wyn::ex::UString;

bool outsideSupportedRange(ArcGISVersion release)
{
    release.setPatch(0);
    return release > newestSupportedProRelease() || release < oldestSupportedProRelease();
}

void warnOutsideRange(IORXLogFile* log, const UString& product, const UString& installed, UString oldest,
                      UString newest)
{
    logNumberedMessageU(log, kORXWarning, kReleaseOutsideSupportedRange, product, installed, oldest, newest,
                        UString(), UString(), UString(), UString());
}

}  // namespace

ArcGISVersion oldestSupportedProRelease()
{
    return ArcGISVersion(2, 3);
}

ArcGISVersion newestSupportedProRelease()
{
    return ArcGISVersion(2, 9);
}

int32_t arcgisCompatibility(IORXMappingFile* mapping)
{
    ORXObsoleteStringImp value;
    if (!mapping || !mapping->fetchKeywordValue("ARCGIS_COMPATIBILITY", value))
        return kCompatibilityNotSet;
    if (value.view() == "ARCMAP")
        return kCompatibilityArcMap;
    if (value.view() == "ARCGISPRO")
        return kCompatibilityArcGISPro;
    return kCompatibilityNotSet;
}

void warnProCompatibilityRequired(IORXMappingFile* mapping, IORXLogFile* log, UString productWord)
{
    if (arcgisCompatibility(mapping) == kCompatibilityArcGISPro)
        return;
    if (productWord != UString("Esri Knowledge") && productWord != UString("Esri Mobile Geodatabase"))
        return;
    logNumberedMessage(log, kORXWarning, kProCompatibilityRequired,
                       productWord.getLossyConversion(wyn::ex::Encoding::System), "", "", "", "", "", "", "");
}

void checkArcGISPlatformVersion(IORXLogFile* log)
{
    ArcGISVersion installed = esriGetLicencedArcObjectsVersion();
    const UString installedText = installed.text();
    logNumberedMessageU(log, kORXInform, kInstalledArcObjectsRelease, installedText, UString(), UString(),
                        UString(), UString(), UString(), UString(), UString());

    const UString product = esriGetLicencedArcGISProductName();
    if (esriIsLicencedProductArcGISPro(product)) {
        if (outsideSupportedRange(installed))
            warnOutsideRange(log, product, installedText, oldestSupportedProRelease().text(),
                             newestSupportedProRelease().text());
    } else if (esriIsLicencedProductProCompatibleArcGISServer(product)) {
        const ArcGISVersion pro = esriGetEquivalentArcGISProVersionFromArcGISServerVersion(installed);
        if (outsideSupportedRange(pro))
            warnOutsideRange(
                log, product, installedText,
                esriGetEquivalentArcGISServerVersionFromArcGISProVersion(oldestSupportedProRelease()).text(),
                esriGetEquivalentArcGISServerVersionFromArcGISProVersion(newestSupportedProRelease()).text());
    }
}

std::string readOemApplicationVersion(IORXSession* session)
{
    IORXPropertyStore* store = session ? session->getPropertyStore() : nullptr;
    ORXObsoleteStringImp value;
    if (!store || !store->getProperty("ORXETKey_OEMApplicationVersion", value))
        return std::string();
    return value.str();
}

bool isSqlServerRelease92OrLater(const GeodbCommonSettings& settings)
{
    const bool release92 =
        settings.releaseMajor > 9 || (settings.releaseMajor == 9 && settings.releaseMinor >= 2);
    return release92 && settings.dbmsKind == 2;
}
