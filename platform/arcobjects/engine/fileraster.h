// A raster file that an item of a mosaic dataset refers to, opened as a
// raster dataset of its own: its size, cells, nodata values and coordinate
// system are the file's, read through GDAL when a band is read.  The
// geodatabase does not manage it, and one without a coordinate system
// answers no IGeoDataset.
#pragma once

#include "arcobjects/dataset.h"
#include "arcobjects/engine/rasterband.h"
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
      public RasterInfoSource,
      public BandSource {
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

    // BandSource: the file's grid and cells.
    HRESULT bandGrid(const RasterInfo*& grid) override;
    HRESULT readCells(LONG band, int64_t row, int64_t column, PixelBlock& block, LONG plane) override;
    HRESULT extentEnvelope(IEnvelope** extent) override;
    const Refusals& bandRefusals() const override;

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

}  // namespace aoengine
