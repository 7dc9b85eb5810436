// The host's image formats: rasters written as image files in each raster
// format and read back by the "GENERIC" reader, cell for cell where the
// format keeps them; damaged files are refused.
#include "orx/host/imageformats.h"

#include "orx/host/hostfeature.h"
#include "orx/host/hostsession.h"
#include "orx/host/hoststring.h"
#include "orx/host/raster.h"
#include "orx/host/rasterband.h"
#include "orx/host/rastertools.h"
#include "orx/iorxformat.h"
#include "orx/iorxraster.h"
#include "orx/iorxtile.h"
#include "rastertesting.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orxhost {
namespace {

using I = ORX_Interpretation;
using Pixels = std::vector<uint8_t>;

// Holds a temporary directory for the image files and the session that makes readers and writers.
// The helpers write one raster to a file and read one back, so the tests only compare cells and
// facts.
class ImageFormats : public ::testing::Test {
protected:
    IORXRaster* raster(uint32_t rows, uint32_t columns, const std::vector<I>& kinds, const Pixels& pixels)
    {
        return rastertest::cellRaster(hostRasterTools(), rows, columns, kinds, pixels);
    }

    // Writes one raster and returns the status of write alone. Opening and closing must succeed
    // even when the write itself is refused. The feature takes over the raster, so callers do not
    // destroy it; the live counts at the end of the tests rely on that.
    uint32_t writeAs(const std::string& format, const std::string& base, IORXRaster* made)
    {
        IORXFormatWriter* writer = session.createWriter(format.c_str(), 0);
        EXPECT_NE(writer, nullptr);
        HostStringArray none;
        // The writer is opened on the directory. The file name is made from the feature type, with
        // an extension that depends on the format: base "a" written as BMP becomes a.bmp.
        EXPECT_EQ(writer->open(dir.path().c_str(), none), 0u);
        HostFeature feature;
        feature.setFeatureType(base.c_str());
        feature.setGeometry(made);
        const uint32_t status = writer->write(feature);
        EXPECT_EQ(writer->close(), 0u);
        session.destroyWriter(writer);
        return status;
    }

    // The cells of the raster read from the file, interleaved; the raster's
    // facts in the out values.  Empty when the file is refused.
    Pixels readBack(const std::string& path, std::vector<I>& kinds, std::string& format)
    {
        IORXFormatReader* reader = session.createReader("GENERIC", 0, 0);
        HostStringArray none;
        Pixels pixels;
        HostFeature feature;
        uint32_t end = 0;
        // The conditions stop at the first failure, so nothing is read from a reader that refused
        // to open, and the pixels stay empty.
        if (reader->open(path.c_str(), none) == 0 && reader->read(feature, end) == 0 && end == 0) {
            // Borrowed from the feature, which keeps the geometry.
            auto* read = static_cast<IORXRaster*>(feature.getGeometry()->castTo(kORXRaster));
            format = read->getSourceFormat();
            EXPECT_EQ(std::string(read->getName()), path);
            EXPECT_EQ(read->storageKind(), kFileStorage);
            const uint32_t cells =
                read->getProperties().getRowCount() * read->getProperties().getColumnCount();
            // One byte per cell is assumed, so this suits 8-bit bands only. Band b of cell p lands
            // at p * bands + b: with four bands, the blue value (band 2) of cell 1 goes to index
            // 6.
            pixels.assign(cells * read->getBandCount(), 0);
            for (uint32_t b = 0; b < read->getBandCount(); ++b) {
                auto* band = static_cast<MemoryRasterBand*>(read->getBand(b));
                kinds.push_back(band->getProperties().getInterpretation());
                for (uint32_t p = 0; p < cells; ++p)
                    pixels[p * read->getBandCount() + b] = band->cells()[p];
            }
            // A file yields one raster; the second read succeeds but reports the end. It comes
            // after the last use of the raster because it is handed the same feature that holds
            // it.
            EXPECT_EQ(reader->read(feature, end), 0u);
            EXPECT_EQ(end, 1u);
        }
        session.destroyReader(reader);
        return pixels;
    }

    testsupport::TempDir dir{"imageformats"};
    HostSession session;
};

TEST_F(ImageFormats, RastersRoundTripThroughEveryFormat)
{
    // Both images have 2 rows of 3 cells: 24 bytes with alpha, 18 without. Alpha values of 128 and
    // 1 would show a format that drops or flattens transparency.
    const Pixels rgba{255, 0,  0,  255, 0,  255, 0,  128, 0,  0,  255, 0,
                      10,  20, 30, 255, 40, 50,  60, 255, 70, 80, 90,  1};
    const Pixels rgb{255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    // One row per format: what is written, the file name expected from it, and the source format
    // the reader should report. SGI appears twice because its extension follows the band count,
    // .rgba for four bands and .rgb for three.
    struct Case {
        const char* format;
        std::vector<I> bands;
        const Pixels* pixels;
        const char* file;
        const char* source;
        bool exact;
    } cases[] = {
        {"PNGRASTER", {I::RED8, I::GREEN8, I::BLUE8, I::ALPHA8}, &rgba, "a.png", "PNG", true},
        {"BMP", {I::RED8, I::GREEN8, I::BLUE8}, &rgb, "a.bmp", "BMP", true},
        {"TIFF", {I::RED8, I::GREEN8, I::BLUE8, I::ALPHA8}, &rgba, "a.tif", "TIFF", true},
        {"SGI", {I::RED8, I::GREEN8, I::BLUE8, I::ALPHA8}, &rgba, "a.rgba", "SGI", true},
        {"SGI", {I::RED8, I::GREEN8, I::BLUE8}, &rgb, "a.rgb", "SGI", true},
        // The image library reads GIF files with an opaque alpha band.
        {"GIFRASTER", {I::RED8, I::GREEN8, I::BLUE8}, &rgb, "a.gif", "GIF", true},
        {"JPEG", {I::RED8, I::GREEN8, I::BLUE8}, &rgb, "a.jpg", "JPEG", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(writeAs(c.format, "a", raster(2, 3, c.bands, *c.pixels)), 0u);
        std::vector<I> kinds;
        std::string source;
        const std::string path = dir.path() + "/" + c.file;
        Pixels back = readBack(path, kinds, source);
        EXPECT_EQ(source, c.source);
        // Removes the added alpha before comparing. The 24 bytes are walked in steps of 4: at p =
        // 4, bytes 4 to 6 are kept and byte 7 must be 255, which leaves the 18 bytes that were
        // written. Six colours fit a GIF palette, so the comparison can be exact.
        if (source == "GIF") {
            ASSERT_EQ(kinds.size(), 4u);
            Pixels rgbBack;
            for (std::size_t p = 0; p < back.size(); p += 4) {
                EXPECT_EQ(back[p + 3], 255);
                rgbBack.insert(rgbBack.end(), back.begin() + std::ptrdiff_t(p),
                               back.begin() + std::ptrdiff_t(p + 3));
            }
            back = rgbBack;
            // The alpha kind goes as well, so that the band list matches the three bands written.
            kinds.pop_back();
        }
        ASSERT_EQ(back.size(), c.pixels->size());
        EXPECT_EQ(kinds, c.bands);
        if (c.exact)  // a lossy format is only read back to the same size
            EXPECT_EQ(back, *c.pixels);
        std::filesystem::remove(path);
    }
    // Rasters written and rasters read must both be gone by now, ended with the features that held
    // them.
    EXPECT_EQ(MemoryRaster::liveCount(), 0);
}

TEST_F(ImageFormats, WritersRefuseWhatTheyCannotWrite)
{
    // Each case should be refused by write, after an open that succeeds. The rasters have a single
    // cell, and the 16 bytes passed below are more than even five one-byte bands need.
    struct Case {
        const char* name;
        std::vector<I> bands;
        std::string base;
    } cases[] = {
        {"16-bit band", {I::UINT16}, "a"},
        {"five bands", {I::GRAY8, I::GRAY8, I::GRAY8, I::GRAY8, I::GRAY8}, "a"},
        {"name leading out of the directory", {I::GRAY8}, "../a"},
        {"no name", {I::GRAY8}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(writeAs("PNGRASTER", c.base, raster(1, 1, c.bands, Pixels(16, 7))), 1u);
    }
    // A refused write must leave no file behind in the directory, not even an empty one.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    IORXFormatWriter* writer = session.createWriter("TIFF", 0);
    HostFeature feature;
    feature.setFeatureType("a");
    EXPECT_EQ(writer->write(feature), 1u);  // not opened, and no raster
    session.destroyWriter(writer);
}

TEST_F(ImageFormats, DamagedFilesAreRefused)
{
    // A good file is needed first, so that half of it still begins like a real PNG and fails only
    // further in.
    ASSERT_EQ(writeAs("PNGRASTER", "good", raster(8, 8, {I::GRAY8}, Pixels(64, 100))), 0u);
    std::ifstream in(dir.path() + "/good.png", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string truncated = dir.path() + "/truncated.png";
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the reader opens the file.
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const std::string text = dir.path() + "/text.png";
    std::ofstream(text) << "not an image";
    // Besides the two damaged files, a path that does not exist and a directory must be refused in
    // the same quiet way, with no pixels.
    for (const std::string& path : {truncated, text, dir.path() + "/missing.png", dir.path()}) {
        SCOPED_TRACE(path);
        std::vector<I> kinds;
        std::string source;
        EXPECT_TRUE(readBack(path, kinds, source).empty());
    }
    // A read that fails partway must not leave a raster alive.
    EXPECT_EQ(MemoryRaster::liveCount(), 0);
}

}  // namespace
}  // namespace orxhost
