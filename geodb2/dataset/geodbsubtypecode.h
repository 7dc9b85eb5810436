// The subtype code a row's subtype field holds.
#pragma once

#include "com/variant.h"

#include <cstdint>

// A 16-bit or 32-bit integer is a subtype code; any other value (an empty
// or null field, a failed read) counts as 0, the default subtype.
inline int32_t subtypeCodeOf(const VARIANT& value)
{
    if (value.vt == VT_I2)
        return value.iVal;
    if (value.vt == VT_I4)
        return value.lVal;
    return 0;
}
