// What a plug-in tells the host about itself: its version text and a locale
// operation the host asks it to apply.
#pragma once

#include "orx/orxapi.h"

class ORX_API ORXPluginCapabilities {
public:
    virtual ~ORXPluginCapabilities() = default;
    // setlocale(category, name) on the plug-in's side; when refused, the
    // current setting (setlocale(category, nullptr)), which may be null.
    virtual const char* applyLocale(int category, const char* name) = 0;

    const char* version = nullptr;
};
