// Running orx-translate as a user does: its exit status and what it wrote
// to standard error and output.
#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace programtest {

struct ProgramRun {
    int status;
    std::string output;  // standard error (and output), in order
};

// Runs a shell command line, collecting what it writes to standard output.
inline ProgramRun runCommand(const std::string& command)
{
    ProgramRun result{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, got);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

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

}  // namespace programtest
