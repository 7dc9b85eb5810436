// The command line of orx-translate.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orxtranslate {

enum class Command { Help, Read, Write, Copy };

struct Endpoint {
    std::string format;   // format type name
    std::string dataset;  // path, connection file or connection keywords
};

struct Options {
    Command command = Command::Help;
    Endpoint source;      // read, copy
    Endpoint target;      // write, copy
    std::string keyword;  // empty: the format type name
    std::vector<std::pair<std::string, std::string>> directives;
    std::string mappingFile;
    std::string featureFile;  // -o for read, -i for write; empty: stdout/stdin
    std::string plugin;       // empty: next to the build folder
    bool schema = false;      // read: schema lines before the features
};

// Throws UsageError with a message for a command line that does not read.
struct UsageError {
    std::string message;
};

Options parseCommandLine(const std::vector<std::string>& arguments);
std::string usageText();

}  // namespace orxtranslate
