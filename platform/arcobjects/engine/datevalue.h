// Dates in the store.  A VARIANT date counts days from 1899-12-30, with the
// time of day as the fraction's magnitude even before that day (-1.25 is
// 1899-12-29 06:00).  The store keeps linear day numbers instead, so that
// SQL comparisons order every date correctly.
#pragma once

#include <optional>
#include <string_view>

namespace aoengine {

double oleDateToLinear(double ole);
double linearToOleDate(double linear);

// Reads "Y-M-D", "Y-M-D h:m", "Y-M-D h:m:s" or "Y-M-D h:m:s.fff" (also with
// "T" between date and time) into a linear day number.
std::optional<double> parseDateLiteral(std::string_view text);

}  // namespace aoengine
