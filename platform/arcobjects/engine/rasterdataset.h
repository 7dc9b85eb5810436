// A raster dataset of a geodatabase, its bands and the rasters over it.
// The dataset object is the one live object of its dataset (the workspace
// hands out the same one); its bands and rasters hold a reference on it and
// share its RasterInfo, so that what one writes the others read.
#pragma once

#include "arcobjects/dataset.h"
#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/rasterband.h"
#include "arcobjects/engine/rasterobjects.h"
#include "arcobjects/engine/recorddataset.h"
#include "arcobjects/engine/workspace.h"
#include "arcobjects/raster.h"
#include "com/errorinfo.h"
#include "com/object.h"

namespace aoengine {

class RasterDataset
    : public com::Object<RasterDataset, IRasterDataset2, IRasterBandCollection, IRasterDatasetEdit,
                         RecordDataset<RasterDataset>, IGeoDataset, IMetadata, ISupportErrorInfo>,
      public RasterInfoSource,
      public BandSource {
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

    // BandSource: the dataset's grid and stored cells.
    HRESULT bandGrid(const RasterInfo*& grid) override;
    HRESULT readCells(LONG band, int64_t row, int64_t column, PixelBlock& block, LONG plane) override;
    HRESULT extentEnvelope(IEnvelope** extent) override;
    const Refusals& bandRefusals() const override;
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
    HRESULT openAttributeTable(LONG band, ITable** table) override;
    // The colour map is the dataset's; its first band shows it.
    bool bandHasColormap(LONG band) const override { return band == 0 && info_.hasColormap; }
    HRESULT bandColormap(LONG band, IRasterColormap** colormap) override;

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

// A band of a raster dataset: the first band shows the dataset's colour
// map, and each band may have an attribute table.
class RasterBand : public com::Object<RasterBand, BandInfo<RasterBand>, IRasterBandEdit,
                                      BandPixels<RasterBand>, BandProps<RasterBand>, ISupportErrorInfo> {
public:
    RasterBand(com::Ptr<IRasterDataset> dataset, RasterDataset& owner, LONG index);

    HRESULT AlterAttributeTable(ITable* table) override;

    BandSource& bandSource() { return owner_; }
    LONG bandIndex() const { return index_; }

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
