/*
 * Fills the host's message catalogue with the texts for the plug-in's message numbers. A constant
 * table pairs each number with its text, and one function hands the pairs to the host library one
 * at a time. No message is formatted here: the texts go over with their placeholders still in
 * them.
 */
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
    {901700, "A segment point or arc centre is missing; the segment is not read"},
    {901751, "The segment has no measures although its shape is M-aware"},
    {901835, "Vertex %0 was asked for, but the feature has only %1 vertices"},
    {901836, "The end points of a line could not be set (HRESULT %0): %1"},
    {901839, "A segment could not be added to the path (HRESULT %0): %1"},
    {901831, "The end points of an arc could not be set (HRESULT %0): %1"},
    {901837, "The %0 arc could not be built (HRESULT %1): %2"},
    {901838, "%0: an arc has no usable radius or primary axis"},
    {901840, "%0: an arc axis is 0 or negative"},
    {901849, "%0: an arc has no usable sweep, start or rotation angle"},
    {901773, "%0: the arc could not be stroked into vertices"},
    {402017, "%0: an arc has a Z value at one end only"},
    {402461, "A three-point arc is written through its centre and end points: the arc keeps no interior point"},
    {901698, "A segment of a kind that is not line, circular arc, elliptic arc or Bezier curve cannot be read"},
    {901794, "%0: a shape without any segment of non-zero length is read without geometry"},
    {901880, "%0: the geometry cannot be written to a polygon feature class"},
    {901881, "%0: the geometry cannot be written to a polyline feature class"},
    {901865, "An arc given by its centre needs the attribute geodb_primary_axis"},
    {901948, "geodb_measures holds more values than the feature has vertices"},
    {901949, "`%0' in %1 of %2 is not a number"},
    {901893, "The shape could not be simplified"},
    {402067, "The polyline could not be split into a network"},
    {402462, "The arc holds no interior point; it is read through its centre"},
};

} // namespace

// A new message needs only a new pair in the table. The digit of a placeholder picks the
// parameter, so it must match the order in which the parameters are given: 901831 has the HRESULT
// as %0, while 901837 has the arc's kind there and the HRESULT as %1. With the parameters 7 and 5,
// 901835 reads "Vertex 7 was asked for, but the feature has only 5 vertices".
void addPluginMessageTexts()
{
    // The table's order carries no meaning: each pair is registered by its number, and no number
    // occurs twice. The texts are string literals, so their pointers stay valid for the whole run.
    for (const auto& [number, text] : kTexts)
        orxhost::setCatalogueText(number, text);
}

} // namespace orxtranslate
