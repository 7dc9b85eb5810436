// com-register REGISTRY LIBRARY...: writes the class registry file, a line
// "{CLSID} library" for every class a library registers when it loads, the
// library's path relative to the registry file's folder.
#include "com/apartment.h"
#include "com/guid.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

// The classes the library registers as it loads; false when it does not load.
bool classesOf(const std::filesystem::path& library, std::vector<CLSID>& added)
{
    std::vector<CLSID> before = com::registeredClasses();
    if (!dlopen(library.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
        std::fprintf(stderr, "com-register: %s\n", dlerror());
        return false;
    }
    std::vector<CLSID> after = com::registeredClasses();
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: com-register REGISTRY LIBRARY...\n");
        return 2;
    }
    std::filesystem::path registry = std::filesystem::absolute(argv[1]);
    std::ostringstream text;
    for (int i = 2; i < argc; ++i) {
        std::filesystem::path library = std::filesystem::absolute(argv[i]);
        std::vector<CLSID> classes;
        if (!classesOf(library, classes))
            return 1;
        std::filesystem::path relative = library.lexically_relative(registry.parent_path());
        for (const CLSID& clsid : classes)
            text << com::formatGuid(clsid) << ' ' << relative.string() << '\n';
    }
    std::ofstream out(registry);
    out << text.str();
    return out.good() ? 0 : 1;
}
