#include "arcobjects/engine/geometry/textureimage.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <limits>

namespace aoengine {

namespace {

constexpr int32_t kMaxSide = 1 << 15;

bool isPng(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char signature[8] = {};
    const bool read = std::fread(signature, 1, 8, f) == 8;
    std::fclose(f);
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return read && std::memcmp(signature, png, 8) == 0;
}

} // namespace

bool readTextureImage(const std::string& path, TextureImage& image, std::string& reason)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        reason = "the texture image " + path + " cannot be opened";
        return false;
    }
    std::fclose(f);
    if (!isPng(path)) {
        reason = "the texture image " + path + " is not a PNG image";
        return false;
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        reason = "the texture image " + path + " is not readable: " + png.message;
        png_image_free(&png);
        return false;
    }
    const bool alpha = png.format & PNG_FORMAT_FLAG_ALPHA;
    const bool colour = png.format & PNG_FORMAT_FLAG_COLOR;
    png.format = colour ? (alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB) : (alpha ? PNG_FORMAT_GA : PNG_FORMAT_GRAY);
    if (png.width == 0 || png.height == 0 || png.width > static_cast<png_uint_32>(kMaxSide) ||
        png.height > static_cast<png_uint_32>(kMaxSide)) {
        reason = "the texture image " + path + " has an unusable size";
        png_image_free(&png);
        return false;
    }
    image.rows = static_cast<int32_t>(png.height);
    image.columns = static_cast<int32_t>(png.width);
    image.bytesPerPixel = static_cast<int32_t>(PNG_IMAGE_PIXEL_SIZE(png.format));
    image.pixels.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        reason = "the texture image " + path + " is not readable: " + png.message;
        png_image_free(&png);
        image = TextureImage{};
        return false;
    }
    return true;
}

} // namespace aoengine
