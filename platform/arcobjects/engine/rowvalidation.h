// What a row's own validation checks before it is stored: its subtype is
// one of the class's, every value fits its field (nullability, text
// length) and its domain (the subtype's domain where the subtype names
// one, else the field's): a coded value is one of the codes, a ranged
// value lies within the range.
#pragma once

#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/tableobject.h"

#include <string>

namespace aoengine {

// True when the row is valid; otherwise false and the reason, naming the
// field.
bool validateRowValues(const DatasetRecord& schema, const Catalog& catalog, const RowValues& values,
                       std::u16string& reason);

}  // namespace aoengine
