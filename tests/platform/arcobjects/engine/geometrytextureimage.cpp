#include "arcobjects/engine/geometry/textureimage.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string tempPath(const char* name)
{
    return testing::TempDir() + "texture_" + std::to_string(getpid()) + "_" + name;
}

TEST(TextureImage, ReadsThePixelsOfAPngImage)
{
    const std::string path = tempPath("rgb.png");
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = 2;
    png.height = 1;
    png.format = PNG_FORMAT_RGB;
    const uint8_t pixels[6] = {255, 0, 0, 0, 0, 255};
    ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, pixels, 0, nullptr));

    aoengine::TextureImage image;
    std::string reason;
    ASSERT_TRUE(aoengine::readTextureImage(path, image, reason)) << reason;
    EXPECT_EQ(image.rows, 1);
    EXPECT_EQ(image.columns, 2);
    EXPECT_EQ(image.bytesPerPixel, 3);
    EXPECT_EQ(image.pixels, std::vector<uint8_t>(pixels, pixels + 6));
    std::remove(path.c_str());
}

TEST(TextureImage, RefusesMissingAndForeignFiles)
{
    aoengine::TextureImage image;
    std::string reason;
    EXPECT_FALSE(aoengine::readTextureImage(tempPath("missing.png"), image, reason));
    EXPECT_NE(reason.find("cannot be opened"), std::string::npos);

    const std::string path = tempPath("text.png");
    std::ofstream(path) << "not an image";
    EXPECT_FALSE(aoengine::readTextureImage(path, image, reason));
    EXPECT_NE(reason.find("is not a PNG image"), std::string::npos);
    std::remove(path.c_str());
}

} // namespace
