// make-sample-gdb: writes the sample file geodatabase of the main job.
//   make-sample-gdb PATH.gdb [POINTS]
#include "samplegdb.h"

#include "com/apartment.h"

#include <cstdlib>
#include <iostream>
#include <string>

// Status 2 means wrong arguments, 1 that the geodatabase could not be made, and 0 success.
int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: make-sample-gdb PATH.gdb [POINTS]\n";
        return 2;
    }
    long points = 4;
    if (argc == 3) {
        char* end = nullptr;
        points = std::strtol(argv[2], &end, 10);
        // The number must fill the whole argument: "12x" stops at the x and is refused. An empty
        // argument parses as 0 and fails the lower bound.
        if (!end || *end != '\0' || points < 4 || points > 100000000) {
            std::cerr << "make-sample-gdb: POINTS is a whole number from 4 to 100000000, not '" << argv[2]
                      << "'\n";
            return 2;
        }
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::string failure = samplegdb::createSampleGeodatabase(argv[1], points);
    // The engine pointers are local to the call above and released by now, as they must be before
    // COM closes. The message is a plain string and stays valid.
    CoUninitialize();
    if (!failure.empty()) {
        std::cerr << "make-sample-gdb: " << failure << '\n';
        return 1;
    }
    std::cout << "make-sample-gdb: wrote " << argv[1] << " (table " << samplegdb::kTableName
              << ", point class " << samplegdb::kPointClassName << " with " << points << " points, domains "
              << samplegdb::kCodedDomainName << " and " << samplegdb::kRangeDomainName << ")\n";
    return 0;
}
