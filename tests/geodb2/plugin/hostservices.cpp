// What readers and writers say when the host gives them no geometry tools,
// no raster tools or no coordinate-system service, or when its service
// refuses a conversion: one numbered error for the session (or for the name
// refused), the features failed, and nothing else stored.
#include "writertesting.h"

#include "core/geodbmessages.h"
#include "core/orxobsoletestringimp.h"
#include "plugin/geodbreader.h"
#include "com/fault.h"

#include "orx/host/geometrytools.h"
#include "orx/host/hostfeature.h"
#include "orx/host/raster.h"
#include "orx/host/rastertools.h"
#include "orx/iorxraster.h"

#include <string>

namespace {

using orxhost::HostFeature;
using orxhost::test::describe;
using orxhost::test::logged;

// A host that lacks a service, or one whose service refuses every call.
struct HostLack {
    const char* name;
    bool geometryTools;
    bool coordinateSystems;
    const char* refusingCall;  // armed to fail always; null for none
    uint32_t message;
    std::vector<std::string> params;
};

class HostServices : public writertest::WriterTest {
protected:
    // The host fills the plug-in-wide log before it loads a plug-in; the
    // spatial-reference conversion reports there.
    void SetUp() override
    {
        WriterTest::SetUp();
        ORXPluginStatics::setLogFile(&log);
    }
    void TearDown() override
    {
        WriterTest::TearDown();
        ORXPluginStatics::setLogFile(nullptr);
    }

    void lack(const HostLack& c)
    {
        if (!c.geometryTools)
            ORXPluginStatics::setGeometryTools(nullptr);
        if (c.refusingCall)
            com::faults().arm(c.refusingCall, E_FAIL, u"refused", com::kAlways);
    }

    static void well(HostFeature& feature, double x)
    {
        feature.setFeatureType("Wells");
        feature.setCoordSys("EPSG:4326");
        feature.setAttributeInt("Depth", 10);
        feature.setGeometry(orxhost::geometryTools().createPoint2D(x, 2.0));
    }

    // Writes two wells into a new geodatabase with every service there.
    void writeWells()
    {
        directives({"_DEF Wells geodb_type geodb_point Depth integer"});
        GeodbWriter& writer = create();
        ASSERT_EQ(writer.open(gdb.c_str()), 0u) << describe(log);
        for (double x : {1.0, 2.0}) {
            HostFeature feature;
            well(feature, x);
            ASSERT_EQ(writer.write(feature), 0u) << describe(log);
        }
        ASSERT_EQ(writer.close(), 0u) << describe(log);
        destroyLast();
        log.clear();
    }

    // A raster of 2 x 2 cells of one byte, made by the host's own tools.
    static IORXRaster* cells()
    {
        IORXRasterTools& tools = orxhost::hostRasterTools();
        IORXRaster* raster =
            tools.createRaster(tools.createRasterProperties(2, 2, 1, 1, 0.5, 0.5, 0, 2, 0, 0));
        IORXRasterBand* band =
            tools.createBand(nullptr, raster->getProperties().clone(),
                             tools.createBandProperties("b", ORX_Interpretation::UINT8, 1, 2, 2), nullptr);
        EXPECT_EQ(raster->appendBand(band), 0u);
        return raster;
    }

    IORXReader* createReader(IORXCoordSysManager* coordSys)
    {
        IORXReader* reader = nullptr;
        EXPECT_EQ(
            ORX_createReader(&log, &mapping, coordSys, &reader, "GEODATABASE_FILE", writertest::kKeyword),
            0u);
        return reader;
    }
};

// Every point shape needs the geometry tools and every new class the
// service: without them, or with a service that refuses, each feature
// fails, the cause is said once, and no row is stored.
TEST_F(HostServices, AWriterSaysOnceWhatTheHostLacks)
{
    const HostLack cases[] = {
        {"no geometry tools", false, true, nullptr, kNoGeometryTools, {"Wells"}},
        {"no coordinate-system service", true, false, nullptr, kNoCoordSysService, {"Wells"}},
        {"a refused name",
         true,
         true,
         "IORXCoordSysManager::coordSysToFlavourText",
         kCoordSysNameRefused,
         {"Wells", "EPSG:4326", "ESRI"}},
    };
    for (const HostLack& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        gdb = dir.file(std::string(c.name) + ".gdb");
        directives({"_DEF Wells geodb_type geodb_point Depth integer"});
        IORXWriter* made = nullptr;
        ASSERT_EQ(ORX_createWriter(&log, &mapping, c.coordinateSystems ? &coordinateSystems : nullptr, &made,
                                   "GEODATABASE_FILE", writertest::kKeyword),
                  0u);
        writers.push_back(made);
        auto& writer = *static_cast<GeodbWriter*>(made);
        lack(c);
        ASSERT_EQ(writer.open(gdb.c_str()), 0u) << describe(log);
        for (double x : {1.0, 2.0}) {
            HostFeature feature;
            well(feature, x);
            EXPECT_NE(writer.write(feature), 0u) << describe(log);
        }
        com::faults().reset();
        ORXPluginStatics::setGeometryTools(session.getGeometryTools());
        EXPECT_EQ(log.count(c.message), 1u) << describe(log);
        EXPECT_TRUE(logged(log, c.message, kORXError, c.params)) << describe(log);
        (void)writer.close();  // a close after refused features may fail; the rows are what counts
        destroyLast();
        EXPECT_LE(rowCount(u"Wells"), 0);
    }
}

// Reading a point class as geometry objects needs the geometry tools, and
// its coordinate system the service: without them the read fails with the
// cause said once, however many rows follow.
TEST_F(HostServices, AReaderSaysOnceWhatTheHostLacks)
{
    writeWells();
    const HostLack cases[] = {
        {"no geometry tools", false, true, nullptr, kNoGeometryTools, {"Wells"}},
        {"no coordinate-system service", true, false, nullptr, kNoCoordSysService, {"Wells"}},
        {"a refused text",
         true,
         true,
         "IORXCoordSysManager::flavourTextToCoordSys",
         kCoordSysTextRefused,
         {"Wells"}},
    };
    for (const HostLack& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        directives({"_IDS Wells", "_USE_RICH_GEOMETRY yes"});
        IORXReader* made = createReader(c.coordinateSystems ? &coordinateSystems : nullptr);
        ASSERT_NE(made, nullptr);
        auto& reader = *static_cast<GeodbReader*>(made);
        lack(c);
        uint32_t status = 0;
        ORXObsoleteStringArrayImp params;
        if (reader.open(gdb.c_str(), params) == 0) {
            for (int row = 0; row < 3 && status == 0; ++row) {
                HostFeature feature;
                uint32_t end = 0;
                status = reader.read(feature, end);
                if (end)
                    break;
            }
        } else {
            status = 1;
        }
        com::faults().reset();
        ORXPluginStatics::setGeometryTools(session.getGeometryTools());
        EXPECT_NE(status, 0u) << describe(log);
        EXPECT_EQ(log.count(c.message), 1u) << describe(log);
        EXPECT_TRUE(logged(log, c.message, kORXError, c.params, c.message != kCoordSysTextRefused))
            << describe(log);
        (void)reader.close();  // the failure is the read's
        ORX_destroyReader(made);
        GeodbWorkspaceFactory::destroyForTesting();
    }
}

// A raster dataset writer whose session has no raster tools refuses each
// raster with that cause, said once.
TEST_F(HostServices, ARasterWriterWithoutRasterToolsSaysSoOnce)
{
    directives({"_DEF Tiles geodb_type geodb_raster"});
    GeodbWriter& writer = create("GEODATABASE_FILE_RASTER_DATASET");
    ASSERT_EQ(writer.open(gdb.c_str()), 0u) << describe(log);
    IORXRasterTools* tools = session.getRasterTools();
    session.setRasterTools(nullptr);
    for (int i = 0; i < 2; ++i) {
        HostFeature feature;
        feature.setFeatureType("Tiles");
        feature.setCoordSys("EPSG:4326");
        feature.setGeometry(cells());
        EXPECT_NE(writer.write(feature), 0u) << describe(log);
    }
    session.setRasterTools(tools);
    EXPECT_EQ(log.count(kNoRasterTools), 1u) << describe(log);
    EXPECT_TRUE(logged(log, kNoRasterTools, kORXError, {"Tiles"})) << describe(log);
    EXPECT_EQ(log.count(kNotARaster), 0u) << describe(log);
    (void)writer.close();  // the refusals are what counts
}

}  // namespace
