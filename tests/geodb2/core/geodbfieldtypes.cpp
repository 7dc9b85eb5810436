// Field types against host attribute types: reading, limiting, writing
// back, settings among attributes and truth values.
#include "core/geodbfieldtypes.h"

#include "core/orxobsoletestringimp.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hosttest.h"

#include <gtest/gtest.h>

namespace {

using orxhost::HostLogFile;
using orxhost::test::logged;
using wyn::ex::UString;

// Names must match in lower case, and a size is accepted on some types but not on others:
// "smallint(3)" is known, "blob(10)" is not. An unknown text is an error that names it and leaves
// the field type alone.
TEST(FieldTypes, TypeOfAttributeType)
{
    struct Case {
        const char* text;
        int32_t fieldType;  // -1: not known
    } cases[] = {
        {"smallint", 0},   {"smallint(3)", 0},    {"boolean", 0},      {"integer", 1},  {"integer(9)", 1},
        {"float(6,2)", 2}, {"double", 3},         {"double(10,2)", 3}, {"char(20)", 4}, {"varchar(20)", 4},
        {"blob", 8},       {"date", 5},           {"geodb_raster", 9}, {"guid", 10},    {"globalid", 11},
        {"bigint", 13},    {"decimal(10,2)", -1}, {"Integer", -1},     {"BOOLEAN", -1}, {"blob(10)", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        HostLogFile log;
        // A value outside the table, so that both a missing write on success and a stray write on
        // failure show.
        int32_t fieldType = 99;
        const uint32_t status = fieldTypeFromAttributeType(&log, UString(c.text), fieldType);
        if (c.fieldType < 0) {
            EXPECT_EQ(status, 901856u) << c.text;
            EXPECT_EQ(fieldType, 99) << c.text;
            EXPECT_TRUE(logged(log, 901856, kORXError, {c.text})) << c.text;
        } else {
            EXPECT_EQ(status, 0u) << c.text;
            EXPECT_EQ(fieldType, c.fieldType) << c.text;
            EXPECT_TRUE(log.records().empty());
        }
    }
}

// A size can change the type as well as the width. "integer(12)" becomes double with 38 and 8,
// "float(5,0)" becomes integer with width 5, and "float(7,2)" becomes double. Within a type, sizes
// are limited: "smallint(9)" gets 5 and "double(40,2)" gets 38. A width of 0 takes the type's
// default, 10 for integer.
TEST(FieldTypes, SizesAreReadAndLimited)
{
    struct Case {
        const char* text;
        int32_t fieldType;
        // The decimals count only in rows where parsed is true, so the 8 beside "smallint" is
        // never compared. The width is compared in each row, also where no size was read: "date"
        // still gives 38. "char" without a size counts as parsed, with 254.
        int32_t parsedType, width, decimals;
        bool parsed;
    } cases[] = {
        {"smallint(3)", 0, 0, 3, 8, 1},
        {"smallint(9)", 0, 0, 5, 8, 1},
        {"smallint(0)", 0, 0, 5, 8, 1},
        {"smallint", 0, 0, 0, 8, 0},
        {"integer(12)", 1, 3, 38, 8, 1},
        {"integer(0)", 1, 1, 10, 8, 1},
        {"integer( 0x0A )", 1, 1, 10, 8, 1},
        {"float(5,0)", 2, 1, 5, 0, 1},
        {"float(5)", 2, 2, 6, 3, 1},
        {"float(7,2)", 2, 3, 38, 8, 1},
        {"double(10,12)", 3, 3, 10, 5, 1},
        {"double(40,2)", 3, 3, 38, 2, 1},
        {"double(9,0)", 3, 1, 9, 0, 1},
        {"double", 3, 3, 0, 0, 0},
        {"char", 4, 4, 254, 8, 1},
        {"char)20(", 4, 4, 254, 8, 1},
        {"char(20)", 4, 4, 20, 8, 1},
        {"char(20.00)", 4, 4, 20, 8, 1},
        {"", 4, 4, 0, 8, 0},
        {"date", 5, 5, 38, 8, 0},
    };
    for (const Case& c : cases) {
        // The field type goes in as the caller's wish and comes out as the type settled on, so
        // each row works on a copy.
        int32_t width = 0, decimals = 0, fieldType = c.fieldType;
        bool parsed = false;
        // Neither a log nor warnings are asked for here, yet sizes that had to be changed still
        // count as success.
        EXPECT_EQ(parseAttributeType(nullptr, c.text, width, decimals, parsed, fieldType, "t", "a", false),
                  0u);
        EXPECT_EQ(fieldType, c.parsedType) << c.text;
        EXPECT_EQ(width, c.width) << c.text;
        if (c.parsed) {
            EXPECT_EQ(decimals, c.decimals) << c.text;
        }
        EXPECT_EQ(parsed, c.parsed) << c.text;
    }
}

// A size that is given but is no number of 0 or more is refused, never
// taken as the type's default.
TEST(FieldTypes, SizesThatDoNotReadAreRefused)
{
    // Width and decimals are both checked: "double(12,-1)" fails on its second number alone. Empty
    // parentheses are refused although "char" without any is accepted, and 99999999999 is too
    // large for 32 bits.
    struct Case {
        const char* text;
        int32_t fieldType;
    } cases[] = {
        {"char(-5)", 4},   {"char(abc)", 4},      {"char(99999999999)", 4}, {"char()", 4},
        {"integer(x)", 1}, {"smallint(-1)", 0},   {"double(12,-1)", 3},     {"double(,)", 3},
        {"float(a,2)", 2}, {"double(1e99,2)", 3},
    };
    for (const Case& c : cases) {
        HostLogFile log;
        int32_t width = 0, decimals = 0, fieldType = c.fieldType;
        bool parsed = false;
        EXPECT_NE(parseAttributeType(&log, c.text, width, decimals, parsed, fieldType, "roads", "NAME", true),
                  0u)
            << c.text;
        const orxhost::LogRecord* refused = log.lastMessage(902464);
        // Ends the test if the message is missing, as the pointer is used right after.
        ASSERT_NE(refused, nullptr) << c.text;
        EXPECT_EQ(refused->severity, kORXError);
        // The message names the attribute before the table, the reverse of the order in which the
        // call takes them.
        EXPECT_TRUE(orxhost::test::paramsMatch(refused->params, {"NAME", "roads", c.text})) << c.text;
    }
}

// One text can cause several warnings. "integer(12)" changes the type to double, the width to 38
// and the decimals to 8, and each change is reported separately in that order.
TEST(FieldTypes, EveryChangeIsWarnedOnce)
{
    HostLogFile log;
    int32_t width = 0, decimals = 0, fieldType = kFieldInteger;
    bool parsed = false;
    EXPECT_EQ(
        parseAttributeType(&log, "integer(12)", width, decimals, parsed, fieldType, "roads", "LENGTH", true),
        0u);
    // Must hold before the three warnings are indexed below.
    ASSERT_EQ(log.count(402058), 3u);
    const auto warnings = log.messages(402058);
    EXPECT_TRUE(orxhost::test::paramsMatch(warnings[0]->params, {"LENGTH", "roads", "field type", "double"}));
    EXPECT_TRUE(orxhost::test::paramsMatch(warnings[1]->params, {"LENGTH", "roads", "width", "38"}));
    EXPECT_TRUE(orxhost::test::paramsMatch(warnings[2]->params, {"LENGTH", "roads", "decimal", "8"}));
    EXPECT_EQ(warnings[0]->severity, kORXWarning);

    // Silence has two causes here: "smallint(3)" needs no change although warnings are on, and
    // "smallint(9)" is cut to 5 with warnings off.
    HostLogFile quiet;
    // Set again because the call above turned it into double.
    fieldType = kFieldSmallInteger;
    EXPECT_EQ(parseAttributeType(&quiet, "smallint(3)", width, decimals, parsed, fieldType, "t", "a", true),
              0u);
    EXPECT_EQ(parseAttributeType(&quiet, "smallint(9)", width, decimals, parsed, fieldType, "t", "a", false),
              0u);
    EXPECT_TRUE(quiet.records().empty());
}

// The text is rebuilt from the field type, with the old text used for its sizes: "char(254)" for
// type 5 becomes "date". Limits apply on the way, so "smallint(9)" becomes "smallint(5)". An empty
// text for type 4 gives "char(0)", but "char" gives "char(254)". A type that cannot be written
// empties the text and returns 901747.
TEST(FieldTypes, CanonicalTexts)
{
    struct Case {
        const char* text;
        int32_t fieldType;
        const char* canonical;
        uint32_t status;
    } cases[] = {
        {"smallint", 0, "smallint", 0},
        {"smallint(9)", 0, "smallint(5)", 0},
        {"integer", 1, "integer", 0},
        {"integer(12)", 1, "double(38,8)", 0},
        {"float(5,0)", 2, "integer(5)", 0},
        {"float(6,2)", 2, "float(6,2)", 0},
        {"double(20,3)", 3, "double(20,3)", 0},
        {"char", 4, "char(254)", 0},
        {"", 4, "char(0)", 0},
        {"char(254)", 4, "char(254)", 0},
        {"date", 5, "date", 0},
        {"char(254)", 5, "date", 0},
        {"anything", 6, "integer", 0},
        {"guid", 10, "guid", 0},
        {"globalid", 11, "globalid", 0},
        {"blob", 8, "", 901747},
        {"char(254)", 8, "", 901747},
        {"x", 7, "", 901747},
        {"x", 9, "", 901747},
        {"x", 12, "", 901747},
        {"x", -1, "", 901747},
    };
    for (const Case& c : cases) {
        HostLogFile log;
        UString text(c.text);
        EXPECT_EQ(normalizeAttributeType(&log, text, c.fieldType), c.status) << c.text << " " << c.fieldType;
        EXPECT_EQ(text.toUtf8(), c.canonical) << c.text << " " << c.fieldType;
        EXPECT_EQ(log.count(901747), c.status ? 1u : 0u);

        // The overload for host strings must give the same text and status, here also without a
        // log.
        ORXObsoleteStringImp host(c.text);
        EXPECT_EQ(normalizeAttributeType(nullptr, host, c.fieldType), c.status);
        EXPECT_EQ(host.str(), c.canonical);
    }
}

// The rows show three kinds of match. "orx_geometry" must be the whole name, since
// "orx_geometry_x" is ordinary. "GEODB_GRID_1" is found inside a longer name but in capitals only,
// and "GEODB_GRID" without a number is ordinary. "geodb_type" is a setting in either case.
TEST(FieldTypes, SettingsAmongAttributes)
{
    struct Case {
        const char* name;
        bool ordinary;
    } cases[] = {
        {"orx_geometry", false},
        {"GEODB_TYPE", false},
        {"geodb_type", false},
        {"geodb_feature_dataset", false},
        {"GEODB_GRID{0}", false},
        {"GEODB_GRID_1", false},
        {"geodb_grid_1", true},
        {"x_GEODB_GRID_1", false},
        {"GEODB_GRID", true},
        {"geodb_object_id_name", false},
        {"RASTER_TYPE_FILE", false},
        {"_preserve_globalid", false},
        {"pixel_type", false},
        {"NAME", true},
        {"", true},
        {"orx_geometry_x", true},
    };
    for (const Case& c : cases) {
        bool ordinary = !c.ordinary;  // so that a flag left unset shows
        // The return value is a status and is 0 for either outcome; the answer comes through the
        // second argument.
        EXPECT_EQ(isFormatAttribute(c.name, ordinary), 0u);
        EXPECT_EQ(ordinary, c.ordinary) << c.name;
    }
}

TEST(FieldTypes, DomainTypesAndParentheses)
{
    // In these rows "domain" counts in lower case and directly before the parenthesis; inside the
    // parentheses or without them it does not.
    EXPECT_TRUE(isDomainType(UString("coded_domain(roads,1:a:2:b)")));
    EXPECT_TRUE(isDomainType(UString("range_domain(speeds,0,100)")));
    EXPECT_FALSE(isDomainType(UString("domain")));
    EXPECT_FALSE(isDomainType(UString("char(20)")));
    EXPECT_FALSE(isDomainType(UString("x(domain)")));
    EXPECT_FALSE(isDomainType(UString("Domain(x)")));

    // What goes is the text up to the first opening parenthesis and one closing one. Anything
    // after the closing one stays, so "f(a)tail" gives "atail", and a text without parentheses
    // comes back whole.
    EXPECT_EQ(textInsideParentheses(std::string("coded_domain(a,(b))")), "a,(b)");
    EXPECT_EQ(textInsideParentheses(std::string("f(a)tail")), "atail");
    EXPECT_EQ(textInsideParentheses(std::string("f(a")), "a");
    EXPECT_EQ(textInsideParentheses(std::string("plain")), "plain");
    EXPECT_EQ(textInsideParentheses(UString("r(\xc3\xa9)")), UString("\xc3\xa9"));
    // Without the separator the result is empty, unlike the function above. A separator at the
    // very start gives the same, so an empty result does not tell the two apart.
    EXPECT_EQ(textBefore(std::string("coded_domain(x)"), std::string("(")), "coded_domain");
    EXPECT_EQ(textBefore(std::string("plain"), std::string("(")), "");
    EXPECT_EQ(textBefore(UString("(x"), UString("(")), UString());
}

TEST(FieldTypes, TruthValues)
{
    // Case is ignored but spaces are not trimmed, so " yes" is not recognised. The value column
    // has no meaning in rows that are not recognised.
    struct Case {
        const char* text;
        bool recognised;
        VARIANT_BOOL value;
    } cases[] = {
        {"Yes", true, VARIANT_TRUE},
        {"t", true, VARIANT_TRUE},
        {"TRUE", true, VARIANT_TRUE},
        {"y", true, VARIANT_TRUE},
        {"No", true, VARIANT_FALSE},
        {"false", true, VARIANT_FALSE},
        {"F", true, VARIANT_FALSE},
        {"1", false, 0},
        {"", false, 0},
        {" yes", false, 0},
    };
    for (const Case& c : cases) {
        // Preset to an integer so that a change to either the type or the value shows when the
        // text is not recognised.
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_I4;
        value.lVal = 42;
        EXPECT_EQ(textToVariantBool(std::string(c.text), value), c.recognised) << c.text;
        if (c.recognised) {
            EXPECT_EQ(value.vt, VT_BOOL);
            EXPECT_EQ(value.boolVal, c.value);
        } else {
            EXPECT_EQ(value.vt, VT_I4);  // untouched
            EXPECT_EQ(value.lVal, 42);
        }
        // This form has no way to say "not recognised" and answers VARIANT_FALSE instead, so "1"
        // and "" look like "No". VARIANT_TRUE is -1, so compare with the constant and not with 1.
        EXPECT_EQ(textToVariantBoolValue(c.text),
                  c.value == VARIANT_TRUE && c.recognised ? VARIANT_TRUE : VARIANT_FALSE)
            << c.text;
    }
    EXPECT_EQ(boolText(true), "true");
    EXPECT_EQ(boolText(false), "false");
    // "Fx" shows that the whole word is not needed. An empty text is not a no, so a negative
    // answer here does not mean yes.
    for (const char* no : {"no", "N", "false", "Fx"})
        EXPECT_TRUE(stringHoldsNoValue(no)) << no;
    for (const char* other : {"", " ", "yes", "0", "off"})
        EXPECT_FALSE(stringHoldsNoValue(other)) << other;
}

}  // namespace
