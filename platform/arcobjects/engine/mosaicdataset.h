// Mosaic datasets of a geodatabase: a catalog record of its own type that
// keeps the band count and cell type it was made with, and the workspace
// extension that creates and opens them by name.
#pragma once

#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/workspace.h"
#include "arcobjects/mosaic.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <memory>
#include <string>
#include <vector>

namespace aoengine {

class MosaicDataset : public com::Object<MosaicDataset, IMosaicDataset, IMosaicBandProperties, IDataset,
                                         IGeoDataset, ISupportErrorInfo> {
public:
    MosaicDataset(Workspace& workspace, std::shared_ptr<DatasetRecord> record);
    ~MosaicDataset() override;

    // Creates the dataset's record (band count and cell type 0: not given).
    static HRESULT create(Workspace& workspace, std::u16string_view name, ISpatialReference* reference,
                          ICreateMosaicDatasetParameters* parameters, IMosaicDataset** dataset);

    // IMosaicDataset
    HRESULT get_MosaicFunction(IMosaicFunction** function) override;

    // IMosaicBandProperties: kept in the record as "<name>.<band>".
    HRESULT GetBandProperty(BSTR name, LONG band, VARIANT* value) override;
    HRESULT SetBandProperty(BSTR name, LONG band, VARIANT value) override;

    // IDataset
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

private:
    HRESULT checkAlive(REFIID iid);

    Workspace& workspace_;
    com::Ptr<IWorkspace> workspaceRef_;
    std::shared_ptr<DatasetRecord> record_;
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
    rstPixelType pixelType_ = PT_UCHAR;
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
