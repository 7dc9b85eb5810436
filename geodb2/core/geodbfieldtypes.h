// Field types of the geodatabase against the host's attribute type texts:
// reading a type text into a field type, width and decimals (limited to what
// a geodatabase accepts), writing a field type back as its canonical text,
// domain types, settings that look like attributes, and truth values.
#pragma once

#include "core/geodbmessages.h"
#include "com/variant.h"
#include "wyn/ustring.h"

#include <cstdint>
#include <string>

class IORXLogFile;
class IORXString;

// Field type codes of the geodatabase engine.
enum GeodbFieldType : int32_t {
    kFieldSmallInteger = 0,
    kFieldInteger = 1,
    kFieldSingle = 2,
    kFieldDouble = 3,
    kFieldString = 4,
    kFieldDate = 5,
    kFieldObjectId = 6,
    kFieldGeometry = 7,
    kFieldBlob = 8,
    kFieldRaster = 9,
    kFieldGuid = 10,
    kFieldGlobalId = 11,
    kFieldBigInteger = 13,
};

// 0 and the field type of a known type text; 901856 (logged) otherwise.
[[nodiscard]] uint32_t fieldTypeFromAttributeType(IORXLogFile* log, wyn::ex::UString attributeType,
                                                  int32_t& fieldType);

// Reads the size part of the type text for the given field type and forces
// width and decimals into range; the field type may change (a wide integer
// becomes a double, a narrow real without decimals an integer).  With `warn`
// each change is logged as 402058.  Returns 0.
[[nodiscard]] uint32_t parseAttributeType(IORXLogFile* log, std::string typeText, int32_t& width,
                                          int32_t& decimals, bool& parsed, int32_t& fieldType,
                                          std::string tableName, std::string attributeName, bool warn);

// Rewrites the type text as the canonical text of the field type; 901747
// (logged, text emptied) for a field type without one.
[[nodiscard]] uint32_t normalizeAttributeType(IORXLogFile* log, wyn::ex::UString& typeText,
                                              int32_t fieldType);
[[nodiscard]] uint32_t normalizeAttributeType(IORXLogFile* log, IORXString& typeText, int32_t fieldType);

// Settings of a feature type that a schema carries for a writer making a
// copy of the table.
inline constexpr const char* kObjectIdNameSetting = "GEODB_OBJECT_ID_NAME";
inline constexpr const char* kShapeNameSetting = "GEODB_SHAPE_NAME";
inline constexpr const char* kHasZValuesSetting = "GEODB_HAS_Z_VALUES";
inline constexpr const char* kHasMeasuresSetting = "GEODB_HAS_MEASURES";

// Sets `ordinary` to false for names that are settings rather than fields,
// true otherwise; returns 0.
[[nodiscard]] uint32_t isFormatAttribute(std::string name, bool& ordinary);

bool isDomainType(wyn::ex::UString typeText);

// The text after the first "(" without the last ")"; unchanged without "(".
wyn::ex::UString textInsideParentheses(wyn::ex::UString text);
std::string textInsideParentheses(std::string text);
// The text before the first delimiter; empty when there is none.
wyn::ex::UString textBefore(wyn::ex::UString text, wyn::ex::UString delimiter);
std::string textBefore(std::string text, std::string delimiter);

// "t"/"y" and "f"/"n" (first character, any case) as a VT_BOOL; false and the
// VARIANT untouched for any other text.
bool textToVariantBool(wyn::ex::UString text, VARIANT& value);
bool textToVariantBool(std::string text, VARIANT& value);
VARIANT_BOOL textToVariantBoolValue(std::string text);
std::string boolText(bool value);
// True for texts that begin with n or f in either case.
bool stringHoldsNoValue(std::string text);
