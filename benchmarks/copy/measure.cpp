// Runs a program with its output discarded and writes its exit status, CPU
// seconds (user and system), peak resident size (kB), system seconds, the
// times it waited (voluntary context switches: for the disk, a lock, a
// thread) and its minor page faults into a file:
//   copy_measure FILE PROGRAM [ARGUMENT...]
// A child's peak resident size counts what its parent held when it was
// spawned; this program is small, so the figures are the program's own.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>

extern char** environ;

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = 0;
    rusage usage{};
    const bool ran = posix_spawnp(&pid, argv[2], &actions, nullptr, argv + 2, environ) == 0 &&
                     wait4(pid, &status, 0, &usage) == pid;
    posix_spawn_file_actions_destroy(&actions);
    FILE* out = std::fopen(argv[1], "w");
    if (!out)
        return 1;
    const double seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    const double systemSeconds =
        static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) * 1e-6;
    std::fprintf(out, "%d %.6f %ld %.6f %ld %ld\n", ran && WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                 seconds, usage.ru_maxrss, systemSeconds, usage.ru_nvcsw, usage.ru_minflt);
    return std::fclose(out) == 0 ? 0 : 1;
}
