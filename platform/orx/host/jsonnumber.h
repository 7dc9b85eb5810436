// Non-finite numbers in the host's JSON texts (feature lines and geometry
// objects): JSON has no such numbers, so they stand as the strings "NaN",
// "Infinity" and "-Infinity".
#pragma once

#include <optional>
#include <string_view>

namespace orxhost {

// The string a non-finite number is written as; null for a finite number.
const char* nonFiniteText(double value);

// The number such a string stands for; none for any other text.
std::optional<double> nonFiniteFromText(std::string_view text);

}  // namespace orxhost
