#include "workspace/geodbspatialreference.h"

#include <array>
#include <cmath>

namespace {

struct UnitOfLength {
    const char* keyword;
    double metres;
};

// The host's unit keywords with the length of one unit.  The mile is the
// survey mile the host has always used.
constexpr std::array<UnitOfLength, 11> kUnits{{
    {"points", 0.00035277777777777776},
    {"millimeters", 0.001},
    {"centimeters", 0.01},
    {"inches", 0.0254},
    {"decimeters", 0.1},
    {"feet", 0.3048},
    {"yards", 0.9144},
    {"meters", 1.0},
    {"kilometers", 1000.0},
    {"miles", 1609.347},
    {"nautical_miles", 1852.0},
}};

// Close enough to count as the same unit: US survey feet (0.3048006096)
// are feet and the international mile (1609.344) is a mile, while no two
// units of the table come within this of each other.
constexpr double kRelativeUnitTolerance = 1e-3;

} // namespace

const char* unitNameForMetresPerUnit(double metres)
{
    // A unit is named only when the length is that unit's: a length between
    // two units is no unit at all, not the larger one.
    for (const UnitOfLength& unit : kUnits)
        if (std::fabs(metres - unit.metres) <= kRelativeUnitTolerance * unit.metres)
            return unit.keyword;
    return "unknown_units";
}
