// The writer as the host drives it: open on a geodatabase it creates, the
// directives it refuses, the transaction calls, close with and without an
// abort, a close that fails and is tried again, and the spatial domain of
// sorted features.
#include "writertesting.h"

#include "rasterfiles.h"

#include "arcobjects/mosaic.h"
#include "arcobjects/mosaicoperations.h"
#include "arcobjects/spatialreference.h"
#include "com/fault.h"

#include "core/writermoderecord.h"
#include "core/writersettings.h"

#include "orx/host/hostfeature.h"
#include "orx/host/hostmessages.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using orxhost::HostLogFile;
using orxhost::test::logged;
using orxhost::test::loggedNumber;
using writertest::dumps;
using writertest::kKeyword;

class WriterTest : public writertest::WriterTest {
protected:
    // A table with a global-ID field in the geodatabase written.
    void makeAssets()
    {
        com::Ptr<IWorkspace> workspace = enginetest::createWorkspace(dir, "out.gdb");
        enginetest::createTable(workspace, u"Assets",
                                enginetest::fields({enginetest::field(u"OBJECTID", esriFieldTypeOID),
                                                    enginetest::field(u"GlobalID", esriFieldTypeGlobalID),
                                                    enginetest::field(u"Name", esriFieldTypeString, 20)}));
    }

    // A mosaic dataset Tiles in the geodatabase written, and a folder of one
    // raster to add to it.
    std::string makeMosaic()
    {
        const std::string tiles = dir.file("tiles");
        std::filesystem::create_directory(tiles);
        EXPECT_TRUE(testsupport::writeGeoTiff(tiles + "/a.tif", {}));
        com::Ptr<IWorkspace> workspace = enginetest::createWorkspace(dir, "out.gdb");
        com::Ptr<IMosaicWorkspaceExtension> extension;
        EXPECT_EQ(enginetest::create<IMosaicWorkspaceExtensionHelper>(CLSID_MosaicWorkspaceExtensionHelper)
                      ->FindExtension(workspace, &extension),
                  S_OK);
        com::Ptr<IMosaicDataset> made;
        EXPECT_EQ(extension->CreateMosaicDataset(
                      com::Bstr(u"Tiles").get(),
                      enginetest::create<ISpatialReference>(CLSID_UnknownCoordinateSystem),
                      enginetest::create<ICreateMosaicDatasetParameters>(CLSID_CreateMosaicDatasetParameters),
                      nullptr, &made),
                  S_OK);
        return tiles;
    }

    // Whether Assets has a registered global-ID field.
    bool hasGlobalIds() const
    {
        com::Ptr<IWorkspace> workspace;
        com::Ptr<ITable> table;
        VARIANT_BOOL registered = VARIANT_FALSE;
        return enginetest::openWorkspace(gdb, workspace) == S_OK &&
               com::Ptr<IFeatureWorkspace>(workspace)->OpenTable(com::Bstr(u"Assets").get(), &table) ==
                   S_OK &&
               com::Ptr<IClassGlobalIDs>(table)->get_HasGlobalID(&registered) == S_OK &&
               registered == VARIANT_TRUE;
    }
};

TEST_F(WriterTest, DisplayNamesFollowTheExactTypeName)
{
    const struct {
        const char* type;
        const char* name;
    } cases[] = {{"GEODATABASE_FILE", "Esri Geodatabase"},
                 {"ESRI_MOBILE_GEODATABASE", "Esri Mobile Geodatabase"},
                 {"esri_mobile_geodatabase", "Esri Geodatabase"},
                 {"ESRI_KNOWLEDGE_GRAPH", "Esri Knowledge"}};
    for (const auto& c : cases)
        EXPECT_EQ(GeodbWriter(c.type, kKeyword).displayName().toUtf8(), c.name);
}

TEST_F(WriterTest, OpenCreatesTheGeodatabaseAndCloseCommitsOnce)
{
    GeodbWriter& writer = create();
    ASSERT_EQ(writer.open(gdb.c_str()), 0u) << orxhost::test::describe(log);
    EXPECT_TRUE(std::filesystem::is_directory(gdb));
    EXPECT_TRUE(loggedNumber(log, kWritingInTransactions, kORXInform));
    EXPECT_FALSE(writer.rollsBack());
    EXPECT_EQ(writer.startTransaction(), 0u);
    EXPECT_EQ(writer.startTransaction(), 1u);  // one is open already
    EXPECT_TRUE(logged(log, kTransactionAlreadyOpen, kORXError, {"0"}));
    EXPECT_EQ(writer.commitTransaction(), 0u);
    EXPECT_TRUE(logged(log, kTransactionCommitted, kORXInform, {"1"}));

    EXPECT_EQ(writer.close(), 0u);
    EXPECT_TRUE(logged(log, kLastTransactionCommitted, kORXInform, {"2"}));
    EXPECT_TRUE(logged(log, kWriterClosing, kORXInform, {"Esri Geodatabase"}));
    const std::size_t logged = log.records().size();
    EXPECT_EQ(writer.close(), 0u);
    EXPECT_EQ(log.records().size(), logged);
    // After the close there is no write context to ask.
    EXPECT_EQ(writer.commitTransaction(), 1u);
    EXPECT_TRUE(loggedNumber(log, kNoWriteContext, kORXError));
}

TEST_F(WriterTest, AnAbortRollsBackAndTheCloseStillSaysSo)
{
    GeodbWriter& writer = create();
    ASSERT_EQ(writer.open(gdb.c_str()), 0u) << orxhost::test::describe(log);
    EXPECT_EQ(writer.abort(), 0u);
    EXPECT_EQ(writer.close(), 0u);
    EXPECT_TRUE(logged(log, kTransactionRolledBack, kORXInform, {"1", "0", "TRANSACTION"}));
    EXPECT_EQ(log.count(kLastTransactionCommitted), 0u);
    EXPECT_TRUE(loggedNumber(log, kWriterClosing, kORXInform));
}

TEST_F(WriterTest, AFailedCloseIsNeitherCommittedLaterNorReportedAsSuccess)
{
    directives({"_END_SQL{0} UPDATE nothing SET x = 1"});
    GeodbWriter& writer = create();
    ASSERT_EQ(writer.open(gdb.c_str()), 0u) << orxhost::test::describe(log);
    EXPECT_EQ(writer.close(), kFinishingFailed);
    EXPECT_TRUE(writer.rollsBack());
    EXPECT_EQ(writer.close(), kFinishingFailed);
    EXPECT_EQ(log.count(kWriterClosing), 0u);
}

TEST_F(WriterTest, RefusedDirectivesFailTheOpen)
{
    const struct {
        std::vector<std::string> lines;
        uint32_t message;
    } cases[] = {
        {{"_USE_UPPER_CASE_NAMES yes"}, kUpperCaseNamesRefused},
        {{"_IGNORE_FAILED_FEATURE_ENTRY yes", "_MAX_NUMBER_FAILED_FEATURES -2"}, kBadMaxFailedFeatures},
        {{"_TRANSACTION_TYPE SOMETIMES"}, kUnknownTransactionType}};
    for (const auto& c : cases) {
        mapping = orxhost::HostMappingFile(&log);
        directives(c.lines);
        log.clear();
        GeodbWriter& writer = create();
        EXPECT_EQ(writer.open(gdb.c_str()), 1u);
        EXPECT_TRUE(loggedNumber(log, c.message, kORXError)) << orxhost::test::describe(log);
    }
}

TEST_F(WriterTest, FeaturesOfUndefinedTypesFailWithTheirMessage)
{
    GeodbWriter& writer = create();
    ASSERT_EQ(writer.open(gdb.c_str()), 0u) << orxhost::test::describe(log);
    orxhost::HostFeature feature;
    feature.setFeatureType("nowhere");
    EXPECT_EQ(writer.write(feature), 1u);
    EXPECT_TRUE(logged(log, kNoDefinition, kORXError, {"Esri Geodatabase", "nowhere"}));
    // The type's preparation is not tried again for its next feature.
    log.clear();
    (void)writer.write(feature);  // what the second feature meets is the table road's
    EXPECT_EQ(log.count(kNoDefinition), 0u);
}

TEST_F(WriterTest, TheSpatialDomainOfSortedFeaturesIsComputedFromTheirExtent)
{
    GeodbWriter& writer = create();
    ASSERT_EQ(writer.open(gdb.c_str()), 0u) << orxhost::test::describe(log);
    for (const auto& box : {std::vector<double>{0, 0, 0, 0}, {100, 50, 100, 50}}) {
        orxhost::HostFeature feature;
        feature.setFeatureType("points");
        feature.setGeometryType(kORXFeaturePoint);
        feature.setDimension(2);
        feature.addCoordinate(box[0], box[1], 0);
        // Without a sorting pipeline the feature is refused, but the extent
        // grows all the same.
        EXPECT_EQ(writer.queueForSorting(feature), kNoRelationshipPipeline);
    }
    EXPECT_EQ(log.count(kSortingFeatures), 1u);
    EXPECT_EQ(writer.sortedExtent().minX, 0.0);
    EXPECT_EQ(writer.sortedExtent().maxY, 50.0);
    log.clear();
    writer.computeSpatialDomain();
    EXPECT_TRUE(logged(log, kSpatialDomainComputed, kORXInform,
                       {"-1", "-1", "-20000", "1e+07", "10000", "0.838860798828125"}))
        << orxhost::test::describe(log);
}

TEST_F(WriterTest, FailedFeaturesFailTheWriteOrAreCountedOrRecorded)
{
    struct Case {
        std::vector<std::string> lines;
        std::vector<uint32_t> statuses;  // of the writes: a good one, then bad ones
        std::size_t errorDumps, warningDumps;
        bool summary, recorded;
    } cases[] = {
        {{}, {0, 1}, 1, 0, false, false},
        {{"_IGNORE_FAILED_FEATURE_ENTRY yes", "_MAX_NUMBER_FAILED_FEATURES 2"},
         {0, 0, 0, 1},
         1,
         1,
         true,
         false},
        {{"_IGNORE_FAILED_FEATURE_ENTRY yes", "_DUMP_FAILED_FEATURES yes",
          "_FFS_DUMP_FILE " + dir.file("bad.ffs")},
         {0, 0, 0, 0},
         0,
         0,
         false,
         true},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(run);
        mapping = orxhost::HostMappingFile(&log);
        std::vector<std::string> lines = c.lines;
        lines.push_back("_DEF roads geodb_type geodb_table lanes integer");
        directives(lines);
        log.clear();
        const std::string target = dir.file("f" + std::to_string(run++) + ".gdb");
        GeodbWriter& writer = create();
        ASSERT_EQ(writer.open(target.c_str()), 0u) << orxhost::test::describe(log);
        for (std::size_t i = 0; i < c.statuses.size(); ++i) {
            orxhost::HostFeature feature;
            feature.setFeatureType("roads");
            if (i == 0)
                feature.setAttributeInt("lanes", 2);
            else
                feature.setAttribute("lanes", "many");
            EXPECT_EQ(writer.write(feature), c.statuses[i]) << i << orxhost::test::describe(log);
        }
        EXPECT_EQ(writer.close(), 0u) << orxhost::test::describe(log);
        EXPECT_EQ(dumps(log, kORXError), c.errorDumps);
        EXPECT_EQ(dumps(log, kORXWarning), c.warningDumps);
        EXPECT_EQ(log.count(kRejectedFeatureCount) > 0, c.summary);
        if (c.summary) {
            EXPECT_TRUE(logged(log, kRejectedFeatureCount, kORXWarning, {"roads", "2"}));
            EXPECT_TRUE(loggedNumber(log, kTooManyFailedFeatures, kORXError));
        }
        EXPECT_EQ(std::filesystem::exists(dir.file("bad.ffs")), c.recorded);
    }
}

TEST_F(WriterTest, RowsWithRelationshipsMapTheirSourceIdsToTheStoredOnes)
{
    directives({"_DEF roads geodb_type geodb_table lanes integer"});
    GeodbWriter& writer = create();
    ASSERT_EQ(writer.open(gdb.c_str()), 0u) << orxhost::test::describe(log);
    for (int64_t source : {int64_t(7), int64_t(5000000000), int64_t(7)}) {
        orxhost::HostFeature feature;
        feature.setFeatureType("roads");
        feature.setAttributeInt("lanes", 1);
        feature.setAttribute("geodb_feature_has_relationships", "yes");
        feature.setAttributeInt64("geodb_oid", source);
        ASSERT_EQ(writer.write(feature), 0u) << orxhost::test::describe(log);
    }
    const GeodbWriter::OidMap* map = writer.oidMapOf("roads");
    ASSERT_NE(map, nullptr);
    // 64-bit source IDs are kept whole; the later row of one ID wins.
    ASSERT_NE(map->lookup(5000000000), nullptr);
    EXPECT_EQ(*map->lookup(5000000000), 2);
    EXPECT_EQ(*map->lookup(7), 3);
    EXPECT_EQ(writer.close(), 0u);
}

// The raster and mosaic roads say once that a feature type has nothing to
// write into, as the table road does, and write on.
TEST_F(WriterTest, RasterAndMosaicTypesWithoutATargetAreSaidOnce)
{
    const struct {
        const char* format;
        const char* definition;
        const char* lookup;
    } roads[] = {
        {"GEODATABASE_FILE_RASTER_DATASET", "_DEF Tiles geodb_type geodb_raster",
         "IRasterWorkspaceEx::OpenRasterDataset"},
        {"GEODATABASE_FILE_MOSAIC_DATASET", "_DEF Tiles RASTER_TYPE \"Raster Dataset\"",
         "IMosaicWorkspaceExtension::OpenMosaicDataset"},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.format);
        mapping = orxhost::HostMappingFile(&log);
        directives({road.definition});
        log.clear();
        GeodbWriter& writer = create(road.format);
        ASSERT_EQ(writer.open(dir.file(std::string(road.format) + ".gdb").c_str()), 0u)
            << orxhost::test::describe(log);
        // The dataset is there but gives no object: it is passed over.
        com::faults().arm(road.lookup, static_cast<HRESULT>(0x80041352u), u"no object", com::kAlways);
        for (int i = 0; i < 2; ++i) {
            orxhost::HostFeature feature;
            feature.setFeatureType("Tiles");
            EXPECT_EQ(writer.write(feature), 0u) << orxhost::test::describe(log);
        }
        com::faults().reset();
        EXPECT_EQ(log.count(kFeaturesDropped), 1u) << orxhost::test::describe(log);
        EXPECT_TRUE(logged(log, kFeaturesDropped, kORXWarning, {"Esri Geodatabase", "Tiles"}));
        EXPECT_EQ(writer.close(), 0u) << orxhost::test::describe(log);
    }
}

// A mosaic dataset that cannot be finished at the close fails it, rolls the
// work back, and a close tried again fails the same way.
TEST_F(WriterTest, AMosaicFinishThatFailsRollsTheWorkBack)
{
    const std::string tiles = makeMosaic();
    directives({"_DEF Tiles RASTER_TYPE \"Raster Dataset\""});
    GeodbWriter& writer = create("GEODATABASE_FILE_MOSAIC_DATASET");
    ASSERT_EQ(writer.open(gdb.c_str()), 0u) << orxhost::test::describe(log);
    orxhost::HostFeature feature;
    feature.setFeatureType("Tiles");
    feature.setAttribute("geodb_raster_path", tiles.c_str());
    ASSERT_EQ(writer.write(feature), 0u) << orxhost::test::describe(log);
    com::faults().arm("IMosaicDatasetOperation::CalculateCellSizeRanges", E_FAIL, u"step refused", 1);
    EXPECT_EQ(writer.close(), 1u);
    EXPECT_TRUE(writer.rollsBack());
    EXPECT_EQ(writer.close(), 1u);
    EXPECT_EQ(log.count(kWriterClosing), 0u);
    com::faults().reset();
}

// A mosaic feature can add rasters or delete items: one asking for an
// update or any other operation is refused, and the close leaves the mosaic
// dataset unfinished.
TEST_F(WriterTest, MosaicFeaturesAskingForOtherOperationsAreRefused)
{
    const std::string tiles = makeMosaic();
    const struct {
        const char* what;
        std::vector<std::string> lines;
        uint32_t operation;  // set as the type's writer mode when not Insert
        uint32_t message;
    } cases[] = {
        {"update",
         {"_DEF Tiles RASTER_TYPE \"Raster Dataset\" orx_feature_operation Update orx_match_columns Name"},
         kOperationInsert,
         kMosaicUpdateRefused},
        {"put", {"_DEF Tiles RASTER_TYPE \"Raster Dataset\""}, kOperationPut, kMosaicOperationRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mapping = orxhost::HostMappingFile(&log);
        directives(c.lines);
        log.clear();
        GeodbWriter& writer = create("GEODATABASE_FILE_MOSAIC_DATASET");
        ASSERT_EQ(writer.open(gdb.c_str()), 0u) << orxhost::test::describe(log);
        if (c.operation != kOperationInsert) {
            WriterModeRecord mode;
            mode.featureOperation = c.operation;
            writer.settings()->setWriterMode("Tiles", mode);
        }
        orxhost::HostFeature feature;
        feature.setFeatureType("Tiles");
        feature.setAttribute("Name", "a");
        feature.setAttribute("geodb_raster_path", tiles.c_str());
        EXPECT_EQ(writer.write(feature), 1u) << orxhost::test::describe(log);
        EXPECT_TRUE(loggedNumber(log, c.message, kORXError)) << orxhost::test::describe(log);
        com::journal().clear();
        EXPECT_EQ(writer.close(), 0u) << orxhost::test::describe(log);
        EXPECT_TRUE(logged(log, kMosaicNotFinished, kORXWarning, {"Tiles"})) << orxhost::test::describe(log);
        EXPECT_EQ(com::journal().count("IMosaicDatasetOperation::CalculateCellSizeRanges"), 0u);
        destroyLast();
        EXPECT_EQ(rowCount(u"AMD_Tiles_CAT"), 0) << "no raster was added";
    }
}

// The fields a writer cannot write are named once per feature type.
TEST_F(WriterTest, FieldsThatCannotBeWrittenAreNamed)
{
    makeAssets();
    directives({"_DEF Assets geodb_type geodb_table Name char(20)"});
    GeodbWriter& writer = create();
    ASSERT_EQ(writer.open(gdb.c_str()), 0u) << orxhost::test::describe(log);
    for (const char* name : {"a", "b"}) {
        orxhost::HostFeature feature;
        feature.setFeatureType("Assets");
        feature.setAttribute("Name", name);
        ASSERT_EQ(writer.write(feature), 0u) << orxhost::test::describe(log);
        EXPECT_FALSE(feature.attributeExists("geodb_private_uneditable_field_names"));
    }
    EXPECT_EQ(writer.close(), 0u) << orxhost::test::describe(log);
    EXPECT_EQ(log.count(kFieldNotWritable), 2u) << orxhost::test::describe(log);
    EXPECT_TRUE(logged(log, kFieldNotWritable, kORXInform, {"Esri Geodatabase", "OBJECTID", "Assets"}));
    EXPECT_TRUE(logged(log, kFieldNotWritable, kORXInform, {"Esri Geodatabase", "GlobalID", "Assets"}));
}

// A writer that keeps global IDs stores the ones its features carry, and a
// registration that fails at the end fails the close and rolls back.
TEST_F(WriterTest, PreservedGlobalIdsAreKeptAndARefusedRegistrationFailsTheClose)
{
    makeAssets();
    directives(
        {"_PRESERVE_GLOBALID yes", "_DEF Assets geodb_type geodb_table Name char(20) GlobalID globalid"});
    const char* kept[] = {"{8D5C1E3A-0B7F-4A61-9C2E-5F1D3B7A9E04}", "{0A1B2C3D-4E5F-4061-8C2E-5F1D3B7A9E05}",
                          "{1B2C3D4E-5F60-4172-9D3F-6A2E4C8B0F16}"};
    // The first writer keeps its global IDs; the second's registration is
    // refused and its rows rolled back; the third registers the field again.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        log.clear();
        GeodbWriter& writer = create();
        ASSERT_EQ(writer.open(gdb.c_str()), 0u) << orxhost::test::describe(log);
        orxhost::HostFeature feature;
        feature.setFeatureType("Assets");
        feature.setAttribute("Name", "a");
        feature.setAttribute("GlobalID", kept[round]);
        ASSERT_EQ(writer.write(feature), 0u) << orxhost::test::describe(log);
        if (round != 1) {
            EXPECT_EQ(writer.close(), 0u) << orxhost::test::describe(log);
        } else {
            com::faults().arm("IGlobalIDRegistration::RegisterGlobalID", E_FAIL, u"refused", 1);
            EXPECT_EQ(writer.close(), kFinishingFailed);
            EXPECT_TRUE(logged(log, kGlobalIdRegistrationFailed, kORXError,
                               {"register", "GlobalID", "Assets", std::to_string(E_FAIL), "refused"}));
            com::faults().reset();
        }
        ORX_destroyWriter(writers.back());
        writers.pop_back();
        GeodbWorkspaceFactory::destroyForTesting();
        // Its rows rolled back, the refused writer leaves the field the
        // table's global-ID field again.
        if (round == 1)
            EXPECT_TRUE(hasGlobalIds());
    }
    // The first and the third row are there, with their own global IDs, in a
    // field that is the table's global-ID field again.
    com::Ptr<IWorkspace> workspace;
    ASSERT_EQ(enginetest::openWorkspace(gdb, workspace), S_OK);
    com::Ptr<ITable> table;
    ASSERT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->OpenTable(com::Bstr(u"Assets").get(), &table), S_OK);
    LONG rows = 0;
    ASSERT_EQ(table->RowCount(nullptr, &rows), S_OK);
    EXPECT_EQ(rows, 2);
    com::Ptr<ICursor> cursor;
    ASSERT_EQ(table->Search(nullptr, VARIANT_FALSE, &cursor), S_OK);
    std::vector<std::string> ids;
    for (com::Ptr<IRow> row; cursor->NextRow(&row) == S_OK;) {
        com::Variant value;
        row->get_Value(1, value.out());
        ids.push_back(value.vt == VT_BSTR ? enginetest::narrow(com::bstrView(value.bstrVal)) : "");
    }
    EXPECT_EQ(ids, (std::vector<std::string>{kept[0], kept[2]}));
    table = nullptr;
    workspace = nullptr;
    EXPECT_TRUE(hasGlobalIds());
}

// A writer that cannot build its relationship pipeline fails its open and
// rolls back what the workspace began.
TEST_F(WriterTest, APipelineThatCannotBeBuiltFailsTheOpen)
{
    const struct {
        const char* fault;
        uint32_t message;
    } cases[] = {{"IORXSession::createPipeline", kPipelineNotCreated},
                 {"IORXPipeline::addFactoryDefinition", kPipelineDefinitionRefused}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        log.clear();
        GeodbWriter& writer = create();
        com::faults().arm(c.fault, E_FAIL, u"refused");
        EXPECT_EQ(writer.open(gdb.c_str()), 1u);
        com::faults().reset();
        EXPECT_TRUE(loggedNumber(log, c.message, kORXError)) << orxhost::test::describe(log);
        EXPECT_TRUE(writer.rollsBack());
        destroyLast();
        EXPECT_TRUE(loggedNumber(log, kTransactionRolledBack, kORXInform)) << orxhost::test::describe(log);
        EXPECT_EQ(log.count(kLastTransactionCommitted), 0u);
    }
}

// The relationship pipeline gives its features back at the close; when it
// cannot, the close fails, the rows written are rolled back, and a close
// tried again answers the same failure.
TEST_F(WriterTest, APipelineThatFailsAtTheCloseFailsItAndRollsBack)
{
    const struct {
        const char* fault;
        uint32_t status;
    } cases[] = {{"IORXPipeline::outputFeatures", kPipelineDeliveryFailed},
                 {"IORXPipeline::finish", kPipelineFinishFailed}};
    directives({"_DEF roads geodb_type geodb_table lanes integer"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        log.clear();
        GeodbWriter& writer = create();
        ASSERT_EQ(writer.open(gdb.c_str()), 0u) << orxhost::test::describe(log);
        orxhost::HostFeature road;
        road.setFeatureType("roads");
        road.setAttributeInt("lanes", 2);
        ASSERT_EQ(writer.write(road), 0u) << orxhost::test::describe(log);
        com::faults().arm(c.fault, E_FAIL, u"refused");
        EXPECT_EQ(writer.close(), c.status);
        com::faults().reset();
        EXPECT_TRUE(loggedNumber(log, c.status, kORXError)) << orxhost::test::describe(log);
        EXPECT_TRUE(writer.rollsBack());
        EXPECT_EQ(writer.close(), c.status);
        EXPECT_EQ(log.count(kWriterClosing), 0u);
        destroyLast();
        EXPECT_EQ(rowCount(u"roads"), 0) << orxhost::test::describe(log);
    }
}

// A failed-feature file that cannot be completed when the writer finishes
// is warned about: the rows written stay, and the close succeeds.
TEST_F(WriterTest, AFailedFeatureFileThatCannotBeCompletedIsWarnedAbout)
{
    directives({"_IGNORE_FAILED_FEATURE_ENTRY yes", "_DUMP_FAILED_FEATURES yes", "_FFS_DUMP_FILE /dev/full",
                "_DEF roads geodb_type geodb_table lanes integer"});
    GeodbWriter& writer = create();
    ASSERT_EQ(writer.open(gdb.c_str()), 0u) << orxhost::test::describe(log);
    for (const char* lanes : {"2", "many"}) {
        orxhost::HostFeature road;
        road.setFeatureType("roads");
        road.setAttribute("lanes", lanes);
        ASSERT_EQ(writer.write(road), 0u) << orxhost::test::describe(log);
    }
    session.hostSwitch() = orxhost::HostSwitch();
    EXPECT_EQ(writer.close(), 0u) << orxhost::test::describe(log);
    EXPECT_TRUE(loggedNumber(log, orxhost::kMsgPipelineRecordFailed, kORXWarning))
        << orxhost::test::describe(log);
    EXPECT_TRUE(loggedNumber(log, kPipelineFinishFailed, kORXWarning));
    EXPECT_EQ(log.count(kPipelineFinishFailed), 1u);
    EXPECT_TRUE(loggedNumber(log, kWriterClosing, kORXInform));
    // The warnings are logged with the switch off, the pipelines ended with it on.
    const std::vector<int32_t> switched = session.hostSwitch().history();
    ASSERT_GE(switched.size(), 4u);
    EXPECT_EQ(std::vector<int32_t>(switched.begin(), switched.begin() + 4),
              (std::vector<int32_t>{1, 0, 1, 0}));
    destroyLast();
    EXPECT_EQ(rowCount(u"roads"), 1);
}

}  // namespace
