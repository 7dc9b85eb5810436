// The small raster classes: raster points, pixel blocks, storage and
// raster definitions, the storage-definition reader and colour maps.
#pragma once

#include "arcobjects/engine/rasterstore.h"
#include "arcobjects/geometry.h"
#include "arcobjects/raster.h"
#include "arcobjects/spatialreference.h"
#include "com/errorinfo.h"
#include "com/object.h"
#include "com/safearray.h"

#include <vector>

namespace aoengine {

// What the storage-definition reader asks of the engine's raster datasets
// and of mosaic datasets read as rasters.
class RasterInfoSource {
public:
    virtual HRESULT rasterInfo(RasterInfo& info) = 0;

protected:
    ~RasterInfoSource() = default;
};

class Pnt : public com::Object<Pnt, IPnt, ISupportErrorInfo> {
public:
    HRESULT get_X(double* x) override;
    HRESULT put_X(double x) override;
    HRESULT get_Y(double* y) override;
    HRESULT put_Y(double y) override;
    HRESULT SetCoords(double x, double y) override;

private:
    double x_ = 0, y_ = 0;
};

// The whole cells of a raster point that counts cells (x columns, y
// rows); false for negative, fractional or huge values.
bool cellsOf(IPnt* point, LONG& columns, LONG& rows);

class PixelBlock;

// What the bands of raster and mosaic datasets, and their rasters, answer
// alike.
namespace band {
// "Band_1" for the first band, and so on.
HRESULT name(LONG index, BSTR* name);
// The cells a new block is to have; E_INVALIDARG, reported for the
// interface, when the size counts no whole cells.
HRESULT blockSize(IPnt* size, LONG& columns, LONG& rows, REFIID iid);
// A new block of one plane.
IPixelBlock* newBlock(LONG columns, LONG rows, rstPixelType type);
// The engine's block a band reads into and the whole top-left cell it
// starts at; false for another block, one without a plane, or a fractional
// or huge cell.
bool readTarget(IPnt* topLeft, IPixelBlock* block, PixelBlock*& own, int64_t& row, int64_t& column);
// A count of cells as a property's LONG, at most its largest value.
LONG cellCount(int64_t cells);
}  // namespace band

// A new envelope of the given corners, for a raster's extent.
HRESULT newEnvelope(double xMin, double yMin, double xMax, double yMax, IEnvelope** out);

class PixelBlock : public com::Object<PixelBlock, IPixelBlock3, ISupportErrorInfo> {
public:
    PixelBlock(LONG width, LONG height, const std::vector<rstPixelType>& types);
    ~PixelBlock() override;

    HRESULT get_Width(LONG* width) override;
    HRESULT get_Height(LONG* height) override;
    HRESULT get_PlaneCount(LONG* planes) override;
    HRESULT get_PixelType(LONG plane, rstPixelType* type) override;
    HRESULT put_PixelType(LONG plane, rstPixelType type) override;
    HRESULT get_PixelData(LONG plane, VARIANT* data) override;
    HRESULT get_PixelDataByRef(LONG plane, VARIANT* data) override;
    HRESULT put_PixelData(LONG plane, VARIANT data) override;
    HRESULT get_NoDataMask(LONG plane, VARIANT* mask) override;
    HRESULT get_NoDataMaskByRef(LONG plane, VARIANT* mask) override;
    HRESULT get_HasNoDataMask(LONG plane, VARIANT_BOOL* hasMask) override;

    LONG width() const { return width_; }
    LONG height() const { return height_; }
    LONG planes() const { return LONG(planes_.size()); }
    rstPixelType type(LONG plane) const { return planes_[size_t(plane)].type; }
    uint8_t* cells(LONG plane) { return static_cast<uint8_t*>(planes_[size_t(plane)].cells->pvData); }
    uint8_t* mask(LONG plane) { return static_cast<uint8_t*>(planes_[size_t(plane)].mask->pvData); }
    // Marks that the plane's mask holds what the engine or the caller put in.
    void setHasMask(LONG plane, bool hasMask) { planes_[size_t(plane)].hasMask = hasMask; }
    bool hasMask(LONG plane) const { return planes_[size_t(plane)].hasMask; }

private:
    struct Plane {
        rstPixelType type = PT_UCHAR;
        SAFEARRAY* cells = nullptr;
        SAFEARRAY* mask = nullptr;
        bool hasMask = false;
    };
    HRESULT checkPlane(LONG plane);
    SAFEARRAY* newCells(rstPixelType type) const;

    LONG width_, height_;
    std::vector<Plane> planes_;
};

class RasterStorageDef : public com::Object<RasterStorageDef, IRasterStorageDef, ISupportErrorInfo> {
public:
    HRESULT put_TileWidth(LONG width) override;
    HRESULT get_TileWidth(LONG* width) override;
    HRESULT put_TileHeight(LONG height) override;
    HRESULT get_TileHeight(LONG* height) override;
    HRESULT put_PyramidResampleType(rstResamplingTypes type) override;
    HRESULT get_PyramidResampleType(rstResamplingTypes* type) override;
    HRESULT put_PyramidLevel(LONG level) override;
    HRESULT get_PyramidLevel(LONG* level) override;
    HRESULT put_CompressionType(esriRasterCompressionType type) override;
    HRESULT get_CompressionType(esriRasterCompressionType* type) override;
    HRESULT put_CompressionQuality(LONG quality) override;
    HRESULT get_CompressionQuality(LONG* quality) override;
    HRESULT putref_Origin(IPoint* origin) override;
    HRESULT get_Origin(IPoint** origin) override;

    // The storage settings of a dataset (its RasterInfo) or for a new one.
    void fillFrom(const RasterInfo& info);
    void applyTo(RasterInfo& info) const;

private:
    RasterInfo settings_;
};

class RasterStorageDefReader
    : public com::Object<RasterStorageDefReader, IRasterStorageDefReader, ISupportErrorInfo> {
public:
    HRESULT get_StorageDef(IRasterStorageDef** storage) override;
    HRESULT putref_RasterDataset(IRasterDataset* dataset) override;

private:
    com::Ptr<IRasterDataset> dataset_;
};

class RasterDef : public com::Object<RasterDef, IRasterDef, ISupportErrorInfo> {
public:
    HRESULT put_Description(BSTR description) override;
    HRESULT get_Description(BSTR* description) override;
    HRESULT get_SpatialReference(ISpatialReference** reference) override;
    HRESULT putref_SpatialReference(ISpatialReference* reference) override;

private:
    std::u16string description_;
    com::Ptr<ISpatialReference> reference_;
};

class RasterColormap : public com::Object<RasterColormap, IRasterColormap, IRasterColormap2, IRasterColormap3,
                                          ISupportErrorInfo> {
public:
    RasterColormap() = default;
    explicit RasterColormap(std::vector<std::pair<LONG, LONG>> entries) : entries_(std::move(entries)) {}

    HRESULT get_Count(LONG* count) override;
    HRESULT get_Value(LONG index, LONG* value) override;
    HRESULT get_Color(LONG index, LONG* colour) override;
    HRESULT SetColor(LONG value, LONG colour) override;
    HRESULT get_RemappedColors(VARIANT* colours) override;
    HRESULT LoadFrom(BSTR path) override;
    HRESULT SaveAs(BSTR path) override;

    // The entries of any colour map, through its interface.
    static HRESULT entriesOf(IRasterColormap* colormap, std::vector<std::pair<LONG, LONG>>& entries);

private:
    std::vector<std::pair<LONG, LONG>> entries_;  // value, colour 0x00BBGGRR, in value order
};

}  // namespace aoengine
