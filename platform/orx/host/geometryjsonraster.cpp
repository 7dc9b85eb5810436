/*
 * Turns a raster into JSON and back, band by band, with cell bytes carried as base64 text exactly
 * as they lie in memory, with no change of byte order. Writing reads a band in full-width strips
 * through temporary tiles, joins them and encodes the result; no-data values and palette tiles go
 * through one shared tile form. Reading runs the other way: the raster is made first, then each
 * band is decoded, filled, given its palettes and appended. The reading helpers throw Failure on
 * bad input, and rasterFromJson turns that into an error text and a null result. Objects under
 * construction sit in holders until their next owner has accepted them.
 */
#include "orx/host/geometryjsonraster.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "orx/host/rasterband.h"
#include "orx/host/rastertile.h"
#include "orx/host/rastertools.h"
#include "orx/iorxpalette.h"
#include "orx/iorxrasterband.h"
#include "orx/iorxrastertools.h"

namespace orxhost {
namespace {

using nlohmann::json;

// A character's position is its 6-bit value, so 'A' is 0 and '/' is 63. base64 indexes it and
// unbase64 searches it as a C string, so both directions depend on this order.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and emits four 6-bit characters. Missing bytes in the last group
// count as zero and their characters become '='. The single byte 0x4D gives b = 0x4D0000, then the
// values 19 and 16, hence "TQ==".
std::string base64(const unsigned char* bytes, std::size_t n)
{
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((n + 2) / 3 * 4);
    for (std::size_t i = 0; i < n; i += 3) {
        const uint32_t b = (uint32_t{bytes[i]} << 16) | (i + 1 < n ? uint32_t{bytes[i + 1]} << 8 : 0) |
                           (i + 2 < n ? uint32_t{bytes[i + 2]} : 0);
        out.push_back(kAlphabet[(b >> 18) & 63]);
        out.push_back(kAlphabet[(b >> 12) & 63]);
        out.push_back(i + 1 < n ? kAlphabet[(b >> 6) & 63] : '=');
        out.push_back(i + 2 < n ? kAlphabet[b & 63] : '=');
    }
    return out;
}

// The inverse of base64, without tolerance for line breaks or other stray characters. On false,
// out may already hold the groups decoded before the bad one, so callers must discard it.
bool unbase64(const std::string& text, std::vector<unsigned char>& out)
{
    if (text.size() % 4 != 0)
        return false;
    out.clear();
    for (std::size_t i = 0; i < text.size(); i += 4) {
        uint32_t b = 0;
        int pads = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            uint32_t v = 0;
            // Padding counts only as the third or fourth character of the last group. Once one '='
            // is seen, pads == 0 fails below, so a letter after it is refused. The '\0' test there
            // is needed because strchr also finds the string's terminator.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                ++pads;
            } else if (const char* at = std::strchr(kAlphabet, c); at && c != '\0' && pads == 0) {
                v = static_cast<uint32_t>(at - kAlphabet);
            } else {
                return false;
            }
            b = (b << 6) | v;
        }
        // A group yields 3 - pads bytes: "TQ==" has two pads and gives back just 0x4D.
        out.push_back(static_cast<unsigned char>(b >> 16));
        if (pads < 2)
            out.push_back(static_cast<unsigned char>(b >> 8));
        if (pads < 1)
            out.push_back(static_cast<unsigned char>(b));
    }
    return true;
}

// Thrown by the reading helpers and caught in rasterFromJson, where the text becomes the caller's
// error. Code that calls these helpers from elsewhere must catch it too.
struct Failure {
    std::string what;
};

// The cells of one band a feature line may carry: a raster larger than this
// is refused rather than held whole in memory.
constexpr uint64_t kMostBandBytes = uint64_t(1) << 30;
// Rows of a band read at once when it is written into a line.
constexpr uint64_t kStripBytes = uint64_t(1) << 24;

// rows x columns x cellBytes, or a failure when it does not fit 64 bits.
uint64_t cellBytesOf(uint32_t rows, uint32_t columns, uint64_t cellBytes)
{
    // The first cast makes the whole product 128 bits wide, so it cannot wrap before the test.
    // With rows and columns both at 4294967295 the cell count still fits 64 bits, but with 8-byte
    // cells it no longer does.
    const unsigned __int128 bytes = (unsigned __int128)rows * columns * cellBytes;
    if (bytes > UINT64_MAX)
        throw Failure{"the raster is larger than any memory"};
    return uint64_t(bytes);
}

// The form shared by no-data values, palette keys and palette colours; tileFrom reads it back.
// Only STRING tiles carry a width, as for other kinds the reader gets the cell size from the
// interpretation.
json tileJson(const IORXTile& tile)
{
    const uint64_t bytes = uint64_t{tile.getRows()} * tile.getColumns() * (tile.getBitsPerCell() / 8);
    json out = {{"interpretation", static_cast<int32_t>(tile.getInterpretation())},
                {"rows", tile.getRows()},
                {"columns", tile.getColumns()},
                {"cells", base64(static_cast<const unsigned char*>(tile.getCellData()), bytes)}};
    if (tile.getInterpretation() == ORX_Interpretation::STRING)
        out["width"] = tile.getBitsPerCell() / 8;
    return out;
}

uint32_t count(const json& j, const char* name)
{
    // The order matters: contains is false for a value that is not an object, and the number is
    // fetched only once its type is known. Negative numbers, and fractions even when written as
    // 3.0, are refused.
    if (!j.contains(name) || !j.at(name).is_number_unsigned() || j.at(name).get<uint64_t>() > UINT32_MAX)
        throw Failure{std::string("\"") + name + "\" is not a 32-bit count"};
    return j.at(name).get<uint32_t>();
}

double real(const json& j)
{
    if (!j.is_number())
        throw Failure{"a raster value is not a number"};
    return j.get<double>();
}

// Also used for tile_size, whose counts therefore arrive as doubles and are range-checked by the
// caller.
std::pair<double, double> pair(const json& j, const char* name)
{
    if (!j.contains(name) || !j.at(name).is_array() || j.at(name).size() != 2)
        throw Failure{std::string("\"") + name + "\" is not a pair of numbers"};
    return {real(j.at(name)[0]), real(j.at(name)[1])};
}

ORX_Interpretation interpretation(const json& j)
{
    if (!j.contains("interpretation") || !j.at("interpretation").is_number_integer())
        throw Failure{"no cell interpretation"};
    const auto value = static_cast<ORX_Interpretation>(j.at("interpretation").get<int32_t>());
    if (!hostKnowsInterpretation(value))
        throw Failure{"an unknown cell interpretation"};
    return value;
}

// The exact size match is what lets callers copy the result into a tile or band without further
// bounds checks on the source.
std::vector<unsigned char> cells(const json& j, uint64_t expected)
{
    std::vector<unsigned char> bytes;
    if (!j.contains("cells") || !j.at("cells").is_string() ||
        !unbase64(j.at("cells").get<std::string>(), bytes))
        throw Failure{"the cells are not base64"};
    if (bytes.size() != expected)
        throw Failure{"the cells do not fill the raster"};
    return bytes;
}

// Returns a new tile that the caller must destroy or hand on; throws Failure otherwise.
IORXTile* tileFrom(const json& j)
{
    const ORX_Interpretation kind = interpretation(j);
    const uint32_t width = kind == ORX_Interpretation::STRING ? count(j, "width") : 0;
    const uint32_t rows = count(j, "rows"), columns = count(j, "columns");
    // The cells the line holds are checked before the tile is made, so
    // that a tile is never larger than its line.
    const uint64_t bytes =
        cellBytesOf(rows, columns, kind == ORX_Interpretation::STRING ? width : hostBytesPerCell(kind));
    const std::vector<unsigned char> data = cells(j, bytes);
    MemoryTile* tile = MemoryTile::create(kind, rows, columns, width);
    if (!tile)
        throw Failure{"the tile cannot be made"};
    // From here a throw destroys the tile; release at the end passes it to the caller.
    std::unique_ptr<IORXTile, void (*)(IORXTile*)> hold(tile, [](IORXTile* t) { t->destroy(); });
    // The tile's own dimensions are compared with the byte count worked out from the line, so the
    // copy below moves exactly as many bytes as the tile holds.
    if (uint64_t{tile->getRows()} * tile->getColumns() * (tile->getBitsPerCell() / 8) != bytes)
        throw Failure{"the tile cannot be made"};
    if (bytes > 0 && tile->copyCellsFrom(data.data(), bytes) != 0)
        throw Failure{"the tile refuses its cells"};
    return hold.release();
}

}  // namespace

// Stops at the first band that cannot be written. By then out already holds the raster's
// properties but no "bands", so it is usable only when the result is true.
bool rasterToJson(const IORXRaster& raster, json& out, std::string& error)
{
    const IORXRasterProperties& p = raster.getProperties();
    out = {{"type", "raster"},
           {"rows", p.getRowCount()},
           {"columns", p.getColumnCount()},
           {"cell_spacing", {p.getCellSpacingX(), p.getCellSpacingY()}},
           {"reference_fraction", {p.getReferenceFractionX(), p.getReferenceFractionY()}},
           {"origin", {p.getOriginX(), p.getOriginY()}},
           {"rotation", p.getRotation()},
           {"shear", p.getShear()}};
    json bands = json::array();
    for (uint32_t b = 0; b < raster.getBandCount(); ++b) {
        IORXRasterBand* band = raster.getBand(b);
        const IORXRasterBandProperties& bp = band->getProperties();
        const uint32_t cellBytes = hostBytesPerCell(bp.getInterpretation());
        if (cellBytes == 0) {
            error = "band " + std::to_string(b) + " has cells of no fixed size";
            return false;
        }
        json entry = {{"name", bp.getName()},
                      {"interpretation", static_cast<int32_t>(bp.getInterpretation())},
                      {"kind", bp.getKind()},
                      {"tile_size", {bp.getTileRows(), bp.getTileColumns()}}};
        const uint32_t rows = p.getRowCount(), columns = p.getColumnCount();
        const uint64_t rowBytes = uint64_t{columns} * cellBytes;
        // The limit is per band, not per raster. A band of 16384 x 16384 four-byte cells is
        // exactly 2^30 bytes and still passes.
        if (rowBytes * rows > kMostBandBytes) {
            error = "band " + std::to_string(b) + " holds " + std::to_string(rows) + " x " +
                    std::to_string(columns) + " cells, more than a feature line carries";
            return false;
        }
        std::vector<unsigned char> all;
        // An empty raster must skip this: rowBytes would be zero in the division, or the clamp's
        // upper bound would fall below 1. With 1000 columns of 8 bytes a strip is 16777216 / 8000
        // = 2097 rows, so 5000 rows are read as 2097, 2097 and 806. A row longer than a strip's
        // budget gives 0, which the clamp raises to 1 so that the loop advances.
        if (rows > 0 && columns > 0) {
            // The band is read in strips of whole rows; a band served by a
            // populator is told so first.
            const uint32_t strip = uint32_t(std::clamp<uint64_t>(kStripBytes / rowBytes, 1, rows));
            (void)band->announceBlockPattern(0, rows, 0, columns, strip, columns);
            all.reserve(rowBytes * rows);
            for (uint32_t row = 0; row < rows; row += strip) {
                const uint32_t height = std::min(strip, rows - row);
                MemoryTile* tile = MemoryTile::create(bp.getInterpretation(), height, columns);
                if (!tile || band->fillTile(*tile, row, 0) != 0) {
                    if (tile)
                        tile->destroy();
                    error = "the cells of band " + std::to_string(b) + " cannot be read";
                    return false;
                }
                const auto* cells = static_cast<const unsigned char*>(tile->getCellData());
                // Each strip spans all columns, so appending strips from the top down leaves the
                // band's rows in one unbroken run.
                all.insert(all.end(), cells, cells + rowBytes * height);
                tile->destroy();
            }
        }
        entry["cells"] = base64(all.data(), all.size());
        if (const IORXTile* nodata = band->getNodataValue())
            entry["nodata"] = tileJson(*nodata);
        json palettes = json::array();
        for (uint32_t k = 0; k < band->getPaletteCount(); ++k) {
            const IORXPalette* palette = band->getPalette(k);
            palettes.push_back({{"name", palette->getName()},
                                {"keys", tileJson(*palette->getKeyTile())},
                                {"colours", tileJson(*palette->getColourTile())}});
        }
        // The key is left out when the band has no palettes; the reader treats its absence the
        // same way.
        if (!palettes.empty())
            entry["palettes"] = palettes;
        bands.push_back(entry);
    }
    out["bands"] = bands;
    return true;
}

// Returns a new raster owned by the caller, or null with the reason in error. Rotation and shear
// default to 0 when absent; the other raster properties are required.
IORXGeometry* rasterFromJson(const json& j, std::string& error)
{
    MemoryRasterTools& tools = hostRasterTools();
    // Declared outside the try so that the cleanup after the handlers can see it; it stays null if
    // the failure comes before createRaster.
    IORXRaster* raster = nullptr;
    try {
        const uint32_t rows = count(j, "rows"), columns = count(j, "columns");
        const auto [sx, sy] = pair(j, "cell_spacing");
        const auto [fx, fy] = pair(j, "reference_fraction");
        const auto [ox, oy] = pair(j, "origin");
        const double rotation = real(j.value("rotation", json(0.0)));
        const double shear = real(j.value("shear", json(0.0)));
        IORXRasterProperties* properties =
            tools.createRasterProperties(rows, columns, sx, sy, fx, fy, ox, oy, rotation, shear);
        if (!properties)
            throw Failure{"the raster's properties cannot be made"};
        raster = tools.createRaster(properties);
        if (!raster)
            throw Failure{"the raster cannot be made"};
        if (!j.contains("bands") || !j.at("bands").is_array())
            throw Failure{"\"bands\" is not a list"};
        for (const json& b : j.at("bands")) {
            const ORX_Interpretation kind = interpretation(b);
            const uint32_t cellBytes = hostBytesPerCell(kind);
            if (cellBytes == 0)
                throw Failure{"a band has cells of no fixed size"};
            const auto [tileRows, tileColumns] = pair(b, "tile_size");
            // Written as a negated range so that NaN fails as well; converting an out-of-range
            // double to uint32_t would be undefined.
            if (!(tileRows >= 0 && tileRows <= UINT32_MAX && tileColumns >= 0 && tileColumns <= UINT32_MAX))
                throw Failure{"the tile size is out of range"};
            if (!b.contains("name") || !b.at("name").is_string())
                throw Failure{"a band has no name"};
            // Decoded and measured before the band is made, so a line with too few cells fails
            // before a band of the claimed size is built.
            std::vector<unsigned char> data = cells(b, cellBytesOf(rows, columns, cellBytes));
            IORXTile* nodata = b.contains("nodata") ? tileFrom(b.at("nodata")) : nullptr;
            IORXRasterBandProperties* bandProperties = tools.createBandProperties(
                b.at("name").get<std::string>().c_str(), kind, count(b, "kind"),
                static_cast<uint32_t>(tileRows), static_cast<uint32_t>(tileColumns));
            // The band gets its own clone, as the original properties were already given to
            // createRaster.
            IORXRasterBand* made = tools.createBand(nullptr, properties->clone(), bandProperties, nodata);
            std::unique_ptr<IORXRasterBand, void (*)(IORXRasterBand*)> band(made, [](IORXRasterBand* p) {
                if (p)
                    p->destroy();
            });
            // The cast yields null both for a null band and for one of another class, so one test
            // covers both. The size comparison keeps the copy below within the band's storage.
            auto* memory = dynamic_cast<MemoryRasterBand*>(made);
            if (!memory || memory->cells().size() != data.size())
                throw Failure{"the band cannot be made"};
            std::copy(data.begin(), data.end(), memory->cells().begin());
            if (b.contains("palettes")) {
                for (const json& p : b.at("palettes")) {
                    if (!p.is_object() || !p.contains("keys") || !p.contains("colours"))
                        throw Failure{"a palette is not keys and colours"};
                    // Held while the colours are read, because tileFrom can throw and the keys
                    // would then be lost. They are released only into the createPalette call.
                    std::unique_ptr<IORXTile, void (*)(IORXTile*)> keys(tileFrom(p.at("keys")),
                                                                        [](IORXTile* t) { t->destroy(); });
                    IORXTile* colours = tileFrom(p.at("colours"));
                    IORXPalette* palette =
                        tools.createPalette(p.value("name", std::string()).c_str(), keys.release(), colours);
                    if (!palette)
                        throw Failure{"a palette cannot be made"};
                    // A nonzero result leaves the palette with this function, which must destroy
                    // it before throwing.
                    if (band->takePalette(palette) != 0) {
                        palette->destroy();
                        throw Failure{"the band refuses a palette"};
                    }
                }
            }
            // The band is lent with get and released only after the raster accepts it. Releasing
            // first would lose the band on refusal; not releasing would destroy one the raster now
            // holds.
            if (raster->appendBand(band.get()) != 0)
                throw Failure{"the raster refuses a band"};
            band.release();
        }
        return raster;
    } catch (const Failure& failure) {
        error = failure.what;
    } catch (const json::exception& e) {
        error = e.what();
    }
    // Reached only after a failure; a partly filled raster is never returned.
    if (raster)
        raster->destroy();
    return nullptr;
}

}  // namespace orxhost
