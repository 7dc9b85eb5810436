// Conversion of one 4096 x 4096 tile per kernel family, beside a plain copy
// loop of the same source bytes measured in the same run.  Items are cells.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "coercion/kernels.h"

namespace {

using namespace coercion;
using I = ORX_Interpretation;

// 2^24 = 16,777,216 cells, so a tile of 8-byte cells takes 128 MiB.
constexpr uint64_t kCells = uint64_t{4096} * 4096;

// Source bytes for a tile of `cellSize`-byte cells, filled once per size.
const std::vector<unsigned char>& randomBytes(uint64_t cellSize)
{
    // The cell size is the index, so it must lie between 0 and 32. The outer vector never grows,
    // which keeps references returned earlier valid.
    static std::vector<std::vector<unsigned char>> bySize(33);
    std::vector<unsigned char>& bytes = bySize[cellSize];
    // The library may call a benchmark function several times while it settles the iteration
    // count; only the first call for a size pays for the fill.
    if (bytes.empty()) {
        bytes.resize(kCells * cellSize);
        // Seeding with the size gives the same bytes in each run, so timings compare on equal
        // data.
        std::mt19937_64 random(cellSize);
        // The cell count is a multiple of 8, so whole words cover the buffer for any size: 3-byte
        // cells give 50,331,648 bytes, or 6,291,456 words, with no tail left over.
        for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            const uint64_t word = random();
            std::memcpy(bytes.data() + i, &word, 8);
        }
    }
    return bytes;
}

// Text cells of `width` bytes holding integers (or reals) as decimal text.
const std::vector<unsigned char>& textTile(uint64_t width, bool real)
{
    // The cache is keyed by `real` alone. Callers must keep to one width, since a later call with
    // another would get cells laid out for the first.
    static std::vector<unsigned char> integers, reals;
    std::vector<unsigned char>& cells = real ? reals : integers;
    if (cells.empty()) {
        // Zeros pad the text: the integer 5 in an 8-byte cell is one digit and seven zero bytes.
        cells.assign(kCells * width, 0);
        for (uint64_t i = 0; i < kCells; ++i) {
            // The remainder keeps integers at 59999 or less, within 16 unsigned bits. The longest
            // real, "59999.5", has seven characters, so an 8-byte cell still ends in a zero.
            const std::string text = real ? std::to_string(i % 60000) + ".5" : std::to_string(i % 60000);
            std::memcpy(cells.data() + i * width, text.data(), std::min<size_t>(text.size(), width));
        }
    }
    return cells;
}

// Real cells in [-1000, 1000) rather than random bit patterns.
const std::vector<unsigned char>& realTile()
{
    static std::vector<unsigned char> cells;
    if (cells.empty()) {
        cells.resize(kCells * 8);
        // Random bit patterns would include NaNs, infinities and huge magnitudes.
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> value(-1000.0, 1000.0);
        for (uint64_t i = 0; i < kCells; ++i) {
            const double v = value(random);
            std::memcpy(cells.data() + i * 8, &v, 8);
        }
    }
    return cells;
}

void report(benchmark::State& state, uint64_t sourceCellSize)
{
    // Both totals span the whole run, so this must be called after the timing loop, when the
    // iteration count is final. Bytes count the source only, whatever the destination's cell size.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCells));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kCells * sourceCellSize));
}

// The baseline: the same source bytes copied by a plain loop.
void copyLoop(benchmark::State& state)
{
    const uint64_t cellSize = static_cast<uint64_t>(state.range(0));
    const std::vector<unsigned char>& source = randomBytes(cellSize);
    // Allocated and zeroed before the loop, so that first touches of its pages are not timed.
    std::vector<unsigned char> destination(source.size());
    for (auto _ : state) {
        const unsigned char* in = source.data();
        unsigned char* out = destination.data();
        for (size_t i = 0, n = source.size(); i < n; ++i)
            out[i] = in[i];
        // Together these two calls make the compiler treat the written bytes as read; without them
        // it could drop the copy.
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    report(state, cellSize);
}
// Each argument is a cell size in bytes; compare a kernel with the baseline of its own source cell
// size.
BENCHMARK(copyLoop)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// Source and cell sizes come from the caller because the width of a text cell is chosen per
// benchmark, not fixed by its type.
template <I S, I D>
void cellKernelOver(benchmark::State& state, const std::vector<unsigned char>& source,
                    uint64_t sourceCellSize, uint64_t destinationCellSize,
                    const InterpretationCoercionOptions& options)
{
    std::vector<unsigned char> destination(kCells * destinationCellSize);
    for (auto _ : state) {
        const int32_t status =
            convertTileCells<S, D>(kCells, source.data(), nullptr, sourceCellSize, destination.data(),
                                   nullptr, destinationCellSize, nullptr, nullptr, options);
        benchmark::DoNotOptimize(status);
        benchmark::ClobberMemory();
    }
    report(state, sourceCellSize);
}

template <I S, I D>
void cellKernel(benchmark::State& state, uint32_t mode, uint32_t premultiply = 0, uint8_t copyChannel = 0)
{
    InterpretationCoercionOptions options;
    // All four modes get the same value, so it applies whichever one the pair S, D reads.
    options.colorToColorMode = options.colorToNumericMode = options.numericToColorMode =
        options.numericToNumericMode = mode;
    options.premultiplyAlpha = premultiply;
    options.copyChannel = copyChannel;
    // Both branches refer to cached vectors, so nothing is copied, and the tile is built before
    // timing begins.
    const std::vector<unsigned char>& source = S == REAL64 ? realTile() : randomBytes(CellTraits<S>::size);
    cellKernelOver<S, D>(state, source, CellTraits<S>::size, CellTraits<D>::size, options);
}

// One-value sources.
void scalarUInt16ToUInt8Rescale(benchmark::State& state)
{
    cellKernel<UINT16, UINT8>(state, 3);
}
void scalarUInt8ToUInt16Plain(benchmark::State& state)
{
    cellKernel<UINT8, UINT16>(state, 0);
}
void scalarInt16ToRgba32Clamp(benchmark::State& state)
{
    cellKernel<INT16, RGBA32>(state, 1);
}
void scalarReal64ToUInt8Plain(benchmark::State& state)
{
    cellKernel<REAL64, UINT8>(state, 0);
}
// Pixel sources.
void meanRgb24ToUInt8Plain(benchmark::State& state)
{
    cellKernel<RGB24, UINT8>(state, 0);
}
void channelRgb24ToGreen8Copy(benchmark::State& state)
{
    // The last argument is the channel to copy; the zero before it leaves premultiplying off.
    cellKernel<RGB24, GREEN8>(state, 0, 0, 1);
}
void pixelRgb24ToRgb48Rescale(benchmark::State& state)
{
    cellKernel<RGB24, RGB48>(state, 3);
}
void pixelRgba32ToRgb24Premultiplied(benchmark::State& state)
{
    cellKernel<RGBA32, RGB24>(state, 0, 1);
}
void rgbStepRgba32ToUInt16Clamp(benchmark::State& state)
{
    cellKernel<RGBA32, UINT16>(state, 1);
}
void rgbaChannelRgba64ToAlpha16Copy(benchmark::State& state)
{
    cellKernel<RGBA64, ALPHA16>(state, 0, 0, 1);
}
// Text.
void channelTextGray8ToString(benchmark::State& state)
{
    std::vector<unsigned char> destination(kCells * 4);
    const std::vector<unsigned char>& source = randomBytes(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(convertTileCells<GRAY8, STRING>(
            kCells, source.data(), nullptr, 1, destination.data(), nullptr, 4, nullptr, nullptr, {}));
        benchmark::ClobberMemory();
    }
    report(state, 1);
}
void colourTextRgb24ToString(benchmark::State& state)
{
    // This benchmark has its own loop because it calls a shorter overload, with two counts, than
    // cellKernelOver does.
    std::vector<unsigned char> destination(kCells * 12);
    const std::vector<unsigned char>& source = randomBytes(3);
    for (auto _ : state) {
        convertTileCells<RGB24, STRING>(1, kCells, source.data(), destination.data(), 12);
        benchmark::ClobberMemory();
    }
    report(state, 3);
}
void textIntegersToUInt16(benchmark::State& state)
{
    cellKernelOver<STRING, UINT16>(state, textTile(8, false), 8, 2, {});
}
void textRealsToInt32(benchmark::State& state)
{
    cellKernelOver<STRING, INT32>(state, textTile(8, true), 8, 4, {});
}
void textCopyStringToString(benchmark::State& state)
{
    cellKernelOver<STRING, STRING>(state, textTile(8, false), 8, 8, {});
}

BENCHMARK(scalarUInt16ToUInt8Rescale)->Unit(benchmark::kMillisecond);
BENCHMARK(scalarUInt8ToUInt16Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(scalarInt16ToRgba32Clamp)->Unit(benchmark::kMillisecond);
BENCHMARK(scalarReal64ToUInt8Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(meanRgb24ToUInt8Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(channelRgb24ToGreen8Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(pixelRgb24ToRgb48Rescale)->Unit(benchmark::kMillisecond);
BENCHMARK(pixelRgba32ToRgb24Premultiplied)->Unit(benchmark::kMillisecond);
BENCHMARK(rgbStepRgba32ToUInt16Clamp)->Unit(benchmark::kMillisecond);
BENCHMARK(rgbaChannelRgba64ToAlpha16Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(channelTextGray8ToString)->Unit(benchmark::kMillisecond);
BENCHMARK(colourTextRgb24ToString)->Unit(benchmark::kMillisecond);
BENCHMARK(textIntegersToUInt16)->Unit(benchmark::kMillisecond);
BENCHMARK(textRealsToInt32)->Unit(benchmark::kMillisecond);
BENCHMARK(textCopyStringToString)->Unit(benchmark::kMillisecond);

}  // namespace

// Stays outside the unnamed namespace because it defines the program's main. The registrations
// above have already run as static initialisers by then.
BENCHMARK_MAIN();
