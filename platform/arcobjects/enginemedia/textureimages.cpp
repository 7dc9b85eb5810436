// Texture images through OpenImageIO.
#include "arcobjects/enginemedia/mediafunctions.h"
#include "arcobjects/enginemedia/mediaparts.h"

#include <OpenImageIO/imageio.h>

#include <cstdio>

namespace aoengine::media {

namespace {

constexpr int kMaxSide = 1 << 15;
constexpr int kMaxChannels = 4;
constexpr std::size_t kMaxPixelBytes = std::size_t(1) << 28;

// The library's own reason.  Errors of an opened image are not asked for:
// the library's copy of them is not freed.
std::string lastError()
{
    std::string text = OIIO::geterror();
    if (text.empty())
        text = "no reason given";
    return text;
}

}  // namespace

bool readTextureImage(const std::string& path, TextureImage& image, std::string& reason)
{
    image = TextureImage{};
    if (std::FILE* f = std::fopen(path.c_str(), "rb"))
        std::fclose(f);
    else {
        reason = "the texture image " + path + " cannot be opened";
        return false;
    }
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);  // texture pixels as stored, not multiplied by alpha
    auto input = OIIO::ImageInput::open(path, &config);
    if (!input) {
        reason = "the texture image " + path + " is not an image: " + lastError();
        return false;
    }
    const OIIO::ImageSpec& spec = input->spec();
    const int channels = std::min(spec.nchannels, kMaxChannels);
    if (spec.width <= 0 || spec.height <= 0 || spec.width > kMaxSide || spec.height > kMaxSide ||
        spec.depth > 1 || channels < 1 ||
        std::size_t(spec.width) * std::size_t(spec.height) * std::size_t(channels) > kMaxPixelBytes) {
        reason = "the texture image " + path + " has an unusable size";
        return false;
    }
    std::vector<uint8_t> pixels(std::size_t(spec.width) * std::size_t(spec.height) * std::size_t(channels));
    // A file holding less than its declared size fails here.
    if (!input->read_image(0, 0, 0, channels, OIIO::TypeDesc::UINT8, pixels.data())) {
        reason =
            "the texture image " + path + " is not readable: its data are damaged or shorter than its size";
        return false;
    }
    input->close();
    image.rows = spec.height;
    image.columns = spec.width;
    image.bytesPerPixel = channels;
    image.pixels = std::move(pixels);
    return true;
}

}  // namespace aoengine::media
