/*
 * Reads and writes row values by field name: indexOf asks the row's field list for the position,
 * and get and put pass that on to the row. The position is looked up anew on each call, so none
 * can go stale.
 */
#include "arcobjects/engine/fieldaccess.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/fields.h"
#include "com/bstr.h"

namespace aoengine {

HRESULT FieldAccess::indexOf(std::u16string_view name, LONG& index) const
{
    index = -1;
    com::Ptr<IFields> fields;
    if (HRESULT hr = row_->get_Fields(&fields); FAILED(hr))
        return hr;
    com::Bstr text(name);
    if (HRESULT hr = fields->FindField(text.get(), &index); FAILED(hr))
        return hr;
    // FindField reports an unknown name as a success with index -1, so the miss is turned into an
    // error here.
    return index < 0
               ? fail(E_INVALIDARG, u"The row has no field " + std::u16string(name) + u".", IID_IRowBuffer)
               : S_OK;
}

HRESULT FieldAccess::get(std::u16string_view name, com::Variant& value) const
{
    LONG index = -1;
    if (HRESULT hr = indexOf(name, index); FAILED(hr))
        return hr;
    return row_->get_Value(index, value.out());
}

HRESULT FieldAccess::put(std::u16string_view name, const com::Variant& value) const
{
    LONG index = -1;
    if (HRESULT hr = indexOf(name, index); FAILED(hr))
        return hr;
    return row_->put_Value(index, value);
}

double FieldAccess::realOr(std::u16string_view name, double fallback) const
{
    com::Variant value;
    // A missing field, a failed read and a value that does not convert all end in the fallback,
    // without telling the caller which.
    if (FAILED(get(name, value)) || FAILED(value.changeType(VT_R8)))
        return fallback;
    return value.dblVal;
}

LONG FieldAccess::longOr(std::u16string_view name, LONG fallback) const
{
    com::Variant value;
    if (FAILED(get(name, value)) || FAILED(value.changeType(VT_I4)))
        return fallback;
    return value.lVal;
}

bool FieldAccess::isNull(std::u16string_view name) const
{
    com::Variant value;
    // A field that is missing or cannot be read counts as null too.
    return FAILED(get(name, value)) || value.vt == VT_NULL || value.vt == VT_EMPTY;
}

}  // namespace aoengine
