// Mosaic datasets of a geodatabase: a catalog record of its own type that
// keeps the band count and cell type it was made with, and the workspace
// extension that creates and opens them by name.
#pragma once

#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/mosaicfunction.h"
#include "arcobjects/engine/mosaicraster.h"
#include "arcobjects/engine/rasterband.h"
#include "arcobjects/engine/rasterobjects.h"
#include "arcobjects/engine/recorddataset.h"
#include "arcobjects/engine/workspace.h"
#include "arcobjects/mosaic.h"
#include "arcobjects/mosaicoperations.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <memory>
#include <string>
#include <vector>

namespace aoengine {

// Whether the mosaic dataset of the record refers to another's items.
bool mosaicIsReferenced(const DatasetRecord& record);

// Read as a raster, a mosaic dataset shows its items through the mosaic
// function (mosaicraster.h).
class MosaicDataset : public com::Object<MosaicDataset, IMosaicDataset, IMosaicBandProperties,
                                         IMosaicDatasetOperation, IMosaicDatasetDeletion, IRasterDataset,
                                         IRasterBandCollection, RecordDataset<MosaicDataset>, IGeoDataset,
                                         IMetadata, IUnmanagedRasterDataset, ISupportErrorInfo>,
                      public RasterInfoSource,
                      public BandSource {
public:
    MosaicDataset(Workspace& workspace, std::shared_ptr<DatasetRecord> record);
    ~MosaicDataset() override;

    // Creates the dataset's record (band count and cell type 0: not given).
    static HRESULT create(Workspace& workspace, std::u16string_view name, ISpatialReference* reference,
                          ICreateMosaicDatasetParameters* parameters, IMosaicDataset** dataset);

    // IMosaicDataset
    HRESULT get_MosaicFunction(IMosaicFunction** function) override;
    HRESULT get_Catalog(ITable** catalog) override;
    // Kept in the record as "Referenced"; the engine makes none itself.
    HRESULT get_Referenced(VARIANT_BOOL* referenced) override;

    // IMosaicDatasetOperation: the catalog's operations (mosaiccatalog.h).
    HRESULT AddRasters(IAddRastersParameters* parameters, IUnknown* trackCancel) override;
    HRESULT UpdateItems(IUnknown* parameters, IUnknown* trackCancel) override;
    HRESULT CalculateCellSizeRanges(IUnknown* parameters, IUnknown* trackCancel) override;
    HRESULT BuildBoundary(IUnknown* parameters, IUnknown* trackCancel) override;
    HRESULT DefineOverviews(IUnknown* parameters, IUnknown* trackCancel) override;
    HRESULT GenerateOverviews(IUnknown* parameters, IUnknown* trackCancel) override;
    HRESULT BuildFootprints(IUnknown* parameters, IUnknown* trackCancel) override;
    HRESULT BuildSeamlines(IUnknown* parameters, IUnknown* trackCancel) override;
    HRESULT ComputeStatistics(IUnknown* parameters, IUnknown* trackCancel) override;
    HRESULT ColorBalance(IUnknown* parameters, IUnknown* trackCancel) override;
    HRESULT SynchronizeItems(IUnknown* parameters, IUnknown* trackCancel) override;
    HRESULT RemoveItems(IUnknown* parameters, IUnknown* trackCancel) override;
    HRESULT MergeItems(IUnknown* parameters, IUnknown* trackCancel) override;
    HRESULT SplitItems(IUnknown* parameters, IUnknown* trackCancel) override;
    HRESULT ImportGeometry(IUnknown* parameters, IUnknown* trackCancel) override;
    HRESULT ExportGeometry(IUnknown* parameters, IUnknown* trackCancel) override;
    HRESULT get_OverviewGeometry(IUnknown** geometry) override;
    HRESULT SelectCatalogItems(ISelectionParameters* parameters, IUnknown* trackCancel,
                               ICursor** cursor) override;

    // IRasterDataset, IRasterBandCollection: the mosaicked cells.
    HRESULT get_Format(BSTR* format) override;
    HRESULT get_CompressionType(BSTR* compression) override;
    HRESULT CreateDefaultRaster(IRaster** raster) override;
    HRESULT get_Count(LONG* count) override;
    HRESULT Item(LONG index, IRasterBand** band) override;

    // The grid and items under the current rule, worked out again when the
    // rule or the geodatabase changed since.
    HRESULT mosaicView(MosaicView*& out);
    HRESULT rasterInfo(RasterInfo& info) override;

    // BandSource: the view's grid and mosaicked cells.
    HRESULT bandGrid(const RasterInfo*& grid) override;
    HRESULT readCells(LONG band, int64_t row, int64_t column, PixelBlock& block, LONG plane) override;
    HRESULT extentEnvelope(IEnvelope** extent) override;
    const Refusals& bandRefusals() const override;

    // IMosaicDatasetDeletion
    HRESULT DeleteMosaicDataset(IUnknown* parameters, IUnknown* trackCancel) override;

    // IMetadata
    HRESULT get_Metadata(IPropertySet** properties) override;
    HRESULT put_Metadata(IPropertySet* properties) override;

    // IMosaicBandProperties: kept in the record as "<name>.<band>".
    HRESULT GetBandProperty(BSTR name, LONG band, VARIANT* value) override;
    HRESULT SetBandProperty(BSTR name, LONG band, VARIANT value) override;

    // IDataset, through RecordDataset
    static constexpr esriDatasetType kDatasetType = esriDTMosaicDataset;
    static constexpr std::u16string_view kDatasetCategory = u"Mosaic Dataset";
    static constexpr std::string_view kRenameRefusal = "Mosaic datasets keep their names.";

    // IGeoDataset
    HRESULT get_SpatialReference(ISpatialReference** reference) override;
    HRESULT get_Extent(IEnvelope** extent) override;

private:
    friend class RecordDataset<MosaicDataset>;
    std::vector<std::pair<std::u16string, com::Variant>> datasetProperties() const
    {
        return record_->extProperties;
    }
    HRESULT deleteOwnRecords();

    HRESULT checkAlive(REFIID iid);
    HRESULT notOffered(std::string_view operation);

    Workspace& workspace_;
    com::Ptr<IWorkspace> workspaceRef_;
    std::shared_ptr<DatasetRecord> record_;
    std::shared_ptr<MosaicRule> rule_ = std::make_shared<MosaicRule>();
    std::unique_ptr<MosaicView> view_;
    int64_t viewChanges_ = -1;
    uint64_t viewRule_ = 0;
};

class CreateMosaicDatasetParameters
    : public com::Object<CreateMosaicDatasetParameters, ICreateMosaicDatasetParameters, ISupportErrorInfo> {
public:
    HRESULT get_PixelType(rstPixelType* type) override;
    HRESULT put_PixelType(rstPixelType type) override;
    HRESULT get_BandCount(LONG* count) override;
    HRESULT put_BandCount(LONG count) override;
    HRESULT get_ProductDefinitionKeyword(BSTR* keyword) override;
    HRESULT put_ProductDefinitionKeyword(BSTR keyword) override;
    HRESULT get_ProductDefinitionProperties(IArray** bands) override;
    HRESULT putref_ProductDefinitionProperties(IArray* bands) override;

private:
    // Unknown until given: the dataset then takes its first item's.
    rstPixelType pixelType_ = PT_UNKNOWN;
    LONG bandCount_ = 0;
    std::u16string productKeyword_;
    com::Ptr<IArray> productBands_;
};

class Array : public com::Object<Array, IArray, ISupportErrorInfo> {
public:
    HRESULT get_Count(LONG* count) override;
    HRESULT get_Element(LONG index, IUnknown** element) override;
    HRESULT Add(IUnknown* element) override;

private:
    std::vector<com::Ptr<IUnknown>> elements_;
};

class MosaicWorkspaceExtension
    : public com::Object<MosaicWorkspaceExtension, IMosaicWorkspaceExtension, ISupportErrorInfo> {
public:
    MosaicWorkspaceExtension(Workspace& workspace, com::Ptr<IWorkspace> reference);

    HRESULT CreateMosaicDataset(BSTR name, ISpatialReference* reference,
                                ICreateMosaicDatasetParameters* parameters, BSTR configKeyword,
                                IMosaicDataset** dataset) override;
    HRESULT OpenMosaicDataset(BSTR name, IMosaicDataset** dataset) override;

private:
    Workspace& workspace_;
    com::Ptr<IWorkspace> reference_;
};

class MosaicWorkspaceExtensionHelper
    : public com::Object<MosaicWorkspaceExtensionHelper, IMosaicWorkspaceExtensionHelper, ISupportErrorInfo> {
public:
    HRESULT FindExtension(IWorkspace* workspace, IMosaicWorkspaceExtension** extension) override;
};

}  // namespace aoengine
