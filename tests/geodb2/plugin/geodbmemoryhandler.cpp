// The memory-error handler: one fatal line, then exit code 1.
#include "plugin/geodbmemoryhandler.h"

#include "orx/host/hostlogfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <iostream>
#include <new>

namespace {

// The death tests search stderr for this as a regular expression, so the dot in it matches any
// character.
constexpr const char* kLine =
    "Insufficient memory available -- error code was 1. Offending plug-in is 'geodb2'";

class MemoryHandler : public ::testing::Test {
protected:
    // In this style the child process runs the test again from its beginning, so code ahead of
    // EXPECT_EXIT is executed in both processes.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void TearDown() override
    {
        // Handler, log and name are process-wide. Clearing them keeps a later test from seeing
        // this one's name or a log that is gone.
        DllSetMemoryErrorHandler(nullptr, nullptr);
        registerMemoryErrorHandler(nullptr);
    }
};

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The dying process logs to a file that the test reads afterwards; the
// name travels in the environment, as the death test runs in a new process.
std::string logPath()
{
    // The child must take the inherited name, because its own process id would give another path.
    if (const char* inherited = std::getenv("GEODB_MEMORY_TEST_LOG"))
        return inherited;
    const std::string path = "/tmp/geodb-memory-" + std::to_string(getpid()) + ".log";
    // Has to be set before the death test starts its child, which gets a copy of the environment.
    setenv("GEODB_MEMORY_TEST_LOG", path.c_str(), 1);
    return path;
}

// A file that was not written reads as empty text, which then counts as no occurrence.
std::string readAndRemove(const std::string& path)
{
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::remove(path.c_str());
    return text;
}

TEST_F(MemoryHandler, KeepsAtMost200CharactersOfTheName)
{
    // The temporary string is gone before the next line compares, so the name must be held in
    // storage of its own.
    DllSetMemoryErrorHandler(nullptr, std::string(250, 'n').c_str());
    EXPECT_EQ(memoryErrorPluginName(), std::string(200, 'n'));
    DllSetMemoryErrorHandler(nullptr, nullptr);
    EXPECT_EQ(memoryErrorPluginName(), "");
    DllSetMemoryErrorHandler(nullptr, "geodb2");
    EXPECT_EQ(memoryErrorPluginName(), "geodb2");
}

TEST_F(MemoryHandler, ReturnsTheHandlerInstalledBefore)
{
    registerMemoryErrorHandler(nullptr);
    EXPECT_EQ(DllSetMemoryErrorHandler(nullptr, "a"), nullptr);
    // The call before installed reportMemoryExhaustion, and this one hands it back as the previous
    // handler.
    EXPECT_EQ(DllSetMemoryErrorHandler(nullptr, "b"), &reportMemoryExhaustion);
    EXPECT_NE(std::get_new_handler(), nullptr);  // wired to the allocator's failure hook
    registerMemoryErrorHandler(nullptr);
    EXPECT_EQ(std::get_new_handler(), nullptr);
}

TEST_F(MemoryHandler, LogsOneFatalLineAndExits)
{
    EXPECT_EXIT(
        {
            orxhost::HostLogFile log(&std::cerr);
            DllSetMemoryErrorHandler(&log, "geodb2");
            MemoryErrorInfo info{kMemoryErrorOutOfMemory};
            reportMemoryExhaustion(&info);
        },
        ::testing::ExitedWithCode(1), kLine);
}

TEST_F(MemoryHandler, AnAllocationFailureReachesTheHandler)
{
    EXPECT_EXIT(
        {
            orxhost::HostLogFile log(&std::cerr);
            DllSetMemoryErrorHandler(&log, "geodb2");
            std::get_new_handler()();  // what operator new calls when it finds no memory
        },
        ::testing::ExitedWithCode(1), kLine);
}

TEST_F(MemoryHandler, WithoutALogFileItOnlyExits)
{
    // The empty pattern accepts whatever stderr holds, so just the exit code is checked. The info
    // carries 7 to keep it apart from the expected status 1.
    EXPECT_EXIT(
        {
            DllSetMemoryErrorHandler(nullptr, "geodb2");
            MemoryErrorInfo info{7};
            reportMemoryExhaustion(&info);
        },
        ::testing::ExitedWithCode(1), "");
}

// The log is allocated and not deleted, so it still exists when the exit callbacks run.
orxhost::HostLogFile* g_exitLog = nullptr;

TEST_F(MemoryHandler, ASecondFailureWhileExitingLogsNothingMore)
{
    const std::string path = logPath();
    EXPECT_EXIT(
        {
            g_exitLog = new orxhost::HostLogFile();
            g_exitLog->openFile(path);
            DllSetMemoryErrorHandler(g_exitLog, "geodb2");
            std::atexit([] {
                // Runs during normal process exit, which makes it a second call while the first is
                // still ending the process.
                MemoryErrorInfo again{1};
                reportMemoryExhaustion(&again);
            });
            MemoryErrorInfo info{1};
            reportMemoryExhaustion(&info);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(occurrences(readAndRemove(path), "Insufficient memory available"), 1u);
    // Otherwise later child processes would inherit this path.
    unsetenv("GEODB_MEMORY_TEST_LOG");
}

}  // namespace
