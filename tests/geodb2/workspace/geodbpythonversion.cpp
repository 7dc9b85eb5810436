// The Python version records made when the library loads, and the host's
// flavour names they take.
#include "workspace/geodbpythonversion.h"

#include <gtest/gtest.h>

namespace {

// Turns the host's string into a plain one for comparing. The conversion may lose characters,
// which does not matter for the ASCII texts used here.
std::string text(const wyn::ex::UString& s)
{
    return s.getLossyConversion(wyn::ex::Encoding::System);
}

TEST(PythonVersions, TheRecordsOfTheLibraryAndTheirFlavours)
{
    // The rows are compared by position, so their order is part of what is tested. The 0.0 record
    // comes first and stands for the installed version.
    struct Expected {
        uint32_t major, minor;
        const char* dotted;
        const char* key;
        const char* flavour;
    } expected[] = {
        {0, 0, "0.0", "00", "Python (the installed version)"},
        {2, 7, "2.7", "27", "Python 2.7"},
        {3, 6, "3.6", "36", "Python 3.6"},
        {3, 7, "3.7", "37", "Python 3.7"},
        {3, 8, "3.8", "38", "Python 3.8"},
    };
    const std::vector<PythonVersion>& versions = pythonVersions();
    // Must stop the test on a difference, because the loop indexes the expected rows by the number
    // of actual records.
    ASSERT_EQ(versions.size(), std::size(expected));
    for (size_t i = 0; i < versions.size(); ++i) {
        const PythonVersion& v = versions[i];
        SCOPED_TRACE(expected[i].dotted);
        EXPECT_EQ(v.major, expected[i].major);
        EXPECT_EQ(v.minor, expected[i].minor);
        EXPECT_EQ(v.dottedText, expected[i].dotted);
        EXPECT_EQ(v.compactText, expected[i].key);
        EXPECT_EQ(text(v.key), expected[i].key);
        // These records are made without a name, so the key falls back to the compact text: major
        // 3 and minor 6 give "36".
        EXPECT_TRUE(v.name.empty());
        EXPECT_EQ(text(v.flavourName), expected[i].flavour);
        EXPECT_EQ(v.flag, 1u);
    }
}

TEST(PythonVersions, ANamedRecordIsLookedUpByItsName)
{
    struct Case {
        uint32_t major, minor;
        const char* name;
        const char* flavour;  // empty: the host knows none
    } cases[] = {
        {2, 7, "ArcGISDesktop", "Esri ArcGIS Python 2.7"},
        {3, 6, "ArcGISPro21", "Esri ArcGIS Python 3.6+"},
        {3, 7, "ArcGISPro27", "Esri ArcGIS Python 3.7"},
        {3, 4, "34", "Python 3.4"},
        {3, 9, nullptr, ""},
        {3, 7, "arcgispro27", ""},  // keys compare exactly
    };
    for (const Case& c : cases) {
        const PythonVersion version(c.major, c.minor, c.name);
        SCOPED_TRACE(text(version.key));
        // A given name becomes the key unchanged; without one 3.9 gets "39", for which the host
        // has no flavour, and the flavour name stays empty.
        EXPECT_EQ(text(version.key), c.name ? c.name : version.compactText);
        EXPECT_EQ(text(version.flavourName), c.flavour);
    }
}

}  // namespace
