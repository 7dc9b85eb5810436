/*
 * Answers both default-locale queries with the same fixed identifier, kLcidEnglishUS.
 */
#include "com/lcid.h"

LCID GetUserDefaultLCID()
{
    return kLcidEnglishUS;
}

LCID GetSystemDefaultLCID()
{
    return kLcidEnglishUS;
}
