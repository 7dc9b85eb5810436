// Runs a program through copy_measure, which spawns it from a small process
// so that the peak resident size is the program's own, not that of the
// benchmark with the sources it made.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

// A program's status, CPU seconds, peak resident size (kB), system seconds,
// waits (voluntary context switches) and minor page faults.
struct ChildRun {
    int status = -1;
    double cpuSeconds = 0.0;
    long peakKilobytes = 0;
    double systemSeconds = 0.0;
    long waits = 0;
    long minorFaults = 0;
};

// `figures` is the file copy_measure writes the three numbers to.
inline ChildRun runMeasured(const std::string& figures, const std::vector<std::string>& arguments)
{
    std::vector<std::string> all = {COPY_MEASURE_PROGRAM, figures};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (const std::string& a : all)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::filesystem::remove(figures);
    ChildRun run;
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        !(std::ifstream(figures) >> run.status >> run.cpuSeconds >> run.peakKilobytes >> run.systemSeconds >>
          run.waits >> run.minorFaults))
        run.status = -1;
    return run;
}
