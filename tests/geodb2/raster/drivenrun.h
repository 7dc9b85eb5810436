// Running the host driver with the plug-in as a user does, for the raster
// tests that copy or read through it: the program and the library are the
// built ones the test's target names.
#pragma once

#include "commandrun.h"

#include <string>

namespace rastertest {

// Runs the host driver with `arguments`, appends what it wrote (standard
// error too) to `output` and answers its exit status.
inline int runDriver(const std::string& arguments, std::string& output)
{
    const std::string command =
        std::string(ORX_TRANSLATE_PROGRAM) + " --plugin " + GEODB2_LIBRARY + " " + arguments + " 2>&1";
    const testsupport::CommandRun run = testsupport::runCommand(command);
    output += run.output;
    return run.status;
}

}  // namespace rastertest
