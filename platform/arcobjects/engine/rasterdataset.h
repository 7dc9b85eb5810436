// A raster dataset of a geodatabase, its bands and the rasters over it.
// The dataset object is the one live object of its dataset (the workspace
// hands out the same one); its bands and rasters hold a reference on it and
// share its RasterInfo, so that what one writes the others read.
#pragma once

#include "arcobjects/dataset.h"
#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/recorddataset.h"
#include "arcobjects/engine/rasterobjects.h"
#include "arcobjects/engine/workspace.h"
#include "arcobjects/raster.h"
#include "com/errorinfo.h"
#include "com/object.h"

namespace aoengine {

class RasterDataset
    : public com::Object<RasterDataset, IRasterDataset2, IRasterBandCollection, IRasterDatasetEdit,
                         RecordDataset<RasterDataset>, IGeoDataset, IMetadata, ISupportErrorInfo>,
      public RasterInfoSource {
public:
    RasterDataset(Workspace& workspace, std::shared_ptr<DatasetRecord> record, RasterInfo info);
    ~RasterDataset() override;

    // A raster without a spatial reference has no place in the world: it
    // answers no IGeoDataset.
    HRESULT QueryInterface(REFIID riid, void** out) override;

    // Creates the dataset's records (the caller holds a write scope).
    static HRESULT create(Workspace& workspace, std::u16string_view name, LONG bands, rstPixelType pixelType,
                          IRasterStorageDef* storage, IRasterDef* rasterDef, BSTR configKeyword,
                          IRasterDataset** dataset);

    // IRasterDataset, IRasterDataset2
    HRESULT get_Format(BSTR* format) override;
    HRESULT get_CompressionType(BSTR* compression) override;
    HRESULT CreateDefaultRaster(IRaster** raster) override;
    HRESULT CreateFullRaster(IRaster** raster) override;

    // IRasterBandCollection
    HRESULT get_Count(LONG* count) override;
    HRESULT Item(LONG index, IRasterBand** band) override;

    // IRasterDatasetEdit
    HRESULT AlterSpatialReference(ISpatialReference* reference) override;
    HRESULT AlterColormap(IRasterColormap* colormap) override;
    HRESULT DeleteColormap() override;

    // IDataset, through RecordDataset
    static constexpr esriDatasetType kDatasetType = esriDTRasterDataset;
    static constexpr std::u16string_view kDatasetCategory = u"Raster Dataset";
    static constexpr std::string_view kRenameRefusal = "Raster datasets keep their names.";

    // IGeoDataset
    HRESULT get_SpatialReference(ISpatialReference** reference) override;
    HRESULT get_Extent(IEnvelope** extent) override;

    // IMetadata
    HRESULT get_Metadata(IPropertySet** properties) override;
    HRESULT put_Metadata(IPropertySet* properties) override;

    const RasterInfo& info() const { return info_; }
    HRESULT rasterInfo(RasterInfo& info) override
    {
        info = info_;
        return S_OK;
    }
    const std::u16string& name() const { return record_->name; }
    HRESULT checkAlive(REFIID iid);

    // Fills plane `plane` of the block with band `band`'s cells from the
    // dataset cell (row, column) on; cells outside the extent are nodata.
    HRESULT readCells(LONG band, int64_t row, int64_t column, PixelBlock& block, LONG plane);
    // Stores the block's planes (one per band) with its upper-left cell at
    // the world position (x, y) and cells of (cellX, cellY); cells whose
    // mask bit is clear become the band's nodata value.
    HRESULT writeBlock(PixelBlock& block, double x, double y, double cellX, double cellY);
    // Gives a band without data written yet its nodata value.
    HRESULT defineNodata(LONG band, double value);
    // The attribute table of a band: the name of a table of the
    // geodatabase, empty without one.
    std::u16string attributeTableName(LONG band) const;
    HRESULT setAttributeTable(LONG band, ITable* table);
    HRESULT openAttributeTable(LONG band, ITable** table);
    // The dataset's extent as an envelope.
    HRESULT extentEnvelope(IEnvelope** extent);

private:
    friend class RecordDataset<RasterDataset>;
    std::vector<std::pair<std::u16string, com::Variant>> datasetProperties() const { return {}; }
    HRESULT deleteOwnRecords();

    HRESULT placeGrid(double x, double y, double cellX, double cellY, int64_t& row, int64_t& column);
    HRESULT writePlane(PixelBlock& block, LONG plane, int64_t row, int64_t column);
    // Builds the pyramid levels over the grid cells written at level 0.
    HRESULT buildPyramids(LONG band, int64_t top, int64_t left, int64_t bottom, int64_t right);
    HRESULT reduceTile(LONG band, LONG level, int64_t tileRow, int64_t tileColumn,
                       std::vector<uint8_t>& tile);
    HRESULT saveInfo();

    Workspace& workspace_;
    com::Ptr<IWorkspace> workspaceRef_;
    std::shared_ptr<DatasetRecord> record_;
    RasterInfo info_;
};

class RasterBand : public com::Object<RasterBand, IRasterBand, IRasterBandEdit, IRawPixels, IRasterProps,
                                      ISupportErrorInfo> {
public:
    RasterBand(com::Ptr<IRasterDataset> dataset, RasterDataset& owner, LONG index);

    HRESULT get_Bandname(BSTR* name) override;
    HRESULT HasColormap(VARIANT_BOOL* hasColormap) override;
    HRESULT get_Colormap(IRasterColormap** colormap) override;
    HRESULT get_AttributeTable(ITable** table) override;

    HRESULT AlterAttributeTable(ITable* table) override;

    HRESULT CreatePixelBlock(IPnt* size, IPixelBlock** block) override;
    HRESULT Read(IPnt* topLeft, IPixelBlock* block) override;
    HRESULT Write(IPnt* topLeft, IPixelBlock* block) override;

    HRESULT get_Width(LONG* width) override;
    HRESULT put_Width(LONG width) override;
    HRESULT get_Height(LONG* height) override;
    HRESULT put_Height(LONG height) override;
    HRESULT get_Extent(IEnvelope** extent) override;
    HRESULT put_Extent(IEnvelope* extent) override;
    HRESULT get_NoDataValue(VARIANT* value) override;
    HRESULT put_NoDataValue(VARIANT value) override;
    HRESULT get_PixelType(rstPixelType* type) override;
    HRESULT get_SpatialReference(ISpatialReference** reference) override;

private:
    com::Ptr<IRasterDataset> dataset_;
    RasterDataset& owner_;
    LONG index_;
};

// A raster over the whole dataset.  Its grid starts as the dataset's
// extent and cell size; a writer may set another size and extent, which
// place the blocks it writes.
class Raster : public com::Object<Raster, IRaster, IRasterProps, IRasterEdit, ISupportErrorInfo> {
public:
    Raster(com::Ptr<IRasterDataset> dataset, RasterDataset& owner);

    HRESULT CreatePixelBlock(IPnt* size, IPixelBlock** block) override;
    HRESULT Read(IPnt* topLeft, IPixelBlock* block) override;

    HRESULT get_Width(LONG* width) override;
    HRESULT put_Width(LONG width) override;
    HRESULT get_Height(LONG* height) override;
    HRESULT put_Height(LONG height) override;
    HRESULT get_Extent(IEnvelope** extent) override;
    HRESULT put_Extent(IEnvelope* extent) override;
    HRESULT get_NoDataValue(VARIANT* value) override;
    HRESULT put_NoDataValue(VARIANT value) override;
    HRESULT get_PixelType(rstPixelType* type) override;
    HRESULT get_SpatialReference(ISpatialReference** reference) override;

    HRESULT CanEdit(VARIANT_BOOL* canEdit) override;
    HRESULT Write(IPnt* topLeft, IPixelBlock* block) override;
    HRESULT Refresh() override;

private:
    com::Ptr<IRasterDataset> dataset_;
    RasterDataset& owner_;
    LONG width_ = 0, height_ = 0;
    double xMin_ = 0, yMin_ = 0, xMax_ = 0, yMax_ = 0;
};

}  // namespace aoengine
