// The error of an annotation or dimension property that could not be got or
// set (901907), said the same way by every annotation and dimension class.
#pragma once

#include "com/types.h"

#include <cstdint>
#include <string>

class IORXLogFile;

// Logs 901907: the verb ("get", "set" or "put"), the property and the
// interface it belongs to, the kind of class ("annotation feature class"
// and the like) and its table, the HRESULT and the error text the object
// left; answers the number.
[[nodiscard]] uint32_t reportAnnotationProperty(IORXLogFile* log, const char* verb, const char* property,
                                                const char* interfaceName, const char* classKind,
                                                const std::string& tableName, HRESULT hr,
                                                const std::string& errorText);
