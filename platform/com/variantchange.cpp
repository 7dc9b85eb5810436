// VariantChangeType: conversions between VARIANT types with the results,
// texts and failures of the United States English locale.
#include "com/bstr.h"
#include "com/decimalnumber.h"
#include "com/variant.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace com::detail {
// Both are defined in variant.cpp and are not declared in variant.h, so the signatures here must
// be kept equal to those definitions.
bool validVariantType(VARTYPE vt);
HRESULT dereferenceVariant(const VARIANT* source, VARIANT& value);
}  // namespace com::detail

namespace {

using com::detail::DecimalNumber;
using com::detail::uint128;

// Exact and Real are kept apart because integers, currency and decimals must not lose digits by
// passing through a double. Other takes in VT_ERROR and arrays, which convert to nothing but their
// own type.
enum class Kind { Empty, Null, Exact, Real, Text, Bool, Object, Other };

// The source value in the form conversions start from.
struct Source {
    // Tells which of the fields below is meaningful; the rest keep their defaults.
    Kind kind = Kind::Other;
    DecimalNumber exact;  // integers, currency, decimals
    double real = 0;      // R4, R8, DATE
    int realDigits = 15;  // significant digits of its text
    bool boolean = false;
    std::u16string_view text;
    IUnknown* object = nullptr;
};

// Reduces the many source types to a few kinds, so that each target needs one function rather than
// one per pair of types. The text and object of the result are borrowed from v: no string is
// copied and no reference added, so v must outlive it.
Source classify(const VARIANT& v)
{
    Source s;
    switch (v.vt) {
    case VT_EMPTY: s.kind = Kind::Empty; break;
    case VT_NULL: s.kind = Kind::Null; break;
    case VT_I1:
        s.kind = Kind::Exact;
        s.exact = DecimalNumber::fromSigned(v.cVal);
        break;
    case VT_I2:
        s.kind = Kind::Exact;
        s.exact = DecimalNumber::fromSigned(v.iVal);
        break;
    case VT_I4:
        s.kind = Kind::Exact;
        s.exact = DecimalNumber::fromSigned(v.lVal);
        break;
    case VT_INT:
        s.kind = Kind::Exact;
        s.exact = DecimalNumber::fromSigned(v.intVal);
        break;
    case VT_I8:
        s.kind = Kind::Exact;
        s.exact = DecimalNumber::fromSigned(v.llVal);
        break;
    case VT_UI1:
        s.kind = Kind::Exact;
        s.exact = DecimalNumber::fromUnsigned(v.bVal);
        break;
    case VT_UI2:
        s.kind = Kind::Exact;
        s.exact = DecimalNumber::fromUnsigned(v.uiVal);
        break;
    case VT_UI4:
        s.kind = Kind::Exact;
        s.exact = DecimalNumber::fromUnsigned(v.ulVal);
        break;
    case VT_UINT:
        s.kind = Kind::Exact;
        s.exact = DecimalNumber::fromUnsigned(v.uintVal);
        break;
    case VT_UI8:
        s.kind = Kind::Exact;
        s.exact = DecimalNumber::fromUnsigned(v.ullVal);
        break;
    case VT_CY: {
        int64_t count = v.cyVal.int64;
        // Negates in unsigned arithmetic, because the lowest int64_t has no positive counterpart;
        // its magnitude 2^63 still fits in uint64_t.
        uint64_t magnitude = count < 0 ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
        s.kind = Kind::Exact;
        // The scale of 4 places the decimal point: a count of 12345 becomes 1.2345.
        s.exact = DecimalNumber::fromScaled(count < 0, magnitude, 4);
        break;
    }
    case VT_DECIMAL:
        s.kind = Kind::Exact;
        s.exact = com::detail::fromDecimal(v.decVal);
        break;
    case VT_R4:
        s.kind = Kind::Real;
        s.real = v.fltVal;
        // A float carries about seven reliable digits. Widened to double, 0.1f is
        // 0.10000000149..., and seven digits bring it back to 0.1.
        s.realDigits = 7;
        break;
    case VT_R8:
        s.kind = Kind::Real;
        s.real = v.dblVal;
        break;
    case VT_DATE:
        s.kind = Kind::Real;
        s.real = v.date;
        break;
    case VT_BSTR:
        s.kind = Kind::Text;
        s.text = com::bstrView(v.bstrVal);
        break;
    case VT_BOOL:
        s.kind = Kind::Bool;
        // Any nonzero pattern counts as true, not just VARIANT_TRUE.
        s.boolean = v.boolVal != VARIANT_FALSE;
        break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        s.kind = Kind::Object;
        s.object = v.punkVal;
        break;
    default: s.kind = Kind::Other; break;
    }
    return s;
}

// The source as an exact number, for integer, currency and decimal
// targets.  Reals come as their nearest short decimal text.
HRESULT exactOf(const Source& s, DecimalNumber& out)
{
    // toInteger, toCurrency and toDecimalValue each deal with Kind::Real before calling this, so
    // reals do not arrive here.
    switch (s.kind) {
    case Kind::Empty: out = DecimalNumber{}; return S_OK;
    case Kind::Exact: out = s.exact; return S_OK;
    // True is -1 as a number, so as currency it is stored as a count of -10000.
    case Kind::Bool: out = DecimalNumber::fromSigned(s.boolean ? -1 : 0); return S_OK;
    case Kind::Text: return com::detail::parseDecimal(s.text, out) ? S_OK : DISP_E_TYPEMISMATCH;
    default: return DISP_E_TYPEMISMATCH;
    }
}

struct IntegerRange {
    bool isSigned;
    int bits;
};

IntegerRange rangeOf(VARTYPE vt)
{
    switch (vt) {
    case VT_I1: return {true, 8};
    case VT_I2: return {true, 16};
    case VT_I4:
    case VT_INT: return {true, 32};
    case VT_I8: return {true, 64};
    case VT_UI1: return {false, 8};
    case VT_UI2: return {false, 16};
    case VT_UI4:
    case VT_UINT: return {false, 32};
    // Stands for VT_UI8, the one remaining integer type that convert passes on.
    default: return {false, 64};
    }
}

// Stores a two's-complement value of the target's width.
void storeInteger(VARIANT& out, VARTYPE vt, uint64_t bits)
{
    out.vt = vt;
    // Signed and unsigned types of one width share a store, since their union members overlap. For
    // -1 as VT_I2 the low 16 bits are 0xFFFF, which iVal reads back as -1.
    switch (rangeOf(vt).bits) {
    case 8: out.bVal = static_cast<BYTE>(bits); break;
    case 16: out.uiVal = static_cast<USHORT>(bits); break;
    case 32: out.ulVal = static_cast<ULONG>(bits); break;
    default: out.ullVal = bits; break;
    }
}

// Brings every source to a sign and a magnitude, checks these against the target's range and only
// then builds the bits, so out is not written when the value doesn't fit.
HRESULT toInteger(const Source& s, VARTYPE vt, VARIANT& out)
{
    IntegerRange range = rangeOf(vt);
    // The first magnitude too large for a positive value and, for signed types, the largest
    // allowed for a negative one. VT_I1 gives 128: 127 and -128 fit, 128 and -129 overflow. It is
    // 128 bits wide because VT_UI8 needs 2^64.
    uint128 limit = uint128(1) << (range.isSigned ? range.bits - 1 : range.bits);
    if (s.kind == Kind::Bool) {
        // True is all bits set, also in the unsigned types.
        storeInteger(out, vt, s.boolean ? ~uint64_t(0) : 0);
        return S_OK;
    }
    bool negative = false;
    uint128 magnitude = 0;
    if (s.kind == Kind::Real) {
        if (!std::isfinite(s.real))
            return DISP_E_OVERFLOW;
        // In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
        double rounded = std::nearbyint(s.real);  // halves to even
        negative = rounded < 0;
        double size = std::fabs(rounded);
        // The bound is 2^64. It must be tested before the cast below, which is undefined for a
        // double outside the range of uint64_t.
        if (size >= 18446744073709551616.0)
            return DISP_E_OVERFLOW;
        magnitude = static_cast<uint64_t>(size);
    } else {
        DecimalNumber number;
        if (HRESULT hr = exactOf(s, number); FAILED(hr))
            return hr;
        if (!com::detail::roundToInteger(number, negative, magnitude))
            return DISP_E_OVERFLOW;
    }
    // A negative source that rounds to zero, such as -0.4, passes as 0 even for an unsigned
    // target.
    if (negative && magnitude != 0) {
        if (!range.isSigned || magnitude > limit)
            return DISP_E_OVERFLOW;
    } else if (magnitude >= limit) {
        return DISP_E_OVERFLOW;
    }
    uint64_t bits = static_cast<uint64_t>(magnitude);
    // Unsigned subtraction forms the two's complement: -5 becomes 2^64 - 5, of which storeInteger
    // keeps the low bits.
    storeInteger(out, vt, negative ? 0 - bits : bits);
    return S_OK;
}

// Serves both real and date targets, so an empty source becomes 0 and true becomes -1 there too.
HRESULT realOf(const Source& s, double& out)
{
    switch (s.kind) {
    case Kind::Real: out = s.real; return S_OK;
    case Kind::Empty: out = 0; return S_OK;
    case Kind::Bool: out = s.boolean ? -1.0 : 0.0; return S_OK;
    case Kind::Exact: return com::detail::toDouble(s.exact, out) ? S_OK : DISP_E_OVERFLOW;
    case Kind::Text: {
        DecimalNumber number;
        // Text that is no number is a type mismatch, while a number too large for a double is an
        // overflow.
        if (!com::detail::parseDecimal(s.text, number))
            return DISP_E_TYPEMISMATCH;
        return com::detail::toDouble(number, out) ? S_OK : DISP_E_OVERFLOW;
    }
    default: return DISP_E_TYPEMISMATCH;
    }
}

HRESULT toReal(const Source& s, VARTYPE vt, VARIANT& out)
{
    double value = 0;
    if (HRESULT hr = realOf(s, value); FAILED(hr))
        return hr;
    if (vt == VT_R4) {
        // Only finite values are range checked: 1e39 overflows a float, but an infinity or NaN is
        // passed on as it is.
        if (std::isfinite(value) && std::fabs(value) > FLT_MAX)
            return DISP_E_OVERFLOW;
        out.vt = VT_R4;
        out.fltVal = static_cast<float>(value);
        return S_OK;
    }
    out.vt = VT_R8;
    out.dblVal = value;
    return S_OK;
}

// The result is a count of ten-thousandths. Reals are scaled in floating point; everything else is
// scaled in decimal, so no digits are lost before rounding.
HRESULT toCurrency(const Source& s, VARIANT& out)
{
    constexpr double kTwo63 = 9223372036854775808.0;
    if (s.kind == Kind::Real) {
        if (!std::isfinite(s.real))
            return DISP_E_OVERFLOW;
        // 1.23456 scales to about 12345.6 and rounds to 12346, that is 1.2346.
        double scaled = std::nearbyint(s.real * 10000.0);
        // The two ends differ because int64_t holds -2^63 but not 2^63. The test has to come
        // before the cast, which is undefined outside that range.
        if (scaled >= kTwo63 || scaled < -kTwo63)
            return DISP_E_OVERFLOW;
        out.vt = VT_CY;
        out.cyVal.int64 = static_cast<int64_t>(scaled);
        return S_OK;
    }
    DecimalNumber number;
    if (HRESULT hr = exactOf(s, number); FAILED(hr))
        return hr;
    if (!number.isZero())
        number.exponent += 4;
    bool negative = false;
    uint128 magnitude = 0;
    if (!com::detail::roundToInteger(number, negative, magnitude))
        return DISP_E_OVERFLOW;
    uint128 limit = uint128(1) << 63;
    // As for reals, a magnitude of exactly 2^63 is accepted for a negative amount only.
    if (negative ? magnitude > limit : magnitude >= limit)
        return DISP_E_OVERFLOW;
    uint64_t bits = static_cast<uint64_t>(magnitude);
    out.vt = VT_CY;
    out.cyVal.int64 = static_cast<int64_t>(negative ? 0 - bits : bits);
    return S_OK;
}

HRESULT toDecimalValue(const Source& s, VARIANT& out)
{
    DecimalNumber number;
    if (s.kind == Kind::Real) {
        if (!std::isfinite(s.real))
            return DISP_E_OVERFLOW;
        // Goes through a limited number of significant digits, 7 for a float and 15 for a double,
        // so that binary noise does not show up in the decimal: 0.1 stays 0.1.
        number = DecimalNumber::fromDouble(s.real, s.realDigits);
    } else if (HRESULT hr = exactOf(s, number); FAILED(hr)) {
        return hr;
    }
    DECIMAL value;
    if (!com::detail::toDecimal(number, value))
        return DISP_E_OVERFLOW;
    out.vt = VT_DECIMAL;
    // decVal lies in the union behind vt, so storing it does not disturb the type just set.
    out.decVal = value;
    return S_OK;
}

// Folds only the ASCII letters of text, so word must be given in lower case.
bool equalsIgnoringCase(std::u16string_view text, std::u16string_view word)
{
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
        if (c != word[i])
            return false;
    }
    return true;
}

// Strips spaces and tabs but no other white space; text made only of these becomes empty.
std::u16string_view trimmed(std::u16string_view text)
{
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t'))
        text.remove_suffix(1);
    return text;
}

// Tests for zero without rounding, so 0.5 is true here although it converts to the integer 0. A
// NaN is true as well, since it compares unequal to 0.
HRESULT toBool(const Source& s, VARIANT& out)
{
    bool value = false;
    switch (s.kind) {
    case Kind::Empty: value = false; break;
    case Kind::Bool: value = s.boolean; break;
    case Kind::Real: value = s.real != 0; break;
    case Kind::Exact: value = !s.exact.isZero(); break;
    case Kind::Text: {
        std::u16string_view word = trimmed(s.text);
        DecimalNumber number;
        // The words are tried before numbers: " TRUE " matches after trimming, "0.0" is read as a
        // number and gives false, and other text is a mismatch.
        if (equalsIgnoringCase(word, u"true"))
            value = true;
        else if (equalsIgnoringCase(word, u"false"))
            value = false;
        else if (com::detail::parseDecimal(word, number))
            value = !number.isZero();
        else
            return DISP_E_TYPEMISMATCH;
        break;
    }
    default: return DISP_E_TYPEMISMATCH;
    }
    out.vt = VT_BOOL;
    out.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Numbers are taken as day counts, so 2.5 is noon on 1 January 1900. Text goes to parseDate
// instead of being read as a number by realOf.
HRESULT toDate(const Source& s, VARIANT& out)
{
    double value = 0;
    if (s.kind == Kind::Text) {
        if (!com::parseDate(s.text, value))
            return DISP_E_TYPEMISMATCH;
    } else if (HRESULT hr = realOf(s, value); FAILED(hr)) {
        return hr;
    }
    // Checks both paths, so a number such as 1e10 is refused as an overflow rather than stored as
    // a date.
    if (!com::isValidDate(value))
        return DISP_E_OVERFLOW;
    out.vt = VT_DATE;
    out.date = value;
    return S_OK;
}

HRESULT storeText(std::u16string_view text, VARIANT& out)
{
    // Takes an explicit length, so embedded zeros are kept and empty text gives an allocated empty
    // string. vt is set only after success; on failure out stays VT_EMPTY and clearing it frees
    // nothing.
    BSTR value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!value)
        return E_OUTOFMEMORY;
    out.vt = VT_BSTR;
    out.bstrVal = value;
    return S_OK;
}

HRESULT storeNarrow(const std::string& text, VARIANT& out)
{
    // Widens each char to one UTF-16 unit, which is right only for ASCII; callers pass formatted
    // numbers.
    std::u16string wide(text.begin(), text.end());
    return storeText(wide, out);
}

// Text sources don't come here, because convert copies a BSTR to BSTR request directly. This is
// the one place where flags matter.
HRESULT toText(const VARIANT& v, const Source& s, USHORT flags, VARIANT& out)
{
    switch (s.kind) {
    case Kind::Empty: return storeText(u"", out);
    case Kind::Exact: return storeNarrow(com::detail::formatPlain(s.exact), out);
    case Kind::Bool:
        // Either flag selects the same English words; without them true reads "-1", its numeric
        // value.
        if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL))
            return storeText(s.boolean ? u"True" : u"False", out);
        return storeText(s.boolean ? u"-1" : u"0", out);
    case Kind::Real:
        // Dates and doubles share Kind::Real, so the original type decides between date text and
        // number text.
        if (v.vt == VT_DATE) {
            std::u16string text;
            if (!com::formatDate(v.date, text))
                return E_INVALIDARG;
            return storeText(text, out);
        }
        return storeNarrow(com::detail::formatReal(s.real, s.realDigits), out);
    default: return DISP_E_TYPEMISMATCH;
    }
}

// Objects convert only to object types: their default property is not read to obtain a number or
// text.
HRESULT toObject(const Source& s, VARTYPE vt, VARIANT& out)
{
    if (s.kind != Kind::Object)
        return DISP_E_TYPEMISMATCH;
    out.vt = vt;
    // Set before QueryInterface so that, should it fail, the caller can clear out without
    // releasing a stray pointer.
    out.punkVal = nullptr;
    // A null object converts successfully to a null pointer of the target type.
    if (!s.object)
        return S_OK;
    void* found = nullptr;
    HRESULT hr = s.object->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &found);
    // A missing interface is reported as an impossible conversion; other failures reach the caller
    // unchanged.
    if (hr == E_NOINTERFACE)
        return DISP_E_TYPEMISMATCH;
    if (FAILED(hr))
        return hr;
    // QueryInterface has already added the reference that out now owns, so there is no AddRef.
    out.punkVal = static_cast<IUnknown*>(found);
    return S_OK;
}

// Expects from to be by value and out to be VT_EMPTY, since the first branch has VariantCopy clear
// out.
HRESULT convert(const VARIANT& from, VARTYPE vt, USHORT flags, VARIANT& out)
{
    // Comes before all other checks, as it is how arrays, VT_NULL and VT_ERROR succeed when asked
    // for their own type.
    if (from.vt == vt)
        return VariantCopy(&out, &from);
    // There is no conversion between element types, nor between an array and a single value.
    if ((from.vt | vt) & VT_ARRAY)
        return DISP_E_TYPEMISMATCH;
    Source s = classify(from);
    if (s.kind == Kind::Null || s.kind == Kind::Other)
        return DISP_E_TYPEMISMATCH;
    switch (vt) {
    case VT_NULL:
        // Only an empty value becomes null. Nothing but VT_EMPTY itself converts to VT_EMPTY,
        // which ends in the default case.
        if (s.kind != Kind::Empty)
            return DISP_E_TYPEMISMATCH;
        out.vt = VT_NULL;
        return S_OK;
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_INT:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UINT:
    case VT_UI8: return toInteger(s, vt, out);
    case VT_R4:
    case VT_R8: return toReal(s, vt, out);
    case VT_CY: return toCurrency(s, out);
    case VT_DECIMAL: return toDecimalValue(s, out);
    case VT_BOOL: return toBool(s, out);
    case VT_DATE: return toDate(s, out);
    case VT_BSTR: return toText(from, s, flags, out);
    case VT_UNKNOWN:
    case VT_DISPATCH: return toObject(s, vt, out);
    default: return DISP_E_TYPEMISMATCH;
    }
}

}  // namespace

// The locale parameter is unnamed because it has no effect: every locale gets the same result.
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* source, LCID, USHORT flags, VARTYPE vt)
{
    if (!dest || !source)
        return E_INVALIDARG;
    // Both types are checked before anything is read. A bare VT_VARIANT target fails here, being
    // valid only in arrays and references.
    if (!com::detail::validVariantType(source->vt) || !com::detail::validVariantType(vt))
        return DISP_E_BADVARTYPE;
    if (vt & VT_BYREF)
        return DISP_E_TYPEMISMATCH;
    // Filled only for a by-reference source and merely borrows that storage, so no path clears it.
    VARIANT value;
    const VARIANT* from = source;
    if (source->vt & VT_BYREF) {
        if (HRESULT hr = com::detail::dereferenceVariant(source, value); FAILED(hr))
            return hr;
        from = &value;
    }
    VARIANT result;
    VariantInit(&result);
    // The conversion goes into a separate result, so dest keeps its old value when it fails.
    if (HRESULT hr = convert(*from, vt, flags, result); FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    // dest may be source: it is cleared only now that the value is made.
    if (HRESULT hr = VariantClear(dest); FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    // Ownership moves with the bytes, so result must not be cleared afterwards.
    std::memcpy(dest, &result, sizeof result);
    return S_OK;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, USHORT flags, VARTYPE vt)
{
    return VariantChangeTypeEx(dest, source, LOCALE_USER_DEFAULT, flags, vt);
}
