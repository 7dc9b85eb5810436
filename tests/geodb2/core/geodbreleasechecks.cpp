// The installed-release check, the ArcGIS compatibility keyword, the OEM
// application version and the SQL Server release test.
#include "core/geodbreleasechecks.h"

#include "arcobjects/esriutils/esriutils.h"
#include "core/readersettings.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hostsession.h"
#include "orx/host/hosttest.h"

#include <gtest/gtest.h>

namespace {

using orxhost::HostLogFile;
using orxhost::test::logged;
using wyn::ex::UString;

// Runs the release checks against made-up surroundings: an installed product, mapping file lines,
// session properties and reader settings. The tests then compare what each function returns or
// logs with a table of cases. The installed product is state outside the fixture, so install must
// run before checkArcGISPlatformVersion, and TearDown clears it so that the last case of one test
// does not reach the next.
class ReleaseCheck : public ::testing::Test {
protected:
    void TearDown() override { esriClearInstalledProduct(); }

    void install(const char* product, ArcGISVersion release)
    {
        esriSetInstalledProduct(UString(product), release);
    }
};

TEST_F(ReleaseCheck, InstalledReleaseAgainstTheSupportedRange)
{
    // Both ends of a range belong to it: ArcGIS Server 10.7.0 and 10.9.1 give no warning, while
    // 10.6.1 and 11.1.0 do. For ArcGIS Pro the warning names 2.9.0 as the upper end, yet 2.9.5
    // must pass, so a later patch of the last supported minor release is still accepted.
    struct Case {
        const char* product;
        ArcGISVersion release;
        const char* text;
        // When filled, it lists the product, the installed release and the two ends of the range.
        std::vector<std::string> warning;  // empty: no warning
    } cases[] = {
        {"ArcGIS Pro", {2, 9, 5}, "2.9.5", {}},
        {"ArcGIS Pro", {2, 3, 0}, "2.3.0", {}},
        {"ArcGIS Pro", {3, 0, 0}, "3.0.0", {"ArcGIS Pro", "3.0.0", "2.3.0", "2.9.0"}},
        {"ArcGIS Pro", {2, 2, 0}, "2.2.0", {"ArcGIS Pro", "2.2.0", "2.3.0", "2.9.0"}},
        {"ArcGIS Server", {10, 9, 1}, "10.9.1", {}},
        {"ArcGIS Server", {10, 7, 0}, "10.7.0", {}},
        {"ArcGIS Server", {11, 1, 0}, "11.1.0", {"ArcGIS Server", "11.1.0", "10.7.0", "10.9.1"}},
        {"ArcGIS Server", {10, 6, 1}, "10.6.1", {"ArcGIS Server", "10.6.1", "10.7.0", "10.9.1"}},
        {"ArcGIS Desktop", {10, 8, 2}, "10.8.2", {}},
    };
    for (const Case& c : cases) {
        install(c.product, c.release);
        // A new log for each case keeps the counts below down to a single call.
        HostLogFile log;
        checkArcGISPlatformVersion(&log);
        EXPECT_TRUE(logged(log, 901672, kORXInform, {c.text})) << c.product << " " << c.text;
        if (c.warning.empty())
            EXPECT_EQ(log.count(402458), 0u) << c.product << " " << c.text;
        else
            EXPECT_TRUE(logged(log, 402458, kORXWarning, c.warning)) << c.product << " " << c.text;
        // The total rules out any extra record: the release is reported in each case, and a
        // warning may only come on top of it.
        EXPECT_EQ(log.records().size(), c.warning.empty() ? 1u : 2u);
    }
}

TEST_F(ReleaseCheck, ArcGISCompatibility)
{
    // Values are compared with their case, so ArcGISPro is as good as no keyword, and so is an
    // unknown value such as DESKTOP. The keyword must match as a whole too: a line that puts a
    // writer's prefix before it is not picked up.
    struct Case {
        std::vector<std::string_view> lines;
        int32_t compatibility;
    } cases[] = {
        {{}, kCompatibilityNotSet},
        {{"ARCGIS_COMPATIBILITY ARCMAP"}, kCompatibilityArcMap},
        {{"ARCGIS_COMPATIBILITY ARCGISPRO"}, kCompatibilityArcGISPro},
        {{"ARCGIS_COMPATIBILITY ArcGISPro"}, kCompatibilityNotSet},
        {{"ARCGIS_COMPATIBILITY DESKTOP"}, kCompatibilityNotSet},
        {{"GEODATABASE_FILE_ARCGIS_COMPATIBILITY ARCGISPRO"}, kCompatibilityNotSet},
    };
    for (const Case& c : cases) {
        orxhost::HostMappingFile mapping;
        std::string text;
        // The case without lines gives an empty text, which loadText must also accept.
        for (std::string_view line : c.lines)
            text += std::string(line) + "\n";
        ASSERT_TRUE(mapping.loadText(text));
        EXPECT_EQ(arcgisCompatibility(&mapping), c.compatibility) << text;
    }
    EXPECT_EQ(arcgisCompatibility(nullptr), kCompatibilityNotSet);
}

TEST_F(ReleaseCheck, ProCompatibilityWarning)
{
    // The keyword is present here, but its lower-case value is not recognised, so this mapping
    // file has to behave like one without the keyword.
    auto notSet = orxhost::test::mappingFile({"ARCGIS_COMPATIBILITY arcgispro"});
    auto pro = orxhost::test::mappingFile({"ARCGIS_COMPATIBILITY ARCGISPRO"});
    struct Case {
        // Points to one of the two mapping files above, which therefore have to outlive the table.
        orxhost::HostMappingFile* mapping;
        const char* product;
        bool warned;
    } cases[] = {
        {&notSet, "Esri Knowledge", true},        {&notSet, "Esri Mobile Geodatabase", true},
        {&notSet, "Esri Geodatabase", false},     {&pro, "Esri Knowledge", false},
        {&pro, "Esri Mobile Geodatabase", false},
    };
    for (const Case& c : cases) {
        HostLogFile log;
        warnProCompatibilityRequired(c.mapping, &log, UString(c.product));
        if (c.warned)
            EXPECT_TRUE(logged(log, 402201, kORXWarning, {c.product})) << c.product;
        else
            EXPECT_TRUE(log.records().empty()) << c.product;
    }
}

TEST_F(ReleaseCheck, OemApplicationVersion)
{
    HostLogFile log;
    orxhost::HostSession session(&log);
    // The property is read before and after it is set on the same session, so an answer kept from
    // the first call would fail the second. A missing property and a null session both give an
    // empty text.
    EXPECT_EQ(readOemApplicationVersion(&session), "");
    session.properties().setProperty("ORXETKey_OEMApplicationVersion", "2023.1 build 23332");
    EXPECT_EQ(readOemApplicationVersion(&session), "2023.1 build 23332");
    EXPECT_EQ(readOemApplicationVersion(nullptr), "");
}

TEST_F(ReleaseCheck, SqlServerRelease92OrLater)
{
    // Major and minor count as a pair: 10.0 passes although its minor is below 2, and 8.9 fails
    // although its minor is above it. The release alone is not enough, since 9.2 with kind 1 and
    // 11.0 with kind 3 are both refused.
    struct Case {
        int32_t major, minor;
        uint32_t dbms;
        bool result;
    } cases[] = {
        {10, 0, 2, true}, {9, 2, 2, true},  {9, 3, 2, true},   {9, 1, 2, false},
        {9, 2, 1, false}, {8, 9, 2, false}, {11, 0, 3, false}, {0, 0, 0, false},
    };
    for (const Case& c : cases) {
        GeodbReaderSettings settings(nullptr);
        settings.releaseMajor = static_cast<uint32_t>(c.major);
        settings.releaseMinor = static_cast<uint32_t>(c.minor);
        settings.dbmsKind = c.dbms;
        EXPECT_EQ(isSqlServerRelease92OrLater(settings), c.result)
            << c.major << "." << c.minor << " kind " << c.dbms;
    }
}

}  // namespace
