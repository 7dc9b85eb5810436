// The engine's media module (see arcobjects/enginemedia/mediafunctions.h),
// loaded from the engine's folder the first time it is asked for and kept
// for the life of the process.
#pragma once

#include "arcobjects/enginemedia/mediafunctions.h"

#include <string>

namespace aoengine {

// The module's functions; null with the reason when it cannot be loaded.
const media::Functions* mediaFunctions(std::string& why);

}  // namespace aoengine
