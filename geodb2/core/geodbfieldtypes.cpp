/*
 * Attribute type texts such as "char(20)" or "double(12,3)" are turned into geodatabase field
 * types with a width and decimals, and back into one canonical spelling.
 * fieldTypeFromAttributeType picks the type by keyword; parseAttributeType takes a type as input,
 * reads the numbers in the parentheses and passes them through applyLimits, which may replace the
 * type itself. normalizeAttributeType runs the same parse without warnings and builds the text
 * from the type that comes out. The remaining functions stand alone: they tell settings from
 * fields, cut texts at parentheses or delimiters, and read truth values from a first letter.
 * Nothing is kept between calls.
 */
#include "core/geodbfieldtypes.h"

#include "core/geodbmessages.h"
#include "core/numberedmessages.h"
#include "core/numberconversion.h"
#include "orx/iorxstring.h"

#include <array>
#include <optional>
#include <cctype>
#include <string_view>

namespace {

using wyn::ex::Encoding;
using wyn::ex::UString;

bool equalsText(const UString& text, const char* other)
{
    return text == UString(other);
}

// How a type text names a field type, as part of the text or as the whole
// of it; the first word that matches decides.
enum class TypeMatch { Contains, Equals };

// A Contains row also accepts a text with a size behind the word, while an Equals row takes the
// bare word and nothing more.
struct AttributeTypeWord {
    const char* word;
    TypeMatch match;
    int32_t fieldType;
};

// The search stops at the first match, so the order counts. "smallint(4)" and "varchar(20)" are
// found through the Contains words "smallint" and "char". The Equals words keep a longer text that
// merely includes "date" or "guid" from being taken for one. "boolean" has no field type of its
// own and becomes a small integer.
constexpr AttributeTypeWord kAttributeTypeWords[] = {
    {"smallint", TypeMatch::Contains, kFieldSmallInteger},
    {"bigint", TypeMatch::Equals, kFieldBigInteger},
    {"boolean", TypeMatch::Equals, kFieldSmallInteger},
    {"integer", TypeMatch::Contains, kFieldInteger},
    {"float", TypeMatch::Contains, kFieldSingle},
    {"double", TypeMatch::Contains, kFieldDouble},
    {"char", TypeMatch::Contains, kFieldString},
    {"blob", TypeMatch::Equals, kFieldBlob},
    {"date", TypeMatch::Equals, kFieldDate},
    {"geodb_raster", TypeMatch::Equals, kFieldRaster},
    {"guid", TypeMatch::Equals, kFieldGuid},
    {"globalid", TypeMatch::Equals, kFieldGlobalId},
};

// Words for the warning about a changed type. parseAttributeType does not reach the empty text,
// since it turns away every type outside kFieldSmallInteger to kFieldString before the limits run.
const char* fieldTypeWord(int32_t fieldType)
{
    switch (fieldType) {
    case kFieldSmallInteger: return "smallint";
    case kFieldInteger: return "integer";
    case kFieldSingle: return "float";
    case kFieldDouble: return "double";
    case kFieldString: return "char";
    default: return "";
    }
}

// The size between two positions of the text: a number of 0 or more, or
// nothing when the text there is no such number (a sign, letters, too big).
std::optional<int32_t> sizeNumber(const std::string& text, size_t begin, size_t end)
{
    int32_t value = 0;
    // substr takes a length, hence end - begin. The callers check the order of the positions
    // first, because a negative difference would wrap to a huge length and take in the rest of the
    // text. For "float(10,2)" the first call covers positions 6 and 7 and gives 10.
    if (!textToInt(text.substr(begin, end - begin).c_str(), value) || value < 0)
        return std::nullopt;
    return value;
}

// Hands back the result of the logging call as the status, so parseAttributeType can return it
// directly.
uint32_t refuseSize(IORXLogFile* log, const std::string& typeText, const std::string& attributeName,
                    const std::string& tableName)
{
    return logNumberedMessage(log, kORXError, kFieldSizeUnreadable, attributeName, tableName, typeText);
}

// What the limits changed, for the warnings.
struct Changes {
    bool fieldType = false;
    bool width = false;
    bool decimals = false;
};

// Fallback for an integer or single whose width is too large for its type. The three values are
// replaced together, so "integer(12)" ends as a double of width 38 with 8 decimals, not of width
// 12.
void becomeWideDouble(int32_t& fieldType, int32_t& width, int32_t& decimals, Changes& changes)
{
    fieldType = kFieldDouble;
    width = 38;
    decimals = 8;
    changes = {true, true, true};
}

// Corrects the values in place and reports which ones it replaced. A width of -1 stands for a
// missing or malformed size and falls below the lower bound of every type, which supplies the
// default: 5, 10, 6, 38 or 254. The switch runs first because the decimals check after it relies
// on a corrected width.
Changes applyLimits(int32_t& fieldType, int32_t& width, int32_t& decimals)
{
    Changes changes;
    auto setWidth = [&](int32_t value) {
        width = value;
        changes.width = true;
    };
    switch (fieldType) {
    case kFieldSmallInteger:
        // A small integer that is too wide is cut to 5 and keeps its type; it is not promoted as a
        // wide integer is.
        if (width < 1 || width > 5)
            setWidth(5);
        break;
    case kFieldInteger:
        if (width <= 0)
            setWidth(10);
        else if (width > 10)
            becomeWideDouble(fieldType, width, decimals, changes);
        break;
    case kFieldSingle:
        // A width of 0 is kept for singles, doubles and strings; the two integer types replace it.
        if (width < 0)
            setWidth(6);
        else if (width > 6)
            becomeWideDouble(fieldType, width, decimals, changes);
        break;
    case kFieldDouble:
        if (width < 0 || width > 38)
            setWidth(38);
        break;
    case kFieldString:
        if (width < 0)
            setWidth(254);
        break;
    default: break;
    }
    // The type is tested as it stands now, so an integer that has just become a double comes
    // through here too; its 38 and 8 pass unchanged.
    if (fieldType == kFieldSingle || fieldType == kFieldDouble) {
        // Decimals may not exceed the width, so half the width is taken: "float(5,7)" gives width
        // 5 and 2 decimals. With no usable size, a single gets 6 and 3, a double 38 and 19.
        if (decimals < 0 || decimals > width) {
            decimals = width / 2;
            changes.decimals = true;
        }
        // A short real without decimals becomes an integer: "double(8,0)" turns into an integer of
        // width 8, while "double(10,0)" stays a double. This must follow the decimals step, which
        // can itself produce 0: "float(1,3)" gets 1 / 2 = 0 decimals and ends as an integer.
        if (width < 10 && decimals == 0) {
            fieldType = kFieldInteger;
            changes.fieldType = true;
        }
    }
    return changes;
}

// `what` says which value was changed and `value` is its content after the limits; the other text
// slots of the message stay empty.
void warnChange(IORXLogFile* log, const std::string& attributeName, const std::string& tableName,
                const char* what, const std::string& value)
{
    logNumberedMessage(log, kORXWarning, kFieldSizeChanged, attributeName, tableName, what, value, "", "", "",
                       "");
}

// Settings that definition lines carry among their attributes.
constexpr std::array<std::string_view, 7> kSettingNames{
    "orx_geometry",         "geodb_type",         "orx_type",          "GEODB_FEATURE_DATASET",
    "GEODB_AVG_NUM_POINTS", "GEODB_HAS_MEASURES", "GEODB_HAS_Z_VALUES"};

// The array size must equal the number of names, since a spare slot would be an empty view and
// match an empty name. Some entries are everyday words, so a field called "boundary" or "Overview"
// is taken for a setting as well.
constexpr std::array<std::string_view, 39> kMoreSettingNames{"GEODB_OBJECT_ID_NAME",
                                                             "GEODB_OBJECT_ID_ALIAS",
                                                             "GEODB_SHAPE_NAME",
                                                             "GEODB_SHAPE_ALIAS",
                                                             "GEODB_XORIGIN",
                                                             "GEODB_YORIGIN",
                                                             "GEODB_ZORIGIN",
                                                             "GEODB_XYSCALE",
                                                             "GEODB_ZSCALE",
                                                             "GEODB_ANNO_REFERENCE_SCALE",
                                                             "GEODB_CONFIG_KEYWORD",
                                                             "GEODB_MEASURES_ORIGIN",
                                                             "GEODB_MEASURES_SCALE",
                                                             "GEODB_UPDATE_KEY_COLUMNS",
                                                             "GEODB_UPDATE_FIELDS",
                                                             "GEODB_DROP_TABLE",
                                                             "GEODB_TRUNCATE_TABLE",
                                                             "GEODB_COMPRESSION_TYPE",
                                                             "GEODB_COMPRESSION_QUALITY",
                                                             "GEODB_PYRAMID_LEVEL",
                                                             "GEODB_PYRAMID_RESAMPLE_TYPE",
                                                             "NUMBER_BANDS",
                                                             "PIXEL_TYPE",
                                                             "PRODUCT_DEF",
                                                             "CELL_SIZE_RANGE",
                                                             "BOUNDARY",
                                                             "OVERVIEW",
                                                             "GEODB_OVERVIEW_FACTOR",
                                                             "GEODB_OVERVIEW_LEVEL",
                                                             "GEODB_OVERVIEW_RESAMPLE_TYPE",
                                                             "BAND_INFO",
                                                             "GEODB_OVERVIEW_PIXEL_SIZE",
                                                             "GEODB_OVERVIEW_NUM_COLS",
                                                             "GEODB_OVERVIEW_NUM_ROWS",
                                                             "RASTER_TYPE",
                                                             "DUPLICATE_ITEM_ACTION",
                                                             "RASTER_TEMPLATE",
                                                             "RASTER_TYPE_FILE",
                                                             "_PRESERVE_GLOBALID"};

// The cast to unsigned char is needed because tolower must not be given a negative value, which a
// plain char above 127 can be.
bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The size is a template parameter so that both setting lists, which differ in length, can be
// searched by the same code.
template <size_t N>
bool inList(const std::array<std::string_view, N>& names, std::string_view name)
{
    for (std::string_view candidate : names)
        if (equalsIgnoreAsciiCase(candidate, name))
            return true;
    return false;
}

// The first character, lower-cased; a blank for the empty text.
char firstLower(const std::string& text)
{
    return text.empty() ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
}

// The VARIANT must be initialised before the call, because VariantClear reads its type to free a
// string or interface it may hold; setting `vt` first would lose track of that content.
// VARIANT_TRUE is -1, not 1, so the constants are used rather than a cast from bool.
void setVariantBool(VARIANT& value, bool truth)
{
    VariantClear(&value);
    value.vt = VT_BOOL;
    value.boolVal = truth ? VARIANT_TRUE : VARIANT_FALSE;
}

}  // namespace

// `fieldType` is written on a match only, so after an error it still holds the caller's value.
uint32_t fieldTypeFromAttributeType(IORXLogFile* log, UString attributeType, int32_t& fieldType)
{
    for (const AttributeTypeWord& entry : kAttributeTypeWords) {
        const UString word(entry.word);
        if (entry.match == TypeMatch::Contains ? attributeType.contains(word) : attributeType == word) {
            fieldType = entry.fieldType;
            return 0;
        }
    }
    return logNumberedMessageU(log, kORXError, kUnknownAttributeType, attributeType, UString(), UString(),
                               UString(), UString(), UString(), UString(), UString());
}

// `fieldType` is input and output: it decides how the text is read, and the limits may change it.
// When `parsed` comes back false, width and decimals are mere defaults and no limit was applied. A
// size that is no number ends the call with the status of the logged error while `parsed` is
// already true, so the status must be checked first.
uint32_t parseAttributeType(IORXLogFile* log, std::string typeText, int32_t& width, int32_t& decimals,
                            bool& parsed, int32_t& fieldType, std::string tableName,
                            std::string attributeName, bool warn)
{
    width = 38;
    decimals = 8;
    // Relies on the small integer, integer, single, double and string codes being 0 to 4 in a row.
    // Other types carry no size here and leave with 38 and 8.
    if (fieldType < kFieldSmallInteger || fieldType > kFieldString) {
        parsed = false;
        return 0;
    }
    const size_t open = typeText.find('(');
    const size_t close = typeText.find(')');
    if (fieldType == kFieldSingle || fieldType == kFieldDouble) {
        parsed = true;
        width = 0;
        decimals = 0;
        // A bare type name returns before the limits run, with 0 for both numbers. The comparison
        // is exact, so any other text without parentheses goes on and receives default sizes.
        if (typeText == "double" || typeText == "float" || typeText.empty()) {
            parsed = false;
            return 0;
        }
        const size_t comma = typeText.find(',');
        // The three marks must stand in the order "(", "," and ")". Otherwise -1 makes applyLimits
        // choose, so "double(12)" ends with 38 and 19 and its 12 is not used.
        if (open == std::string::npos || comma == std::string::npos || close == std::string::npos ||
            open > comma || open > close || comma > close) {
            width = -1;
            decimals = -1;
        } else {
            const std::optional<int32_t> w = sizeNumber(typeText, open + 1, comma);
            const std::optional<int32_t> d = sizeNumber(typeText, comma + 1, close);
            if (!w || !d)
                return refuseSize(log, typeText, attributeName, tableName);
            width = *w;
            decimals = *d;
        }
    } else {
        parsed = true;
        width = 0;
        // "char" is missing from this list on purpose of the result: a bare "char" goes on with
        // width -1 and becomes 254. `decimals` stays 8 throughout this branch.
        if (typeText == "integer" || typeText == "smallint" || typeText == "boolean" || typeText.empty()) {
            parsed = false;
            return 0;
        }
        if (open == std::string::npos || close == std::string::npos || open > close) {
            width = -1;
        } else {
            const std::optional<int32_t> w = sizeNumber(typeText, open + 1, close);
            if (!w)
                return refuseSize(log, typeText, attributeName, tableName);
            width = *w;
        }
    }

    // The limits run before the warnings so that these show final values. "integer(12)" with
    // `warn` set logs three of them: type "double", width 38 and decimal 8.
    const Changes changes = applyLimits(fieldType, width, decimals);
    if (warn) {
        if (changes.fieldType)
            warnChange(log, attributeName, tableName, "field type", fieldTypeWord(fieldType));
        if (changes.width)
            warnChange(log, attributeName, tableName, "width", int64ToString(width));
        if (changes.decimals)
            warnChange(log, attributeName, tableName, "decimal", int64ToString(decimals));
    }
    return 0;
}

// `fieldType` is a local copy that parseAttributeType may change, and the text follows the changed
// type: kFieldInteger with "integer(12)" gives "double(38,8)". When the parse fails, `typeText`
// stays as it was.
uint32_t normalizeAttributeType(IORXLogFile* log, UString& typeText, int32_t fieldType)
{
    int32_t width = 0;
    int32_t decimals = 0;
    bool parsed = false;
    // For a type other than string, "char(254)" is not parsed and the bare type name results.
    // Parsed as kFieldInteger, its 254 would exceed 10 and turn the field into a double.
    if (fieldType == kFieldString || !equalsText(typeText, "char(254)")) {
        const uint32_t status = parseAttributeType(log, typeText.getLossyConversion(Encoding::System), width,
                                                   decimals, parsed, fieldType, "", "", false);
        if (status != 0)
            return status;
    }
    const std::string w = int64ToString(width);
    const std::string d = int64ToString(decimals);
    std::string text;
    switch (fieldType) {
    case kFieldSmallInteger: text = parsed ? "smallint(" + w + ")" : "smallint"; break;
    case kFieldInteger: text = parsed ? "integer(" + w + ")" : "integer"; break;
    case kFieldSingle: text = parsed ? "float(" + w + "," + d + ")" : "float"; break;
    case kFieldDouble: text = parsed ? "double(" + w + "," + d + ")" : "double"; break;
    case kFieldString: text = "char(" + w + ")"; break;
    case kFieldDate: text = "date"; break;
    // The text does not preserve the object id type: fieldTypeFromAttributeType reads "integer"
    // back as kFieldInteger.
    case kFieldObjectId: text = "integer"; break;
    case kFieldGuid: text = "guid"; break;
    case kFieldGlobalId: text = "globalid"; break;
    case kFieldBigInteger: text = "bigint"; break;
    default:
        typeText.clear();
        return logNumberedMessage(log, kORXError, kNoHostTypeText, "", "", "", "", "", "", "", "");
    }
    typeText = UString(text.c_str());
    return 0;
}

// The result is written back whatever the status, so the caller's text is emptied here too when
// the type has no canonical text.
uint32_t normalizeAttributeType(IORXLogFile* log, IORXString& typeText, int32_t fieldType)
{
    UString text = UString::lossyFrom(std::string_view(typeText.data(), typeText.length()), Encoding::System);
    const uint32_t status = normalizeAttributeType(log, text, fieldType);
    const std::string narrow = text.getLossyConversion(Encoding::System);
    typeText.assignN(narrow.data(), static_cast<int32_t>(narrow.size()));
    return status;
}

// The two lists ignore case, but the grid and GEODB_REL_ tests do not. The grid names may stand
// anywhere in the name, while rfind from position 0 accepts GEODB_REL_ at the start only. So
// "geodb_drop_table" is a setting and "geodb_rel_x" an ordinary field.
uint32_t isFormatAttribute(std::string name, bool& ordinary)
{
    const bool setting = inList(kSettingNames, name) || name.find("GEODB_GRID{") != std::string::npos ||
                         name.find("GEODB_GRID_") != std::string::npos || inList(kMoreSettingNames, name) ||
                         name.rfind("GEODB_REL_", 0) == 0;
    ordinary = !setting;
    return 0;
}

// The word must stand before the first "(": "range_domain(x)" is a domain type, while
// "char(domain)" and a bare "domain" are not.
bool isDomainType(UString typeText)
{
    const size_t open = typeText.find(u'(');
    return open != UString::npos && typeText.substr(0, open).contains(UString("domain"));
}

// Searching for the last ")" keeps inner pairs whole: "f(a(b)c)" gives "a(b)c". One character is
// erased, so text behind it survives: "f(a)b" gives "ab". Without a ")" the rest is returned as it
// is.
UString textInsideParentheses(UString text)
{
    const size_t open = text.find(u'(');
    if (open == UString::npos)
        return text;
    std::u16string rest(text.utf16().substr(open + 1));
    const size_t close = rest.rfind(u')');
    if (close != std::u16string::npos)
        rest.erase(close, 1);
    return UString::fromUtf16(std::move(rest));
}

std::string textInsideParentheses(std::string text)
{
    const UString inside = textInsideParentheses(UString::lossyFrom(text, Encoding::System));
    return inside.getLossyConversion(Encoding::System);
}

// An empty result has two meanings: the delimiter is absent, or it stands at the very start.
UString textBefore(UString text, UString delimiter)
{
    const size_t at = text.find(delimiter);
    return at == UString::npos ? UString() : text.substr(0, at);
}

// Searching in UString form compares characters, so a delimiter cannot match one byte inside a
// multibyte character of the system encoding.
std::string textBefore(std::string text, std::string delimiter)
{
    const UString before = textBefore(UString::lossyFrom(text, Encoding::System),
                                      UString::lossyFrom(delimiter, Encoding::System));
    return before.getLossyConversion(Encoding::System);
}

// The first letter alone decides, so "yes", "T" and "tomorrow" are all true. "1", "0" and the
// empty text are not recognised; the blank stands in for a missing first character and matches no
// letter.
bool textToVariantBool(UString text, VARIANT& value)
{
    const UString lower = text.toLower();
    const char16_t first = lower.empty() ? u' ' : lower.utf16()[0];
    if (first == u't' || first == u'y') {
        setVariantBool(value, true);
        return true;
    }
    if (first == u'f' || first == u'n') {
        setVariantBool(value, false);
        return true;
    }
    return false;
}

bool textToVariantBool(std::string text, VARIANT& value)
{
    return textToVariantBool(UString::lossyFrom(text, Encoding::System), value);
}

// Cannot report an unrecognised text: "1" and the empty text give VARIANT_FALSE just as "no" does.
// Where that difference matters, textToVariantBool tells it.
VARIANT_BOOL textToVariantBoolValue(std::string text)
{
    const char first = firstLower(text);
    return first == 't' || first == 'y' ? VARIANT_TRUE : VARIANT_FALSE;
}

std::string boolText(bool value)
{
    return value ? "true" : "false";
}

// One letter is enough, so "null", "none" and "false" count, but "north" does too. The empty text
// gives false.
bool stringHoldsNoValue(std::string text)
{
    const char first = firstLower(text);
    return first == 'n' || first == 'f';
}
