// The reader and writer as far as they go without a usable Esri runtime or
// workspace factory: COM initialisation, the opening steps and the messages
// of each call.
#include "plugin/geodbreader.h"
#include "plugin/geodbwriter.h"

#include "arcobjects/engine/enterprisefactory.h"
#include "arcobjects/esriutils/esriutils.h"
#include "arcobjects/workspace.h"
#include "com/apartment.h"
#include "plugin/geodbentrypoints.h"
#include "core/geodbutilitycenter.h"
#include "core/orxobsoletestringimp.h"
#include "orx/host/hostfeature.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hostsession.h"
#include "orx/host/hosttest.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using orxhost::HostLogFile;
using orxhost::test::logged;

class ReaderAndWriter : public ::testing::Test {
protected:
    // Without the engine's enterprise workspace factory the runtime counts
    // as unusable.
    void SetUp() override
    {
        com::unregisterClass(CLSID_SdeWorkspaceFactory);
        ORX_initialize(&services);
    }
    void TearDown() override
    {
        ORX_initialize(nullptr);
        EXPECT_EQ(utilityCenterInstance(), nullptr);
        aoengine::registerEnterpriseWorkspaceFactory();
    }

    HostLogFile log;
    orxhost::HostSession session{&log};
    orxhost::HostPluginServices services{session};
};

TEST_F(ReaderAndWriter, ReaderOpenStopsWhereTheRuntimeIsMissing)
{
    IORXReader* reader = nullptr;
    ASSERT_EQ(ORX_createReader(&log, nullptr, nullptr, &reader, "ESRI_MOBILE_GEODATABASE", "KW"), 0u);
    ORXObsoleteStringArrayImp params;
    EXPECT_EQ(reader->open("x.geodatabase", params), 1u);
    EXPECT_TRUE(logged(log, 901690, kORXInform, {"Esri Mobile Geodatabase"}));
    EXPECT_TRUE(orxhost::test::loggedNumber(log, 901672, kORXInform));
    // Without an enterprise workspace factory the runtime is unusable.
    EXPECT_TRUE(orxhost::test::loggedNumber(log, 402356, kORXError));
    EXPECT_EQ(services.sessionService().outstanding(), 1);

    // A second open after the failure tries again with what it has.
    EXPECT_EQ(reader->open("x.geodatabase", params), 1u);
    EXPECT_EQ(log.count(402356), 2u);
    EXPECT_EQ(utilityCenterReferenceCount(), 1);

    // Reading without a workspace fails.
    orxhost::HostFeature feature;
    uint32_t end = 7;
    EXPECT_EQ(reader->read(feature, end), 1u);
    EXPECT_EQ(end, 0u);
    EXPECT_EQ(reader->readSchema(feature, end), 1u);
    EXPECT_TRUE(logged(log, 901656, kORXError, {"Esri Mobile Geodatabase"}));

    log.clear();
    EXPECT_EQ(reader->abort(), 0u);
    // Closing and aborting name the mobile geodatabase plainly.
    EXPECT_TRUE(logged(log, 901692, kORXWarning, {"Esri Geodatabase"}));
    EXPECT_TRUE(logged(log, 901691, kORXInform, {"Esri Geodatabase"}));
    ORX_destroyReader(reader);
    EXPECT_EQ(services.sessionService().outstanding(), 0);
}

TEST_F(ReaderAndWriter, ReaderWithoutSessionFails)
{
    ORX_initialize(nullptr);
    IORXReader* reader = nullptr;
    ORX_createReader(&log, nullptr, nullptr, &reader, "GEODATABASE_FILE", "KW");
    ORXObsoleteStringArrayImp params;
    EXPECT_EQ(reader->open("x.gdb", params), 1u);
    EXPECT_TRUE(orxhost::test::loggedNumber(log, 901669, kORXError));
    EXPECT_TRUE(orxhost::test::loggedNumber(log, 901800, kORXError));
    EXPECT_EQ(log.count(901656), 0u);
    ORX_destroyReader(reader);
}

TEST_F(ReaderAndWriter, WriterOpenStopsWithoutAMappingFile)
{
    esriSetInstalledProduct(wyn::ex::UString("ArcGIS Pro"), ArcGISVersion(3, 1, 0));
    IORXWriter* writer = nullptr;
    ASSERT_EQ(ORX_createWriter(&log, nullptr, nullptr, &writer, "ESRI_KNOWLEDGE_GRAPH", "KW"), 0u);
    // A writer without a mapping file stops before it opens anything.
    EXPECT_EQ(writer->open("kg"), 1u);
    EXPECT_TRUE(logged(log, 402496, kORXError, {"Esri Knowledge"}));
    EXPECT_TRUE(logged(log, 402458, kORXWarning, {"ArcGIS Pro", "3.1.0", "2.3.0", "2.9.0"}));
    // Nothing was opened: every call that needs the write context says so.
    orxhost::HostFeature feature;
    EXPECT_EQ(writer->write(feature), 1u);
    EXPECT_EQ(writer->startTransaction(), 1u);
    EXPECT_EQ(writer->commitTransaction(), 1u);
    EXPECT_EQ(writer->rollbackTransaction(), 1u);
    EXPECT_EQ(log.count(402492), 4u);
    ORXObsoleteStringArrayImp line;
    EXPECT_EQ(writer->addDefinitionLine(line), 0u);
    EXPECT_EQ(writer->operation7(), 0u);
    EXPECT_EQ(writer->operation12(), 0u);
    EXPECT_EQ(writer->operation13(), 1u);
    EXPECT_EQ(writer->close(), 0u);
    EXPECT_EQ(writer->abort(), 0u);
    ORX_destroyWriter(writer);
    esriClearInstalledProduct();
}

TEST_F(ReaderAndWriter, ComIsBalancedOnTheirThread)
{
    std::thread([] {
        {
            GeodbReader reader("GEODATABASE_FILE", "KW");
            EXPECT_TRUE(com::apartmentState().initialised);
            EXPECT_FALSE(com::apartmentState().multithreaded);
        }
        EXPECT_FALSE(com::apartmentState().initialised);
    }).join();

    // A thread in the other model is left as it was.
    std::thread([] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        {
            GeodbWriter writer("GEODATABASE_FILE", "KW");
            GeodbReader reader("GEODATABASE_FILE", "KW");
        }
        EXPECT_TRUE(com::apartmentState().multithreaded);
        EXPECT_EQ(com::apartmentState().count, 1);
        CoUninitialize();
    }).join();
}

}  // namespace
