// The driver's command line.
#include "commandline.h"

#include <gtest/gtest.h>

namespace {

using namespace orxtranslate;

Options parse(std::vector<std::string> words)
{
    return parseCommandLine(words);
}

std::string usageError(std::vector<std::string> words)
{
    try {
        parseCommandLine(words);
    } catch (const UsageError& error) {
        return error.message;
    }
    return "(accepted)";
}

TEST(CommandLine, Commands)
{
    Options read = parse({"read", "GEODATABASE_FILE", "C:\\data\\a.gdb", "-o", "out.jsonl"});
    EXPECT_EQ(read.command, Command::Read);
    EXPECT_EQ(read.source.format, "GEODATABASE_FILE");
    EXPECT_EQ(read.source.dataset, "C:\\data\\a.gdb");
    EXPECT_EQ(read.featureFile, "out.jsonl");

    Options write =
        parse({"--keyword", "GDB", "write", "ESRI_MOBILE_GEODATABASE", "b.geodatabase", "-i", "in.jsonl"});
    EXPECT_EQ(write.command, Command::Write);
    EXPECT_EQ(write.target.format, "ESRI_MOBILE_GEODATABASE");
    EXPECT_EQ(write.keyword, "GDB");
    EXPECT_EQ(write.featureFile, "in.jsonl");

    Options copy =
        parse({"copy", "GEODATABASE_FILE", "a.gdb", "GEODATABASE_SDE", "conn.sde", "--mapping-file", "m.map",
               "--directive", "GEODATABASE_SDE_TRANSACTION_TYPE=EDIT_SESSION", "--directive",
               "GEODATABASE_FILE_WHERE=NAME = 'a=b'", "--plugin", "/x/libgeodb2.so"});
    EXPECT_EQ(copy.command, Command::Copy);
    EXPECT_EQ(copy.source.dataset, "a.gdb");
    EXPECT_EQ(copy.target.format, "GEODATABASE_SDE");
    EXPECT_EQ(copy.mappingFile, "m.map");
    EXPECT_EQ(copy.plugin, "/x/libgeodb2.so");
    ASSERT_EQ(copy.directives.size(), 2u);
    EXPECT_EQ(copy.directives[1].first, "GEODATABASE_FILE_WHERE");
    EXPECT_EQ(copy.directives[1].second, "NAME = 'a=b'");  // split at the first '='

    EXPECT_EQ(parse({"read", "F", "D", "--help"}).command, Command::Help);
    EXPECT_EQ(parse({"-h"}).command, Command::Help);
}

TEST(CommandLine, Mistakes)
{
    struct Case {
        std::vector<std::string> words;
        const char* message;
    } cases[] = {
        {{}, "no command given"},
        {{"convert", "F", "D"}, "unknown command 'convert' (read, write or copy)"},
        {{"read", "F"}, "'read' takes FORMAT DATASET"},
        {{"copy", "F", "D", "G"}, "'copy' takes FORMAT DATASET FORMAT DATASET"},
        {{"read", "F", "D", "-i", "x"}, "'read' writes features (-o FILE); -i belongs to 'write'"},
        {{"write", "F", "D", "-o", "x"}, "'write' reads features (-i FILE); -o belongs to 'read'"},
        {{"copy", "F", "D", "G", "E", "-o", "x"}, "'copy' takes no feature file"},
        {{"read", "F", "D", "--keyword"}, "option --keyword needs a value"},
        {{"read", "F", "D", "--directive", "NOEQUALS"}, "--directive wants KEY=VALUE, not 'NOEQUALS'"},
        {{"read", "F", "D", "--directive", "=x"}, "--directive wants KEY=VALUE, not '=x'"},
        {{"read", "F", "D", "--verbose"}, "unknown option '--verbose'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(usageError(c.words), c.message);
}

}  // namespace
