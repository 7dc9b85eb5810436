// Spatial reference conversion: unit keywords.
#include "workspace/geodbspatialreference.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SpatialReferenceUnits, LengthsNameTheirOwnUnitOnly)
{
    struct Case {
        double metres;
        const char* keyword;
    } cases[] = {
        {0.00035277777777777776, "points"},
        {0.001, "millimeters"},
        {0.01, "centimeters"},
        {0.0254, "inches"},
        {0.1, "decimeters"},
        {0.3048, "feet"},
        {0.3048006096, "feet"},  // US survey feet
        {0.9144, "yards"},
        {0.9999, "meters"},
        {1.0, "meters"},
        {1000.0, "kilometers"},
        {1609.344, "miles"},
        {1609.347, "miles"},
        {1852.0, "nautical_miles"},
        // Lengths that are no unit of the table.
        {1.5, "unknown_units"},
        {2000.0, "unknown_units"},
        {0.5, "unknown_units"},
        {0.0, "unknown_units"},
        {-1.0, "unknown_units"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(unitNameForMetresPerUnit(c.metres)), c.keyword) << c.metres;
}

} // namespace
