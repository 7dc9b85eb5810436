// The interface identifiers a class answers, laid out for QueryInterface:
// a hash table built at compile time, with no two identifiers in one slot,
// so that a query costs one multiplication and one comparison however many
// interfaces the class implements.  The identifiers come in the order the
// class lists them (IUnknown first, then each interface and the bases it
// declares), each once.
#pragma once

#include "com/unknown.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace com::detail {

template <class T>
struct IsBases : std::false_type {
};
template <class... I>
struct IsBases<Bases<I...>> : std::true_type {
};

template <class I>
concept DeclaresBases = requires
{
    typename I::bases;
};

// An identifier as the two words a comparison reads.
struct IidWords {
    uint64_t low = 0;
    uint64_t high = 0;
};

constexpr IidWords wordsOf(const GUID& g)
{
    const auto words = std::bit_cast<std::array<uint64_t, 2>>(g);
    return {words[0], words[1]};
}

// How many identifiers listing I contributes, repeats included.
template <class I>
constexpr std::size_t countOf();

template <class... I>
constexpr std::size_t countAmong(Bases<I...>*)
{
    return (std::size_t{0} + ... + countOf<I>());
}

template <class I>
constexpr std::size_t countOf()
{
    if constexpr (IsBases<I>::value) {
        return countAmong(static_cast<I*>(nullptr));
    } else if constexpr (DeclaresBases<I>) {
        return 1 + countAmong(static_cast<typename I::bases*>(nullptr));
    } else {
        return 1;
    }
}

template <std::size_t N>
struct IidList {
    std::array<IidWords, N> words{};
    std::size_t size = 0;

    constexpr void add(const GUID& iid)
    {
        const IidWords w = wordsOf(iid);
        for (std::size_t i = 0; i < size; ++i)
            if (words[i].low == w.low && words[i].high == w.high)
                return;
        words[size++] = w;
    }
};

template <class I, std::size_t N>
constexpr void collect(IidList<N>& list);

template <std::size_t N, class... I>
constexpr void collectAmong(IidList<N>& list, Bases<I...>*)
{
    (collect<I>(list), ...);
}

// In QueryInterface's order: the interface, then the bases it declares.
template <class I, std::size_t N>
constexpr void collect(IidList<N>& list)
{
    if constexpr (IsBases<I>::value) {
        collectAmong(list, static_cast<I*>(nullptr));
    } else {
        list.add(I::iid);
        if constexpr (DeclaresBases<I>)
            collectAmong(list, static_cast<typename I::bases*>(nullptr));
    }
}

// The multiplier of the table spreads the bits; the words need only meet.
constexpr uint64_t mix(const IidWords& w)
{
    return w.low ^ w.high;
}

// The table for the identifiers of Interfaces (after IUnknown): slot[h] is
// 1 + the index of the one identifier hashing to h, or 0.
template <class... Interfaces>
struct InterfaceMap {
    static constexpr std::size_t kListed = 1 + (std::size_t{0} + ... + countOf<Interfaces>());

    static constexpr IidList<kListed> makeList()
    {
        IidList<kListed> list;
        list.add(IUnknown::iid);
        (collect<Interfaces>(list), ...);
        return list;
    }
    static constexpr IidList<kListed> kList = makeList();
    static constexpr std::size_t kCount = kList.size;
    static_assert(kCount < 255, "a slot holds an index below 255");

    // At least four slots an identifier, so that a multiplier keeping them
    // apart turns up within a few hundred tries.
    static constexpr unsigned kBits = std::bit_width(kCount * 4 - 1);
    static constexpr std::size_t kSlots = std::size_t{1} << kBits;
    static constexpr unsigned kShift = 64 - kBits;
    static constexpr int kTries = 4096;

    static constexpr bool fits(uint64_t multiplier)
    {
        std::array<bool, kSlots> used{};
        for (std::size_t i = 0; i < kCount; ++i) {
            const std::size_t h = (mix(kList.words[i]) * multiplier) >> kShift;
            if (used[h])
                return false;
            used[h] = true;
        }
        return true;
    }

    static constexpr uint64_t findMultiplier()
    {
        uint64_t candidate = 0xD6E8FEB86659FD93ull;
        for (int t = 0; t < kTries; ++t) {
            if (fits(candidate | 1))
                return candidate | 1;
            candidate = candidate * 6364136223846793005ull + 1442695040888963407ull;
        }
        return 0;
    }
    static constexpr uint64_t kMultiplier = findMultiplier();
    static_assert(kMultiplier != 0, "no hash keeps the class's interface identifiers apart");

    static constexpr std::array<uint8_t, kSlots> makeSlots()
    {
        std::array<uint8_t, kSlots> slots{};
        for (std::size_t i = 0; i < kCount; ++i)
            slots[(mix(kList.words[i]) * kMultiplier) >> kShift] = static_cast<uint8_t>(i + 1);
        return slots;
    }
    static constexpr std::array<uint8_t, kSlots> kSlotOf = makeSlots();

    // The index of riid among the class's identifiers, or -1.
    static int indexOf(REFIID riid) noexcept
    {
        const IidWords w = wordsOf(riid);
        const unsigned slot = kSlotOf[(mix(w) * kMultiplier) >> kShift];
        if (slot == 0)
            return -1;
        const IidWords& known = kList.words[slot - 1];
        return known.low == w.low && known.high == w.high ? static_cast<int>(slot - 1) : -1;
    }
};

}  // namespace com::detail
