// Format type names and codes, their workspace and dataset categories, the
// dataset kind codes of type keywords, and the names of the database systems
// behind enterprise geodatabases.  Pure lookups: no state, no messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class IORXString;

// Format type codes; 0 means no format type.
using GeodbFormatType = int32_t;
enum : GeodbFormatType {
    kFormatNone = 0,
    kFormatMdb = 1,
    kFormatSde = 2,
    kFormatFile = 3,
    kFormatSdeRasterDataset = 4,
    kFormatFileRasterDataset = 5,
    kFormatSdeRasterCatalog = 6,
    kFormatFileRasterCatalog = 7,
    kFormatSdeMosaicDataset = 8,
    kFormatFileMosaicDataset = 9,
    kFormatKnowledgeGraph = 10,
    kFormatMobileGeodatabase = 11,
};

// Workspace categories.
// The product word of messages about a format.
inline const char* formatWordOf(GeodbFormatType type)
{
    if (type == kFormatKnowledgeGraph)
        return "Esri Knowledge";
    if (type == kFormatMobileGeodatabase)
        return "Esri Mobile Geodatabase";
    return "Esri Geodatabase";
}

enum WorkspaceCategory : int32_t {
    kWorkspaceNone = 0,
    kWorkspacePersonal = 1,
    kWorkspaceEnterprise = 2,
    kWorkspaceFile = 3,
    kWorkspaceKnowledgeGraph = 4,
    kWorkspaceMobile = 5,
};

// Dataset categories.
enum DatasetCategory : int32_t {
    kDatasetNone = 0,
    kDatasetRaster = 1,
    kDatasetRasterCatalog = 2,
    kDatasetMosaic = 3,
    kDatasetVector = 4,
};

// Dataset kind codes; they select the dataset and feature classes.
enum GeodbKind : uint32_t {
    kKindPoint = 1,
    kKindMultipoint = 2,
    kKindPolyline = 3,
    kKindArc = 4,
    kKindPolygon = 5,
    kKindEllipse = 6,
    kKindAnnotation = 7,
    kKindProAnnotation = 8,
    kKindDimension = 9,
    kKindTable = 10,
    kKindSimpleJunction = 11,
    kKindSimpleEdge = 12,
    kKindComplexEdge = 13,
    kKindMetadata = 14,
    kKindMultipatch = 15,
    kKindInvalid = 16,
    kKindRelationship = 17,
    kKindAttributedRelationship = 18,
    kKindRaster = 19,
    kKindRasterCatalog = 20,
    kKindMosaicDataset = 21,
    kKindGraphEntity = 22,
    kKindGraphRelationship = 23,
};

// Plain tables and the simple feature classes (points, multipoints, lines,
// areas): a row of theirs is its field values and one whole shape, with no
// parts, elements or network links kept beside it.
bool isSimpleKind(int32_t kind);

// The Esri geometry type a feature class of the kind holds; esriGeometryNull
// for a kind without geometry.  Annotation and Pro annotation classes store
// polygons, yet a reader takes their type from each shape: the caller names
// the type it takes for them.
int32_t geometryTypeOfKind(int32_t kind, int32_t annotationType);

// Format type names.
namespace kw {
inline constexpr const char* GEODATABASE_MDB = "GEODATABASE_MDB";
inline constexpr const char* GEODATABASE_SDE = "GEODATABASE_SDE";
inline constexpr const char* GEODATABASE_FILE = "GEODATABASE_FILE";
inline constexpr const char* GEODATABASE_SDE_RASTER_DATASET = "GEODATABASE_SDE_RASTER_DATASET";
inline constexpr const char* GEODATABASE_FILE_RASTER_DATASET = "GEODATABASE_FILE_RASTER_DATASET";
inline constexpr const char* GEODATABASE_SDE_RASTER_CATALOG = "GEODATABASE_SDE_RASTER_CATALOG";
inline constexpr const char* GEODATABASE_FILE_RASTER_CATALOG = "GEODATABASE_FILE_RASTER_CATALOG";
inline constexpr const char* GEODATABASE_SDE_MOSAIC_DATASET = "GEODATABASE_SDE_MOSAIC_DATASET";
inline constexpr const char* GEODATABASE_FILE_MOSAIC_DATASET = "GEODATABASE_FILE_MOSAIC_DATASET";
inline constexpr const char* ESRI_KNOWLEDGE_GRAPH = "ESRI_KNOWLEDGE_GRAPH";
inline constexpr const char* ESRI_MOBILE_GEODATABASE = "ESRI_MOBILE_GEODATABASE";
}  // namespace kw

// The name of codes 1 to 11; "GEODATABASE" for any other code.
std::string formatTypeName(int32_t code);
// The code whose name equals the text exactly; 0 when none does.
GeodbFormatType formatTypeFromName(std::string_view name);
// The product name messages give a format: "Esri Knowledge", "Esri Mobile
// Geodatabase", else "Esri Geodatabase".
const char* productDisplayName(GeodbFormatType code);
const char* productDisplayName(std::string_view formatTypeName);
WorkspaceCategory workspaceCategory(GeodbFormatType code);
DatasetCategory datasetCategory(GeodbFormatType code);

// Dataset kind of a type keyword (compared without regard to case); the
// format type name decides only whether geodb_raster is a mosaic dataset.
[[nodiscard]] uint32_t geodbTypeCode(std::string keyword, const std::string& formatTypeName);
bool isSpatialGeodbType(uint32_t kind);

// Names of the database systems, in the plug-in's own numbering.
// The plug-in's DBMS kinds whose table names carry the database in front.
inline constexpr uint32_t kDbmsSqlServer = 2;
inline constexpr uint32_t kDbmsDb2 = 4;
inline constexpr uint32_t kDbmsPostgreSql = 5;

void dbmsName(uint32_t dbmsKind, IORXString& name);
const char* dbmsNameText(uint32_t dbmsKind);
// From the database system code the geodatabase engine reports.
void toDbmsKind(int32_t engineCode, uint32_t& dbmsKind);
