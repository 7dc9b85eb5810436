/*
 * Translates between the engine's numeric codes and the texts that name them, in one direction or
 * both: raster compression, pyramid resampling, pixel types, linear units, mosaic methods and
 * operators, geometry types and text alignments. Small sets are switches, word lists or constant
 * arrays. The two mosaic sets are dictionaries, built on first use and then read through shared
 * lookup helpers. Where a status or a bool comes with a numeric code, a fallback code is written
 * even on failure, so the return value has to be checked; the alignment lookups leave the name
 * untouched instead.
 */
#include "core/geodbkeywordtables.h"

#include "core/geodbmessages.h"
#include "core/numberedmessages.h"
#include "core/orxtvalhashdictionary.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxstring.h"

#include "arcobjects/spatialreference.h"
#include "com/bstr.h"

#include <array>
#include <cctype>
#include <string_view>

namespace {

using Interpretation = ORX_Interpretation;

// The view borrows the string's storage, so it must not outlive the text or a change to it.
std::string_view viewOf(const IORXString& text)
{
    return std::string_view(text.data(), text.length());
}

struct WordCode {
    std::string_view word;
    int32_t code;
};

// The code of the word the text is exactly, `otherwise` for any other text.
int32_t codeOfWord(const IORXString& text, std::initializer_list<WordCode> table, int32_t otherwise)
{
    // Compared byte by byte, so "jpeg" does not match a "JPEG" row and gets the fallback.
    const std::string_view value = viewOf(text);
    for (const WordCode& row : table)
        if (row.word == value)
            return row.code;
    return otherwise;
}

// The name at the index; false past either end.
template <size_t N>
bool nameAt(const std::array<const char*, N>& names, int32_t index, std::string& name)
{
    // On a bad index the caller's name keeps its old value.
    if (index < 0 || static_cast<size_t>(index) >= N)
        return false;
    name = names[static_cast<size_t>(index)];
    return true;
}

// One linear unit. The abbreviation is empty where there is none, and metres is the length of one
// unit. Entries that are no length, unknown units and decimal degrees, carry 1.0, so multiplying
// by it changes nothing. The row's position is its code: a row inserted in the middle would
// renumber all that follow.
struct UnitRow {
    const char* name;
    const char* abbreviation;
    double metres;
};

// Indexed by the engine's linear unit code.
constexpr std::array<UnitRow, 13> kUnits{{
    {"unknown_units", "", 1.0},
    {"inches", "in", 0.0254},
    {"points", "pt", 0.0254 / 72.0},
    {"feet", "ft", 0.3048},
    {"yards", "yd", 0.9144},
    {"miles", "mi", 1609.347},
    {"nautical_miles", "nmi", 1852.0},
    {"millimeters", "mm", 0.001},
    {"centimeters", "cm", 0.01},
    {"meters", "m", 1.0},
    {"kilometers", "km", 1000.0},
    {"decimal_degrees", "", 1.0},
    {"decimeters", "dm", 0.1},
}};

using MosaicTable = ORXTValHashDictionary<std::string, uint32_t>;

// Hashing sees the exact bytes while equality ignores letter case, so a direct lookup is sure to
// find just the spelling used here. lookupName makes up for the rest.
MosaicTable makeMosaicTable(std::initializer_list<std::pair<const char*, uint32_t>> rows)
{
    MosaicTable table(orxHashString, 17, orxEqualStringIgnoreCase);
    for (const auto& [name, code] : rows)
        table.insert(name, code);
    return table;
}

// Built on the first call and kept until the program ends, so pointers into it stay valid. Codes 2
// and 3 have no name. "None" is a real entry with code 0, the same value a failed lookup reports.
const MosaicTable& mosaicMethods()
{
    static const MosaicTable table = makeMosaicTable({{"None", 0},
                                                      {"Closest to Center", 1},
                                                      {"By Attribute", 4},
                                                      {"Lock Raster", 5},
                                                      {"North-west", 6},
                                                      {"Seamline", 7}});
    return table;
}

// Codes run from 1 to 7; there is no entry for 0.
const MosaicTable& mosaicOperators()
{
    static const MosaicTable table = makeMosaicTable(
        {{"First", 1}, {"Last", 2}, {"Min", 3}, {"Max", 4}, {"Mean", 5}, {"Blend", 6}, {"Sum", 7}});
    return table;
}

// Names are placed by the hash of their exact bytes; a name written in
// another letter case is found by comparing every entry.
const uint32_t* lookupName(const MosaicTable& table, const std::string& name)
{
    // The exact spelling is tried first, as it needs no scan. "Blend" is found here; "blend"
    // normally hashes elsewhere and is found by the scan below, with the same code 6.
    if (const uint32_t* code = table.lookup(name))
        return code;
    const uint32_t* found = nullptr;
    // forEach has no early exit here, so the test of found keeps the first match. Taking the
    // address of code relies on forEach passing references to the stored entries, not to copies.
    table.forEach([&](const std::string& key, const uint32_t& code) {
        if (!found && orxEqualStringIgnoreCase(key, name))
            found = &code;
    });
    return found;
}

std::string nameOfCode(const MosaicTable& table, uint32_t code)
{
    std::string name;
    // An empty name doubles as "not found yet", which works because no table holds an empty key. A
    // code without an entry gives an empty string.
    table.forEach([&](const std::string& key, const uint32_t& value) {
        if (name.empty() && value == code)
            name = key;
    });
    return name;
}

std::vector<std::string> namesOf(const MosaicTable& table)
{
    // The names come in the order forEach visits the entries; nothing is sorted here.
    std::vector<std::string> names;
    table.forEach([&](const std::string& key, const uint32_t&) { names.push_back(key); });
    return names;
}

// A band of a three-band (colour) raster is red, green or blue by its
// position; any other raster's band is plain.
Interpretation bandInterpretation(bool colour, int32_t band, const std::array<Interpretation, 3>& rgb,
                                  Interpretation plain)
{
    if (!colour)
        return plain;
    // Bands count from 0, and any value other than 0 or 1 is taken as blue, so the caller has to
    // pass a band within the raster.
    return band == 0 ? rgb[0] : band == 1 ? rgb[1] : rgb[2];
}

}  // namespace

// Code 3 has no keyword and, like the -1 of rasterCompressionFromText, ends as "unknown".
std::string rasterCompressionKeyword(int32_t code)
{
    switch (code) {
    case 0: return "geodb_raster_compression_type_none";
    case 1: return "geodb_raster_compression_type_LZ77";
    case 2: return "geodb_raster_compression_type_jpeg";
    case 4: return "geodb_raster_compression_type_jpeg2000";
    case 5: return "geodb_raster_compression_type_pack_bits";
    case 6: return "geodb_raster_compression_type_LZW";
    default: return "geodb_raster_compression_type_unknown";
    }
}

int32_t rasterCompressionFromText(const IORXString& text)
{
    // Fewer words than rasterCompressionKeyword has codes: 5 and 6 cannot be asked for by text. A
    // word added here belongs in kCompressionWords too, which lists them for messages.
    return codeOfWord(text, {{"NONE", 0}, {"LZ77", 1}, {"JPEG", 2}, {"JPEG2000", 4}}, -1);
}

std::string pyramidResampleKeyword(int32_t code)
{
    switch (code) {
    case 1: return "geodb_raster_pyramid_resample_type_bilinear";
    case 2: return "geodb_raster_pyramid_resample_type_cubic";
    // Nearest is code 0, and any code other than 1 and 2 is reported as nearest as well.
    default: return "geodb_raster_pyramid_resample_type_nearest";
    }
}

int32_t pyramidResampleFromText(const IORXString& text)
{
    // "NEAREST" needs no row, since the fallback is its code. The result therefore cannot tell it
    // from a misspelt word.
    return codeOfWord(text, {{"BILINEAR", 1}, {"CUBIC", 2}}, 0);
}

uint32_t pixelTypeFromNumber(uint16_t number, int32_t& pixelType)
{
    // Set before the range test, so a rejected number such as 11 still leaves a usable value: 3,
    // unsigned 8-bit.
    pixelType = 3;
    if (number > 10)
        return 1;
    pixelType = number;
    return 0;
}

// Several interpretations share one pixel type, so the way back is not exact: GRAY8 becomes 3,
// which interpretationFromEsriPixelType turns into UINT8, or into a colour for a three-band
// raster. Codes 0 to 2 are never produced.
uint32_t esriPixelTypeFromInterpretation(Interpretation interpretation, int32_t& pixelType)
{
    pixelType = 3;
    switch (interpretation) {
    case Interpretation::UINT8:
    case Interpretation::GRAY8:
    case Interpretation::RED8:
    case Interpretation::GREEN8:
    case Interpretation::BLUE8: pixelType = 3; return 0;
    case Interpretation::INT8: pixelType = 4; return 0;
    case Interpretation::UINT16:
    case Interpretation::GRAY16:
    case Interpretation::RED16:
    case Interpretation::GREEN16:
    case Interpretation::BLUE16: pixelType = 5; return 0;
    case Interpretation::INT16: pixelType = 6; return 0;
    case Interpretation::UINT32: pixelType = 7; return 0;
    case Interpretation::INT32: pixelType = 8; return 0;
    case Interpretation::REAL32: pixelType = 9; return 0;
    case Interpretation::REAL64: pixelType = 10; return 0;
    default: return 1;
    }
}

Interpretation interpretationFromEsriPixelType(int32_t pixelType, int32_t bandCount, int32_t band)
{
    // The band count matters just for types 0 to 3 and 5. Type 5 with 3 bands and band 1 gives
    // GREEN16; with 4 bands it gives UINT16.
    const bool colour = bandCount == 3;
    switch (pixelType) {
    case 0:
    case 1:
    case 2:
    case 3:
        return bandInterpretation(colour, band,
                                  {Interpretation::RED8, Interpretation::GREEN8, Interpretation::BLUE8},
                                  Interpretation::UINT8);
    case 4: return Interpretation::INT8;
    case 5:
        return bandInterpretation(colour, band,
                                  {Interpretation::RED16, Interpretation::GREEN16, Interpretation::BLUE16},
                                  Interpretation::UINT16);
    case 6: return Interpretation::INT16;
    case 7: return Interpretation::UINT32;
    case 8: return Interpretation::INT32;
    case 9: return Interpretation::REAL32;
    case 10: return Interpretation::REAL64;
    default: return Interpretation::NONE;
    }
}

// A factor to multiply by: 100 feet (code 3) are 100 * 0.3048 = 30.48 metres. A code outside the
// table gives 1.0, which leaves the value unscaled.
double unitToMetres(int32_t unit)
{
    return unit >= 0 && unit < static_cast<int32_t>(kUnits.size()) ? kUnits[unit].metres : 1.0;
}

uint32_t unitFromName(IORXLogFile* log, std::string name, uint32_t& unit)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 0x7F may have. The name is a copy, so the caller's text stays as it was.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // 0 is also the code of "unknown_units", which is a valid name here and succeeds. Just the
    // return value tells that from a failure.
    unit = 0;
    for (size_t i = 0; i < kUnits.size(); ++i) {
        if (name == kUnits[i].name) {
            unit = static_cast<uint32_t>(i);
            return 0;
        }
    }
    // The message carries the lower-cased name, and the logging call's result becomes the status.
    return logNumberedMessage(log, kORXError, kUnknownUnitName, name, "", "", "", "", "", "", "");
}

uint32_t unitFromAbbreviationText(const std::string& abbreviation)
{
    // A unit without an abbreviation is unknown, never the first unit that
    // has none.
    if (abbreviation.empty())
        return 0;
    for (size_t i = 0; i < kUnits.size(); ++i)
        if (abbreviation == kUnits[i].abbreviation)
            return static_cast<uint32_t>(i);
    return 0;
}

uint32_t unitFromAbbreviation(const com::Ptr<IUnknown>& unit)
{
    // No object and an object that is no unit both end as a null pointer here.
    const com::Ptr<IUnit> named(unit);
    if (!named)
        return 0;
    com::Bstr abbreviation;
    if (FAILED(named->get_Abbreviation(abbreviation.out())))
        return 0;  // a unit that cannot say is no unit of the table
    std::string text;
    // Each UTF-16 unit outside ASCII becomes '?', which no abbreviation in the table contains, so
    // such a text cannot match by accident.
    for (char16_t c : abbreviation.view())
        text += c < 0x80 ? static_cast<char>(c) : '?';
    return unitFromAbbreviationText(text);
}

bool mosaicMethodFromName(const std::string& name, uint32_t& code)
{
    const uint32_t* found = lookupName(mosaicMethods(), name);
    code = found ? *found : 0;
    return found != nullptr;
}

bool mosaicOperatorFromName(const std::string& name, uint32_t& code)
{
    const uint32_t* found = lookupName(mosaicOperators(), name);
    // The fallback is 1, "First", because 0 is no operator code in the table.
    code = found ? *found : 1;
    return found != nullptr;
}

std::string mosaicMethodName(uint32_t code)
{
    return nameOfCode(mosaicMethods(), code);
}

std::string mosaicOperatorName(uint32_t code)
{
    return nameOfCode(mosaicOperators(), code);
}

std::vector<std::string> mosaicMethodNames()
{
    return namesOf(mosaicMethods());
}

std::vector<std::string> mosaicOperatorNames()
{
    return namesOf(mosaicOperators());
}

// The codes have gaps: 8, 10 and 12, for example, give an empty string.
std::string geometryTypeName(int32_t code)
{
    switch (code) {
    case 0: return "esriGeometryNull";
    case 1: return "esriGeometryPoint";
    case 2: return "esriGeometryMultipoint";
    case 3: return "esriGeometryPolyline";
    case 4: return "esriGeometryPolygon";
    case 5: return "esriGeometryEnvelope";
    case 6: return "esriGeometryPath";
    case 7: return "esriGeometryAny";
    case 9: return "esriGeometryMultiPatch";
    case 11: return "esriGeometryRing";
    case 13: return "esriGeometryLine";
    case 14: return "esriGeometryCircularArc";
    case 15: return "esriGeometryBezier3Curve";
    case 16: return "esriGeometryEllipticArc";
    case 17: return "esriGeometryBag";
    case 18: return "esriGeometryTriangleStrip";
    case 19: return "esriGeometryTriangleFan";
    case 20: return "esriGeometryRay";
    case 21: return "esriGeometrySphere";
    case 22: return "esriGeometryTriangles";
    default: return std::string();
    }
}

bool horizontalAlignmentName(int32_t alignment, std::string& name)
{
    static constexpr std::array<const char*, 4> kNames{"left", "center", "right", "full"};
    return nameAt(kNames, alignment, name);
}

bool verticalAlignmentName(int32_t alignment, std::string& name)
{
    static constexpr std::array<const char*, 4> kNames{"top", "center", "baseline", "bottom"};
    return nameAt(kNames, alignment, name);
}
