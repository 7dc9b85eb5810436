#pragma once
// The toolkit's double formatting: the shortest text that reads back as the
// same double; whole numbers print without a decimal point ("1", "0",
// "-0"), large and small magnitudes in exponent form ("1e+21", "1e-07"),
// and the special values as "inf", "-inf" and "nan".

#include <cstddef>
#include <string>

namespace wyn::ex {

// Large enough for every double.
inline constexpr std::size_t kDoubleTextCapacity = 32;

// Writes the text and a terminating NUL into buffer; returns its length, or
// 0 (with an empty text when size > 0) when the buffer is too small.
std::size_t double_to_string(double value, char* buffer, std::size_t size);
std::string double_to_string(double value);

}  // namespace wyn::ex
