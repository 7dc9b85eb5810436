// The workspace factory: how dataset names are classified and given the
// extension of their kind, opening, creating and overwriting local
// geodatabases, and the factory's life under its workspaces.
#include "workspace/geodbworkspacefactory.h"

#include "workspacetesting.h"

#include "workspace/geodblocalworkspace.h"

#include "core/geodbformattypes.h"
#include "core/geodbpathfunctions.h"
#include "core/geodbutilitycenter.h"
#include "orx/host/hostsession.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace {

using namespace wstest;
using orxhost::test::logged;
using orxhost::test::loggedNumber;
using orxhost::test::loggedText;

// The names go straight through a static function and the test has no fixture, so no folder or
// file has to exist. An extension that already fits the kind is kept, in whatever case it is
// written. A different one is replaced, so "out.shp" becomes "out.gdb" and not "out.shp.gdb".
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
        // A trailing separator names the folder itself.
        {kWorkspaceFile, "/tmp/out.gdb/", "/tmp/out.gdb"},
        {kWorkspaceFile, "C:\\data\\out.gdb\\", "C:\\data\\out.gdb"},
        {kWorkspaceFile, "/tmp/out//", "/tmp/out.gdb"},
        {kWorkspaceMobile, "/tmp/out.geodatabase/", "/tmp/out.geodatabase"},
    };
    // The comparison is exact: "out.GDB" must come back in capitals, so a change that normalises
    // the case of a fitting extension fails here.
    for (const Case& c : cases)
        EXPECT_EQ(GeodbWorkspaceFactory::fixDatasetExtension(c.category, c.name), c.fixed) << c.name;
}

// The format passed in is only a first guess. For the file and personal formats the name's
// extension overrules it in both directions, whatever its case. A name with no extension, or with
// just a trailing point, leaves the format as it was.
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

class WorkspaceFactoryOpen : public FactoryTest {};

TEST_F(WorkspaceFactoryOpen, WriterCreatesAMissingGeodatabaseWithTheExtensionOfItsKind)
{
    struct Case {
        const char* type;
        const char* name;
        const char* created;
        const char* kind;
        uint32_t format;
    } cases[] = {
        {"GEODATABASE_FILE", "out", "out.gdb", "File", kFormatFile},
        {"GEODATABASE_FILE", "dot.", "dot.gdb", "File", kFormatFile},
        {"GEODATABASE_FILE", "upper.GDB", "upper.GDB", "File", kFormatFile},
        {"ESRI_MOBILE_GEODATABASE", "phone", "phone.geodatabase", "Mobile", kFormatMobileGeodatabase},
    };
    // All four opens share one fixture, so their workspaces stay counted until the end of the
    // test. The log is cleared after each round because the count of kGeodatabaseOpened must be
    // zero for that round alone.
    for (const Case& c : cases) {
        GeodbWorkspace* workspace = nullptr;
        ASSERT_EQ(openWriter(c.type, dir.file(c.name), &workspace), 0u) << orxhost::test::describe(log);
        // The path is built from the expected name and not from the requested one: "dot." is asked
        // for, and "dot.gdb" must be on disk and in the log message.
        const std::string path = dir.file(c.created);
        EXPECT_TRUE(fs::exists(path)) << path;
        EXPECT_TRUE(logged(log, kGeodatabaseCreated, kORXInform, {writerSettings.releaseText, c.kind, path}));
        EXPECT_EQ(log.count(kGeodatabaseOpened), 0u);
        // The open writes the format it settled on back into the caller's settings, so this reads
        // a result and not something the test set.
        EXPECT_EQ(static_cast<uint32_t>(writerSettings.formatType), c.format);
        ASSERT_NE(workspace, nullptr);
        EXPECT_NE(workspace->esriWorkspace(), nullptr);
        EXPECT_NE(workspace->featureWorkspace(), nullptr);
        EXPECT_STREQ(dynamic_cast<GeodbLocalWorkspace&>(*workspace).getKindName(), c.kind);
        log.clear();
    }
    // Each successful open adds one reference and none has been given back, so four rows give a
    // count of 4. Adding a row means raising this number.
    EXPECT_EQ(GeodbWorkspaceFactory::existingInstance()->referenceCount(), 4);
}

TEST_F(WorkspaceFactoryOpen, ReadersOpenWhatIsThereAndCreateNothing)
{
    // Both geodatabases share the base name "there", so the extension and the format name passed
    // to the open are what tell them apart.
    makeGeodatabase(dir.path(), "there.gdb");
    makeGeodatabase(dir.path(), "there.geodatabase", true);

    ASSERT_EQ(openReader("GEODATABASE_FILE", dir.file("there.gdb")), 0u) << orxhost::test::describe(log);
    EXPECT_TRUE(logged(log, kGeodatabaseOpened, kORXInform, {"File", dir.file("there.gdb")}));
    EXPECT_TRUE(logged(log, kGeodatabaseRelease, kORXInform, {"File", readerSettings.releaseText}));
    ASSERT_EQ(openReader("ESRI_MOBILE_GEODATABASE", dir.file("there.geodatabase")), 0u);
    EXPECT_TRUE(logged(log, kGeodatabaseOpened, kORXInform, {"Mobile", dir.file("there.geodatabase")}));

    // A reader's name is taken as it stands: no extension is added, and a
    // missing geodatabase is an error, not created.
    log.clear();
    // "there.gdb" exists right beside this name. If a reader were given the writer's extension
    // handling, this open would succeed, so the status of 1 shows that the name was used
    // unchanged.
    EXPECT_EQ(openReader("GEODATABASE_FILE", dir.file("there")), 1u);
    EXPECT_TRUE(
        logged(log, kGeodatabaseNotOpened, kORXError, {"File", dir.file("there"), "-2147024894"}, false));
    EXPECT_TRUE(loggedNumber(log, kGeodatabaseNotOpened, kORXError));
    // This looks for "there.gdb.gdb", which would appear if an extension were put on top of one
    // already present.
    EXPECT_FALSE(fs::exists(dir.file("there.gdb") + ".gdb"));
    EXPECT_FALSE(fs::exists(dir.file("there")));
    EXPECT_EQ(log.count(kGeodatabaseCreated), 0u);

    // A folder that is no geodatabase is refused as such.
    fs::create_directory(dir.file("plain.gdb"));
    log.clear();
    // The folder exists and has the right extension, so the failure must come from what is in it.
    // It gets its own message, apart from the one for a name that is not there.
    EXPECT_EQ(openReader("GEODATABASE_FILE", dir.file("plain.gdb")), 1u);
    EXPECT_TRUE(logged(log, kGeodatabaseRefused, kORXError, {dir.file("plain.gdb")}));
}

TEST_F(WorkspaceFactoryOpen, WriterOpensAnExistingGeodatabaseAsItIs)
{
    com::Ptr<IWorkspace> existing = makeGeodatabase(dir.path(), "kept.gdb");
    makeTable(existing, u"roads");
    // The test's own reference is dropped first, so that it does not hold the geodatabase while
    // the writer opens it.
    existing = nullptr;
    GeodbWorkspace* workspace = nullptr;
    // The writer is given "kept" and must arrive at "kept.gdb". The extension is therefore settled
    // before the factory decides between opening and creating.
    ASSERT_EQ(openWriter("GEODATABASE_FILE", dir.file("kept"), &workspace), 0u);
    EXPECT_TRUE(logged(log, kGeodatabaseOpened, kORXInform, {"File", dir.file("kept.gdb")}));
    EXPECT_EQ(log.count(kGeodatabaseCreated), 0u);
    com::Ptr<ITable> table;
    // Finding the table again shows that the store is the same one. The log alone could not tell
    // it from an empty geodatabase of the same name.
    EXPECT_EQ(workspace->featureWorkspace()->OpenTable(com::Bstr(u"roads").get(), &table), S_OK);
}

TEST_F(WorkspaceFactoryOpen, FormatsWithoutAWorkspaceOfTheirOwnAreRefused)
{
    struct Case {
        const char* type;
        const char* name;
        uint32_t message;
    } cases[] = {
        // A ".mdb" name makes a file format a personal geodatabase, which
        // no factory opens.
        {"GEODATABASE_FILE", "old.mdb", kNoPersonalFactory},
        {"GEODATABASE_MDB", "old.mdb", kNoPersonalFactory},
        {"GEODATABASE", "x.gdb", kUnknownWorkspaceCategory},
        {"NOT_A_FORMAT", "x.gdb", kUnknownWorkspaceCategory},
        // A knowledge graph without its SERVER directive is refused before
        // anything is connected.
        {"ESRI_KNOWLEDGE_GRAPH", "https://example.invalid/graph", kGraphDirectiveMissing},
    };
    for (const Case& c : cases) {
        // Readers and writers must refuse these formats alike, with the same message and without
        // leaving anything on disk.
        for (bool writer : {false, true}) {
            log.clear();
            // The pointer starts as a non-null dummy, which is never dereferenced. The null check
            // below then shows that a failed open itself sets the result to null, so callers need
            // not initialise it.
            GeodbWorkspace* workspace = reinterpret_cast<GeodbWorkspace*>(1);
            // Both branches of the conditional need one common type. Casting the writer settings
            // to their base lets the reader settings convert to it as well.
            EXPECT_EQ(open(writer ? static_cast<GeodbCommonSettings&>(writerSettings) : readerSettings,
                           c.type, dir.file(c.name), writer, &workspace),
                      1u)
                << c.type;
            EXPECT_EQ(workspace, nullptr);
            EXPECT_TRUE(loggedNumber(log, c.message, kORXError)) << c.type;
            // No other workspace is alive here, so a failed first open has to take the factory
            // down with it. Otherwise the next round would start with a leftover instance.
            EXPECT_EQ(GeodbWorkspaceFactory::existingInstance(), nullptr)
                << "torn down after a first failure";
        }
    }
    // The check comes after all rounds, so a folder or file left behind by any of the refused
    // opens is caught.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The release matters only while the Pro flag is set: 2.6.9 is refused and 2.7.0 accepted, whereas
// 2.6.0 without Pro goes through.
TEST_F(WorkspaceFactoryOpen, MobileNeedsArcGISPro27WhenProRuns)
{
    struct Case {
        uint8_t pro;
        ArcGISVersion release;
        uint32_t status;
    } cases[] = {
        {1, ArcGISVersion(2, 6, 9), 1},
        {1, ArcGISVersion(2, 7, 0), 0},
        {1, ArcGISVersion(3, 1, 0), 0},
        {0, ArcGISVersion(2, 6, 0), 0},
    };
    // The counter gives each case a name of its own, "m0" to "m3", so no case finds the
    // geodatabase created by an earlier one.
    int n = 0;
    for (const Case& c : cases) {
        log.clear();
        writerSettings.productIsArcGISPro = c.pro;
        writerSettings.arcObjectsRelease = c.release;
        EXPECT_EQ(openWriter("ESRI_MOBILE_GEODATABASE", dir.file("m" + std::to_string(n++))), c.status);
        // The status doubles as the expected number of messages: a refused open (1) logs
        // kNoMobileFactory once, a successful one (0) not at all.
        EXPECT_EQ(log.count(kNoMobileFactory), c.status);
    }
}

TEST_F(WorkspaceFactoryOpen, WithoutTheEnterpriseFactoryTheRuntimeIsUnusable)
{
    GeodbWorkspace* held = nullptr;
    ASSERT_EQ(openWriter("GEODATABASE_FILE", dir.file("a"), &held), 0u);
    // The factory already exists and has one workspace when its registration is taken away. The
    // next open must fail all the same, so the enterprise factory has to be looked for again and
    // not remembered from the first open.
    unregisterEnterpriseFactory();
    EXPECT_EQ(openWriter("GEODATABASE_FILE", dir.file("b")), 1u);
    EXPECT_TRUE(loggedNumber(log, kNoEnterpriseFactory, kORXError));
    // Torn down whatever its count; the held workspace keeps its own
    // geodatabase.
    EXPECT_EQ(GeodbWorkspaceFactory::existingInstance(), nullptr);
    EXPECT_FALSE(fs::exists(dir.file("b.gdb")));
    // The held workspace must survive the end of the factory that opened it, so it cannot depend
    // on that factory for its Esri workspace.
    EXPECT_NE(held->esriWorkspace(), nullptr);
    // Giving it back meets a new factory, which goes at once.
    GeodbWorkspaceFactory::release(GeodbWorkspaceFactory::instance(nullptr), opened.front());
    EXPECT_EQ(GeodbWorkspaceFactory::existingInstance(), nullptr);
}

TEST_F(WorkspaceFactoryOpen, OneFactoryIsSharedAndCountsItsWorkspaces)
{
    // Asking for the instance does not count as a use. After this call, the one below and two
    // opens, the count is 2 and not 4.
    GeodbWorkspaceFactory* factory = GeodbWorkspaceFactory::instance(&log);
    EXPECT_EQ(GeodbWorkspaceFactory::instance(nullptr), factory);
    GeodbWorkspace* first = nullptr;
    GeodbWorkspace* second = nullptr;
    ASSERT_EQ(openWriter("GEODATABASE_FILE", dir.file("one"), &first), 0u);
    ASSERT_EQ(openWriter("GEODATABASE_FILE", dir.file("two"), &second), 0u);
    EXPECT_EQ(factory->referenceCount(), 2);
    EXPECT_EQ(factory->logFile(), &log);

    // A failed open while others are alive changes nothing.
    EXPECT_EQ(openReader("GEODATABASE_FILE", dir.file("missing.gdb")), 1u);
    EXPECT_EQ(GeodbWorkspaceFactory::existingInstance(), factory);
    EXPECT_EQ(factory->referenceCount(), 2);

    // release() takes the caller's pointer along with the factory and sets it to null, so the same
    // entry cannot be given back twice by accident.
    GeodbWorkspaceFactory::release(factory, opened[0]);
    EXPECT_EQ(opened[0], nullptr);
    EXPECT_EQ(GeodbWorkspaceFactory::existingInstance(), factory);
    EXPECT_EQ(factory->referenceCount(), 1);
    // This brings the count from 1 to 0 and ends the factory. From here on the test asks
    // existingInstance() and no longer goes through the old pointer.
    GeodbWorkspaceFactory::release(factory, opened[1]);
    EXPECT_EQ(GeodbWorkspaceFactory::existingInstance(), nullptr);
}

// The word belongs to the shared factory and not to a workspace. The mobile workspace is still
// open when the file geodatabase is opened, yet the word changes, so messages that use it describe
// the last open only.
TEST_F(WorkspaceFactoryOpen, ProductWordFollowsTheLatestOpen)
{
    GeodbWorkspaceFactory* factory = GeodbWorkspaceFactory::instance(&log);
    ASSERT_EQ(openWriter("ESRI_MOBILE_GEODATABASE", dir.file("m")), 0u);
    EXPECT_EQ(factory->productWord().toUtf8(), "Esri Mobile Geodatabase");
    ASSERT_EQ(openWriter("GEODATABASE_FILE", dir.file("f")), 0u);
    EXPECT_EQ(factory->productWord().toUtf8(), "Esri Geodatabase");
}

TEST_F(WorkspaceFactoryOpen, FailuresOfTheEsriOpenAreReported)
{
    makeGeodatabase(dir.path(), "there.gdb");
    struct Case {
        HRESULT hr;
        uint32_t message;
    } cases[] = {
        {static_cast<HRESULT>(0x8004021Au), kGeodatabaseRefused},
        {static_cast<HRESULT>(0x8004021Bu), kGeodatabaseRefused},
        {E_ACCESSDENIED, kGeodatabaseNotOpened},
    };
    for (const Case& c : cases) {
        log.clear();
        // The fault is armed again in each round, so every open meets the failure of its own row.
        // The geodatabase itself is sound, which leaves the injected result as the only cause.
        com::faults().arm("IWorkspaceFactory::Open", c.hr, u"the store is unreadable");
        EXPECT_EQ(openReader("GEODATABASE_FILE", dir.file("there.gdb")), 1u);
        // The two codes for a refused geodatabase lead to a message with the path alone. Any other
        // failure also carries the kind, the result as a signed decimal number, and the error's
        // description.
        if (c.message == kGeodatabaseRefused)
            EXPECT_TRUE(logged(log, kGeodatabaseRefused, kORXError, {dir.file("there.gdb")}));
        else
            EXPECT_TRUE(
                logged(log, kGeodatabaseNotOpened, kORXError,
                       {"File", dir.file("there.gdb"), std::to_string(c.hr), "the store is unreadable"}));
    }
}

TEST_F(WorkspaceFactoryOpen, FailedCreationIsReportedByKind)
{
    // The fault is armed with kAlways because it has to last for two opens, one for each kind.
    com::faults().arm("IWorkspaceFactory::Create", E_ACCESSDENIED, u"no room", com::kAlways);
    EXPECT_EQ(openWriter("GEODATABASE_FILE", dir.file("f")), 1u);
    EXPECT_TRUE(logged(log, kGeodatabaseNotCreated, kORXError,
                       {"File", dir.file("f.gdb"), std::to_string(E_ACCESSDENIED), "no room"}));
    // The mobile kind has a message of its own, whose arguments start with the path. The message
    // for file geodatabases has the kind word in front.
    EXPECT_EQ(openWriter("ESRI_MOBILE_GEODATABASE", dir.file("m")), 1u);
    EXPECT_TRUE(logged(log, kMobileNotCreated, kORXError,
                       {dir.file("m.geodatabase"), std::to_string(E_ACCESSDENIED), "no room"}));
    // Without this reset creation would go on failing, and the next part could not get as far as
    // opening what was created.
    com::faults().reset();

    // Creation succeeds this time, and the failure comes when the new geodatabase is opened
    // through its name. That case has a separate message, because by then something has been
    // created.
    com::faults().arm("IName::Open", E_FAIL, u"gone");
    EXPECT_EQ(openWriter("GEODATABASE_FILE", dir.file("g")), 1u);
    EXPECT_TRUE(loggedNumber(log, kCreatedNotOpened, kORXError));
}

// Every geodatabase made by this fixture carries a table called "old". Whether the table can still
// be opened after a writer's open tells an overwritten geodatabase from one that was kept.
class WorkspaceFactoryOverwrite : public FactoryTest {
protected:
    // A geodatabase holding one table, with a file of our own beside it.
    std::string existing(const char* name, bool mobile = false)
    {
        // The pointer is local, so the reference is released on return and the test does not hold
        // the geodatabase that the writer is about to delete.
        com::Ptr<IWorkspace> workspace = makeGeodatabase(dir.path(), name, mobile);
        makeTable(workspace, u"old");
        return dir.file(name);
    }
    bool hasOldTable(GeodbWorkspace* workspace)
    {
        com::Ptr<ITable> table;
        const bool found = workspace->featureWorkspace()->OpenTable(com::Bstr(u"old").get(), &table) == S_OK;
        // Resetting here clears every armed fault, not just the effects of this lookup. A test
        // that needs a fault after calling hasOldTable() has to arm it again.
        com::faults().reset();
        return found;
    }
};

TEST_F(WorkspaceFactoryOverwrite, YesDeletesAndCreatesAnew)
{
    struct Case {
        const char* type;
        const char* name;
        const char* kind;
        bool mobile;
    } cases[] = {
        {"GEODATABASE_FILE", "over.gdb", "File", false},
        {"ESRI_MOBILE_GEODATABASE", "over.geodatabase", "Mobile", true},
    };
    // The value is "Yes" here and "yes" in later tests. Both must switch overwriting on.
    useMapping({"GEODB_OVERWRITE_GEODB Yes"});
    for (const Case& c : cases) {
        log.clear();
        const std::string path = existing(c.name, c.mobile);
        GeodbWorkspace* workspace = nullptr;
        ASSERT_EQ(openWriter(c.type, path, &workspace), 0u) << orxhost::test::describe(log);
        EXPECT_TRUE(logged(log, kGeodatabaseDeleted, kORXInform, {c.kind, path}));
        EXPECT_TRUE(loggedNumber(log, kGeodatabaseCreated, kORXInform));
        // The messages only say that a deletion and a creation took place. The missing table shows
        // that the workspace handed back really is the new one.
        EXPECT_FALSE(hasOldTable(workspace));
    }
}

TEST_F(WorkspaceFactoryOverwrite, NothingIsDeletedUnlessAsked)
{
    // Three ways of not asking: no directive at all, an explicit "no", and a "Yes" together with a
    // template. In the last case the template directive wins and the geodatabase is kept.
    struct Case {
        std::vector<std::string_view> lines;
    } cases[] = {
        {{}},
        {{"GEODB_OVERWRITE_GEODB no"}},
        {{"GEODB_OVERWRITE_GEODB Yes", "GEODB_DATASET_TEMPLATE /some/template.xml"}},
    };
    // One geodatabase serves all rows, so each row also relies on the ones before it having left
    // the table in place.
    const std::string path = existing("kept.gdb");
    for (const Case& c : cases) {
        log.clear();
        // A fresh mapping file is assigned each time, since directives would otherwise add up from
        // row to row.
        mapping = orxhost::HostMappingFile(&log);
        for (std::string_view line : c.lines) {
            // The line is split at its first blank: "GEODB_OVERWRITE_GEODB no" gives that keyword
            // and the value "no". Each line must contain a blank. Without one, find() returns
            // npos, npos + 1 wraps to 0, and the whole line would be used as both keyword and
            // value.
            const auto blank = line.find(' ');
            mapping.addDirective(std::string(line.substr(0, blank)).c_str(),
                                 std::string(line.substr(blank + 1)).c_str());
        }
        GeodbWorkspace* workspace = nullptr;
        ASSERT_EQ(openWriter("GEODATABASE_FILE", path, &workspace), 0u);
        EXPECT_EQ(log.count(kGeodatabaseDeleted), 0u);
        EXPECT_TRUE(hasOldTable(workspace));
    }
}

// A lock counts while a live process holds it (as a writer holds its
// lock file); a lock file left by a writer that died does not.
TEST_F(WorkspaceFactoryOverwrite, AGeodatabaseInUseIsNotTouched)
{
    useMapping({"GEODB_OVERWRITE_GEODB yes"});
    const std::string path = existing("busy.gdb");
    writeFile(path + "/writer.lock", "4711\n");
    const int held = ::open((path + "/writer.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // A flock lock belongs to the open file description, so another open of the same file
    // conflicts with it even within one process. That lets the test play the other writer. LOCK_NB
    // makes the call return at once instead of waiting.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(openWriter("GEODATABASE_FILE", path), 1u);
    EXPECT_TRUE(logged(log, kGeodatabaseInUse, kORXError, {path}));
    // The refusal has to come before anything is removed. A deletion that noticed the lock halfway
    // through would leave a damaged geodatabase.
    EXPECT_TRUE(fs::exists(path + "/writer.lock"));
    EXPECT_EQ(log.count(kGeodatabaseCreated), 0u);
    log.clear();
    // The holder is gone; its lock file stays behind.
    ::close(held);
    // Closing the descriptor dropped the lock but not the file. The assertion makes sure that the
    // next open really meets a leftover lock file.
    ASSERT_TRUE(fs::exists(path + "/writer.lock"));
    GeodbWorkspace* workspace = nullptr;
    ASSERT_EQ(openWriter("GEODATABASE_FILE", path, &workspace), 0u) << orxhost::test::describe(log);
    EXPECT_FALSE(hasOldTable(workspace));
}

TEST_F(WorkspaceFactoryOverwrite, OnlyAGeodatabaseIsEverDeleted)
{
    useMapping({"GEODB_OVERWRITE_GEODB yes"});
    // A folder and a file that merely carry the extension.
    fs::create_directory(dir.file("photos.gdb"));
    writeFile(dir.file("photos.gdb") + "/holiday.jpg", "mine");
    writeFile(dir.file("notes.geodatabase"), "mine too");

    // With overwriting asked for, a folder that is no geodatabase makes the whole open fail. It is
    // neither deleted nor opened as it is.
    EXPECT_EQ(openWriter("GEODATABASE_FILE", dir.file("photos.gdb")), 1u);
    EXPECT_TRUE(logged(log, kGeodatabaseNotDeleted, kORXError, {"File", dir.file("photos.gdb")}));
    EXPECT_TRUE(fs::exists(dir.file("photos.gdb") + "/holiday.jpg"));

    EXPECT_EQ(openWriter("ESRI_MOBILE_GEODATABASE", dir.file("notes.geodatabase")), 1u);
    EXPECT_TRUE(logged(log, kGeodatabaseNotDeleted, kORXError, {"Mobile", dir.file("notes.geodatabase")}));
    EXPECT_TRUE(fs::exists(dir.file("notes.geodatabase")));
    // The log is not cleared between the two attempts, so this one count covers both of them.
    EXPECT_EQ(log.count(kGeodatabaseDeleted), 0u);
}

TEST_F(WorkspaceFactoryOverwrite, AFileThatIsNoEngineGeodatabaseIsRefusedAtTheFirstLook)
{
    useMapping({"GEODB_OVERWRITE_GEODB yes"});
    writeFile(dir.file("x.geodatabase"), "plain text");
    sqlite3* db = nullptr;
    // The second file is a genuine SQLite database with the right extension and a table of its
    // own. A check that stopped at "this is SQLite" would take it for a geodatabase and delete it.
    ASSERT_EQ(sqlite3_open(dir.file("other.geodatabase").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE notes(body TEXT); INSERT INTO notes VALUES('keep me')", nullptr, nullptr,
                 nullptr);
    // The database is closed before its bytes are read, so that the comparison sees a finished
    // file that no connection of the test still holds.
    sqlite3_close(db);
    // Reads the whole file in binary mode, so that the comparison before and after the open is
    // made on the exact bytes.
    auto contents = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (const char* name : {"x.geodatabase", "other.geodatabase"}) {
        const std::string path = dir.file(name);
        const std::string before = contents(path);
        log.clear();
        // The journal records COM calls by name. Clearing it for each file ties the checks below
        // to this one open.
        com::journal().clear();
        EXPECT_EQ(openWriter("ESRI_MOBILE_GEODATABASE", path), 1u) << name;
        EXPECT_TRUE(logged(log, kGeodatabaseNotDeleted, kORXError, {"Mobile", path})) << name;
        EXPECT_EQ(log.count(kGeodatabaseDeleted), 0u) << name;
        // The factory's answer is enough: the file is never opened as one.
        EXPECT_TRUE(com::journal().contains("IWorkspaceFactory::IsWorkspace")) << name;
        EXPECT_FALSE(com::journal().contains("IWorkspaceFactory::OpenFromFile")) << name;
        EXPECT_EQ(contents(path), before) << name;
    }
}

TEST_F(WorkspaceFactoryOverwrite, ALinkInsideIsRemovedNotFollowed)
{
    useMapping({"GEODB_OVERWRITE_GEODB yes"});
    const std::string path = existing("linked.gdb");
    fs::create_directory(dir.file("outside"));
    writeFile(dir.file("outside") + "/keep.txt", "sentinel");
    // The link sits inside the geodatabase but points to a folder beside it. A recursive delete
    // that followed links would empty that folder too.
    fs::create_directory_symlink(dir.file("outside"), path + "/link");
    // The open must also succeed: a link inside is no reason to refuse the overwrite.
    ASSERT_EQ(openWriter("GEODATABASE_FILE", path), 0u) << orxhost::test::describe(log);
    EXPECT_TRUE(fs::exists(dir.file("outside") + "/keep.txt"));
}

TEST_F(WorkspaceFactoryOverwrite, AMissingGeodatabaseIsSimplyCreated)
{
    // Overwriting is allowed, but there is nothing to overwrite. The missing geodatabase must not
    // be treated as a failed deletion, and no deletion may be logged.
    useMapping({"GEODB_OVERWRITE_GEODB yes"});
    ASSERT_EQ(openWriter("GEODATABASE_FILE", dir.file("fresh")), 0u);
    EXPECT_EQ(log.count(kGeodatabaseDeleted), 0u);
    EXPECT_TRUE(loggedNumber(log, kGeodatabaseCreated, kORXInform));
}

// Adds the host session and the utility center that the geoprocessing route needs to the common
// fixture. The center is a shared instance with a reference count, so set-up and tear-down must
// balance.
class WorkspaceFactoryTool : public FactoryTest {
protected:
    void SetUp() override
    {
        FactoryTest::SetUp();
        createUtilityCenter(&log, &services, nullptr);
        // This reference is the test's own and is given back in TearDown().
        utilityCenterInstance()->addRef();
    }
    void TearDown() override
    {
        // The center is released while the log and the services it was created with still exist.
        // They are members of the fixture and go only after TearDown().
        if (IGeodbUtilityCenter* center = utilityCenterInstance())
            center->release();
        FactoryTest::TearDown();
    }
    void hostVersion(const char* version)
    {
        session.getPropertyStore()->setProperty("ORXETKey_OEMApplicationVersion", version);
    }

    // The order of these two members matters. The services are built from the session, so it has
    // to be declared first, and it is then also destroyed last.
    orxhost::HostSession session{&log};
    orxhost::HostPluginServices services{session};
};

TEST_F(WorkspaceFactoryTool, ARequestedVersionIsCreatedByTheGeoprocessingTool)
{
    hostVersion("2023.1.0");
    struct Case {
        const char* type;
        const char* name;
        const char* version;
        const char* kind;
        const char* release;
    } cases[] = {
        {"GEODATABASE_FILE", "ten", "10.0", "File", "10.0"},
        {"GEODATABASE_FILE", "old", "9.3", "File", "9.3"},
        {"ESRI_MOBILE_GEODATABASE", "phone", "10.0", "Mobile", "10.0"},
    };
    for (const Case& c : cases) {
        log.clear();
        mapping = orxhost::HostMappingFile(&log);
        mapping.addDirective("GEODB_REQUESTED_GEODATABASE_VERSION", c.version);
        com::journal().clear();
        GeodbWorkspace* workspace = nullptr;
        ASSERT_EQ(openWriter(c.type, dir.file(c.name), &workspace), 0u) << orxhost::test::describe(log);
        // Together the two counts show which route was taken. The tool runs once and creates the
        // geodatabase itself, so a further Create by the workspace factory would make the second
        // count 2.
        EXPECT_EQ(com::journal().count("IGeoProcessor::Execute"), 1u);
        EXPECT_EQ(com::journal().count("IWorkspaceFactory::Create"), 1u) << "the tool's own";
        // The expected path comes from the same naming rule that the writer follows: "ten" becomes
        // "ten.gdb" and "phone" becomes "phone.geodatabase".
        const std::string path = GeodbWorkspaceFactory::fixDatasetExtension(
            std::string(c.kind) == "Mobile" ? kWorkspaceMobile : kWorkspaceFile, dir.file(c.name));
        EXPECT_TRUE(logged(log, kGeodatabaseCreated, kORXInform, {c.release, c.kind, path}));
        // The open reports the created release back through the writer settings, so later code can
        // read it there.
        EXPECT_EQ(writerSettings.releaseText, c.release);
        EXPECT_NE(workspace->esriWorkspace(), nullptr);
    }
}

TEST_F(WorkspaceFactoryTool, CurrentOrNoVersionUsesTheFactory)
{
    hostVersion("2023.1.0");
    // The empty string stands for no directive at all. It also goes into the name, giving "f" and
    // "fCURRENT". With a shared name the second round would find an existing geodatabase and the
    // Create count would be 0.
    for (const char* version : {"", "CURRENT"}) {
        mapping = orxhost::HostMappingFile(&log);
        if (*version)
            mapping.addDirective("GEODB_REQUESTED_GEODATABASE_VERSION", version);
        com::journal().clear();
        ASSERT_EQ(openWriter("GEODATABASE_FILE", dir.file(std::string("f") + version)), 0u);
        EXPECT_EQ(com::journal().count("IGeoProcessor::Execute"), 0u);
        EXPECT_EQ(com::journal().count("IWorkspaceFactory::Create"), 1u);
    }
}

TEST_F(WorkspaceFactoryTool, TheHostMustBeRecentEnough)
{
    useMapping({"GEODB_REQUESTED_GEODATABASE_VERSION 10.0"});
    // Versions have to be compared as numbers, since as text "9.5" would rank above the "10.8"
    // that the next test uses. An empty value, one that is no number, and one too large for a
    // signed 64-bit integer must all count as too old.
    for (const char* version : {"", "9.5", "abc", "12345678901234567890"}) {
        log.clear();
        hostVersion(version);
        com::journal().clear();
        EXPECT_EQ(openWriter("GEODATABASE_FILE", dir.file("never")), 1u) << version;
        // The version is logged just as the host gave it, even when it is empty or unreadable.
        EXPECT_TRUE(logged(log, kOemVersionTooOld, kORXError, {"Esri Geodatabase", version})) << version;
        EXPECT_EQ(com::journal().count("IGeoProcessor::Execute"), 0u);
    }
    EXPECT_FALSE(fs::exists(dir.file("never.gdb")));
}

TEST_F(WorkspaceFactoryTool, AFailingToolLogsItsMessages)
{
    hostVersion("10.8");
    useMapping({"GEODB_REQUESTED_GEODATABASE_VERSION 8.1"});
    const std::string path = dir.file("bad.gdb");
    EXPECT_EQ(openWriter("GEODATABASE_FILE", dir.file("bad")), 1u);
    // The tool's own messages are passed on as information, even the one saying that it failed.
    // Only the summary that follows is logged as an error.
    EXPECT_TRUE(loggedText(log, "ArcGIS Message: Executing: CreateFileGDB_management", kORXInform));
    EXPECT_TRUE(loggedText(log, "ArcGIS Message: Failed to execute (CreateFileGDB_management).", kORXInform));
    EXPECT_TRUE(logged(
        log, kToolFailed, kORXError,
        {"Esri Geodatabase", parentDirectoryPath(path, true), "bad.gdb", "8.1", std::to_string(E_FAIL)}));
    // The messages come before the error.
    const auto& records = log.records();
    // This has to be an ASSERT, because calling back() on an empty list is undefined.
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().number, kToolFailed);
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
