/*
 * Fills a caller's block with the cells of a raster dataset, one whole band after another, and on
 * request an alpha band at the end made from the bands' nodata masks. fillBlock lays out the block
 * and calls readBand for each band, which reads a pixel block, merges its mask into the alpha
 * cells and copies its pixels. The bands must be read in ascending order: the first one
 * initialises the alpha cells and maskSeen_, and the later ones are compared with them.
 */
#include "raster/geodbrasterpopulator.h"

#include "raster/rastercom.h"

#include "coercion/cellmodel.h"
#include "core/numberedmessages.h"

#include "arcobjects/raster.h"

#include <cstring>

using namespace georaster;

namespace {

// Alpha of a cell that holds data, for each alpha width; nodata cells get 0.
constexpr uint8_t kFull8 = 0xFF;
constexpr uint16_t kFull16 = 0xFFFF;

// The first cell sits in the highest bit: cell 10 is bit 5 of byte 1, mask 0x20.
// GeodbRasterFeature writes its masks in the same order.
bool maskBit(const uint8_t* mask, uint64_t cell)
{
    return (mask[cell / 8] >> (7 - cell % 8)) & 1;
}

// Copies whole cells only: the bands a geodatabase raster gives the host are
// numeric or single-channel, whose cells are one channel wide.
bool copiedWhole(ORX_Interpretation interpretation)
{
    using enum ORX_Interpretation;
    const uint32_t size = coercion::bytesPerCell(interpretation);
    const ORX_Interpretation channel = coercion::channelCellType(interpretation);
    // A cell made of several channels is wider than its channel type and is refused, as are 64-bit
    // integers.
    return size != 0 && channel != NONE && coercion::bytesPerCell(channel) == size && channel != UINT64 &&
           channel != INT64;
}

}  // namespace

// The interpretations stand in the order of the bands in the block; with singleAlpha the last one
// describes the alpha band, which the dataset itself does not have.
GeodbRasterPopulator::GeodbRasterPopulator(std::vector<ORX_Interpretation> interpretations,
                                           com::Ptr<IRasterDataset> raster, IORXLogFile* log,
                                           const IORXString& name, bool singleAlpha)
    : interpretations_(std::move(interpretations)), singleAlpha_(singleAlpha), raster_(std::move(raster)),
      log_(log), name_(name)
{
}

GeodbRasterPopulator::~GeodbRasterPopulator() = default;

// The copy uses the same dataset and log. maskSeen_ is not carried over, and need not be, since
// fillBlock resets it before using it.
IORXRasterInterleavedTilePopulator* GeodbRasterPopulator::clone() const
{
    return new GeodbRasterPopulator(interpretations_, raster_, log_, name_, singleAlpha_);
}

// The alpha entry is in the list and so is counted. Three UINT8 bands and ALPHA8 over 65536 cells
// take 262144 bytes.
uint64_t GeodbRasterPopulator::blockBytes(uint64_t cells) const
{
    uint64_t bytes = 0;
    for (ORX_Interpretation interpretation : interpretations_)
        bytes += coercion::bytesPerCell(interpretation) * cells;
    return bytes;
}

// Returns 1 so that a caller can log a failed COM call and leave in one statement.
uint32_t GeodbRasterPopulator::refused(uint32_t number, HRESULT hr, IUnknown* object, REFIID iid)
{
    logNumberedMessage(log_, kORXError, number, name_.str(), resultText(hr), getComErrorTextOf(object, iid));
    return 1;
}

uint32_t GeodbRasterPopulator::fillBlock(uint32_t firstRow, uint32_t rows, uint32_t firstColumn,
                                         uint32_t columns, void* block)
{
    const com::Ptr<IRasterBandCollection> bands(raster_);
    if (!bands)
        throw com::ComError(E_POINTER);
    LONG count = 0;
    com::check(bands->get_Count(&count));
    // The list holds one entry per band (and the alpha entry); a raster
    // whose bands it does not describe is not read past the list.
    const uint64_t listed = interpretations_.size() - (singleAlpha_ ? 1 : 0);
    // The last test matters for an empty list with singleAlpha_: listed has then wrapped round to
    // a huge number, which no band count would exceed.
    if (count < 0 || uint64_t(count) > listed || (singleAlpha_ && interpretations_.empty()))
        return reportNullPointer(log_);
    const uint64_t cells = uint64_t(rows) * columns;
    auto* destination = static_cast<uint8_t*>(block);
    uint8_t* alpha = nullptr;
    if (singleAlpha_) {
        // Forgets the mask state of the previous block, which would otherwise show up as a
        // disagreement in this one.
        maskSeen_ = false;
        uint64_t offset = 0;
        for (LONG i = 0; i < count; ++i)
            offset += coercion::bytesPerCell(interpretations_[size_t(i)]) * cells;
        // The alpha cells start behind all band cells, and their place must be known before the
        // first band is read. Three UINT16 bands of 65536 cells put them at byte 393216.
        alpha = destination + offset;
    }
    for (LONG i = 0; i < count; ++i) {
        if (readBand(uint32_t(i), firstRow, rows, firstColumn, columns, destination, alpha))
            return 1;
        // Advances by the band's own cell width, so bands of different widths can follow one
        // another.
        destination += coercion::bytesPerCell(interpretations_[size_t(i)]) * cells;
    }
    return 0;
}

uint32_t GeodbRasterPopulator::readBand(uint32_t band, uint32_t firstRow, uint32_t rows, uint32_t firstColumn,
                                        uint32_t columns, uint8_t* destination, uint8_t* alpha)
{
    // Not checked for null, because fillBlock has already obtained this interface from the same
    // dataset.
    const com::Ptr<IRasterBandCollection> bands(raster_);
    com::Ptr<IRasterBand> rasterBand;
    if (FAILED(bands->Item(LONG(band), &rasterBand)) || !rasterBand)
        return reportNullPointer(log_);
    const com::Ptr<IRawPixels> pixels(rasterBand);
    if (!pixels)
        return reportNullPointer(log_);
    com::Ptr<IPnt> size = createRunningObject<IPnt>(CLSID_Pnt);
    com::Ptr<IPnt> topLeft = createRunningObject<IPnt>(CLSID_Pnt);
    if (!size || !topLeft)
        throw com::ComError(E_POINTER);
    // Columns before rows, as x before y; the top left corner below follows the same order.
    com::check(size->SetCoords(columns, rows));
    com::Ptr<IPixelBlock> created;
    if (HRESULT hr = pixels->CreatePixelBlock(size, &created); FAILED(hr))
        return refused(kPixelBlockNotCreated, hr, pixels.GetInterfacePtr(), IRawPixels::iid);
    com::check(topLeft->SetCoords(firstColumn, firstRow));
    if (HRESULT hr = pixels->Read(topLeft, created); FAILED(hr))
        return refused(kPixelBlockNotRead, hr, pixels.GetInterfacePtr(), IRawPixels::iid);
    const com::Ptr<IPixelBlock3> block(created);
    if (!block)
        throw com::ComError(E_POINTER);

    const uint64_t cells = uint64_t(rows) * columns;
    const ORX_Interpretation last = interpretations_.back();
    // The mask comes from the pixel block just read for this band, so no second read is needed.
    if (alpha && (last == ORX_Interpretation::ALPHA8 || last == ORX_Interpretation::ALPHA16))
        if (mergeAlphaMask(*block, band == 0, firstRow, firstColumn, cells, alpha))
            return 1;
    const ORX_Interpretation interpretation = interpretations_[band];
    if (!copiedWhole(interpretation)) {
        logNumberedMessage(log_, kORXError, kCellTypeNotSupported,
                           std::string(coercion::interpretationName(interpretation)));
        return 1;
    }
    return copyCells(*block, interpretation, firstRow, firstColumn, cells, destination);
}

uint32_t GeodbRasterPopulator::copyCells(IPixelBlock3& block, ORX_Interpretation interpretation,
                                         uint32_t firstRow, uint32_t firstColumn, uint64_t cells,
                                         uint8_t* destination)
{
    com::Variant data;
    // Plane 0 is the only one used: the pixel block was made from a single band.
    if (HRESULT hr = block.get_PixelDataByRef(0, &data); FAILED(hr))
        return refused(kPixelDataRefused, hr, &block, IPixelBlock3::iid);
    SAFEARRAY* array = arrayOf(data);
    const uint32_t bytes = coercion::bytesPerCell(interpretation);
    void* source = nullptr;
    // The copy is one run; an array of another cell width or size than the
    // band's would be read past its end.
    if (!array || SafeArrayGetElemsize(array) != bytes || elementCount(array) < cells ||
        FAILED(SafeArrayAccessData(array, &source))) {
        logNumberedMessage(log_, kORXError, kPixelDataNotAccessible, name_.str(), std::to_string(firstRow),
                           std::to_string(firstColumn));
        return 1;
    }
    std::memcpy(destination, source, cells * bytes);
    (void)SafeArrayUnaccessData(array);  // unlocking an array that was locked does not fail
    return 0;
}

// Keeps a cell as data if at least one band has data there. The first band sets the alpha cells
// from its mask, or all to full without one. A later band can only turn cells from nodata to data,
// and any difference between the bands is reported by a warning, not a failure.
uint32_t GeodbRasterPopulator::mergeAlphaMask(IPixelBlock3& block, bool firstBand, uint32_t firstRow,
                                              uint32_t firstColumn, uint64_t cells, uint8_t* alpha)
{
    const bool wide = interpretations_.back() == ORX_Interpretation::ALPHA16;
    VARIANT_BOOL present = VARIANT_FALSE;
    if (HRESULT hr = block.get_HasNoDataMask(0, &present); FAILED(hr))
        return refused(kPixelDataRefused, hr, &block, IPixelBlock3::iid);
    const bool hasMask = present == VARIANT_TRUE;
    // One band with a mask and another without already disagree, before a single cell is compared.
    bool disagree = !firstBand && hasMask != maskSeen_;
    // Goes through memcpy because the alpha cells may start at an odd address: one UINT8 band of 5
    // cells puts them at byte 5.
    auto setCell = [&](uint64_t k, bool data) {
        if (wide) {
            const uint16_t value = data ? kFull16 : 0;
            std::memcpy(alpha + k * 2, &value, 2);
        } else {
            alpha[k] = data ? kFull8 : 0;
        }
    };
    auto cellIsData = [&](uint64_t k) {
        if (wide) {
            uint16_t value;
            std::memcpy(&value, alpha + k * 2, 2);
            return value != 0;
        }
        return alpha[k] != 0;
    };
    if (hasMask && !disagree) {
        com::Variant mask;
        if (HRESULT hr = block.get_NoDataMaskByRef(0, &mask); FAILED(hr))
            return refused(kPixelDataRefused, hr, &block, IPixelBlock3::iid);
        SAFEARRAY* array = arrayOf(mask);
        void* bits = nullptr;
        // One mask byte covers eight cells, so the array must hold at least cells / 8 bytes,
        // rounded up.
        if (!array || SafeArrayGetElemsize(array) != 1 || elementCount(array) * 8 < cells ||
            FAILED(SafeArrayAccessData(array, &bits))) {
            logNumberedMessage(log_, kORXError, kPixelDataNotAccessible, name_.str(),
                               std::to_string(firstRow), std::to_string(firstColumn));
            return 1;
        }
        const auto* maskBytes = static_cast<const uint8_t*>(bits);
        if (firstBand)
            maskSeen_ = true;
        for (uint64_t k = 0; k < cells; ++k) {
            const bool data = maskBit(maskBytes, k);
            if (firstBand) {
                // With cell 5 nodata in the first band, its alpha is 0 here; if the second band
                // has data there, the branch below raises it to full and notes the disagreement.
                setCell(k, data);
            } else if (cellIsData(k) != data) {
                // A cell that is data in any band is data.
                disagree = true;
                setCell(k, true);
            }
        }
        (void)SafeArrayUnaccessData(array);  // unlocking an array that was locked does not fail
    } else if (firstBand || (!hasMask && maskSeen_)) {
        // A band without a mask has data everywhere, so all alpha cells become full, even those an
        // earlier mask had cleared. In the opposite case, a mask after a first band without one,
        // neither branch runs and the cells stay full.
        std::memset(alpha, 0xFF, cells * (wide ? 2 : 1));
    }
    // Logged once per band and block at most, however many cells differ.
    if (disagree)
        logNumberedMessage(log_, kORXWarning, kNodataMasksDisagree, name_.str());
    return 0;
}
