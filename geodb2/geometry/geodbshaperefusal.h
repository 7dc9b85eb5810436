// The messages for a shape that a feature buffer refused to take.
#pragma once

#include "com/types.h"

#include <cstdint>
#include <string>

class IORXLogFile;
struct IGeometry;
struct IUnknown;

// Logs the message of a known refusal of the shape of feature type `name`
// (of another geometry type or Z/M awareness than the class, outside the
// spatial domain) and answers true; false
// for any other result, which the caller reports with its own error text.
bool reportKnownShapeRefusal(IORXLogFile* log, HRESULT hr, const std::string& name);

// Logs the refusal of a shape of feature type `name` holding a vertex
// whose x or y is not finite (NaN or infinite) and answers true; false for
// a shape every vertex of which is finite.  Such a vertex would be stored
// and make the class unreadable.
bool reportNonFiniteShape(IORXLogFile* log, IGeometry* shape, const std::string& name);
// Whether every vertex of the shape has a finite x and y (a point of NaN
// coordinates is the empty point and counts as finite).
bool hasOnlyFiniteVertices(IGeometry* shape);

// Gives the shape to an annotation graphic element as its geometry: 0, or
// the number of the message logged for a refusal.  A target that is no
// element is a null interface (thrown, as every null interface is).
[[nodiscard]] uint32_t storeShapeInElement(IORXLogFile* log, IUnknown* target, IGeometry* shape);
