// The image files behind the host's image formats, over the image library
// (see imageformats.h).  A module of its own: the library and what it
// brings take a while to load, and only translations of images need them.
#include "orx/host/images/imagefiles.h"

#include "orx/host/raster.h"
#include "orx/host/rasterband.h"
#include "orx/iorxfeature.h"
#include "orx/iorxformat.h"
#include "orx/iorxrastertools.h"
#include "orx/iorxsession.h"
#include "orx/iorxtile.h"

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace orxhost {

namespace {

// The band table in addBands has one row for each channel count up to this, so a higher limit
// needs more rows there.
constexpr uint32_t kMaxChannels = 4;
constexpr uint32_t kMaxSide = 1u << 15;
// Products are taken in 64 bits: 32768 by 32768 with four channels is 2^32 bytes, which would wrap
// to 0 in 32 bits. Such a raster is refused, while 8192 by 8192 with four channels, exactly 2^28,
// still passes.
constexpr uint64_t kMaxPixelBytes = uint64_t(1) << 28;
constexpr uint32_t kImageBandKind = 1;

// ALPHA8 is left out, as readPixels tests for it separately to note its index.
bool isColourBand(ORX_Interpretation interpretation)
{
    using I = ORX_Interpretation;
    return interpretation == I::GRAY8 || interpretation == I::UINT8 || interpretation == I::RED8 ||
           interpretation == I::GREEN8 || interpretation == I::BLUE8;
}

// A base name that stays inside the directory it is written to.
bool isPlainName(const std::string& name)
{
    // An empty name would leave just the extension, a slash would lead into another directory, and
    // a zero byte would end the path early in calls that take a C string.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Tiles are given back through destroy, not delete. The unique_ptr skips the deleter for null, so
// a tile that could not be made needs no special case.
struct TileDeleter {
    void operator()(IORXTile* tile) const { tile->destroy(); }
};
using OwnedTile = std::unique_ptr<IORXTile, TileDeleter>;

// The pixels of a raster of 8-bit bands, interleaved.  False when the
// raster has other bands, an unusable size, or a band cannot be read.
bool readPixels(IORXRaster& raster, IORXRasterTools& tools, std::vector<uint8_t>& pixels, int& alphaChannel)
{
    const uint32_t rows = raster.getProperties().getRowCount();
    const uint32_t columns = raster.getProperties().getColumnCount();
    const uint32_t bands = raster.getBandCount();
    if (rows == 0 || columns == 0 || rows > kMaxSide || columns > kMaxSide || bands == 0 ||
        bands > kMaxChannels || uint64_t(rows) * columns * bands > kMaxPixelBytes)
        return false;
    // Stays -1 without an alpha band; with several, the index of the last one is kept.
    alphaChannel = -1;
    for (uint32_t b = 0; b < bands; ++b) {
        IORXRasterBand* band = raster.getBand(b);
        const ORX_Interpretation interpretation =
            band ? band->getProperties().getInterpretation() : ORX_Interpretation{};
        if (!band || (!isColourBand(interpretation) && interpretation != ORX_Interpretation::ALPHA8))
            return false;
        if (interpretation == ORX_Interpretation::ALPHA8)
            alphaChannel = int(b);
        // The whole raster is one block, so that bands served by one source
        // are filled by a single request.
        if (band->announceBlockPattern(0, rows, 0, columns, rows, columns))
            return false;
    }
    pixels.assign(uint64_t(rows) * columns * bands, 0);
    // A second pass, so that an unsuitable band makes the call fail before any tile is created or
    // filled.
    for (uint32_t b = 0; b < bands; ++b) {
        IORXRasterBand* band = raster.getBand(b);
        OwnedTile tile(tools.createTile(band->getProperties().getInterpretation(), rows, columns));
        if (!tile || band->fillTile(*tile, 0, 0))
            return false;
        const auto* cells = static_cast<const uint8_t*>(tile->getCellData());
        // Cell p of band b goes to p * bands + b: with three bands, cell 2 of band 1 lands at
        // index 7.
        for (uint64_t p = 0; p < uint64_t(rows) * columns; ++p)
            pixels[p * bands + b] = cells[p];
    }
    return true;
}

// Writes one file for each feature: open fixes the directory, write gathers all pixels before a
// file is touched, and writeImage passes them to the library. The format and the session are held
// by reference and must outlive the writer.
class ImageFileWriter final : public IORXFormatWriter {
public:
    ImageFileWriter(const ImageFormat& format, IORXSession& session) : format_(format), session_(session) {}

    uint32_t open(const char* datasetName, const IORXStringArray&) override
    {
        directory_ = datasetName ? datasetName : "";
        // "out//" becomes "out", while "/" keeps its one character; write adds the slash before
        // the file name.
        while (directory_.size() > 1 && directory_.back() == '/')
            directory_.pop_back();
        std::error_code error;
        // create_directories also returns false for a directory that already exists, so that case
        // is tested first.
        if (directory_.empty() || (!std::filesystem::is_directory(directory_, error) &&
                                   !std::filesystem::create_directories(directory_, error)))
            return 1;
        open_ = true;
        return 0;
    }

    uint32_t write(IORXFeature& feature) override
    {
        IORXGeometry* geometry = feature.getGeometry();
        auto* raster = geometry ? static_cast<IORXRaster*>(geometry->castTo(kORXRaster)) : nullptr;
        const std::string base = feature.getFeatureType() ? feature.getFeatureType() : "";
        IORXRasterTools* tools = session_.getRasterTools();
        if (!open_ || !raster || !tools || !isPlainName(base))
            return 1;
        std::vector<uint8_t> pixels;
        int alpha = -1;
        if (!readPixels(*raster, *tools, pixels, alpha))
            return 1;
        // The raster's own alpha band decides the extension, before writeImage may drop that band.
        const std::string extension =
            alpha >= 0 && std::string(format_.name) == "SGI" ? ".rgba" : format_.extension;
        return writeImage(directory_ + "/" + base + extension, *raster, pixels, alpha) ? 0 : 1;
    }

    uint32_t close() override
    {
        open_ = false;
        return 0;
    }

private:
    bool writeImage(const std::string& path, IORXRaster& raster, std::vector<uint8_t>& pixels,
                    int alpha) const
    {
        // The library's name for the format picks the encoder, not the extension of the path.
        auto output = OIIO::ImageOutput::create(format_.library);
        if (!output)
            return false;
        int channels = int(raster.getBandCount());
        if (alpha >= 0 && !output->supports("alpha")) {
            dropChannel(pixels, channels, alpha);  // a format without transparency keeps the colours
            // The count and the alpha index must follow the shortened buffer, as the spec below is
            // built from them.
            --channels;
            alpha = -1;
        }
        // Width comes before height here, while the host's calls take rows before columns.
        OIIO::ImageSpec spec(int(raster.getProperties().getColumnCount()),
                             int(raster.getProperties().getRowCount()), channels, OIIO::TypeDesc::UINT8);
        spec.alpha_channel = alpha;
        spec.attribute("oiio:UnassociatedAlpha", 1);  // the cells as they are, not multiplied by alpha
        const bool written =
            output->open(path, spec) && output->write_image(OIIO::TypeDesc::UINT8, pixels.data());
        // The result of closing counts too, since an encoder may write its last data only then.
        const bool closed = output->close();
        if (!(written && closed))
            std::remove(path.c_str());  // no half-written file is left for a reader
        return written && closed;
    }

    // Works in place, as the write position never passes the read position. Two RGBA pixels
    // without channel 3 keep the bytes 0, 1, 2, 4, 5 and 6, and the size falls from 8 to 6.
    static void dropChannel(std::vector<uint8_t>& pixels, int channels, int channel)
    {
        std::size_t out = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            if (int(i % std::size_t(channels)) != channel)
                pixels[out++] = pixels[i];
        pixels.resize(out);
    }

    const ImageFormat& format_;
    IORXSession& session_;
    std::string directory_;
    bool open_ = false;
};

std::string sourceFormatName(const char* library)
{
    std::string name = library ? library : "";
    // The parameter is unsigned because toupper is undefined for negative values other than EOF.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return name;
}

// All work on the file is done in open; read then hands the finished raster over once. The reader
// owns the raster in between, and its destructor destroys one that was never read.
class ImageFileReader final : public IORXFormatReader {
public:
    explicit ImageFileReader(IORXSession& session) : session_(session) {}
    ~ImageFileReader() override
    {
        if (raster_)
            raster_->destroy();
    }

    uint32_t open(const char* datasetName, const IORXStringArray&) override
    {
        // Refused while a raster still waits to be read, as its pointer would be overwritten. Once
        // read has handed it over, another file can be opened.
        if (raster_)
            return 1;
        const std::string path = datasetName ? datasetName : "";
        IORXRasterTools* tools = session_.getRasterTools();
        if (path.empty() || !tools)
            return 1;
        raster_ = readImage(path, *tools);
        return raster_ ? 0 : 1;
    }

    // The first call after a successful open delivers the raster with endOfData 0; the next sets
    // endOfData to 1 and leaves the feature untouched. Both return 0, as the end of the data is no
    // error.
    uint32_t read(IORXFeature& feature, uint32_t& endOfData) override
    {
        endOfData = raster_ ? 0 : 1;
        if (!raster_)
            return 0;
        feature.setGeometry(raster_);
        // The raster now belongs to the feature; a pointer kept here would make the destructor
        // destroy it again.
        raster_ = nullptr;
        return 0;
    }

    uint32_t close() override { return 0; }

private:
    // Null when the file is missing, no image, of an unusable size, or
    // holds less data than its declared size.  Errors of an opened image
    // are not asked for: the library does not free its copy of them.
    static MemoryRaster* readImage(const std::string& path, IORXRasterTools& tools)
    {
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            return nullptr;
        OIIO::ImageSpec config;
        // Asks for colours not multiplied by alpha, matching what the writer declares for its
        // files.
        config.attribute("oiio:UnassociatedAlpha", 1);
        auto input = OIIO::ImageInput::open(path, &config);
        if (!input) {
            (void)OIIO::geterror();  // the library's reason is not needed; it is cleared
            return nullptr;
        }
        const OIIO::ImageSpec& spec = input->spec();
        // Of a file with more channels the first four are read, and addBands assigns their meaning
        // by position alone.
        const int channels = std::min(spec.nchannels, int(kMaxChannels));
        // The signed sizes are tested before they are cast, since a negative one would turn into a
        // huge unsigned number.
        if (spec.width <= 0 || spec.height <= 0 || uint32_t(spec.width) > kMaxSide ||
            uint32_t(spec.height) > kMaxSide || spec.depth > 1 || channels < 1 ||
            uint64_t(spec.width) * uint64_t(spec.height) * uint64_t(channels) > kMaxPixelBytes)
            return nullptr;
        std::vector<uint8_t> pixels(std::size_t(spec.width) * std::size_t(spec.height) *
                                    std::size_t(channels));
        // The library converts other sample types to 8 bits here, so the buffer needs one byte for
        // each channel of a pixel.
        if (!input->read_image(0, 0, 0, channels, OIIO::TypeDesc::UINT8, pixels.data()))
            return nullptr;
        auto* raster = static_cast<MemoryRaster*>(tools.createRaster(tools.createRasterProperties(
            uint32_t(spec.height), uint32_t(spec.width), 1.0, 1.0, 0.5, 0.5, 0, 0, 0, 0)));
        if (!raster)
            return nullptr;
        raster->setSource(path, kFileStorage, sourceFormatName(input->format_name()));
        // The spec refers into the input, so nothing after this uses it; addBands takes the size
        // from the raster's properties.
        input->close();
        if (!addBands(*raster, tools, pixels, uint32_t(channels))) {
            raster->destroy();
            return nullptr;
        }
        return raster;
    }

    // On failure the bands appended so far stay in the raster, which the caller then destroys as a
    // whole.
    static bool addBands(MemoryRaster& raster, IORXRasterTools& tools, const std::vector<uint8_t>& pixels,
                         uint32_t channels)
    {
        using I = ORX_Interpretation;
        static const std::vector<I> kBands[] = {{I::GRAY8},
                                                {I::GRAY8, I::ALPHA8},
                                                {I::RED8, I::GREEN8, I::BLUE8},
                                                {I::RED8, I::GREEN8, I::BLUE8, I::ALPHA8}};
        const uint32_t rows = raster.getProperties().getRowCount();
        const uint32_t columns = raster.getProperties().getColumnCount();
        for (uint32_t b = 0; b < channels; ++b) {
            IORXRasterBand* band = tools.createBand(
                nullptr, raster.getProperties().clone(),
                tools.createBandProperties("", kBands[channels - 1][b], kImageBandKind, rows, columns),
                nullptr);
            // Filling the cells directly needs the host's own band class. The cast gives null both
            // for another class and for a null band, so the band itself is tested again before it
            // is destroyed.
            auto* cells = dynamic_cast<MemoryRasterBand*>(band);
            if (!cells || cells->cells().size() != uint64_t(rows) * columns) {
                if (band)
                    band->destroy();
                return false;
            }
            // The reverse of the interleaving in readPixels: with four channels, cell 1 of band 3
            // comes from index 7.
            for (std::size_t p = 0; p < cells->cells().size(); ++p)
                cells->cells()[p] = pixels[p * channels + b];
            // Non-zero means that the raster did not take the band, which must then be destroyed
            // here.
            if (raster.appendBand(band)) {
                band->destroy();
                return false;
            }
        }
        return true;
    }

    IORXSession& session_;
    MemoryRaster* raster_ = nullptr;
};

}  // namespace

}  // namespace orxhost

// C linkage keeps the name unmangled, so that the host's library finds it with dlsym under exactly
// this spelling; a renamed function must be renamed there as well.
extern "C" IORXFormatWriter* orxhostMakeImageWriter(const orxhost::ImageFormat& format, IORXSession& session)
{
    return new orxhost::ImageFileWriter(format, session);
}

extern "C" IORXFormatReader* orxhostMakeImageReader(IORXSession& session)
{
    return new orxhost::ImageFileReader(session);
}
