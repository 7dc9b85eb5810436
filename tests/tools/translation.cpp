// Whole translations through the driver, with the tests' own plug-in:
// reading into a feature file, writing from one, copying, directives and
// the statuses of failed runs.
#include "programrun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What one driver run left behind: its exit status and the text that the run's redirections let
// through to the capture.
struct Outcome {
    int status;
    std::string output;
};

// Gives each test a fresh directory, so file names such as out.jsonl can recur between tests
// without one seeing another's files.
class Translation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/orx-translate-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the driver with the tests' plug-in; `streams` redirects.
    Outcome run(const std::string& arguments, const std::string& streams = "2>&1")
    {
        // The arguments and redirections are joined by spaces without quoting and read by a shell,
        // so a path passed in must hold no spaces or shell characters. The plug-in option comes
        // first, which lets the arguments start with further options before the read, write or
        // copy word.
        const programtest::ProgramRun ran =
            programtest::runCommand(std::string(ORX_TRANSLATE_PROGRAM) + " --plugin " + FAKE_PLUGIN + " " +
                                    arguments + " " + streams);
        return Outcome{ran.status, ran.output};
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Reads a file as lines without their newlines. A file that cannot be opened gives an empty
    // vector, just like an empty file, so tests that index the result check its size first or
    // expect a closing line in it.
    static std::vector<std::string> lines(const std::string& file)
    {
        std::ifstream in(file);
        std::vector<std::string> result;
        for (std::string line; std::getline(in, line);)
            result.push_back(line);
        return result;
    }
    // Replaces the file's content. The temporary stream is closed at the end of the statement, so
    // the text is in the file before a following run reads it.
    static void write(const std::string& file, const std::string& text) { std::ofstream(file) << text; }

    fs::path dir;
};

TEST_F(Translation, ReadsIntoAFeatureFile)
{
    const Outcome outcome = run("--directive FAKE_COUNT=5 read FAKE src -o " + path("out.jsonl"));
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    const auto features = lines(path("out.jsonl"));
    // Must be an ASSERT: the next lines index up to features[4], which a shorter result would not
    // have.
    ASSERT_EQ(features.size(), 5u);
    // rfind with position 0 can match only at the start, so this tests a prefix. Items are
    // numbered from 0, which makes the fifth carry n = 4.
    EXPECT_EQ(features[0].rfind("{\"feature_type\":\"item\"", 0), 0u) << features[0];
    EXPECT_NE(features[4].find("\"n\":{\"int64\":4}"), std::string::npos) << features[4];
}

TEST_F(Translation, ReadsToStandardOutput)
{
    // Messages are discarded here, so the captured text is the feature lines alone and its
    // newlines count the features.
    const Outcome outcome = run("--directive FAKE_COUNT=2 read FAKE src", "2>/dev/null");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(std::count(outcome.output.begin(), outcome.output.end(), '\n'), 2);
}

TEST_F(Translation, KeywordAndMappingFileNameTheDirectives)
{
    // Both prefixes are in one file with different counts, so the number of lines read shows which
    // was used: FAKE_COUNT gives 7 without a keyword, K_COUNT gives 1 with --keyword K.
    write(path("m.map"), "K_COUNT 1\nFAKE_COUNT 7\n");
    EXPECT_EQ(run("--mapping-file " + path("m.map") + " read FAKE src -o " + path("a.jsonl")).status, 0);
    EXPECT_EQ(lines(path("a.jsonl")).size(), 7u);
    EXPECT_EQ(
        run("--keyword K --mapping-file " + path("m.map") + " read FAKE src -o " + path("b.jsonl")).status,
        0);
    EXPECT_EQ(lines(path("b.jsonl")).size(), 1u);
    // A directive option overrides the mapping file.
    EXPECT_EQ(run("--mapping-file " + path("m.map") + " --directive FAKE_COUNT=2 read FAKE src -o " +
                  path("c.jsonl"))
                  .status,
              0);
    EXPECT_EQ(lines(path("c.jsonl")).size(), 2u);
}

TEST_F(Translation, FailedReadStopsWithStatusOne)
{
    // Failing at 2 of 5 lets items 0 and 1 through. Both the message and the two lines left in the
    // output file must agree with that, so features read before the failure are kept.
    const Outcome outcome =
        run("--directive FAKE_COUNT=5 --directive FAKE_FAIL_AT=2 read FAKE src -o " + path("out.jsonl"));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.output.find("reading src failed after 2 features"), std::string::npos)
        << outcome.output;
    EXPECT_EQ(lines(path("out.jsonl")).size(), 2u);
}

TEST_F(Translation, AFeatureFileIsKeptUntilTheReaderHasOpened)
{
    // The old content must survive a failed open, which holds only if the output file is not
    // truncated before the reader has opened.
    write(path("out.jsonl"), "precious\n");
    const Outcome outcome = run("--directive FAKE_OPEN_FAILS=1 read FAKE src -o " + path("out.jsonl"));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(lines(path("out.jsonl")), std::vector<std::string>{"precious"});

    // Nor is a file of the dataset being read ever the output.
    fs::create_directory(path("data.gdb"));
    write(path("data.gdb/geodatabase.sqlite"), "database");
    write(path("data.geodatabase"), "database");
    // Three ways to hit the dataset: an existing file inside its folder, a new file inside it
    // spelled with a detour through "..", and a dataset that is itself the file. The second needs
    // paths to be resolved, as its text does not simply continue the dataset's path with a file
    // name.
    for (const auto& [dataset, output] : std::vector<std::pair<std::string, std::string>>{
             {path("data.gdb"), path("data.gdb/geodatabase.sqlite")},
             {path("data.gdb"), path("data.gdb/../data.gdb/new.jsonl")},
             {path("data.geodatabase"), path("data.geodatabase")}}) {
        const Outcome refused = run("read FAKE " + dataset + " -o " + output);
        EXPECT_EQ(refused.status, 1) << output;
        EXPECT_NE(refused.output.find("is part of the dataset"), std::string::npos) << refused.output;
    }
    // A refusal must come before the output is opened: existing files keep their content and
    // new.jsonl is not created.
    EXPECT_EQ(lines(path("data.gdb/geodatabase.sqlite")), std::vector<std::string>{"database"});
    EXPECT_EQ(lines(path("data.geodatabase")), std::vector<std::string>{"database"});
    EXPECT_FALSE(fs::exists(path("data.gdb/new.jsonl")));
}

TEST_F(Translation, TheExitStatusTellsOfEveryFailure)
{
    fs::create_directory(path("folder.map"));
    // Each case fails at a different stage: closing the reader, writing to standard output,
    // loading the mapping file, and an exception in the middle of reading. In "2>&1 >/dev/full"
    // the order matters: messages are first pointed at the capture, then standard output alone
    // goes to the device that refuses every write. The other way round, the messages would be lost
    // too.
    struct Case {
        std::string arguments;
        std::string streams;
        std::string says;
    } cases[] = {
        {"--directive FAKE_CLOSE_FAILS=1 read FAKE src -o " + path("a.jsonl"), "2>&1", "could not close src"},
        {"--directive FAKE_COUNT=5 read FAKE src", "2>&1 >/dev/full", "could not be written"},
        {"--mapping-file " + path("folder.map") + " read FAKE src", "2>&1", "it is a folder"},
        {"--directive FAKE_THROW_AT=1 read FAKE src -o " + path("b.jsonl"), "2>&1",
         "reading src stopped: table item: the row cannot be read"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.arguments, c.streams);
        EXPECT_EQ(outcome.status, 1) << c.arguments << "\n" << outcome.output;
        EXPECT_NE(outcome.output.find(c.says), std::string::npos) << outcome.output;
    }
}

TEST_F(Translation, WritesFromAFeatureFile)
{
    // The input is made by a read, so this also shows that the driver's own feature lines are
    // accepted by write. A failure here is fatal since the rest depends on the file.
    ASSERT_EQ(run("--directive FAKE_COUNT=3 read FAKE src -o " + path("in.jsonl")).status, 0);
    const Outcome outcome = run("write FAKE " + path("target.txt") + " -i " + path("in.jsonl"));
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    // The target gets one line per feature, its type and n, then "closed" when the writer ends
    // normally.
    EXPECT_EQ(lines(path("target.txt")), (std::vector<std::string>{"item 0", "item 1", "item 2", "closed"}));

    // From standard input as well.
    const Outcome piped = run("write FAKE " + path("piped.txt"), "< " + path("in.jsonl") + " 2>&1");
    EXPECT_EQ(piped.status, 0) << piped.output;
    EXPECT_EQ(lines(path("piped.txt")).size(), 4u);
}

TEST_F(Translation, FailedWriteAbortsTheWriter)
{
    write(path("in.jsonl"), "{\"feature_type\":\"a\",\"attributes\":{\"n\":1}}\n\n"
                            "{\"feature_type\":\"b\",\"attributes\":{\"reject\":\"yes\"}}\n"
                            "{\"feature_type\":\"c\",\"attributes\":{\"n\":3}}\n");
    const Outcome outcome = run("write FAKE " + path("target.txt") + " -i " + path("in.jsonl"));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.output.find("writing the feature of line 3 failed"), std::string::npos)
        << outcome.output;
    // The feature before the rejected one stays, the one after it is not written, and the ending
    // is "aborted" in place of "closed".
    EXPECT_EQ(lines(path("target.txt")), (std::vector<std::string>{"a 1", "aborted"}));

    const Outcome missing = run("write FAKE " + path("x.txt") + " -i " + path("no-such.jsonl"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("cannot read the feature file"), std::string::npos);
}

// Feature lines are read by the host's feature-file reader: every bad line
// is message 970011 naming the file and the line, and the writer is aborted.
TEST_F(Translation, BadFeatureLinesAreNumberedAndNameTheirFile)
{
    // A bad feature line and the reason expected after the file name and line number. The cases
    // run from text that is no JSON to values of the wrong kind or range, such as 1000 for an
    // int8, which ends at 127.
    struct Case {
        const char* line;
        const char* reason;
    } cases[] = {
        {"not json", "parse error at line 1, column 2"},
        {R"({"feature_type":"a","shape":{"type":"polygon","vertices":[]}})",
         "a shape's \"type\" and \"dimension\" are numbers"},
        {R"({"feature_type":"a","shape":{"vertices":[[0,0]],"parts":[7]}})", "a part is an object"},
        {R"({"feature_type":"a","attributes":{"x":{"text":"t","encoding":5}}})",
         "attribute `x': \"encoding\" must be a string"},
        {R"({"feature_type":"a","attributes":{"x":{"int8":1000}}})",
         "attribute `x': `int8' value is not an integer of that range"},
    };
    for (const Case& c : cases) {
        write(path("bad.jsonl"), std::string("{\"feature_type\":\"a\"}\n") + c.line + "\n");
        const Outcome bad = run("write FAKE " + path("bad.txt") + " -i " + path("bad.jsonl"));
        EXPECT_EQ(bad.status, 1) << c.line;
        const std::string expected = "970011: Feature file `" + path("bad.jsonl") + "', line 2: " + c.reason;
        EXPECT_NE(bad.output.find(expected), std::string::npos) << bad.output;
        // The JSON library starts its exception texts with a "[json.exception..." tag, which must
        // be stripped from the message.
        EXPECT_EQ(bad.output.find("json.exception"), std::string::npos) << bad.output;
        EXPECT_EQ(lines(path("bad.txt")).back(), "aborted") << c.line;
    }
    // Standard input is named as such.
    write(path("bad.jsonl"), "\n{\"feature_type\":\n");
    const Outcome piped = run("write FAKE " + path("piped.txt"), "< " + path("bad.jsonl") + " 2>&1");
    EXPECT_EQ(piped.status, 1);
    EXPECT_NE(piped.output.find("970011: Feature file `standard input', line 2: parse error"),
              std::string::npos)
        << piped.output;
}

TEST_F(Translation, BlankLinesAreSkippedAndAFolderIsNoFeatureFile)
{
    // Covers Windows line ends, lines of blanks and tabs, a lone carriage return, an empty line,
    // and trailing blanks with no final newline. Just the two features may reach the writer.
    write(path("in.jsonl"), "{\"feature_type\":\"a\",\"attributes\":{\"n\":1}}\r\n \t \n\r\n\n"
                            "{\"feature_type\":\"b\",\"attributes\":{\"n\":2}}\r\n   ");
    const Outcome outcome = run("write FAKE " + path("target.txt") + " -i " + path("in.jsonl"));
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(lines(path("target.txt")), (std::vector<std::string>{"a 1", "b 2", "closed"}));

    fs::create_directory(path("folder.jsonl"));
    const Outcome folder = run("write FAKE " + path("f.txt") + " -i " + path("folder.jsonl"));
    EXPECT_EQ(folder.status, 1);
    EXPECT_NE(folder.output.find("970010: Feature file `" + path("folder.jsonl") +
                                 "' could not be read: it is a folder"),
              std::string::npos)
        << folder.output;
    // The unusable input must be found before the writer creates its target.
    EXPECT_FALSE(fs::exists(path("f.txt")));
}

TEST_F(Translation, CopiesReaderToWriter)
{
    // Four features and the "closed" line make five.
    const Outcome outcome = run("--directive FAKE_COUNT=4 copy FAKE src FAKE " + path("target.txt"));
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(lines(path("target.txt")).size(), 5u);
    EXPECT_EQ(lines(path("target.txt")).back(), "closed");

    // The plug-in can read FAKE but not write OTHER, so the failure comes from the writer side of
    // the copy.
    const Outcome refused = run("copy FAKE src OTHER " + path("t2.txt"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("the plug-in refused to write OTHER"), std::string::npos);
}

TEST_F(Translation, UnwritableOutputFile)
{
    // The parent folder does not exist and is not created for the output.
    const Outcome outcome = run("read FAKE src -o " + path("no-such-folder/out.jsonl"));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.output.find("cannot write the feature file"), std::string::npos);
}

}  // namespace
