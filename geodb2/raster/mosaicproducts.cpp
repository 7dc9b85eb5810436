/*
 * Turns a product keyword into a constant list of bands. The lists are namespace-scope constants,
 * and a table pairs each keyword with the address of its list, so several keywords can share one
 * list. productBandsOf scans that table from the top and hands out a reference into this static
 * storage, which callers neither own nor free. Because the lists are built during static
 * initialisation, the function must not be called from the static initialisers of another source
 * file.
 */
#include "raster/mosaicproducts.h"

#include <utility>

namespace {

using Bands = std::vector<ProductBand>;

// The order of the entries is the order callers receive. This list starts with red, while many
// sensor lists below start with blue, so a band has to be found by its name or by the position in
// its own list.
const Bands kRgb = {{"Red", "630", "690"}, {"Green", "530", "570"}, {"Blue", "440", "510"}};
const Bands kRgbi = {
    {"Red", "630", "690"}, {"Green", "530", "570"}, {"Blue", "440", "510"}, {"NearInfrared", "770", "830"}};
// The first entry has the range 770-830 of NearInfrared in kRgbi but is named "Infrared", so a
// search for one name does not find the other.
const Bands kIrg = {{"Infrared", "770", "830"}, {"Red", "630", "690"}, {"Green", "530", "570"}};
// Both limits are the text "0" rather than null, so code that reads minimum and maximum as numbers
// needs no special case for the vector lists.
const Bands kVectorUv = {{"Vector_U", "0", "0"}, {"Vector_V", "0", "0"}};
const Bands kVectorMagnitude = {{"Vector_Magnitude", "0", "0"}, {"Vector_Direction", "0", "0"}};
const Bands kDeimos2 = {
    {"Blue", "466", "525"}, {"Green", "532", "599"}, {"Red", "640", "697"}, {"NearInfrared", "770", "892"}};
const Bands kDmcii = {{"Red", "630", "690"}, {"Green", "520", "600"}, {"NearInfrared", "770", "900"}};
const Bands kDubaisat2 = {
    {"Blue", "420", "510"}, {"Green", "510", "580"}, {"Red", "600", "720"}, {"NearInfrared", "760", "890"}};
// Blue 450-520, green 520-600, red 630-690, near infrared 760-900: shared
// by several products.
const Bands kCommon4 = {
    {"Blue", "450", "520"}, {"Green", "520", "600"}, {"Red", "630", "690"}, {"NearInfrared", "760", "900"}};
const Bands kGeoeye1 = {
    {"Blue", "450", "510"}, {"Green", "510", "580"}, {"Red", "655", "690"}, {"NearInfrared", "780", "920"}};
// Three keywords of the table point here, so a changed limit changes all three products.
const Bands kGf = {
    {"Blue", "450", "520"}, {"Green", "520", "590"}, {"Red", "630", "690"}, {"NearInfrared", "770", "890"}};
const Bands kHj1 = {
    {"Blue", "430", "520"}, {"Green", "520", "600"}, {"Red", "630", "690"}, {"NearInfrared", "760", "900"}};
const Bands kIkonos = {
    {"Blue", "445", "516"}, {"Green", "506", "595"}, {"Red", "632", "698"}, {"NearInfrared", "757", "863"}};
const Bands kJilin1 = {{"Blue", "450", "520"}, {"Green", "520", "600"}, {"Red", "630", "690"}};
// The suffixes _1 and _2 keep the names within a list distinct.
const Bands kLandsat6 = {{"Blue", "450", "520"},
                         {"Green", "520", "600"},
                         {"Red", "630", "690"},
                         {"NearInfrared_1", "760", "900"},
                         {"NearInfrared_2", "1550", "1750"},
                         {"MidInfrared", "2080", "2350"}};
const Bands kLandsatMss = {{"Green", "500", "600"},
                           {"Red", "600", "700"},
                           {"NearInfrared_1", "700", "800"},
                           {"NearInfrared_2", "800", "1100"}};
// The entries are not sorted by wavelength: Cirrus at 1360-1380 stands last, after a band at
// 2110-2290. Sorting them would change the band positions.
const Bands kLandsat8 = {{"CoastalAerosol", "430", "450"},
                         {"Blue", "450", "510"},
                         {"Green", "530", "590"},
                         {"Red", "640", "670"},
                         {"NearInfrared", "850", "880"},
                         {"ShortWaveInfrared_1", "1570", "1650"},
                         {"ShortWaveInfrared_2", "2110", "2290"},
                         {"Cirrus", "1360", "1380"}};
const Bands kPleiades1 = {
    {"Blue", "450", "530"}, {"Green", "510", "590"}, {"Red", "620", "700"}, {"NearInfrared", "775", "915"}};
const Bands kRapideye = {{"Blue", "440", "510"},
                         {"Green", "520", "590"},
                         {"Red", "630", "685"},
                         {"RedEdge", "690", "730"},
                         {"NearInfrared", "760", "850"}};
// B8A takes a position of its own, which shifts what follows: B8 is at index 7, B8A at 8 and B9 at
// 9. Up to B8 the index is the number minus one, from B9 on it equals the number.
const Bands kSentinel2 = {{"B1", "433", "453"},   {"B2", "458", "522"},    {"B3", "543", "577"},
                          {"B4", "650", "680"},   {"B5", "698", "712"},    {"B6", "733", "747"},
                          {"B7", "773", "793"},   {"B8", "784", "899"},    {"B8A", "855", "875"},
                          {"B9", "935", "955"},   {"B10", "1360", "1390"}, {"B11", "1565", "1655"},
                          {"B12", "2100", "2280"}};
const Bands kSpot5 = {{"Green", "500", "590"},
                      {"Red", "610", "680"},
                      {"NearInfrared", "780", "890"},
                      {"ShortWaveInfrared", "1580", "1750"}};
const Bands kSpot67 = {
    {"Blue", "450", "520"}, {"Green", "530", "590"}, {"Red", "625", "695"}, {"NearInfrared", "760", "890"}};
const Bands kTh01 = {
    {"Blue", "430", "520"}, {"Green", "520", "610"}, {"Red", "610", "690"}, {"NearInfrared", "760", "900"}};
// Ranges may overlap: 880 lies in both NearInfrared_1 (770-895) and NearInfrared_2 (860-1040), so
// a wavelength does not identify a single band.
const Bands kWorldview = {{"CoastalBlue", "400", "450"},
                          {"Blue", "450", "510"},
                          {"Green", "510", "580"},
                          {"Yellow", "585", "625"},
                          {"Red", "630", "690"},
                          {"RedEdge", "705", "745"},
                          {"NearInfrared_1", "770", "895"},
                          {"NearInfrared_2", "860", "1040"}};
const Bands kZy102c = {{"Green", "520", "590"}, {"Red", "630", "690"}, {"NearInfrared", "770", "890"}};
// The ZY3 products carry four bands although their keywords say three.
const Bands kZy3 = {
    {"Blue", "430", "520"}, {"Green", "520", "600"}, {"Red", "630", "690"}, {"NearInfrared", "760", "900"}};
// Needs static storage like the other lists, because productBandsOf returns a reference to it.
const Bands kNone;

// Holds addresses, not copies, so a list must be defined above before it can be entered here. If a
// keyword stood here twice, the first entry would win.
const std::pair<const char*, const Bands*> kProducts[] = {
    {"NATURAL_COLOR_RGB", &kRgb},
    {"NATURAL_COLOR_RGBI", &kRgbi},
    {"FALSE_COLOR_IRG", &kIrg},
    {"VECTOR_FIELD_UV", &kVectorUv},
    {"VECTOR_FIELD_MAGNITUDE_DIRECTION", &kVectorMagnitude},
    {"DEIMOS2_4BANDS", &kDeimos2},
    {"DMCII_3BANDS", &kDmcii},
    {"DUBAISAT-2_4BANDS", &kDubaisat2},
    {"FORMOSAT-2_4BANDS", &kCommon4},
    {"GEOEYE-1_4BANDS", &kGeoeye1},
    {"GF-1_PMS_4BANDS", &kGf},
    {"GF-1_WFV_4BANDS", &kGf},
    {"GF-2_PMS_4BANDS", &kGf},
    {"GF-4_PMI_4BANDS", &kCommon4},
    {"HJ_1A/1B_CCD_4BANDS", &kHj1},
    {"IKONOS_4BANDS", &kIkonos},
    {"JILIN-1_3BANDS", &kJilin1},
    {"KOMPSAT-2_4BANDS", &kCommon4},
    {"KOMPSAT-3_4BANDS", &kCommon4},
    {"LANDSAT_6BANDS", &kLandsat6},
    {"LANDSAT_MSS_4BANDS", &kLandsatMss},
    {"LANDSAT_8BANDS", &kLandsat8},
    {"PLEIADES-1_4BANDS", &kPleiades1},
    {"QUICKBIRD_4BANDS", &kCommon4},
    {"RAPIDEYE_5BANDS", &kRapideye},
    {"SENTINEL2_13BANDS", &kSentinel2},
    {"SPOT-5_4BANDS", &kSpot5},
    {"SPOT-6_4BANDS", &kSpot67},
    {"SPOT-7_4BANDS", &kSpot67},
    {"TH-01_4BANDS", &kTh01},
    {"WORLDVIEW-2_8BANDS", &kWorldview},
    {"WORLDVIEW-3_8BANDS", &kWorldview},
    {"ZY1-02C_PMS_3BANDS", &kZy102c},
    {"ZY3-CRESDA_3BANDS", &kZy3},
    {"ZY3-SASMAC_3BANDS", &kZy3},
};

}  // namespace

const std::vector<ProductBand>& productBandsOf(const std::string& keyword)
{
    // The comparison is between characters, not pointers, and is case-sensitive: "ikonos_4BANDS"
    // does not match.
    for (const auto& [name, bands] : kProducts)
        if (keyword == name)
            return *bands;
    // An unknown or misspelt keyword ends here as well, so an empty result alone does not tell the
    // caller which case it was.
    return kNone;
}
