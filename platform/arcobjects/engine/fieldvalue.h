// Values of fields: the VARIANT type of each field type, conversion of a
// given value to the field's type, and the values' SQLite form.
#pragma once

#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/store.h"
#include "com/variant.h"

#include <string>
#include <vector>

struct IMemoryBlobStream;

namespace aoengine {

// Inline: asked for every value written.
constexpr VARTYPE varTypeOf(esriFieldType type)
{
    switch (type) {
    case esriFieldTypeSmallInteger: return VT_I2;
    case esriFieldTypeInteger: return VT_I4;
    case esriFieldTypeSingle: return VT_R4;
    case esriFieldTypeDouble: return VT_R8;
    case esriFieldTypeString: return VT_BSTR;
    case esriFieldTypeDate: return VT_DATE;
    case esriFieldTypeOID: return VT_I4;
    case esriFieldTypeGeometry: return VT_UNKNOWN;
    case esriFieldTypeBlob: return VT_UNKNOWN;
    case esriFieldTypeRaster: return VT_UNKNOWN;
    case esriFieldTypeGUID: return VT_BSTR;
    case esriFieldTypeGlobalID: return VT_BSTR;
    case esriFieldTypeXML: return VT_BSTR;
    case esriFieldTypeBigInteger: return VT_I8;
    }
    return VT_EMPTY;
}
const char* sqlTypeOf(esriFieldType type);
bool isBlobType(esriFieldType type);

// Converts value to the field's type (VT_NULL for an empty or null value);
// fails with the engine's HRESULT and an error text when it does not fit.
// Null and length rules are checked when the row is written (checkValue).
// out is left as it was when the conversion fails.
HRESULT coerceValue(const FieldDef& field, const VARIANT& value, com::Variant& out);
// Copies value into out; a text of the length out's text has is copied into
// it, without a new allocation.
[[nodiscard]] HRESULT assignValue(com::Variant& out, const VARIANT& value);
// The rules checked when a row is written: nulls and text lengths.
HRESULT checkValue(const FieldDef& field, const VARIANT& value);

// Binds a coerced value; shapes are encoded with the shape codec.
HRESULT bindValue(Statement& statement, int index, const FieldDef& field, const VARIANT& value);
// Reads a column of the field's type (not for shape fields).
HRESULT readValue(const Statement& statement, int column, const FieldDef& field, com::Variant& out);

// A new memory blob stream holding the bytes.
HRESULT makeBlob(const void* data, size_t size, com::Variant& out);
// The bytes of a blob value (VT_UNKNOWN stream or VT_ARRAY of VT_UI1).
bool blobBytes(const VARIANT& value, const uint8_t*& data, size_t& size, com::Variant& holder);

// Catalog values (defaults, codes, bounds) as a type column and a value.
void bindStoredVariant(Statement& statement, int typeIndex, int valueIndex, const VARIANT& value);
void readStoredVariant(const Statement& statement, int typeColumn, int valueColumn, com::Variant& out);

// The GUID text {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} in upper case, or
// empty when text is no GUID.
std::u16string normalizeGuidText(std::u16string_view text);
std::u16string newGuidText();

}  // namespace aoengine
