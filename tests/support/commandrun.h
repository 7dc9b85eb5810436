// Running a program as a user does, from a shell command line: its exit
// status and what it wrote to standard output; and the base64 texts its
// feature lines carry binary values in.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace testsupport {

struct CommandRun {
    int status = -1;     // the exit status; -1 when it did not exit
    std::string output;  // what it wrote to standard output, in order
};

inline CommandRun runCommand(const std::string& command)
{
    CommandRun result;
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

// The bytes of a base64 text, up to its padding.
inline std::vector<uint8_t> fromBase64(const std::string& text)
{
    static const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const size_t digit = kDigits.find(c);
        if (digit == std::string::npos)
            break;
        bits = (bits << 6) | uint32_t(digit);
        if ((count += 6) >= 8)
            bytes.push_back(uint8_t(bits >> (count -= 8)));
    }
    return bytes;
}

}  // namespace testsupport
