// A raster file that an item of a mosaic dataset refers to, opened as a
// raster dataset of its own: its size, cells, nodata values and coordinate
// system are the file's, read through GDAL when a band is read.  The
// geodatabase does not manage it, and one without a coordinate system
// answers no IGeoDataset.
#pragma once

#include "arcobjects/dataset.h"
#include "arcobjects/engine/rasterfile.h"
#include "arcobjects/engine/rasterobjects.h"
#include "arcobjects/raster.h"
#include "arcobjects/spatialreference.h"
#include "arcobjects/workspace.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <memory>
#include <string>

namespace aoengine {

class FileRasterDataset
    : public com::Object<FileRasterDataset, IRasterDataset, IRasterBandCollection, IDataset, IGeoDataset,
                         IUnmanagedRasterDataset, ISupportErrorInfo>,
      public RasterInfoSource {
public:
    // Opens the file at `path`; `band` (from 0) shows that band of it
    // alone, -1 all of them.  Fails with the reason, naming the file.
    static HRESULT open(const std::u16string& path, LONG band, com::Ptr<IWorkspace> workspace,
                        IRasterDataset** dataset);

    FileRasterDataset(std::u16string path, std::unique_ptr<RasterFile> file, LONG band,
                      com::Ptr<IWorkspace> workspace, com::Ptr<ISpatialReference> reference);

    HRESULT QueryInterface(REFIID riid, void** out) override;

    // IRasterDataset
    HRESULT get_Format(BSTR* format) override;
    HRESULT get_CompressionType(BSTR* compression) override;
    HRESULT CreateDefaultRaster(IRaster** raster) override;

    // IRasterBandCollection
    HRESULT get_Count(LONG* count) override;
    HRESULT Item(LONG index, IRasterBand** band) override;

    // IDataset: named by the file; the file is not the geodatabase's to
    // rename or delete.
    HRESULT get_Name(BSTR* name) override;
    HRESULT get_FullName(IName** name) override;
    HRESULT get_BrowseName(BSTR* name) override;
    HRESULT put_BrowseName(BSTR name) override;
    HRESULT get_Type(esriDatasetType* type) override;
    HRESULT get_Category(BSTR* category) override;
    HRESULT get_Subsets(IEnumDataset** subsets) override;
    HRESULT get_Workspace(IWorkspace** workspace) override;
    HRESULT get_PropertySet(IPropertySet** properties) override;
    HRESULT CanDelete(VARIANT_BOOL* canDelete) override;
    HRESULT Delete() override;
    HRESULT CanRename(VARIANT_BOOL* canRename) override;
    HRESULT Rename(BSTR name) override;

    // IGeoDataset
    HRESULT get_SpatialReference(ISpatialReference** reference) override;
    HRESULT get_Extent(IEnvelope** extent) override;

    HRESULT rasterInfo(RasterInfo& info) override;
    const RasterInfo& info() const { return info_; }
    // Fills plane `plane` of the block with band `band`'s cells from the
    // file cell (row, column) on; cells outside the file are nodata.
    HRESULT readCells(LONG band, int64_t row, int64_t column, PixelBlock& block, LONG plane);
    HRESULT extentEnvelope(IEnvelope** extent) const;

private:
    // The file band a band of the dataset shows.
    LONG fileBand(LONG band) const { return firstBand_ < 0 ? band : firstBand_; }
    HRESULT notOffered(std::string_view what, REFIID iid) const;

    std::u16string path_;
    std::unique_ptr<RasterFile> file_;
    LONG firstBand_;
    com::Ptr<IWorkspace> workspace_;
    com::Ptr<ISpatialReference> reference_;
    RasterInfo info_;
};

class FileRasterBand
    : public com::Object<FileRasterBand, IRasterBand, IRawPixels, IRasterProps, ISupportErrorInfo> {
public:
    FileRasterBand(com::Ptr<IRasterDataset> dataset, FileRasterDataset& owner, LONG index);

    HRESULT get_Bandname(BSTR* name) override;
    HRESULT HasColormap(VARIANT_BOOL* hasColormap) override;
    HRESULT get_Colormap(IRasterColormap** colormap) override;
    HRESULT get_AttributeTable(ITable** table) override;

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
    FileRasterDataset& owner_;
    LONG index_;
};

}  // namespace aoengine
