// The plug-in's entry points: refused format type names, the host objects
// they keep, the capabilities object and the yes-value export.
#include "plugin/geodbentrypoints.h"

#include "plugin/geodbreader.h"
#include "plugin/geodbwriter.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hosttest.h"
#include "orx/iorxlogfile.h"
#include "orx/orxplugincapabilities.h"

#include "orx/iorxcoordsysmanager.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

using orxhost::HostLogFile;
using orxhost::test::logged;

// A coordinate-system service that is only handed around.
struct UnusedCoordSys final : IORXCoordSysManager {
    // Both conversions answer 1 and leave the output text alone; the tests only compare this
    // object's address.
    uint32_t coordSysToFlavourText(const char*, IORXString&) override { return 1; }
    uint32_t flavourTextToCoordSys(const char*, IORXString&) override { return 1; }
};

TEST(EntryPoints, RefusedFormatTypeNames)
{
    // The letters mdb refuse a name in any case and at any place, as xMdBx shows. A writer also
    // refuses names with raster_catalog in them. RASTER_CATALOG_MDB meets both rules and must give
    // one message only.
    struct Case {
        const char* name;
        bool reader;
        uint32_t message;
        std::vector<std::string> params;
    } cases[] = {
        {"GEODATABASE_MDB", true, 901743, {"GEODATABASE_MDB", "reader"}},
        {"geodatabase_mdb", true, 901743, {"geodatabase_mdb", "reader"}},
        {"xMdBx", true, 901743, {"xMdBx", "reader"}},
        {"GEODATABASE_MDB", false, 901743, {"GEODATABASE_MDB", "writer"}},
        {"GEODATABASE_SDE_RASTER_CATALOG", false, 402135, {"GEODATABASE_SDE_RASTER_CATALOG"}},
        {"GEODATABASE_FILE_RASTER_CATALOG", false, 402135, {"GEODATABASE_FILE_RASTER_CATALOG"}},
        {"raster_catalog", false, 402135, {"raster_catalog"}},
        {"RASTER_CATALOG_MDB", false, 402135, {"RASTER_CATALOG_MDB"}},  // the catalog test comes first
    };
    for (const Case& c : cases) {
        // A log for each row, so that the count of one record below speaks for this call alone.
        HostLogFile log;
        uint32_t status = 0;
        if (c.reader) {
            IORXReader* reader = reinterpret_cast<IORXReader*>(&log);  // must be nulled
            status = ORX_createReader(&log, nullptr, nullptr, &reader, c.name, "KW");
            EXPECT_EQ(reader, nullptr);
        } else {
            // Starts non-null, as for the reader, so that a null afterwards can only have been
            // written by the refused call. The address is never used as a writer.
            IORXWriter* writer = reinterpret_cast<IORXWriter*>(&log);
            status = ORX_createWriter(&log, nullptr, nullptr, &writer, c.name, "KW");
            EXPECT_EQ(writer, nullptr);
        }
        EXPECT_EQ(status, 1u) << c.name;
        EXPECT_TRUE(logged(log, c.message, kORXError, c.params)) << c.name;
        // The list holds exactly the named parameters.
        ASSERT_EQ(log.records().size(), 1u) << c.name;
        EXPECT_EQ(log.records()[0].params.size(), c.params.size()) << c.name;
    }
}

TEST(EntryPoints, AcceptedNamesMakeReadersAndWriters)
{
    HostLogFile log;
    // Several names lie close to a refused one: MD and GEODATABASE_MD_B lack the unbroken letters
    // mdb, and raster catalogs are refused for writers but not for readers. An empty name is
    // accepted too.
    for (const char* name :
         {"GEODATABASE_FILE", "GEODATABASE_SDE_RASTER_CATALOG", "GEODATABASE_FILE_RASTER_CATALOG",
          "ESRI_KNOWLEDGE_GRAPH", "MD", "", "GEODATABASE_MD_B"}) {
        IORXReader* reader = nullptr;
        EXPECT_EQ(ORX_createReader(&log, nullptr, nullptr, &reader, name, "KW"), 0u) << name;
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->getVersion(), 21u);
        EXPECT_EQ(ORX_destroyReader(reader), 0u);
        // The destroy call takes the pointer by reference and must null it, so the caller is not
        // left holding a dead object.
        EXPECT_EQ(reader, nullptr);
    }
    // RASTER_CATALO is one letter short of the refused word, and a raster dataset is no catalog.
    for (const char* name : {"GEODATABASE_FILE", "GEODATABASE_SDE_RASTER_DATASET", "RASTER_CATALO"}) {
        IORXWriter* writer = nullptr;
        EXPECT_EQ(ORX_createWriter(&log, nullptr, nullptr, &writer, name, "KW"), 0u) << name;
        ASSERT_NE(writer, nullptr);
        EXPECT_EQ(writer->getVersion(), 21u);
        EXPECT_EQ(ORX_destroyWriter(writer), 0u);
        EXPECT_EQ(writer, nullptr);
    }
    EXPECT_TRUE(log.records().empty());
    // Destroying a null pointer is no error, so callers may clean up after a refused creation
    // without a check.
    IORXReader* none = nullptr;
    EXPECT_EQ(ORX_destroyReader(none), 0u);
    IORXWriter* noWriter = nullptr;
    EXPECT_EQ(ORX_destroyWriter(noWriter), 0u);
}

TEST(EntryPoints, DisplayNames)
{
    // Unlike the refusal of names, this comparison respects case: the lower-case third row falls
    // back to the general name.
    struct Case {
        const char* type;
        const char* display;
    } cases[] = {
        {"ESRI_KNOWLEDGE_GRAPH", "Esri Knowledge"},
        {"ESRI_MOBILE_GEODATABASE", "Esri Mobile Geodatabase"},
        {"esri_knowledge_graph", "Esri Geodatabase"},  // compared exactly
        {"GEODATABASE_FILE", "Esri Geodatabase"},
    };
    for (const Case& c : cases) {
        GeodbReader reader(c.type, "KW");
        EXPECT_EQ(reader.displayName(), wyn::ex::UString(c.display));
        GeodbWriter writer(c.type, "KW");
        EXPECT_EQ(writer.displayName(), wyn::ex::UString(c.display));
    }
}

TEST(EntryPoints, EachSideKeepsTheObjectsOfItsLatestCreateCall)
{
    HostLogFile log1, log2, log3;
    auto mapping1 = orxhost::test::mappingFile({});
    auto mapping2 = orxhost::test::mappingFile({});
    UnusedCoordSys extra;

    IORXReader* a = nullptr;
    ORX_createReader(&log1, &mapping1, &extra, &a, "GEODATABASE_FILE", "A");
    IORXReader* b = nullptr;
    ORX_createReader(&log2, &mapping2, nullptr, &b, "GEODATABASE_FILE", "B");
    // Reader A reads from what reader B's call kept.
    EXPECT_EQ(readerHostObjects().log, &log2);
    EXPECT_EQ(readerHostObjects().mapping, &mapping2);
    // The second call passed no coordinate-system service. Its null replaces the object from the
    // first call, so the kept set is exchanged as a whole and not merged.
    EXPECT_EQ(readerHostObjects().extra, nullptr);

    // A writer does not change what readers use; a refused call still replaces its side.
    IORXWriter* refused = nullptr;
    ORX_createWriter(&log3, &mapping1, &extra, &refused, "GEODATABASE_MDB", "W");
    EXPECT_EQ(writerHostObjects().log, &log3);
    EXPECT_EQ(writerHostObjects().mapping, &mapping1);
    EXPECT_EQ(writerHostObjects().extra, &extra);
    // Still the log of reader B's call: the writer call in between went to the other side only.
    EXPECT_EQ(readerHostObjects().log, &log2);

    IORXReader* refusedReader = nullptr;
    ORX_createReader(&log1, &mapping1, &extra, &refusedReader, "GEODATABASE_MDB", "R");
    EXPECT_EQ(readerHostObjects().log, &log1);

    // Only these two readers were made; the refused calls left nothing to destroy.
    ORX_destroyReader(a);
    ORX_destroyReader(b);
}

TEST(EntryPoints, InitializeAndSessionAreKept)
{
    // Made-up addresses, which work here because the entry points only keep them and hand them
    // back. Nothing may follow these pointers.
    auto* services = reinterpret_cast<IORXPluginServices*>(0x10);
    auto* session = reinterpret_cast<IORXSession*>(0x20);
    EXPECT_EQ(ORX_initialize(services), 0u);
    ORX_acceptSession(session);
    EXPECT_EQ(pluginServices(), services);
    EXPECT_EQ(acceptedSession(), session);
    // Null is accepted and overwrites what was kept, which also takes the made-up addresses out
    // again before other tests run.
    EXPECT_EQ(ORX_initialize(nullptr), 0u);
    ORX_acceptSession(nullptr);
    EXPECT_EQ(pluginServices(), nullptr);
}

TEST(EntryPoints, CapabilitiesAreOneStaticObject)
{
    ORXPluginCapabilities* first = ORX_getPluginCapabilities();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ORX_getPluginCapabilities(), first);
    EXPECT_STREQ(first->version, "3.8 20210302");

    // A null name only asks for the current setting. The answer is copied into a string because a
    // later setlocale call may overwrite the text it points to.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    EXPECT_STREQ(first->applyLocale(LC_NUMERIC, "C"), "C");
    // A refused name answers the current setting.
    EXPECT_STREQ(first->applyLocale(LC_NUMERIC, "no-such-locale"), "C");
    // With a null name the call reports the setting and leaves it as it is.
    EXPECT_STREQ(first->applyLocale(LC_NUMERIC, nullptr), "C");
    // The locale holds for the whole process, so the earlier one is put back for the tests that
    // follow.
    std::setlocale(LC_NUMERIC, before.c_str());
}

TEST(EntryPoints, YesValues)
{
    // The first letter decides, in either case: Tomorrow counts as yes because of its T.
    for (const char* yes : {"Yes", "yes", "TRUE", "t", "y", "Y", "yep", "Tomorrow"})
        EXPECT_TRUE(gdbStringHoldsYesValue(yes)) << yes;
    // A leading space already makes the answer no. The byte \xff is negative where char is signed,
    // a value the C character functions do not accept unless it is converted to unsigned char
    // first.
    for (const char* no : {"", "No", "1", " yes", "false", "\xff"})
        EXPECT_FALSE(gdbStringHoldsYesValue(no)) << no;
}

}  // namespace
