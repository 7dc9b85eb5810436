// The host's coordinate-system service: authority names to Esri text and
// back, and texts no authority defines kept under names of its own.
#include "orx/host/coordsys.h"

#include "orx/host/hostlogfile.h"
#include "orx/host/hostmessages.h"
#include "orx/host/hoststring.h"
#include "orx/host/hosttest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using orxhost::HostCoordSysManager;
using orxhost::HostString;

// The string passed to the service works both ways: it goes in holding the flavour's name and
// comes out holding the text. When the service refuses, it still holds the flavour's name, so that
// is what this returns, and the refusal test compares against it.
std::string esriText(HostCoordSysManager& service, const char* name, uint32_t& status)
{
    HostString text(HostCoordSysManager::kEsriFlavour);
    status = service.coordSysToFlavourText(name, text);
    return text.str();
}

// The same exchange in the other direction: the flavour goes in through `name` and the coordinate
// system's name replaces it, or the flavour stays there on a refusal.
std::string nameOf(HostCoordSysManager& service, const std::string& text, uint32_t& status)
{
    HostString name(HostCoordSysManager::kEsriFlavour);
    status = service.flavourTextToCoordSys(text.c_str(), name);
    return name.str();
}

TEST(HostCoordSys, AuthorityNamesRoundTripThroughEsriText)
{
    // `prefix` must stand at the very start of the text, while `fragment` may stand anywhere in
    // it.
    struct Case {
        const char* name;
        const char* prefix;
        const char* fragment;
    } cases[] = {
        {"EPSG:4326", "GEOGCS[\"GCS_WGS_1984\"", "UNIT[\"Degree\",0.0174532925199433]"},
        {"EPSG:32633", "PROJCS[\"WGS_1984_UTM_Zone_33N\"", "PARAMETER[\"Central_Meridian\",15.0]"},
        {"EPSG:2263", "PROJCS[", "UNIT[\"US survey foot\",0.304800609601219]"},
        {"EPSG:3857", "PROJCS[\"WGS_1984_Web_Mercator_Auxiliary_Sphere\"", "Mercator_Auxiliary_Sphere"},
        {"EPSG:5703", "VERTCS[", "NAVD_1988"},
    };
    HostCoordSysManager service;
    for (const Case& c : cases) {
        uint32_t status = 1;
        const std::string text = esriText(service, c.name, status);
        ASSERT_EQ(status, 0u) << c.name;
        // `rfind` with position 0 can match only at the start, so this is a test for a prefix.
        EXPECT_EQ(text.rfind(c.prefix, 0), 0u) << text;
        EXPECT_NE(text.find(c.fragment), std::string::npos) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos);
        EXPECT_EQ(nameOf(service, text, status), c.name);
        EXPECT_EQ(status, 0u);
        // Asked again, the text is named as it was the first time.
        EXPECT_EQ(nameOf(service, text, status), c.name);
        EXPECT_EQ(status, 0u);
    }
    // Texts that resolve to an authority's name take no entry of their own, even though each was
    // looked up twice.
    EXPECT_EQ(service.registeredCount(), 0u);
}

TEST(HostCoordSys, RefusalsLeaveTheTextAsItWasAndAreReported)
{
    orxhost::HostLogFile log;
    HostCoordSysManager service(&log);
    // An unknown code, plain words, an empty name, a missing authority, a missing code and a
    // projection string: each has to be refused in the same way.
    for (const char* name : {"EPSG:999999", "no such system", "", ":4326", "EPSG:", "+proj=longlat"}) {
        // Cleared on each pass, so that a message found below belongs to this name and not to an
        // earlier one.
        log.clear();
        uint32_t status = 0;
        EXPECT_EQ(esriText(service, name, status), HostCoordSysManager::kEsriFlavour) << name;
        EXPECT_NE(status, 0u) << name;
        EXPECT_TRUE(orxhost::test::logged(log, orxhost::kMsgCoordSysUnknown, kORXWarning, {name, "ESRI"}))
            << orxhost::test::describe(log);
    }
    // An empty text, one that is no coordinate system at all, and one whose bracket is never
    // closed.
    for (const char* text : {"", "not a text", "PROJCS[\"broken\""}) {
        log.clear();
        uint32_t status = 0;
        EXPECT_EQ(nameOf(service, text, status), HostCoordSysManager::kEsriFlavour) << text;
        EXPECT_NE(status, 0u) << text;
        EXPECT_TRUE(orxhost::test::logged(log, orxhost::kMsgCoordSysTextUnknown, kORXWarning, {"ESRI", text}))
            << orxhost::test::describe(log);
    }
    // The count at the end of the test must cover only the calls with a wrong flavour, so the
    // refusals logged above are dropped first.
    log.clear();
    // Only the Esri flavour is known.
    HostString other("WKT2");
    EXPECT_NE(service.coordSysToFlavourText("EPSG:4326", other), 0u);
    EXPECT_EQ(other.str(), "WKT2");
    EXPECT_NE(service.coordSysToFlavourText(nullptr, other), 0u);
    HostString name("WKT2");
    EXPECT_NE(service.flavourTextToCoordSys("GEOGCS[\"x\"]", name), 0u);
    EXPECT_EQ(service.registeredCount(), 0u);
    // A call of another flavour is the caller's mistake, not a refusal.
    EXPECT_EQ(log.records().size(), 0u);
}

TEST(HostCoordSys, TextsOfNoAuthorityAreKeptUnderNamesOfTheirOwn)
{
    HostCoordSysManager service;
    uint32_t status = 1;
    std::string utm = esriText(service, "EPSG:32633", status);
    // Another false easting: no authority defines this one.
    const std::string custom = [&] {
        // The edit depends on the exact spelling of the parameter in the service's text. If `from`
        // were not found, `replace` would throw `std::out_of_range` and the test would fail here
        // rather than go on with an unchanged text.
        std::string text = utm;
        const std::string from = "PARAMETER[\"False_Easting\",500000.0]";
        text.replace(text.find(from), from.size(), "PARAMETER[\"False_Easting\",123456.0]");
        return text;
    }();
    const std::string local = "LOCAL_CS[\"Site grid\",LOCAL_DATUM[\"Site\",0],UNIT[\"Meter\",1.0],"
                              "AXIS[\"X\",EAST],AXIS[\"Y\",NORTH]]";

    // The name is `WKT:` followed by the first quoted name in the text. That name alone does not
    // tell this text from the real zone 33N, which differs only in its false easting.
    const std::string customName = nameOf(service, custom, status);
    ASSERT_EQ(status, 0u);
    EXPECT_EQ(customName, "WKT:WGS_1984_UTM_Zone_33N");
    const std::string localName = nameOf(service, local, status);
    ASSERT_EQ(status, 0u);
    EXPECT_EQ(localName, "WKT:Site grid");

    // The same text again gives the same name; another text of the same
    // name a name of its own.
    EXPECT_EQ(nameOf(service, custom, status), customName);
    std::string custom2 = custom;
    // Both numbers are eight characters long, so only the value changes and the name in the text
    // stays the same.
    custom2.replace(custom2.find("123456.0"), 8, "654321.0");
    EXPECT_EQ(nameOf(service, custom2, status), "WKT:WGS_1984_UTM_Zone_33N_2");
    // The three are `custom`, `local` and `custom2`; asking for `custom` a second time added
    // nothing.
    EXPECT_EQ(service.registeredCount(), 3u);

    // Registered names give their texts back unchanged.
    EXPECT_EQ(esriText(service, customName.c_str(), status), custom);
    EXPECT_EQ(esriText(service, localName.c_str(), status), local);
    EXPECT_EQ(esriText(service, "WKT:WGS_1984_UTM_Zone_33N_2", status), custom2);
    // `status` is that of the last lookup only. The two before it are covered by their texts,
    // since a refusal would have returned the flavour's name instead.
    EXPECT_EQ(status, 0u);
}

}  // namespace
