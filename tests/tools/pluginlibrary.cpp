// libgeodb2.so as the host sees it: only the entry points are exported, and
// they answer as a host expects.
#include "pluginlibrary.h"

#include "orx/orxplugincapabilities.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

using orxtranslate::PluginLibrary;

// Checks the built plugin library from outside, first by listing its dynamic symbols with nm and
// then by loading it through PluginLibrary and calling an entry point. The export test compares
// the list with a fixed set of names in both directions, so a stray export and a lost entry point
// both fail. The remaining tests cover the loader, including what it reports for a file that does
// not exist.
std::set<std::string> exportedSymbols(const std::string& library)
{
    std::set<std::string> names;
    // The -D option lists the dynamic symbols, and --defined-only leaves out those the library
    // merely imports.
    FILE* pipe = popen(("nm -D --defined-only " + library).c_str(), "r");
    if (!pipe)
        return names;
    char line[1024];
    while (fgets(line, sizeof line, pipe)) {
        std::istringstream fields(line);
        std::string address, type, name;
        // A line counts only if it has all three columns, address, type and name; from "0001 T
        // ORX_initialize" the last is kept.
        if (fields >> address >> type >> name)
            names.insert(name);
    }
    pclose(pipe);
    return names;
}

TEST(PluginLibrary, ExportsOnlyTheEntryPoints)
{
    const std::set<std::string> allowed{"ORX_initialize",
                                        "ORX_acceptSession",
                                        "ORX_getPluginCapabilities",
                                        "ORX_createReader",
                                        "ORX_destroyReader",
                                        "ORX_createWriter",
                                        "ORX_destroyWriter",
                                        "DllSetMemoryErrorHandler",
                                        "gdbCreateGeodbProxyManager",
                                        "gdbDeleteGeodbProxyManager",
                                        "gdbStringHoldsYesValue"};
    const std::set<std::string> exported = exportedSymbols(GEODB2_LIBRARY);
    // Without this check an nm that could not run would give an empty set, and the loop below
    // would pass without testing anything.
    EXPECT_FALSE(exported.empty());
    for (const std::string& name : exported)
        EXPECT_TRUE(allowed.count(name)) << "exported: " << name;
    // Only these names are required. The others in the allowed set may be exported but are not
    // demanded here.
    for (const char* name : {"ORX_initialize", "ORX_createReader", "ORX_createWriter",
                             "DllSetMemoryErrorHandler", "gdbStringHoldsYesValue"})
        EXPECT_TRUE(exported.count(name)) << "missing: " << name;
}

TEST(PluginLibrary, CapabilitiesAreOneObject)
{
    PluginLibrary library(GEODB2_LIBRARY);
    ASSERT_TRUE(library.loaded()) << library.error();
    ORXPluginCapabilities* first = library.entry().getPluginCapabilities();
    ASSERT_NE(first, nullptr);
    // Compares the pointers, not the contents: a second call must hand back the same object.
    EXPECT_EQ(library.entry().getPluginCapabilities(), first);
    EXPECT_STREQ(first->version, "3.8 20210302");
}

TEST(PluginLibrary, DefaultPathIsTheBuildsLibrary)
{
    // The test programs live one level deeper than the driver; only the
    // file name is the same.
    EXPECT_NE(PluginLibrary::defaultPath().find("libgeodb2.so"), std::string::npos);
    // A failed load does not throw; it shows through loaded and an error text.
    PluginLibrary missing("/tmp/no-such-libgeodb2.so");
    EXPECT_FALSE(missing.loaded());
    EXPECT_FALSE(missing.error().empty());
}

}  // namespace
