/*
 * Checks that a log keeps a structured record of what it is given, apart from the line it prints.
 * Messages go in by number with parameters, as plain text or as a feature dump; the tests then
 * compare the kept records with the text that reached a string stream. Catalogue texts are set
 * through a free function, not through a log object.
 */
#include "orx/host/hostlogfile.h"

#include "orx/host/hostfeature.h"
#include "orx/host/hostmessages.h"
#include "orx/host/hoststring.h"
#include "orx/host/hosttest.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orxhost {
namespace {

TEST(HostLogFile, RecordsNumberSeverityAndParameters)
{
    std::ostringstream out;
    HostLogFile log(&out);
    HostStringArray params{"caf\xE9", "", "x"};
    // The return value depends on severity: errors and fatals give back their number, a warning
    // gives 0.
    EXPECT_EQ(log.logMessageNumWithParams(901800, params, kORXError), 901800u);
    EXPECT_EQ(log.logMessageNumWithParams(901801, params, kORXWarning), 0u);
    EXPECT_EQ(log.logMessageNum(402350, kORXFatal), 402350u);
    // These bytes are already UTF-8 and must be kept as they are, while the \xE9 above is one
    // windows-1252 byte that becomes \xC3\xA9.
    HostStringArray utf8{"caf\xC3\xA9"};
    log.logMessageNumWithUStrings(901690, utf8, kORXInform);

    const LogRecord* r = log.lastMessage(901800);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->params, (std::vector<std::string>{"caf\xC3\xA9", "", "x"}));  // kept as UTF-8
    EXPECT_TRUE(test::logged(log, 901690, kORXInform, {"caf\xC3\xA9"}));
    EXPECT_TRUE(test::logged(log, 901800, kORXError, {"caf\xC3\xA9", "", "x"}));
    // An empty parameter is compared like any other, so "y" does not match it; the next check
    // shows that the severity must match too.
    EXPECT_FALSE(test::logged(log, 901800, kORXError, {"caf\xC3\xA9", "y"}));
    EXPECT_FALSE(test::logged(log, 901800, kORXWarning, {"caf\xC3\xA9", "", "x"}));
    EXPECT_TRUE(test::logged(log, 402350, kORXFatal));
    EXPECT_EQ(log.worstSeverity(), kORXFatal);
    // Unknown numbers print the number and the parameters.
    log.logMessageNumWithParams(899999, params, kORXError);
    EXPECT_NE(out.str().find("ERROR   899999: Message 899999: `caf\xC3\xA9', `', `x'"), std::string::npos)
        << out.str();
}

TEST(HostLogFile, CatalogueTextsTakeTheirParameters)
{
    EXPECT_EQ(formatMessage(kMsgFeatureFileBadLine, {"f.ffs", "3", "not JSON"}),
              "Feature file `f.ffs', line 3: not JSON");
    EXPECT_EQ(formatMessage(123, {}), "Message 123");
    // Placeholders count from zero, so %1 takes "b"; %9 has no parameter and is left standing.
    // This must follow the check above, which needs 123 to have no text yet.
    setCatalogueText(123, "%1 before %0, %9 stays");
    EXPECT_EQ(formatMessage(123, {"a", "b"}), "b before a, %9 stays");
}

TEST(HostLogFile, SilenceAndMessageModeHoldBackLinesButKeepRecords)
{
    std::ostringstream out;
    HostLogFile log(&out);
    log.setSilent(true);
    log.logMessageString("hidden", kORXError);
    log.setSilent(false);
    // Mode 1 holds back the warning but still lets the error through.
    log.setMessageMode(1);
    log.logMessageString("quiet warning", kORXWarning);
    log.logMessageString("loud error", kORXError);
    log.setMessageMode(0);
    EXPECT_EQ(out.str(), "ERROR   loud error\n");
    EXPECT_EQ(log.textLines(), (std::vector<std::string>{"hidden", "quiet warning", "loud error"}));
    EXPECT_TRUE(test::loggedText(log, "quiet warning", kORXWarning));
}

TEST(HostLogFile, FeatureDumpLimitsListEntries)
{
    HostLogFile log;
    HostFeature f;
    f.setFeatureType("roads");
    f.setAttributeInt("lanes", 2);
    HostStringArray list;
    // Indexes run from 0 to 24, so a limit of 20 must show l{19}.v and leave out l{20}.v.
    for (int i = 0; i < 25; ++i)
        list.append(std::to_string(i));
    f.setListAttribute("l{}.v", list);
    log.logFeature(f, kORXWarning, 20);
    ASSERT_EQ(log.records().size(), 1u);
    const std::string& dump = log.records()[0].text;
    EXPECT_NE(dump.find("Feature Type: `roads'"), std::string::npos);
    EXPECT_NE(dump.find("Attribute(int32): `lanes' has value `2'"), std::string::npos);
    EXPECT_NE(dump.find("`l{19}.v'"), std::string::npos);
    EXPECT_EQ(dump.find("`l{20}.v'"), std::string::npos);
}

}  // namespace
}  // namespace orxhost
