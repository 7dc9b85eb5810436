// Format type names, categories, kind codes of type keywords and database
// system names.
#include "core/geodbformattypes.h"

#include "core/orxobsoletestringimp.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatTypes, NamesCodesAndCategories)
{
    struct Row {
        GeodbFormatType code;
        const char* name;
        WorkspaceCategory workspace;
        DatasetCategory dataset;
    } rows[] = {
        {1, "GEODATABASE_MDB", kWorkspacePersonal, kDatasetVector},
        {2, "GEODATABASE_SDE", kWorkspaceEnterprise, kDatasetVector},
        {3, "GEODATABASE_FILE", kWorkspaceFile, kDatasetVector},
        {4, "GEODATABASE_SDE_RASTER_DATASET", kWorkspaceEnterprise, kDatasetRaster},
        {5, "GEODATABASE_FILE_RASTER_DATASET", kWorkspaceFile, kDatasetRaster},
        {6, "GEODATABASE_SDE_RASTER_CATALOG", kWorkspaceEnterprise, kDatasetRasterCatalog},
        {7, "GEODATABASE_FILE_RASTER_CATALOG", kWorkspaceFile, kDatasetRasterCatalog},
        {8, "GEODATABASE_SDE_MOSAIC_DATASET", kWorkspaceEnterprise, kDatasetMosaic},
        {9, "GEODATABASE_FILE_MOSAIC_DATASET", kWorkspaceFile, kDatasetMosaic},
        {10, "ESRI_KNOWLEDGE_GRAPH", kWorkspaceKnowledgeGraph, kDatasetVector},
        {11, "ESRI_MOBILE_GEODATABASE", kWorkspaceMobile, kDatasetVector},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(formatTypeName(row.code), row.name);
        EXPECT_EQ(formatTypeFromName(row.name), row.code);
        EXPECT_EQ(workspaceCategory(row.code), row.workspace) << row.name;
        EXPECT_EQ(datasetCategory(row.code), row.dataset) << row.name;
    }
}

TEST(FormatTypes, CodesOutsideTheTable)
{
    for (GeodbFormatType code : {0, 12, -1, 1000}) {
        EXPECT_EQ(formatTypeName(code), "GEODATABASE");
        EXPECT_EQ(workspaceCategory(code), kWorkspaceNone);
        EXPECT_EQ(datasetCategory(code), kDatasetNone);
    }
    // Names are compared exactly: no case folding, no trimming.
    for (const char* name : {"geodatabase_file", "GEODATABASE_FILE ", "", "GEODATABASE", "GEODATABASE_FIL"})
        EXPECT_EQ(formatTypeFromName(name), kFormatNone) << '"' << name << '"';
}

TEST(FormatTypes, KindOfTypeKeyword)
{
    const std::string file = "GEODATABASE_FILE";
    struct Row {
        const char* keyword;
        uint32_t kind;
    } rows[] = {
        {"geodb_point", 1},
        {"GEODB_POINT", 1},
        {"GeoDb_PoInT", 1},
        {"geodb_simple_junction", 11},
        {"geodb_multipoint", 2},
        {"geodb_line", 3},
        {"geodb_polyline", 3},
        {"geodb_arc", 3},
        {"geodb_simple_edge", 12},
        {"geodb_complex_edge", 13},
        {"geodb_polygon", 5},
        {"geodb_ellipse", 5},
        {"geodb_annotation", 7},
        {"geodb_pro_annotation", 8},
        {"geodb_dimension", 9},
        {"geodb_table", 10},
        {"geodb_metadata", 14},
        {"geodb_multipatch", 15},
        {"geodb_relationship", 17},
        {"geodb_attributed_relationship", 18},
        {"geodb_raster", 19},
        {"kg_entity", 22},
        {"KG_RELATIONSHIP", 23},
        {"geodb_invalid", 16},
        {"", 16},
        {"geodb_point ", 16},
        {"geodb_poin", 16},
    };
    for (const Row& row : rows)
        EXPECT_EQ(geodbTypeCode(row.keyword, file), row.kind) << row.keyword;
}

TEST(FormatTypes, RasterKeywordOfMosaicFormats)
{
    EXPECT_EQ(geodbTypeCode("geodb_raster", "GEODATABASE_SDE_MOSAIC_DATASET"), 21u);
    EXPECT_EQ(geodbTypeCode("GEODB_RASTER", "GEODATABASE_FILE_MOSAIC_DATASET"), 21u);
    EXPECT_EQ(geodbTypeCode("geodb_raster", "geodatabase_sde_mosaic_dataset"), 19u);
    EXPECT_EQ(geodbTypeCode("geodb_raster", "GEODATABASE_SDE_RASTER_DATASET"), 19u);
    EXPECT_EQ(geodbTypeCode("geodb_point", "GEODATABASE_SDE_MOSAIC_DATASET"), 1u);
}

TEST(FormatTypes, SpatialKinds)
{
    for (uint32_t kind : {1u, 2u, 3u, 5u, 7u, 8u, 9u, 11u, 12u, 13u, 15u})
        EXPECT_TRUE(isSpatialGeodbType(kind)) << kind;
    for (uint32_t kind : {0u, 4u, 6u, 10u, 14u, 16u, 17u, 19u, 20u, 21u, 22u, 23u, 0xFFFFFFFFu})
        EXPECT_FALSE(isSpatialGeodbType(kind)) << kind;
}

TEST(FormatTypes, DatabaseSystems)
{
    struct Row {
        int32_t engineCode;
        uint32_t kind;
        const char* name;
    } rows[] = {
        {1, 1, "Oracle"},     {2, 3, "Informix"},   {3, 2, "SQL Server"}, {4, 4, "DB2"},
        {5, 5, "PostgreSQL"}, {6, 6, "Netezza"},    {7, 7, "Teradata"},   {8, 8, "SQLite"},
        {9, 9, "Hana"},       {10, 10, "Altibase"}, {11, 11, "Dameng"},   {0, 0, "unknown"},
        {12, 0, "unknown"},   {-1, 0, "unknown"},
    };
    for (const Row& row : rows) {
        uint32_t kind = 99;
        toDbmsKind(row.engineCode, kind);
        EXPECT_EQ(kind, row.kind) << row.engineCode;
        EXPECT_STREQ(dbmsNameText(kind), row.name);
    }
    EXPECT_STREQ(dbmsNameText(12), "unknown");
    ORXObsoleteStringImp name("previous");
    dbmsName(2, name);
    EXPECT_EQ(name.str(), "SQL Server");
    dbmsName(0, name);
    EXPECT_EQ(name.str(), "unknown");
}

}  // namespace
