// Raster datasets: bands, raster properties, pixel blocks, storage and
// raster definitions, colour maps and the raster workspace that creates and
// opens them.
#pragma once

#include "arcobjects/esrisystem.h"

struct IEnvelope;
struct IGeometryDef;
struct IPoint;
struct IRaster;
struct IRasterBand;
struct IRasterColormap;
struct IRasterDataset;
struct IRasterDef;
struct IRasterStorageDef;
struct ISpatialReference;
struct ITable;

// Each enumeration is a 32-bit integer, as the object model exchanges them,
// so that any stored value can be held and then checked.

// Cell types of raster bands.
enum rstPixelType : int {
    PT_U1 = 0,
    PT_U2 = 1,
    PT_U4 = 2,
    PT_UCHAR = 3,
    PT_CHAR = 4,
    PT_USHORT = 5,
    PT_SHORT = 6,
    PT_ULONG = 7,
    PT_LONG = 8,
    PT_FLOAT = 9,
    PT_DOUBLE = 10,
    PT_COMPLEX = 11,
    PT_DCOMPLEX = 12,
    PT_CSHORT = 13,
    PT_CLONG = 14,
    PT_UNKNOWN = 15
};

enum esriRasterCompressionType : int {
    esriRasterCompressionUncompressed = 0,
    esriRasterCompressionLZ77 = 1,
    esriRasterCompressionJPEG = 2,
    esriRasterCompressionJPEG2000 = 4,
    esriRasterCompressionPackBits = 5,
    esriRasterCompressionLZW = 6
};

enum rstResamplingTypes : int {
    RSP_NearestNeighbor = 0,
    RSP_BilinearInterpolation = 1,
    RSP_CubicConvolution = 2
};

// A raster point or size: x counts columns, y rows.
struct IPnt : IUnknown {
    static constexpr IID iid = com::makeGuid("55614793-3490-11D3-A627-0008C7D3AF56");
    virtual HRESULT get_X(double* x) = 0;
    virtual HRESULT put_X(double x) = 0;
    virtual HRESULT get_Y(double* y) = 0;
    virtual HRESULT put_Y(double y) = 0;
    virtual HRESULT SetCoords(double x, double y) = 0;
};

// Cells of a rectangle of a raster, one plane per band.
struct IPixelBlock : IUnknown {
    static constexpr IID iid = com::makeGuid("B1A7E2C4-5D3F-4E61-9A0B-6C2D8E4F1A37");
    virtual HRESULT get_Width(LONG* width) = 0;
    virtual HRESULT get_Height(LONG* height) = 0;
    virtual HRESULT get_PlaneCount(LONG* planes) = 0;
    virtual HRESULT get_PixelType(LONG plane, rstPixelType* type) = 0;
};

// The planes of a pixel block as SAFEARRAYs of width x height elements
// (the first bound counts columns).  The ByRef forms answer a
// VT_ARRAY|VT_BYREF VARIANT pointing at the block's own array, which stays
// the block's; the other forms give copies.  A nodata mask holds one bit
// per cell, row by row, the first cell of each byte in its most
// significant bit; a set bit marks data.
struct IPixelBlock3 : IPixelBlock {
    static constexpr IID iid = com::makeGuid("0ED55C8F-1EC2-4B40-A5D9-F3DA548F1F40");
    using bases = com::Bases<IPixelBlock>;
    virtual HRESULT put_PixelType(LONG plane, rstPixelType type) = 0;
    virtual HRESULT get_PixelData(LONG plane, VARIANT* data) = 0;
    virtual HRESULT get_PixelDataByRef(LONG plane, VARIANT* data) = 0;
    virtual HRESULT put_PixelData(LONG plane, VARIANT data) = 0;
    virtual HRESULT get_NoDataMask(LONG plane, VARIANT* mask) = 0;
    virtual HRESULT get_NoDataMaskByRef(LONG plane, VARIANT* mask) = 0;
    virtual HRESULT get_HasNoDataMask(LONG plane, VARIANT_BOOL* hasMask) = 0;
};

// Reads and writes pixel blocks of one band at a top-left cell.
struct IRawPixels : IUnknown {
    static constexpr IID iid = com::makeGuid("5A2D94AE-190A-479C-93B9-D6645BB121E6");
    virtual HRESULT CreatePixelBlock(IPnt* size, IPixelBlock** block) = 0;
    virtual HRESULT Read(IPnt* topLeft, IPixelBlock* block) = 0;
    virtual HRESULT Write(IPnt* topLeft, IPixelBlock* block) = 0;
};

// Size, extent, nodata value and cell type of a band or a raster.
struct IRasterProps : IUnknown {
    static constexpr IID iid = com::makeGuid("4B7B1BD0-A705-11D2-8E30-00A0249480F0");
    virtual HRESULT get_Width(LONG* width) = 0;
    virtual HRESULT put_Width(LONG width) = 0;
    virtual HRESULT get_Height(LONG* height) = 0;
    virtual HRESULT put_Height(LONG height) = 0;
    virtual HRESULT get_Extent(IEnvelope** extent) = 0;
    virtual HRESULT put_Extent(IEnvelope* extent) = 0;
    // VT_EMPTY when the band has none; otherwise of the band's cell type.
    virtual HRESULT get_NoDataValue(VARIANT* value) = 0;
    virtual HRESULT put_NoDataValue(VARIANT value) = 0;
    virtual HRESULT get_PixelType(rstPixelType* type) = 0;
    virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;
};

struct IRasterBand : IUnknown {
    static constexpr IID iid = com::makeGuid("C4E5B0D2-7A19-4F3E-8B62-1D9E0A5C3F48");
    virtual HRESULT get_Bandname(BSTR* name) = 0;
    virtual HRESULT HasColormap(VARIANT_BOOL* hasColormap) = 0;
    virtual HRESULT get_Colormap(IRasterColormap** colormap) = 0;
    // Null when the band has no attribute table.
    virtual HRESULT get_AttributeTable(ITable** table) = 0;
};

// Gives a band its attribute table (a table of the band's geodatabase), or
// takes it away (null).
struct IRasterBandEdit : IUnknown {
    static constexpr IID iid = com::makeGuid("E1A8F3C5-2B6D-4E97-A0C4-5D8B7F19E263");
    virtual HRESULT AlterAttributeTable(ITable* table) = 0;
};

struct IRasterBandCollection : IUnknown {
    static constexpr IID iid = com::makeGuid("7ACA3D10-0629-11D2-8D24-0000F8780535");
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT Item(LONG index, IRasterBand** band) = 0;
};

struct IRasterDataset : IUnknown {
    static constexpr IID iid = com::makeGuid("7ACA3D01-0629-11D2-8D24-0000F8780535");
    virtual HRESULT get_Format(BSTR* format) = 0;
    virtual HRESULT get_CompressionType(BSTR* compression) = 0;
    virtual HRESULT CreateDefaultRaster(IRaster** raster) = 0;
};

struct IRasterDataset2 : IRasterDataset {
    static constexpr IID iid = com::makeGuid("76AA6A59-25B4-4F26-9079-7A634759FED9");
    using bases = com::Bases<IRasterDataset>;
    // A raster over the whole dataset, for reading and writing.
    virtual HRESULT CreateFullRaster(IRaster** raster) = 0;
};

struct IRasterDatasetEdit : IUnknown {
    static constexpr IID iid = com::makeGuid("BA86A917-98EC-4994-B692-760ABEDCC306");
    virtual HRESULT AlterSpatialReference(ISpatialReference* reference) = 0;
    virtual HRESULT AlterColormap(IRasterColormap* colormap) = 0;
    virtual HRESULT DeleteColormap() = 0;
};

// Answered only by rasters the geodatabase does not manage (file rasters
// it refers to); geodatabase rasters do not answer it.
struct IUnmanagedRasterDataset : IUnknown {
    static constexpr IID iid = com::makeGuid("7D436852-EBEA-11D4-B2B0-00508BCDC74B");
};

// A raster over a dataset: its own grid (IRasterProps) over the dataset's
// cells.  Writing a pixel block puts it at the block's place in world
// coordinates.
struct IRaster : IUnknown {
    static constexpr IID iid = com::makeGuid("E8A2D6F1-3B4C-4D5E-A697-8B0C1D2E3F40");
    virtual HRESULT CreatePixelBlock(IPnt* size, IPixelBlock** block) = 0;
    virtual HRESULT Read(IPnt* topLeft, IPixelBlock* block) = 0;
};

struct IRasterEdit : IUnknown {
    static constexpr IID iid = com::makeGuid("32656121-4DF9-45F3-BDD1-507D481E9B49");
    virtual HRESULT CanEdit(VARIANT_BOOL* canEdit) = 0;
    virtual HRESULT Write(IPnt* topLeft, IPixelBlock* block) = 0;
    virtual HRESULT Refresh() = 0;
};

// How a new raster dataset stores its cells: tiles, compression, pyramids
// and the world position of the centre of cell (0, 0).
struct IRasterStorageDef : IUnknown {
    static constexpr IID iid = com::makeGuid("30B9828A-85A6-4228-A7A4-7AFB8A9842CC");
    virtual HRESULT put_TileWidth(LONG width) = 0;
    virtual HRESULT get_TileWidth(LONG* width) = 0;
    virtual HRESULT put_TileHeight(LONG height) = 0;
    virtual HRESULT get_TileHeight(LONG* height) = 0;
    virtual HRESULT put_PyramidResampleType(rstResamplingTypes type) = 0;
    virtual HRESULT get_PyramidResampleType(rstResamplingTypes* type) = 0;
    virtual HRESULT put_PyramidLevel(LONG level) = 0;
    virtual HRESULT get_PyramidLevel(LONG* level) = 0;
    virtual HRESULT put_CompressionType(esriRasterCompressionType type) = 0;
    virtual HRESULT get_CompressionType(esriRasterCompressionType* type) = 0;
    virtual HRESULT put_CompressionQuality(LONG quality) = 0;
    virtual HRESULT get_CompressionQuality(LONG* quality) = 0;
    virtual HRESULT putref_Origin(IPoint* origin) = 0;
    virtual HRESULT get_Origin(IPoint** origin) = 0;
};

// Reads the storage definition of an existing raster dataset.
struct IRasterStorageDefReader : IUnknown {
    static constexpr IID iid = com::makeGuid("6B2D0243-7100-4E3F-AA02-5EC12DAF6980");
    virtual HRESULT get_StorageDef(IRasterStorageDef** storage) = 0;
    virtual HRESULT putref_RasterDataset(IRasterDataset* dataset) = 0;
};

struct IRasterDef : IUnknown {
    static constexpr IID iid = com::makeGuid("CDBA994F-8F18-4ABE-8A39-502BED07265E");
    virtual HRESULT put_Description(BSTR description) = 0;
    virtual HRESULT get_Description(BSTR* description) = 0;
    virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;
    virtual HRESULT putref_SpatialReference(ISpatialReference* reference) = 0;
};

// A colour map: one red, green and blue colour per cell value.
struct IRasterColormap : IUnknown {
    static constexpr IID iid = com::makeGuid("7E7E6105-FA34-11D1-8D22-0000F8780535");
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Value(LONG index, LONG* value) = 0;
    // 0x00BBGGRR.
    virtual HRESULT get_Color(LONG index, LONG* colour) = 0;
    virtual HRESULT SetColor(LONG value, LONG colour) = 0;
};

struct IRasterColormap2 : IUnknown {
    static constexpr IID iid = com::makeGuid("A4D0D354-B981-4088-9384-2F82A19783A6");
    // A SAFEARRAY of LONG colours (0x00BBGGRR), element i for value i from
    // 0 to the largest value; values without an entry are black.
    virtual HRESULT get_RemappedColors(VARIANT* colours) = 0;
};

// The colour-map text file: one line "value red green blue" per entry.
struct IRasterColormap3 : IUnknown {
    static constexpr IID iid = com::makeGuid("0EAD5A24-A135-46EE-ACC2-2CB6181F1C2B");
    virtual HRESULT LoadFrom(BSTR path) = 0;
    virtual HRESULT SaveAs(BSTR path) = 0;
};

// A row of a raster catalog: its raster.
struct IRasterCatalogItem : IUnknown {
    static constexpr IID iid = com::makeGuid("6E0577D2-8FE5-44D6-B18C-222687A19025");
    virtual HRESULT get_RasterDataset(IRasterDataset** dataset) = 0;
};

// The rule by which a mosaic dataset puts its rasters together; changes
// take effect on the dataset that handed it out.
struct IMosaicFunction : IUnknown {
    static constexpr IID iid = com::makeGuid("D9A2C3E1-6B47-4F58-9C0D-1E2F3A4B5C6D");
    virtual HRESULT put_OrderByBaseValue(VARIANT value) = 0;
    virtual HRESULT put_OrderByFieldName(BSTR field) = 0;
    virtual HRESULT put_LockRasterID(BSTR ids) = 0;
    virtual HRESULT put_MosaicMethod(LONG method) = 0;
    virtual HRESULT put_MosaicOperatorType(LONG type) = 0;
    virtual HRESULT put_Ascending(VARIANT_BOOL ascending) = 0;
};

struct IMosaicDataset : IUnknown {
    static constexpr IID iid = com::makeGuid("73B65B1D-3314-444D-A1E1-64BAE578DF7A");
    virtual HRESULT get_MosaicFunction(IMosaicFunction** function) = 0;
    // The catalog of items: one row per raster with its footprint.
    virtual HRESULT get_Catalog(ITable** catalog) = 0;
    // A referenced mosaic dataset shows the items of another dataset
    // without a catalog of its own to edit.
    virtual HRESULT get_Referenced(VARIANT_BOOL* referenced) = 0;
};

// The raster side of a geodatabase workspace.
struct IRasterWorkspaceEx : IUnknown {
    static constexpr IID iid = com::makeGuid("C8778A65-0E27-4CB5-9A50-A7471B398EA7");
    virtual HRESULT CreateRasterDataset(BSTR name, LONG bandCount, rstPixelType pixelType,
                                        IRasterStorageDef* storage, BSTR configKeyword, IRasterDef* rasterDef,
                                        IGeometryDef* geometryDef, IRasterDataset** dataset) = 0;
    virtual HRESULT OpenRasterDataset(BSTR name, IRasterDataset** dataset) = 0;
    virtual HRESULT OpenRasterCatalog(BSTR name, IUnknown** catalog) = 0;
    // A raster catalog: a feature class of raster items whose footprints
    // are in `reference`.
    virtual HRESULT CreateRasterCatalog(BSTR name, ISpatialReference* reference, BSTR configKeyword,
                                        IUnknown** catalog) = 0;
    // Adds the raster file as an item of the catalog: its cells, nodata
    // values and coordinate system are copied into a raster dataset of the
    // item's own.
    virtual HRESULT AddRasterCatalogItem(BSTR catalog, BSTR rasterFile, LONG* oid) = 0;
};

inline constexpr CLSID CLSID_Pnt = com::makeGuid("064087E4-09B9-4892-A893-FCA89BB171D1");
inline constexpr CLSID CLSID_RasterStorageDef = com::makeGuid("82ABC602-67F9-4042-BEE1-645B0139FD70");
inline constexpr CLSID CLSID_RasterStorageDefReader = com::makeGuid("93D0B191-6BF1-418F-AB89-6F290278C245");
inline constexpr CLSID CLSID_RasterDef = com::makeGuid("A8386192-3659-4525-984F-5D643A40EE8C");
inline constexpr CLSID CLSID_RasterColormap = com::makeGuid("92195722-5732-11D2-AAAD-00C04FA375FB");

COM_SMARTPTR_TYPEDEF(IPnt);
COM_SMARTPTR_TYPEDEF(IPixelBlock);
COM_SMARTPTR_TYPEDEF(IPixelBlock3);
COM_SMARTPTR_TYPEDEF(IRawPixels);
COM_SMARTPTR_TYPEDEF(IRasterProps);
COM_SMARTPTR_TYPEDEF(IRasterBand);
COM_SMARTPTR_TYPEDEF(IRasterBandCollection);
COM_SMARTPTR_TYPEDEF(IRasterBandEdit);
COM_SMARTPTR_TYPEDEF(IRasterDataset);
COM_SMARTPTR_TYPEDEF(IRasterDataset2);
COM_SMARTPTR_TYPEDEF(IRasterDatasetEdit);
COM_SMARTPTR_TYPEDEF(IRaster);
COM_SMARTPTR_TYPEDEF(IRasterEdit);
COM_SMARTPTR_TYPEDEF(IRasterStorageDef);
COM_SMARTPTR_TYPEDEF(IRasterStorageDefReader);
COM_SMARTPTR_TYPEDEF(IRasterDef);
COM_SMARTPTR_TYPEDEF(IRasterColormap);
COM_SMARTPTR_TYPEDEF(IRasterColormap2);
COM_SMARTPTR_TYPEDEF(IRasterColormap3);
COM_SMARTPTR_TYPEDEF(IRasterWorkspaceEx);
COM_SMARTPTR_TYPEDEF(IRasterCatalogItem);
COM_SMARTPTR_TYPEDEF(IMosaicFunction);
COM_SMARTPTR_TYPEDEF(IMosaicDataset);
