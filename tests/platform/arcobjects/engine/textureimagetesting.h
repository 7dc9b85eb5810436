// Writes test images through the image library, in the format the file
// name's extension names.
#pragma once

#include <OpenImageIO/imageio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace texturetest {

inline bool writeImage(const std::string& path, int columns, int rows, int channels,
                       const std::vector<uint8_t>& pixels)
{
    auto output = OIIO::ImageOutput::create(path);
    if (!output)
        return false;
    OIIO::ImageSpec spec(columns, rows, channels, OIIO::TypeDesc::UINT8);
    spec.attribute("oiio:UnassociatedAlpha", 1);  // the pixels as given
    return output->open(path, spec) && output->write_image(OIIO::TypeDesc::UINT8, pixels.data()) &&
           output->close();
}

}  // namespace texturetest
