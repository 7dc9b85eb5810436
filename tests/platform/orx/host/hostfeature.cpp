/*
 * Exercises a feature object that holds named, ordered attributes together with a type, a
 * coordinate system and coordinates. Attributes go in through typed or encoded setters and come
 * out through getters that convert between widths, texts and encodings. Two return conventions
 * meet here: attribute getters give 1 for success and 0 for failure, while the encoded setter, the
 * coordinate queries, the geometry builders and the expression evaluator give 0 for success.
 * Several tests fill one feature again and again, with or without a reset, to show that no old
 * name, value or encoding leaks into the next use. Later tests build aggregates and donuts from
 * vectors of features and walk the result through coordinate lists. Each test makes its own
 * features, so the tests do not depend on their order.
 */
#include "orx/host/hostfeature.h"

#include "orx/host/hostfeaturevector.h"
#include "orx/host/hoststring.h"
#include "orx/host/hosttext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orxhost {
namespace {

using Words = std::vector<std::string>;

TEST(HostFeature, GettersLeaveOutValuesAloneWhenAbsentOrUnconvertible)
{
    HostFeature f;
    f.setAttribute("word", "abc");
    // The blanks around the digits are part of the case: the numeric getters below must read 42
    // through them.
    f.setAttribute("num", " 42 ");
    f.setAttributeReal("real", 2.5);

    // The start values are ones no successful read here would give, so a getter that writes on
    // failure, even a plain zero, is noticed.
    int32_t i = -7;
    double d = -7;
    int16_t s = -7;
    HostString text("preset");
    EXPECT_EQ(f.getAttribute("missing", text), 0);
    EXPECT_EQ(text.str(), "preset");
    EXPECT_EQ(f.getAttributeInt("missing", i), 0);
    EXPECT_EQ(f.getAttributeInt("word", i), 0);  // exists but is not an integer
    EXPECT_EQ(f.getAttributeInt("real", i), 0);  // not integral
    // One check covers the three refused reads before it, so it has to stand ahead of the
    // successful read of "num", which overwrites i.
    EXPECT_EQ(i, -7);
    EXPECT_EQ(f.getAttributeReal("word", d), 0);
    EXPECT_EQ(d, -7);
    EXPECT_EQ(f.getAttributeInt("num", i), 1);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(f.getAttributeInt16("num", s), 1);
    EXPECT_EQ(s, 42);
    EXPECT_EQ(f.getAttributeReal("num", d), 1);
    EXPECT_EQ(d, 42.0);
}

// A value that does not fit the width asked for is refused with 0 rather than cut down. The
// numbers lie outside the narrower type: 40000 is above the 16-bit limit of 32767, and -1 has no
// unsigned form.
TEST(HostFeature, IntegerWidthsAreRangeChecked)
{
    HostFeature f;
    // The shift is done in 64 bits because shifting a 32-bit 1 by 40 places is undefined in C++.
    f.setAttributeInt64("big", int64_t{1} << 40);
    f.setAttributeInt("minus", -1);
    f.setAttributeInt("short", 40000);
    f.setAttributeUInt32("u", 4000000000u);
    f.setAttributeUInt8("b", 255);
    f.setAttributeInt16("h", -300);
    int32_t i = 0;
    int16_t s = 0;
    uint32_t u = 0;
    int64_t l = 0;
    EXPECT_EQ(f.getAttributeInt("big", i), 0);
    EXPECT_EQ(f.getAttributeInt64("big", l), 1);
    EXPECT_EQ(l, int64_t{1} << 40);
    EXPECT_EQ(f.getAttributeInt16("short", s), 0);
    EXPECT_EQ(f.getAttributeUInt32("minus", u), 0);
    EXPECT_EQ(f.getAttributeUInt32("u", u), 1);
    EXPECT_EQ(u, 4000000000u);
    // 4000000000 is above 2147483647; a bare cast to 32 signed bits would give -294967296 instead
    // of a refusal.
    EXPECT_EQ(f.getAttributeInt("u", i), 0);
    // Widening must treat the stored byte as unsigned: the bits of 255 read as a signed byte would
    // come out as -1.
    EXPECT_EQ(f.getAttributeInt("b", i), 1);
    EXPECT_EQ(i, 255);
    EXPECT_EQ(f.getAttributeInt16("h", s), 1);
    EXPECT_EQ(s, -300);
    HostString t;
    f.getAttribute("u", t);
    EXPECT_EQ(t.str(), "4000000000");
}

TEST(HostFeature, TextsKeepTheirEncoding)
{
    HostFeature f;
    // The length is given because the text holds zero bytes; without it the string would end after
    // "O". The last two bytes are low byte first, so A9 03 is U+03A9.
    const std::string utf16 = std::string("O\0m\0\xA9\x03", 6);  // "Om" and GREEK CAPITAL OMEGA
    ASSERT_EQ(f.setAttributeEncoded("name", utf16.data(), uint32_t(utf16.size()), "utf-16le"), 0);
    HostString out;
    EXPECT_EQ(f.getAttributeEncoded("name", "utf-16le", out), 1);
    EXPECT_EQ(out.str(), utf16);
    EXPECT_EQ(f.getAttributeEncoded("name", "utf-8", out), 1);
    EXPECT_EQ(out.str(), "Om\xCE\xA9");
    EXPECT_EQ(f.getAttribute("name", out), 1);  // system encoding: omega is replaced
    // Which character stands in for the omega is left open: the test asks only that the plain
    // letters survive and that the UTF-8 bytes are not handed out as system text.
    EXPECT_EQ(out.str().substr(0, 2), "Om");
    EXPECT_NE(out.str(), "Om\xCE\xA9");

    // Byte E9 is U+00E9 in windows-1252, which becomes the two bytes C3 A9 in UTF-8 and E9 00 in
    // UTF-16LE.
    f.setAttribute("latin", "caf\xE9");  // system encoding (windows-1252)
    EXPECT_EQ(f.getAttributeEncoded("latin", "utf-8", out), 1);
    EXPECT_EQ(out.str(), "caf\xC3\xA9");
    EXPECT_EQ(f.getAttributeEncoded("latin", "utf-16le", out), 1);
    EXPECT_EQ(out.str(), std::string("c\0a\0f\0\xE9\0", 8));

    // A pair of surrogates (a character outside the basic plane) stays whole.
    const std::string pair = std::string("a\0\x3D\xD8\x00\xDE", 6);
    // The units D83D and DE00 together make U+1F600. Treating either one alone as damaged would
    // change the bytes that come back.
    ASSERT_EQ(f.setAttributeEncoded("face", pair.data(), uint32_t(pair.size()), "utf-16le"), 0);
    EXPECT_EQ(f.getAttributeEncoded("face", "utf-16le", out), 1);
    EXPECT_EQ(out.str(), pair);

    // From this setter 1 means failure, and a refused encoding must not leave an empty attribute
    // behind. The getter reports the same unknown encoding with 0.
    EXPECT_EQ(f.setAttributeEncoded("x", "a", 1, "ebcdic"), 1);
    EXPECT_EQ(f.attributeExists("x"), 0);
    EXPECT_EQ(f.getAttributeEncoded("latin", "ebcdic", out), 0);

    // Binary values are carried by length, so the leading zero byte does not end them and FF is
    // not converted.
    const std::string blob("\0\1\2\xFF", 4);
    f.setAttributeEncoded("blob", blob.data(), 4, "orx-binary");
    EXPECT_EQ(f.getAttributeEncoded("blob", "orx-binary", out), 1);
    EXPECT_EQ(out.str(), blob);
}

// A UTF-16LE text takes the place of whatever value the attribute held,
// and bytes that are no whole text decode as the host decodes them anywhere.
TEST(HostFeature, AUtf16leTextReplacesAnyValueBeforeIt)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The last two are malformed on purpose: three bytes leave half a unit over, and 3D D8 is the
    // high surrogate D83D with no low one after it.
    const Case cases[] = {
        {"whole", std::string("a\0b\0", 4)},
        {"empty", std::string()},
        {"odd byte count", std::string("a\0b", 3)},
        {"lone surrogate", std::string("a\0\x3D\xD8", 4)},
    };
    HostFeature f;
    HostString out;
    for (const Case& c : cases) {
        // The same name is overwritten twice per case, first over an integer and then over a text,
        // because either kind of old value could leave something behind.
        f.setAttributeInt("v", 7);
        ASSERT_EQ(f.setAttributeEncoded("v", c.bytes.data(), uint32_t(c.bytes.size()), "utf-16le"), 0)
            << c.what;
        int32_t number = 0;
        // This must fail for the empty text as well: a 1 here would mean that the old 7 is still
        // readable.
        EXPECT_EQ(f.getAttributeInt("v", number), 0) << c.what;
        ASSERT_EQ(f.getAttributeEncoded("v", "utf-16le", out), 1) << c.what;
        // The expected bytes come from the general converters and not from the input, since
        // malformed input need not come back byte for byte. The attribute has to agree with those
        // converters, whatever they make of it.
        EXPECT_EQ(out.str(), encodeText(decodeText(c.bytes, "utf-16le"), "utf-16le")) << c.what;
        f.setAttribute("v", "text");
        ASSERT_EQ(f.setAttributeEncoded("v", c.bytes.data(), uint32_t(c.bytes.size()), "utf-16le"), 0)
            << c.what;
        ASSERT_EQ(f.getAttributeEncoded("v", "utf-8", out), 1) << c.what;
        EXPECT_EQ(out.str(), encodeText(decodeText(c.bytes, "utf-16le"), "utf-8")) << c.what;
    }
    ASSERT_EQ(f.setAttributeEncoded("v", "a\0b\0", 4, "utf-16le"), 0);
    EXPECT_EQ(f.getAttribute("v", out), 1);
    EXPECT_EQ(out.str(), "ab");
}

// Texts are searched for surrogates several units at a time: one is found
// wherever it stands, and units whose bits together reach the surrogates
// are none.
TEST(HostFeature, ASurrogateIsFoundAnywhereInAText)
{
    struct Case {
        char16_t unit;
        bool surrogate;
    };
    // Surrogates run from D800 to DFFF. The cases take the edges of both halves, the neighbours
    // D7FF and E000, and F800 and FFFF, which contain all the bits of D800 without being
    // surrogates, so a test for those bits alone would fail.
    const Case cases[] = {
        {0xD800, true},  {0xDBFF, true},  {0xDC00, true},  {0xDFFF, true},
        {0xD7FF, false}, {0xE000, false}, {0xF800, false}, {0xFFFF, false},
    };
    EXPECT_FALSE(hasSurrogates(u""));
    // The lengths lie on and around multiples of four and eight, so that a search in steps of such
    // sizes meets full steps, leftovers and texts shorter than a step.
    for (const std::size_t length : {1, 3, 4, 5, 7, 8, 9, 13}) {
        for (std::size_t at = 0; at < length; ++at) {
            for (const Case& c : cases) {
                std::u16string text(length, u'a');
                text[at] = c.unit;
                EXPECT_EQ(hasSurrogates(text), c.surrogate) << length << " " << at << " " << int(c.unit);
            }
            // 0x8000 and 0x5800 together have the bits of 0xD800.
            std::u16string apart(length, u'\x8000');
            apart[at] = 0x5800;
            EXPECT_FALSE(hasSurrogates(apart)) << length << " " << at;
        }
    }
    // Through a feature's UTF-16LE setter: a lone surrogate is not held as
    // it stands, any other unit is.
    HostFeature f;
    for (const std::size_t length : {1, 3, 4, 5, 8, 9, 13}) {
        for (std::size_t at = 0; at < length; ++at) {
            for (const Case& c : cases) {
                std::u16string units(length, u'a');
                units[at] = c.unit;
                std::string bytes;
                for (const char16_t unit : units) {
                    // UTF-16LE puts the low byte first: the unit D800 is sent as 00 D8.
                    bytes += static_cast<char>(unit & 0xFF);
                    bytes += static_cast<char>(unit >> 8);
                }
                ASSERT_EQ(f.setAttributeEncoded("v", bytes.data(), uint32_t(bytes.size()), "utf-16le"), 0);
                const AttributeValue* held = f.find("v");
                ASSERT_TRUE(held);
                // The held text is compared directly, without a getter's conversion in between. It
                // must equal the input for each unit that is no surrogate and differ from it for a
                // lone one.
                EXPECT_EQ(held->text == units, !c.surrogate) << length << " " << at << " " << int(c.unit);
            }
        }
    }
}

// ASCII texts are converted several characters at a time: a character
// beyond ASCII is found wherever it stands, in a step or in the rest.
TEST(HostFeature, ACharacterBeyondAsciiIsFoundAnywhereInAText)
{
    HostFeature f;
    HostString out;
    // The lengths fall just below, on and just above 8 and 16, with 24 and 70 for several steps in
    // a row, so the odd character lands in each position of a step and of the rest.
    for (const std::size_t length : {1, 7, 8, 9, 15, 16, 17, 24, 70}) {
        for (std::size_t at = 0; at < length; ++at) {
            // The euro sign: 0x80 in windows-1252 (the system encoding), U+20AC.
            std::string latin(length, 'a');
            latin[at] = '\x80';
            // One byte of system text becomes three of UTF-8, so the output is two bytes longer
            // than the input. For length 8 and position 7 it is seven letters, then E2 82 AC, then
            // no tail: ten bytes.
            std::string utf8 = std::string(at, 'a') + "\xE2\x82\xAC" + std::string(length - at - 1, 'a');
            f.setAttribute("latin", latin.c_str());
            ASSERT_EQ(f.getAttributeEncoded("latin", "utf-8", out), 1);
            EXPECT_EQ(out.str(), utf8) << length << " " << at;
            // The same pair of texts is run the other way, from UTF-8 in to system encoding out,
            // since that conversion has its own search for bytes beyond ASCII.
            ASSERT_EQ(f.setAttributeEncoded("utf8", utf8.data(), uint32_t(utf8.size()), "utf-8"), 0);
            ASSERT_EQ(f.getAttribute("utf8", out), 1);
            EXPECT_EQ(out.str(), latin) << length << " " << at;
        }
    }
}

TEST(HostFeature, BooleansAndNulls)
{
    HostFeature f;
    // The 9 in the last two cases is the value v starts with: a text that is no boolean gives 0
    // and must leave v alone. The accepted words are tried in lower, upper and mixed case.
    struct Case {
        const char* text;
        int32_t present;
        int32_t value;
    } cases[] = {{"true", 1, 1}, {"YES", 1, 1}, {"t", 1, 1},     {"1", 1, 1}, {"False", 1, 0},
                 {"n", 1, 0},    {"0", 1, 0},   {"maybe", 0, 9}, {"", 0, 9}};
    for (const Case& c : cases) {
        f.setAttribute("flag", c.text);
        int32_t v = 9;
        EXPECT_EQ(f.getAttributeBool("flag", v), c.present) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    f.setAttributeBool("b", true);
    HostString t;
    f.getAttribute("b", t);
    EXPECT_EQ(t.str(), "true");

    // A null attribute exists and reads as an empty text with result 1, yet it has no number to
    // give. An attribute set to an empty text is not null, and neither is a missing one.
    f.setAttributeNull("n", kORXAttrInt32);
    f.setAttribute("empty", "");
    EXPECT_EQ(f.isAttributeNull("n"), 1);
    EXPECT_EQ(f.isAttributeNull("empty"), 0);
    EXPECT_EQ(f.isAttributeNull("missing"), 0);
    int32_t i = 5;
    EXPECT_EQ(f.getAttributeInt("n", i), 0);
    EXPECT_EQ(f.getAttribute("n", t), 1);
    EXPECT_EQ(t.str(), "");
}

TEST(HostFeature, NamesKeepFirstSetOrderAndListsUseIndexedNames)
{
    HostFeature f;
    f.setAttribute("b", "1");
    f.setAttribute("a", "2");
    // Setting "b" again changes its value but not its place, so it is still listed ahead of "a".
    f.setAttribute("b", "3");
    HostStringArray list{"x", "y"};
    f.setListAttribute("orx_geometry", list);
    // The empty braces mark where the index goes, giving geodb_text{0}.geodb_text_string and so
    // on. A name without braces, like the one above, gets the index at its end.
    f.setListAttribute("geodb_text{}.geodb_text_string", HostStringArray{"one", "two", "three"});
    HostStringArray names;
    f.getAttributeNames(names);
    EXPECT_EQ(names.toVector(),
              (Words{"b", "a", "orx_geometry{0}", "orx_geometry{1}", "geodb_text{0}.geodb_text_string",
                     "geodb_text{1}.geodb_text_string", "geodb_text{2}.geodb_text_string"}));

    HostStringArray got;
    EXPECT_EQ(f.getListAttribute("geodb_text{}.geodb_text_string", got), 1);
    EXPECT_EQ(got.toVector(), (Words{"one", "two", "three"}));
    got.clear();
    // This name shares its prefix with entries that exist, so a match on the part before the
    // braces alone would wrongly succeed.
    EXPECT_EQ(f.getListAttribute("geodb_text{}.geodb_text_x_coord", got), 0);

    // Setting a shorter list removes the old entries.
    f.setListAttribute("orx_geometry", HostStringArray{"z"});
    got.clear();
    f.getListAttribute("orx_geometry", got);
    EXPECT_EQ(got.toVector(), Words{"z"});

    f.removeAttribute("a");
    EXPECT_EQ(f.attributeExists("a"), 0);
    // What is left is "b", one orx_geometry entry and three geodb_text entries: 1 + 1 + 3 = 5.
    EXPECT_EQ(f.getAttributeCount(), 5u);
}

// Features of many attributes find them by an index, features of few by
// looking at each; either way a name keeps its place and its last value.
TEST(HostFeature, ManyAttributesAreFoundAsFewAre)
{
    HostFeature f;
    const auto name = [](int i) { return "a" + std::to_string(i); };
    for (int i = 0; i < 40; ++i)
        f.setAttributeInt(name(i).c_str(), i);
    // This overwrites a late entry while the feature is large; the removals that follow then shift
    // the places of the entries after them, and the name must still lead to -35.
    f.setAttributeInt(name(35).c_str(), -35);
    for (int i = 0; i < 40; i += 2)
        f.removeAttribute(name(i).c_str());
    f.setAttributeInt(name(2).c_str(), 2);  // back, at the end
    f.setAttributeInt(name(39).c_str(), -39);
    // Of the 40 names the 20 even ones were removed and a2 was put back, which leaves 21.
    ASSERT_EQ(f.getAttributeCount(), 21u);
    for (int i = 0; i < 40; ++i) {
        int32_t value = 0;
        const bool kept = i % 2 == 1 || i == 2;
        ASSERT_EQ(f.getAttributeInt(name(i).c_str(), value), kept ? 1 : 0) << i;
        if (kept)
            EXPECT_EQ(value, i == 35 || i == 39 ? -i : i) << i;
    }
    // A name that was removed and set again counts as new and goes to the end. Overwriting a39
    // afterwards does not move it behind a2, and a1 leads because a0 is gone.
    EXPECT_EQ(f.attributes().back().name, "a2");
    EXPECT_EQ(f.attributes().front().name, "a1");
}

// Names are compared by their length and their first and last bytes
// first: names alike in those must still be told apart by the rest, with
// few attributes and with many, and again after a reset refills the
// feature's places in another order.
TEST(HostFeature, NamesAlikeInLengthAndEndsAreToldApart)
{
    // Several groups agree in length, first byte and last byte: the two names with 1 and 2 in the
    // middle are both 17 long and differ only in the ninth byte. The empty name is a valid one and
    // has no first or last byte to compare.
    const Words alike = {"",
                         "a",
                         "ab",
                         "abc",
                         "abd",
                         "abcd",
                         "abce",
                         "abcdefg",
                         "abcdefgh",
                         "abcdefghi",
                         "abcdefghijklmnop",
                         "abcdefghXjklmnop",
                         "abcdefgh1ijklmnop",
                         "abcdefgh2ijklmnop",
                         "geodb_text{0}.geodb_text_x_coord",
                         "geodb_text{1}.geodb_text_x_coord"};
    // None of these is ever set; each resembles a name that is, so a comparison that stops early
    // would report it as present.
    const Words absent = {"b", "abe", "abcf", "abcdefgh3ijklmnop", "geodb_text{2}.geodb_text_x_coord"};
    // Without fillers the feature holds 16 attributes, with them 56, so the same names are looked
    // up in a small feature and in a larger one.
    for (const int fillers : {0, 40}) {
        HostFeature f;
        const auto fill = [&](bool reversed, int offset) {
            for (int i = 0; i < fillers; ++i)
                f.setAttributeInt(("filler" + std::to_string(i)).c_str(), i);
            for (std::size_t k = 0; k < alike.size(); ++k) {
                const std::size_t i = reversed ? alike.size() - 1 - k : k;
                f.setAttributeInt(alike[i].c_str(), static_cast<int32_t>(i) + offset);
            }
        };
        const auto check = [&](int offset) {
            ASSERT_EQ(f.getAttributeCount(), alike.size() + fillers);
            for (std::size_t i = 0; i < alike.size(); ++i) {
                int32_t value = -1;
                EXPECT_EQ(f.getAttributeInt(alike[i].c_str(), value), 1)
                    << fillers << " '" << alike[i] << "'";
                EXPECT_EQ(value, static_cast<int32_t>(i) + offset) << fillers << " '" << alike[i] << "'";
            }
            for (const std::string& name : absent)
                EXPECT_EQ(f.attributeExists(name.c_str()), 0) << fillers << " '" << name << "'";
        };
        fill(false, 0);
        check(0);
        f.reset();
        // The offset of 100 tells the two rounds apart: "abc" has index 3 and reads 3 before the
        // reset and 103 after it, so a value left from the first round would show.
        fill(true, 100);
        check(100);
        // Filling backwards sets the first name of the list, the empty one, last.
        EXPECT_EQ(f.attributes().back().name, alike.front());
        // Removing one of two names that differ in a single middle byte must not take the other
        // with it.
        f.removeAttribute("abcdefgh1ijklmnop");
        EXPECT_EQ(f.attributeExists("abcdefgh1ijklmnop"), 0);
        EXPECT_EQ(f.attributeExists("abcdefgh2ijklmnop"), 1);
    }
}

// The type and coordinate system are kept for the next row, but a reset
// still empties them.
TEST(HostFeature, TypeAndCoordinateSystemGivenAgainAfterAReset)
{
    HostFeature f;
    f.setFeatureType("Points");
    f.setCoordSys("EPSG:4326");
    f.reset();
    EXPECT_STREQ(f.getFeatureType(), "");
    EXPECT_STREQ(f.getCoordSys(), "");
    // Giving the same type as before the reset is the delicate case: if the text is kept for
    // reuse, an equal text must still count as newly set. The coordinate system was not given
    // again and stays empty.
    f.setFeatureType("Points");
    EXPECT_STREQ(f.getFeatureType(), "Points");
    EXPECT_STREQ(f.getCoordSys(), "");
    f.setFeatureType("Lines");
    f.setCoordSys("");
    EXPECT_STREQ(f.getFeatureType(), "Lines");
    EXPECT_STREQ(f.getCoordSys(), "");
}

TEST(HostFeature, NormalizeNameCase)
{
    HostFeature f;
    f.setAttribute("Name", "1");
    f.setAttribute("ROAD{0}.Kind", "2");
    // The pattern matches every name. Letters become lower case while indexes and braces stay, and
    // the old spelling is no longer found, so lookups do distinguish case.
    f.normalizeAttributeNameCase(1, ".*", 2);
    EXPECT_EQ(f.attributeExists("name"), 1);
    EXPECT_EQ(f.attributeExists("road{0}.kind"), 1);
    EXPECT_EQ(f.attributeExists("Name"), 0);
}

TEST(HostFeature, CloneSwapAndReset)
{
    HostFeature a, b;
    a.setFeatureType("roads");
    a.setCoordSys("LL84");
    a.setAttributeInt("lanes", 2);
    a.setGeometryType(kORXFeatureLine);
    a.addCoordinate(0, 0, 0);
    a.addCoordinate(1, 1, 0);
    // A clone carries the type, coordinate system, coordinates and attributes, unlike
    // copyAttributesTo below, which leaves the target's type alone.
    a.cloneInto(b);
    EXPECT_STREQ(b.getFeatureType(), "roads");
    EXPECT_STREQ(b.getCoordSys(), "LL84");
    EXPECT_EQ(b.numCoords(), 2u);
    int32_t lanes = 0;
    EXPECT_EQ(b.getAttributeInt("lanes", lanes), 1);

    HostFeature c;
    c.setFeatureType("other");
    c.setAttribute("z", "1");
    c.copyAttributesTo(a);  // attributes only
    EXPECT_STREQ(a.getFeatureType(), "roads");
    EXPECT_EQ(a.attributeExists("z"), 1);

    // By now a has two coordinates and c has none, so the counts show that the geometry changes
    // hands along with the type.
    a.swapContents(c);
    EXPECT_STREQ(a.getFeatureType(), "other");
    EXPECT_EQ(a.numCoords(), 0u);
    EXPECT_STREQ(c.getFeatureType(), "roads");
    EXPECT_EQ(c.numCoords(), 2u);

    c.reset();
    EXPECT_STREQ(c.getFeatureType(), "");
    EXPECT_EQ(c.getAttributeCount(), 0u);
    EXPECT_EQ(c.numCoords(), 0u);
}

// A feature used again for each row keeps its attribute storage: nothing
// of the attributes before the reset may show in the ones set after it.
TEST(HostFeature, AttributesSetAfterAResetKeepNothingOfTheOnesBefore)
{
    HostFeature f;
    const std::string blob("\0\1\2", 3);
    // Each name first holds a different kind of value, namely long text, bytes, null, encoded text
    // and integer. After the reset four of them return in another order and with another kind, so
    // storage reused by place or by name would betray its old contents.
    f.setAttribute("a", "a text longer than the short-text storage");
    f.setAttributeEncoded("b", blob.data(), 3, "orx-binary");
    f.setAttributeNull("c", kORXAttrInt32);
    f.setAttributeEncoded("d", "caf\xE9", 4, "windows-1252");
    f.setAttributeInt("e", 7);
    f.reset();

    f.setAttributeReal("b", 2.5);
    f.setAttributeInt("a", 5);
    f.setAttribute("d", "plain");
    f.setAttribute("c", "");
    ASSERT_EQ(f.getAttributeCount(), 4u);
    EXPECT_EQ(f.attributeExists("e"), 0);
    const Words order = {"b", "a", "d", "c"};
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(f.attributes()[i].name, order[i]);
    HostString out;
    EXPECT_EQ(f.getAttributeEncoded("b", "orx-binary", out), 1);
    // A number asked for as binary gives its text form; the three bytes "b" held before the reset
    // must not appear.
    EXPECT_EQ(out.str(), "2.5");
    EXPECT_EQ(f.getAttribute("a", out), 1);
    EXPECT_EQ(out.str(), "5");
    EXPECT_EQ(f.attributes()[2].value.type, kORXAttrString);
    EXPECT_EQ(f.attributes()[2].value.encoding, "");
    EXPECT_EQ(f.isAttributeNull("c"), 0);

    // A removed attribute's place is used again, behind the others.
    f.removeAttribute("a");
    f.setAttributeInt16("f", 3);
    ASSERT_EQ(f.getAttributeCount(), 4u);
    // Removing "a" from b, a, d, c closes the gap, so "d" moves up to index 1 and the new "f"
    // comes last.
    EXPECT_EQ(f.attributes()[1].name, "d");
    EXPECT_EQ(f.attributes()[3].name, "f");
    EXPECT_EQ(f.attributeExists("a"), 0);
    int16_t small = 0;
    EXPECT_EQ(f.getAttributeInt16("f", small), 1);
    EXPECT_EQ(small, 3);
}

// One feature used again for row after row, each row setting its names:
// the same ones in the same order, fewer, others, another order, more
// than the index first has room for, one removed on the way.  Each row
// has exactly its own names, in its order, with its values.
TEST(HostFeature, ARowOfOtherNamesOrOrderFindsOnlyItsOwn)
{
    Words many;
    for (int i = 0; i < 40; ++i)
        many.push_back("attribute number " + std::to_string(i));
    Words manyReversed(many.rbegin(), many.rend());
    struct Row {
        const char* name;
        Words names;
        const char* removed;  // after the names are set; null for none
    } rows[] = {
        {"first", {"id", "name", "a rather long attribute name", "z"}, nullptr},
        {"same again", {"id", "name", "a rather long attribute name", "z"}, nullptr},
        {"fewer", {"id", "name"}, nullptr},
        {"same after fewer", {"id", "name", "a rather long attribute name", "z"}, nullptr},
        {"another order", {"z", "id", "a rather long attribute name", "name"}, nullptr},
        {"a new name among them", {"z", "id", "new", "name"}, nullptr},
        {"one removed", {"z", "id", "new", "name"}, "id"},
        {"many", many, nullptr},
        {"many reversed", manyReversed, "attribute number 7"},
        {"few after many", {"attribute number 3", "id"}, nullptr},
    };
    HostFeature f;
    // Names from all rows are gathered so that each row is also asked for names it never set,
    // including those of the rows before it.
    Words everyName;
    for (const Row& r : rows)
        everyName.insert(everyName.end(), r.names.begin(), r.names.end());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        f.reset();
        // The value records the position within the row, so a stale entry is noticed even when the
        // name is right: "z" is 103 in the first row and 100 in the row with another order.
        for (std::size_t i = 0; i < r.names.size(); ++i)
            f.setAttributeInt(r.names[i].c_str(), static_cast<int32_t>(100 + i));
        Words expected = r.names;
        if (r.removed) {
            f.removeAttribute(r.removed);
            std::erase(expected, std::string(r.removed));
        }
        ASSERT_EQ(f.getAttributeCount(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(f.attributes()[i].name, expected[i]);
        for (const std::string& name : everyName) {
            // The position is looked up in the full list and not in the shortened one, because the
            // values were given before the removal. In the row that removes "id", the name "new"
            // keeps 102 although it ends up at index 1.
            const auto at = std::find(r.names.begin(), r.names.end(), name);
            const bool held = std::find(expected.begin(), expected.end(), name) != expected.end();
            int32_t value = -1;
            ASSERT_EQ(f.getAttributeInt(name.c_str(), value), held ? 1 : 0) << name;
            EXPECT_EQ(f.attributeExists(name.c_str()), held ? 1 : 0) << name;
            if (held) {
                EXPECT_EQ(value, 100 + (at - r.names.begin())) << name;
            }
        }
    }
}

TEST(HostFeature, DimensionAndOffset)
{
    HostFeature f;
    f.addCoordinate(1, 2, 99);  // 2D: z is not kept
    double x, y, z;
    ASSERT_EQ(f.getCoordinate3D(0, x, y, z), 0);
    EXPECT_TRUE(std::isnan(z));
    // Changing to three dimensions must turn the missing height into 0: adding 10 to the NaN read
    // above would give NaN, not the 10 expected below.
    f.setDimension(3);
    f.offset(0, 0, 10);
    f.getCoordinate3D(0, x, y, z);
    EXPECT_EQ(z, 10.0);
    // The feature has a single vertex, so index 1 is already past the end. This getter reports
    // that with 1, while the one for a lone ordinate has no status to return and gives NaN.
    EXPECT_EQ(f.getCoordinate3D(1, x, y, z), 1);
    EXPECT_TRUE(std::isnan(f.getXCoordinate(5)));
    double bx0, bx1, by0, by1;
    // One vertex is enough for a box, which then has no extent; with no vertices there is no box
    // and the result is nonzero.
    EXPECT_EQ(f.getBoundingBox(bx0, bx1, by0, by1), 0);
    EXPECT_EQ(bx0, 1);
    EXPECT_EQ(by1, 2);
    HostFeature empty;
    EXPECT_NE(empty.getBoundingBox(bx0, bx1, by0, by1), 0);
}

TEST(HostFeature, AllCoordinatesFillOnlyTheArraysAskedFor)
{
    HostFeature f;
    f.setDimension(3);
    for (int i = 0; i < 5; ++i)
        f.addCoordinate(i, 10 + i, 20 + i);
    const std::vector<double> xs{0, 1, 2, 3, 4}, ys{10, 11, 12, 13, 14}, zs{20, 21, 22, 23, 24};
    // Each combination of arrays; an array not asked for is left as it was.
    for (int mask = 0; mask < 8; ++mask) {
        SCOPED_TRACE(mask);
        std::vector<double> x(5, -1), y(5, -1), z(5, -1);
        // Bits 1, 2 and 4 of the mask ask for x, y and z: mask 5 passes null for y and fills the
        // other two. The arrays start at -1, which is not among the coordinates, so a stray write
        // shows.
        f.getAllCoordinates(mask & 1 ? x.data() : nullptr, mask & 2 ? y.data() : nullptr,
                            mask & 4 ? z.data() : nullptr);
        const std::vector<double> untouched(5, -1);
        EXPECT_EQ(x, mask & 1 ? xs : untouched);
        EXPECT_EQ(y, mask & 2 ? ys : untouched);
        EXPECT_EQ(z, mask & 4 ? zs : untouched);
    }
}

TEST(HostFeature, GenerateArcRunsCounterClockwise)
{
    HostFeature f;
    // The centre is (10, 20), the half axes are 2 and 1, and the sweep goes from 0 to 90 degrees.
    // It therefore starts at (10 + 2, 20) and ends at (10, 20 + 1).
    f.generateArc(10, 20, 2, 1, 0, 0, 90, 0);
    ASSERT_GE(f.numCoords(), 3u);
    EXPECT_NEAR(f.getXCoordinate(0), 12, 1e-12);
    EXPECT_NEAR(f.getYCoordinate(0), 20, 1e-12);
    EXPECT_NEAR(f.getXCoordinate(f.numCoords() - 1), 10, 1e-12);
    EXPECT_NEAR(f.getYCoordinate(f.numCoords() - 1), 21, 1e-12);
    // Over this quarter turn x can only fall from 12 to 10; the small allowance is for rounding.
    for (uint32_t i = 1; i < f.numCoords(); ++i)
        EXPECT_LE(f.getXCoordinate(i), f.getXCoordinate(i - 1) + 1e-12);
}

// Adds the four corners counter-clockwise without repeating the first one, so a ring counts 4
// vertices in the tests below. Corners are appended, so the feature should have no coordinates
// yet.
void addSquare(HostFeature& f, double x0, double y0, double size)
{
    f.setGeometryType(kORXFeatureArea);
    f.addCoordinate(x0, y0, 0);
    f.addCoordinate(x0 + size, y0, 0);
    f.addCoordinate(x0 + size, y0 + size, 0);
    f.addCoordinate(x0, y0 + size, 0);
}

TEST(HostFeature, DonutsGroupHolesIntoTheirOuterRings)
{
    HostFeatureVector rings;
    // The hole is put in ahead of the ring around it so that the grouping has to come from
    // position: the square from 1 to 2 lies inside the one from 0 to 10, and the third, starting
    // at x = 20, lies outside both.
    auto* hole = new HostFeature;
    addSquare(*hole, 1, 1, 1);
    auto* outer = new HostFeature;
    addSquare(*outer, 0, 0, 10);
    auto* apart = new HostFeature;
    addSquare(*apart, 20, 0, 2);
    rings.append(hole);
    rings.append(outer);
    rings.append(apart);

    HostFeature target;
    ASSERT_EQ(target.buildDonutsFromFeatures(rings, 0), 0);
    EXPECT_EQ(target.getGeometryType(), uint32_t(kORXFeatureAggregate));
    IORXCoordinateList* list = target.getCoordinateList(1, 0);
    ASSERT_TRUE(list->hasCoordinates());
    EXPECT_EQ(list->partGeometryType(), uint32_t(kORXFeatureDonut));
    // Four vertices of the outer ring and four of the hole form one part; the square standing
    // apart stays a plain area.
    EXPECT_EQ(list->count(), 8u);
    IORXCoordinateList* ringList = list->takePartList(0, 1);
    ASSERT_TRUE(ringList->hasCoordinates());
    // The second corner tells the rings apart: it is at x = 10 for the outer ring and would be at
    // x = 2 for the hole.
    EXPECT_EQ(ringList->getX(1), 10.0);  // the outer ring first
    ringList->nextPart();
    EXPECT_EQ(ringList->getX(0), 1.0);
    ringList->nextPart();
    EXPECT_FALSE(ringList->hasCoordinates());
    // The ring list goes back to the list it was taken from, before that list moves on and is
    // itself released to the feature.
    list->releasePartList(ringList);
    list->nextPart();
    EXPECT_EQ(list->partGeometryType(), uint32_t(kORXFeatureArea));
    list->nextPart();
    EXPECT_FALSE(list->hasCoordinates());
    target.releaseCoordinateList(list);

    HostFeatureVector tooSmall;
    auto* line = new HostFeature;
    line->addCoordinate(0, 0, 0);
    tooSmall.append(line);
    EXPECT_NE(target.buildDonutsFromFeatures(tooSmall, 0), 0);
}

TEST(HostFeature, AggregatesKeepPartsAndTheirTypes)
{
    HostFeatureVector parts;
    auto* point = new HostFeature;
    point->setGeometryType(kORXFeaturePoint);
    point->addCoordinate(5, 5, 0);
    auto* area = new HostFeature;
    addSquare(*area, 0, 0, 1);
    parts.append(point);
    parts.append(area);
    HostFeature target;
    ASSERT_EQ(target.buildAggregateFromFeatures(parts), 0);
    EXPECT_EQ(target.getGeometryType(), uint32_t(kORXFeatureAggregate));
    EXPECT_EQ(target.numCoords(), 5u);

    // With 0 as first argument the list runs over all 1 + 4 coordinates at once; with 1, as below,
    // it stops at each part and reports that part's own type.
    IORXCoordinateList* all = target.getCoordinateList(0, 0);
    EXPECT_EQ(all->count(), 5u);
    target.releaseCoordinateList(all);

    std::vector<uint32_t> types;
    IORXCoordinateList* each = target.getCoordinateList(1, 0);
    for (; each->hasCoordinates(); each->nextPart())
        types.push_back(each->partGeometryType());
    target.releaseCoordinateList(each);
    EXPECT_EQ(types, (std::vector<uint32_t>{kORXFeaturePoint, kORXFeatureArea}));

    HostFeatureVector none;
    EXPECT_NE(target.buildAggregateFromFeatures(none), 0);
}

TEST(HostFeature, AreaFlagRefusesTooFewVertices)
{
    HostFeature f;
    f.setGeometryType(kORXFeatureArea);
    f.addCoordinate(0, 0, 0);
    f.addCoordinate(1, 0, 0);
    // Two vertices enclose nothing and are refused with a nonzero result; the third makes the same
    // feature acceptable.
    EXPECT_NE(f.queryAreaFlag(0), 0);
    f.addCoordinate(1, 1, 0);
    EXPECT_EQ(f.queryAreaFlag(0), 0);
}

TEST(HostFeature, EvaluatesWhereClauseExpressions)
{
    HostFeature f;
    f.setFeatureType("roads");
    f.setAttribute("id", "17");
    HostString clause("ID = @Value(id) AND T = '@FeatureType()'");
    // The clause contains quotes and parentheses of its own, so it is encoded before it becomes an
    // argument of the expression. The answer is encoded too and has to be decoded before it is
    // compared.
    clause.toEncoding27();
    const std::string expr = "@EvaluateExpression(STRING_ENCODED," + clause.str() +
                             ",CommonWriterParams::BasicWhereClauseFetcher)";
    HostString answer;
    ASSERT_EQ(f.evaluateExpression(expr.c_str(), answer), 0u);
    answer.fromEncoding27();
    EXPECT_EQ(answer.str(), "ID = 17 AND T = 'roads'");
    // A value outside the system code page keeps its characters.
    const std::string greek = "\xCE\xA9\xE2\x82\xAC";
    f.setAttributeEncoded("name", greek.data(), static_cast<uint32_t>(greek.size()), "utf-8");
    HostString named("N = '@Value(name)'");
    named.toEncoding27();
    ASSERT_EQ(
        f.evaluateExpression(("@EvaluateExpression(STRING_ENCODED," + named.str() + ",ctx)").c_str(), answer),
        0u);
    EXPECT_EQ(unescapeText(answer.str(), 0), "N = '" + greek + "'");
    // An unknown function and a call that lacks its arguments both have to be reported as errors.
    EXPECT_NE(f.evaluateExpression("@EvaluateExpression(STRING,@Nope(x),ctx)", answer), 0u);
    EXPECT_NE(f.evaluateExpression("@EvaluateExpression(STRING_ENCODED)", answer), 0u);
}

}  // namespace
}  // namespace orxhost
