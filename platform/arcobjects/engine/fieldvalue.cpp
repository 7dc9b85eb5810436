/*
 * Carries field values between VARIANTs and the columns of an SQLite statement. On the way in,
 * coerceValue brings a value to the field's type, checkValue applies the null and length rules,
 * and bindValue then picks the binding from the VARIANT's type alone, so it relies on the
 * conversion having run. On the way out, readValue picks the VARIANT type from the field's type.
 * Blobs take the form of memory blob streams, built by makeBlob and opened by blobBytes. The
 * stored-variant pair at the end serves values without a field, and so keeps the type in a column
 * of its own.
 */
#include "arcobjects/engine/fieldvalue.h"

#include "arcobjects/engine/datevalue.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/memoryblobstream.h"
#include "arcobjects/esrisystem.h"
#include "arcobjects/fdoerrors.h"
#include "com/safearray.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>

namespace aoengine {

// These types must agree with what bindValue binds: dates are REAL because they are bound as
// doubles, and GUIDs are TEXT because they are kept in their written form. The return after the
// switch catches values outside the enumeration.
const char* sqlTypeOf(esriFieldType type)
{
    switch (type) {
    case esriFieldTypeSmallInteger:
    case esriFieldTypeInteger:
    case esriFieldTypeOID:
    case esriFieldTypeBigInteger: return "INTEGER";
    case esriFieldTypeSingle:
    case esriFieldTypeDouble:
    case esriFieldTypeDate: return "REAL";
    case esriFieldTypeString:
    case esriFieldTypeGUID:
    case esriFieldTypeGlobalID:
    case esriFieldTypeXML: return "TEXT";
    case esriFieldTypeGeometry:
    case esriFieldTypeBlob:
    case esriFieldTypeRaster: return "BLOB";
    }
    return "BLOB";
}

// Geometry is left out although its column is a BLOB too: shapes have their own encoding, and
// bindValue refuses them.
bool isBlobType(esriFieldType type)
{
    return type == esriFieldTypeBlob || type == esriFieldTypeRaster;
}

// Takes only the braced form, whose 38 characters are 2 braces, 32 digits and 4 hyphens. The fixed
// length is tested first, so the loops need no bounds check: pos runs from 1 and ends at 37, the
// closing brace. The first wrong character gives an empty result.
std::u16string normalizeGuidText(std::u16string_view text)
{
    static constexpr int kGroups[] = {8, 4, 4, 4, 12};
    if (text.size() != 38 || text.front() != u'{' || text.back() != u'}')
        return {};
    std::u16string out = u"{";
    size_t pos = 1;
    for (int g = 0; g < 5; ++g) {
        for (int i = 0; i < kGroups[g]; ++i, ++pos) {
            char16_t c = text[pos];
            // Lower case is raised before the digit test, so one GUID has one spelling and stored
            // texts can be compared as they are.
            if (c >= u'a' && c <= u'f')
                c = static_cast<char16_t>(c - u'a' + u'A');
            if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
                return {};
            out.push_back(c);
        }
        if (g < 4) {
            if (text[pos] != u'-')
                return {};
            out.push_back(u'-');
            ++pos;
        }
    }
    out.push_back(u'}');
    return out;
}

// The first three groups come from high and the last two from low. The generator is thread_local,
// so threads need no lock, and each seeds its own once, on first use.
std::u16string newGuidText()
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    uint64_t high = random(), low = random();
    // Bits 12 to 15 of high are the first digit of the third group. A group drawn as A7C3 is
    // masked to 07C3 and becomes 47C3.
    high = (high & ~0xF000ull) | 0x4000ull;                       // version 4
    // The top two bits become 10, so the fourth group starts with 8, 9, A or B: a drawn F (1111)
    // turns into B (1011).
    low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;  // variant 1
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string out = u"{";
    // Writes from the highest digit down and keeps leading zeros, as the group widths are fixed:
    // put(0x2F, 4) gives 002F.
    auto put = [&](uint64_t value, int digits) {
        for (int i = digits - 1; i >= 0; --i)
            out.push_back(kHex[(value >> (i * 4)) & 0xF]);
    };
    put(high >> 32, 8);
    out.push_back(u'-');
    put((high >> 16) & 0xFFFF, 4);
    out.push_back(u'-');
    put(high & 0xFFFF, 4);
    out.push_back(u'-');
    put(low >> 48, 4);
    out.push_back(u'-');
    put(low & 0xFFFFFFFFFFFFull, 12);
    out.push_back(u'}');
    return out;
}

// The limit is that of a ULONG, the type in which the stream reports its length. It is tested
// before out is touched, so a blob that is too large leaves out as it was.
HRESULT makeBlob(const void* data, size_t size, com::Variant& out)
{
    if (size > 0xFFFFFFFFu)
        return fail(E_OUTOFMEMORY, "the blob is too large");
    com::Ptr<IMemoryBlobStream> stream = MemoryBlobStream::create(static_cast<const uint8_t*>(data), size);
    out.clear();
    out.vt = VT_UNKNOWN;
    // Detach passes the stream's reference on to out, which releases it when cleared. Without it
    // the local pointer would release the stream on return and out would be left with a dead one.
    out.punkVal = stream.Detach();
    return S_OK;
}

// The bytes are not copied: data points into the stream or the array. For a stream, holder carries
// a reference that keeps the memory alive, so it must outlive the use of data. For an array holder
// is not set, and value itself must stay. When the result is false, data and size are unchanged.
bool blobBytes(const VARIANT& value, const uint8_t*& data, size_t& size, com::Variant& holder)
{
    if (value.vt == VT_UNKNOWN && value.punkVal) {
        com::Ptr<IMemoryBlobStream> stream;
        if (FAILED(value.punkVal->QueryInterface(IID_IMemoryBlobStream, reinterpret_cast<void**>(&stream))))
            return false;
        BYTE* memory = nullptr;
        ULONG length = 0;
        if (FAILED(stream->get_Memory(&memory, &length)))
            return false;
        data = memory;
        size = length;
        holder = com::Variant(static_cast<IUnknown*>(stream.GetInterfacePtr()));
        return true;
    }
    if (value.vt == (VT_ARRAY | VT_UI1) && value.parray) {
        // The starting bounds describe an empty array. Both bounds are inclusive: 1 and 4 give 4
        // bytes, 0 and -1 give none.
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(value.parray, 1, &lower);
        SafeArrayGetUBound(value.parray, 1, &upper);
        data = static_cast<const uint8_t*>(value.parray->pvData);
        size = upper >= lower ? static_cast<size_t>(upper - lower + 1) : 0;
        return true;
    }
    return false;
}

namespace {

// An overflow keeps its own code, so a caller can tell a number that is too large from a value of
// the wrong kind; every other failure becomes DISP_E_TYPEMISMATCH.
HRESULT typeMismatch(const FieldDef& field, HRESULT hr)
{
    return fail(hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH,
                u"The value does not fit the field " + field.name + u".");
}

// Streams and byte arrays both end as a new stream, so the field's value is an object separate
// from the caller's. An object without IMemoryBlobStream is refused, and so is every VARIANT type
// that blobBytes does not know.
HRESULT coerceBlob(const FieldDef& field, const VARIANT& value, com::Variant& out)
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    com::Variant holder;
    if (value.vt == VT_UNKNOWN && value.punkVal) {
        com::Ptr<IMemoryBlobStream> stream;
        if (SUCCEEDED(
                value.punkVal->QueryInterface(IID_IMemoryBlobStream, reinterpret_cast<void**>(&stream)))) {
            // Keep the caller's stream contents as they are now.
            if (!blobBytes(value, data, size, holder))
                return typeMismatch(field, DISP_E_TYPEMISMATCH);
            return makeBlob(data, size, out);
        }
        return typeMismatch(field, DISP_E_TYPEMISMATCH);
    }
    if (!blobBytes(value, data, size, holder))
        return typeMismatch(field, DISP_E_TYPEMISMATCH);
    return makeBlob(data, size, out);
}

// There are two ways to fail. A value that cannot become text is a type mismatch, while one that
// can but is no GUID is an invalid value: the number 5 turns into the text 5 and fails in
// normalizeGuidText. out is written only after both steps.
HRESULT coerceGuid(const FieldDef& field, const VARIANT& value, com::Variant& out)
{
    com::Variant text;
    HRESULT hr = VariantChangeType(&text, &value, 0, VT_BSTR);
    if (FAILED(hr))
        return typeMismatch(field, hr);
    std::u16string guid = normalizeGuidText(view(text.bstrVal));
    if (guid.empty())
        return fail(fdo::E_INVALID_VALUE, u"'" + std::u16string(view(text.bstrVal)) +
                                              u"' is no GUID for the field " + field.name + u".");
    out = com::Variant(std::u16string_view(guid));
    return S_OK;
}

}  // namespace

// The cheapest way that is correct is taken: a plain copy of the structure, then overwriting a
// text of equal length, and VariantCopy for the rest.
HRESULT assignValue(com::Variant& out, const VARIANT& value)
{
    if (com::ownsNothing(value.vt) && com::ownsNothing(out.vt)) {
        // Copying the bare structure is right only because neither side owns anything. A text or
        // object in out would leak, and one in value would end up with two owners.
        static_cast<VARIANT&>(out) = value;
        return S_OK;
    }
    // Lengths are compared in bytes because a BSTR may hold an odd number of them. The length
    // stored in front of out's text is already right, so only the contents move, and memmove
    // allows both sides to be the same text.
    if (value.vt == VT_BSTR && out.vt == VT_BSTR && value.bstrVal && out.bstrVal &&
        SysStringByteLen(value.bstrVal) == SysStringByteLen(out.bstrVal)) {
        std::memmove(out.bstrVal, value.bstrVal, SysStringByteLen(value.bstrVal));
        return S_OK;
    }
    return VariantCopy(&out, &value);
}

HRESULT coerceValue(const FieldDef& field, const VARIANT& value, com::Variant& out)
{
    const VARIANT* source = &value;
    com::Variant direct;
    // A by-reference VARIANT is resolved into direct first, since the type tests below compare vt
    // without the VT_BYREF flag. direct lives to the end of the function because source points at
    // it.
    if (value.vt & VT_BYREF) {
        if (FAILED(VariantCopyInd(&direct, &value)))
            return typeMismatch(field, DISP_E_TYPEMISMATCH);
        source = &direct;
    }
    if (source->vt == VT_EMPTY || source->vt == VT_NULL) {
        out = com::Variant::null();
        return S_OK;
    }
    switch (field.type) {
    case esriFieldTypeGeometry:
        // Only the VARIANT's type is tested here; whether the object is a shape is not asked.
        if (source->vt != VT_UNKNOWN && source->vt != VT_DISPATCH)
            return typeMismatch(field, DISP_E_TYPEMISMATCH);
        out = com::Variant(*source);
        return S_OK;
    case esriFieldTypeBlob:
    case esriFieldTypeRaster: return coerceBlob(field, *source, out);
    case esriFieldTypeGUID:
    case esriFieldTypeGlobalID: return coerceGuid(field, *source, out);
    default: break;
    }
    // Geometry, blobs and GUIDs have returned by now, which leaves numbers, dates and plain texts.
    // The shortcut needs the exact type: a VT_I4 for a double field is converted, a VT_R8 is not.
    VARTYPE target = varTypeOf(field.type);
    // A number, date or text already of the field's type is taken as it
    // stands.
    if (source->vt == target && (com::ownsNothing(target) || target == VT_BSTR))
        return assignValue(out, *source);
    // The conversion goes into a local so that a failure leaves out unchanged. For a small integer
    // field the text 12 becomes the VT_I2 12, while 70000 overflows.
    com::Variant converted;
    HRESULT hr = VariantChangeType(&converted, source, 0, target);
    if (FAILED(hr))
        return typeMismatch(field, hr);
    out = std::move(converted);
    return S_OK;
}

HRESULT checkValue(const FieldDef& field, const VARIANT& value)
{
    bool isNull = value.vt == VT_NULL || value.vt == VT_EMPTY;
    if (isNull) {
        // Object ids are let through as null even when the field is not nullable.
        if (!field.nullable && field.type != esriFieldTypeOID)
            return fail(fdo::E_NOT_NULLABLE, u"The field " + field.name + u" does not allow null values.");
        return S_OK;
    }
    // The length counts UTF-16 units, so a character outside the basic plane counts twice: two of
    // them do not fit a length of 3. A length of zero or less sets no limit, and testing that
    // first also keeps the cast to UINT from turning a negative length into a huge one.
    if (field.type == esriFieldTypeString && field.length > 0 && value.vt == VT_BSTR &&
        SysStringLen(value.bstrVal) > static_cast<UINT>(field.length))
        return fail(fdo::E_INVALID_VALUE, u"The value is longer than the field " + field.name + u" allows (" +
                                              utf16(std::to_string(field.length)) + u" characters).");
    return S_OK;
}

HRESULT bindValue(Statement& statement, int index, const FieldDef& field, const VARIANT& value)
{
    switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL: statement.bindNull(index); return S_OK;
    case VT_I2: statement.bindInt(index, value.iVal); return S_OK;
    case VT_I4: statement.bindInt(index, value.lVal); return S_OK;
    case VT_I8: statement.bindInt(index, value.llVal); return S_OK;
    case VT_R4: statement.bindDouble(index, value.fltVal); return S_OK;
    case VT_R8: statement.bindDouble(index, value.dblVal); return S_OK;
    // In an OLE date the time of day counts forward even when the number is negative, so -1.25 is
    // a later moment than -1.0 and the raw numbers do not sort by time. readValue undoes this
    // conversion, so the two must change together.
    case VT_DATE: statement.bindDouble(index, oleDateToLinear(value.date)); return S_OK;
    case VT_BSTR: statement.bindText(index, view(value.bstrVal)); return S_OK;
    default: break;
    }
    // A null shape has been bound above already, so only a shape object gets here. It is refused
    // before blobBytes could try it as a stream.
    if (field.type == esriFieldTypeGeometry)
        return fail(E_UNEXPECTED, "shapes are bound from their encoding");
    const uint8_t* data = nullptr;
    size_t size = 0;
    // Keeps the stream's memory in place until the bind call below has returned.
    com::Variant holder;
    if (!blobBytes(value, data, size, holder))
        return fail(DISP_E_TYPEMISMATCH, u"The value does not fit the field " + field.name + u".");
    statement.bindBlob(index, data, size);
    return S_OK;
}

namespace {

// Every byte of a multi-byte UTF-8 character has its top bit set, so one test of all bytes ORed
// together decides. An empty text counts as ASCII.
bool isAscii(std::string_view text)
{
    unsigned char seen = 0;
    for (const char c : text)
        seen |= static_cast<unsigned char>(c);
    return seen < 0x80;
}

// A text column into out.  Texts are stored as UTF-8; one of ASCII only is
// widened straight into the BSTR, any other goes through the store's
// UTF-16.  A row read again mostly holds a text of the same length in the
// field: it is written over.
// narrow: the column's text as the store gives it.
HRESULT readText(const Statement& statement, int column, std::string_view narrow, com::Variant& out)
{
    const bool ascii = isAscii(narrow);
    std::u16string_view wide;
    // Once the UTF-16 text has been asked for, narrow must not be read again: SQLite may convert
    // the value and drop the old bytes.
    if (!ascii)
        wide = statement.columnText16View(column);
    // The length is in UTF-16 units. For ASCII that equals the byte count; otherwise the bytes
    // would give too much, as é is two bytes but one unit.
    const size_t length = ascii ? narrow.size() : wide.size();
    if (out.vt != VT_BSTR || !out.bstrVal || SysStringLen(out.bstrVal) != length) {
        // The old value goes before the allocation, so running out of memory leaves out empty and
        // not half built.
        out.clear();
        BSTR value = SysAllocStringLen(nullptr, static_cast<UINT>(length));
        if (!value)
            return fail(E_OUTOFMEMORY, "out of memory reading a text value");
        out.vt = VT_BSTR;
        out.bstrVal = value;
    }
    if (ascii)
        std::copy(narrow.begin(), narrow.end(), out.bstrVal);
    else
        std::copy(wide.begin(), wide.end(), out.bstrVal);
    return S_OK;
}

// Reads a column that a null value gives as zero: the null test is made
// only for a zero, so most values cost one call of the store.  Inline: a
// row read calls them for most of its values.
[[gnu::always_inline]] inline bool integerOrNull(const Statement& statement, int column, int64_t& value)
{
    value = statement.columnInt(column);
    return value != 0 || !statement.isNull(column);
}

[[gnu::always_inline]] inline bool realOrNull(const Statement& statement, int column, double& value)
{
    value = statement.columnDouble(column);
    return value != 0.0 || !statement.isNull(column);
}

}  // namespace

HRESULT readValue(const Statement& statement, int column, const FieldDef& field, com::Variant& out)
{
    int64_t integer = 0;
    double real = 0.0;
    // Texts are handled before out is cleared, because readText wants to write over the old BSTR.
    // Moving the clear() below up here would cost an allocation per text.
    switch (field.type) {
    case esriFieldTypeString:
    case esriFieldTypeGUID:
    case esriFieldTypeGlobalID:
    case esriFieldTypeXML: {
        // A text of any length is no null: only an empty one is asked.
        std::string_view narrow = statement.columnTextView(column);
        if (narrow.empty() && statement.isNull(column)) {
            out.clear();
            out.vt = VT_NULL;
            return S_OK;
        }
        return readText(statement, column, narrow, out);
    }
    default: break;
    }
    // out starts as null, and the cases below change vt only when there is a value, so a null
    // column needs no branch of its own.
    out.clear();
    out.vt = VT_NULL;
    switch (field.type) {
    case esriFieldTypeSmallInteger:
        if (integerOrNull(statement, column, integer)) {
            out.vt = VT_I2;
            out.iVal = static_cast<SHORT>(integer);
        }
        return S_OK;
    case esriFieldTypeInteger:
    case esriFieldTypeOID:
        if (integerOrNull(statement, column, integer)) {
            out.vt = VT_I4;
            out.lVal = static_cast<LONG>(integer);
        }
        return S_OK;
    case esriFieldTypeBigInteger:
        if (integerOrNull(statement, column, integer)) {
            out.vt = VT_I8;
            out.llVal = integer;
        }
        return S_OK;
    case esriFieldTypeSingle:
        if (realOrNull(statement, column, real)) {
            out.vt = VT_R4;
            out.fltVal = static_cast<float>(real);
        }
        return S_OK;
    case esriFieldTypeDouble:
        if (realOrNull(statement, column, real)) {
            out.vt = VT_R8;
            out.dblVal = real;
        }
        return S_OK;
    case esriFieldTypeDate:
        if (realOrNull(statement, column, real)) {
            out.vt = VT_DATE;
            out.date = linearToOleDate(real);
        }
        return S_OK;
    case esriFieldTypeBlob:
    case esriFieldTypeRaster:
    case esriFieldTypeGeometry: {
        // A null value and an empty blob both come as no bytes.
        std::span<const uint8_t> data = statement.columnBlob(column);
        if (data.empty() && statement.isNull(column))
            return S_OK;
        // An empty blob that is not null becomes a stream of length zero. For a geometry column
        // the stream holds the stored bytes and is no shape object.
        return makeBlob(data.data(), data.size(), out);
    }
    default: break;
    }
    // A null can be given back whatever the type; only a real value of an unknown type is an
    // error, and out is then empty.
    if (statement.isNull(column))
        return S_OK;
    out.clear();
    return fail(E_UNEXPECTED, "a field of unknown type");
}

void bindStoredVariant(Statement& statement, int typeIndex, int valueIndex, const VARIANT& value)
{
    // The type is bound first and the default case binds it again, which replaces it. VT_NULL has
    // no case of its own, so it is stored as VT_EMPTY and comes back as empty.
    statement.bindInt(typeIndex, value.vt);
    switch (value.vt) {
    case VT_I1: statement.bindInt(valueIndex, value.cVal); break;
    case VT_UI1: statement.bindInt(valueIndex, value.bVal); break;
    case VT_I2: statement.bindInt(valueIndex, value.iVal); break;
    case VT_UI2: statement.bindInt(valueIndex, value.uiVal); break;
    case VT_I4:
    case VT_INT: statement.bindInt(valueIndex, value.lVal); break;
    case VT_UI4:
    case VT_UINT: statement.bindInt(valueIndex, value.ulVal); break;
    case VT_I8: statement.bindInt(valueIndex, value.llVal); break;
    case VT_BOOL: statement.bindInt(valueIndex, value.boolVal); break;
    case VT_R4: statement.bindDouble(valueIndex, value.fltVal); break;
    case VT_R8: statement.bindDouble(valueIndex, value.dblVal); break;
    // The date is stored in its OLE form, without the linear conversion of bindValue, and
    // readStoredVariant takes it back the same way. The two kinds of date column cannot be
    // exchanged.
    case VT_DATE: statement.bindDouble(valueIndex, value.date); break;
    // A currency value is an integer count of ten-thousandths, 12.5 being 125000. Storing that
    // integer avoids rounding through a double.
    case VT_CY: statement.bindInt(valueIndex, value.cyVal.int64); break;
    case VT_BSTR: statement.bindText(valueIndex, view(value.bstrVal)); break;
    default:
        statement.bindInt(typeIndex, VT_EMPTY);
        statement.bindNull(valueIndex);
        break;
    }
}

// Each case fills the union member that belongs to the type read, and vt is set last, so out
// counts as empty until its value is in place.
void readStoredVariant(const Statement& statement, int typeColumn, int valueColumn, com::Variant& out)
{
    out.clear();
    auto vt = static_cast<VARTYPE>(statement.columnInt(typeColumn));
    switch (vt) {
    case VT_I1: out.cVal = static_cast<CHAR>(statement.columnInt(valueColumn)); break;
    case VT_UI1: out.bVal = static_cast<BYTE>(statement.columnInt(valueColumn)); break;
    case VT_I2: out.iVal = static_cast<SHORT>(statement.columnInt(valueColumn)); break;
    case VT_UI2: out.uiVal = static_cast<USHORT>(statement.columnInt(valueColumn)); break;
    case VT_I4:
    case VT_INT: out.lVal = static_cast<LONG>(statement.columnInt(valueColumn)); break;
    case VT_UI4:
    case VT_UINT: out.ulVal = static_cast<ULONG>(statement.columnInt(valueColumn)); break;
    case VT_I8: out.llVal = statement.columnInt(valueColumn); break;
    case VT_BOOL: out.boolVal = static_cast<VARIANT_BOOL>(statement.columnInt(valueColumn)); break;
    case VT_R4: out.fltVal = static_cast<float>(statement.columnDouble(valueColumn)); break;
    case VT_R8: out.dblVal = statement.columnDouble(valueColumn); break;
    case VT_DATE: out.date = statement.columnDouble(valueColumn); break;
    case VT_CY: out.cyVal.int64 = statement.columnInt(valueColumn); break;
    case VT_BSTR: {
        std::u16string text = statement.columnText16(valueColumn);
        // A Variant built from a text brings its own vt, hence the return before the common
        // assignment at the end.
        out = com::Variant(std::u16string_view(text));
        return;
    }
    case VT_NULL: break;
    // An unknown type number is read as empty. Setting it on out as it stands could mark the
    // VARIANT as holding an object or array that it does not have.
    default: vt = VT_EMPTY; break;
    }
    out.vt = vt;
}

}  // namespace aoengine
