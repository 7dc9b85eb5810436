/*
 * Implements the colours, symbols, callouts and graphic elements of annotation as COM objects
 * whose state can be written to a JSON record and rebuilt from it. An object's record() names its
 * type under "kind", and makeObject reads that name to choose the code that rebuilds it. An object
 * that contains others keeps their records and not pointers to them, so a getter builds a new
 * object and a change to it counts only once it is put back. storeRecord writes a record to an
 * annotation row as a blob, and readStoredRecord reads it back and checks all of it before handing
 * it out. Geometries travel inside records as hexadecimal text, and other text as arrays of UTF-16
 * units.
 */
#include "arcobjects/engine/annotationobjects.h"
#include "arcobjects/engine/recordvalues.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/fieldvalue.h"
#include "arcobjects/engine/geometry/shapecodec.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/engine/textpathobjects.h"
#include "arcobjects/geometryfactory.h"
#include "com/apartment.h"
#include "com/bstr.h"

#include <cmath>

namespace aoengine {

namespace {

using json = nlohmann::json;

constexpr const char* kKind = "kind";

// Builds a new object from the record on each call. A null record gives S_OK with a null pointer,
// and so does a record that objectFromRecord can't turn into an object, so a caller has to test
// the pointer as well as the result.
template <class I>
HRESULT handOutObject(const json& record, REFIID iid, I** out)
{
    AOE_CHECK_OUT(out);
    *out = nullptr;
    if (record.is_null())
        return S_OK;
    com::Ptr<IUnknown> object = objectFromRecord(record);
    return object ? object->QueryInterface(iid, reinterpret_cast<void**>(out)) : S_OK;
}

// Writes two lower-case digits for a byte, the high half first: 0x3F becomes "3f". bytesOfHex is
// the reverse and takes upper-case digits too.
std::string hexOf(const std::vector<uint8_t>& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Gives 0 to 15, or -1 for a character that is no hexadecimal digit: 'c' gives 'c' - 'a' + 10 =
// 12.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// False for a text that is no whole number of hexadecimal byte pairs.
bool bytesOfHex(const std::string& text, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    // The loop reads text[i + 1] without a test of its own, so an odd length must be turned away
    // first.
    if (text.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigit(text[i]), low = hexDigit(text[i + 1]);
        // On this return bytes still holds the pairs read so far: "3fzz" leaves 0x3F in it. The
        // caller must not use bytes after a false.
        if (high < 0 || low < 0)
            return false;
        // For "3f" this is 3 * 16 + 15 = 63.
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return true;
}

// Names the properties whose text is an encoded geometry. A new property of that sort must be
// added here: otherwise checkCimProperties refuses its text, and checkObjects passes over it
// without decoding it.
bool isGeometryKey(const std::string& key)
{
    return key == "geometry" || key == "lineGeometry" || key == "shape" || key == "point";
}

// A CIM object keeps its properties as they come and reads them when asked:
// each must be of a kind a property has (a number, a truth value, a text
// as its units, a geometry, an object) when it is read from the store.
void checkCimProperties(const json& record)
{
    for (const auto& [key, member] : record.items()) {
        // The kind is itself a plain string and would fail the string test below. Objects pass
        // here because checkObjects goes on into them itself.
        if (key == kKind || member.is_null() || member.is_boolean() || member.is_object())
            continue;
        if (member.is_number()) {
            if (!std::isfinite(member.get<double>()))
                throw RecordDamaged();
        } else if (member.is_string()) {
            // Ordinary text is stored as an array of units, so a plain string is accepted under a
            // geometry key and nowhere else.
            if (!isGeometryKey(key))
                throw RecordDamaged();
        } else if (member.is_array()) {
            // Text such as "AB" arrives as [65, 66] and passes. An array that holds null, a truth
            // value, a string or another array is refused.
            for (const json& item : member)
                if (!item.is_object() && !(item.is_number() && std::isfinite(item.get<double>())))
                    throw RecordDamaged();
        }
    }
}

// Every object a record holds is made once, so that a damaged value is
// found while the record is read, not when a part of it is asked for.
void checkObjects(const json& value)
{
    // The function calls itself once for each level of nesting. readStoredRecord therefore lets it
    // see nothing but records whose bytes passed withinRecordDepth.
    if (value.is_array()) {
        for (const json& item : value)
            checkObjects(item);
        return;
    }
    if (!value.is_object())
        return;
    // makeObject throws when a known kind lacks a member or has a wrong one, and that exception is
    // the finding. For an unknown kind it returns null, which isn't counted as damage here.
    if (value.contains(kKind)) {
        (void)makeObject(value);  // only its refusal counts here
        // rfind with position 0 can match at the start alone, so this asks whether the kind begins
        // with "cim".
        if (value.at(kKind).is_string() && value.at(kKind).get<std::string>().rfind("cim", 0) == 0)
            checkCimProperties(value);
    }
    // Making an object doesn't check its children, since a fromRecord such as Callout's just
    // copies their records. The walk over the members finds them, also inside objects that have no
    // kind of their own.
    for (const auto& [key, member] : value.items()) {
        if (isGeometryKey(key) && member.is_string()) {
            com::Ptr<IGeometry> geometry;
            if (FAILED(decodeGeometry(member.get<std::string>(), &geometry)))
                throw RecordDamaged();
        }
        checkObjects(member);
    }
}

}  // namespace

HRESULT encodeGeometry(IUnknown* geometry, std::string& text)
{
    // The text is cleared before anything can fail, so after an error it is empty and its former
    // value is gone. A caller that wants to keep the old value must encode into a local string, as
    // Callout::put_LineGeometry does.
    text.clear();
    if (!geometry)
        return S_OK;
    com::Ptr<IGeometry> shape;
    if (FAILED(geometry->QueryInterface(IID_IGeometry, reinterpret_cast<void**>(&shape))) || !shape)
        return E_INVALIDARG;
    std::vector<uint8_t> bytes;
    if (HRESULT hr = encodeShape(shape, bytes); FAILED(hr))
        return hr;
    text = hexOf(bytes);
    return S_OK;
}

HRESULT decodeGeometry(const std::string& text, IGeometry** out)
{
    AOE_CHECK_OUT(out);
    *out = nullptr;
    // Empty text is what encodeGeometry writes for no geometry, so it comes back as a null pointer
    // with S_OK and isn't treated as damage.
    if (text.empty())
        return S_OK;
    std::vector<uint8_t> bytes;
    if (!bytesOfHex(text, bytes))
        return fail(E_FAIL, "The stored geometry is damaged.");
    return decodeShape(bytes.data(), bytes.size(), out);
}

HRESULT colorRecord(IColor* color, std::optional<LONG>& rgb)
{
    // Cleared first, so a null colour means "no colour", and a failing get_RGB leaves no colour as
    // well. Just the number is kept, so later changes to the caller's object have no effect here.
    rgb.reset();
    if (!color)
        return S_OK;
    LONG value = 0;
    if (HRESULT hr = color->get_RGB(&value); FAILED(hr))
        return hr;
    rgb = value;
    return S_OK;
}

namespace {

HRESULT handOutColor(const std::optional<LONG>& rgb, IColor** out)
{
    AOE_CHECK_OUT(out);
    *out = nullptr;
    if (!rgb)
        return S_OK;
    // The caller gets a new colour object with its own reference to release. Changing it doesn't
    // change the symbol until it is passed to put_Color.
    return com::make<RgbColor>(*rgb)->QueryInterface(IID_IColor, reinterpret_cast<void**>(out));
}

// Having no colour is written as an explicit null and not left out, because the readers use
// record.at("rgb"), which throws when the key is missing.
json optionalRgb(const std::optional<LONG>& rgb)
{
    return rgb ? json(*rgb) : json(nullptr);
}

std::optional<LONG> rgbOfRecord(const json& value)
{
    return value.is_null() ? std::nullopt : std::optional<LONG>(recordValue<LONG>(value));
}

}  // namespace

// Stores one number per UTF-16 unit, so "Aé" becomes [65, 233] and a character outside the basic
// plane becomes two numbers. Half of a surrogate pair survives this way, while a JSON string,
// being UTF-8, has no valid form for it.
json unitsOf(std::u16string_view text)
{
    json units = json::array();
    for (char16_t c : text)
        units.push_back(static_cast<int>(c));
    return units;
}

std::u16string textOf(const json& units)
{
    std::u16string text;
    // A value that is no array, null included, gives empty text.
    if (units.is_array())
        for (const json& unit : units)
            text += static_cast<char16_t>(recordValue<int>(unit));
    return text;
}

// There are two kinds of failure to tell apart. A property that is missing or isn't a string gives
// a JSON null, while text that can't be parsed gives a discarded value, because parse is told not
// to throw. A test with is_null() alone doesn't catch the second.
json jsonProperty(IPropertySet* properties, const char16_t* name)
{
    com::Variant value;
    com::Bstr key(name);
    if (FAILED(properties->GetProperty(key.get(), value.out())) || value.vt != VT_BSTR)
        return nullptr;
    std::string text;
    // Takes the low byte of each unit. jsonText wrote one unit per byte of the UTF-8 text, so the
    // two undo each other byte by byte; neither converts between UTF-8 and UTF-16.
    for (char16_t c : com::bstrView(value.bstrVal))
        text += static_cast<char>(c);
    return json::parse(text, nullptr, false);
}

// Widens the dumped bytes one by one, the form that jsonProperty reads back. Text outside ASCII is
// therefore not readable in the property itself.
std::u16string jsonText(const json& value)
{
    const std::string text = value.dump();
    return std::u16string(text.begin(), text.end());
}

// Builds a new property set from values alone and passes it to the class with the extension's id.
// Properties the class already has aren't read here, so a caller must include in values whatever
// the new set is to contain.
HRESULT keepExtensionProperties(IClass* owner, const char* extensionClsid,
                                std::span<const std::pair<const char16_t*, com::Variant>> values, REFIID iid)
{
    com::Ptr<IClassSchemaEdit> schema;
    if (!owner || FAILED(owner->QueryInterface(IID_IClassSchemaEdit, reinterpret_cast<void**>(&schema))) ||
        !schema)
        return fail(E_UNEXPECTED, "The extension belongs to no class.", iid);
    com::Ptr<IPropertySet> properties;
    com::Ptr<IUID> clsid;
    if (HRESULT hr = CoCreateInstance(CLSID_PropertySet, nullptr, CLSCTX_ALL, IID_IPropertySet,
                                      reinterpret_cast<void**>(&properties));
        FAILED(hr))
        return hr;
    if (HRESULT hr =
            CoCreateInstance(CLSID_UID, nullptr, CLSCTX_ALL, IID_IUID, reinterpret_cast<void**>(&clsid));
        FAILED(hr))
        return hr;
    const std::string clsidText(extensionClsid);
    clsid->put_Value(com::Variant(std::u16string_view(std::u16string(clsidText.begin(), clsidText.end()))));
    // A property that can't be set ends the call before AlterClassExtensionCLSID, so the class is
    // never altered with half of the values.
    for (const auto& [name, value] : values)
        if (HRESULT hr = properties->SetProperty(com::Bstr(name).get(), value); FAILED(hr))
            return hr;
    return schema->AlterClassExtensionCLSID(clsid, properties);
}

// There are three outcomes: a checked record with S_OK, a null record with S_OK when the row holds
// no annotation, and a null record with an error when the field can't be read or its content is
// damaged.
HRESULT readStoredRecord(const FieldAccess& fields, json& record, REFIID iid)
{
    record = nullptr;
    com::Variant value;
    if (HRESULT hr = fields.get(kAnnoElementField, value); FAILED(hr))
        return hr;
    const uint8_t* data = nullptr;
    size_t size = 0;
    com::Variant holder;
    // An empty blob, and a value blobBytes can't read as bytes, count as no annotation. value and
    // holder are declared outside this test so that they live until the parse below has read data.
    if (value.vt == VT_NULL || value.vt == VT_EMPTY || !blobBytes(value, data, size, holder) || size == 0)
        return S_OK;
    // The depth is judged on the raw bytes, before parsing builds a tree that checkObjects would
    // walk by recursion. Bytes that fail are marked discarded and so take the same path as text
    // that isn't JSON.
    if (withinRecordDepth(data, size))
        record = json::parse(data, data + size, nullptr, false);
    else
        record = json::value_t::discarded;
    bool readable = !record.is_discarded() && onlyFiniteNumbers(record);
    // The JSON access functions throw on a missing key or a wrong type. The exceptions end here
    // and become an HRESULT, since a COM caller can't handle C++ exceptions.
    try {
        if (readable)
            checkObjects(record);
    } catch (const std::exception&) {
        readable = false;
    }
    if (!readable) {
        // Nothing of a damaged record is left for a caller that overlooks the error.
        record = nullptr;
        return fail(E_FAIL, "The stored annotation is damaged.", iid);
    }
    return S_OK;
}

HRESULT storeRecord(const FieldAccess& fields, const json& record)
{
    // A null record clears the field, and readStoredRecord turns that NULL back into a null
    // record.
    if (record.is_null())
        return fields.put(kAnnoElementField, com::Variant::null());
    // The record form has no text for them: they could not be read back.
    if (!onlyFiniteNumbers(record))
        return fail(E_INVALIDARG, "An annotation value that is not a finite number cannot be stored.");
    // The blob holds the JSON text itself, and size() counts its UTF-8 bytes with no terminating
    // zero.
    const std::string text = record.dump();
    com::Variant blob;
    if (HRESULT hr = makeBlob(text.data(), text.size(), blob); FAILED(hr))
        return hr;
    return fields.put(kAnnoElementField, blob);
}

// Takes a snapshot of the object's state. Null comes back both for no object and for an object
// that doesn't offer IAnnotationRecord, so a setter that stores the result treats a foreign symbol
// as none. A caller that must refuse foreign objects has to test for null, as AddElement does.
json recordOf(IUnknown* object)
{
    if (!object)
        return nullptr;
    com::Ptr<IAnnotationRecord> record;
    if (FAILED(object->QueryInterface(IAnnotationRecord::iid, reinterpret_cast<void**>(&record))) || !record)
        return nullptr;
    return record->record();
}

// The form of makeObject for use in getters, where an exception must not reach the COM caller.
// checkObjects calls makeObject directly because it needs the exception.
com::Ptr<IUnknown> objectFromRecord(const json& record)
{
    try {
        return makeObject(record);
    } catch (const std::exception&) {
        return nullptr;  // a damaged record makes no object
    }
}

// Returns null for a record without a usable kind or with an unknown one, and throws when a known
// kind has missing or wrong members. A new kind needs a branch here as well as its record(), or it
// can be stored but not rebuilt.
com::Ptr<IUnknown> makeObject(const json& record)
{
    if (!record.is_object() || !record.contains(kKind) || !record.at(kKind).is_string())
        return nullptr;
    const std::string kind = record.at(kKind).get<std::string>();
    if (kind == "color")
        return com::Ptr<IUnknown>(
            static_cast<IColor*>(com::make<RgbColor>(recordValue<LONG>(record.at("rgb")))));
    if (kind == "line")
        return com::Ptr<IUnknown>(SimpleLineSymbol::fromRecord(record));
    if (kind == "callout")
        return com::Ptr<IUnknown>(Callout::fromRecord(record));
    if (kind == "textSymbol")
        return com::Ptr<IUnknown>(TextSymbol::fromRecord(record));
    if (kind == "textElement")
        return com::Ptr<IUnknown>(TextElement::fromRecord(record));
    if (kind == "fill")
        return com::Ptr<IUnknown>(SimpleFillSymbol::fromRecord(record));
    if (kind == "graphicElement")
        return com::Ptr<IUnknown>(GraphicElement::fromRecord(record));
    if (kind.rfind("cim", 0) == 0)
        return cimObjectFromRecord(record);
    return nullptr;
}

// RgbColor

HRESULT RgbColor::get_RGB(LONG* rgb)
{
    COM_FAULT_POINT("IColor::get_RGB");
    AOE_CHECK_OUT(rgb);
    *rgb = rgb_;
    return S_OK;
}

HRESULT RgbColor::put_RGB(LONG rgb)
{
    COM_FAULT_POINT("IColor::put_RGB");
    // Keeps the low 24 bits: 0x01FF0000 is stored as 0xFF0000.
    rgb_ = rgb & 0xFFFFFF;
    return S_OK;
}

json RgbColor::record()
{
    return json{{kKind, "color"}, {"rgb", rgb_}};
}

// SimpleLineSymbol

HRESULT SimpleLineSymbol::get_Width(double* points)
{
    COM_FAULT_POINT("ILineSymbol::get_Width");
    AOE_CHECK_OUT(points);
    *points = width_;
    return S_OK;
}

HRESULT SimpleLineSymbol::put_Width(double points)
{
    COM_FAULT_POINT("ILineSymbol::put_Width");
    // Taken as given. A width that isn't finite is turned away later, when storeRecord checks the
    // whole record.
    width_ = points;
    return S_OK;
}

HRESULT SimpleLineSymbol::get_Color(IColor** color)
{
    COM_FAULT_POINT("ILineSymbol::get_Color");
    return handOutColor(rgb_, color);
}

HRESULT SimpleLineSymbol::put_Color(IColor* color)
{
    COM_FAULT_POINT("ILineSymbol::put_Color");
    return colorRecord(color, rgb_);
}

json SimpleLineSymbol::record()
{
    return json{{kKind, "line"}, {"width", width_}, {"rgb", optionalRgb(rgb_)}};
}

// Both keys must be present, since at() throws for a missing one; "rgb" may be null, which means
// no colour. The keys must stay the same as those in record().
com::Ptr<ILineSymbol> SimpleLineSymbol::fromRecord(const json& record)
{
    auto symbol = com::make<SimpleLineSymbol>();
    symbol->width_ = recordValue<double>(record.at("width"));
    symbol->rgb_ = rgbOfRecord(record.at("rgb"));
    return com::Ptr<ILineSymbol>(static_cast<ILineSymbol*>(symbol));
}

// Callout

HRESULT Callout::QueryInterface(REFIID riid, void** out)
{
    // One class serves three kinds of callout, so it has to deny the interfaces that its kind
    // lacks. A balloon asked for ILineCallout answers E_NOINTERFACE, and a client can tell the
    // kinds apart by asking.
    const bool refused = ((riid == IID_ILineCallout || riid == IID_ITextMargins) && kind_ != Kind::Line) ||
                         (riid == IID_ISimpleLineCallout && kind_ != Kind::SimpleLine) ||
                         (riid == IID_IBalloonCallout && kind_ != Kind::Balloon);
    // COM requires the out pointer to be null when an interface is refused.
    if (refused) {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    using Base = com::Object<Callout, ICallout, ITextBackground, ILineCallout, ITextMargins,
                             ISimpleLineCallout, IBalloonCallout, IAnnotationRecord, ISupportErrorInfo>;
    // Base must repeat the exact interface list of the class declaration, so an interface added
    // there has to be added here too.
    return Base::QueryInterface(riid, out);
}

HRESULT Callout::get_AnchorPoint(IPoint** anchor)
{
    COM_FAULT_POINT("ICallout::get_AnchorPoint");
    AOE_CHECK_OUT(anchor);
    *anchor = nullptr;
    // A callout without an anchor gives S_OK and a null point. Otherwise the caller gets a new
    // point, and moving it doesn't move the anchor.
    if (!anchor_)
        return S_OK;
    if (HRESULT hr =
            CoCreateInstance(CLSID_Point, nullptr, CLSCTX_ALL, IID_IPoint, reinterpret_cast<void**>(anchor));
        FAILED(hr))
        return hr;
    return (*anchor)->PutCoords(anchor_->first, anchor_->second);
}

HRESULT Callout::put_AnchorPoint(IPoint* anchor)
{
    COM_FAULT_POINT("ICallout::put_AnchorPoint");
    // The old anchor goes first. A null point, an empty one and one whose emptiness can't be read
    // all leave the callout without an anchor and still return S_OK.
    anchor_.reset();
    // Starts as true, so a point that doesn't write the flag counts as empty.
    VARIANT_BOOL empty = VARIANT_TRUE;
    if (!anchor || FAILED(anchor->get_IsEmpty(&empty)) || empty)
        return S_OK;
    double x = 0.0, y = 0.0;
    if (HRESULT hr = anchor->QueryCoords(&x, &y); FAILED(hr))
        return hr;
    anchor_ = std::make_pair(x, y);
    return S_OK;
}

// Writes a getter for one real member. The # operator builds the name for the fault point, so
// ILineCallout and Gap give "ILineCallout::get_Gap".
#define CALLOUT_REAL(Interface, Name, member)                                                                \
    HRESULT Callout::get_##Name(double* value)                                                               \
    {                                                                                                        \
        COM_FAULT_POINT(#Interface "::get_" #Name);                                                          \
        AOE_CHECK_OUT(value);                                                                                \
        *value = member;                                                                                     \
        return S_OK;                                                                                         \
    }

CALLOUT_REAL(ICallout, LeaderTolerance, tolerance_)
CALLOUT_REAL(ILineCallout, Gap, gap_)
CALLOUT_REAL(ITextMargins, LeftMargin, margins_[0])
CALLOUT_REAL(ITextMargins, TopMargin, margins_[1])
CALLOUT_REAL(ITextMargins, RightMargin, margins_[2])
CALLOUT_REAL(ITextMargins, BottomMargin, margins_[3])
#undef CALLOUT_REAL

HRESULT Callout::put_LeaderTolerance(double points)
{
    COM_FAULT_POINT("ICallout::put_LeaderTolerance");
    tolerance_ = points;
    return S_OK;
}

HRESULT Callout::put_Gap(double points)
{
    COM_FAULT_POINT("ILineCallout::put_Gap");
    gap_ = points;
    return S_OK;
}

HRESULT Callout::get_Style(LONG* style)
{
    COM_FAULT_POINT("ILineCallout::get_Style");
    AOE_CHECK_OUT(style);
    *style = style_;
    return S_OK;
}

HRESULT Callout::put_Style(LONG style)
{
    COM_FAULT_POINT("ILineCallout::put_Style");
    style_ = style;
    return S_OK;
}

HRESULT Callout::PutMargins(double left, double top, double right, double bottom)
{
    COM_FAULT_POINT("ITextMargins::PutMargins");
    // The order left, top, right, bottom is fixed by the index. The margin getters and the
    // "margins" array of the record rely on it.
    margins_[0] = left;
    margins_[1] = top;
    margins_[2] = right;
    margins_[3] = bottom;
    return S_OK;
}

HRESULT Callout::get_LeaderLine(ILineSymbol** symbol)
{
    COM_FAULT_POINT("ILineCallout::get_LeaderLine");
    return handOutObject(leader_, IID_ILineSymbol, symbol);
}

HRESULT Callout::put_LeaderLine(ILineSymbol* symbol)
{
    COM_FAULT_POINT("ILineCallout::put_LeaderLine");
    // Keeps the record of the symbol as it is now, so later changes to the caller's symbol don't
    // show in the callout. The other symbol setters of this class work in the same way.
    leader_ = recordOf(symbol);
    return S_OK;
}

HRESULT Callout::get_AccentBar(ILineSymbol** symbol)
{
    COM_FAULT_POINT("ILineCallout::get_AccentBar");
    return handOutObject(accent_, IID_ILineSymbol, symbol);
}

HRESULT Callout::get_Border(IFillSymbol** symbol)
{
    COM_FAULT_POINT("ILineCallout::get_Border");
    return handOutObject(border_, IID_IFillSymbol, symbol);
}

HRESULT Callout::putref_Border(IFillSymbol* symbol)
{
    COM_FAULT_POINT("ILineCallout::putref_Border");
    // Although this is a putref, no reference to the caller's symbol is held; its record is copied
    // as in the put methods.
    border_ = recordOf(symbol);
    return S_OK;
}

HRESULT Callout::put_AccentBar(ILineSymbol* symbol)
{
    COM_FAULT_POINT("ILineCallout::put_AccentBar");
    accent_ = recordOf(symbol);
    return S_OK;
}

HRESULT Callout::get_LineSymbol(ILineSymbol** symbol)
{
    COM_FAULT_POINT("ISimpleLineCallout::get_LineSymbol");
    return handOutObject(lineSymbol_, IID_ILineSymbol, symbol);
}

HRESULT Callout::put_LineSymbol(ILineSymbol* symbol)
{
    COM_FAULT_POINT("ISimpleLineCallout::put_LineSymbol");
    lineSymbol_ = recordOf(symbol);
    return S_OK;
}

HRESULT Callout::get_LineGeometry(IPolyline** line)
{
    COM_FAULT_POINT("ISimpleLineCallout::get_LineGeometry");
    AOE_CHECK_OUT(line);
    *line = nullptr;
    com::Ptr<IGeometry> geometry;
    // With no line stored, lineGeometry_ is null and an empty text is decoded instead, which gives
    // a null geometry and S_OK.
    if (HRESULT hr = decodeGeometry(lineGeometry_.is_string() ? recordValue<std::string>(lineGeometry_) : "",
                                    &geometry);
        FAILED(hr))
        return hr;
    return geometry ? geometry->QueryInterface(IID_IPolyline, reinterpret_cast<void**>(line)) : S_OK;
}

HRESULT Callout::put_LineGeometry(IPolyline* line)
{
    COM_FAULT_POINT("ISimpleLineCallout::put_LineGeometry");
    std::string text;
    // Encodes into a local string, so a geometry that can't be encoded leaves the stored line as
    // it was.
    if (HRESULT hr = encodeGeometry(line, text); FAILED(hr))
        return hr;
    lineGeometry_ = text.empty() ? json(nullptr) : json(text);
    return S_OK;
}

json Callout::record()
{
    // Two numbers in braces make a JSON array [x, y], which fromRecord reads with at(0) and at(1).
    json anchor = anchor_ ? json{anchor_->first, anchor_->second} : json(nullptr);
    // "type" is the numeric value of Kind, so renumbering that enumeration would change the
    // meaning of records already stored.
    return json{{kKind, "callout"},
                {"type", static_cast<int>(kind_)},
                {"anchor", anchor},
                {"tolerance", tolerance_},
                {"gap", gap_},
                {"style", style_},
                {"margins", {margins_[0], margins_[1], margins_[2], margins_[3]}},
                {"leader", leader_},
                {"accent", accent_},
                {"border", border_},
                {"lineSymbol", lineSymbol_},
                {"lineGeometry", lineGeometry_}};
}

com::Ptr<ITextBackground> Callout::fromRecord(const json& record)
{
    auto callout = com::make<Callout>(static_cast<Kind>(recordValue<int>(record.at("type"))));
    const json& anchor = record.at("anchor");
    if (!anchor.is_null())
        callout->anchor_ =
            std::make_pair(recordValue<double>(anchor.at(0)), recordValue<double>(anchor.at(1)));
    callout->tolerance_ = recordValue<double>(record.at("tolerance"));
    callout->gap_ = recordValue<double>(record.at("gap"));
    callout->style_ = recordValue<LONG>(record.at("style"));
    // at(i) throws when the array has fewer than four entries, so a shortened list is refused and
    // not padded with zeros.
    for (int i = 0; i < 4; ++i)
        callout->margins_[i] = recordValue<double>(record.at("margins").at(i));
    // The child symbols are copied as records without being built. checkObjects visits them
    // separately when the record comes from a row.
    callout->leader_ = record.at("leader");
    callout->accent_ = record.at("accent");
    // "border" may be absent and then means none. The other keys are read with at() and must be
    // there.
    callout->border_ = record.value("border", json(nullptr));
    callout->lineSymbol_ = record.at("lineSymbol");
    callout->lineGeometry_ = record.at("lineGeometry");
    return com::Ptr<ITextBackground>(static_cast<ITextBackground*>(callout));
}

// SimpleFillSymbol

HRESULT SimpleFillSymbol::get_Color(IColor** color)
{
    COM_FAULT_POINT("IFillSymbol::get_Color");
    AOE_CHECK_OUT(color);
    *color = nullptr;
    return rgb_ ? com::make<RgbColor>(*rgb_)->QueryInterface(IID_IColor, reinterpret_cast<void**>(color))
                : S_OK;
}

HRESULT SimpleFillSymbol::put_Color(IColor* color)
{
    COM_FAULT_POINT("IFillSymbol::put_Color");
    // Cleared first, so passing null removes the fill colour.
    rgb_.reset();
    LONG value = 0;
    if (color) {
        if (HRESULT hr = color->get_RGB(&value); FAILED(hr))
            return hr;
        rgb_ = value;
    }
    return S_OK;
}

HRESULT SimpleFillSymbol::get_Outline(ILineSymbol** outline)
{
    COM_FAULT_POINT("IFillSymbol::get_Outline");
    // Detach gives the reference to the caller, who has to release it. The outline is a new
    // object, and changes to it need put_Outline to take effect.
    AOE_CHECK_OUT(outline);
    *outline = outline_.is_null() ? nullptr : SimpleLineSymbol::fromRecord(outline_).Detach();
    return S_OK;
}

HRESULT SimpleFillSymbol::put_Outline(ILineSymbol* outline)
{
    COM_FAULT_POINT("IFillSymbol::put_Outline");
    outline_ = recordOf(outline);
    return S_OK;
}

HRESULT SimpleFillSymbol::get_Style(LONG* style)
{
    COM_FAULT_POINT("IFillSymbol::get_Style");
    AOE_CHECK_OUT(style);
    *style = style_;
    return S_OK;
}

HRESULT SimpleFillSymbol::put_Style(LONG style)
{
    COM_FAULT_POINT("IFillSymbol::put_Style");
    style_ = style;
    return S_OK;
}

json SimpleFillSymbol::record()
{
    return json{{kKind, "fill"},
                {"rgb", rgb_ ? json(*rgb_) : json(nullptr)},
                {"outline", outline_},
                {"style", style_}};
}

com::Ptr<IFillSymbol> SimpleFillSymbol::fromRecord(const json& record)
{
    auto symbol = com::make<SimpleFillSymbol>();
    if (!record.at("rgb").is_null())
        symbol->rgb_ = recordValue<LONG>(record.at("rgb"));
    symbol->outline_ = record.at("outline");
    symbol->style_ = recordValue<LONG>(record.at("style"));
    return com::Ptr<IFillSymbol>(static_cast<IFillSymbol*>(symbol));
}

// GraphicElement

HRESULT GraphicElement::QueryInterface(REFIID riid, void** out)
{
    // The kind decides which of the three element interfaces is offered. ILineElement and
    // IFillShapeElement share symbol_, so this refusal also keeps a fill symbol from being put on
    // a line element through COM.
    const bool refused = (riid == IID_ILineElement && kind_ != Kind::Line) ||
                         (riid == IID_IFillShapeElement && kind_ != Kind::Polygon) ||
                         (riid == IID_IGroupElement && kind_ != Kind::Group);
    if (refused) {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    using Base = com::Object<GraphicElement, IElement, ILineElement, IFillShapeElement, IGroupElement,
                             IAnnotationRecord, ISupportErrorInfo>;
    return Base::QueryInterface(riid, out);
}

HRESULT GraphicElement::get_Geometry(IGeometry** geometry)
{
    COM_FAULT_POINT("IElement::get_Geometry");
    // The geometry is decoded anew on each call, so a caller that edits it must pass it back to
    // put_Geometry.
    return decodeGeometry(geometry_, geometry);
}

HRESULT GraphicElement::put_Geometry(IGeometry* geometry)
{
    COM_FAULT_POINT("IElement::put_Geometry");
    // A null geometry is kept as empty text, which get_Geometry gives back as null.
    return encodeGeometry(geometry, geometry_);
}

HRESULT GraphicElement::get_Symbol(ILineSymbol** symbol)
{
    COM_FAULT_POINT("ILineElement::get_Symbol");
    AOE_CHECK_OUT(symbol);
    *symbol = symbol_.is_null() ? nullptr : SimpleLineSymbol::fromRecord(symbol_).Detach();
    return S_OK;
}

HRESULT GraphicElement::put_Symbol(ILineSymbol* symbol)
{
    COM_FAULT_POINT("ILineElement::put_Symbol");
    // symbol_ holds the record of either a line or a fill symbol. The two get_Symbol and
    // put_Symbol pairs differ just in their parameter type and in the fromRecord they use.
    symbol_ = recordOf(symbol);
    return S_OK;
}

HRESULT GraphicElement::get_Symbol(IFillSymbol** symbol)
{
    COM_FAULT_POINT("IFillShapeElement::get_Symbol");
    AOE_CHECK_OUT(symbol);
    *symbol = symbol_.is_null() ? nullptr : SimpleFillSymbol::fromRecord(symbol_).Detach();
    return S_OK;
}

HRESULT GraphicElement::put_Symbol(IFillSymbol* symbol)
{
    COM_FAULT_POINT("IFillShapeElement::put_Symbol");
    symbol_ = recordOf(symbol);
    return S_OK;
}

// Copies the element's state into the group, so changes the caller makes to it afterwards don't
// reach the group. An element without a record is refused, because a null entry would be counted
// but get_Element couldn't rebuild it.
HRESULT GraphicElement::AddElement(IElement* element)
{
    COM_FAULT_POINT("IGroupElement::AddElement");
    const json stored = recordOf(element);
    if (stored.is_null())
        return fail(E_INVALIDARG, "Only this engine's elements are grouped.", IID_IGroupElement);
    elements_.push_back(stored);
    return S_OK;
}

HRESULT GraphicElement::get_ElementCount(LONG* count)
{
    COM_FAULT_POINT("IGroupElement::get_ElementCount");
    AOE_CHECK_OUT(count);
    *count = static_cast<LONG>(elements_.size());
    return S_OK;
}

HRESULT GraphicElement::get_Element(LONG index, IElement** element)
{
    COM_FAULT_POINT("IGroupElement::get_Element");
    AOE_CHECK_OUT(element);
    *element = nullptr;
    // With three elements the valid indexes are 0 to 2. The sign is tested before the cast, as a
    // negative number would become a huge size_t.
    if (index < 0 || static_cast<size_t>(index) >= elements_.size())
        return fail(E_INVALIDARG, "The element index is out of range.", IID_IGroupElement);
    com::Ptr<IUnknown> made = objectFromRecord(elements_[static_cast<size_t>(index)]);
    // An entry that can't be rebuilt is an error here, unlike in handOutObject, where it gives a
    // null pointer with S_OK.
    return made ? made->QueryInterface(IID_IElement, reinterpret_cast<void**>(element)) : E_FAIL;
}

json GraphicElement::record()
{
    // The parts are nested as whole records, so the record of a group holds the full tree below
    // it, with groups inside groups.
    return json{{kKind, "graphicElement"},
                {"type", static_cast<int>(kind_)},
                {"geometry", geometry_},
                {"symbol", symbol_},
                {"elements", elements_}};
}

com::Ptr<IElement> GraphicElement::fromRecord(const json& record)
{
    auto element = com::make<GraphicElement>(static_cast<Kind>(recordValue<int>(record.at("type"))));
    // The geometry is text even when there is none, then empty; the line of a callout uses null
    // for that case.
    element->geometry_ = recordValue<std::string>(record.at("geometry"));
    element->symbol_ = record.at("symbol");
    for (const json& part : record.at("elements"))
        element->elements_.push_back(part);
    return com::Ptr<IElement>(static_cast<IElement*>(element));
}

// Ties class ids to functions that make a new object and return the interface asked for. Objects
// made this way have the defaults of their class, while saved state comes in through fromRecord.
void registerAnnotationClasses()
{
    com::registerClass(CLSID_RgbColor, [](REFIID iid, void** out) -> HRESULT {
        return com::make<RgbColor>()->QueryInterface(iid, out);
    });
    com::registerClass(CLSID_SimpleLineSymbol, [](REFIID iid, void** out) -> HRESULT {
        return com::make<SimpleLineSymbol>()->QueryInterface(iid, out);
    });
    const std::pair<CLSID, Callout::Kind> callouts[] = {{CLSID_LineCallout, Callout::Kind::Line},
                                                        {CLSID_SimpleLineCallout, Callout::Kind::SimpleLine},
                                                        {CLSID_BalloonCallout, Callout::Kind::Balloon}};
    // The kind is captured by value because the function runs later, when the local table of
    // callouts is gone.
    for (const auto& [clsid, kind] : callouts)
        com::registerClass(clsid, [kind](REFIID iid, void** out) -> HRESULT {
            // The kind is given at construction, and QueryInterface depends on it from the first
            // call on.
            return com::make<Callout>(kind)->QueryInterface(iid, out);
        });
    com::registerClass(CLSID_SimpleFillSymbol, [](REFIID iid, void** out) -> HRESULT {
        return com::make<SimpleFillSymbol>()->QueryInterface(iid, out);
    });
    const std::pair<CLSID, GraphicElement::Kind> graphics[] = {
        {CLSID_LineElement, GraphicElement::Kind::Line},
        {CLSID_PolygonElement, GraphicElement::Kind::Polygon},
        {CLSID_GroupElement, GraphicElement::Kind::Group}};
    // The three graphic elements share one class in the same way as the callouts, with the kind
    // captured by value.
    for (const auto& [clsid, kind] : graphics)
        com::registerClass(clsid, [kind](REFIID iid, void** out) -> HRESULT {
            return com::make<GraphicElement>(kind)->QueryInterface(iid, out);
        });
    com::registerClass(CLSID_TextSymbol, [](REFIID iid, void** out) -> HRESULT {
        return com::make<TextSymbol>()->QueryInterface(iid, out);
    });
    com::registerClass(CLSID_TextElement, [](REFIID iid, void** out) -> HRESULT {
        return com::make<TextElement>()->QueryInterface(iid, out);
    });
    com::registerClass(CLSID_TextPath, [](REFIID iid, void** out) -> HRESULT {
        return com::make<TextPath>()->QueryInterface(iid, out);
    });
    com::registerClass(CLSID_TextParser, [](REFIID iid, void** out) -> HRESULT {
        return com::make<TextParser>()->QueryInterface(iid, out);
    });
    // The id of the extension is kept as text and has to be parsed first. If it is no valid GUID,
    // this class alone is left unregistered.
    CLSID extension;
    if (com::parseGuid(kAnnotationExtensionClsid, extension))
        com::registerClass(extension, [](REFIID iid, void** out) -> HRESULT {
            return com::make<AnnoClassExtension>()->QueryInterface(iid, out);
        });
}

}  // namespace aoengine
