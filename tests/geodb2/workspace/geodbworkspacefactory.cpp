// The workspace factory: how dataset names are classified and given the
// extension of their kind.
#include "workspace/geodbworkspacefactory.h"

#include "core/geodbformattypes.h"

#include <gtest/gtest.h>

namespace {

TEST(WorkspaceFactoryNames, WriterDatasetNamesGetTheExtensionOfTheirKind)
{
    struct Case {
        uint32_t category;
        const char* name;
        const char* fixed;
    } cases[] = {
        {kWorkspaceFile, "C:\\data\\out", "C:\\data\\out.gdb"},
        {kWorkspaceFile, "C:\\data\\out.", "C:\\data\\out.gdb"},
        {kWorkspaceFile, "C:\\data\\out.gdb", "C:\\data\\out.gdb"},
        {kWorkspaceFile, "C:\\data\\out.GDB", "C:\\data\\out.GDB"},
        {kWorkspaceFile, "C:\\data\\out.shp", "C:\\data\\out.gdb"},
        // A point in a folder name is not an extension.
        {kWorkspaceFile, "/tmp/a.b/out", "/tmp/a.b/out.gdb"},
        {kWorkspaceMobile, "/tmp/out", "/tmp/out.geodatabase"},
        {kWorkspaceMobile, "/tmp/out.gdb", "/tmp/out.geodatabase"},
        {kWorkspaceMobile, "/tmp/out.Geodatabase", "/tmp/out.Geodatabase"},
        {kWorkspacePersonal, "C:\\data\\out", "C:\\data\\out.mdb"},
        {kWorkspaceEnterprise, "out", "out.gdb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GeodbWorkspaceFactory::fixDatasetExtension(c.category, c.name), c.fixed) << c.name;
}

TEST(WorkspaceFactoryNames, ExtensionDecidesBetweenFileAndPersonal)
{
    struct Case {
        uint32_t format;
        const char* name;
        uint32_t type;
    } cases[] = {
        {kFormatFile, "C:\\data\\out.mdb", kFormatMdb},
        {kFormatFile, "C:\\data\\out.MDB", kFormatMdb},
        {kFormatFile, "C:\\data\\out.gdb", kFormatFile},
        {kFormatFile, "C:\\data\\out", kFormatFile},
        {kFormatFile, "C:\\data\\out.", kFormatFile},
        {kFormatMdb, "C:\\data\\out.Gdb", kFormatFile},
        {kFormatMdb, "C:\\data\\out.mdb", kFormatMdb},
        // Only the file and personal formats are reclassified.
        {kFormatMobileGeodatabase, "/tmp/x.mdb", kFormatMobileGeodatabase},
        {kFormatFileRasterDataset, "/tmp/x.mdb", kFormatFileRasterDataset},
        {kFormatNone, "/tmp/x.gdb", kFormatNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GeodbWorkspaceFactory::workspaceTypeOf(c.format, c.name), c.type) << c.name;
}

} // namespace
