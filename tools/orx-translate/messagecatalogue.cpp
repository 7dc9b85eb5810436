#include "messagecatalogue.h"

#include "orx/host/hostmessages.h"

#include <cstdint>
#include <utility>

namespace orxtranslate {

namespace {

// %0 to %7 are the message's parameters.
const std::pair<uint32_t, const char*> kTexts[] = {
    {901743, "Format %0 cannot be used as a %1: personal geodatabases are not supported"},
    {402135, "Format %0 cannot be written: raster catalogs can only be read"},
    {901656, "%0: the geodatabase workspace factory is not available"},
    {901661, "%0: no dataset given: set the %1 directive or the %2 directive"},
    {901669, "The host offers the plug-in no session service"},
    {901672, "Installed ArcObjects release: %0"},
    {901690, "Opening the %0 reader"},
    {901691, "Closing the %0 reader"},
    {901692, "Aborting the %0 reader"},
    {901800, "The plug-in's host session could not be made"},
    {901801, "The host did not take back the plug-in's session"},
    {901867, "Closing the %0 writer"},
    {402458, "%0 release %1 is outside the supported releases %2 to %3; the translation goes on"},
    {402201, "%0 needs ArcGIS Pro compatibility: set ARCGIS_COMPATIBILITY to ARCGISPRO in the mapping file"},
    {402058, "Attribute %0 of %1: the %2 was changed to %3"},
    {901747, "The field type has no host attribute type"},
    {901856, "Unknown attribute type `%0'"},
    {901906, "Unknown unit `%0'"},
};

} // namespace

void addPluginMessageTexts()
{
    for (const auto& [number, text] : kTexts)
        orxhost::setCatalogueText(number, text);
}

} // namespace orxtranslate
