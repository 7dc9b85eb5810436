// Mosaic datasets: a geodatabase's catalog of rasters shown as one raster.
// The workspace's mosaic extension creates and opens them by name; the
// extension helper finds that extension for a workspace.
#pragma once

#include "arcobjects/dataset.h"
#include "arcobjects/raster.h"
#include "arcobjects/spatialreference.h"
#include "com/guid.h"
#include "com/ptr.h"

// What a new mosaic dataset is made with.
struct ICreateMosaicDatasetParameters : IUnknown {
    static constexpr IID iid = com::makeGuid("98D47342-25E0-4FCA-8A23-34D006E312AE");
    virtual HRESULT get_PixelType(rstPixelType* type) = 0;
    virtual HRESULT put_PixelType(rstPixelType type) = 0;
    virtual HRESULT get_BandCount(LONG* count) = 0;
    virtual HRESULT put_BandCount(LONG count) = 0;
};

struct IMosaicWorkspaceExtension : IUnknown {
    static constexpr IID iid = com::makeGuid("6C2CC1C8-88E9-41B6-9DFC-28B477A4BF7D");
    virtual HRESULT CreateMosaicDataset(BSTR name, ISpatialReference* reference,
                                        ICreateMosaicDatasetParameters* parameters, BSTR configKeyword,
                                        IMosaicDataset** dataset) = 0;
    virtual HRESULT OpenMosaicDataset(BSTR name, IMosaicDataset** dataset) = 0;
};

struct IMosaicWorkspaceExtensionHelper : IUnknown {
    static constexpr IID iid = com::makeGuid("80F8593E-099C-4B2A-B0A7-CC4CCEBCE522");
    virtual HRESULT FindExtension(IWorkspace* workspace, IMosaicWorkspaceExtension** extension) = 0;
};

inline constexpr CLSID CLSID_MosaicWorkspaceExtensionHelper =
    com::makeGuid("3EF24768-21DF-4B44-8F25-B8A05EB867A5");
inline constexpr CLSID CLSID_CreateMosaicDatasetParameters =
    com::makeGuid("9031F735-38D2-400B-A613-8BC0B511EED6");

COM_SMARTPTR_TYPEDEF(ICreateMosaicDatasetParameters);
COM_SMARTPTR_TYPEDEF(IMosaicWorkspaceExtension);
COM_SMARTPTR_TYPEDEF(IMosaicWorkspaceExtensionHelper);
