// Symbols of the host's libraries that the plug-in, built with hidden
// visibility, uses across the library boundary.
#pragma once

#define ORX_API __attribute__((visibility("default")))
