// Long runs convert cell for cell as single cells do.  Long runs take other
// paths (value tables for 8-bit sources and channel sums, bounded buffers
// for the RGB step and colour texts); every cell must still come out as the
// same cell converted on its own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coercion/kernels.h"

namespace {

using namespace coercion;
using I = ORX_Interpretation;

// The strides below, 7 and 11, do not divide 5000, so the sampled cells end at 4998 and 4994,
// close to the end of the run.
constexpr uint64_t kCells = 5000;  // beyond every table and one buffer slice

// All four mode fields get the same value, so whichever field the kernel of a pair reads, it sees
// the mode under test.
InterpretationCoercionOptions withMode(uint32_t mode, uint32_t rule, uint32_t premultiply, uint8_t copy)
{
    InterpretationCoercionOptions options;
    options.colorToColorMode = options.colorToNumericMode = options.numericToColorMode =
        options.numericToNumericMode = mode;
    options.roundingRule = rule;
    options.premultiplyAlpha = premultiply;
    options.copyChannel = copy;
    return options;
}

// A linear congruential generator with a fixed seed, so each run of the test sees the same bytes.
// The state wraps modulo 2^32, and the byte is taken from bits 16 to 23 because the low bits of
// such a generator repeat after short periods.
std::vector<unsigned char> patternCells(uint64_t cells, uint32_t cellSize)
{
    std::vector<unsigned char> bytes(cells * cellSize);
    uint32_t state = 12345;
    for (unsigned char& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<unsigned char>(state >> 16);
    }
    return bytes;
}

TEST(LongRuns, EveryCellConvertsAsItDoesAlone)
{
    // The arguments are mode, rounding rule, premultiply and copy. Modes 0 to 3 all occur, and the
    // channel copy is on in the third set only.
    const std::vector<InterpretationCoercionOptions> optionSets = {
        withMode(0, 1, 0, 0), withMode(1, 2, 1, 0), withMode(2, 0, 0, 1),
        withMode(3, 7, 1, 0), withMode(2, 3, 1, 0),
    };
    for (I s : kVisitOrder) {
        if (s == I::STRING)
            continue;  // a text run is read by the kind of its first cell
        const uint32_t sourceSize = bytesPerCell(s);
        const std::vector<unsigned char> source = patternCells(kCells, sourceSize);
        // Nodata and the range cells are cells 3, 1 and 2 of the run itself. Cell 1 may well be
        // larger than cell 2, so mode 2 has to cope with either order.
        const unsigned char* nodata = source.data() + 3 * sourceSize;
        const unsigned char* minCell = source.data() + 1 * sourceSize;
        const unsigned char* maxCell = source.data() + 2 * sourceSize;
        for (I d : kVisitOrder) {
            const CellKernel kernel = cellKernel(s, d);
            // A null kernel marks a pair that has no conversion, so there is nothing to compare.
            if (kernel == nullptr)
                continue;
            // Text has no width of its own. Six bytes are too few for many numbers and colours, so
            // the cutting of long texts is compared too.
            const uint32_t destinationSize = d == I::STRING ? 6 : bytesPerCell(d);
            const std::vector<unsigned char> destinationNodata = patternCells(1, destinationSize);
            for (size_t o = 0; o < optionSets.size(); ++o) {
                SCOPED_TRACE(std::string(interpretationName(s)) + " -> " +
                             std::string(interpretationName(d)) + " options " + std::to_string(o));
                std::vector<unsigned char> whole(kCells * destinationSize, 0);
                const int32_t status =
                    kernel(kCells, source.data(), nodata, sourceSize, whole.data(), destinationNodata.data(),
                           destinationSize, minCell, maxCell, optionSets[o]);
                // This buffer is not cleared between cells. A kernel that left part of a cell
                // unwritten would keep bytes of the previous cell here and differ from the long
                // run.
                std::vector<unsigned char> alone(destinationSize);
                for (uint64_t i = 0; i < kCells; i += 7) {
                    const int32_t single =
                        kernel(1, source.data() + i * sourceSize, nodata, sourceSize, alone.data(),
                               destinationNodata.data(), destinationSize, minCell, maxCell, optionSets[o]);
                    // A refusal must not depend on the number of cells. Once a kernel has refused,
                    // its output means nothing, so the byte comparison is skipped.
                    ASSERT_EQ(single, status);
                    if (status != 0)
                        break;
                    // Bytes are compared, not values, so a NaN equals itself and -0.0 differs from
                    // 0.0.
                    ASSERT_EQ(std::vector<unsigned char>(whole.begin() + i * destinationSize,
                                                         whole.begin() + (i + 1) * destinationSize),
                              alone)
                        << "cell " << i;
                }
            }
        }
    }
}

TEST(LongRuns, TextRunsThroughColourBuffersMatchShortRuns)
{
    // A colour-triple tile longer than one buffer slice, into every numeric
    // and channel destination.
    const uint64_t cells = 5000;
    // The longest text is like "255,299,255,128", 15 characters, so each cell ends in at least
    // five NULs.
    const uint32_t width = 20;
    std::vector<unsigned char> text(cells * width, 0);
    // Cell 41 is "41,287,21,128". The second channel runs up to 299, beyond 8 bits, and alpha is 9
    // in even cells and 128 in odd ones.
    for (uint64_t i = 0; i < cells; ++i) {
        const std::string t = std::to_string(i % 256) + "," + std::to_string(i * 7 % 300) + "," +
                              std::to_string(i * 13 % 256) + (i % 2 ? ",128" : ",9");
        std::copy(t.begin(), t.end(), text.begin() + i * width);
    }
    for (I d : kVisitOrder) {
        const CellKernel kernel = cellKernel(I::STRING, d);
        if (kernel == nullptr || d == I::STRING)
            continue;
        SCOPED_TRACE(interpretationName(d));
        const uint32_t size = bytesPerCell(d);
        const InterpretationCoercionOptions options = withMode(1, 1, 1, 0);
        std::vector<unsigned char> whole(cells * size, 0);
        ASSERT_EQ(kernel(cells, text.data(), nullptr, width, whole.data(), nullptr, size, nullptr, nullptr,
                         options),
                  0);
        std::vector<unsigned char> alone(size);
        // The odd stride alternates between even and odd cells, so both alpha values are compared.
        for (uint64_t i = 0; i < cells; i += 11) {
            // Every cell of this tile is a quadruple, as is its first cell.
            ASSERT_EQ(kernel(1, text.data() + i * width, nullptr, width, alone.data(), nullptr, size, nullptr,
                             nullptr, options),
                      0);
            ASSERT_EQ(std::vector<unsigned char>(whole.begin() + i * size, whole.begin() + (i + 1) * size),
                      alone)
                << i;
        }
    }
}

}  // namespace
