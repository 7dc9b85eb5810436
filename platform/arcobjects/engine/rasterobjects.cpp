/*
 * Implements the small COM objects that raster reading and writing pass around, and helpers that
 * bands share. A Pnt carries a size or a position as doubles, which cellsOf and readTarget turn
 * into whole cells before a PixelBlock is made or filled. A PixelBlock owns two arrays per plane,
 * the cells and a nodata bit mask, and hands them out as copies or by reference. RasterStorageDef
 * moves storage settings in and out of a RasterInfo, while RasterColormap keeps pairs of value and
 * colour that can be loaded from and saved to text.
 */
#include "arcobjects/engine/rasterobjects.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/engine/shapeseam.h"
#include "arcobjects/geometryfactory.h"
#include "com/fault.h"
#include "com/variant.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace aoengine {

namespace {

// The largest side of a pixel block: blocks are read and written whole, so
// one must stay a reasonable allocation.
constexpr LONG kMaxBlockSide = 1 << 16;

// Accepts 0 to 65536 inclusive: 256.0 gives 256, while 0.5, -1 and 65537 are refused. The test
// reads !(value >= 0) because comparisons with NaN are false, so NaN is refused too. On false, out
// keeps its value.
bool wholeCells(double value, LONG& out)
{
    if (!(value >= 0) || value > kMaxBlockSide || std::floor(value) != value)
        return false;
    out = LONG(value);
    return true;
}

HRESULT badPlane(LONG plane)
{
    return fail(E_INVALIDARG, "No such plane: " + std::to_string(plane) + ".", IPixelBlock3::iid);
}

// A VARIANT referring to an array that stays its owner's.
void referTo(SAFEARRAY*& array, VARTYPE elementType, VARIANT* out)
{
    // The VARIANT points at the owner's array pointer, not at the array itself, so it is usable
    // only while the owner lives. The element type in vt is fixed at this call.
    VariantInit(out);
    out->vt = VARTYPE(VT_ARRAY | VT_BYREF | elementType);
    out->pparray = &array;
}

// The copy belongs to the caller, who frees it with VariantClear. The type is set only once the
// copy exists, so on failure out stays an empty VARIANT.
HRESULT copyOut(SAFEARRAY* array, VARTYPE elementType, VARIANT* out)
{
    VariantInit(out);
    SAFEARRAY* copy = nullptr;
    if (HRESULT hr = SafeArrayCopy(array, &copy); FAILED(hr))
        return hr;
    out->vt = VARTYPE(VT_ARRAY | elementType);
    out->parray = copy;
    return S_OK;
}

}  // namespace

HRESULT Pnt::get_X(double* x)
{
    COM_FAULT_POINT("IPnt::get_X");
    AOE_CHECK_OUT(x);
    *x = x_;
    return S_OK;
}

HRESULT Pnt::put_X(double x)
{
    COM_FAULT_POINT("IPnt::put_X");
    x_ = x;
    return S_OK;
}

HRESULT Pnt::get_Y(double* y)
{
    COM_FAULT_POINT("IPnt::get_Y");
    AOE_CHECK_OUT(y);
    *y = y_;
    return S_OK;
}

HRESULT Pnt::put_Y(double y)
{
    COM_FAULT_POINT("IPnt::put_Y");
    y_ = y;
    return S_OK;
}

// Any double is stored, fractions and negatives included; whether it names a whole cell is decided
// later, by cellsOf or readTarget.
HRESULT Pnt::SetCoords(double x, double y)
{
    COM_FAULT_POINT("IPnt::SetCoords");
    x_ = x;
    y_ = y;
    return S_OK;
}

// Both coordinates must pass. columns may already be written when rows is refused, so the results
// count only when this returns true.
bool cellsOf(IPnt* point, LONG& columns, LONG& rows)
{
    double x = 0, y = 0;
    if (!point || FAILED(point->get_X(&x)) || FAILED(point->get_Y(&y)))
        return false;
    return wholeCells(x, columns) && wholeCells(y, rows);
}

namespace band {

HRESULT name(LONG index, BSTR* name)
{
    return copyText(u"Band_" + utf16(std::to_string(index + 1)), name);
}

HRESULT blockSize(IPnt* size, LONG& columns, LONG& rows, REFIID iid)
{
    if (!cellsOf(size, columns, rows))
        return fail(E_INVALIDARG, "A pixel block's size is a whole number of cells.", iid);
    return S_OK;
}

// Detach gives up the smart pointer's reference without releasing it, so the caller receives the
// block with a reference it must release.
IPixelBlock* newBlock(LONG columns, LONG rows, rstPixelType type)
{
    return static_cast<IPixelBlock3*>(
        com::make<PixelBlock>(columns, rows, std::vector<rstPixelType>{type}).Detach());
}

// Unlike cellsOf, this takes negative positions, so a block may start left of or above the raster:
// the point (-2, 5) gives column -2 and row 5. The cast yields null for a null block and for
// another implementation, whose cells could not be reached directly. row and column are written
// only on success, but own may be set even when the answer is false.
bool readTarget(IPnt* topLeft, IPixelBlock* block, PixelBlock*& own, int64_t& row, int64_t& column)
{
    // Beyond this a cell index no longer counts whole cells as a double.
    constexpr double kLargestCell = 1e15;
    double x = 0, y = 0;
    own = dynamic_cast<PixelBlock*>(block);
    if (!own || own->planes() < 1 || !topLeft || FAILED(topLeft->get_X(&x)) || FAILED(topLeft->get_Y(&y)) ||
        std::floor(x) != x || std::floor(y) != y || std::fabs(x) > kLargestCell ||
        std::fabs(y) > kLargestCell)
        return false;
    row = int64_t(y);
    column = int64_t(x);
    return true;
}

// Clamps instead of wrapping: 3,000,000,000 cells come out as 2,147,483,647.
LONG cellCount(int64_t cells)
{
    return LONG(std::min<int64_t>(cells, std::numeric_limits<LONG>::max()));
}

}  // namespace band

HRESULT newEnvelope(double xMin, double yMin, double xMax, double yMax, IEnvelope** out)
{
    AOE_CHECK_OUT(out);
    *out = nullptr;
    // The smart pointer holds the envelope until Detach, so a failing PutCoords releases it and
    // the caller is left with null.
    com::Ptr<IEnvelope> envelope;
    if (HRESULT hr = CoCreateInstance(CLSID_Envelope, nullptr, 23, IEnvelope::iid,
                                      reinterpret_cast<void**>(&envelope));
        FAILED(hr))
        return hr;
    if (HRESULT hr = envelope->PutCoords(xMin, yMin, xMax, yMax); FAILED(hr))
        return hr;
    *out = envelope.Detach();
    return S_OK;
}

// planes_ is filled here and not resized afterwards, which keeps the array pointers that referTo
// hands out at the same address for the block's life. A failed allocation is not reported here:
// the null array stays in its plane, and checkPlane refuses that plane later.
PixelBlock::PixelBlock(LONG width, LONG height, const std::vector<rstPixelType>& types)
    : width_(width), height_(height)
{
    for (rstPixelType type : types) {
        Plane plane;
        plane.type = type;
        plane.cells = newCells(type);
        // One bit per cell, rounded up to bytes over the whole block and not row by row: 10 x 3
        // cells need (30 + 7) / 8 = 4 bytes. The product is taken in 64 bits because 65536 x 65536
        // is 2^32, one more than 32 bits can hold.
        plane.mask = SafeArrayCreateVector(VT_UI1, 0, ULONG((uint64_t(width) * uint64_t(height) + 7) / 8));
        planes_.push_back(plane);
    }
}

PixelBlock::~PixelBlock()
{
    for (Plane& plane : planes_) {
        // Null when the constructor could not allocate it.
        if (plane.cells)
            SafeArrayDestroy(plane.cells);
        if (plane.mask)
            SafeArrayDestroy(plane.mask);
    }
}

// Columns are the first dimension, and a SAFEARRAY varies its first dimension fastest in memory,
// so the cells lie row by row: in a block 4 cells wide, column 1 of row 2 is element 2 * 4 + 1 =
// 9. The cells start as zero. Returns null when the array cannot be created.
SAFEARRAY* PixelBlock::newCells(rstPixelType type) const
{
    SAFEARRAYBOUND bounds[2];
    bounds[0].cElements = ULONG(width_);
    bounds[1].cElements = ULONG(height_);
    SAFEARRAY* array = SafeArrayCreate(pixelTypeVarType(type), 2, bounds);
    if (array && array->pvData)
        std::memset(array->pvData, 0, size_t(width_) * size_t(height_) * SafeArrayGetElemsize(array));
    return array;
}

// The COM methods that take a plane call this first, since the inline accessors index planes_
// without a check. A plane that lacks either array counts as no plane at all.
HRESULT PixelBlock::checkPlane(LONG plane)
{
    if (plane < 0 || plane >= planes() || !planes_[size_t(plane)].cells || !planes_[size_t(plane)].mask)
        return badPlane(plane);
    return S_OK;
}

HRESULT PixelBlock::get_Width(LONG* width)
{
    COM_FAULT_POINT("IPixelBlock::get_Width");
    AOE_CHECK_OUT(width);
    *width = width_;
    return S_OK;
}

HRESULT PixelBlock::get_Height(LONG* height)
{
    COM_FAULT_POINT("IPixelBlock::get_Height");
    AOE_CHECK_OUT(height);
    *height = height_;
    return S_OK;
}

HRESULT PixelBlock::get_PlaneCount(LONG* count)
{
    COM_FAULT_POINT("IPixelBlock::get_PlaneCount");
    AOE_CHECK_OUT(count);
    *count = planes();
    return S_OK;
}

HRESULT PixelBlock::get_PixelType(LONG plane, rstPixelType* type)
{
    COM_FAULT_POINT("IPixelBlock::get_PixelType");
    AOE_CHECK_OUT(type);
    if (HRESULT hr = checkPlane(plane); FAILED(hr))
        return hr;
    *type = planes_[size_t(plane)].type;
    return S_OK;
}

// A new type discards the old cells instead of converting them: the plane starts again at zero,
// while its mask stays as it was. Setting the type it already has keeps the cells.
HRESULT PixelBlock::put_PixelType(LONG plane, rstPixelType type)
{
    COM_FAULT_POINT("IPixelBlock3::put_PixelType");
    if (HRESULT hr = checkPlane(plane); FAILED(hr))
        return hr;
    if (pixelTypeBytes(type) == 0)
        return fail(E_INVALIDARG, "Pixel blocks hold no cells of that type.", IPixelBlock3::iid);
    Plane& target = planes_[size_t(plane)];
    if (target.type == type)
        return S_OK;
    // A lock means someone may hold a pointer into the cells, which destroying the array would
    // leave dangling.
    if (target.cells->cLocks)
        return fail(DISP_E_ARRAYISLOCKED, "The plane's cells are in use.", IPixelBlock3::iid);
    // Allocated before the old array goes, so running out of memory leaves the plane as it was.
    SAFEARRAY* cells = newCells(type);
    if (!cells)
        return E_OUTOFMEMORY;
    SafeArrayDestroy(target.cells);
    target.cells = cells;
    target.type = type;
    return S_OK;
}

// Gives a snapshot: edits to it reach the block only through put_PixelData.
HRESULT PixelBlock::get_PixelData(LONG plane, VARIANT* data)
{
    COM_FAULT_POINT("IPixelBlock3::get_PixelData");
    AOE_CHECK_OUT(data);
    if (HRESULT hr = checkPlane(plane); FAILED(hr))
        return hr;
    return copyOut(planes_[size_t(plane)].cells, pixelTypeVarType(type(plane)), data);
}

// Writing through this VARIANT changes the block's own cells, with no put_PixelData afterwards.
HRESULT PixelBlock::get_PixelDataByRef(LONG plane, VARIANT* data)
{
    COM_FAULT_POINT("IPixelBlock3::get_PixelDataByRef");
    AOE_CHECK_OUT(data);
    if (HRESULT hr = checkPlane(plane); FAILED(hr))
        return hr;
    referTo(planes_[size_t(plane)].cells, pixelTypeVarType(type(plane)), data);
    return S_OK;
}

// Copies the caller's cells into the plane's existing array, so references handed out earlier see
// the new values. The mask is not touched.
HRESULT PixelBlock::put_PixelData(LONG plane, VARIANT data)
{
    COM_FAULT_POINT("IPixelBlock3::put_PixelData");
    if (HRESULT hr = checkPlane(plane); FAILED(hr))
        return hr;
    // The array comes either directly or through a pointer to it, as get_PixelDataByRef returns
    // it.
    SAFEARRAY* source = (data.vt & VT_BYREF) ? (data.pparray ? *data.pparray : nullptr) : data.parray;
    SAFEARRAY* target = planes_[size_t(plane)].cells;
    // Both dimensions must match the plane's, as the copy below takes its length from the block.
    // Of the element type only the size is compared: signed 16-bit cells go bit for bit into an
    // unsigned 16-bit plane.
    if (!(data.vt & VT_ARRAY) || !source || SafeArrayGetElemsize(source) != SafeArrayGetElemsize(target) ||
        SafeArrayGetDim(source) != 2 || source->rgsabound[0].cElements != target->rgsabound[0].cElements ||
        source->rgsabound[1].cElements != target->rgsabound[1].cElements)
        return fail(E_INVALIDARG, "The cells do not fit the plane.", IPixelBlock3::iid);
    std::memcpy(target->pvData, source->pvData,
                size_t(width_) * size_t(height_) * SafeArrayGetElemsize(target));
    return S_OK;
}

// Hands out the mask array whether or not the plane is marked as having one; get_HasNoDataMask
// answers that.
HRESULT PixelBlock::get_NoDataMask(LONG plane, VARIANT* mask)
{
    COM_FAULT_POINT("IPixelBlock3::get_NoDataMask");
    AOE_CHECK_OUT(mask);
    if (HRESULT hr = checkPlane(plane); FAILED(hr))
        return hr;
    return copyOut(planes_[size_t(plane)].mask, VT_UI1, mask);
}

HRESULT PixelBlock::get_NoDataMaskByRef(LONG plane, VARIANT* mask)
{
    COM_FAULT_POINT("IPixelBlock3::get_NoDataMaskByRef");
    AOE_CHECK_OUT(mask);
    if (HRESULT hr = checkPlane(plane); FAILED(hr))
        return hr;
    // Whoever asks for the mask to write it gives the plane a mask.
    planes_[size_t(plane)].hasMask = true;
    referTo(planes_[size_t(plane)].mask, VT_UI1, mask);
    return S_OK;
}

HRESULT PixelBlock::get_HasNoDataMask(LONG plane, VARIANT_BOOL* hasMask)
{
    COM_FAULT_POINT("IPixelBlock3::get_HasNoDataMask");
    AOE_CHECK_OUT(hasMask);
    if (HRESULT hr = checkPlane(plane); FAILED(hr))
        return hr;
    *hasMask = planes_[size_t(plane)].hasMask ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Defines one setter and getter pair over a field of settings_. The setter stores the value
// unchecked, so ranges are not enforced at this point.
#define STORAGE_PROPERTY(Name, Type, member)                                                                 \
    HRESULT RasterStorageDef::put_##Name(Type value)                                                         \
    {                                                                                                        \
        COM_FAULT_POINT("IRasterStorageDef::put_" #Name);                                                    \
        settings_.member = value;                                                                            \
        return S_OK;                                                                                         \
    }                                                                                                        \
    HRESULT RasterStorageDef::get_##Name(Type* value)                                                        \
    {                                                                                                        \
        COM_FAULT_POINT("IRasterStorageDef::get_" #Name);                                                    \
        AOE_CHECK_OUT(value);                                                                                \
        *value = settings_.member;                                                                           \
        return S_OK;                                                                                         \
    }

STORAGE_PROPERTY(TileWidth, LONG, tileWidth)
STORAGE_PROPERTY(TileHeight, LONG, tileHeight)
STORAGE_PROPERTY(PyramidResampleType, rstResamplingTypes, pyramidResample)
STORAGE_PROPERTY(PyramidLevel, LONG, pyramidLevel)
STORAGE_PROPERTY(CompressionType, esriRasterCompressionType, compression)
STORAGE_PROPERTY(CompressionQuality, LONG, quality)

#undef STORAGE_PROPERTY

HRESULT RasterStorageDef::putref_Origin(IPoint* origin)
{
    COM_FAULT_POINT("IRasterStorageDef::putref_Origin");
    double x = 0, y = 0;
    if (!origin || FAILED(origin->QueryCoords(&x, &y)) || !std::isfinite(x) || !std::isfinite(y))
        return fail(E_INVALIDARG, "The origin of a raster is a point with coordinates.",
                    IRasterStorageDef::iid);
    // Only the coordinates are kept, so moving the point afterwards changes nothing here. Since
    // null is refused above, an origin cannot be cleared through this method.
    settings_.origin = std::make_pair(x, y);
    return S_OK;
}

HRESULT RasterStorageDef::get_Origin(IPoint** origin)
{
    COM_FAULT_POINT("IRasterStorageDef::get_Origin");
    AOE_CHECK_OUT(origin);
    *origin = nullptr;
    // Having no origin is an answer and not a failure: S_OK with a null point.
    if (!settings_.origin)
        return S_OK;
    com::Ptr<IPoint> point;
    if (HRESULT hr =
            CoCreateInstance(CLSID_Point, nullptr, 23, IPoint::iid, reinterpret_cast<void**>(&point));
        FAILED(hr))
        return hr;
    point->PutCoords(settings_.origin->first, settings_.origin->second);
    *origin = point.Detach();
    return S_OK;
}

// Takes the whole RasterInfo, including fields that the storage interface does not expose; applyTo
// leaves those out again.
void RasterStorageDef::fillFrom(const RasterInfo& info)
{
    settings_ = info;
}

// Copies the storage settings one by one, so the rest of info, such as what describes the target
// dataset itself, is not overwritten. A setting added to this class must be added here too, or it
// will not reach the dataset.
void RasterStorageDef::applyTo(RasterInfo& info) const
{
    info.tileWidth = settings_.tileWidth;
    info.tileHeight = settings_.tileHeight;
    info.pyramidResample = settings_.pyramidResample;
    info.pyramidLevel = settings_.pyramidLevel;
    info.compression = settings_.compression;
    info.quality = settings_.quality;
    info.origin = settings_.origin;
}

HRESULT RasterStorageDefReader::putref_RasterDataset(IRasterDataset* dataset)
{
    COM_FAULT_POINT("IRasterStorageDefReader::putref_RasterDataset");
    dataset_ = dataset;
    return S_OK;
}

HRESULT RasterDef::put_Description(BSTR description)
{
    COM_FAULT_POINT("IRasterDef::put_Description");
    description_ = std::u16string(view(description));
    return S_OK;
}

HRESULT RasterDef::get_Description(BSTR* description)
{
    COM_FAULT_POINT("IRasterDef::get_Description");
    return copyText(description_, description);
}

HRESULT RasterDef::get_SpatialReference(ISpatialReference** reference)
{
    COM_FAULT_POINT("IRasterDef::get_SpatialReference");
    return copyPointer(reference_, reference);
}

// Stores the pointer and not a copy, so later changes to that object show through this definition.
HRESULT RasterDef::putref_SpatialReference(ISpatialReference* reference)
{
    COM_FAULT_POINT("IRasterDef::putref_SpatialReference");
    reference_ = reference;
    return S_OK;
}

HRESULT RasterColormap::get_Count(LONG* count)
{
    COM_FAULT_POINT("IRasterColormap::get_Count");
    AOE_CHECK_OUT(count);
    *count = LONG(entries_.size());
    return S_OK;
}

// index is a position from 0, not a cell value; entries stand in the order in which they were
// added or loaded.
HRESULT RasterColormap::get_Value(LONG index, LONG* value)
{
    COM_FAULT_POINT("IRasterColormap::get_Value");
    AOE_CHECK_OUT(value);
    if (index < 0 || size_t(index) >= entries_.size())
        return fail(E_INVALIDARG, "No such colour-map entry.", IRasterColormap::iid);
    *value = entries_[size_t(index)].first;
    return S_OK;
}

HRESULT RasterColormap::get_Color(LONG index, LONG* colour)
{
    COM_FAULT_POINT("IRasterColormap::get_Color");
    AOE_CHECK_OUT(colour);
    if (index < 0 || size_t(index) >= entries_.size())
        return fail(E_INVALIDARG, "No such colour-map entry.", IRasterColormap::iid);
    *colour = entries_[size_t(index)].second;
    return S_OK;
}

// Recolours the first entry with this value, or appends one, so repeated calls for a value do not
// add duplicates. The mask keeps the three colour bytes and drops the top one: 0x010000FF is
// stored as 0x0000FF, red.
HRESULT RasterColormap::SetColor(LONG value, LONG colour)
{
    COM_FAULT_POINT("IRasterColormap::SetColor");
    if (value < 0)
        return fail(E_INVALIDARG, "Colour-map values are not negative.", IRasterColormap::iid);
    for (auto& entry : entries_)
        if (entry.first == value) {
            entry.second = colour & 0xFFFFFF;
            return S_OK;
        }
    entries_.emplace_back(value, colour & 0xFFFFFF);
    return S_OK;
}

// Builds a table indexed by cell value, so its length follows the largest value and not the number
// of entries: values 1 and 3 give four elements, with 0 at the unused positions 0 and 2. If a
// value occurs twice, the later entry wins.
HRESULT RasterColormap::get_RemappedColors(VARIANT* colours)
{
    COM_FAULT_POINT("IRasterColormap2::get_RemappedColors");
    AOE_CHECK_OUT(colours);
    VariantInit(colours);
    // Starting at -1 makes an empty map yield an array of 0 elements.
    LONG largest = -1;
    for (const auto& entry : entries_)
        largest = std::max(largest, entry.first);
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, ULONG(largest + 1));
    if (!array)
        return E_OUTOFMEMORY;
    auto* cells = static_cast<LONG*>(array->pvData);
    for (const auto& [value, colour] : entries_)
        cells[value] = colour;
    colours->vt = VT_ARRAY | VT_I4;
    colours->parray = array;
    return S_OK;
}

// Reads one entry per line into a local list and swaps it in at the end, so a bad line leaves the
// present map unchanged. Duplicate values are kept as separate entries.
HRESULT RasterColormap::LoadFrom(BSTR path)
{
    COM_FAULT_POINT("IRasterColormap3::LoadFrom");
    std::ifstream in(utf8(view(path)));
    if (!in)
        return fail(E_FAIL, u"The colour-map file " + std::u16string(view(path)) + u" cannot be opened.",
                    IRasterColormap3::iid);
    std::vector<std::pair<LONG, LONG>> entries;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        long value = 0, red = 0, green = 0, blue = 0;
        // Lines that do not begin with a number, such as blank ones or headings, are skipped; once
        // a value is read, the rest of the line must be valid. Text after the blue field is
        // ignored.
        if (!(fields >> value))
            continue;
        if (!(fields >> red >> green >> blue) || value < 0 || value > std::numeric_limits<LONG>::max() ||
            red < 0 || red > 255 || green < 0 || green > 255 || blue < 0 || blue > 255)
            return fail(E_INVALIDARG, "A colour-map line is not \"value red green blue\": " + line,
                        IRasterColormap3::iid);
        // Red goes into the lowest byte: "3 255 128 0" gives value 3 and colour 255 + 128 * 256 =
        // 33023, or 0x0080FF.
        entries.emplace_back(LONG(value), LONG(red | (green << 8) | (blue << 16)));
    }
    entries_ = std::move(entries);
    return S_OK;
}

// Writes the line format that LoadFrom reads, taking the colour apart from the lowest byte up. An
// existing file is emptied on opening, so a failed save does not bring its old content back.
HRESULT RasterColormap::SaveAs(BSTR path)
{
    COM_FAULT_POINT("IRasterColormap3::SaveAs");
    std::ofstream out(utf8(view(path)), std::ios::trunc);
    for (const auto& [value, colour] : entries_)
        out << value << ' ' << (colour & 0xFF) << ' ' << ((colour >> 8) & 0xFF) << ' '
            << ((colour >> 16) & 0xFF) << '\n';
    // Output is buffered, so a write error may surface only when closing flushes it; the check
    // must follow the close. It also catches a file that could not be opened.
    out.close();
    if (!out)
        return fail(E_FAIL, u"The colour map cannot be written to " + std::u16string(view(path)) + u".",
                    IRasterColormap3::iid);
    return S_OK;
}

// Uses only interface calls, so it works for colour maps of other classes as well. The list is
// cleared first, and after a failure midway it holds the entries read so far, so callers should
// use it only on success.
HRESULT RasterColormap::entriesOf(IRasterColormap* colormap, std::vector<std::pair<LONG, LONG>>& entries)
{
    entries.clear();
    LONG count = 0;
    if (!colormap)
        return fail(E_POINTER, "No colour map was given.", IRasterDatasetEdit::iid);
    if (HRESULT hr = colormap->get_Count(&count); FAILED(hr))
        return hr;
    for (LONG i = 0; i < count; ++i) {
        LONG value = 0, colour = 0;
        if (HRESULT hr = colormap->get_Value(i, &value); FAILED(hr))
            return hr;
        if (HRESULT hr = colormap->get_Color(i, &colour); FAILED(hr))
            return hr;
        entries.emplace_back(value, colour);
    }
    return S_OK;
}

}  // namespace aoengine
