// Values of a row's fields by field name, for the engine's objects that
// keep their state in fields of the row (dimension and annotation
// features).
#pragma once

#include "arcobjects/row.h"
#include "com/ptr.h"
#include "com/variant.h"

#include <string_view>

namespace aoengine {

class FieldAccess {
public:
    explicit FieldAccess(com::Ptr<IRowBuffer> row) : row_(std::move(row)) {}

    IRowBuffer* row() const { return row_.GetInterfacePtr(); }
    // The value of a field; E_INVALIDARG when the row has no such field.
    HRESULT get(std::u16string_view name, com::Variant& value) const;
    HRESULT put(std::u16string_view name, const com::Variant& value) const;
    // A null or absent value gives the fallback.
    double realOr(std::u16string_view name, double fallback) const;
    LONG longOr(std::u16string_view name, LONG fallback) const;
    bool isNull(std::u16string_view name) const;

private:
    HRESULT indexOf(std::u16string_view name, LONG& index) const;

    com::Ptr<IRowBuffer> row_;
};

}  // namespace aoengine
