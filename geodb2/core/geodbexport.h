// The mark of a function the plug-in library exports; everything else is
// compiled with hidden visibility.
#pragma once

#define GEODB_EXPORT __attribute__((visibility("default")))
