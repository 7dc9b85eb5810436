// The texture directory of one multipatch write: private to its owner and
// gone with its contents when the write ends, by any path.
#include "geometry/geodbtexturedirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

namespace fs = std::filesystem;

TEST(TextureDirectory, IsPrivateAndRemovedWithItsFilesOnEveryPath)
{
    std::string kept;
    {
        GeodbTextureDirectory directory;
        kept = directory.path();
        ASSERT_FALSE(kept.empty());
        struct stat info {};
        ASSERT_EQ(stat(kept.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        fs::create_directory(kept + "/inner");
        std::ofstream(kept + "/inner/txtr_1.png") << "pixels";
        GeodbTextureDirectory other;
        EXPECT_NE(other.path(), kept);
    }
    EXPECT_FALSE(fs::exists(kept));
    try {
        GeodbTextureDirectory directory;
        kept = directory.path();
        std::ofstream(kept + "/txtr_2.png") << "pixels";
        throw std::runtime_error("the write failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(fs::exists(kept));
}
