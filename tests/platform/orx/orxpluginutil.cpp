/*
 * Drives the plugin-side helpers against host objects: logging, mapping file lookups, the UTF-8
 * string array adaptor and temporary names. The static LogFile and MappingFile calls reach the
 * host object whose address was last installed in ORXPluginStatics, so a test builds the object,
 * installs it and only then expects answers. That pointer is shared by the whole process, which is
 * why the fixture clears it after each test. The temporary directory lives as long as its process,
 * so its removal is checked by running this same binary again as a child.
 */
#include "orx/orxpluginutil.h"
#include "orx/orxustringarrayadaptor.h"
#include "orx/orxutil.h"

#include "orx/host/hostlogfile.h"
#include "orx/host/hostmappingfile.h"
#include "orx/host/hosttest.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using orxhost::HostLogFile;

class PluginUtil : public testing::Test {
protected:
    // The installed log or mapping file is a local of the test body and is gone by now, so the
    // statics must drop its address before another test calls through them.
    void TearDown() override { ORXPluginStatics::reset(); }
};

TEST_F(PluginUtil, LogFileLogsThroughThePluginStatics)
{
    HostLogFile log;
    EXPECT_EQ(LogFile::log(MessagePack(901690, kORXInform, {wyn::ex::UString(u"reader")})),
              0u);  // no log yet
    ORXPluginStatics::setLogFile(&log);
    EXPECT_EQ(LogFile::log(MessagePack(901690, kORXInform, {wyn::ex::UString(u"r\u00e9ader")})), 0u);
    // The result follows the severity: an inform message gives 0, an error gives back its own
    // number.
    EXPECT_EQ(LogFile::log(MessagePack(402371, kORXError, {wyn::ex::UString(u"Server")})), 402371u);
    // The parameter arrives as UTF-8, U+00E9 being C3 A9. The literal is split because "ade" are
    // hex digits and would be read into the \xA9 escape.
    EXPECT_TRUE(orxhost::test::logged(log, 901690, kORXInform,
                                      {"r\xC3\xA9"
                                       "ader"}));
    ASSERT_NE(log.lastMessage(402371), nullptr);
    EXPECT_EQ(log.lastMessage(402371)->params.size(), 1u);
}

TEST_F(PluginUtil, MappingFileKeywordsAndFetch)
{
    // Exactly one underscore joins the two parts, whether or not the keyword brings its own.
    EXPECT_EQ(MappingFile::prefixKeyword("GEODB_IN", "SERVER"), "GEODB_IN_SERVER");
    EXPECT_EQ(MappingFile::prefixKeyword("GEODB_IN", "_SERVER"), "GEODB_IN_SERVER");
    // The first entry names the encoding of the values: byte E9 is U+00E9 in windows-1252, which
    // is what NAME gives below.
    auto m = orxhost::test::mappingFile({"ORX_NAMES_ENCODING windows-1252", "NAME caf\xE9"});
    wyn::ex::UString v;
    EXPECT_FALSE(MappingFile::fetch("ORX_NAMES_ENCODING", v));
    ORXPluginStatics::setMappingFile(&m);
    ASSERT_TRUE(MappingFile::fetch("ORX_NAMES_ENCODING", v));
    EXPECT_EQ(v.utf16(), u"windows-1252");
    ASSERT_TRUE(MappingFile::fetch("NAME", v));
    EXPECT_EQ(v.utf16(), u"caf\u00e9");
    EXPECT_FALSE(MappingFile::fetch("MISSING", v));
}

TEST_F(PluginUtil, UStringArrayAdaptorGivesUtf8)
{
    // The empty string is an element like the other: it is counted, and indexOf finds it at 1.
    wyn::ex::UStringArray strings{wyn::ex::UString(u"\u03a9"), wyn::ex::UString(u"")};
    ORXUStringArrayAdaptor a(strings);
    ASSERT_EQ(a.count(), 2u);
    EXPECT_STREQ(a.getElementText(0), "\xCE\xA9");
    EXPECT_EQ(a.indexOf(""), 1u);
}

TEST_F(PluginUtil, TempNamesAreFreshAndInsideAPrivateDirectory)
{
    const std::string dir = orxutil::orxTempDir().toUtf8();
    ASSERT_FALSE(dir.empty());
    struct stat st;
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    std::set<std::string> names;
    for (int i = 0; i < 50; ++i) {
        const std::string d = orxutil::tempDirName(orxutil::orxTempDir(), wyn::ex::UString(u"tex")).toUtf8();
        // rfind with position 0 can match only at the start, so a result of 0 means the name
        // begins with the directory and the prefix.
        EXPECT_EQ(d.rfind(dir + "/tex", 0), 0u) << d;
        EXPECT_NE(::stat(d.c_str(), &st), 0);  // not made
        names.insert(d);
    }
    EXPECT_EQ(names.size(), 50u);
    // With no folder and no prefix the name falls back to the temporary directory, and the
    // extension given without a dot gets one.
    const std::string f = orxutil::tempFileName({}, {}, wyn::ex::UString(u"clr")).toUtf8();
    EXPECT_EQ(f.rfind(dir + "/", 0), 0u);
    EXPECT_EQ(f.substr(f.size() - 4), ".clr");
    EXPECT_NE(orxutil::tempFileName({}, {}, {}).toUtf8(), orxutil::tempFileName({}, {}, {}).toUtf8());
}

// Run only as the child of the next test: makes the host's directory and
// leaves a file in it.
TEST(PluginUtilChild, DISABLED_LeavesAFileInTheTempDirectory)
{
    const std::string dir = orxutil::orxTempDir().toUtf8();
    ASSERT_FALSE(dir.empty());
    // The file makes the directory non-empty, so the clean-up at exit has to remove contents as
    // well.
    std::ofstream(dir + "/left.txt") << "left behind";
    std::printf("made %s\n", dir.c_str());
}

TEST(PluginUtilTempDirectory, GoesWithItsProcessAndStaysForAForkedChild)
{
    testsupport::TempDir scratch("orxtemp");
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // Both variables are set for the child alone, so its directory lands in scratch and can be
    // told from the one this process uses.
    const std::string command = "TMPDIR=" + scratch.path() + " ORX_TEMP_DIR= " + self +
                                " --gtest_also_run_disabled_tests"
                                " --gtest_filter=PluginUtilChild.DISABLED_LeavesAFileInTheTempDirectory";
    FILE* child = ::popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[256];
    // The output is read to its end before pclose waits, as a child blocked on a full pipe would
    // never exit.
    while (std::fgets(buffer, sizeof buffer, child))
        output += buffer;
    // pclose gives the child's wait status; 0 means it exited normally and its test passed.
    ASSERT_EQ(::pclose(child), 0) << output;
    EXPECT_NE(output.find("made " + scratch.path() + "/orx-"), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path())) << output;

    // A child forked without a new program runs the exit handlers it
    // inherited; the directory is still its parent's.
    const std::string dir = orxutil::orxTempDir().toUtf8();
    ASSERT_FALSE(dir.empty());
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // std::exit runs the inherited handlers, while _exit would skip them and leave nothing tested.
    if (pid == 0)
        std::exit(0);
    int status = 0;
    // The wait comes first, so the child's handlers have finished when the directory is looked at.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(std::filesystem::is_directory(dir));
}

}  // namespace
