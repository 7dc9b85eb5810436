// Filling and maintaining a mosaic dataset: crawlers that find the rasters
// of an input (files of a folder, one raster dataset, the rows of a raster
// catalog), the parameters of the add, selection, cell size, boundary and
// overview operations, and the operations themselves.
#pragma once

#include "arcobjects/mosaic.h"
#include "arcobjects/queryfilter.h"
#include "arcobjects/raster.h"
#include "arcobjects/row.h"
#include "arcobjects/table.h"

// What every crawler has: the rasters it found and the name filter ("*" as
// a wildcard at either end).
struct IDataSourceCrawler : IUnknown {
    static constexpr IID iid = com::makeGuid("A1631439-6F80-4AC3-B559-0D1836F6B13A");
    virtual HRESULT get_DataSource(BSTR* source) = 0;
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Recurse(VARIANT_BOOL* recurse) = 0;
    virtual HRESULT put_Recurse(VARIANT_BOOL recurse) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT get_Filter(BSTR* filter) = 0;
    virtual HRESULT put_Filter(BSTR filter) = 0;
};

// Finds raster files: the path names a file or a folder; with Recurse the
// folder's subfolders are walked too.
struct IFileCrawler : IUnknown {
    static constexpr IID iid = com::makeGuid("F8C71017-2A6C-4156-A443-1C33791CCC0A");
    virtual HRESULT put_Path(BSTR path) = 0;
    virtual HRESULT get_Path(BSTR* path) = 0;
    virtual HRESULT put_Recurse(VARIANT_BOOL recurse) = 0;
};

// Hands one raster dataset of a geodatabase to the add.
struct IRasterDatasetCrawler : IUnknown {
    static constexpr IID iid = com::makeGuid("31D3DCE2-6908-44A1-BEC5-0026EC05DF76");
    virtual HRESULT putref_RasterDataset(IRasterDataset* dataset) = 0;
};

// Hands the rasters of a raster catalog's rows to the add.
struct ITableCrawler : IUnknown {
    static constexpr IID iid = com::makeGuid("6E943337-D364-4B76-94CC-F7432305A851");
    virtual HRESULT get_Table(ITable** table) = 0;
    virtual HRESULT get_RasterFieldName(BSTR* name) = 0;
    virtual HRESULT put_RasterFieldName(BSTR name) = 0;
    virtual HRESULT get_WhereClause(BSTR* clause) = 0;
    virtual HRESULT put_WhereClause(BSTR clause) = 0;
    virtual HRESULT putref_Table(ITable* table) = 0;
};

// esriDuplicateItemsAction: what an add does with a raster the catalog
// holds already (same path).
inline constexpr LONG esriDuplicateItemsAllow = 1;
inline constexpr LONG esriDuplicateItemsExclude = 2;
inline constexpr LONG esriDuplicateItemsOverwrite = 3;

struct IAddRastersParameters : IUnknown {
    static constexpr IID iid = com::makeGuid("88062D66-B095-4616-BBBE-5931B1FE1C4D");
    virtual HRESULT putref_Crawler(IUnknown* crawler) = 0;
    virtual HRESULT get_Crawler(IUnknown** crawler) = 0;
    virtual HRESULT putref_RasterType(IUnknown* rasterType) = 0;
    virtual HRESULT get_RasterType(IUnknown** rasterType) = 0;
    virtual HRESULT put_DuplicateItemsAction(LONG action) = 0;
    virtual HRESULT get_DuplicateItemsAction(LONG* action) = 0;
};

// Which catalog items an operation works on.
struct ISelectionParameters : IUnknown {
    static constexpr IID iid = com::makeGuid("95627B93-1275-4714-94A7-A55DF27E70A2");
    virtual HRESULT get_QueryFilter(IQueryFilter** filter) = 0;
    // True: every item, whatever the filter says.
    virtual HRESULT put_SelectAll(VARIANT_BOOL all) = 0;
    virtual HRESULT putref_QueryFilter(IQueryFilter* filter) = 0;
};

// The cell size ranges are worked out from the items' own cell sizes.
struct ICalculateCellSizeRangesParameters : IUnknown {
    static constexpr IID iid = com::makeGuid("6B9CEB1D-7C5F-4DE3-A1A8-843851FA1904");
};

struct IBuildBoundaryParameters : IUnknown {
    static constexpr IID iid = com::makeGuid("B178F641-6536-4C94-9A99-20974850DB45");
    // False: the boundary is built again from every footprint.
    virtual HRESULT put_AppendToExistingBoundary(VARIANT_BOOL append) = 0;
};

// Overview definition: the general choices.
struct IOverviewDefinitionParameters : IUnknown {
    static constexpr IID iid = com::makeGuid("B22217BA-EF57-4F30-B2D4-337A1505A286");
    virtual HRESULT get_ForceOverviewTiles(VARIANT_BOOL* force) = 0;
    virtual HRESULT put_ForceOverviewTiles(VARIANT_BOOL force) = 0;
    virtual HRESULT get_DefineMissingTiles(VARIANT_BOOL* define) = 0;
    virtual HRESULT get_OverviewsDefined(LONG* count) = 0;
    virtual HRESULT put_DefineMissingTiles(VARIANT_BOOL define) = 0;
};

// Overview definition: the tiling of the overviews.  0 leaves a setting to
// the mosaic dataset.
struct IOverviewTileParameters : IUnknown {
    static constexpr IID iid = com::makeGuid("5A70D2D7-2810-4A5B-8791-5DB54AEC9BCF");
    virtual HRESULT get_Extent(IUnknown** extent) = 0;
    virtual HRESULT putref_Extent(IUnknown* extent) = 0;
    // The levels the last definition with these parameters made.
    virtual HRESULT get_LevelCount(LONG* count) = 0;
    virtual HRESULT get_PixelSize(double* size) = 0;
    virtual HRESULT put_PixelSize(double size) = 0;
    virtual HRESULT get_TileColumns(LONG* columns) = 0;
    virtual HRESULT put_TileColumns(LONG columns) = 0;
    virtual HRESULT get_TileRows(LONG* rows) = 0;
    virtual HRESULT put_TileRows(LONG rows) = 0;
    virtual HRESULT get_Levels(LONG* levels) = 0;
    virtual HRESULT put_Levels(LONG levels) = 0;
    virtual HRESULT get_Factor(LONG* factor) = 0;
    virtual HRESULT put_Factor(LONG factor) = 0;
    // The ground size of one tile of the first level, once defined.
    virtual HRESULT get_TileWidth(double* width) = 0;
    virtual HRESULT get_TileHeight(double* height) = 0;
    virtual HRESULT get_Geometry(IUnknown** geometry) = 0;
    virtual HRESULT putref_Geometry(IUnknown* geometry) = 0;
};

// Overview definition: how the overviews are stored.
struct IOverviewImageParameters : IUnknown {
    static constexpr IID iid = com::makeGuid("DE785FA7-36FA-4B0E-A26C-E04EC264973A");
    virtual HRESULT get_StorageDef(IRasterStorageDef** storage) = 0;
    virtual HRESULT putref_StorageDef(IRasterStorageDef* storage) = 0;
    virtual HRESULT put_ResamplingType(LONG type) = 0;
};

struct IGenerateOverviewsParameters : IUnknown {
    static constexpr IID iid = com::makeGuid("76253922-1EDF-4E4D-9EC9-2FFADF75EBFB");
    virtual HRESULT put_GenerateMissingImages(VARIANT_BOOL generate) = 0;
    virtual HRESULT get_GenerateMissingImages(VARIANT_BOOL* generate) = 0;
    virtual HRESULT put_GenerateStaleImages(VARIANT_BOOL generate) = 0;
    virtual HRESULT get_GenerateStaleImages(VARIANT_BOOL* generate) = 0;
    virtual HRESULT put_GenerateFinishedImages(VARIANT_BOOL generate) = 0;
};

// The operations of a mosaic dataset, each with its parameters and an
// optional progress tracker.
struct IMosaicDatasetOperation : IUnknown {
    static constexpr IID iid = com::makeGuid("FF02CBC0-BC6E-4F16-8652-BED3F04CA23F");
    // S_FALSE when the crawler found nothing to add.
    virtual HRESULT AddRasters(IAddRastersParameters* parameters, IUnknown* trackCancel) = 0;
    virtual HRESULT UpdateItems(IUnknown* parameters, IUnknown* trackCancel) = 0;
    virtual HRESULT CalculateCellSizeRanges(IUnknown* parameters, IUnknown* trackCancel) = 0;
    virtual HRESULT BuildBoundary(IUnknown* parameters, IUnknown* trackCancel) = 0;
    virtual HRESULT DefineOverviews(IUnknown* parameters, IUnknown* trackCancel) = 0;
    virtual HRESULT GenerateOverviews(IUnknown* parameters, IUnknown* trackCancel) = 0;
    virtual HRESULT BuildFootprints(IUnknown* parameters, IUnknown* trackCancel) = 0;
    virtual HRESULT BuildSeamlines(IUnknown* parameters, IUnknown* trackCancel) = 0;
    virtual HRESULT ComputeStatistics(IUnknown* parameters, IUnknown* trackCancel) = 0;
    virtual HRESULT ColorBalance(IUnknown* parameters, IUnknown* trackCancel) = 0;
    virtual HRESULT SynchronizeItems(IUnknown* parameters, IUnknown* trackCancel) = 0;
    virtual HRESULT RemoveItems(IUnknown* parameters, IUnknown* trackCancel) = 0;
    virtual HRESULT MergeItems(IUnknown* parameters, IUnknown* trackCancel) = 0;
    virtual HRESULT SplitItems(IUnknown* parameters, IUnknown* trackCancel) = 0;
    virtual HRESULT ImportGeometry(IUnknown* parameters, IUnknown* trackCancel) = 0;
    virtual HRESULT ExportGeometry(IUnknown* parameters, IUnknown* trackCancel) = 0;
    // The area the overviews cover: the boundary, or the items' extent.
    virtual HRESULT get_OverviewGeometry(IUnknown** geometry) = 0;
    // The catalog items the selection's query filter picks, as a cursor
    // whose rows can be deleted.
    virtual HRESULT SelectCatalogItems(ISelectionParameters* parameters, IUnknown* trackCancel,
                                       ICursor** cursor) = 0;
};

// Operations on a mosaic dataset as a whole.
struct IMosaicDatasetDeletion : IUnknown {
    static constexpr IID iid = com::makeGuid("99ECF2DD-1B1F-4432-8C5B-192B5FF1DC5A");
    virtual HRESULT DeleteMosaicDataset(IUnknown* parameters, IUnknown* trackCancel) = 0;
};

struct IDeleteMosaicDatasetParameters : IUnknown {
    static constexpr IID iid = com::makeGuid("A2CB3F23-6154-4ED1-836D-131D64FBC764");
    virtual HRESULT put_DeleteOverviewImages(VARIANT_BOOL remove) = 0;
    virtual HRESULT get_DeleteOverviewImages(VARIANT_BOOL* remove) = 0;
    virtual HRESULT put_DeleteItemCache(VARIANT_BOOL remove) = 0;
};

inline constexpr CLSID CLSID_FileCrawler = com::makeGuid("1B13F960-8914-4440-A2D5-08B1B16C916D");
inline constexpr CLSID CLSID_RasterDatasetCrawler = com::makeGuid("6A5BB65A-9CF2-4AA4-9EB1-D7E8DE9A6DD6");
inline constexpr CLSID CLSID_TableCrawler = com::makeGuid("8B77C68D-71BA-4707-AA03-2FB6E4A2C52B");
inline constexpr CLSID CLSID_AddRastersParameters = com::makeGuid("50088AFF-736A-4448-B00A-18EB0C4971EA");
inline constexpr CLSID CLSID_SelectionParameters = com::makeGuid("BE17E20A-C88F-4871-891E-D15561818267");
inline constexpr CLSID CLSID_CalculateCellSizeRangesParameters =
    com::makeGuid("0B50D766-210D-4526-8919-C324BA171507");
inline constexpr CLSID CLSID_BuildBoundaryParameters = com::makeGuid("D54B5641-8ABD-4F43-ACF4-5278AFB1D79D");
inline constexpr CLSID CLSID_DefineOverviewsParameters =
    com::makeGuid("3C8017CE-5091-4B09-BA2E-62F15454589A");
inline constexpr CLSID CLSID_GenerateOverviewsParameters =
    com::makeGuid("34A5DCBE-B169-4A81-884D-DB98EA237F82");
inline constexpr CLSID CLSID_DeleteMosaicDatasetParameters =
    com::makeGuid("6651DD88-26F4-4816-A431-87F65F01901C");

COM_SMARTPTR_TYPEDEF(IDataSourceCrawler);
COM_SMARTPTR_TYPEDEF(IFileCrawler);
COM_SMARTPTR_TYPEDEF(IRasterDatasetCrawler);
COM_SMARTPTR_TYPEDEF(ITableCrawler);
COM_SMARTPTR_TYPEDEF(IAddRastersParameters);
COM_SMARTPTR_TYPEDEF(ISelectionParameters);
COM_SMARTPTR_TYPEDEF(ICalculateCellSizeRangesParameters);
COM_SMARTPTR_TYPEDEF(IBuildBoundaryParameters);
COM_SMARTPTR_TYPEDEF(IOverviewDefinitionParameters);
COM_SMARTPTR_TYPEDEF(IOverviewTileParameters);
COM_SMARTPTR_TYPEDEF(IOverviewImageParameters);
COM_SMARTPTR_TYPEDEF(IGenerateOverviewsParameters);
COM_SMARTPTR_TYPEDEF(IMosaicDatasetOperation);
COM_SMARTPTR_TYPEDEF(IMosaicDatasetDeletion);
COM_SMARTPTR_TYPEDEF(IDeleteMosaicDatasetParameters);
