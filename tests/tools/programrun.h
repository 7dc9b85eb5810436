// Running orx-translate as a user does: its exit status and what it wrote
// to standard error and output.
#pragma once

#include "commandrun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace programtest {

using ProgramRun = testsupport::CommandRun;
using testsupport::runCommand;

inline ProgramRun run(const std::string& arguments)
{
    return runCommand(std::string(ORX_TRANSLATE_PROGRAM) + " " + arguments + " 2>&1 </dev/null");
}

inline std::string readFile(const std::string& path)
{
    std::string text;
    if (FILE* file = fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, got);
        fclose(file);
    }
    return text;
}

// Feature lines with the subtype fields' width the writer gives them
// (32-bit integers); everything else, global IDs included, as it stands.
inline std::string withWrittenSubtypeWidths(const std::string& lines)
{
    static const std::regex subtypeWidth(R"re("Category":\{"int16":)re");
    return std::regex_replace(lines, subtypeWidth, R"("Category":{"int32":)");
}

// Feature lines read back after a write, with what the writer makes anew
// masked: a new row gets a new global ID, a new relationship a new row ID,
// and the writer makes every subtype field a 32-bit integer field; those
// values compare by form and number.
inline std::string comparableLines(const std::string& lines)
{
    static const std::regex globalId(R"re("GlobalID":\{"text":"\{[0-9A-F-]{36}\}")re");
    static const std::regex relationshipId(R"re("RID":\{"int32":[0-9]+\})re");
    static const std::regex subtypeWidth(R"re("Category":\{"int16":)re");
    std::string text = std::regex_replace(lines, globalId, R"("GlobalID":{"text":"{new}")");
    text = std::regex_replace(text, relationshipId, R"("RID":{"int32":0})");
    return std::regex_replace(text, subtypeWidth, R"("Category":{"int32":)");
}

// Each line of expected is the same line of actual, and actual has no more.
inline void expectSameLines(const std::string& actual, const std::string& expected, const char* how)
{
    EXPECT_FALSE(expected.empty()) << how << ": nothing to compare";
    std::istringstream a(actual), e(expected);
    std::string left, right;
    size_t number = 0;
    while (std::getline(e, right)) {
        ++number;
        ASSERT_TRUE(std::getline(a, left)) << how << ": line " << number << " is missing: " << right;
        EXPECT_EQ(left, right) << how << ": line " << number;
    }
    EXPECT_FALSE(std::getline(a, left)) << how << ": a line more: " << left;
}

}  // namespace programtest
