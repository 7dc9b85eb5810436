/*
 * Writes small images to the temporary directory, reads them back with readTextureImage and checks
 * the sizes, the pixels and the reason given for a refusal. The tests go from intact files through
 * missing, foreign and cut ones to files damaged at random. kFormats drives the first and the last
 * of them, telling how many channels to write and whether the pixels must come back unchanged.
 */
#include "arcobjects/engine/geometry/textureimage.h"

#include "textureimagetesting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>

namespace {

// The process ID keeps test programs running side by side from overwriting each other's files.
std::string tempPath(const std::string& name)
{
    return testing::TempDir() + "texture_" + std::to_string(getpid()) + "_" + name;
}

std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The empty braces are the end-of-stream iterator; a file that cannot be opened gives an empty
    // vector.
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are written before the
    // caller reads the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A 3 x 2 image of distinct colours, with alpha when there are 4 channels.
std::vector<uint8_t> samplePixels(int channels)
{
    // Pixel 2 with four channels is 80, 140, 200, 175. Sums above 255 wrap: channel 2 of pixel 5
    // is 320, stored as 64.
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < channels; ++c)
            pixels.push_back(uint8_t(c == 3 ? 255 - 40 * i : 40 * i + 60 * c));
    return pixels;
}

struct Format {
    const char* extension;
    int channels;
    bool lossless;
};

// JPEG changes colours and GIF cannot hold partial alpha, so for these two only the sizes are
// compared.
const Format kFormats[] = {{"png", 4, true}, {"jpg", 3, false}, {"gif", 4, false},
                           {"bmp", 3, true}, {"tif", 4, true},  {"sgi", 4, true}};

TEST(TextureImage, ReadsEveryImageFormatOfTextures)
{
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.extension);
        const std::string path = tempPath(std::string("image.") + f.extension);
        const std::vector<uint8_t> pixels = samplePixels(f.channels);
        ASSERT_TRUE(texturetest::writeImage(path, 3, 2, f.channels, pixels));
        aoengine::TextureImage image;
        std::string reason;
        ASSERT_TRUE(aoengine::readTextureImage(path, image, reason)) << reason;
        EXPECT_EQ(image.rows, 2);
        EXPECT_EQ(image.columns, 3);
        EXPECT_EQ(image.pixels.size(), std::size_t(6 * image.bytesPerPixel));
        if (f.lossless) {
            EXPECT_EQ(image.bytesPerPixel, f.channels);
            EXPECT_EQ(image.pixels, pixels);
        }
        std::remove(path.c_str());
    }
}

TEST(TextureImage, RefusesMissingForeignAndTruncatedFiles)
{
    aoengine::TextureImage image;
    std::string reason;
    EXPECT_FALSE(aoengine::readTextureImage(tempPath("missing.png"), image, reason));
    EXPECT_NE(reason.find("cannot be opened"), std::string::npos);

    const std::string text = tempPath("text.png");
    std::ofstream(text) << "not an image";
    EXPECT_FALSE(aoengine::readTextureImage(text, image, reason));
    EXPECT_NE(reason.find("is not an image"), std::string::npos);
    std::remove(text.c_str());

    // An uncompressed image cut after its header declares more than it holds.
    const std::string cut = tempPath("cut.bmp");
    // The pixels alone take 64 * 64 * 3 = 12288 bytes, so half the file still holds the whole
    // header but only about half of the rows.
    ASSERT_TRUE(texturetest::writeImage(cut, 64, 64, 3, std::vector<uint8_t>(64 * 64 * 3, 7)));
    std::vector<uint8_t> bytes = fileBytes(cut);
    bytes.resize(bytes.size() / 2);
    writeBytes(cut, bytes);
    EXPECT_FALSE(aoengine::readTextureImage(cut, image, reason));
    // A failed read must not hand out the rows decoded before the cut.
    EXPECT_TRUE(image.pixels.empty());
    std::remove(cut.c_str());
}

// Truncations, wrong sizes in the headers and random bytes: every read
// either succeeds with consistent pixels or fails with a reason.
TEST(TextureImage, DamagedFilesNeverCrashTheReader)
{
    // The fixed seed repeats the same damage in each run, so a failure can be reproduced.
    std::mt19937 random(2024);
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.extension);
        const std::string good = tempPath(std::string("fuzz.") + f.extension);
        ASSERT_TRUE(
            texturetest::writeImage(good, 16, 8, f.channels, std::vector<uint8_t>(16 * 8 * f.channels, 90)));
        const std::vector<uint8_t> original = fileBytes(good);
        const std::string damaged = tempPath(std::string("damaged.") + f.extension);
        for (int round = 0; round < 60; ++round) {
            std::vector<uint8_t> bytes = original;
            if (round < 20) {
                // Round 0 leaves an empty file, round 10 half of it and round 19 95 percent.
                bytes.resize(bytes.size() * round / 20);
            } else if (round < 40) {
                // The minimum keeps the index inside a file shorter than 32 bytes.
                const std::size_t at = random() % std::min<std::size_t>(bytes.size(), 32);
                bytes[at] = uint8_t(round % 2 ? 0xFF : bytes[at] + 1);  // header fields, sizes among them
            } else {
                // Eight random positions in the whole file, where one may be hit twice.
                for (int k = 0; k < 8; ++k)
                    bytes[random() % bytes.size()] = uint8_t(random());
            }
            writeBytes(damaged, bytes);
            aoengine::TextureImage image;
            std::string reason;
            if (aoengine::readTextureImage(damaged, image, reason))
                EXPECT_EQ(image.pixels.size(), std::size_t(image.rows) * image.columns * image.bytesPerPixel);
            else
                EXPECT_FALSE(reason.empty());
        }
        std::remove(good.c_str());
        std::remove(damaged.c_str());
    }
}

}  // namespace
