// Whether a shape carries Z values or measures.
#pragma once

#include "arcobjects/geometry.h"

#include "com/ptr.h"

// No log here: a failed query leaves "not aware", the safe default.  A shape
// without the interface is a null pointer, which throws E_POINTER.
inline bool isZAware(const com::Ptr<IZAware>& shape)
{
    VARIANT_BOOL value = VARIANT_FALSE;
    (void)shape->get_ZAware(&value);
    return value != VARIANT_FALSE;
}

inline bool isMAware(const com::Ptr<IMAware>& shape)
{
    VARIANT_BOOL value = VARIANT_FALSE;
    (void)shape->get_MAware(&value);
    return value != VARIANT_FALSE;
}
