/*
 * Features are written to a file one after another and read back in the same order, with failures
 * returned as message numbers and also logged. Each test works on a path of its own, which the
 * fixture removes afterwards, and hands the fixture's log to its reader or writer. A reader
 * reports the end of the file through a separate flag with status 0, so status and flag have to be
 * looked at together. A bad line costs only itself: the next read carries on behind it.
 */
#include "orx/host/featurefile.h"

#include "orx/host/hostfeature.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hostmessages.h"
#include "orx/host/hosttest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace orxhost {
namespace {

class FeatureFileTest : public testing::Test {
protected:
    // The result is ignored because a test may never have created the file.
    void TearDown() override { std::remove(path.c_str()); }
    // Binary mode keeps the line endings as given, including the `\r\n` of the malformed file. The
    // stream closes on return, so the text is in the file before a reader opens it.
    void writeText(const std::string& text)
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    // ctest runs the cases of this file in parallel processes: one file each.
    std::string path = testing::TempDir() + "featurefile_" + std::to_string(getpid()) + "_" +
                       testing::UnitTest::GetInstance()->current_test_info()->name() + ".ffs";
    HostLogFile log;
};

TEST_F(FeatureFileTest, WritesAndReadsBackInOrder)
{
    FeatureFileWriter writer(&log);
    ASSERT_EQ(writer.open(path), 0u);
    for (const char* type : {"roads", "lakes"}) {
        HostFeature f;
        f.setFeatureType(type);
        f.setAttributeInt("n", 1);
        ASSERT_EQ(writer.write(f), 0u);
    }
    // Closed before the reader opens the same path; the count of written features can still be
    // asked for afterwards.
    ASSERT_EQ(writer.close(), 0u);
    EXPECT_EQ(writer.written(), 2u);

    FeatureFileReader reader(&log);
    ASSERT_EQ(reader.open(path), 0u);
    std::vector<std::string> types;
    for (;;) {
        HostFeature f;
        uint32_t end = 0;
        ASSERT_EQ(reader.read(f, end), 0u);
        // The end is no error: status is 0 and `end` is set, and the feature of that call is not
        // used.
        if (end)
            break;
        types.push_back(f.getFeatureType());
    }
    EXPECT_EQ(types, (std::vector<std::string>{"roads", "lakes"}));
    EXPECT_TRUE(log.records().empty());
}

TEST_F(FeatureFileTest, MalformedLineNamesTheLineAndReadingGoesOn)
{
    writeText("{\"feature_type\":\"a\"}\n\n{\"feature_type\":\n{\"feature_type\":\"b\",\"attributes\":{\"x\":"
              "{\"int8\":1000}}}\n"
              "{\"feature_type\":\"c\"}\r\n");
    FeatureFileReader reader(&log);
    ASSERT_EQ(reader.open(path), 0u);
    HostFeature f;
    uint32_t end = 0;
    EXPECT_EQ(reader.read(f, end), 0u);
    EXPECT_EQ(reader.read(f, end), uint32_t(kMsgFeatureFileBadLine));
    EXPECT_TRUE(
        test::logged(log, kMsgFeatureFileBadLine, kORXError,
                     {path, "3",
                      "parse error at line 1, column 17: syntax error while parsing value - unexpected end "
                      "of input; expected '[', '{', or a literal"}));
    EXPECT_EQ(reader.read(f, end), uint32_t(kMsgFeatureFileBadLine));
    EXPECT_TRUE(test::logged(log, kMsgFeatureFileBadLine, kORXError,
                             {path, "4", "attribute `x': `int8' value is not an integer of that range"}));
    EXPECT_NE(reader.lastError().find("line 4"), std::string::npos);
    EXPECT_EQ(reader.read(f, end), 0u);
    EXPECT_EQ(end, 0u);
    EXPECT_STREQ(f.getFeatureType(), "c");
    EXPECT_EQ(reader.read(f, end), 0u);
    EXPECT_EQ(end, 1u);
}

TEST_F(FeatureFileTest, MissingFilesAreReported)
{
    FeatureFileReader reader(&log);
    EXPECT_EQ(reader.open(path + ".missing"), uint32_t(kMsgFeatureFileUnreadable));
    HostFeature f;
    uint32_t end = 0;
    // Reading after a failed open repeats the open's error instead of reporting an end of file;
    // the writer below does likewise.
    EXPECT_EQ(reader.read(f, end), uint32_t(kMsgFeatureFileUnreadable));
    FeatureFileWriter writer(&log);
    EXPECT_EQ(writer.open("/nonexistent/dir/out.ffs"), uint32_t(kMsgFeatureFileUnwritable));
    EXPECT_EQ(writer.write(f), uint32_t(kMsgFeatureFileUnwritable));
    EXPECT_TRUE(test::loggedNumber(log, kMsgFeatureFileUnwritable, kORXError));
}

}  // namespace
}  // namespace orxhost
