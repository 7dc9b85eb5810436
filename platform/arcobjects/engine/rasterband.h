// The bands of the engine's raster datasets, of mosaic datasets read as
// rasters and of the raster files a mosaic refers to.  A band shows one band
// of its dataset's grid: its size, extent, cell type, nodata value and
// coordinate system are the dataset's, and its cells are read through it.
#pragma once

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/rasterobjects.h"
#include "arcobjects/engine/rasterstore.h"
#include "arcobjects/raster.h"
#include "com/errorinfo.h"
#include "com/fault.h"
#include "com/object.h"

#include <cstdint>
#include <string_view>

namespace aoengine {

// What a band asks of its dataset.
class BandSource {
public:
    // Why a band refuses what only its dataset decides: writing cells
    // through it, and setting its size, extent or nodata value.
    struct Refusals {
        std::string_view write, size, extent, nodata;
    };

    // The grid the bands lie on; fails when the dataset cannot make it.
    virtual HRESULT bandGrid(const RasterInfo*& grid) = 0;
    // Fills plane `plane` of the block with band `band`'s cells from the
    // grid cell (row, column) on; cells outside the grid are nodata.
    virtual HRESULT readCells(LONG band, int64_t row, int64_t column, PixelBlock& block, LONG plane) = 0;
    // The grid's extent as a new envelope.
    virtual HRESULT extentEnvelope(IEnvelope** extent) = 0;
    // The dataset's own answer (IGeoDataset's).
    virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;
    virtual const Refusals& bandRefusals() const = 0;

    // A band's colour map and attribute table; a dataset without them
    // leaves these as they are.  The out-parameters come in null.
    virtual bool bandHasColormap(LONG) const { return false; }
    virtual HRESULT bandColormap(LONG, IRasterColormap**) { return S_OK; }
    virtual HRESULT openAttributeTable(LONG, ITable**) { return S_OK; }

protected:
    ~BandSource() = default;
};

// One of the three interfaces of a band, answered from the band's source.
// Derived gives bandSource() and bandIndex().
template <class Derived, class Interface>
class BandSide : public Interface {
protected:
    BandSource& source() { return static_cast<Derived&>(*this).bandSource(); }
    LONG index() const { return static_cast<const Derived&>(*this).bandIndex(); }

    // One value of the grid into an out-parameter.
    template <class T, class Pick>
    HRESULT gridValue(T* out, Pick pick)
    {
        AOE_CHECK_OUT(out);
        const RasterInfo* grid = nullptr;
        if (HRESULT hr = source().bandGrid(grid); FAILED(hr))
            return hr;
        *out = pick(*grid);
        return S_OK;
    }
};

template <class Derived>
class BandInfo : public BandSide<Derived, IRasterBand> {
public:
    HRESULT get_Bandname(BSTR* name) override
    {
        COM_FAULT_POINT("IRasterBand::get_Bandname");
        return band::name(this->index(), name);
    }

    HRESULT HasColormap(VARIANT_BOOL* hasColormap) override
    {
        COM_FAULT_POINT("IRasterBand::HasColormap");
        AOE_CHECK_OUT(hasColormap);
        *hasColormap = this->source().bandHasColormap(this->index()) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    HRESULT get_Colormap(IRasterColormap** colormap) override
    {
        COM_FAULT_POINT("IRasterBand::get_Colormap");
        AOE_CHECK_OUT(colormap);
        *colormap = nullptr;
        return this->source().bandColormap(this->index(), colormap);
    }

    HRESULT get_AttributeTable(ITable** table) override
    {
        COM_FAULT_POINT("IRasterBand::get_AttributeTable");
        AOE_CHECK_OUT(table);
        *table = nullptr;
        return this->source().openAttributeTable(this->index(), table);
    }
};

template <class Derived>
class BandPixels : public BandSide<Derived, IRawPixels> {
public:
    HRESULT CreatePixelBlock(IPnt* size, IPixelBlock** block) override
    {
        COM_FAULT_POINT("IRawPixels::CreatePixelBlock");
        AOE_CHECK_OUT(block);
        *block = nullptr;
        LONG columns = 0, rows = 0;
        if (HRESULT hr = band::blockSize(size, columns, rows, IRawPixels::iid); FAILED(hr))
            return hr;
        return this->gridValue(
            block, [&](const RasterInfo& grid) { return band::newBlock(columns, rows, grid.pixelType); });
    }

    HRESULT Read(IPnt* topLeft, IPixelBlock* block) override
    {
        COM_FAULT_POINT("IRawPixels::Read");
        PixelBlock* own = nullptr;
        int64_t row = 0, column = 0;
        if (!band::readTarget(topLeft, block, own, row, column))
            return fail(E_INVALIDARG, "Reading needs a pixel block of the band and a whole top-left cell.",
                        IRawPixels::iid);
        return this->source().readCells(this->index(), row, column, *own, 0);
    }

    HRESULT Write(IPnt*, IPixelBlock*) override
    {
        COM_FAULT_POINT("IRawPixels::Write");
        return fail(E_NOTIMPL, this->source().bandRefusals().write, IRawPixels::iid);
    }
};

template <class Derived>
class BandProps : public BandSide<Derived, IRasterProps> {
public:
    HRESULT get_Width(LONG* width) override
    {
        COM_FAULT_POINT("IRasterProps::get_Width");
        return this->gridValue(width, [](const RasterInfo& grid) { return band::cellCount(grid.columns); });
    }

    HRESULT put_Width(LONG) override
    {
        COM_FAULT_POINT("IRasterProps::put_Width");
        return refuse(&BandSource::Refusals::size);
    }

    HRESULT get_Height(LONG* height) override
    {
        COM_FAULT_POINT("IRasterProps::get_Height");
        return this->gridValue(height, [](const RasterInfo& grid) { return band::cellCount(grid.rows); });
    }

    HRESULT put_Height(LONG) override
    {
        COM_FAULT_POINT("IRasterProps::put_Height");
        return refuse(&BandSource::Refusals::size);
    }

    HRESULT get_Extent(IEnvelope** extent) override
    {
        COM_FAULT_POINT("IRasterProps::get_Extent");
        return this->source().extentEnvelope(extent);
    }

    HRESULT put_Extent(IEnvelope*) override
    {
        COM_FAULT_POINT("IRasterProps::put_Extent");
        return refuse(&BandSource::Refusals::extent);
    }

    HRESULT get_NoDataValue(VARIANT* value) override
    {
        COM_FAULT_POINT("IRasterProps::get_NoDataValue");
        AOE_CHECK_OUT(value);
        VariantInit(value);
        const RasterInfo* grid = nullptr;
        if (HRESULT hr = this->source().bandGrid(grid); FAILED(hr))
            return hr;
        return variantOfNodata(*grid, this->index(), value);
    }

    HRESULT put_NoDataValue(VARIANT) override
    {
        COM_FAULT_POINT("IRasterProps::put_NoDataValue");
        return refuse(&BandSource::Refusals::nodata);
    }

    HRESULT get_PixelType(rstPixelType* type) override
    {
        COM_FAULT_POINT("IRasterProps::get_PixelType");
        return this->gridValue(type, [](const RasterInfo& grid) { return grid.pixelType; });
    }

    HRESULT get_SpatialReference(ISpatialReference** reference) override
    {
        COM_FAULT_POINT("IRasterProps::get_SpatialReference");
        return this->source().get_SpatialReference(reference);
    }

private:
    HRESULT refuse(std::string_view BandSource::Refusals::*why)
    {
        return fail(E_NOTIMPL, this->source().bandRefusals().*why, IRasterProps::iid);
    }
};

// A band of a dataset without colour maps or attribute tables: a mosaic
// dataset (its items keep their own) or a raster file (whose colour table is
// not read).
class PlainBand : public com::Object<PlainBand, BandInfo<PlainBand>, BandPixels<PlainBand>,
                                     BandProps<PlainBand>, ISupportErrorInfo> {
public:
    // `dataset` keeps the source alive as long as the band.
    PlainBand(com::Ptr<IUnknown> dataset, BandSource& source, LONG index)
        : dataset_(std::move(dataset)), source_(source), index_(index)
    {
    }

    BandSource& bandSource() { return source_; }
    LONG bandIndex() const { return index_; }

private:
    com::Ptr<IUnknown> dataset_;
    BandSource& source_;
    LONG index_;
};

}  // namespace aoengine
