// VARIANT, the self-describing automation value, and its conversions.
#pragma once

#include "com/dispatch.h"
#include "com/lcid.h"
#include "com/oledate.h"
#include "com/safearray.h"
#include "com/types.h"
#include "com/unknown.h"

#include <cstring>
#include <string_view>

enum VARENUM : uint16_t {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_RESERVED = 0x8000,
    VT_TYPEMASK = 0x0FFF,
};

// Currency: a 64-bit count of ten-thousandths.
struct CY {
    int64_t int64;
};

// A 96-bit integer with a decimal scale (0..28) and a sign (0 or 0x80).
struct DECIMAL {
    USHORT wReserved;
    BYTE scale;
    BYTE sign;
    ULONG Hi32;
    ULONGLONG Lo64;
};

inline constexpr BYTE DECIMAL_NEG = 0x80;

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        CY* pcyVal;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        DECIMAL* pdecVal;
        CHAR* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
        DECIMAL decVal;
    };
};

using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

struct DISPPARAMS {
    VARIANTARG* rgvarg = nullptr;
    DISPID* rgdispidNamedArgs = nullptr;
    UINT cArgs = 0;
    UINT cNamedArgs = 0;
};

struct EXCEPINFO {
    WORD wCode = 0;
    WORD wReserved = 0;
    BSTR bstrSource = nullptr;
    BSTR bstrDescription = nullptr;
    BSTR bstrHelpFile = nullptr;
    DWORD dwHelpContext = 0;
    void* pvReserved = nullptr;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*) = nullptr;
    SCODE scode = 0;
};

// VariantChangeType flags.
inline constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
inline constexpr USHORT VARIANT_ALPHABOOL = 0x02;
inline constexpr USHORT VARIANT_NOUSEROVERRIDE = 0x04;
inline constexpr USHORT VARIANT_LOCALBOOL = 0x10;

void VariantInit(VARIANT* v);
// Frees what the value owns (BSTR, interface, array) and sets VT_EMPTY;
// by-reference values are not freed.  DISP_E_BADVARTYPE for an unknown type.
HRESULT VariantClear(VARIANT* v);
// Deep copy into dest (cleared first).
HRESULT VariantCopy(VARIANT* dest, const VARIANT* source);
// As VariantCopy, but a by-reference source is copied as its value.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* source);
// Converts source to type vt into dest (which may be source).  Numbers
// out of the target's range give DISP_E_OVERFLOW, impossible conversions
// DISP_E_TYPEMISMATCH, unknown types DISP_E_BADVARTYPE.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, USHORT flags, VARTYPE vt);
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* source, LCID locale, USHORT flags, VARTYPE vt);

namespace com {

// Whether a value of type vt owns nothing that clearing must free: numbers,
// dates, booleans, errors, null and empty.  Always inline, as it is asked
// for every value copied or cleared.
[[gnu::always_inline]] constexpr bool ownsNothing(VARTYPE vt) noexcept
{
    return vt <= VT_DATE || vt == VT_ERROR || vt == VT_BOOL || (vt >= VT_I1 && vt <= VT_UINT);
}

// Owns one VARIANT and clears it on destruction.  Values that own nothing
// are cleared here, without a call: rows of values are cleared and filled
// again for every row read or written.
class COM_API Variant : public VARIANT {
public:
    Variant() noexcept { std::memset(static_cast<VARIANT*>(this), 0, sizeof(VARIANT)); }
    Variant(const VARIANT& other);
    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    explicit Variant(int32_t value) noexcept;
    explicit Variant(int16_t value) noexcept;
    explicit Variant(int64_t value) noexcept;
    explicit Variant(double value) noexcept;
    explicit Variant(float value) noexcept;
    explicit Variant(bool value) noexcept;
    // Throws CAtlException(E_OUTOFMEMORY) on allocation failure.
    explicit Variant(std::u16string_view text);
    explicit Variant(const char16_t* text) : Variant(std::u16string_view(text)) {}
    // Adds a reference.
    explicit Variant(IUnknown* object) noexcept;
    ~Variant()
    {
        if (!ownsNothing(vt))
            VariantClear(this);
    }

    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;

    static Variant fromDate(DATE date) noexcept;
    static Variant null() noexcept;
    // The "missing argument" value: VT_ERROR with DISP_E_PARAMNOTFOUND.
    // Inline: a writer passes two with every segment it appends.
    static Variant missing() noexcept
    {
        Variant v;
        v.vt = VT_ERROR;
        v.scode = DISP_E_PARAMNOTFOUND;
        return v;
    }

    HRESULT clear() noexcept
    {
        if (!ownsNothing(vt))
            return VariantClear(this);
        std::memset(static_cast<VARIANT*>(this), 0, sizeof(VARIANT));
        return S_OK;
    }
    // Clears and returns the VARIANT for an [out] parameter.
    VARIANT* out() noexcept
    {
        clear();
        return this;
    }
    // Takes over source's value; source becomes VT_EMPTY.
    void attach(VARIANT& source) noexcept;
    // Hands the value over to dest (not cleared first); this becomes VT_EMPTY.
    void detach(VARIANT& dest) noexcept;
    HRESULT changeType(VARTYPE vt, const VARIANT* source = nullptr) noexcept;
    VARTYPE type() const noexcept { return vt; }
};

}  // namespace com
