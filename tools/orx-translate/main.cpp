// orx-translate: runs a translation through the geodatabase plug-in, loaded
// as a host loads it.
#include "commandline.h"
#include "translation.h"

#include <exception>
#include <iostream>

// Parses the command line, runs one translation with its log on standard error, and turns the
// outcome into the exit status: 2 for a UsageError, 0 for help, 1 for a standard exception,
// otherwise what run() returns.
int main(int argc, char** argv)
{
    using namespace orxtranslate;
    Options options;
    try {
        // argv[0] is the program's name, so parsing starts one past it.
        options = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::cerr << "orx-translate: " << error.message << "\n\n" << usageText();
        return 2;
    }
    if (options.command == Command::Help) {
        std::cout << usageText();
        return 0;
    }
    try {
        Translation translation(options, std::cerr);
        return translation.run();
    } catch (const std::exception& error) {
        std::cerr << "orx-translate: the translation stopped: " << error.what() << '\n';
        return 1;
    }
}
