/*
 * Feeds mapping-file lines to the writer's directive lookup and checks what arrives in the
 * settings, in the values and in the log. WriterRun does the whole run in its constructor: it puts
 * the keyword before each line, loads the text, connects the source to mapping and log, and
 * fetches the directives, so a test only looks at the finished state. Flags and the failed-feature
 * policy are checked from tables of cases. The remaining tests cover the order in which directives
 * are refused, numbered series and single lookups, some of which call a fetch function again on
 * the run's own source.
 */
#include "core/writerdirectives.h"

#include "core/writersettings.h"

#include "orx/host/hostlogfile.h"
#include "orx/host/hostmappingfile.h"
#include "orx/host/hosttest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using orxhost::HostLogFile;
using orxhost::HostMappingFile;
using orxhost::test::logged;
using orxhost::test::loggedNumber;

constexpr const char* kKeyword = "GEODB_OUT";

struct WriterRun {
    explicit WriterRun(std::vector<std::string> lines) : settings(&log)
    {
        std::string text;
        // Keyword and line are joined without a blank, so a line has to begin with its underscore:
        // "_VALIDATE_FEATURES no" becomes "GEODB_OUT_VALIDATE_FEATURES no".
        for (const std::string& line : lines)
            text += kKeyword + line + "\n";
        EXPECT_TRUE(mapping.loadText(text)) << mapping.lastError();
        source.log = &log;
        source.mapping = &mapping;
        source.keyword = kKeyword;
        source.formatTypeName = "GEODATABASE_FILE";
        source.displayName = wyn::ex::UString("Esri Geodatabase");
        status = fetchWriterDirectives(source, values, settings);
    }
    // Declared before settings, which receives its address in the constructor: members are built
    // in this order and destroyed in reverse, so the log outlives its user.
    HostLogFile log;
    HostMappingFile mapping;
    GeodbWriterSettings settings;
    WriterDirectiveValues values;
    // Holds pointers to this object's own log and mapping, so a copied WriterRun would still refer
    // to the original's members.
    WriterDirectiveSource source;
    uint32_t status = 0;
};

using Field = std::function<int64_t(const WriterRun&)>;

// A note of 0 means that the run must log nothing at all. The field is read as int64_t so that
// unsigned flags and the signed maximum with its -1 fit one table.
struct FlagCase {
    const char* line;
    Field field;
    int64_t expected;
    uint32_t note = 0;
};

TEST(WriterDirectives, FlagsWithTheirDefaultsAndNotes)
{
    const Field validate = [](const WriterRun& r) { return int64_t(r.settings.validateFeatures); };
    const Field network = [](const WriterRun& r) { return int64_t(r.settings.simplifyNetworkFeatures); };
    const Field fastDeletes = [](const WriterRun& r) { return int64_t(r.settings.enableFastDeletes); };
    const Field globalId = [](const WriterRun& r) { return int64_t(r.settings.preserveGlobalId); };
    const Field commit = [](const WriterRun& r) { return int64_t(r.values.commitTransactionsAfterWrite); };
    const Field ignore = [](const WriterRun& r) { return int64_t(r.values.ignoreFailedFeatures); };
    const Field ignoreCopy = [](const WriterRun& r) { return int64_t(r.settings.ignoreFailedFeatures); };
    const Field maximum = [](const WriterRun& r) { return int64_t(r.values.maxFailedFeatures); };
    const Field dump = [](const WriterRun& r) { return int64_t(r.values.dumpFailedFeatures); };

    // The flags do not share one yes/no rule: "t" and "y" switch on the flags they are tried with,
    // while the commit directive takes "YES" but reads "true" as no. The value "ten" is harmless
    // here, since the maximum isn't read unless failed features are ignored; in the policy table
    // it is an error.
    const std::vector<FlagCase> cases = {
        {"", validate, 0},
        {"_VALIDATE_FEATURES no", validate, 0},
        {"_VALIDATE_FEATURES t", validate, 1, 402071},
        {"", network, 0},
        {"_SIMPLIFY_NETWORK_FEATURES Yes", network, 1, 402072},
        {"", fastDeletes, 0},
        {"_ENABLE_FAST_DELETES y", fastDeletes, 1, 402453},
        {"", globalId, 0},
        {"_PRESERVE_GLOBALID TRUE", globalId, 1, 402454},
        // The mapping file's own yes/no rule.
        {"", commit, 0},
        {"_COMMIT_TRANSACTIONS_AFTER_WRITE YES", commit, 1, 402077},
        {"_COMMIT_TRANSACTIONS_AFTER_WRITE true", commit, 0},
        {"", ignore, 0},
        {"_IGNORE_FAILED_FEATURE_ENTRY TRUE", ignore, 1, 901897},
        {"_IGNORE_FAILED_FEATURE_ENTRY yes", ignoreCopy, 1, 901897},
        // Read only when failed features are ignored.
        {"_MAX_NUMBER_FAILED_FEATURES ten", maximum, -1},
        {"_DUMP_FAILED_FEATURES yes", dump, 0},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(*c.line ? c.line : "(absent)");
        // An empty line stands for an absent directive, so the mapping text stays empty instead of
        // holding a bare keyword.
        WriterRun run(*c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
        EXPECT_EQ(run.status, 0u);
        EXPECT_EQ(c.field(run), c.expected);
        if (c.note)
            EXPECT_TRUE(loggedNumber(run.log, c.note, kORXInform));
        else
            EXPECT_TRUE(run.log.records().empty()) << orxhost::test::describe(run.log);
    }
}

struct PolicyCase {
    std::vector<std::string> lines;
    uint32_t status;
    int32_t maximum;
    uint32_t dumping;
    const char* file;
    uint32_t error = 0;
};

TEST(WriterDirectives, FailedFeaturePolicy)
{
    const std::string on = "_IGNORE_FAILED_FEATURE_ENTRY yes";
    // A maximum of -1 is also the value when the directive is absent; 0 is a valid maximum, and
    // anything lower than -1 is refused and leaves -1 behind. "12.000" is read as 12. Dumping
    // accepts "Y" and "yes" but not "TRUE", in which case the file name isn't taken over either.
    // Dumping without a file fails, with the dump flag already set.
    const std::vector<PolicyCase> cases = {
        {{on}, 0, -1, 0, ""},
        {{on, "_MAX_NUMBER_FAILED_FEATURES 0"}, 0, 0, 0, ""},
        {{on, "_MAX_NUMBER_FAILED_FEATURES -1"}, 0, -1, 0, ""},
        {{on, "_MAX_NUMBER_FAILED_FEATURES 12.000"}, 0, 12, 0, ""},
        {{on, "_MAX_NUMBER_FAILED_FEATURES -2"}, 1, -1, 0, "", 901808},
        {{on, "_MAX_NUMBER_FAILED_FEATURES ten"}, 1, -1, 0, "", 901808},
        {{on, "_DUMP_FAILED_FEATURES Y", "_FFS_DUMP_FILE bad.ffs"}, 0, -1, 1, "bad.ffs"},
        {{on, "_DUMP_FAILED_FEATURES TRUE", "_FFS_DUMP_FILE bad.ffs"}, 0, -1, 0, ""},
        {{on, "_DUMP_FAILED_FEATURES yes"}, 1, -1, 1, "", 901921},
    };
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE(c.lines.back());
        WriterRun run(c.lines);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.values.ignoreFailedFeatures, 1u);
        EXPECT_EQ(run.values.maxFailedFeatures, c.maximum);
        EXPECT_EQ(run.values.dumpFailedFeatures, c.dumping);
        EXPECT_EQ(run.values.failedFeatureFile, c.file);
        EXPECT_TRUE(logged(run.log, 901897, kORXInform, {"_IGNORE_FAILED_FEATURE_ENTRY"}));
        if (c.error) {
            EXPECT_TRUE(logged(run.log, c.error, kORXError, {}));
            // The directives stop at the failure.
            EXPECT_TRUE(run.settings.templateFile.empty());
        }
    }

    // The policy alone answers the message number.
    WriterRun probe({on, "_MAX_NUMBER_FAILED_FEATURES -5"});
    // Fresh values keep the result apart from the constructor's run, which has already failed on
    // the same line. Called directly, the policy returns the message number 901808, where the full
    // fetch reports only status 1.
    WriterDirectiveValues values;
    EXPECT_EQ(fetchFailedFeatureDirectives(probe.source, values, probe.settings), 901808u);
}

TEST(WriterDirectives, UpperCaseNamesAreRefusedFirst)
{
    WriterRun run(
        {"_USE_UPPER_CASE_NAMES yes", "_VALIDATE_FEATURES yes", "_IGNORE_FAILED_FEATURE_ENTRY yes"});
    EXPECT_EQ(run.status, 1u);
    EXPECT_TRUE(logged(run.log, 402361, kORXError, {"Esri Geodatabase"}));
    // Both directives were given as yes, so the zeros, and the single log record below, show that
    // the refusal comes before they are read.
    EXPECT_EQ(run.settings.validateFeatures, 0u);
    EXPECT_EQ(run.values.ignoreFailedFeatures, 0u);
    EXPECT_EQ(run.log.records().size(), 1u);
}

TEST(WriterDirectives, SqlSeriesAndTemplateFile)
{
    WriterRun run({"_BEGIN_SQL{0} create table a (x int)", "_BEGIN_SQL{2} drop table b", "_END_SQL{0}",
                   "_END_SQL{1} select 1", "_TEMPLATEFILE C:\\templates\\t.xml"});
    ASSERT_EQ(run.status, 0u);
    // The series is read from number 0 up to the first gap: 1 is missing, so the statement at 2 is
    // not picked up. The assertion stops the test before element 0 of an empty list could be read.
    ASSERT_EQ(run.settings.beginSqlStatements.count(), 1u);
    EXPECT_EQ(run.settings.beginSqlStatements[0].str(), "create table a (x int)");
    // An empty number 0 ends the series before number 1.
    EXPECT_EQ(run.settings.endSqlStatements.count(), 0u);
    EXPECT_EQ(run.settings.templateFile, "C:\\templates\\t.xml");
}

TEST(WriterDirectives, LookupsAnswerAbsentAsEmpty)
{
    WriterRun run({"_PERSISTENT_CONNECTION Yes", "_CONNECTION_FILE C:\\c\\x.sde"});
    // The old text shows that a failed lookup, answered with 1, also empties its output.
    ORXObsoleteStringImp value("stale");
    EXPECT_EQ(run.source.fetchWriterDirective("_NOT_THERE", value), 1u);
    EXPECT_TRUE(value.empty());
    EXPECT_EQ(run.source.fetchConnectionFileDirective().toUtf8(), "C:\\c\\x.sde");
    fetchPersistentConnection(run.source, run.settings);
    EXPECT_EQ(run.settings.persistentConnection, 1u);

    // With no lines at all, an absent connection file comes back as empty text, and the persistent
    // connection flag stays 0.
    WriterRun none({});
    EXPECT_TRUE(none.source.fetchConnectionFileDirective().empty());
    fetchPersistentConnection(none.source, none.settings);
    EXPECT_EQ(none.settings.persistentConnection, 0u);
}

}  // namespace
