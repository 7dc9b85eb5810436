#pragma once

// Running one kernel over a small run of cells for the kernel tests.  Cells
// are given as flat vectors of values (channels for pixels); the output is
// pre-filled with a pattern and followed by a canary, so that cells a
// kernel must not write, and writes past the run, show.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "coercion/kernels.h"

namespace kerneltest {

using namespace coercion;
using I = ORX_Interpretation;

template <I X>
using Cell = ValueOf<CellTraits<X>::value>;

inline InterpretationCoercionOptions modes(uint32_t mode, uint32_t rule = 1)
{
    InterpretationCoercionOptions options;
    options.colorToColorMode = options.colorToNumericMode = mode;
    options.numericToColorMode = options.numericToNumericMode = mode;
    options.roundingRule = rule;
    return options;
}

template <class T>
const T* orNull(const std::vector<T>& cell)
{
    return cell.empty() ? nullptr : cell.data();
}

template <class T>
T pattern()
{
    T value;
    std::memset(&value, 0xa5, sizeof value);
    return value;
}

template <I S, I D>
struct KernelRun {
    std::vector<Cell<S>> cells;
    InterpretationCoercionOptions options = modes(0);
    std::vector<Cell<S>> sourceNodata = {};
    std::vector<Cell<D>> destinationNodata = {};
    std::vector<Cell<S>> minCell = {};
    std::vector<Cell<S>> maxCell = {};

    // The status and the destination cells.
    struct Result {
        int32_t status;
        std::vector<Cell<D>> out;
    };

    Result operator()() const
    {
        const uint64_t count = cells.size() / CellTraits<S>::channels;
        std::vector<Cell<D>> out(count * CellTraits<D>::channels + 1, pattern<Cell<D>>());
        const int32_t status = convertTileCells<S, D>(
            count, cells.data(), orNull(sourceNodata), CellTraits<S>::size, out.data(),
            orNull(destinationNodata), CellTraits<D>::size, orNull(minCell), orNull(maxCell), options);
        const Cell<D> expectedCanary = pattern<Cell<D>>();
        EXPECT_EQ(std::memcmp(&out.back(), &expectedCanary, sizeof expectedCanary), 0)
            << "written past the run";
        out.pop_back();
        return {status, out};
    }
};

// One cell in, its converted cell (all channels) out, with status 0.
template <I S, I D>
std::vector<Cell<D>> convert(std::vector<Cell<S>> cell, InterpretationCoercionOptions options)
{
    KernelRun<S, D> run{std::move(cell), options};
    auto [status, out] = run();
    EXPECT_EQ(status, 0);
    return out;
}

// A one-value destination: the value.
template <I S, I D>
Cell<D> one(std::vector<Cell<S>> cell, InterpretationCoercionOptions options)
{
    const auto out = convert<S, D>(std::move(cell), options);
    return out.empty() ? Cell<D>{} : out.front();
}

template <I S, I D>
Cell<D> one(Cell<S> value, uint32_t mode, uint32_t rule = 1)
{
    return one<S, D>(std::vector<Cell<S>>{value}, modes(mode, rule));
}

// Mode 2 over the range cells a and b.
template <I S, I D>
Cell<D> ranged(Cell<S> value, Cell<S> a, Cell<S> b, uint32_t rule = 1)
{
    KernelRun<S, D> run{{value}, modes(2, rule), {}, {}, {a}, {b}};
    auto [status, out] = run();
    EXPECT_EQ(status, 0);
    return out.front();
}

template <class T>
std::vector<int64_t> wide(const std::vector<T>& values)
{
    return std::vector<int64_t>(values.begin(), values.end());
}

}  // namespace kerneltest
