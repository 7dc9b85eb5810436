// The host's yes test for directive values, exported for the host and used
// by the settings readers.
#pragma once

#include "core/geodbexport.h"

#include <string>

extern "C" {

// True when the text begins with y or t in either case.
GEODB_EXPORT bool gdbStringHoldsYesValue(std::string text);

}  // extern "C"
