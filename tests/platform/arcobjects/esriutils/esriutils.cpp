// The release record and the installed-product settings.
#include "arcobjects/esriutils/esriutils.h"

#include "wyn/exceptions.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using wyn::ex::UString;

// The tests cover release numbers as values (their text, order and parsing), the product and
// release reported as installed, and the tables that match Server releases with Pro releases. The
// installed product is state of the whole process, taken from an explicit setting, then from
// environment variables, then from defaults. The fixture therefore clears the setting and the
// variables before and after each of its tests, so that none of it reaches another test.
class InstalledProduct : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("GEODB_ARCGIS_PRODUCT");
        unsetenv("GEODB_ARCGIS_VERSION");
        esriClearInstalledProduct();
    }
    void TearDown() override { SetUp(); }
};

TEST(ArcGISVersion, TextIsCachedUntilThePatchChanges)
{
    ArcGISVersion v(2, 9);
    EXPECT_EQ(v.text(), UString("2.9.0"));
    EXPECT_EQ(v.cachedText, UString("2.9.0"));
    v.setPatch(5);
    // Changing the patch only empties the cache, and the next call of text() builds the new text.
    EXPECT_TRUE(v.cachedText.empty());
    EXPECT_EQ(v.text(), UString("2.9.5"));
    // The largest 16-bit value must print as a positive number. Parse below refuses 70000, which
    // lies beyond it.
    EXPECT_EQ(ArcGISVersion(65535, 0, 7).text(), UString("65535.0.7"));
}

TEST(ArcGISVersion, ComparesFieldByFieldIgnoringText)
{
    EXPECT_LT(ArcGISVersion(2, 9, 5), ArcGISVersion(3, 0, 0));
    EXPECT_LT(ArcGISVersion(2, 3, 0), ArcGISVersion(2, 10, 0));  // numbers, not texts
    EXPECT_GT(ArcGISVersion(2, 9, 1), ArcGISVersion(2, 9, 0));
    ArcGISVersion withText(2, 9);
    // Fills the cache of one record only, and the two must still be equal.
    withText.text();
    EXPECT_EQ(withText, ArcGISVersion(2, 9, 0));
}

TEST(ArcGISVersion, Parse)
{
    EXPECT_EQ(ArcGISVersion::parse("3.1"), ArcGISVersion(3, 1, 0));
    EXPECT_EQ(ArcGISVersion::parse("10.9.1"), ArcGISVersion(10, 9, 1));
    // Two or three numbers parted by dots are accepted. A missing or extra part, a sign, a space
    // at either end or a number too large gives no value.
    for (const char* bad : {"", "3", "3.", ".1", "3.1.", "3.1.2.4", "a.b", "3.-1", "70000.1", " 3.1", "3.1 "})
        EXPECT_FALSE(ArcGISVersion::parse(bad).has_value()) << bad;
}

TEST_F(InstalledProduct, SettingWinsOverEnvironment)
{
    // With neither a setting nor variables, the defaults apply.
    EXPECT_EQ(esriGetLicencedArcGISProductName(), UString("ArcGIS Pro"));
    EXPECT_EQ(esriGetLicencedArcObjectsVersion(), ArcGISVersion(2, 9, 0));

    setenv("GEODB_ARCGIS_PRODUCT", "ArcGIS Server", 1);
    setenv("GEODB_ARCGIS_VERSION", "11.1", 1);
    // The variables were set after the first query and still count, so the earlier answer was not
    // kept.
    EXPECT_EQ(esriGetLicencedArcGISProductName(), UString("ArcGIS Server"));
    EXPECT_EQ(esriGetLicencedArcObjectsVersion(), ArcGISVersion(11, 1, 0));
    EXPECT_FALSE(esriIsLicencedProductArcGISPro());
    EXPECT_TRUE(esriIsLicencedProductProCompatibleArcGISServer());

    // The variables are still set here, yet the explicit setting wins over them.
    esriSetInstalledProduct(UString("ArcGIS Pro"), ArcGISVersion(3, 2, 1));
    EXPECT_EQ(esriGetLicencedArcObjectsVersion(), ArcGISVersion(3, 2, 1));
    EXPECT_TRUE(esriIsLicencedProductArcGISPro());
    EXPECT_FALSE(esriIsLicencedProductProCompatibleArcGISServer());
}

TEST_F(InstalledProduct, UnreadableReleaseThrows)
{
    setenv("GEODB_ARCGIS_VERSION", "three", 1);
    // A release that cannot be parsed is an error and does not fall back to the default 2.9.0.
    EXPECT_THROW(esriGetLicencedArcObjectsVersion(), wyn::ex::Exception);
}

TEST(ProductNames, ProAndServer)
{
    EXPECT_TRUE(esriIsLicencedProductArcGISPro(UString("ArcGIS Pro")));
    // The product name is compared with regard to case.
    EXPECT_FALSE(esriIsLicencedProductArcGISPro(UString("arcgis pro")));
    EXPECT_TRUE(esriIsLicencedProductProCompatibleArcGISServer(UString("ArcGIS Server")));
    EXPECT_FALSE(esriIsLicencedProductProCompatibleArcGISServer(UString("ArcGIS Pro")));
    EXPECT_FALSE(esriIsLicencedProductArcGISPro(UString()));
}

TEST(Equivalents, ServerAndProReleases)
{
    // 0.0.0 stands for no equivalent, as for Server 10.6.1. A patch without an entry of its own
    // takes the release below it, so 11.0.5 gives the same 3.0.0 as 11.0.0.
    struct Case {
        ArcGISVersion server;
        ArcGISVersion pro;
    } cases[] = {
        {{10, 6, 1}, {0, 0, 0}}, {{10, 7, 0}, {2, 3, 0}}, {{10, 7, 1}, {2, 4, 0}}, {{10, 9, 1}, {2, 8, 0}},
        {{11, 0, 0}, {3, 0, 0}}, {{11, 0, 5}, {3, 0, 0}}, {{12, 0, 0}, {3, 4, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(esriGetEquivalentArcGISProVersionFromArcGISServerVersion(c.server), c.pro)
            << ArcGISVersion(c.server).text().toUtf8();
    EXPECT_EQ(esriGetEquivalentArcGISServerVersionFromArcGISProVersion({2, 3, 0}), ArcGISVersion(10, 7, 0));
    // The two directions are not exact inverses: Pro 2.9.0 leads to Server 10.9.1, which itself
    // leads back to Pro 2.8.0.
    EXPECT_EQ(esriGetEquivalentArcGISServerVersionFromArcGISProVersion({2, 9, 0}), ArcGISVersion(10, 9, 1));
    EXPECT_EQ(esriGetEquivalentArcGISServerVersionFromArcGISProVersion({2, 2, 0}), ArcGISVersion(0, 0, 0));
}

}  // namespace
