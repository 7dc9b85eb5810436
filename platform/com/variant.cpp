/*
 * Implements the lifetime of VARIANT values, clearing, deep copying and following references,
 * along with the Variant class that owns one value. Copies are built in a local VARIANT first and
 * moved into the destination by memcpy once that destination has been cleared, so a failed copy
 * leaves the old value in place. Types for which ownsNothing is true take a shortcut past
 * validation and freeing. The constructors and assignments of Variant rest on the same functions
 * and turn a failed HRESULT into a CAtlException. A VARIANT must be initialised before it is
 * cleared or copied into, because its vt decides what is freed.
 */
#include "com/variant.h"

#include "com/bstr.h"

#include <cstring>

namespace {

// VT_EMPTY and VT_NULL are absent because an array element or a referenced value needs a real
// type; VT_VARIANT is present because both arrays and references may hold whole VARIANTs.
bool isArrayElementType(VARTYPE base)
{
    switch (base) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_UI8:
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
    case VT_DECIMAL:
    case VT_VARIANT: return true;
    default: return false;
    }
}

// A VARIANT directly inside a VARIANT is refused: VT_VARIANT is valid only combined with VT_ARRAY
// or VT_BYREF.
bool isValueType(VARTYPE base)
{
    return base == VT_EMPTY || base == VT_NULL || (base != VT_VARIANT && isArrayElementType(base));
}

// Whether vt is a type a VARIANT may hold.
bool isValidVariantType(VARTYPE vt)
{
    // The types rows hold, without taking the type apart.
    if (com::ownsNothing(vt) || vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH)
        return true;
    if (vt & VT_RESERVED)
        return false;
    VARTYPE base = vt & VT_TYPEMASK;
    bool array = (vt & VT_ARRAY) != 0;
    bool byref = (vt & VT_BYREF) != 0;
    // Catches bit 0x1000, which lies outside the type mask and both flags; 0x1003, for example, is
    // refused even though its base is VT_I4.
    if ((vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF)) != 0)
        return false;
    // Tested before byref, so an array passed by reference is judged by its element type too.
    if (array)
        return isArrayElementType(base);
    if (byref)
        return base != VT_EMPTY && base != VT_NULL && isArrayElementType(base);
    return isValueType(base);
}

// Copies source's value into dest, which holds nothing yet.
HRESULT copyValue(VARIANT* dest, const VARIANT* source)
{
    VARIANT result;
    // Starts from a bitwise copy, which is already complete for numbers and decimals; the branches
    // below replace or add a reference to what would otherwise be shared. dest is written only at
    // the end, so an error leaves it untouched.
    std::memcpy(&result, source, sizeof result);
    VARTYPE vt = source->vt;
    if (vt & VT_BYREF) {
        // References are copied as references.
    } else if (vt & VT_ARRAY) {
        if (HRESULT hr = SafeArrayCopy(source->parray, &result.parray); FAILED(hr))
            return hr;
    } else if (vt == VT_BSTR) {
        if (source->bstrVal) {
            // Copies by byte length, so embedded zeros and an odd number of bytes survive. A null
            // BSTR stays null.
            result.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(source->bstrVal),
                                                   SysStringByteLen(source->bstrVal));
            if (!result.bstrVal)
                return E_OUTOFMEMORY;
        }
    } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
        if (source->punkVal)
            source->punkVal->AddRef();
    }
    std::memcpy(dest, &result, sizeof result);
    return S_OK;
}

// The value a by-reference VARIANT points at, as a by-value VARIANT that
// shares its storage (not owned).
HRESULT dereference(const VARIANT* source, VARIANT& value)
{
    // Zeroes the whole value, so the bytes beyond a narrow copy below are defined.
    VariantInit(&value);
    VARTYPE base = source->vt & VT_TYPEMASK;
    if (!source->byref)
        return E_INVALIDARG;
    if (base == VT_VARIANT) {
        const VARIANT* inner = source->pvarVal;
        // One level of indirection is followed; a referenced VARIANT that is itself a reference is
        // refused.
        if (inner->vt & VT_BYREF)
            return E_INVALIDARG;
        std::memcpy(&value, inner, sizeof value);
        return S_OK;
    }
    value.vt = source->vt & ~VT_BYREF;
    if (source->vt & VT_ARRAY) {
        value.parray = *source->pparray;
        return S_OK;
    }
    const void* from = source->byref;
    // Types of equal width share a case, since all union members start at the same offset and only
    // the number of bytes matters.
    switch (base) {
    case VT_I1:
    case VT_UI1: std::memcpy(&value.bVal, from, 1); break;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: std::memcpy(&value.iVal, from, 2); break;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR: std::memcpy(&value.lVal, from, 4); break;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_UI8: std::memcpy(&value.llVal, from, 8); break;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH: std::memcpy(&value.byref, from, sizeof(void*)); break;
    case VT_DECIMAL: std::memcpy(&value.decVal, from, sizeof(DECIMAL)); break;
    default: return DISP_E_BADVARTYPE;
    }
    return S_OK;
}

}  // namespace

void VariantInit(VARIANT* v)
{
    if (v)
        std::memset(v, 0, sizeof *v);
}

HRESULT VariantClear(VARIANT* v)
{
    if (!v)
        return E_INVALIDARG;
    if (com::ownsNothing(v->vt)) {
        VariantInit(v);
        return S_OK;
    }
    // An unknown type is left exactly as it was, because there is no telling what its payload
    // owns.
    if (!isValidVariantType(v->vt))
        return DISP_E_BADVARTYPE;
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY) {
            // If the array can't be destroyed, v keeps its type and pointer, so the caller still
            // holds the array.
            if (HRESULT hr = SafeArrayDestroy(v->parray); FAILED(hr))
                return hr;
        } else if (v->vt == VT_BSTR) {
            SysFreeString(v->bstrVal);
        } else if ((v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal) {
            v->punkVal->Release();
        }
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* source)
{
    if (!dest || !source)
        return E_INVALIDARG;
    if (dest == source)
        return S_OK;
    // Both sides must own nothing: an owning source needs a deep copy, and an owning dest must be
    // freed first.
    if (com::ownsNothing(source->vt) && com::ownsNothing(dest->vt)) {
        std::memcpy(dest, source, sizeof *dest);
        return S_OK;
    }
    if (!isValidVariantType(source->vt))
        return DISP_E_BADVARTYPE;
    VARIANT copy;
    if (HRESULT hr = copyValue(&copy, source); FAILED(hr))
        return hr;
    if (HRESULT hr = VariantClear(dest); FAILED(hr)) {
        // The copy already owns its string, array or reference, which would leak if dest refused
        // to be cleared.
        VariantClear(&copy);
        return hr;
    }
    std::memcpy(dest, &copy, sizeof copy);
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* source)
{
    if (!dest || !source)
        return E_INVALIDARG;
    if (!isValidVariantType(source->vt))
        return DISP_E_BADVARTYPE;
    if (!(source->vt & VT_BYREF))
        return VariantCopy(dest, source);
    // Borrows the referenced storage, so it is never cleared here; copyValue turns it into an
    // owned value. A VT_BYREF | VT_I4 source pointing at 7 thus yields a plain VT_I4 of 7.
    VARIANT value;
    if (HRESULT hr = dereference(source, value); FAILED(hr))
        return hr;
    VARIANT copy;
    if (HRESULT hr = copyValue(&copy, &value); FAILED(hr))
        return hr;
    // dest may be source: clear only once the value is copied.
    if (HRESULT hr = VariantClear(dest); FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    std::memcpy(dest, &copy, sizeof copy);
    return S_OK;
}

namespace com {

namespace detail {

bool validVariantType(VARTYPE vt)
{
    return isValidVariantType(vt);
}

HRESULT dereferenceVariant(const VARIANT* source, VARIANT& value)
{
    return dereference(source, value);
}

}  // namespace detail

Variant::Variant(const VARIANT& other)
{
    if (ownsNothing(other.vt)) {
        std::memcpy(static_cast<VARIANT*>(this), &other, sizeof(VARIANT));
        return;
    }
    // VariantCopy clears its destination, so the raw memory has to be a valid VT_EMPTY first.
    VariantInit(this);
    if (HRESULT hr = VariantCopy(this, &other); FAILED(hr))
        throw CAtlException(hr);
}

// A memberwise copy would leave two owners of one pointer, and both destructors would free it.
Variant::Variant(const Variant& other) : Variant(static_cast<const VARIANT&>(other)) {}

Variant::Variant(Variant&& other) noexcept
{
    std::memcpy(static_cast<VARIANT*>(this), static_cast<VARIANT*>(&other), sizeof(VARIANT));
    // Without this, other's destructor would free the value that has just moved here.
    VariantInit(&other);
}

Variant::Variant(int32_t value) noexcept : Variant()
{
    vt = VT_I4;
    lVal = value;
}

Variant::Variant(int16_t value) noexcept : Variant()
{
    vt = VT_I2;
    iVal = value;
}

Variant::Variant(int64_t value) noexcept : Variant()
{
    vt = VT_I8;
    llVal = value;
}

Variant::Variant(double value) noexcept : Variant()
{
    vt = VT_R8;
    dblVal = value;
}

Variant::Variant(float value) noexcept : Variant()
{
    vt = VT_R4;
    fltVal = value;
}

Variant::Variant(bool value) noexcept : Variant()
{
    vt = VT_BOOL;
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

Variant::Variant(std::u16string_view text) : Variant()
{
    // Allocates before vt is set: Variant() has already completed, so a throw here runs the
    // destructor, which must still find VT_EMPTY.
    Bstr owned(text);
    vt = VT_BSTR;
    bstrVal = owned.detach();
}

Variant::Variant(IUnknown* object) noexcept : Variant()
{
    vt = VT_UNKNOWN;
    punkVal = object;
    if (object)
        object->AddRef();
}

Variant& Variant::operator=(const Variant& other)
{
    if (HRESULT hr = VariantCopy(this, &other); FAILED(hr))
        throw CAtlException(hr);
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept
{
    // Moving a value onto itself would otherwise clear it before it is read.
    if (this != &other) {
        clear();
        std::memcpy(static_cast<VARIANT*>(this), static_cast<VARIANT*>(&other), sizeof(VARIANT));
        VariantInit(&other);
    }
    return *this;
}

Variant Variant::fromDate(DATE date) noexcept
{
    Variant v;
    v.vt = VT_DATE;
    v.date = date;
    return v;
}

Variant Variant::null() noexcept
{
    Variant v;
    v.vt = VT_NULL;
    return v;
}

void Variant::attach(VARIANT& source) noexcept
{
    // source must be a different VARIANT, as this call would otherwise destroy the value about to
    // be taken.
    clear();
    std::memcpy(static_cast<VARIANT*>(this), &source, sizeof(VARIANT));
    VariantInit(&source);
}

void Variant::detach(VARIANT& dest) noexcept
{
    std::memcpy(&dest, static_cast<VARIANT*>(this), sizeof(VARIANT));
    VariantInit(this);
}

HRESULT Variant::changeType(VARTYPE type, const VARIANT* source) noexcept
{
    // With no source the value is converted in place, and a failure leaves it as it was. Flags of
    // 0 make a boolean's text "-1" or "0".
    return VariantChangeType(this, source ? source : this, 0, type);
}

}  // namespace com
