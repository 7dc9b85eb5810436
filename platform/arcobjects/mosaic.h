// Mosaic datasets: a geodatabase's catalog of rasters shown as one raster.
// The workspace's mosaic extension creates and opens them by name; the
// extension helper finds that extension for a workspace.
#pragma once

#include "arcobjects/dataset.h"
#include "arcobjects/raster.h"
#include "arcobjects/spatialreference.h"
#include "com/guid.h"
#include "com/ptr.h"

// A list of objects in order.
struct IArray : IUnknown {
    static constexpr IID iid = com::makeGuid("AAFB54D9-AAF8-11D2-87F3-0000F8751720");
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Element(LONG index, IUnknown** element) = 0;
    virtual HRESULT Add(IUnknown* element) = 0;
};

// What a new mosaic dataset is made with.  The product definition names
// the sensor product; its properties hold one property set per band
// ("BandName", "WavelengthMin", "WavelengthMax").
struct ICreateMosaicDatasetParameters : IUnknown {
    static constexpr IID iid = com::makeGuid("98D47342-25E0-4FCA-8A23-34D006E312AE");
    virtual HRESULT get_PixelType(rstPixelType* type) = 0;
    virtual HRESULT put_PixelType(rstPixelType type) = 0;
    virtual HRESULT get_BandCount(LONG* count) = 0;
    virtual HRESULT put_BandCount(LONG count) = 0;
    virtual HRESULT get_ProductDefinitionKeyword(BSTR* keyword) = 0;
    virtual HRESULT put_ProductDefinitionKeyword(BSTR keyword) = 0;
    virtual HRESULT get_ProductDefinitionProperties(IArray** bands) = 0;
    virtual HRESULT putref_ProductDefinitionProperties(IArray* bands) = 0;
};

// Named properties of a mosaic dataset's bands, by band index from 0.
struct IMosaicBandProperties : IUnknown {
    static constexpr IID iid = com::makeGuid("01002227-F833-40AA-A0C9-429EA383C51F");
    virtual HRESULT GetBandProperty(BSTR name, LONG band, VARIANT* value) = 0;
    virtual HRESULT SetBandProperty(BSTR name, LONG band, VARIANT value) = 0;
};

// The name of a mosaic dataset: whether it is referenced, told without
// opening it.
struct IMosaicDatasetName : IUnknown {
    static constexpr IID iid = com::makeGuid("8911E302-D22B-42CB-B994-D3774B276460");
    virtual HRESULT get_IsReferenced(VARIANT_BOOL* referenced) = 0;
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
inline constexpr CLSID CLSID_Array = com::makeGuid("8F2B6061-AB00-11D2-87F4-0000F8751720");
inline constexpr CLSID CLSID_CreateMosaicDatasetParameters =
    com::makeGuid("9031F735-38D2-400B-A613-8BC0B511EED6");

COM_SMARTPTR_TYPEDEF(IArray);
COM_SMARTPTR_TYPEDEF(ICreateMosaicDatasetParameters);
COM_SMARTPTR_TYPEDEF(IMosaicBandProperties);
COM_SMARTPTR_TYPEDEF(IMosaicWorkspaceExtension);
COM_SMARTPTR_TYPEDEF(IMosaicWorkspaceExtensionHelper);
