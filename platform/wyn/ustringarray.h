/*
 * Wraps a vector of UString in which at() is the one route to an item by index: both subscript
 * operators forward to it, so indexing is bounds-checked where a plain vector's would not be.
 * Iteration uses the vector's own iterators instead. References and iterators point into that
 * vector, so an append or reserve that reallocates, or a clear, leaves them dangling.
 */
#pragma once
// wyn::ex::UStringArray: an ordered list of toolkit strings.

#include "wyn/ustring.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace wyn::ex {

class UStringArray {
public:
    UStringArray() = default;
    UStringArray(std::initializer_list<UString> items) : items_(items) {}

    // Taken by value and then moved, so a caller that passes a temporary pays for no copy of the
    // text.
    void append(UString s) { items_.push_back(std::move(s)); }
    std::size_t count() const noexcept { return items_.size(); }
    std::size_t size() const noexcept { return items_.size(); }
    bool empty() const noexcept { return items_.empty(); }
    void clear() noexcept { items_.clear(); }
    void reserve(std::size_t n) { items_.reserve(n); }

    // Checked access; throws OutOfRangeException past the end.
    const UString& at(std::size_t index) const;
    UString& at(std::size_t index);
    const UString& operator[](std::size_t index) const { return at(index); }
    UString& operator[](std::size_t index) { return at(index); }

    // The items with the separator between each two.
    UString join(const UString& separator) const;
    bool contains(const UString& s) const noexcept;

    auto begin() noexcept { return items_.begin(); }
    auto end() noexcept { return items_.end(); }
    auto begin() const noexcept { return items_.begin(); }
    auto end() const noexcept { return items_.end(); }

    friend bool operator==(const UStringArray&, const UStringArray&) = default;

private:
    std::vector<UString> items_;
};

}  // namespace wyn::ex
