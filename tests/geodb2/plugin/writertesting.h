// The fixture of the writer tests: writers made as the host makes them, over
// a mapping file of directives, with the host's log, session and services.
#pragma once

#include "plugin/geodbwriter.h"

#include "enginetesting.h"

#include "arcobjects/table.h"
#include "plugin/geodbentrypoints.h"
#include "workspace/geodbworkspacefactory.h"

#include "orx/host/coordsys.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hostmappingfile.h"
#include "orx/host/hostsession.h"
#include "orx/host/hosttest.h"
#include "orx/orxpluginutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace writertest {

inline constexpr const char* kKeyword = "GEODB_OUT";

class WriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ORX_initialize(&services);
        // The host hands its geometry tools to every plug-in it loads.
        ORXPluginStatics::setGeometryTools(session.getGeometryTools());
        gdb = dir.file("out.gdb");
    }
    void TearDown() override
    {
        for (IORXWriter*& writer : writers)
            ORX_destroyWriter(writer);
        ORX_initialize(nullptr);
        ORXPluginStatics::setGeometryTools(nullptr);
        GeodbWorkspaceFactory::destroyForTesting();
    }

    void directives(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += std::string(kKeyword) + line + "\n";
        ASSERT_TRUE(mapping.loadText(text)) << mapping.lastError();
    }

    GeodbWriter& create(const char* formatTypeName = "GEODATABASE_FILE")
    {
        IORXWriter* writer = nullptr;
        EXPECT_EQ(ORX_createWriter(&log, &mapping, &coordinateSystems, &writer, formatTypeName, kKeyword),
                  0u);
        writers.push_back(writer);
        return *static_cast<GeodbWriter*>(writer);
    }

    // Destroys the last writer made, which gives its geodatabase back.
    void destroyLast()
    {
        ORX_destroyWriter(writers.back());
        writers.pop_back();
        GeodbWorkspaceFactory::destroyForTesting();
    }

    // The number of rows of a table of the geodatabase written, -1 when it
    // cannot be opened.
    long rowCount(const std::u16string& table) const
    {
        com::Ptr<IWorkspace> workspace;
        com::Ptr<ITable> opened;
        LONG rows = -1;
        if (enginetest::openWorkspace(gdb, workspace) != S_OK ||
            com::Ptr<IFeatureWorkspace>(workspace)->OpenTable(com::Bstr(table).get(), &opened) != S_OK ||
            opened->RowCount(nullptr, &rows) != S_OK)
            return -1;
        return rows;
    }

    enginetest::TempDir dir;
    std::string gdb;
    orxhost::HostLogFile log;
    orxhost::HostSession session{&log};
    orxhost::HostPluginServices services{session};
    orxhost::HostMappingFile mapping{&log};
    // The host's coordinate-system service, the third object it hands over.
    orxhost::HostCoordSysManager coordinateSystems{&log};
    std::vector<IORXWriter*> writers;
};

// The features dumped to the log at a severity.
inline std::size_t dumps(const orxhost::HostLogFile& log, int32_t severity)
{
    std::size_t count = 0;
    for (const orxhost::LogRecord& r : log.records())
        count += r.kind == orxhost::LogRecord::kFeature && r.severity == severity ? 1 : 0;
    return count;
}

}  // namespace writertest
