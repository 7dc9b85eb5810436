/*
 * Keeps raster datasets in two SQLite tables, one row of properties per dataset and one blob per
 * block of cells, and converts single cells between doubles, raw bytes and VARIANTs. The tables
 * have to exist before records are loaded or saved. loadRasterInfo fills and checks a RasterInfo,
 * and the block functions then rely on that RasterInfo for the dataset's key, the expected block
 * size and the choice of compression. Errors come back as HRESULTs.
 */
#include "arcobjects/engine/rasterstore.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/store.h"
#include "arcobjects/fdoerrors.h"
#include "com/variant.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <cstdio>
#include <sstream>

namespace aoengine {

namespace {

// saveRasterInfo inserts without naming columns, so its 23 parameters follow exactly this order. A
// column added or moved here has to be matched there.
constexpr const char* kCreateRasters =
    "CREATE TABLE IF NOT EXISTS gdb_rasters(dataset INTEGER PRIMARY KEY, bands INTEGER, pixel_type INTEGER,"
    " tile_width INTEGER, tile_height INTEGER, compression INTEGER, quality INTEGER, pyramid_level INTEGER,"
    " pyramid_resample INTEGER, origin_x REAL, origin_y REAL, has_grid INTEGER, anchor_x REAL, anchor_y REAL,"
    " cell_x REAL, cell_y REAL, first_row INTEGER, first_column INTEGER, rows INTEGER, columns INTEGER,"
    " nodata TEXT, has_colormap INTEGER, colormap TEXT)";
// The primary key lets a rewritten block replace its old row. WITHOUT ROWID keeps the cells in the
// key's own tree, so a block is found with one search.
constexpr const char* kCreateBlocks = "CREATE TABLE IF NOT EXISTS gdb_raster_blocks(dataset INTEGER, band "
                                      "INTEGER, level INTEGER, block_row INTEGER,"
                                      " block_column INTEGER, cells BLOB, PRIMARY KEY(dataset, band, level, "
                                      "block_row, block_column)) WITHOUT ROWID";

// Runs a statement whose rows do not matter: a returned row counts as success just like
// completion, and other results become the statement's error under the given description.
HRESULT stepDone(Statement& statement, std::string_view what)
{
    const StepResult rc = statement.step();
    if (rc != StepResult::Done && rc != StepResult::Row)
        return statement.failure(what);
    return S_OK;
}

// The shortest text that reads back as the same double, whatever the locale. It takes at most 24
// characters, so the buffer suffices, and as no terminator is written the end comes from
// result.ptr.
std::string doubleText(double value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// One field per band, separated by semicolons, with an empty field for a band without a value: 0,
// none, 255 becomes "0;;255".
std::string nodataText(const std::vector<std::optional<double>>& values)
{
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            text += ';';
        if (values[i])
            text += doubleText(*values[i]);
    }
    return text;
}

// Reverses nodataText. The result has one entry per band whatever the text holds: missing, empty
// or unreadable fields leave a band without a value, and surplus fields are ignored.
std::vector<std::optional<double>> nodataFrom(const std::string& text, LONG bands)
{
    std::vector<std::optional<double>> values(size_t(bands > 0 ? bands : 0));
    size_t band = 0, start = 0;
    // For "0;;255" and three bands the fields start at 0, 2 and 3; the next start, 7, lies past
    // the size of 6 and ends the loop.
    while (band < values.size() && start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        double value = 0;
        // NaN survives the round trip, since to_chars writes it as a word that from_chars reads
        // back.
        if (end > start && std::from_chars(text.data() + start, text.data() + end, value).ec == std::errc())
            values[band] = value;
        ++band;
        start = end + 1;
    }
    return values;
}

std::string colormapText(const std::vector<std::pair<LONG, LONG>>& entries)
{
    std::string text;
    for (const auto& [value, colour] : entries)
        text += std::to_string(value) + ' ' + std::to_string(colour) + '\n';
    return text;
}

std::vector<std::pair<LONG, LONG>> colormapFrom(const std::string& text)
{
    std::vector<std::pair<LONG, LONG>> entries;
    std::istringstream in(text);
    LONG value = 0, colour = 0;
    // Stops at the first pair that cannot be read and keeps the pairs before it; an empty text
    // gives an empty map.
    while (in >> value >> colour)
        entries.emplace_back(value, colour);
    return entries;
}

// The first four parameters of the block statements: dataset, band, block
// row and block column.
void bindBlockKey(Statement& statement, const RasterInfo& info, LONG band, int64_t row, int64_t column)
{
    statement.bindInt(1, info.dataset);
    statement.bindInt(2, band);
    statement.bindInt(3, row);
    statement.bindInt(4, column);
}

bool compressed(const RasterInfo& info)
{
    // Every other compression type is stored as zlib data. Reader and writer both decide by this
    // test, so a dataset's compression must not change once blocks are stored.
    return info.compression != esriRasterCompressionUncompressed;
}

}  // namespace

// Cells of 1, 2 and 4 bits are not packed; each takes a whole byte. The 0 of an unsupported type
// is what loadRasterInfo uses to refuse a record.
uint32_t pixelTypeBytes(rstPixelType type)
{
    switch (type) {
    case PT_U1:
    case PT_U2:
    case PT_U4:
    case PT_UCHAR:
    case PT_CHAR: return 1;
    case PT_USHORT:
    case PT_SHORT: return 2;
    case PT_ULONG:
    case PT_LONG:
    case PT_FLOAT: return 4;
    case PT_DOUBLE: return 8;
    default: return 0;
    }
}

// The types of 1, 2 and 4 bits share VT_UI1 with PT_UCHAR, in line with their one byte per cell.
VARTYPE pixelTypeVarType(rstPixelType type)
{
    switch (type) {
    case PT_CHAR: return VT_I1;
    case PT_USHORT: return VT_UI2;
    case PT_SHORT: return VT_I2;
    case PT_ULONG: return VT_UI4;
    case PT_LONG: return VT_I4;
    case PT_FLOAT: return VT_R4;
    case PT_DOUBLE: return VT_R8;
    default: return VT_UI1;
    }
}

uint32_t RasterInfo::cellBytes() const
{
    return pixelTypeBytes(pixelType);
}

namespace {

template <class T>
void storeAs(double value, uint8_t* cell)
{
    // The bytes are copied because a cell's address inside a block buffer need not be aligned for
    // T.
    const T typed = static_cast<T>(value);
    std::memcpy(cell, &typed, sizeof typed);
}

template <class T>
double loadAs(const uint8_t* cell)
{
    T typed;
    std::memcpy(&typed, cell, sizeof typed);
    return static_cast<double>(typed);
}

}  // namespace

// Integer types drop the fraction after clamping: for PT_UCHAR 300 becomes 255, -5 becomes 0 and
// 12.9 becomes 12.
void storeCell(rstPixelType type, double value, uint8_t* cell)
{
    // NaN needs its own case, as std::clamp would pass it through and converting it to an integer
    // is undefined; it is stored as 0.
    auto clamp = [&](double low, double high) {
        return std::isnan(value) ? 0.0 : std::clamp(value, low, high);
    };
    switch (type) {
    case PT_CHAR: return storeAs<int8_t>(clamp(-128, 127), cell);
    case PT_USHORT: return storeAs<uint16_t>(clamp(0, 65535), cell);
    case PT_SHORT: return storeAs<int16_t>(clamp(-32768, 32767), cell);
    case PT_ULONG: return storeAs<uint32_t>(clamp(0, 4294967295.0), cell);
    case PT_LONG: return storeAs<int32_t>(clamp(-2147483648.0, 2147483647.0), cell);
    // Infinities and NaN are kept as they are. Finite values beyond the float range stop at its
    // largest value, so 1e300 becomes about 3.4e38 and not infinity.
    case PT_FLOAT:
        return storeAs<float>(std::isfinite(value)
                                  ? std::clamp(value, double(-std::numeric_limits<float>::max()),
                                               double(std::numeric_limits<float>::max()))
                                  : value,
                              cell);
    case PT_DOUBLE: return storeAs<double>(value, cell);
    default: return storeAs<uint8_t>(clamp(0, 255), cell);
    }
}

// No precision is lost here, since a double holds every integer of up to 32 bits and every float
// exactly.
double loadCell(rstPixelType type, const uint8_t* cell)
{
    switch (type) {
    case PT_CHAR: return loadAs<int8_t>(cell);
    case PT_USHORT: return loadAs<uint16_t>(cell);
    case PT_SHORT: return loadAs<int16_t>(cell);
    case PT_ULONG: return loadAs<uint32_t>(cell);
    case PT_LONG: return loadAs<int32_t>(cell);
    case PT_FLOAT: return loadAs<float>(cell);
    case PT_DOUBLE: return loadAs<double>(cell);
    default: return loadAs<uint8_t>(cell);
    }
}

HRESULT variantOfNodata(const RasterInfo& info, LONG band, VARIANT* out)
{
    AOE_CHECK_OUT(out);
    VariantInit(out);
    // The band counts from 0 and must lie within info.nodata, which loadRasterInfo sizes to the
    // number of bands; the index is not checked here.
    const std::optional<double>& nodata = info.nodata[size_t(band)];
    if (!nodata)
        return S_OK;
    return variantOfCell(info.pixelType, *nodata, out);
}

bool isNodataValue(double value, const std::optional<double>& nodata)
{
    if (!nodata)
        return false;
    // NaN compares unequal even to itself, so a plain comparison would find no cell for a NaN
    // nodata value.
    return std::isnan(*nodata) ? std::isnan(value) : value == *nodata;
}

bool maskBit(const uint8_t* mask, uint64_t cell)
{
    // Cell 10 lies in byte 1 and is shifted right by 7 - 2 = 5, which picks the bit 0x20.
    return (mask[cell / 8] >> (7 - cell % 8)) & 1;
}

void setMaskBit(uint8_t* mask, uint64_t cell)
{
    // Must mirror maskBit: cell 10 sets 0x80 >> 2 = 0x20 in byte 1. Bits are only ever switched
    // on, so the mask has to start zeroed.
    mask[cell / 8] |= uint8_t(0x80 >> (cell % 8));
}

// The value is converted without clamping and must already fit the type, as one from loadCell
// does. VariantInit does not release earlier contents, so the VARIANT must not own any.
HRESULT variantOfCell(rstPixelType type, double value, VARIANT* out)
{
    VariantInit(out);
    switch (type) {
    case PT_CHAR:
        out->vt = VT_I1;
        out->cVal = CHAR(value);
        break;
    case PT_USHORT:
        out->vt = VT_UI2;
        out->uiVal = USHORT(value);
        break;
    case PT_SHORT:
        out->vt = VT_I2;
        out->iVal = SHORT(value);
        break;
    case PT_ULONG:
        out->vt = VT_UI4;
        out->ulVal = ULONG(value);
        break;
    case PT_LONG:
        out->vt = VT_I4;
        out->lVal = LONG(value);
        break;
    case PT_FLOAT:
        out->vt = VT_R4;
        out->fltVal = float(value);
        break;
    case PT_DOUBLE:
        out->vt = VT_R8;
        out->dblVal = value;
        break;
    default:
        out->vt = VT_UI1;
        out->bVal = BYTE(value);
        break;
    }
    return S_OK;
}

// Can be called again on a store that already has the tables, because both statements create only
// what is absent.
HRESULT createRasterTables(Store& store)
{
    if (HRESULT hr = store.exec(kCreateRasters); FAILED(hr))
        return hr;
    return store.exec(kCreateBlocks);
}

// The fields are filled before they are checked, so after a failure info may hold part of a
// damaged record and should not be used.
HRESULT loadRasterInfo(Store& store, int64_t dataset, RasterInfo& info)
{
    Statement statement;
    if (HRESULT hr =
            store.prepare("SELECT bands, pixel_type, tile_width, tile_height, compression, quality,"
                          " pyramid_level, pyramid_resample, origin_x, origin_y, has_grid, anchor_x,"
                          " anchor_y, cell_x, cell_y, first_row, first_column, rows, columns, nodata,"
                          " has_colormap, colormap FROM gdb_rasters WHERE dataset = ?",
                          statement);
        FAILED(hr))
        return hr;
    statement.bindInt(1, dataset);
    const StepResult rc = statement.step();
    // Done without a row means the dataset has no record, which is reported as a bad store and
    // kept apart from a failed read.
    if (rc != StepResult::Row)
        return rc == StepResult::Done ? fail(fdo::E_BAD_STORE, "The raster dataset has no raster record.")
                                      : statement.failure("reading a raster record");
    info.dataset = dataset;
    // Result columns count from 0 in the order of the SELECT list, while bound parameters count
    // from 1.
    info.bands = LONG(statement.columnInt(0));
    info.pixelType = rstPixelType(statement.columnInt(1));
    info.tileWidth = LONG(statement.columnInt(2));
    info.tileHeight = LONG(statement.columnInt(3));
    info.compression = esriRasterCompressionType(statement.columnInt(4));
    info.quality = LONG(statement.columnInt(5));
    info.pyramidLevel = LONG(statement.columnInt(6));
    info.pyramidResample = rstResamplingTypes(statement.columnInt(7));
    info.origin.reset();
    // Testing the x column is enough, since saveRasterInfo writes both coordinates or two nulls.
    if (!statement.isNull(8))
        info.origin = std::make_pair(statement.columnDouble(8), statement.columnDouble(9));
    info.hasGrid = statement.columnInt(10) != 0;
    info.anchorX = statement.columnDouble(11);
    info.anchorY = statement.columnDouble(12);
    info.cellX = statement.columnDouble(13);
    info.cellY = statement.columnDouble(14);
    info.firstRow = statement.columnInt(15);
    info.firstColumn = statement.columnInt(16);
    info.rows = statement.columnInt(17);
    info.columns = statement.columnInt(18);
    // Needs info.bands, which is why the band count is read before this.
    info.nodata = nodataFrom(statement.columnText(19), info.bands);
    info.hasColormap = statement.columnInt(20) != 0;
    info.colormap = colormapFrom(statement.columnText(21));
    // blockBytes converts the tile sizes to unsigned, so a negative one would turn into a huge
    // block. Zero rows or columns are accepted: such a dataset has no extent yet.
    if (info.bands <= 0 || info.cellBytes() == 0 || info.tileWidth <= 0 || info.tileHeight <= 0 ||
        info.rows < 0 || info.columns < 0)
        return fail(fdo::E_BAD_STORE, "The raster record of the dataset is damaged.");
    return S_OK;
}

// Writes the whole row, replacing an existing one with the same dataset number, so the caller must
// pass a complete RasterInfo and not just the changed fields.
HRESULT saveRasterInfo(Store& store, const RasterInfo& info)
{
    Statement statement;
    if (HRESULT hr = store.prepare(
            "INSERT OR REPLACE INTO gdb_rasters VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
            "?,?)",
            statement);
        FAILED(hr))
        return hr;
    statement.bindInt(1, info.dataset);
    statement.bindInt(2, info.bands);
    statement.bindInt(3, info.pixelType);
    statement.bindInt(4, info.tileWidth);
    statement.bindInt(5, info.tileHeight);
    statement.bindInt(6, info.compression);
    statement.bindInt(7, info.quality);
    statement.bindInt(8, info.pyramidLevel);
    statement.bindInt(9, info.pyramidResample);
    // An absent origin is stored as two nulls, so that it stays distinct from an origin at (0, 0).
    if (info.origin) {
        statement.bindDouble(10, info.origin->first);
        statement.bindDouble(11, info.origin->second);
    } else {
        statement.bindNull(10);
        statement.bindNull(11);
    }
    statement.bindInt(12, info.hasGrid ? 1 : 0);
    statement.bindDouble(13, info.anchorX);
    statement.bindDouble(14, info.anchorY);
    statement.bindDouble(15, info.cellX);
    statement.bindDouble(16, info.cellY);
    statement.bindInt(17, info.firstRow);
    statement.bindInt(18, info.firstColumn);
    statement.bindInt(19, info.rows);
    statement.bindInt(20, info.columns);
    statement.bindText(21, nodataText(info.nodata));
    statement.bindInt(22, info.hasColormap ? 1 : 0);
    statement.bindText(23, colormapText(info.colormap));
    return stepDone(statement, "storing a raster record");
}

HRESULT deleteRasterRecords(Store& store, int64_t dataset)
{
    // The properties go before the blocks, and the first failure ends the loop. Deleting a dataset
    // without rows succeeds.
    for (const char* sql :
         {"DELETE FROM gdb_rasters WHERE dataset = ?", "DELETE FROM gdb_raster_blocks WHERE dataset = ?"}) {
        Statement statement;
        if (HRESULT hr = store.prepare(sql, statement); FAILED(hr))
            return hr;
        statement.bindInt(1, dataset);
        if (HRESULT hr = stepDone(statement, "deleting a raster"); FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT readRasterBlock(Store& store, const RasterInfo& info, const std::u16string& name, LONG band,
                        int64_t row, int64_t column, std::vector<uint8_t>& cells, bool& found, LONG level)
{
    found = false;
    Statement statement;
    // The statement comes from the store's cache and is used again, so each path after the step
    // resets it; otherwise SQLite would keep it active with its old row.
    if (HRESULT hr = store.cached("SELECT cells FROM gdb_raster_blocks WHERE dataset = ? AND band = ?"
                                  " AND block_row = ? AND block_column = ? AND level = ?",
                                  statement);
        FAILED(hr))
        return hr;
    bindBlockKey(statement, info, band, row, column);
    // bindBlockKey covers the first four parameters; the level is the fifth both here and in
    // writeRasterBlock.
    statement.bindInt(5, level);
    const StepResult rc = statement.step();
    // An unwritten block is no error: the call succeeds with found still false and leaves cells as
    // they were.
    if (rc == StepResult::Done) {
        statement.reset();
        return S_OK;
    }
    if (rc != StepResult::Row) {
        HRESULT hr = statement.failure("reading a raster block");
        statement.reset();
        return hr;
    }
    // The span points into memory of the current row, so the cells have to be unpacked or copied
    // before the statement is reset.
    std::span<const uint8_t> block = statement.columnBlob(0);
    const auto* data = static_cast<const Bytef*>(block.data());
    const uLong stored = uLong(block.size());
    // Tiles of 128 x 128 cells of 4 bytes give 65536 bytes; a block has to match this size
    // exactly.
    const uint64_t wanted = info.blockBytes();
    cells.resize(wanted);
    uLongf length = uLongf(wanted);
    bool whole = false;
    // length goes in as the room available and comes back as the bytes produced. Data that would
    // be longer makes uncompress fail, and shorter data is caught by the comparison.
    if (compressed(info))
        whole = uncompress(cells.data(), &length, data, stored) == Z_OK && length == wanted;
    else if (stored == wanted) {
        std::copy(data, data + stored, cells.begin());
        whole = true;
    }
    statement.reset();
    // By now cells has been resized and may be partly filled, so callers must go by the result and
    // found. The message counts bands from 1, the parameter from 0.
    if (!whole)
        return fail(fdo::E_BAD_STORE,
                    u"The raster dataset " + name + u" declares blocks of " +
                        utf16(std::to_string(info.tileWidth)) + u" x " +
                        utf16(std::to_string(info.tileHeight)) + u" cells, but its stored block (" +
                        utf16(std::to_string(row)) + u", " + utf16(std::to_string(column)) + u") of band " +
                        utf16(std::to_string(band + 1)) + u" holds fewer.",
                    IRawPixels::iid);
    found = true;
    return S_OK;
}

// cells must hold exactly info.blockBytes() bytes. The size is not checked here, but
// readRasterBlock refuses a block of any other size.
HRESULT writeRasterBlock(Store& store, const RasterInfo& info, LONG band, int64_t row, int64_t column,
                         const std::vector<uint8_t>& cells, LONG level)
{
    std::vector<Bytef> packed;
    const void* data = cells.data();
    size_t size = cells.size();
    if (compressed(info)) {
        // compressBound gives the largest size the packed data can reach; compress2 then lowers
        // length to the size used, and just that many bytes are stored.
        uLongf length = compressBound(uLong(cells.size()));
        packed.resize(length);
        if (compress2(packed.data(), &length, cells.data(), uLong(cells.size()), Z_DEFAULT_COMPRESSION) !=
            Z_OK)
            return fail(E_OUTOFMEMORY, "A raster block could not be compressed.", IRawPixels::iid);
        data = packed.data();
        size = length;
    }
    Statement statement;
    if (HRESULT hr = store.cached(
            "INSERT OR REPLACE INTO gdb_raster_blocks(dataset, band, block_row, block_column, level, cells)"
            " VALUES(?, ?, ?, ?, ?, ?)",
            statement);
        FAILED(hr))
        return hr;
    bindBlockKey(statement, info, band, row, column);
    statement.bindInt(5, level);
    // data points into either packed or cells, and both live until the step below has run.
    statement.bindBlob(6, data, size);
    if (statement.step() != StepResult::Done) {
        HRESULT hr = statement.failure("storing a raster block");
        statement.reset();
        return hr;
    }
    statement.reset();
    // Reached only after the block was stored, so a failed write is not noted.
    store.noteWrite();
    return S_OK;
}

}  // namespace aoengine
