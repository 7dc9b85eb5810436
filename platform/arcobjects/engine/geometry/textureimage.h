// Texture images of multipatch materials, read when the multipatch is made
// (the files are temporary).  PNG, JPEG, GIF, BMP, TIFF and SGI images are
// read through the image library; a first row first, 1 to 4 bytes per pixel
// (grey, grey and alpha, RGB, RGBA).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace aoengine {

struct TextureImage {
    int32_t rows = 0;
    int32_t columns = 0;
    int32_t bytesPerPixel = 0;
    std::vector<uint8_t> pixels;
};

// False with a reason when the file cannot be read as an image: missing,
// of no known format, of an unusable size, or with less data than its
// declared size.
bool readTextureImage(const std::string& path, TextureImage& image, std::string& reason);

}  // namespace aoengine
