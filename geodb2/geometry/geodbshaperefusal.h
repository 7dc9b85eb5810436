// The messages for a shape that a feature buffer refused to take.
#pragma once

#include "com/types.h"

#include <string>

class IORXLogFile;

// Logs the message of a known refusal of the shape of feature type `name`
// (of another geometry type or Z/M awareness than the class, outside the
// spatial domain) and answers true; false
// for any other result, which the caller reports with its own error text.
bool reportKnownShapeRefusal(IORXLogFile* log, HRESULT hr, const std::string& name);
