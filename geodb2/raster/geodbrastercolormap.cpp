// GeodbRasterFeature: the colour map a raster dataset carries after a host
// raster is stored into it.  One palette on a single band becomes the
// dataset's colour map; a dataset keeps one colour map across the rasters
// written into it.
#include "raster/geodbrasterfeature.h"

#include "raster/rastercom.h"

#include "coercion/cellmodel.h"
#include "coercion/coercedrivers.h"
#include "core/geodbformattypes.h"
#include "core/geodbpathfunctions.h"
#include "core/numberedmessages.h"
#include "core/superstring.h"
#include "core/writersettings.h"

#include "arcobjects/raster.h"
#include "orx/iorxpalette.h"
#include "orx/iorxraster.h"
#include "orx/iorxrasterband.h"
#include "orx/iorxrastertools.h"
#include "orx/orxutil.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace georaster;
using wyn::ex::UString;

namespace {

constexpr const char* kWriterWord = "writer";

// The accepted palette interpretations and what they become.
struct Accepted {
    ORX_Interpretation from;
    ORX_Interpretation to;
};
constexpr Accepted kKeyTypes[] = {{ORX_Interpretation::UINT16, ORX_Interpretation::UINT16},
                                  {ORX_Interpretation::UINT8, ORX_Interpretation::UINT8}};
// A GRAY8 colour table is taken too, but its target differs from its source, and that difference
// is what triggers the conversion warning in prepareColormap.
constexpr Accepted kColourTypes[] = {{ORX_Interpretation::RGB24, ORX_Interpretation::RGB24},
                                     {ORX_Interpretation::GRAY8, ORX_Interpretation::RGB24}};

// Null means that the interpretation is not accepted; otherwise the result points into the table
// itself.
template <size_t N>
const Accepted* lookup(const Accepted (&table)[N], ORX_Interpretation interpretation)
{
    for (const Accepted& entry : table)
        if (entry.from == interpretation)
            return &entry;
    return nullptr;
}

// Lists only the types that are taken unchanged, so for the colour table the message names RGB24
// and not GRAY8.
template <size_t N>
std::string acceptedNames(const Accepted (&table)[N])
{
    std::string text;
    for (const Accepted& entry : table)
        if (entry.from == entry.to) {
            if (!text.empty())
                text += ", ";
            text += coercion::interpretationName(entry.from);
        }
    return text;
}

// Ends a tile through destroy() on every way out of prepareColormap, including the early error
// returns. It must not be copied, or both copies would destroy the same tile.
struct TileEnd {
    IORXTile* tile;
    ~TileEnd()
    {
        if (tile)
            tile->destroy();
    }
};

}  // namespace

// Checks the raster's palette against the dataset and chooses its colour map. After a result of 0,
// newColormap is null if the raster has no palette, a newly loaded map if the dataset is fresh and
// has none yet, or existingColormap itself if the entries agree.
uint32_t GeodbRasterFeature::prepareColormap(IORXRaster& hostRaster, IORXRasterTools& factory,
                                             com::Ptr<IRasterColormap> existingColormap,
                                             com::Ptr<IRasterColormap>& newColormap)
{
    newColormap.Release();
    // An alpha band is no band of the dataset (it becomes the masks), so a
    // palette raster read with its nodata as an alpha band is one of a
    // single band.
    uint32_t bandCount = 0;
    uint32_t paletteCount = 0;
    for (uint32_t i = 0; i < hostRaster.getBandCount(); ++i)
        if (const IORXRasterBand* band = hostRaster.getBand(i)) {
            paletteCount += band->getPaletteCount();
            const ORX_Interpretation kind = band->getProperties().getInterpretation();
            bandCount += kind == ORX_Interpretation::ALPHA8 || kind == ORX_Interpretation::ALPHA16 ? 0 : 1;
        }
    const std::string formatName =
        writerSettings_ ? formatTypeName(writerSettings_->formatType) : std::string();
    // A GRAY8 band with one palette beside an ALPHA8 band counts as one band and one palette and
    // passes; three colour bands of which one has a palette are refused here.
    if (bandCount >= 2 && paletteCount != 0)
        return logNumberedMessage(writeLog_, kORXError, kPaletteOnSeveralBands, formatName, kWriterWord);
    if (paletteCount >= 2)
        return logNumberedMessage(writeLog_, kORXError, kSeveralPalettes, formatName, kWriterWord);
    // A raster without a palette suits a new dataset or one without a colour map. In a dataset
    // that has one, its cells would be shown through colours that were never meant for them.
    if (paletteCount == 0) {
        if (freshlyDefined_ || !existingColormap)
            return 0;
        return logNumberedMessage(writeLog_, kORXError, kColormapMismatch);
    }

    IORXRasterBand& band = *hostRaster.getBand(0);
    const IORXPalette* palette = band.getPalette(0);
    if (!palette || !palette->getKeyTile() || !palette->getColourTile())
        return reportNullPointer(writeLog_);
    const ORX_Interpretation keyType = palette->getKeyTile()->getInterpretation();
    const ORX_Interpretation colourType = palette->getColourTile()->getInterpretation();
    if (!lookup(kKeyTypes, keyType))
        return logNumberedMessage(writeLog_, kORXError, kPaletteKeyType, formatName, kWriterWord,
                                  std::string(coercion::interpretationName(keyType)),
                                  acceptedNames(kKeyTypes));
    const Accepted* colour = lookup(kColourTypes, colourType);
    if (!colour)
        return logNumberedMessage(writeLog_, kORXError, kPaletteColourType, formatName, kWriterWord,
                                  std::string(coercion::interpretationName(colourType)),
                                  acceptedNames(kColourTypes));
    if (colour->to != colour->from)
        logNumberedMessage(writeLog_, kORXWarning, kPaletteConverted, formatName, kWriterWord,
                           std::string(coercion::interpretationName(colour->from)),
                           std::string(coercion::interpretationName(colour->to)));

    const uint32_t entries = palette->getEntryCount();
    // Each tile is one row with a column per palette entry. Their fixed cell types let the code
    // below read keys as uint32_t and colours as three bytes each, whatever types the palette had.
    TileEnd keyTile{factory.createUInt32Tile(1, entries)};
    TileEnd colourTile{factory.createRGB24Tile(1, entries)};
    if (!keyTile.tile || !colourTile.tile)
        return reportNullPointer(writeLog_);
    // A conversion that is refused would leave the new tiles as they were
    // made; the colour map is not built from them, and the palette's tile
    // is named as one whose interpretation is not taken.
    if (coercion::coerceTileInterpretationWithDefaults(*keyTile.tile, *palette->getKeyTile(), nullptr, band,
                                                       *palette, factory))
        return logNumberedMessage(writeLog_, kORXError, kPaletteKeyType, formatName, kWriterWord,
                                  std::string(coercion::interpretationName(keyType)),
                                  acceptedNames(kKeyTypes));
    if (coercion::coerceColormapTileInterpretationWithDefaults(*colourTile.tile, *palette->getColourTile(),
                                                               nullptr, band, *palette, factory))
        return logNumberedMessage(writeLog_, kORXError, kPaletteColourType, formatName, kWriterWord,
                                  std::string(coercion::interpretationName(colourType)),
                                  acceptedNames(kColourTypes));
    if (!keyTile.tile->getCellData() || !colourTile.tile->getCellData())
        return reportNullPointer(writeLog_);

    // Only a freshly defined dataset may receive a colour map. Adding one to a dataset already in
    // use would change how the cells stored earlier are shown.
    if (!existingColormap) {
        if (!freshlyDefined_)
            return logNumberedMessage(writeLog_, kORXError, kColormapMismatch);
        return loadColormap(*keyTile.tile, *colourTile.tile, newColormap);
    }
    std::vector<uint16_t> keys;
    std::vector<uint8_t> colours;
    if (readColormapEntries(existingColormap, keys, colours))
        return 1;
    const auto* newKeys = static_cast<const uint32_t*>(keyTile.tile->getCellData());
    const auto* newColours = static_cast<const uint8_t*>(colourTile.tile->getCellData());
    // The entry counts are compared first, so the loop never indexes past the shorter list.
    // Entries are matched by position: keys 0, 1 against 1, 0 are a mismatch even if each key has
    // the same colour. The colour of entry 2 starts at byte 6.
    bool equal = keys.size() == entries;
    for (uint32_t i = 0; equal && i < entries; ++i)
        equal =
            keys[i] == newKeys[i] && std::memcmp(&colours[size_t(i) * 3], newColours + size_t(i) * 3, 3) == 0;
    if (!equal)
        return logNumberedMessage(writeLog_, kORXError, kColormapMismatch);
    newColormap = existingColormap;
    return 0;
}

// Builds the colour map by way of a temporary text file, because IRasterColormap3 loads its
// entries from a file. Key 5 with the colour 255, 128, 0 becomes the line "5 255 128 0". The
// loader is another interface of the same object, so loading fills colormap itself; each failure
// after its creation releases it, and the caller never gets an unloaded map.
uint32_t GeodbRasterFeature::loadColormap(const IORXTile& keyTile, const IORXTile& colourTile,
                                          com::Ptr<IRasterColormap>& colormap)
{
    colormap = createRunningObject<IRasterColormap>(CLSID_RasterColormap);
    if (!colormap)
        return reportNullPointer(writeLog_);
    const com::Ptr<IRasterColormap3> loader(colormap);
    if (!loader) {
        colormap.Release();
        return logNumberedMessage(writeLog_, kORXError, kColormapNotLoadable);
    }
    const std::string path =
        orxutil::tempFileName(UString(), UString(), UString()).getLossyConversion(wyn::ex::Encoding::System);
    // Created exclusively, so that a name someone made first is not
    // truncated through.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    FILE* file = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!file) {
        // fdopen takes over the descriptor only when it succeeds, so after a failure it is still
        // open and has to be closed here.
        if (fd >= 0)
            ::close(fd);
        colormap.Release();
        GEODB_LOG_NULL_POINTER(writeLog_);
        return 1;
    }
    const auto* keys = static_cast<const uint32_t*>(keyTile.getCellData());
    const auto* colours = static_cast<const uint8_t*>(colourTile.getCellData());
    for (uint32_t i = 0; i < keyTile.getColumns(); ++i)
        std::fprintf(file, "%u %u %u %u\n", keys[i], colours[i * 3], colours[i * 3 + 1], colours[i * 3 + 2]);
    // Closing writes out the buffered lines; LoadFrom could otherwise find a short or empty file.
    std::fclose(file);
    SuperString name(UString::lossyFrom(path.c_str(), wyn::ex::Encoding::System));
    const HRESULT hr = loader->LoadFrom(name.bstr());
    // The file is removed before the result is tested, so that it goes after a failed load too.
    removeFileIfPresent(path);
    if (FAILED(hr)) {
        colormap.Release();
        GEODB_LOG_COM_ERROR(writeLog_, "IRasterColormap3::LoadFrom", hr);
        return 1;
    }
    return 0;
}
