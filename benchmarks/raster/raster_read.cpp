// A raster dataset of 10,000 x 10,000 UINT8 cells (LZ77, tiles of 128 x
// 128) is made once through the engine's own interfaces; each iteration
// reads it into a host raster and asks its band for every tile.  Reported:
// cells per second and the process's peak resident memory, which stays at
// the tile cache's size rather than the raster's 100 MB.
//   raster_read_benchmark [--size=N] [benchmark options]
#include "raster/geodbrasterdataset.h"

#include "core/geodbutilitycenter.h"
#include "core/readersettings.h"

#include "arcobjects/geodatabase.h"
#include "arcobjects/geometry.h"
#include "arcobjects/geometryfactory.h"
#include "arcobjects/raster.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "com/variant.h"
#include "orx/host/coordsys.h"
#include "orx/host/hostfeature.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hostsession.h"
#include "orx/host/rastertools.h"
#include "orx/iorxraster.h"
#include "orx/iorxrasterband.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Times reading a large raster back tile by tile. The benchmark first calls sample(), which on
// first use writes the cells strip by strip in one transaction and returns the folder. The timed
// loop then opens the dataset, turns it into a host raster feature and fills one tile after
// another from band 0. g_size must have its final value before sample() first runs, and g_folder
// tells main what to delete. Errors on the way abort the process.
LONG g_size = 10000;
constexpr LONG kTile = 128;
// Rows written per pixel block while the dataset is made.
constexpr LONG kStripRows = 512;
std::string g_folder;

template <class I>
com::Ptr<I> create(REFCLSID clsid)
{
    com::Ptr<IUnknown> unknown;
    if (FAILED(
            CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown))))
        std::abort();
    return com::Ptr<I>(unknown);
}

void check(HRESULT hr, const char* what)
{
    if (FAILED(hr)) {
        std::cerr << "raster_read_benchmark: " << what << " failed: " << hr << '\n';
        std::abort();
    }
}

// With make set, raster.gdb is first created in the folder; otherwise it must already be there.
// Paths are widened byte by byte to UTF-16, which is right only for ASCII names.
com::Ptr<IWorkspace> openWorkspace(const std::string& folder, bool make)
{
    com::Ptr<IWorkspaceFactory> factory = create<IWorkspaceFactory>(CLSID_FileGDBWorkspaceFactory);
    if (make) {
        com::Ptr<IWorkspaceName> created;
        check(factory->Create(com::Bstr(u"" + std::u16string(folder.begin(), folder.end())).get(),
                              com::Bstr(u"raster.gdb").get(), nullptr, 0, &created),
              "creating the geodatabase");
    }
    const std::string path = (fs::path(folder) / "raster.gdb").string();
    com::Ptr<IWorkspace> workspace;
    check(factory->OpenFromFile(com::Bstr(std::u16string(path.begin(), path.end())).get(), 0, &workspace),
          "opening the geodatabase");
    return workspace;
}

void makeRaster(IWorkspace* workspace)
{
    com::Ptr<IRasterStorageDef> storage = create<IRasterStorageDef>(CLSID_RasterStorageDef);
    storage->put_TileWidth(kTile);
    storage->put_TileHeight(kTile);
    com::Ptr<IRasterDataset> dataset;
    check(com::Ptr<IRasterWorkspaceEx>(workspace)->CreateRasterDataset(
              com::Bstr(u"Big").get(), 1, PT_UCHAR, storage, nullptr, nullptr, nullptr, &dataset),
          "creating the raster dataset");
    com::Ptr<ITransactions>(workspace)->StartTransaction();
    // The last strip is cut short: at 10,000 rows, top = 9,728 leaves min(512, 272) = 272 rows. A
    // strip of 512 rows is four tiles of 128 high, so each strip starts on a tile boundary and no
    // tile is shared by two strips.
    for (LONG top = 0; top < g_size; top += kStripRows) {
        const LONG rows = std::min(kStripRows, g_size - top);
        com::Ptr<IRaster> raster;
        check(com::Ptr<IRasterDataset2>(dataset)->CreateFullRaster(&raster), "making a raster");
        com::Ptr<IRasterProps> props(raster);
        props->put_Width(g_size);
        props->put_Height(rows);
        com::Ptr<IEnvelope> extent = create<IEnvelope>(CLSID_Envelope);
        // Rows count downwards while y counts upwards, one unit per cell: the first strip covers y
        // 9,488 to 10,000 and the last y 0 to 272. The extent places the strip in the dataset,
        // since the write origin is 0, 0 for every strip.
        extent->PutCoords(0, double(g_size - top - rows), double(g_size), double(g_size - top));
        props->put_Extent(extent);
        com::Ptr<IPnt> size = create<IPnt>(CLSID_Pnt);
        size->SetCoords(g_size, rows);
        com::Ptr<IPixelBlock> block;
        check(raster->CreatePixelBlock(size, &block), "making a pixel block");
        com::Variant data;
        // The array comes by reference, so filling cells changes the very pixel block that Write
        // gets, with no copy back.
        com::Ptr<IPixelBlock3>(block)->get_PixelDataByRef(0, &data);
        auto* cells = static_cast<uint8_t*>((*data.pparray)->pvData);
        // The value wraps at 256: row 100, column 10 gives 310, stored as 54. The 64-bit product
        // keeps the index from overflowing with a larger --size.
        for (LONG r = 0; r < rows; ++r)
            for (LONG c = 0; c < g_size; ++c)
                cells[uint64_t(r) * g_size + c] = uint8_t((top + r) * 3 + c);
        com::Ptr<IPnt> origin = create<IPnt>(CLSID_Pnt);
        origin->SetCoords(0, 0);
        check(com::Ptr<IRasterEdit>(raster)->Write(origin, block), "writing a strip");
    }
    com::Ptr<ITransactions>(workspace)->CommitTransaction();
}

const std::string& sample()
{
    static const std::string folder = [] {
        std::string pattern = (fs::temp_directory_path() / "geodb-raster-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        g_folder = pattern;
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // The temporary workspace pointer is released at the end of this statement, while the
        // apartment opened above still exists.
        makeRaster(openWorkspace(pattern, true));
        CoUninitialize();
        return pattern;
    }();
    return folder;
}

// ru_maxrss is the process's high-water mark, in kilobytes on Linux. It never falls, so it covers
// making the dataset as well as reading it.
long peakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_ReadRasterTileByTile(benchmark::State& state)
{
    const std::string& folder = sample();
    // The block below ends before CoUninitialize, so the COM pointers in it are released while the
    // apartment still exists.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        orxhost::HostLogFile log;
        orxhost::HostSession session{&log};
        orxhost::HostPluginServices services{session};
        orxhost::HostCoordSysManager coordSys;
        // The utility center is given pointers to the locals above, so they must stay alive while
        // it uses them. The addRef is paired with the release at the end of the block.
        createUtilityCenter(&log, &services, &coordSys);
        utilityCenterInstance()->addRef();
        GeodbReaderSettings settings{&log};
        com::Ptr<IWorkspace> workspace = openWorkspace(folder, false);
        orxhost::MemoryRasterTools& tools = orxhost::hostRasterTools();
        uint64_t cells = 0, checksum = 0;
        for (auto _ : state) {
            com::Ptr<IRasterDataset> dataset;
            check(
                com::Ptr<IRasterWorkspaceEx>(workspace)->OpenRasterDataset(com::Bstr(u"Big").get(), &dataset),
                "opening the raster");
            GeodbRasterDataset raster(ORXObsoleteStringImp("Big"), &log, &settings);
            orxhost::HostFeature feature;
            bool produced = false, done = false;
            if (raster.initializeForReading(com::Ptr<IDataset>(dataset)) ||
                raster.readNextFeature(feature, produced, done))
                std::abort();
            auto& host = *static_cast<IORXRaster*>(feature.getGeometry()->castTo(kORXRaster));
            IORXRasterBand& band = *host.getBand(0);
            const uint32_t rows = host.getProperties().getRowCount(),
                           columns = host.getProperties().getColumnCount();
            band.announceBlockPattern(0, rows, 0, columns, kTile, kTile);
            // At 10,000 cells a side a pass fills 79 x 79 = 6,241 tiles, and those in the last row
            // or column are cut to 10,000 - 78 * 128 = 16 cells. Each pass adds 100,000,000 to
            // cells.
            for (uint32_t row = 0; row < rows; row += kTile)
                for (uint32_t column = 0; column < columns; column += kTile) {
                    IORXTile* tile =
                        tools.createTile(ORX_Interpretation::UINT8, std::min<uint32_t>(kTile, rows - row),
                                         std::min<uint32_t>(kTile, columns - column));
                    if (band.fillTile(*tile, row, column))
                        std::abort();
                    // One cell of each tile goes into a result that DoNotOptimize keeps alive. The
                    // tile is destroyed right after, so tiles do not pile up in the measured peak
                    // memory.
                    checksum += *static_cast<const uint8_t*>(tile->getCellData());
                    cells += uint64_t(tile->getRows()) * tile->getColumns();
                    tile->destroy();
                }
        }
        benchmark::DoNotOptimize(checksum);
        state.SetItemsProcessed(int64_t(cells));
        state.counters["cells/s"] = benchmark::Counter(double(cells), benchmark::Counter::kIsRate);
        state.counters["peak_rss_MB"] = double(peakResidentKilobytes()) / 1024.0;
        tools.registry().clear();
        utilityCenterInstance()->release();
    }
    CoUninitialize();
}

BENCHMARK(BM_ReadRasterTileByTile)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--size=", 7) == 0)
            g_size = std::atol(argv[i] + 7);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The folder name is empty when no benchmark ran, for instance under a filter that matches
    // none.
    if (!g_folder.empty())
        fs::remove_all(g_folder);
    return 0;
}
