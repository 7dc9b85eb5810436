// The crawlers that find what an add puts into a mosaic dataset, and the
// parameter objects of the mosaic dataset's operations.
#pragma once

#include "arcobjects/engine/rasterfile.h"
#include "arcobjects/mosaicoperations.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <optional>
#include <string>
#include <vector>

namespace aoengine {

class RasterType;

// One raster a crawler found: a file to read, or a geodatabase raster
// whose description is known already.
struct ItemSource {
    std::u16string name;
    std::u16string path;
    std::optional<RasterFileInfo> info;
};

// What the add asks of every crawler.
class Crawler {
public:
    virtual ~Crawler() = default;
    // The rasters of the crawler's input that the type takes.
    virtual HRESULT collect(const RasterType& type, std::vector<ItemSource>& sources) = 0;
};

// Whether a name matches a filter with "*" as a wildcard at either end
// (without regard to case; an empty filter or "*" matches every name).
bool matchesNameFilter(std::u16string_view name, std::u16string_view filter);

class FileCrawler : public com::Object<FileCrawler, IDataSourceCrawler, IFileCrawler, ISupportErrorInfo>,
                    public Crawler {
public:
    HRESULT get_DataSource(BSTR* source) override;
    HRESULT get_Count(LONG* count) override;
    HRESULT get_Recurse(VARIANT_BOOL* recurse) override;
    HRESULT put_Recurse(VARIANT_BOOL recurse) override;
    HRESULT Reset() override;
    HRESULT get_Filter(BSTR* filter) override;
    HRESULT put_Filter(BSTR filter) override;
    HRESULT put_Path(BSTR path) override;
    HRESULT get_Path(BSTR* path) override;

    HRESULT collect(const RasterType& type, std::vector<ItemSource>& sources) override;

private:
    std::u16string path_;
    std::u16string filter_ = u"*";
    bool recurse_ = false;
    LONG found_ = 0;
};

// The IDataSourceCrawler side of a crawler over one dataset or table: the
// source's name is the data source; there are no subfolders to walk and
// no file names to filter.
class SourceObjectCrawler : public IDataSourceCrawler {
public:
    HRESULT get_DataSource(BSTR* source) override;
    HRESULT get_Recurse(VARIANT_BOOL* recurse) override;
    HRESULT put_Recurse(VARIANT_BOOL recurse) override;
    HRESULT Reset() override;
    HRESULT get_Filter(BSTR* filter) override;
    HRESULT put_Filter(BSTR filter) override;

protected:
    ~SourceObjectCrawler() = default;
    // The dataset or table crawled (null before one is given).
    virtual IUnknown* sourceObject() const = 0;
    // "raster dataset", "table": what the refusals name.
    virtual std::string_view sourceKind() const = 0;
};

class RasterDatasetCrawler
    : public com::Object<RasterDatasetCrawler, IRasterDatasetCrawler, SourceObjectCrawler, ISupportErrorInfo>,
      public Crawler {
public:
    HRESULT putref_RasterDataset(IRasterDataset* dataset) override;
    HRESULT get_Count(LONG* count) override;

    HRESULT collect(const RasterType& type, std::vector<ItemSource>& sources) override;

private:
    IUnknown* sourceObject() const override { return dataset_.GetInterfacePtr(); }
    std::string_view sourceKind() const override { return "raster dataset"; }

    com::Ptr<IRasterDataset> dataset_;
};

// The rows of a table whose path field ("Path" unless set) names raster
// files: the catalog of another mosaic dataset, for one.
class TableCrawler : public com::Object<TableCrawler, ITableCrawler, SourceObjectCrawler, ISupportErrorInfo>,
                     public Crawler {
public:
    HRESULT get_Table(ITable** table) override;
    HRESULT get_RasterFieldName(BSTR* name) override;
    HRESULT put_RasterFieldName(BSTR name) override;
    HRESULT get_WhereClause(BSTR* clause) override;
    HRESULT put_WhereClause(BSTR clause) override;
    HRESULT putref_Table(ITable* table) override;
    HRESULT get_Count(LONG* count) override;

    HRESULT collect(const RasterType& type, std::vector<ItemSource>& sources) override;

private:
    IUnknown* sourceObject() const override { return table_.GetInterfacePtr(); }
    std::string_view sourceKind() const override { return "table"; }

    com::Ptr<ITable> table_;
    std::u16string field_ = u"Path";
    std::u16string where_;
};

class AddRastersParameters
    : public com::Object<AddRastersParameters, IAddRastersParameters, ISupportErrorInfo> {
public:
    HRESULT putref_Crawler(IUnknown* crawler) override;
    HRESULT get_Crawler(IUnknown** crawler) override;
    HRESULT putref_RasterType(IUnknown* rasterType) override;
    HRESULT get_RasterType(IUnknown** rasterType) override;
    HRESULT put_DuplicateItemsAction(LONG action) override;
    HRESULT get_DuplicateItemsAction(LONG* action) override;

private:
    com::Ptr<IUnknown> crawler_;
    com::Ptr<IUnknown> rasterType_;
    LONG duplicates_ = esriDuplicateItemsAllow;
};

class SelectionParameters : public com::Object<SelectionParameters, ISelectionParameters, ISupportErrorInfo> {
public:
    HRESULT get_QueryFilter(IQueryFilter** filter) override;
    HRESULT put_SelectAll(VARIANT_BOOL all) override;
    HRESULT putref_QueryFilter(IQueryFilter* filter) override;

    com::Ptr<IQueryFilter> filter;
    bool selectAll = false;
};

class CalculateCellSizeRangesParameters
    : public com::Object<CalculateCellSizeRangesParameters, ICalculateCellSizeRangesParameters> {};

class BuildBoundaryParameters : public com::Object<BuildBoundaryParameters, IBuildBoundaryParameters> {
public:
    HRESULT put_AppendToExistingBoundary(VARIANT_BOOL append) override;
    bool append = true;
};

// Overview tiling: 0 leaves the pixel size, tile size and factor to the
// mosaic dataset, -1 levels means as many as the extent needs.
class DefineOverviewsParameters : public com::Object<DefineOverviewsParameters, IOverviewDefinitionParameters,
                                                     IOverviewTileParameters, IOverviewImageParameters> {
public:
    HRESULT get_ForceOverviewTiles(VARIANT_BOOL* force) override;
    HRESULT put_ForceOverviewTiles(VARIANT_BOOL force) override;
    HRESULT get_DefineMissingTiles(VARIANT_BOOL* define) override;
    HRESULT get_OverviewsDefined(LONG* count) override;
    HRESULT put_DefineMissingTiles(VARIANT_BOOL define) override;
    HRESULT get_Extent(IUnknown** extent) override;
    HRESULT putref_Extent(IUnknown* extent) override;
    HRESULT get_LevelCount(LONG* count) override;
    HRESULT get_PixelSize(double* size) override;
    HRESULT put_PixelSize(double size) override;
    HRESULT get_TileColumns(LONG* columns) override;
    HRESULT put_TileColumns(LONG columns) override;
    HRESULT get_TileRows(LONG* rows) override;
    HRESULT put_TileRows(LONG rows) override;
    HRESULT get_Levels(LONG* levels) override;
    HRESULT put_Levels(LONG levels) override;
    HRESULT get_Factor(LONG* factor) override;
    HRESULT put_Factor(LONG factor) override;
    HRESULT get_TileWidth(double* width) override;
    HRESULT get_TileHeight(double* height) override;
    HRESULT get_Geometry(IUnknown** geometry) override;
    HRESULT putref_Geometry(IUnknown* geometry) override;
    HRESULT get_StorageDef(IRasterStorageDef** storage) override;
    HRESULT putref_StorageDef(IRasterStorageDef* storage) override;
    HRESULT put_ResamplingType(LONG type) override;

    bool force = false;
    bool defineMissing = false;
    double pixelSize = 0;
    LONG tileColumns = 0, tileRows = 0, levels = -1, factor = 0, resampling = 0;
    // What the definition made.
    LONG definedLevels = 0;
    double tileWidth = 0, tileHeight = 0;
    com::Ptr<IUnknown> extent, geometry;
    com::Ptr<IRasterStorageDef> storage;
};

class GenerateOverviewsParameters
    : public com::Object<GenerateOverviewsParameters, IGenerateOverviewsParameters> {
public:
    HRESULT put_GenerateMissingImages(VARIANT_BOOL generate) override;
    HRESULT get_GenerateMissingImages(VARIANT_BOOL* generate) override;
    HRESULT put_GenerateStaleImages(VARIANT_BOOL generate) override;
    HRESULT get_GenerateStaleImages(VARIANT_BOOL* generate) override;
    HRESULT put_GenerateFinishedImages(VARIANT_BOOL generate) override;

    bool missing = false, stale = false, finished = false;
};

class DeleteMosaicDatasetParameters
    : public com::Object<DeleteMosaicDatasetParameters, IDeleteMosaicDatasetParameters> {
public:
    HRESULT put_DeleteOverviewImages(VARIANT_BOOL remove) override;
    HRESULT get_DeleteOverviewImages(VARIANT_BOOL* remove) override;
    HRESULT put_DeleteItemCache(VARIANT_BOOL remove) override;

    bool overviewImages = false, itemCache = false;
};

}  // namespace aoengine
