// The properties of annotation and dimension objects that host attributes
// are written into, and the error of one that could not be got or set
// (901907), said the same way by every annotation and dimension class.
#pragma once

#include "com/types.h"

#include <cstdint>
#include <string>

class IORXLogFile;

// A host attribute (or the prefix of a group of them) and the property of
// interface I it is written into, through a setter that takes a T.
template <class I, class T>
struct AttributeProperty {
    const char* attribute;
    const char* property;
    HRESULT (I::*put)(T);
};

// Logs 901907: the verb ("get", "set" or "put"), the property and the
// interface it belongs to, the kind of class ("annotation feature class"
// and the like) and its table, the HRESULT and the error text the object
// left; answers the number.
[[nodiscard]] uint32_t reportAnnotationProperty(IORXLogFile* log, const char* verb, const char* property,
                                                const char* interfaceName, const char* classKind,
                                                const std::string& tableName, HRESULT hr,
                                                const std::string& errorText);
