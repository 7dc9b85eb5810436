/*
 * Copies texture pixels from a multipatch into the host's buffer one block at a time, and keeps
 * COM initialised while populators exist. Construction, also through clone(), counts a populator
 * in, but only destroy() counts it out, so an instance must be ended by destroy() and not by a
 * plain delete.
 */
#include "geometry/geodbtexturepopulator.h"

#include "core/numberedmessages.h"

#include "arcobjects/geometry.h"

#include "com/apartment.h"
#include "com/comerror.h"

namespace {

// Populators share one COM initialisation: the first made initialises,
// the last released undoes it unless the thread was already in the other
// model.
uint32_t populatorCount = 0;
bool uninitialiseAtLast = false;

void countIn()
{
    // RPC_E_CHANGED_MODE means that this call initialised nothing and must not be balanced. Other
    // successful results, S_FALSE included, need their own CoUninitialize.
    if (populatorCount == 0)
        uninitialiseAtLast = CoInitialize(nullptr) != RPC_E_CHANGED_MODE;
    ++populatorCount;
}

void countOut()
{
    if (populatorCount == 0)
        return;
    if (--populatorCount == 0 && uninitialiseAtLast) {
        uninitialiseAtLast = false;
        CoUninitialize();
    }
}

}  // namespace

GeodbTexturePopulator::GeodbTexturePopulator(IORXLogFile* log, com::Ptr<IGeneralMultiPatchInfo> info,
                                             uint32_t material, uint32_t bytesPerPixel, bool readFromCopy)
    : log_(log), info_(std::move(info)), material_(material), bytesPerPixel_(bytesPerPixel),
      readFromCopy_(readFromCopy)
{
    countIn();
}

GeodbTexturePopulator::~GeodbTexturePopulator() = default;

IORXRasterInterleavedTilePopulator* GeodbTexturePopulator::clone() const
{
    // The clone shares the source multipatch but not the private copy; when reading from a copy it
    // makes its own at its first block.
    return new GeodbTexturePopulator(log_, info_, material_, bytesPerPixel_, readFromCopy_);
}

void GeodbTexturePopulator::destroy()
{
    // Deleted first, so that the held interfaces are released while COM is still initialised.
    // countOut uses only file-level state and needs no object.
    delete this;
    countOut();
}

uint32_t GeodbTexturePopulator::liveCount()
{
    return populatorCount;
}

com::Ptr<IGeneralMultiPatchInfo> GeodbTexturePopulator::source()
{
    if (!info_)
        throw com::ComError(E_POINTER);
    if (!readFromCopy_)
        return info_;
    if (!copy_) {
        com::Ptr<IClone> original(info_);
        com::Ptr<IClone> copy;
        if (!original || FAILED(original->Clone(&copy)) || !copy)
            throw com::ComError(E_POINTER);
        copy_ = com::Ptr<IGeneralMultiPatchInfo>(copy);
        if (!copy_)
            throw com::ComError(E_NOINTERFACE);
    }
    return copy_;
}

uint32_t GeodbTexturePopulator::fillBlock(uint32_t firstRow, uint32_t rows, uint32_t firstColumn,
                                          uint32_t columns, void* block)
{
    com::Ptr<IGeneralMultiPatchInfo> info = source();
    auto* out = static_cast<uint8_t*>(block);
    // A colour value has four bytes, so no more are written, although the output still advances by
    // the full pixel size. With 3 bytes per pixel, 0x00336699 is written as 0x99, 0x66, 0x33.
    const uint32_t written = bytesPerPixel_ < 4 ? bytesPerPixel_ : 4;
    for (uint32_t r = firstRow; r < firstRow + rows; ++r) {
        for (uint32_t c = firstColumn; c < firstColumn + columns; ++c) {
            LONG colour = 0;
            const HRESULT hr =
                info->get_MaterialTexturePixelColor(LONG(material_), LONG(r), LONG(c), &colour);
            // The first unreadable pixel ends the block; pixels before it are already in the
            // caller's buffer.
            if (FAILED(hr)) {
                GEODB_LOG_COM_ERROR(log_, "IGeneralMultiPatchInfo::get_MaterialTexturePixelColor()", hr);
                return 1;
            }
            const auto value = static_cast<uint32_t>(colour);
            for (uint32_t b = 0; b < written; ++b)
                out[b] = static_cast<uint8_t>(value >> (8 * b));
            out += bytesPerPixel_;
        }
    }
    return 0;
}
