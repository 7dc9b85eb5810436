// The texture manager: texture rasters of the session's resources become
// image files under legal names unique per format, each raster written and
// each file read at most once; failures are remembered and reported.
#include "geometry/orxtexturemanager.h"

#include "rastertesting.h"
#include "segmenttesting.h"

#include "core/geodbmessages.h"
#include "core/orxobsoletestringimp.h"

#include "com/fault.h"
#include "orx/host/geometryappearance.h"
#include "orx/host/raster.h"
#include "orx/iorxformat.h"

#include <filesystem>
#include <fstream>

using namespace segtest;

namespace {

using I = ORX_Interpretation;
using rastertest::Pixels;

// Takes textures through real files in temporary directories. Rasters are put into the session's
// resources, getTextureFile turns a raster's reference into a file name, and loadTexture turns a
// file back into a reference whose pixels can be compared. Each manager remembers what it has
// written and read, so tests that need a fresh memory make another manager. The order of the
// formats matters: the PNG format stands first, which is why an ordinary raster becomes
// txtr_1.png.
const std::vector<std::string> kFormats{"PNGRASTER", "JPEG", "GIFRASTER", "BMP", "TIFF", "SGI"};
// Sixteen values, enough for 2 by 2 pixels of four bands. Rasters with fewer bands are made from
// the same list.
const Pixels kPixels{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255};

class TextureManager : public HostTest {
protected:
    void TearDown() override
    {
        // Done before HostTest::TearDown, while the session is still whole, so that no raster is
        // carried into another test.
        static_cast<orxhost::Resources*>(session.getResources())->clear();
        HostTest::TearDown();
    }

    uint32_t addRaster(IORXRaster* raster)
    {
        int32_t reference = 0;
        EXPECT_EQ(session.getResources()->addRaster(raster, reference), 0);
        // The resources use int32_t for references and the tests uint32_t, hence the cast here and
        // the one back in pixelsOf.
        return uint32_t(reference);
    }

    // Each call adds a new raster under its own reference, so two calls give two textures with
    // equal pixels.
    uint32_t rgbRaster(const std::vector<I>& kinds = {I::RED8, I::GREEN8, I::BLUE8})
    {
        return addRaster(rastertest::cellRaster(*session.getRasterTools(), 2, 2, kinds, kPixels));
    }

    // 0 and the file name, or the status.
    uint32_t fileOf(ORXTextureManager& manager, uint32_t reference, std::string& name)
    {
        ORXObsoleteStringImp hint, file;
        const uint32_t status = manager.getTextureFile(hint, reference, file, false);
        // Copied whatever the status is, so after a failure the name is just what the manager left
        // there.
        name = file.str();
        return status;
    }

    Pixels pixelsOf(uint32_t reference)
    {
        IORXRaster* raster = session.getResources()->getRaster(int32_t(reference));
        if (!raster)
            return {};
        Pixels pixels = rastertest::rasterPixels(*raster, *session.getRasterTools());
        // What getRaster hands out is ended by the caller, and only after its pixels have been
        // copied out.
        raster->destroy();
        return pixels;
    }

    TempDir dir;
};

TEST_F(TextureManager, RastersBecomeFilesOfTheFirstFormatThatTakesThem)
{
    const uint32_t first = rgbRaster(), second = rgbRaster();
    std::string name;
    {
        // This manager ends with the block, so the reader below starts without any memory of these
        // files.
        ORXTextureManager manager(session, dir.path(), kFormats, false, "");
        ASSERT_EQ(fileOf(manager, first, name), 0u);
        EXPECT_EQ(name, "txtr_1.png");
        ASSERT_EQ(fileOf(manager, second, name), 0u);
        EXPECT_NE(name, "txtr_1.png");  // the name rule keeps the second apart
        const std::string secondName = name;
        // Removing the file tells a remembered answer from a second write: the next call must give
        // the name without bringing the file back.
        std::filesystem::remove(dir.path() + "/" + secondName);
        ASSERT_EQ(fileOf(manager, second, name), 0u);  // written once: the answer is remembered
        EXPECT_EQ(name, secondName);
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/" + secondName));
        ORXObsoleteStringImp directory;
        manager.getDirectory(directory);
        EXPECT_EQ(directory.str(), dir.path());
    }
    // Read back through the "GENERIC" reader, once per file name.
    ORXTextureManager reader(session, dir.path(), kFormats, false, "");
    uint32_t loaded = 0, again = 0;
    const ORXObsoleteStringImp file(dir.path() + "/txtr_1.png");
    ASSERT_EQ(reader.loadTexture(file, loaded), 0u);
    EXPECT_EQ(pixelsOf(loaded), pixelsOf(first));
    ASSERT_EQ(reader.loadTexture(file, again), 0u);
    // Equal references mean that the second call added no further raster to the resources.
    EXPECT_EQ(again, loaded);
}

TEST_F(TextureManager, EveryFormatWritesTheTextureItsOwnWay)
{
    // Each row offers a single format, so no other one can step in. JPEG is not exact because its
    // compression is lossy; only the amount of pixel data is checked there.
    struct Case {
        const char* format;
        std::vector<I> bands;
        // The SGI rows show that the ending can depend on the bands: three give .rgb and four give
        // .rgba.
        const char* file;
        bool exact;
    } cases[] = {
        {"PNGRASTER", {I::RED8, I::GREEN8, I::BLUE8, I::ALPHA8}, "txtr_1.png", true},
        {"GIFRASTER", {I::RED8, I::GREEN8, I::BLUE8, I::ALPHA8}, "txtr_1.gif", true},
        {"BMP", {I::RED8, I::GREEN8, I::BLUE8}, "txtr_1.bmp", true},
        {"TIFF", {I::GRAY8}, "txtr_1.tif", true},
        {"SGI", {I::RED8, I::GREEN8, I::BLUE8}, "txtr_1.rgb", true},
        {"SGI", {I::RED8, I::GREEN8, I::BLUE8, I::ALPHA8}, "txtr_1.rgba", true},
        {"JPEG", {I::RED8, I::GREEN8, I::BLUE8}, "txtr_1.jpg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const uint32_t reference = rgbRaster(c.bands);
        // A directory per row keeps the number 1 free for each file.
        TempDir own;
        ORXTextureManager manager(session, own.path(), {c.format}, false, "");
        std::string name;
        ASSERT_EQ(fileOf(manager, reference, name), 0u);
        EXPECT_EQ(name, c.file);
        uint32_t loaded = 0;
        ASSERT_EQ(manager.loadTexture(ORXObsoleteStringImp(own.path() + "/" + name), loaded), 0u);
        // The lossy row has 2 by 2 pixels of three bands, which makes 12 values.
        if (c.exact)
            EXPECT_EQ(pixelsOf(loaded), pixelsOf(reference));
        else
            EXPECT_EQ(pixelsOf(loaded).size(), 12u);
    }
}

TEST_F(TextureManager, AnImageFileRasterIsCopiedUnderItsOwnName)
{
    // Only the input directory is made here. The output directory does not exist yet when the
    // manager below is given its path.
    std::filesystem::create_directories(dir.path() + "/in");
    {
        ORXTextureManager writer(session, dir.path() + "/in", {"PNGRASTER"}, false, "");
        std::string name;
        ASSERT_EQ(fileOf(writer, rgbRaster(), name), 0u);
        std::filesystem::rename(dir.path() + "/in/" + name, dir.path() + "/in/brick:wall.png");
    }
    ORXTextureManager manager(session, dir.path() + "/out", kFormats, false, "");
    uint32_t read = 0;
    ASSERT_EQ(manager.loadTexture(ORXObsoleteStringImp(dir.path() + "/in/brick:wall.png"), read), 0u);
    std::string name;
    // This raster was read from a file, so its new name follows that file and not the txtr_
    // numbering.
    ASSERT_EQ(fileOf(manager, read, name), 0u);
    EXPECT_EQ(name, "brick_wall.png");  // ':' is no character of a file name here
    // Equal sizes fit a plain copy of the file, where encoding the pixels again could change the
    // length.
    EXPECT_EQ(std::filesystem::file_size(dir.path() + "/out/" + name),
              std::filesystem::file_size(dir.path() + "/in/brick:wall.png"));
}

TEST_F(TextureManager, FailuresAreReportedOnceAndRemembered)
{
    ORXTextureManager manager(session, dir.path(), kFormats, false, "");
    std::string name;
    EXPECT_EQ(fileOf(manager, 999, name), 1u);  // the resources do not know it: no message
    EXPECT_EQ(log.count(kTextureRasterNotWritten), 0u);
    // A raster no format takes (16-bit cells) fails once with its message.
    const uint32_t deep = rgbRaster({I::UINT16});
    EXPECT_EQ(fileOf(manager, deep, name), 1u);
    // The second request must fail from memory: the status is the same, but the message count
    // below stays at one.
    EXPECT_EQ(fileOf(manager, deep, name), 1u);
    EXPECT_EQ(log.count(kTextureRasterNotWritten), 1u);
    EXPECT_EQ(log.messages(kTextureRasterNotWritten)[0]->params[0], std::to_string(deep));
    // None of the formats that were tried may leave a partly written file behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    EXPECT_EQ(log.getMessageMode(), 0);  // quiet only while the host's writers ran

    // Image files that cannot be read.
    const std::string truncated = dir.path() + "/short.png";
    {
        ORXTextureManager writer(session, dir.path(), {"PNGRASTER"}, false, "");
        ASSERT_EQ(fileOf(writer,
                         addRaster(rastertest::cellRaster(*session.getRasterTools(), 16, 16, {I::GRAY8},
                                                          Pixels(256, 7))),
                         name),
                  0u);
        // Cut to half its size, the file still begins as an image but cannot be read to its end.
        std::filesystem::resize_file(dir.path() + "/" + name,
                                     std::filesystem::file_size(dir.path() + "/" + name) / 2);
        std::filesystem::rename(dir.path() + "/" + name, truncated);
    }
    std::ofstream(dir.path() + "/noise.png") << "noise";
    uint32_t reference = 0;
    for (const std::string& file : {truncated, dir.path() + "/noise.png", dir.path() + "/missing.png"})
        EXPECT_EQ(manager.loadTexture(ORXObsoleteStringImp(file), reference), 1u) << file;
    // One message for each of the three: the cut file, the one that is no image and the one that
    // does not exist.
    EXPECT_EQ(log.count(kTextureFileNotRead), 3u);
    // Now the reader itself cannot be made, which has two messages of its own. The file failed
    // before, yet the new call gets as far as createReader, so it is tried again.
    com::faults().arm("IORXSession::createReader", E_FAIL);
    EXPECT_EQ(manager.loadTexture(ORXObsoleteStringImp(truncated), reference), 1u);
    EXPECT_EQ(log.count(kFormatReaderMissing), 1u);
    EXPECT_EQ(log.count(kTextureReaderMissing), 1u);
}

TEST_F(TextureManager, ManagerWithoutDirectoryWritesNothing)
{
    ORXTextureManager manager(session, "", kFormats, false, "Auto");
    std::string name;
    // Other tests write this same kind of raster without trouble, so only the empty directory can
    // be the cause of the failure.
    EXPECT_EQ(fileOf(manager, rgbRaster(), name), 1u);
    EXPECT_EQ(log.count(kTextureFormatNotPreferred), 0u);  // "Auto" is no preference
    EXPECT_EQ(log.count(kTextureRasterNotWritten), 1u);
}

}  // namespace
