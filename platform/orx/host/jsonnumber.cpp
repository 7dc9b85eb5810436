/*
 * Maps NaN and the two infinities to fixed texts and back, matching exactly, so "nan" or
 * "+Infinity" gives none.
 */
#include "orx/host/jsonnumber.h"

#include <cmath>
#include <limits>

namespace orxhost {

const char* nonFiniteText(double value)
{
    if (std::isnan(value))
        return "NaN";
    // isinf holds for both signs, so the comparison with zero picks the text.
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    return nullptr;
}

std::optional<double> nonFiniteFromText(std::string_view text)
{
    if (text == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (text == "Infinity")
        return std::numeric_limits<double>::infinity();
    if (text == "-Infinity")
        return -std::numeric_limits<double>::infinity();
    return std::nullopt;
}

}  // namespace orxhost
