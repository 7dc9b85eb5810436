// Every kernel of the routing table, instantiated once.

#include "coercion/kernels.h"

#include <array>
#include <utility>

namespace coercion {

namespace {

template <ORX_Interpretation S, ORX_Interpretation D>
constexpr CellKernel cellKernelEntry()
{
    // The test has to be if constexpr: the discarded branch is never instantiated, so a pair that
    // the constraint on convertTileCells rejects yields null instead of failing to compile.
    if constexpr (hasCellKernel(S, D))
        return static_cast<CellKernel>(&convertTileCells<S, D>);
    else
        return nullptr;
}

template <size_t S, size_t... D>
constexpr std::array<CellKernel, 25> kernelRow(std::index_sequence<D...>)
{
    // Slots follow positions in kVisitOrder, not enumerator values, so the lookups below must
    // index with visitIndex, source first.
    return {cellKernelEntry<kVisitOrder[S], kVisitOrder[D]>()...};
}

template <size_t... S>
constexpr std::array<std::array<CellKernel, 25>, 25> kernelTable(std::index_sequence<S...>)
{
    return {kernelRow<S>(std::make_index_sequence<25>{})...};
}

constexpr auto kCellKernels = kernelTable(std::make_index_sequence<25>{});

template <ORX_Interpretation S>
constexpr ColourTextKernel colourTextEntry()
{
    // These pairs are null in kCellKernels because their kernels take rows and columns; the
    // destination is fixed to STRING, so one dimension is enough.
    if constexpr (familyOfPair(S, STRING) == ConversionFamily::ColourText)
        return static_cast<ColourTextKernel>(&convertTileCells<S, STRING>);
    else
        return nullptr;
}

template <size_t... S>
constexpr std::array<ColourTextKernel, 25> colourTextTable(std::index_sequence<S...>)
{
    return {colourTextEntry<kVisitOrder[S]>()...};
}

constexpr auto kColourTextKernels = colourTextTable(std::make_index_sequence<25>{});

}  // namespace

CellKernel cellKernel(ORX_Interpretation source, ORX_Interpretation destination)
{
    const int s = visitIndex(source);
    const int d = visitIndex(destination);
    // A negative index is caught before the table is read, so null means either an interpretation
    // without a position or a pair without a cell kernel.
    return s < 0 || d < 0 ? nullptr : kCellKernels[s][d];
}

ColourTextKernel colourTextKernel(ORX_Interpretation source)
{
    const int s = visitIndex(source);
    return s < 0 ? nullptr : kColourTextKernels[s];
}

}  // namespace coercion
