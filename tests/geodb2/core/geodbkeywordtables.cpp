// Raster, unit, mosaic, geometry-type and alignment keyword tables.
#include "core/geodbkeywordtables.h"

#include "core/orxobsoletestringimp.h"
#include "enginetesting.h"

#include "arcobjects/spatialreference.h"
#include "com/fault.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hosttest.h"

#include <gtest/gtest.h>

namespace {

using I = ORX_Interpretation;

TEST(KeywordTables, Compression)
{
    struct Case {
        int32_t code;
        const char* keyword;
    } cases[] = {
        {0, "geodb_raster_compression_type_none"},     {1, "geodb_raster_compression_type_LZ77"},
        {2, "geodb_raster_compression_type_jpeg"},     {3, "geodb_raster_compression_type_unknown"},
        {4, "geodb_raster_compression_type_jpeg2000"}, {5, "geodb_raster_compression_type_pack_bits"},
        {6, "geodb_raster_compression_type_LZW"},      {-1, "geodb_raster_compression_type_unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rasterCompressionKeyword(c.code), c.keyword) << c.code;
    struct Text {
        const char* text;
        int32_t code;
    } texts[] = {{"NONE", 0},  {"LZ77", 1}, {"JPEG", 2},   {"JPEG2000", 4},
                 {"jpeg", -1}, {"LZW", -1}, {"JPEG ", -1}, {"", -1}};
    for (const Text& t : texts)
        EXPECT_EQ(rasterCompressionFromText(ORXObsoleteStringImp(t.text)), t.code) << t.text;
}

TEST(KeywordTables, PyramidResampling)
{
    EXPECT_EQ(pyramidResampleKeyword(0), "geodb_raster_pyramid_resample_type_nearest");
    EXPECT_EQ(pyramidResampleKeyword(1), "geodb_raster_pyramid_resample_type_bilinear");
    EXPECT_EQ(pyramidResampleKeyword(2), "geodb_raster_pyramid_resample_type_cubic");
    EXPECT_EQ(pyramidResampleKeyword(7), "geodb_raster_pyramid_resample_type_nearest");
    struct Text {
        const char* text;
        int32_t code;
    } texts[] = {{"NEAREST", 0}, {"Nearest", 0}, {"BILINEAR", 1}, {"CUBIC", 2}, {"cubic", 0}, {"", 0}};
    for (const Text& t : texts)
        EXPECT_EQ(pyramidResampleFromText(ORXObsoleteStringImp(t.text)), t.code) << t.text;
}

TEST(KeywordTables, PixelTypes)
{
    for (uint16_t n = 0; n <= 10; ++n) {
        int32_t type = -1;
        EXPECT_EQ(pixelTypeFromNumber(n, type), 0u);
        EXPECT_EQ(type, n);
    }
    int32_t type = -1;
    EXPECT_EQ(pixelTypeFromNumber(11, type), 1u);
    EXPECT_EQ(type, 3);

    struct Case {
        I interpretation;
        uint32_t status;
        int32_t type;
    } cases[] = {
        {I::UINT8, 0, 3}, {I::GRAY8, 0, 3},  {I::RED8, 0, 3},    {I::GREEN8, 0, 3}, {I::BLUE8, 0, 3},
        {I::INT8, 0, 4},  {I::UINT16, 0, 5}, {I::GRAY16, 0, 5},  {I::RED16, 0, 5},  {I::BLUE16, 0, 5},
        {I::INT16, 0, 6}, {I::UINT32, 0, 7}, {I::INT32, 0, 8},   {I::REAL32, 0, 9}, {I::REAL64, 0, 10},
        {I::RGB24, 1, 3}, {I::RGBA32, 1, 3}, {I::RGB48, 1, 3},   {I::RGBA64, 1, 3}, {I::UINT64, 1, 3},
        {I::INT64, 1, 3}, {I::ALPHA8, 1, 3}, {I::ALPHA16, 1, 3}, {I::STRING, 1, 3}, {I::NONE, 1, 3},
    };
    for (const Case& c : cases) {
        int32_t pixel = -1;
        EXPECT_EQ(esriPixelTypeFromInterpretation(c.interpretation, pixel), c.status)
            << static_cast<int>(c.interpretation);
        EXPECT_EQ(pixel, c.type) << static_cast<int>(c.interpretation);
    }
}

TEST(KeywordTables, InterpretationsOfBands)
{
    struct Case {
        int32_t pixelType, bands, band;
        I interpretation;
    } cases[] = {
        {1, 1, 0, I::UINT8},  {3, 1, 0, I::UINT8},  {3, 3, 0, I::RED8},    {3, 3, 1, I::GREEN8},
        {3, 3, 2, I::BLUE8},  {3, 4, 2, I::UINT8},  {5, 3, 2, I::BLUE16},  {5, 3, 0, I::RED16},
        {5, 4, 0, I::UINT16}, {6, 3, 0, I::INT16},  {4, 1, 0, I::INT8},    {7, 1, 0, I::UINT32},
        {8, 1, 0, I::INT32},  {9, 1, 0, I::REAL32}, {10, 3, 1, I::REAL64}, {11, 1, 0, I::NONE},
        {-1, 1, 0, I::NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(interpretationFromEsriPixelType(c.pixelType, c.bands, c.band), c.interpretation)
            << c.pixelType << " " << c.bands << " " << c.band;
}

TEST(KeywordTables, Units)
{
    EXPECT_DOUBLE_EQ(unitToMetres(5), 1609.347);
    EXPECT_DOUBLE_EQ(unitToMetres(2), 0.0254 / 72);
    EXPECT_DOUBLE_EQ(unitToMetres(3), 0.3048);
    for (int32_t unit : {0, 9, 11, 99, -1})
        EXPECT_DOUBLE_EQ(unitToMetres(unit), 1.0) << unit;

    struct Case {
        const char* name;
        uint32_t unit;
    } cases[] = {{"feet", 3},           {"Feet", 3},          {"METERS", 9},
                 {"nautical_miles", 6}, {"unknown_units", 0}, {"decimeters", 12}};
    for (const Case& c : cases) {
        uint32_t unit = 99;
        EXPECT_EQ(unitFromName(nullptr, c.name, unit), 0u);
        EXPECT_EQ(unit, c.unit) << c.name;
    }
    orxhost::HostLogFile log;
    uint32_t unit = 99;
    EXPECT_EQ(unitFromName(&log, "Foot", unit), 901906u);
    EXPECT_EQ(unit, 0u);
    EXPECT_TRUE(orxhost::test::logged(log, 901906, kORXError, {"foot"}));

    EXPECT_EQ(unitFromAbbreviationText("mi"), 5u);
    EXPECT_EQ(unitFromAbbreviationText("ft"), 3u);
    EXPECT_EQ(unitFromAbbreviationText("M"), 0u);
    EXPECT_EQ(unitFromAbbreviationText("nmi"), 6u);
    EXPECT_EQ(unitFromAbbreviationText(""), 0u);  // no abbreviation is no unit
}

// The linear unit of a projected system whose unit has this name.
com::Ptr<IUnknown> unitNamed(const std::string& name, double metres)
{
    const std::string wkt =
        "PROJCS[\"Grid\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
        "6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
        "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],"
        "PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",9.0],"
        "PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"" +
        name + "\"," + std::to_string(metres) + "]]";
    auto system = enginetest::create<IESRISpatialReferenceGEN>(CLSID_ProjectedCoordinateSystem);
    LONG read = 0;
    EXPECT_EQ(system->ImportFromESRISpatialReference(com::Bstr(enginetest::u16(wkt)).get(), &read), S_OK);
    com::Ptr<ILinearUnit> unit;
    EXPECT_EQ(com::Ptr<IProjectedCoordinateSystem>(system)->get_CoordinateUnit(&unit), S_OK);
    return com::Ptr<IUnknown>(unit);
}

TEST(KeywordTables, UnitsFromTheAbbreviationsOfUnitObjects)
{
    struct Case {
        const char* name;
        double metres;
        uint32_t unit;
    } cases[] = {
        {"Meter", 1.0, 9},
        {"Foot", 0.3048, 3},
        {"Kilometer", 1000.0, 10},
        {"Inch", 0.0254, 1},
        {"Statute_Mile", 1609.347, 5},
        // Abbreviations the table does not hold, and a unit without one.
        {"Foot_US", 0.3048006096012192, 0},
        {"Nautical_Mile", 1852.0, 0},
        {"Chain", 20.1168, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unitFromAbbreviation(unitNamed(c.name, c.metres)), c.unit) << c.name;
    EXPECT_EQ(unitFromAbbreviation(nullptr), 0u);
    // An object that is no unit, and a unit that cannot tell its abbreviation.
    EXPECT_EQ(unitFromAbbreviation(
                  com::Ptr<IUnknown>(enginetest::create<ISpatialReference>(CLSID_ProjectedCoordinateSystem))),
              0u);
    com::Ptr<IUnknown> feet = unitNamed("Foot", 0.3048);
    com::faults().arm("IUnit::get_Abbreviation", E_FAIL, u"no abbreviation");
    EXPECT_EQ(unitFromAbbreviation(feet), 0u);
    EXPECT_EQ(unitFromAbbreviation(feet), 3u);
}

TEST(KeywordTables, MosaicMethodsAndOperators)
{
    EXPECT_EQ(mosaicMethodNames(), (std::vector<std::string>{"None", "Closest to Center", "By Attribute",
                                                             "North-west", "Seamline", "Lock Raster"}));
    EXPECT_EQ(mosaicOperatorNames(),
              (std::vector<std::string>{"Mean", "Sum", "Last", "Blend", "Min", "First", "Max"}));

    struct Case {
        const char* name;
        bool found;
        uint32_t code;
    } methods[] = {{"None", true, 0},         {"Closest to Center", true, 1},
                   {"By Attribute", true, 4}, {"Lock Raster", true, 5},
                   {"North-west", true, 6},   {"Seamline", true, 7},
                   {"seamline", true, 7},     {"CLOSEST TO CENTER", true, 1},
                   {"Center", false, 0},      {"", false, 0}};
    for (const Case& c : methods) {
        uint32_t code = 99;
        EXPECT_EQ(mosaicMethodFromName(c.name, code), c.found) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
    Case operators[] = {{"First", true, 1}, {"Last", true, 2}, {"Min", true, 3},
                        {"Max", true, 4},   {"Mean", true, 5}, {"Blend", true, 6},
                        {"Sum", true, 7},   {"sum", true, 7},  {"Median", false, 1}};
    for (const Case& c : operators) {
        uint32_t code = 99;
        EXPECT_EQ(mosaicOperatorFromName(c.name, code), c.found) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
    EXPECT_EQ(mosaicMethodName(6), "North-west");
    EXPECT_EQ(mosaicMethodName(2), "");
    EXPECT_EQ(mosaicOperatorName(6), "Blend");
    EXPECT_EQ(mosaicOperatorName(0), "");
}

TEST(KeywordTables, GeometryTypesAndAlignments)
{
    EXPECT_EQ(geometryTypeName(0), "esriGeometryNull");
    EXPECT_EQ(geometryTypeName(9), "esriGeometryMultiPatch");
    EXPECT_EQ(geometryTypeName(22), "esriGeometryTriangles");
    for (int32_t code : {8, 10, 12, 23, -1})
        EXPECT_EQ(geometryTypeName(code), "") << code;

    std::string name = "kept";
    EXPECT_TRUE(horizontalAlignmentName(3, name));
    EXPECT_EQ(name, "full");
    EXPECT_FALSE(horizontalAlignmentName(4, name));
    EXPECT_EQ(name, "full");
    EXPECT_TRUE(verticalAlignmentName(2, name));
    EXPECT_EQ(name, "baseline");
    EXPECT_FALSE(verticalAlignmentName(-1, name));
    EXPECT_EQ(name, "baseline");
}

}  // namespace
