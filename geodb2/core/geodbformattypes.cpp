/*
 * Constant tables answer questions about formats, dataset kinds and database systems, and small
 * switches sort the kinds by geometry. Format and database codes start at 1 and serve as table
 * positions, so a lookup by code checks the range, subtracts 1 and falls back to a neutral answer
 * outside it. The way back is a linear search, where position plus 1 is the code. geodbTypeCode
 * turns a type keyword into a kind, which isSpatialGeodbType, isSimpleKind and geometryTypeOfKind
 * then classify. No state is kept, so calls may come in any order.
 */
#include "core/geodbformattypes.h"

#include "core/geodbtypekeywords.h"
#include "arcobjects/geometryenums.h"
#include "orx/iorxstring.h"

#include <array>

namespace {

// A row does not hold its code: its place in kFormats is the code, so rows must keep the order of
// the format enum.
struct FormatRow {
    const char* name;
    WorkspaceCategory workspace;
    DatasetCategory dataset;
};

// Indexed by format type code - 1.
constexpr std::array<FormatRow, 11> kFormats{{
    {kw::GEODATABASE_MDB, kWorkspacePersonal, kDatasetVector},
    {kw::GEODATABASE_SDE, kWorkspaceEnterprise, kDatasetVector},
    {kw::GEODATABASE_FILE, kWorkspaceFile, kDatasetVector},
    {kw::GEODATABASE_SDE_RASTER_DATASET, kWorkspaceEnterprise, kDatasetRaster},
    {kw::GEODATABASE_FILE_RASTER_DATASET, kWorkspaceFile, kDatasetRaster},
    {kw::GEODATABASE_SDE_RASTER_CATALOG, kWorkspaceEnterprise, kDatasetRasterCatalog},
    {kw::GEODATABASE_FILE_RASTER_CATALOG, kWorkspaceFile, kDatasetRasterCatalog},
    {kw::GEODATABASE_SDE_MOSAIC_DATASET, kWorkspaceEnterprise, kDatasetMosaic},
    {kw::GEODATABASE_FILE_MOSAIC_DATASET, kWorkspaceFile, kDatasetMosaic},
    {kw::ESRI_KNOWLEDGE_GRAPH, kWorkspaceKnowledgeGraph, kDatasetVector},
    {kw::ESRI_MOBILE_GEODATABASE, kWorkspaceMobile, kDatasetVector},
}};

// Null for 0, negative codes and codes above 11; the callers supply their own default. Code 3
// gives kFormats[2], the file geodatabase.
const FormatRow* formatRow(GeodbFormatType code)
{
    return code >= 1 && code <= static_cast<GeodbFormatType>(kFormats.size()) ? &kFormats[code - 1] : nullptr;
}

// Several keywords may lead to one kind: line, polyline and arc give kKindPolyline, and ellipse
// gives kKindPolygon, so kKindArc and kKindEllipse do not come out of the table.
struct KeywordRow {
    const char* keyword;
    uint32_t kind;
};

// In the order the keywords are tried.
constexpr std::array<KeywordRow, 21> kTypeKeywords{{
    {kw::geodb_point, kKindPoint},
    {kw::geodb_simple_junction, kKindSimpleJunction},
    {kw::geodb_multipoint, kKindMultipoint},
    {kw::geodb_line, kKindPolyline},
    {kw::geodb_polyline, kKindPolyline},
    {kw::geodb_simple_edge, kKindSimpleEdge},
    {kw::geodb_complex_edge, kKindComplexEdge},
    {kw::geodb_arc, kKindPolyline},
    {kw::geodb_polygon, kKindPolygon},
    {kw::geodb_ellipse, kKindPolygon},
    {kw::geodb_annotation, kKindAnnotation},
    {kw::geodb_pro_annotation, kKindProAnnotation},
    {kw::geodb_dimension, kKindDimension},
    {kw::geodb_table, kKindTable},
    {kw::geodb_metadata, kKindMetadata},
    {kw::geodb_multipatch, kKindMultipatch},
    {kw::geodb_relationship, kKindRelationship},
    {kw::geodb_attributed_relationship, kKindAttributedRelationship},
    {kw::geodb_raster, kKindRaster},
    {kw::kg_entity, kKindGraphEntity},
    {kw::kg_relationship, kKindGraphRelationship},
}};

// Folds A to Z by hand, so the result does not depend on the C locale and other bytes must match
// exactly.
bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

// Keeps the engine's code beside the name because the numberings differ: engine code 3 is SQL
// Server, which sits in the second row and is therefore kind 2. kDbmsSqlServer, kDbmsDb2 and
// kDbmsPostgreSql depend on the row order.
struct DbmsRow {
    int32_t engineCode;
    const char* name;
};

// Indexed by the plug-in's DBMS kind - 1; SQL Server and Informix swap
// places against the engine's codes.
constexpr std::array<DbmsRow, 11> kDbms{{
    {1, "Oracle"},
    {3, "SQL Server"},
    {2, "Informix"},
    {4, "DB2"},
    {5, "PostgreSQL"},
    {6, "Netezza"},
    {7, "Teradata"},
    {8, "SQLite"},
    {9, "Hana"},
    {10, "Altibase"},
    {11, "Dameng"},
}};

}  // namespace

// The fallback is no name in the table, so formatTypeFromName turns it into kFormatNone rather
// than the code passed in here.
std::string formatTypeName(int32_t code)
{
    const FormatRow* row = formatRow(code);
    return row ? row->name : "GEODATABASE";
}

GeodbFormatType formatTypeFromName(std::string_view name)
{
    for (size_t i = 0; i < kFormats.size(); ++i)
        if (name == kFormats[i].name)
            return static_cast<GeodbFormatType>(i + 1);
    return kFormatNone;
}

// formatWordOf in the header gives the same words, so a change of wording has to be made in both.
const char* productDisplayName(GeodbFormatType code)
{
    if (code == kFormatKnowledgeGraph)
        return "Esri Knowledge";
    if (code == kFormatMobileGeodatabase)
        return "Esri Mobile Geodatabase";
    return "Esri Geodatabase";
}

// A name not in the table becomes kFormatNone and so gets "Esri Geodatabase".
const char* productDisplayName(std::string_view formatTypeName)
{
    return productDisplayName(formatTypeFromName(formatTypeName));
}

WorkspaceCategory workspaceCategory(GeodbFormatType code)
{
    const FormatRow* row = formatRow(code);
    return row ? row->workspace : kWorkspaceNone;
}

DatasetCategory datasetCategory(GeodbFormatType code)
{
    const FormatRow* row = formatRow(code);
    return row ? row->dataset : kDatasetNone;
}

uint32_t geodbTypeCode(std::string keyword, const std::string& formatTypeName)
{
    for (const KeywordRow& row : kTypeKeywords) {
        if (!equalsIgnoreAsciiCase(keyword, row.keyword))
            continue;
        // The raster keyword gives kKindMosaicDataset for the two mosaic formats and kKindRaster
        // for any other, raster catalogs included. The format name is compared with regard to
        // case, unlike the keyword.
        if (row.kind == kKindRaster && (formatTypeName == kw::GEODATABASE_FILE_MOSAIC_DATASET ||
                                        formatTypeName == kw::GEODATABASE_SDE_MOSAIC_DATASET))
            return kKindMosaicDataset;
        return row.kind;
    }
    return kKindInvalid;
}

bool isSpatialGeodbType(uint32_t kind)
{
    // Point, multipoint, polyline, polygon, annotation, Pro annotation,
    // dimension, the three network kinds and multipatch.
    constexpr uint32_t kSpatialKinds = 0xBBAE;
    // Bit n of the mask answers for kind n: bit 5 is set for polygons, bit 10 is clear for tables.
    // Bits 4 and 6 are clear too, so kKindArc and kKindEllipse answer false. The bound comes first
    // because a shift by 32 or more is undefined.
    return kind < 16 && ((kSpatialKinds >> kind) & 1u) != 0;
}

const char* dbmsNameText(uint32_t dbmsKind)
{
    return dbmsKind >= 1 && dbmsKind <= kDbms.size() ? kDbms[dbmsKind - 1].name : "unknown";
}

void dbmsName(uint32_t dbmsKind, IORXString& name)
{
    name.assign(dbmsNameText(dbmsKind));
}

// A code without a row leaves 0, which dbmsNameText shows as "unknown". The loop runs to the end,
// which is harmless while each engine code occurs once.
void toDbmsKind(int32_t engineCode, uint32_t& dbmsKind)
{
    dbmsKind = 0;
    for (size_t i = 0; i < kDbms.size(); ++i)
        if (kDbms[i].engineCode == engineCode)
            dbmsKind = static_cast<uint32_t>(i + 1);
}

bool isSimpleKind(int32_t kind)
{
    switch (kind) {
    case kKindTable:
    case kKindPoint:
    case kKindMultipoint:
    case kKindPolyline:
    case kKindPolygon: return true;
    default: return false;
    }
}

// `annotationType` is returned unchecked for the two annotation kinds and ignored for the others.
// Dimensions count as polygons and both edge kinds as polylines; tables, relationships and rasters
// fall through to esriGeometryNull.
int32_t geometryTypeOfKind(int32_t kind, int32_t annotationType)
{
    switch (kind) {
    case kKindPoint:
    case kKindSimpleJunction: return esriGeometryPoint;
    case kKindMultipoint: return esriGeometryMultipoint;
    case kKindPolyline:
    case kKindSimpleEdge:
    case kKindComplexEdge: return esriGeometryPolyline;
    case kKindPolygon:
    case kKindDimension: return esriGeometryPolygon;
    case kKindAnnotation:
    case kKindProAnnotation: return annotationType;
    case kKindMultipatch: return esriGeometryMultiPatch;
    default: return esriGeometryNull;
    }
}
