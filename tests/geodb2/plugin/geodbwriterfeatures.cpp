// The roads a feature takes through the writer: Pro texts with no place, a commit after every feature,
// pipelines that refuse a feature, and the road of features held for sorting, which completes their text
// sizes and replays them at the close.
#include "writertesting.h"

#include "core/geodbmessages.h"
#include "core/writersettings.h"
#include "com/fault.h"

#include "orx/host/geometrytools.h"
#include "orx/host/hostfeature.h"
#include "orx/iorxgeometryall.h"

#include <cmath>
#include <limits>

namespace {

using orxhost::HostFeature;
using orxhost::test::describe;
using orxhost::test::logged;
using orxhost::test::loggedNumber;
using writertest::dumps;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A text 10 points high, in metres.
constexpr double kTenPoints = 0.0035277777777777777;

class WriterFeatures : public writertest::WriterTest {
protected:
    GeodbWriter& opened(const std::vector<std::string>& lines)
    {
        directives(lines);
        GeodbWriter& writer = create();
        EXPECT_EQ(writer.open(gdb.c_str()), 0u) << describe(log);
        return writer;
    }

    static void road(HostFeature& feature, int32_t lanes)
    {
        feature.setFeatureType("roads");
        feature.setAttributeInt("lanes", lanes);
    }
};

// A Pro text with nothing to place it at is passed over, said once for its
// type, whether its place is missing from its coordinates, its geometry,
// its text's location or the text part it came from.
TEST_F(WriterFeatures, ProTextsWithoutAPlaceArePassedOver)
{
    GeodbWriter& writer = opened({"_DEF ProLabels geodb_type geodb_pro_annotation",
                                  "_DEF Wells geodb_type geodb_point Name char(10)"});
    ORXGeometryTools& tools = orxhost::geometryTools();
    auto text = [](HostFeature& feature, const char* value) {
        feature.setFeatureType("ProLabels");
        feature.setCoordSys("EPSG:4326");
        feature.setAttribute("geodb_text_string", value);
    };
    HostFeature placed, coordinates, point, location, part;
    text(placed, "placed");
    placed.setGeometry(tools.createText(tools.createPoint2D(7.0, 8.0), "placed", 1.0, 0.0));
    text(coordinates, "coordinates");
    coordinates.setGeometryType(kORXFeaturePoint);
    coordinates.addCoordinate(kNaN, kNaN, 0.0);
    text(point, "point");
    point.setGeometry(tools.createPoint2D(kNaN, 3.0));
    text(location, "location");
    location.setGeometry(tools.createText(tools.createPoint2D(4.0, kNaN), "location", 1.0, 0.0));
    // A well whose text part names the Pro class but gives no place.
    part.setFeatureType("Wells");
    part.setCoordSys("EPSG:4326");
    part.setAttribute("Name", "W1");
    part.setGeometry(tools.createPoint2D(1.0, 2.0));
    part.setAttribute("geodb_text_feat_class_name", "ProLabels");
    part.setAttribute("geodb_text_string", "part");
    for (HostFeature* feature : {&placed, &coordinates, &point, &location, &part})
        EXPECT_EQ(writer.write(*feature), 0u) << describe(log);
    EXPECT_EQ(log.count(kUnplacedFeatureSkipped), 1u) << describe(log);
    EXPECT_TRUE(logged(log, kUnplacedFeatureSkipped, kORXWarning, {"Esri Geodatabase", "ProLabels"}));
    EXPECT_EQ(writer.close(), 0u) << describe(log);
    destroyLast();
    EXPECT_EQ(rowCount(u"ProLabels"), 1);
    EXPECT_EQ(rowCount(u"Wells"), 1);
}

// With a commit after every write, each feature ends its transaction, also
// one that the write context does not write (a transaction passed over).
TEST_F(WriterFeatures, ACommitFollowsEveryFeatureWhenAsked)
{
    const struct {
        std::vector<std::string> lines;
        long rows;
    } cases[] = {{{}, 3}, {{"_TRANSACTION 1"}, 2}};
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(run);
        mapping = orxhost::HostMappingFile(&log);
        gdb = dir.file("commit" + std::to_string(run++) + ".gdb");
        std::vector<std::string> lines = c.lines;
        lines.push_back("_COMMIT_TRANSACTIONS_AFTER_WRITE yes");
        lines.push_back("_DEF roads geodb_type geodb_table lanes integer");
        GeodbWriter& writer = opened(lines);
        log.clear();
        for (int32_t lanes = 1; lanes <= 3; ++lanes) {
            const std::size_t before = log.count(kTransactionCommitted);
            HostFeature feature;
            road(feature, lanes);
            ASSERT_EQ(writer.write(feature), 0u) << describe(log);
            EXPECT_EQ(log.count(kTransactionCommitted), before + 1) << lanes << describe(log);
        }
        EXPECT_EQ(writer.close(), 0u) << describe(log);
        destroyLast();
        EXPECT_EQ(rowCount(u"roads"), c.rows);
    }
}

// A pipeline that refuses a feature fails its write: the relationship
// pipeline that holds relationships until the close, and the record of
// failed features made for the first feature that fails.
TEST_F(WriterFeatures, APipelineThatRefusesAFeatureFailsItsWrite)
{
    const struct {
        const char* what;
        const char* fault;
        bool relationship;
        uint32_t message;  // of the writer; 0 for none
    } cases[] = {
        {"relationship held", "IORXPipeline::processFeature", true, 0},
        {"failed feature recorded", "IORXPipeline::processFeature", false, 0},
        {"record not made", "IORXSession::createPipeline", false, kBadFeaturesPipelineFailed},
        {"record not defined", "IORXPipeline::addFactoryDefinition", false, kBadFeaturesPipelineFailed},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mapping = orxhost::HostMappingFile(&log);
        gdb = dir.file("refused" + std::to_string(run++) + ".gdb");
        GeodbWriter& writer = opened({"_IGNORE_FAILED_FEATURE_ENTRY yes", "_DUMP_FAILED_FEATURES yes",
                                      "_FFS_DUMP_FILE " + dir.file("bad.ffs"),
                                      "_DEF roads geodb_type geodb_table lanes integer"});
        log.clear();
        HostFeature feature;
        feature.setFeatureType("roads");
        if (c.relationship) {
            feature.setAttribute("geodb_type", "geodb_relationship");
        } else {
            feature.setAttribute("lanes", "many");
        }
        com::faults().arm(c.fault, E_FAIL, u"refused");
        EXPECT_EQ(writer.write(feature), 1u) << describe(log);
        com::faults().reset();
        if (c.message != 0) {
            EXPECT_TRUE(loggedNumber(log, c.message, kORXError)) << describe(log);
        }
        // A failed row that was not recorded is dumped as an error.
        EXPECT_EQ(dumps(log, kORXError), c.relationship ? 0u : 1u) << describe(log);
        EXPECT_EQ(writer.close(), 0u) << describe(log);
        destroyLast();
    }
}

// The road of a workspace that asks for sorting: features are held, their
// annotation text sizes completed and their extent taken, and at the close
// the spatial domain is set and they are written in the order of their
// types.
class SortedWriter : public WriterFeatures {
protected:
    GeodbWriter& sorting()
    {
        GeodbWriter& writer = opened({"_DEF roads geodb_type geodb_table lanes integer",
                                      "_DEF parcels geodb_type geodb_table owner char(20)"});
        EXPECT_EQ(writer.createSorterPipeline(), 0u) << describe(log);
        writer.settings()->sortingNeeded = 1;
        return writer;
    }
};

TEST_F(SortedWriter, HeldFeaturesAreWrittenAtTheClose)
{
    GeodbWriter& writer = sorting();
    for (int32_t lanes = 1; lanes <= 2; ++lanes) {
        HostFeature feature, parcel;
        road(feature, lanes);
        feature.setDimension(3);
        feature.setGeometryType(kORXFeaturePoint);
        feature.addCoordinate(lanes == 1 ? 0.0 : 1.0, lanes == 1 ? 0.0 : 1.0, 0.0);
        ASSERT_EQ(writer.write(feature), 0u) << describe(log);
        parcel.setFeatureType("parcels");
        parcel.setAttribute("owner", lanes == 1 ? "Åsa" : "Jörg");
        parcel.setDimension(3);
        parcel.setGeometryType(kORXFeaturePoint);
        parcel.addCoordinate(lanes == 1 ? -5.0 : 3.0, lanes == 1 ? 2.0 : 4.0, 0.0);
        ASSERT_EQ(writer.write(parcel), 0u) << describe(log);
    }
    EXPECT_EQ(log.count(kSortingFeatures), 1u) << describe(log);
    const GeodbWriter::Extent& extent = writer.sortedExtent();
    EXPECT_EQ(
        std::vector<double>({extent.minX, extent.minY, extent.minZ, extent.maxX, extent.maxY, extent.maxZ}),
        (std::vector<double>{-5, 0, 0, 3, 4, 0}));
    // Nothing is written before the close.
    EXPECT_EQ(com::journal().count("ICursor::InsertRow"), 0u);
    EXPECT_EQ(writer.close(), 0u) << describe(log);
    EXPECT_TRUE(loggedNumber(log, kSpatialDomainComputed, kORXInform)) << describe(log);
    // Parcels come before roads: each type names its uneditable field when
    // its first feature is written.
    std::vector<std::string> order;
    for (const orxhost::LogRecord* r : log.messages(kFieldNotWritable))
        order.push_back(r->params.size() > 2 ? r->params[2] : "");
    EXPECT_EQ(order, (std::vector<std::string>{"parcels", "roads"})) << describe(log);
    destroyLast();
    EXPECT_EQ(rowCount(u"roads"), 2);
    EXPECT_EQ(rowCount(u"parcels"), 2);
}

// A held feature that fails when it is written at the close fails the
// close, which rolls back; one the pipeline refuses fails its write.
TEST_F(SortedWriter, HeldFeaturesThatFailFailTheirWriteOrTheClose)
{
    GeodbWriter& writer = sorting();
    HostFeature good, bad, refused;
    road(good, 2);
    ASSERT_EQ(writer.write(good), 0u) << describe(log);
    bad.setFeatureType("roads");
    bad.setAttribute("lanes", "many");
    ASSERT_EQ(writer.write(bad), 0u) << describe(log);
    road(refused, 3);
    com::faults().arm("IORXPipeline::processFeature", E_FAIL, u"refused");
    EXPECT_EQ(writer.write(refused), 1u);
    com::faults().reset();
    EXPECT_EQ(writer.close(), kPipelineDeliveryFailed) << describe(log);
    EXPECT_TRUE(writer.rollsBack());
    EXPECT_EQ(dumps(log, kORXError), 1u);
    destroyLast();
    EXPECT_EQ(rowCount(u"roads"), 0);
}

// Annotation features held for sorting get the size of a text 10 points
// high at their reference scale when they carry none.
TEST_F(SortedWriter, HeldAnnotationGetsATextSize)
{
    GeodbWriter& writer = sorting();
    ORXGeometryTools& tools = orxhost::geometryTools();
    struct Case {
        const char* what;
        const char* type;  // geodb_type, or none
        bool sized;        // carries geodb_text_size
        double textSize;   // of a text geometry; NaN for a point
        double attribute;  // orx_text_size expected; NaN for none
        double size;       // of the text geometry afterwards
    };
    const double scaled = kTenPoints * 1000.0;
    const Case cases[] = {
        {"annotation point", "geodb_annotation", false, kNaN, scaled, kNaN},
        {"annotation point with a size", "geodb_annotation", true, kNaN, kNaN, kNaN},
        {"no type", nullptr, false, kNaN, kNaN, kNaN},
        {"table", "geodb_table", false, kNaN, kNaN, kNaN},
        {"text of no size", "geodb_annotation", false, 0.0, kNaN, scaled},
        {"text of a size", "geodb_annotation", false, 5.0, kNaN, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostFeature feature;
        feature.setFeatureType("roads");
        feature.setAttributeReal("geodb_text_ref_scale", 1000.0);
        if (c.type)
            feature.setAttribute("geodb_type", c.type);
        if (c.sized)
            feature.setAttributeReal("geodb_text_size", 2.0);
        const bool textGeometry = !std::isnan(c.size);
        if (textGeometry)
            feature.setGeometry(tools.createText(tools.createPoint2D(1.0, 1.0), "T", c.textSize, 0.0));
        else
            feature.setGeometry(tools.createPoint2D(1.0, 1.0));
        ASSERT_EQ(writer.queueForSorting(feature), 0u) << describe(log);
        double size = kNaN;
        const bool hasSize = feature.getAttributeReal("orx_text_size", size);
        EXPECT_EQ(hasSize, !std::isnan(c.attribute));
        if (hasSize) {
            EXPECT_DOUBLE_EQ(size, c.attribute);
        }
        if (textGeometry) {
            auto* text = dynamic_cast<IORXText*>(feature.getGeometry());
            ASSERT_NE(text, nullptr);
            EXPECT_DOUBLE_EQ(text->getSize(), c.size);
        }
    }
    EXPECT_EQ(writer.close(), 0u) << describe(log);
}

}  // namespace
