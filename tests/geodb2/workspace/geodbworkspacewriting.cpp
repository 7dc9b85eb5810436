// The workspace's writing side: the directives writing begins with, the
// definition lines, the writing-cursor cache, table handling and
// truncation, edit operations, transactions and the bounded reconcile.
#include "workspace/geodblocalworkspace.h"

#include "workspacetesting.h"

#include "arcobjects/gpenvironment.h"
#include "arcobjects/version.h"
#include "core/writersettings.h"
#include "dataset/geodbcontexts.h"
#include "dataset/igeodbcursor.h"
#include "dataset/igeodbtable.h"
#include "workspace/geodbreadingdatasets.h"
#include "core/geodbformattypes.h"
#include "core/geodbutilitycenter.h"
#include "orx/host/hostfeature.h"
#include "orx/host/hostsession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace wstest;
using orxhost::HostString;
using orxhost::test::logged;
using orxhost::test::loggedNumber;

// What the fake cursors and tables of one test did.
struct Calls {
    // One instance is shared by reference between the test, its workspace and the fakes they make,
    // so the counts outlive the cursors themselves. That is how a test can still count a cursor's
    // deletion after the cache has dropped it.
    int flushes = 0, finishes = 0, writes = 0, pending = 0;
    int tableFlags = 0, cursorsMade = 0, cursorsDeleted = 0;
    // The failure switches are read at the moment of each call, not when a cursor is made, so a
    // test can turn them on after its cursors are already in the cache and turn them off again
    // before teardown.
    bool failFlush = false;
    bool failFinish = false;
};

// A cursor that holds no data and leaves its traces in the shared counters. Reading is refused
// with 1. The writing side succeeds with 0, except that flush and finish can be told to fail, and
// these two count the call even when they then fail.
class FakeCursor final : public IGeodbCursor {
public:
    explicit FakeCursor(Calls& calls) : calls_(calls) { ++calls_.cursorsMade; }
    // Counting in the destructor lets a test tell a cursor that was finished and deleted from one
    // that was merely finished.
    ~FakeCursor() override { ++calls_.cursorsDeleted; }
    uint32_t readNextFeature(IORXFeature&, bool&, bool&) override { return 1; }
    uint32_t readNextFeatureAndRow(com::Ptr<IRow>&, IORXFeature&, bool&, bool&) override { return 1; }
    uint32_t writeFeature(IORXFeature&) override { return ++calls_.writes, 0; }
    uint32_t flush() override { return ++calls_.flushes, calls_.failFlush ? 1 : 0; }
    uint32_t finish() override { return ++calls_.finishes, calls_.failFinish ? 1 : 0; }
    uint32_t applyPendingChanges() override { return ++calls_.pending, 0; }

private:
    Calls& calls_;
};

// A table that is open already and makes fake cursors.
class FakeTable final : public IGeodbTable {
public:
    // The table keeps a reference to the counters and passes it on to every cursor it makes, so
    // the counters must outlive both. The versioned flag is copied, so changing it on the
    // workspace later does not touch a table that is open already.
    FakeTable(Calls& calls, std::string name, bool versioned)
        : calls_(calls), name_(std::move(name)), versioned_(versioned)
    {
    }
    // This flag is how the table says it is versioned. With it set, the cursor lookup outside an
    // edit session is expected to end in kVersionedOutsideEditSession.
    bool getDatasetFlag() override { return versioned_; }
    uint32_t open(com::Ptr<IDataset>) override { return 0; }
    const IORXString& getShapeFieldName() override { return empty_; }
    uint32_t initializeForReading(com::Ptr<IDataset>) override { return 0; }
    uint32_t getSchema(IORXFeature&, bool&) override { return 1; }
    uint32_t getMetadataSchema(IORXFeature&, bool&) override { return 1; }
    uint32_t getMetadata(IORXFeature&, bool&) override { return 1; }
    const IORXString& getName() override { return name_; }
    int32_t getDatasetKind() override { return 10; }
    uint32_t getPrivileges() override { return 0; }
    ORXObsoleteStringImp getOIDFieldName() override { return ORXObsoleteStringImp("OBJECTID"); }
    bool isOpen() override { return true; }
    uint32_t create() override { return 0; }
    uint32_t initializeForWriting(com::Ptr<IDataset>) override { return 0; }
    uint32_t defineForWriting(IORXFeature&, com::Ptr<IUnknown>) override { return 0; }
    bool isFeatureClass() override { return false; }
    bool getTableFlag() override { return false; }
    bool hasSubFieldList() override { return false; }
    const IORXString& getWhereClause() override { return empty_; }
    const IORXString& getCoordSysName() override { return empty_; }
    // Search cursors are refused here and difference cursors further down, so a cache lookup that
    // asked for one of them instead of an insert or update cursor would fail at once.
    uint32_t createSearchCursor(GeodbQuery&, VARIANT_BOOL, IGeodbCursor*&) override { return 1; }
    const IORXString& getAuxiliaryText() override { return empty_; }
    // Called when the table is to buffer its inserts. The count shows both that it happens once
    // for each opened table and that it does not happen for a table that is refused.
    void setTableFlag() override { ++calls_.tableFlags; }
    // Each call makes a new cursor on the heap and hands out the bare pointer; the fake keeps no
    // copy and does not delete it. Two lookups that return the same pointer therefore prove a hit
    // in the cache and not a second cursor from the same table.
    uint32_t createInsertCursor(IGeodbCursor*& cursor) override { return cursor = new FakeCursor(calls_), 0; }
    uint32_t createUpdateCursor(IGeodbCursor*& cursor) override { return cursor = new FakeCursor(calls_), 0; }
    uint32_t createDifferenceCursor(IGeodbCursor*&, com::Ptr<ITable>) override { return 1; }

private:
    Calls& calls_;
    ORXObsoleteStringImp name_;
    ORXObsoleteStringImp empty_;
    bool versioned_;
};

// A file workspace whose datasets for writing are fake tables, so that the
// cursor cache is seen on its own.
class FakeDatasetWorkspace final : public GeodbLocalWorkspace {
public:
    FakeDatasetWorkspace(IORXMappingFile* mapping, IORXLogFile* log, Calls& calls)
        : GeodbLocalWorkspace(mapping, log, nullptr, HostString("GEODATABASE_FILE"), HostString("GEODB")),
          calls_(calls)
    {
    }
    bool needsFeatureTypeSorting() override { return false; }
    uint32_t setSpatialDomain(double, double, double, double, double, double) override { return 1; }
    const char* getKindName() const override { return "File"; }
    // Stands in for the search in the geodatabase: any name is found, is ready at once and gets a
    // new table on the heap. The opens counter therefore rises by one for each lookup that the
    // cursor cache could not answer by itself.
    uint32_t openDatasetForWriting(const IORXString& name, IORXFeature&, IGeodbDataset*& dataset, bool& ready,
                                   uint32_t) override
    {
        ++opens;
        dataset = new FakeTable(calls_, std::string(name.data(), name.length()), versioned);
        ready = true;
        return 0;
    }
    // Puts an edit interface straight into the inherited member, so that stopEditing can be tried
    // with a workspace that has no geodatabase open.
    void useEditInterface(com::Ptr<IWorkspaceEdit> edit) { workspaceEdit_ = edit; }

    // Read when a dataset is opened, so it has to be set before the first lookup of the feature
    // type it is meant for.
    bool versioned = false;
    int opens = 0;

private:
    Calls& calls_;
};

// The engine found the dataset but gave no object for it.
constexpr HRESULT kThereButNoObject = static_cast<HRESULT>(0x80041352u);

// The process's utility centre for one test.
class UtilityCentre {
public:
    // The services are built from the session, so session_ has to stay declared ahead of
    // services_: members are initialised in the order of their declaration, whatever the order
    // written here.
    explicit UtilityCentre(orxhost::HostLogFile& log) : session_(&log), services_(session_)
    {
        createUtilityCenter(&log, &services_, nullptr);
        // The instance belongs to the process, so this object takes a reference of its own and
        // gives it back in the destructor. The environment file test begins by expecting that
        // there is no centre, which one left behind by an earlier test in the same process would
        // spoil.
        utilityCenterInstance()->addRef();
    }
    ~UtilityCentre()
    {
        if (IGeodbUtilityCenter* center = utilityCenterInstance())
            center->release();
    }
    // A copy would release the shared centre a second time without having taken a reference for
    // it.
    UtilityCentre(const UtilityCentre&) = delete;
    UtilityCentre& operator=(const UtilityCentre&) = delete;

private:
    orxhost::HostSession session_;
    orxhost::HostPluginServices services_;
};

// Makes a feature as a reader would hand it over. With a null operation the attribute is left off
// altogether, which is the case of a feature that says nothing about its operation, and differs
// from one that carries an empty word.
std::unique_ptr<orxhost::HostFeature> featureOf(const std::string& type, const char* operation = nullptr)
{
    auto feature = std::make_unique<orxhost::HostFeature>();
    feature->setFeatureType(type.c_str());
    if (operation)
        feature->setAttribute("orx_db_operation", operation);
    return feature;
}

// Gives the tests a writer whose mapping, settings and log are those of the fixture, so a test can
// change a setting in writerSettings after writing has begun and see the workspace follow it.
class WritingWorkspace : public FactoryTest {
protected:
    // A writer's workspace on a new file geodatabase, begun with the lines.
    GeodbWorkspace* begin(std::initializer_list<std::string_view> lines, uint32_t expected = 0)
    {
        // The lines must be in the mapping before the workspace is opened and begun, since
        // beginWriting turns them into settings.
        useMapping(lines);
        GeodbWorkspace* workspace = nullptr;
        // The name w.gdb is fixed, so a test that needs content beforehand makes a geodatabase of
        // that name in the same directory first and begin opens it. If opening fails the result
        // stays null, and callers that use the workspace assert on it.
        EXPECT_EQ(openWriter("GEODATABASE_FILE", dir.file("w.gdb"), &workspace), 0u)
            << orxhost::test::describe(log);
        if (workspace)
            EXPECT_EQ(workspace->beginWriting(&writerSettings), expected) << orxhost::test::describe(log);
        return workspace;
    }
};

TEST_F(WritingWorkspace, DirectivesOfWriterBeginReachTheirSettings)
{
    using Check = std::function<void(GeodbWorkspace&, GeodbWriterSettings&)>;
    // One row gives the directives, the status expected of beginWriting, a message that must be in
    // the log and a closer look at the results. An empty check means that status and message say
    // enough.
    struct Case {
        std::vector<std::string> lines;
        uint32_t status;
        uint32_t message;  // 0: none looked for
        Check check;
    };
    // The argument is a typed null pointer that carries nothing but its type. The inner lambda
    // names it only inside decltype, which does not evaluate it, so no capture is needed and the
    // result still converts to a Check.
    const auto contextIs = [](auto* expected) {
        return [](GeodbWorkspace& w, GeodbWriterSettings&) {
            EXPECT_NE(dynamic_cast<decltype(expected)>(w.writeContext()), nullptr);
        };
    };
    // The first row fixes what holds without any directive, and the others change one or two
    // things each. Some rules show only by comparison: an interval of 0 is accepted while -5 is
    // refused, a negative scale is turned positive with a message, and the transaction type must
    // be in capitals while Auto_Detect may be in mixed case.
    const Case cases[] = {
        {{},
         0,
         kWritingInTransactions,
         [](GeodbWorkspace& w, GeodbWriterSettings& s) {
             auto* context = dynamic_cast<GeodbTransactionContext*>(w.writeContext());
             // ASSERT leaves only this lambda and not the test, which is enough to keep the lines
             // below from working with a null context.
             ASSERT_NE(context, nullptr);
             EXPECT_EQ(s.transactionType, "TRANSACTIONS");
             // Not a number stands for a scale that no directive has set, so it has to be tested
             // with isnan; a comparison for equality with it would be false for every value.
             EXPECT_TRUE(std::isnan(s.spatialDomain.xyScale));
             EXPECT_EQ(s.spatialDomain.zMode, SpatialDomainSettings::kAutoDetectZ);
             EXPECT_EQ(s.spatialDomain.mScale, 100.0);
             EXPECT_EQ(s.spatialDomain.xOrigin, 0.0);
         }},
        {{"GEODB_TRANSACTION_TYPE EDIT_SESSION"}, 0, 0, contextIs((GeodbEditSessionContext*)nullptr)},
        {{"GEODB_TRANSACTION_TYPE NONE"}, 0, 0, contextIs((GeodbNullContext*)nullptr)},
        {{"GEODB_TRANSACTION_TYPE EDIT_SESSION", "GEODB_TRANSACTION 3"}, 0, kStartNumberIgnored, nullptr},
        {{"GEODB_TRANSACTION_TYPE transactions"}, 1, kUnknownTransactionType, nullptr},
        {{"GEODB_TRANSACTION_INTERVAL -5"}, 1, kBadTransactionInterval, nullptr},
        {{"GEODB_TRANSACTION_INTERVAL 0"}, 0, 0, nullptr},
        {{"GEODB_TRANSACTION ten"}, 1, kBadTransactionNumber, nullptr},
        {{"GEODB_XY_SCALE -1000"},
         0,
         kNegativeScale,
         [](GeodbWorkspace&, GeodbWriterSettings& s) { EXPECT_EQ(s.spatialDomain.xyScale, 1000.0); }},
        {{"GEODB_Z_SCALE -10"},
         0,
         kNegativeScale,
         [](GeodbWorkspace&, GeodbWriterSettings& s) { EXPECT_EQ(s.spatialDomain.zScale, 10.0); }},
        {{"GEODB_X_ORIGIN west"}, 1, 0, nullptr},
        {{"GEODB_HAS_Z_VALUES Auto_Detect"},
         0,
         kAutoDetectZ,
         [](GeodbWorkspace&, GeodbWriterSettings& s) { EXPECT_EQ(s.spatialDomain.zMode, 2u); }},
        {{"GEODB_HAS_Z_VALUES yes", "GEODB_HAS_MEASURES yes"},
         0,
         0,
         [](GeodbWorkspace&, GeodbWriterSettings& s) {
             // The three words map to three numbers across the rows of this table: yes gives 0,
             // never gives 1 and Auto_Detect gives 2. A test for non-zero would therefore not tell
             // whether there are Z values.
             EXPECT_EQ(s.spatialDomain.zMode, 0u);
             EXPECT_EQ(s.spatialDomain.hasMeasures, 1u);
         }},
        {{"GEODB_HAS_Z_VALUES never"},
         0,
         0,
         [](GeodbWorkspace&, GeodbWriterSettings& s) { EXPECT_EQ(s.spatialDomain.zMode, 1u); }},
        {{"GEODB_DEFAULT_Z_VALUE 12.5", "GEODB_GRID_1 250", "GEODB_MEASURES_SCALE 1000"},
         0,
         kDefaultZValue,
         [](GeodbWorkspace&, GeodbWriterSettings& s) {
             EXPECT_EQ(s.defaultZValue, 12.5);
             EXPECT_EQ(s.spatialDomain.gridSize1, 250.0);
             EXPECT_EQ(s.spatialDomain.mScale, 1000.0);
         }},
        {{"GEODB_SIMPLIFY_GEOM yes"},
         0,
         kSimplifyingGeometry,
         [](GeodbWorkspace&, GeodbWriterSettings& s) { EXPECT_EQ(s.simplifyGeometry, 1u); }},
        {{"GEODB_WRITER_MODE update"}, 0, kWriterModeDirective, nullptr},
        {{"GEODB_WRITER_MODE upsert"}, 1, kUnknownWriterMode, nullptr},
        {{"GEODB_ANNOTATION_UNITS furlongs"}, 1, 901906, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.empty() ? std::string("(none)") : c.lines.front());
        // Settings and mapping are made anew for each row, since a value left by an earlier row,
        // such as a scale of 1000, would otherwise pass for the default in a later one.
        GeodbWriterSettings settings(&log);
        mapping = orxhost::HostMappingFile(&log);
        for (const std::string& line : c.lines) {
            // Only the first blank divides name from value: "GEODB_TRANSACTION 3" becomes the
            // directive GEODB_TRANSACTION with the value 3. Every line in the table has a blank;
            // without one, find would give npos and the whole line would serve as both name and
            // value.
            const auto space = line.find(' ');
            mapping.addDirective(line.substr(0, space).c_str(), line.substr(space + 1).c_str());
        }
        // Cleared before opening and beginning, so that a message counted below comes from this
        // row and not from the one before it.
        log.clear();
        GeodbWorkspace* workspace = nullptr;
        ASSERT_EQ(openWriter("GEODATABASE_FILE", dir.file("d.gdb"), &workspace), 0u);
        EXPECT_EQ(workspace->beginWriting(&settings), c.status) << orxhost::test::describe(log);
        if (c.message)
            EXPECT_TRUE(log.count(c.message) > 0) << orxhost::test::describe(log);
        if (c.check)
            c.check(*workspace, settings);
        // Closing must succeed even where beginWriting has just failed, so this is expected for
        // every row and not just for those with status 0.
        EXPECT_EQ(workspace->close(1), 0u);
        // The workspace is given back inside the loop so that the next row can open d.gdb afresh.
        // The fixture's list is emptied in the same step, so that it does not go on naming a
        // workspace that has been released.
        GeodbWorkspaceFactory::release(GeodbWorkspaceFactory::instance(nullptr), workspace);
        opened.clear();
    }
}

// Domains named by definition lines against those of the geodatabase and
// of earlier lines.
TEST_F(WritingWorkspace, DomainsOfTheDefinitionLines)
{
    // A row may need two writers in turn. The earlier lines put a domain into the geodatabase, and
    // the second writer then meets it as a stored one. The fault, where given, names an engine
    // call that fails during the second writer's begin.
    struct Case {
        const char* what;
        std::vector<std::string> earlier;  // a writer run before, on the same geodatabase
        std::vector<std::string> lines;
        const char* fault;
        uint32_t status;
        uint32_t message;
        int32_t severity;
        std::vector<std::string> params;
    };
    // The two lines differ in the description of code 1 alone, Paved against Gravel. Name, field
    // type and code agree, so a row that combines them shows that the descriptions take part in
    // the comparison.
    const std::string paved = "GEODB_DEF a geodb_type geodb_table S coded_domain(Surface:smallint:1:Paved)";
    const std::string gravel = "GEODB_DEF b geodb_type geodb_table S coded_domain(Surface:smallint:1:Gravel)";
    const Case cases[] = {
        {"the same domain twice",
         {},
         {paved, "GEODB_DEF b geodb_type geodb_table S coded_domain(Surface:smallint:1:Paved)"},
         nullptr,
         0,
         0,
         0,
         {}},
        {"a later line defines it otherwise",
         {},
         {paved, gravel},
         nullptr,
         0,
         kDomainDiffersFromEarlier,
         kORXWarning,
         {"Surface", "coded_domain(Surface:smallint:1:Paved)", "coded_domain(Surface:smallint:1:Gravel)"}},
        {"the geodatabase defines it otherwise",
         {paved},
         {gravel},
         nullptr,
         0,
         kDomainDiffersFromGeodatabase,
         kORXWarning,
         {"Surface"}},
        {"a domain named only, defined nowhere",
         {},
         {"GEODB_DEF a geodb_type geodb_table S coded_domain(Lost)"},
         nullptr,
         1,
         kUndefinedDomain,
         kORXError,
         {"Lost"}},
        {"a domain named only, in the geodatabase",
         {paved},
         {"GEODB_DEF b geodb_type geodb_table S coded_domain(Surface)"},
         nullptr,
         0,
         0,
         0,
         {}},
        {"a domain of no known kind",
         {},
         {"GEODB_DEF a geodb_type geodb_table S shape_domain(Surface:1)"},
         nullptr,
         1,
         kUnknownDomainKind,
         kORXError,
         {"shape_domain(Surface:1)"}},
        {"a stored domain of a type not read",
         {paved},
         {},
         "IDomain::get_Type",
         0,
         kUnknownDomainType,
         kORXWarning,
         {"Surface"}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row has a geodatabase of its own, domains0.gdb, domains1.gdb and so on, so a stored
        // Surface comes only from that row's earlier run.
        const std::string file = dir.file("domains" + std::to_string(index++) + ".gdb");
        // The loop goes over addresses, and comparing them tells which run it is. An empty earlier
        // run is skipped, but an empty second run is carried out, since the last row needs a
        // writer without lines that merely loads what is stored.
        for (const std::vector<std::string>* run : {&c.earlier, &c.lines}) {
            if (run == &c.earlier && run->empty())
                continue;
            GeodbWriterSettings settings(&log);
            mapping = orxhost::HostMappingFile(&log);
            std::string text;
            for (const std::string& line : *run)
                text += line + "\n";
            ASSERT_TRUE(mapping.loadText(text));
            log.clear();
            GeodbWorkspace* workspace = nullptr;
            ASSERT_EQ(openWriter("GEODATABASE_FILE", file, &workspace), 0u) << orxhost::test::describe(log);
            const bool last = run == &c.lines;
            // Armed after opening and for the last run only, so that the failing call is met while
            // the stored domains are being loaded. It is armed for every call because the row does
            // not depend on how often the type is asked for.
            if (last && c.fault)
                com::faults().arm(c.fault, E_FAIL, u"refused", com::kAlways);
            const uint32_t status = workspace->beginWriting(&settings);
            // Lifted before anything else happens, so that closing the workspace and the next row
            // do not meet the fault too.
            com::faults().reset();
            if (last) {
                // The rows give only success or failure, so both sides are reduced to zero or not
                // zero; which failure it was is told by the message. A row without a message must
                // stay below a warning, which rules out a complaint about domains that agree.
                EXPECT_EQ(status != 0, c.status != 0) << orxhost::test::describe(log);
                if (c.message)
                    EXPECT_TRUE(logged(log, c.message, c.severity, c.params)) << orxhost::test::describe(log);
                else
                    EXPECT_LT(log.worstSeverity(), kORXWarning) << orxhost::test::describe(log);
            } else {
                // The second run relies on the domain that this one stores, so the test stops here
                // and does not go on to judge a geodatabase without it.
                ASSERT_EQ(status, 0u) << orxhost::test::describe(log);
            }
            // A run that began well is closed with 0, so that its domains stay for the next
            // writer; one that failed is closed with 1.
            EXPECT_EQ(workspace->close(status ? 1 : 0), 0u);
            GeodbWorkspaceFactory::release(GeodbWorkspaceFactory::instance(nullptr), workspace);
            opened.clear();
        }
    }
    // Without the domains loaded, nothing can be checked against them.
    useMapping({});
    GeodbWorkspace* workspace = nullptr;
    ASSERT_EQ(openWriter("GEODATABASE_FILE", dir.file("unbegun.gdb"), &workspace), 0u);
    log.clear();
    // The workspace is open but beginWriting has not been called, and loading the domains is part
    // of that call. The check has to say so, because an empty list would look like a geodatabase
    // that has no domains.
    EXPECT_EQ(workspace->checkPendingDomains(), kDomainsNotLoaded);
    EXPECT_TRUE(loggedNumber(log, kDomainsNotLoaded, kORXError));
}

// The domains a geodatabase holds are loaded when writing begins, each
// kind the writer checks values against into the writer settings; a
// geodatabase that offers no domains at all cannot be written.
TEST_F(WritingWorkspace, TheGeodatabasesDomainsAreLoadedByTheirKind)
{
    {
        // The block lets go of every engine object before begin opens the same w.gdb as a writer.
        com::Ptr<IWorkspace> esri = makeGeodatabase(dir.path(), "w.gdb");
        com::Ptr<IWorkspaceDomains> domains(esri);
        // Three kinds are stored: a coded domain of small integers, a range from 0 to 250 and a
        // string domain. The first two are expected in the writer settings, while the third is
        // reported and its values are left out.
        com::Ptr<ICodedValueDomain> coded = create<ICodedValueDomain>(CLSID_CodedValueDomain);
        com::Ptr<IDomain>(coded)->put_Name(com::Bstr(u"Surface").get());
        com::Ptr<IDomain>(coded)->put_FieldType(esriFieldTypeSmallInteger);
        // The code is passed as a 16-bit integer to agree with the small integer field type set
        // just before.
        ASSERT_EQ(coded->AddCode(com::Variant(int16_t{1}), com::Bstr(u"Paved").get()), S_OK);
        com::Ptr<IRangeDomain> range = create<IRangeDomain>(CLSID_RangeDomain);
        com::Ptr<IDomain>(range)->put_Name(com::Bstr(u"Depth").get());
        com::Ptr<IDomain>(range)->put_FieldType(esriFieldTypeDouble);
        ASSERT_EQ(range->put_MinValue(com::Variant(0.0)), S_OK);
        ASSERT_EQ(range->put_MaxValue(com::Variant(250.0)), S_OK);
        com::Ptr<ICodedValueDomain> texts = create<ICodedValueDomain>(CLSID_StringDomain);
        com::Ptr<IDomain>(texts)->put_Name(com::Bstr(u"Quartier").get());
        ASSERT_EQ(texts->AddCode(com::Variant(std::u16string_view(u"Lämmli")), com::Bstr(u"a quarter").get()),
                  S_OK);
        for (com::Ptr<IDomain> domain :
             {com::Ptr<IDomain>(coded), com::Ptr<IDomain>(range), com::Ptr<IDomain>(texts)})
            ASSERT_EQ(domains->AddDomain(domain, nullptr), S_OK);
    }
    GeodbWorkspace* workspace = begin({});
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(log.count(kStringDomainNotRead), 1u);
    EXPECT_TRUE(loggedNumber(log, kStringDomainNotRead, kORXWarning));
    // Two of the three stored domains, Surface and Depth. Quartier is missing here but counts
    // among the three names below, so a definition line may still refer to it as a domain the
    // geodatabase has.
    EXPECT_EQ(writerSettings.domains.size(), 2u);
    EXPECT_EQ(writerSettings.domains.count(wyn::ex::UString("Surface")), 1u);
    EXPECT_EQ(writerSettings.domains.count(wyn::ex::UString("Depth")), 1u);
    // The string domain is known by its name all the same.
    EXPECT_EQ(workspace->geodatabaseDomainNames().size(), 3u);
    EXPECT_EQ(workspace->close(1), 0u);

    log.clear();
    GeodbWriterSettings settings(&log);
    GeodbWorkspace* without = nullptr;
    ASSERT_EQ(openWriter("GEODATABASE_FILE", dir.file("w.gdb"), &without), 0u);
    // Makes every query for the domains interface fail, as with a geodatabase that does not offer
    // it. It is armed after opening, so the refusal comes from beginWriting and not from the open.
    com::faults().arm(com::queryFaultName(IWorkspaceDomains::iid), E_NOINTERFACE, {}, com::kAlways);
    EXPECT_NE(without->beginWriting(&settings), 0u);
    com::faults().reset();
    EXPECT_TRUE(logged(log, kNoWorkspaceDomains, kORXError, {})) << orxhost::test::describe(log);
    // A failed begin must not leave a part of the domains in the settings.
    EXPECT_TRUE(settings.domains.empty());
}

// What a writer's features meet when their writing cursor is looked for:
// a relationship class takes none, and a table tells its uneditable fields.
TEST_F(WritingWorkspace, WritingCursorsOfRelationshipClassesAndUneditableFields)
{
    {
        // Owns links a table and a point class, so one geodatabase has all three kinds of dataset
        // that the rows look up.
        com::Ptr<IWorkspace> esri = makeGeodatabase(dir.path(), "w.gdb");
        com::Ptr<ITable> owners = makeTable(esri, u"Owners");
        com::Ptr<IFeatureClass> parcels = makePointClass(esri, u"Parcels");
        makeRelationship(esri, u"Owns", owners, parcels);
    }
    GeodbWorkspace* workspace = begin({});
    ASSERT_NE(workspace, nullptr);
    // The uneditable field names are given only to a feature that asks for them by carrying the
    // attribute beforehand. Parcels appears twice to show both sides: with the empty attribute it
    // comes back as OBJECTID, without it nothing is added.
    struct Case {
        const char* type;
        bool asksForFields;
        uint32_t status;
        uint32_t message;
        const char* fields;  // the attribute afterwards; null: absent
    } cases[] = {
        {"Owns", false, kRelationshipClassFeatures, kRelationshipClassFeatures, nullptr},
        {"Owners", true, 0, 0, "OBJECTID"},
        {"Parcels", true, 0, 0, "OBJECTID"},
        {"Parcels", false, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        log.clear();
        auto feature = featureOf(c.type);
        if (c.asksForFields)
            feature->setAttribute("geodb_private_uneditable_field_names", "");
        IGeodbCursor* cursor = nullptr;
        // The flags are separate answers of the lookup: whether the cursor can be used, and
        // whether the feature is to be passed over without an error. The rows here judge the
        // returned status.
        bool ready = false, skip = false;
        EXPECT_EQ(workspace->findWritingCursor(*feature, cursor, ready, 0, skip), c.status)
            << orxhost::test::describe(log);
        if (c.message)
            EXPECT_TRUE(logged(log, c.message, kORXError, {c.type})) << orxhost::test::describe(log);
        ORXObsoleteStringImp names;
        // getAttribute answers non-zero when the attribute is there. Presence is tested apart from
        // the value because an absent attribute and an empty one mean different things in the rows
        // above.
        const bool present = feature->getAttribute("geodb_private_uneditable_field_names", names) != 0;
        EXPECT_EQ(present, c.fields != nullptr);
        if (c.fields && present)
            EXPECT_EQ(names.str(), c.fields);
    }
    EXPECT_EQ(workspace->close(1), 0u);
}

// Datasets for writing: network classes under ArcGIS Pro, a dataset that is
// there but cannot be opened, and dropping what table handling drops.
TEST_F(WritingWorkspace, DatasetsForWritingAndDroppingThem)
{
    {
        // Everything the rows open or drop is made before the writer begins. The datasets have to
        // be there already, since the second half of the test removes some of them and looks
        // whether they are gone.
        com::Ptr<IWorkspace> esri = makeGeodatabase(dir.path(), "w.gdb");
        com::Ptr<ITable> owners = makeTable(esri, u"Owners");
        com::Ptr<IFeatureClass> parcels = makePointClass(esri, u"Parcels");
        makeRelationship(esri, u"Owns", owners, parcels);
        makeTable(esri, u"Locked");
        makeTable(esri, u"Gone");
        makeMosaicDataset(esri, u"Scenes");
    }
    // The centre names the kinds in the messages.
    const UtilityCentre centre(log);
    GeodbWorkspace* workspace = begin(
        {"GEODB_DEF Junctions geodb_type geodb_simple_junction", "GEODB_DEF Meta geodb_type geodb_metadata"});
    ASSERT_NE(workspace, nullptr);

    // One row per attempt to open a dataset. handedOut says whether a dataset comes back, which
    // the status alone does not tell: Owners and Locked both answer 0, but Locked gives none.
    struct Open {
        const char* name;
        bool pro;
        const char* fault;
        uint32_t status;
        uint32_t message;
        int32_t severity;
        std::vector<std::string> params;
        bool handedOut;
    } opens[] = {
        {"Junctions",
         true,
         nullptr,
         kNetworkOnPro,
         kNetworkOnPro,
         kORXError,
         {"Esri Geodatabase", "Esri ArcGIS Python 2.7"},
         false},
        {"Owners", false, nullptr, 0, 0, 0, {}, true},
        // There, but the engine gives no object: passed over, and so are the
        // later features of the type.
        {"Locked",
         false,
         "IFeatureWorkspace::OpenTable",
         0,
         kDatasetSkippedForWriting,
         kORXWarning,
         {"Locked"},
         false},
        {"Meta",
         false,
         nullptr,
         kKindNotWritable,
         kKindNotWritable,
         kORXError,
         {"Meta", "Esri Geodatabase", "geodb_metadata"},
         false},
    };
    for (const Open& c : opens) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Switched on the settings after writing has begun, so the product must be looked at when
        // a dataset is opened. Only the Junctions row sets it, because network classes are what
        // ArcGIS Pro refuses.
        writerSettings.productIsArcGISPro = c.pro ? 1 : 0;
        // The special result matters here: it says that the dataset exists while no object can be
        // given for it, and this is what leads to a warning and a skip instead of an error.
        if (c.fault)
            com::faults().arm(c.fault, kThereButNoObject, u"locked", com::kAlways);
        orxhost::HostFeature schema;
        schema.setFeatureType(c.name);
        IGeodbDataset* dataset = nullptr;
        bool ready = false;
        EXPECT_EQ(workspace->openDatasetForWriting(HostString(c.name), schema, dataset, ready, 0), c.status)
            << orxhost::test::describe(log);
        com::faults().reset();
        if (c.message)
            EXPECT_TRUE(logged(log, c.message, c.severity, c.params)) << orxhost::test::describe(log);
        EXPECT_EQ(dataset != nullptr, c.handedOut);
        // A dataset that was handed out belongs to the caller, so each row gives back its own.
        deleteDataset(dataset);
    }
    writerSettings.productIsArcGISPro = 0;
    {
        // A skipped type is not looked for again.
        orxhost::HostFeature schema;
        schema.setFeatureType("Locked");
        IGeodbDataset* dataset = nullptr;
        // Set to true beforehand so that the check further down proves the call has cleared it. A
        // variable that began as false would pass even if it were never touched.
        bool ready = true;
        log.clear();
        // The journal records the engine calls, and clearing it makes the check below speak of
        // this lookup alone. It depends on the Locked row above having marked the type as skipped;
        // the fault is lifted by now, so a new attempt would reach OpenTable and be seen.
        com::journal().clear();
        EXPECT_EQ(workspace->prepareDatasetForWriting(HostString("Locked"), schema, dataset, ready, 0), 0u);
        EXPECT_EQ(dataset, nullptr);
        EXPECT_FALSE(ready);
        EXPECT_FALSE(com::journal().contains("IFeatureWorkspace::OpenTable"));
    }

    // The rows build on each other. Gone and Scenes are first refused and must survive, then
    // dropped for good under the same name, so the successful row has to come after the refusals.
    struct Drop {
        const char* name;
        const char* fault;
        uint32_t status;
        uint32_t message;
        int32_t severity;
        std::vector<std::string> params;
        bool stays;
    } drops[] = {
        {"Owns", nullptr, 0, kRelationshipClassKept, kORXWarning, {"Owns"}, true},
        {"Gone",
         "IDataset::Delete",
         kDropFailed,
         kDropFailed,
         kORXError,
         {"Gone", std::to_string(E_ACCESSDENIED), "in use"},
         true},
        {"Gone", nullptr, 0, 0, 0, {}, false},
        // A mosaic dataset goes through its workspace extension.
        {"Scenes",
         "IMosaicWorkspaceExtension::OpenMosaicDataset",
         kMosaicNotOpened,
         kMosaicNotOpened,
         kORXError,
         {"Scenes", std::to_string(E_ACCESSDENIED), "in use"},
         true},
        {"Scenes",
         "IMosaicDatasetDeletion::DeleteMosaicDataset",
         kMosaicNotDropped,
         kMosaicNotDropped,
         kORXError,
         {"Scenes", std::to_string(E_ACCESSDENIED), "in use"},
         true},
        {"Scenes", nullptr, 0, 0, 0, {}, false},
    };
    for (const Drop& c : drops) {
        SCOPED_TRACE(c.name);
        log.clear();
        const bool mosaic = std::string_view(c.name) == "Scenes";
        // The format type decides which way a dataset is dropped, so it is switched for each row:
        // Scenes needs the mosaic format to go through the extension, while the others are deleted
        // by themselves.
        writerSettings.formatType = mosaic ? kFormatFileMosaicDataset : kFormatFile;
        com::Ptr<IDataset> dataset;
        bool exists = false;
        ASSERT_EQ(workspace->findDataset(HostString(c.name), dataset, exists), 0u);
        // The dataset must be found before each attempt. For the second Gone row this also
        // confirms that the refused deletion before it has left the table in place.
        ASSERT_NE(dataset, nullptr);
        if (c.fault)
            com::faults().arm(c.fault, E_ACCESSDENIED, u"in use");
        EXPECT_EQ(workspace->deleteExistingDataset(HostString(c.name), dataset), c.status)
            << orxhost::test::describe(log);
        com::faults().reset();
        if (c.message)
            EXPECT_TRUE(logged(log, c.message, c.severity, c.params)) << orxhost::test::describe(log);
        // deleteExistingDataset takes the pointer by reference and clears it only when the dataset
        // has really gone. A relationship class is kept with status 0, so a caller has to look at
        // the pointer and not at the status to know whether the dataset is still there.
        EXPECT_EQ(dataset != nullptr, c.stays);
        // A second search asks the geodatabase itself, so that a cleared pointer alone does not
        // count as a drop.
        com::Ptr<IDataset> again;
        ASSERT_EQ(workspace->findDataset(HostString(c.name), again, exists), 0u);
        EXPECT_EQ(again != nullptr, c.stays);
    }
    EXPECT_EQ(workspace->close(1), 0u);
}

// The workspace is opened by hand because begin passes the fixture's settings every time. Null
// settings must end in a status and a logged error.
TEST_F(WritingWorkspace, BeginWithoutSettingsFails)
{
    useMapping({});
    GeodbWorkspace* workspace = nullptr;
    ASSERT_EQ(openWriter("GEODATABASE_FILE", dir.file("n.gdb"), &workspace), 0u);
    EXPECT_EQ(workspace->beginWriting(nullptr), 1u);
    EXPECT_TRUE(loggedNumber(log, kNoWriterSettings, kORXError));
}

// Each definition line is split into pairs that go two ways: known keywords become parameters of
// the feature type, and the remaining pairs become attributes. The three lines cover an ordinary
// type, one with an unknown type word, and one that only sets writer modes.
TEST_F(WritingWorkspace, DefinitionLinesBecomeSettingsAttributesAndWriterModes)
{
    GeodbWorkspace* workspace =
        begin({"GEODB_DEF roads geodb_type geodb_polyline NAME char(40) geodb_type geodb_point EMPTY \"\"",
               "GEODB_DEF odd geodb_type geodb_nonsense GEODB_TYPE geodb_point",
               "GEODB_DEF moded orx_feature_operation Update orx_match_columns NAME orx_table_handling "
               "TRUNCATE_EXISTING"});
    ASSERT_NE(workspace, nullptr);
    ParameterDictionary* roads = writerSettings.featureTypeParameters("roads");
    ASSERT_NE(roads, nullptr);
    // The line names geodb_type twice, first as geodb_polyline and then as geodb_point, and the
    // first one stays. The list of one attribute below shows that the second is not taken for a
    // column, and neither is EMPTY, whose type is an empty text.
    EXPECT_EQ(*roads->lookup("geodb_type"), "geodb_polyline");
    auto roadsAttributes = workspace->attributeDefinitionsOf("roads");
    ASSERT_EQ(roadsAttributes->size(), 1u);
    EXPECT_EQ(std::string((*roadsAttributes)[0]->getElementText(0)), "NAME");
    EXPECT_EQ(std::string((*roadsAttributes)[0]->getElementText(1)), "char(40)");
    // No line gave a scale for X and Y, and the workspace remembers this across all definitions.
    EXPECT_TRUE(workspace->definitionWithoutXYScale());

    // An unknown type keyword is an attribute; GEODB_TYPE only a setting.
    ParameterDictionary* odd = writerSettings.featureTypeParameters("odd");
    // The lookup tells small letters from capitals: the parameter is stored under the spelling of
    // the line and found under that one only.
    EXPECT_EQ(odd->lookup("geodb_type"), nullptr);
    EXPECT_EQ(*odd->lookup("GEODB_TYPE"), "geodb_point");
    EXPECT_EQ(std::string((*workspace->attributeDefinitionsOf("odd"))[0]->getElementText(0)), "geodb_type");

    // The writer modes of a line are gathered in a record of their own. The mixed-case word Update
    // is understood here just as parseDbOperation understands any spelling in the cases of the
    // next test.
    WriterModeRecord record;
    ASSERT_TRUE(lookupWriterModeRecord(writerSettings, "moded", record));
    EXPECT_EQ(record.featureOperation, kOperationUpdate);
    EXPECT_EQ(record.tableHandling, kTableTruncateExisting);

    // Run-time lines: an odd pair count and a missing name fail.
    ORXObsoleteStringArrayImp oddLine;
    // After the keyword and the name t one word is left over. A column needs a name and a type, so
    // the words after the name must be even in number.
    for (const char* word : {"GEODB_DEF", "t", "NAME"})
        oddLine.append(word);
    EXPECT_EQ(workspace->addFeatureTypeDefinition(oddLine, 99999), kDefinitionOddPairs);
    ORXObsoleteStringArrayImp shortLine;
    shortLine.append("GEODB_DEF");
    EXPECT_EQ(workspace->addFeatureTypeDefinition(shortLine, 99999), kDefinitionWithoutName);
    // The message counts lines from 1 while the argument counts from 0, so the 99999 passed in is
    // reported as 100000.
    EXPECT_TRUE(logged(log, kDefinitionWithoutName, kORXError, {"100000"}));
}

TEST_F(WritingWorkspace, DatabaseOperationWords)
{
    GeodbWorkspace* workspace = begin({});
    ASSERT_NE(workspace, nullptr);
    // The whole word is compared without regard to case, so INSERTS and INS both fail although
    // they resemble INSERT. The error depends on the second argument: with an empty type the word
    // is faulted as a writer mode, with a type as that type's feature operation. UPDATE gives 1
    // and delete gives 2.
    const struct {
        const char* word;
        const char* type;
        uint32_t status;
        uint32_t code;
    } cases[] = {{"Insert", "", 0, 0},
                 {"insert", "t", 0, 0},
                 {"UPDATE", "", 0, 1},
                 {"delete", "", 0, 2},
                 {"INSERTS", "", kUnknownWriterMode, 9},
                 {"INS", "t", kUnknownFeatureOperation, 9}};
    for (const auto& c : cases) {
        // The value 9 is none of the codes a word can give. Where the rows expect 9 again, the
        // call has failed and left the caller's variable as it was.
        uint32_t code = 9;
        EXPECT_EQ(workspace->parseDbOperation(c.word, c.type, code), c.status) << c.word;
        EXPECT_EQ(code, c.code) << c.word;
    }
}

TEST_F(WritingWorkspace, TransactionsAndEditSessionsReportEveryFailure)
{
    // The type NONE installs the context that opens no transaction or edit session of its own, so
    // each call in the table reaches the engine just when the test makes it.
    GeodbWorkspace* workspace = begin({"GEODB_TRANSACTION_TYPE NONE"});
    ASSERT_NE(workspace, nullptr);
    // One engine call can appear with two results: StopEditOperation that fails in the ordinary
    // way is reported as not stopped, while the special result is reported as refused. The message
    // depends on the HRESULT and not only on the call.
    struct Case {
        const char* fault;
        HRESULT hr;
        std::function<uint32_t()> call;
        uint32_t message;
    } cases[] = {
        {"IWorkspaceEdit::StartEditing", E_FAIL, [&] { return workspace->startEditing(); },
         kEditingNotStarted},
        {"IWorkspaceEdit::StartEditOperation", E_FAIL, [&] { return workspace->startEditOperation(); },
         kEditOperationNotStarted},
        {"IWorkspaceEdit::StopEditOperation", E_FAIL, [&] { return workspace->stopEditOperation(); },
         kEditOperationNotStopped},
        {"IWorkspaceEdit::StopEditOperation", static_cast<HRESULT>(0x80041541u),
         [&] { return workspace->stopEditOperation(); }, kEditOperationRefused},
        {"IWorkspaceEdit::AbortEditOperation", E_FAIL, [&] { return workspace->abortEditOperation(); },
         kEditOperationNotAborted},
        {"IWorkspaceEdit::StopEditing", E_FAIL, [&] { return workspace->stopEditing(1); }, kEditsNotSaved},
        {"ITransactions::StartTransaction", E_FAIL, [&] { return workspace->startTransaction(3); },
         kTransactionFailed},
        {"ITransactions::CommitTransaction", E_FAIL, [&] { return workspace->commitTransaction(3); },
         kTransactionFailed},
        {"ITransactions::AbortTransaction", E_FAIL, [&] { return workspace->rollbackTransaction(3); },
         kTransactionFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        log.clear();
        com::faults().arm(c.fault, c.hr, u"the store is busy");
        // The number of the message is also the status returned, so one column of the table serves
        // for both checks.
        EXPECT_EQ(c.call(), c.message);
        com::faults().reset();
        EXPECT_TRUE(loggedNumber(log, c.message, kORXError)) << orxhost::test::describe(log);
    }
    // The log was last cleared at the start of the final row, so this looks at the rollback of
    // transaction 3 and relies on that row staying last. The number -2147467259 is E_FAIL,
    // 0x80004005, written as a signed decimal.
    EXPECT_TRUE(logged(log, kTransactionFailed, kORXError,
                       {"rollback", "3", "2", "TRANSACTION", "-2147467259", "the store is busy"}));
}

TEST_F(WritingWorkspace, AnEditOperationThatFailsKeepsTheEarlierOperationsRows)
{
    GeodbWorkspace* workspace = begin({"GEODB_TRANSACTION_TYPE NONE"});
    ASSERT_NE(workspace, nullptr);
    com::Ptr<ITable> table = makeTable(workspace->esriWorkspace(), u"rows");
    // The reference is needed because ASSERT returns from the enclosing function without a value,
    // which works only in a function or lambda that returns nothing.
    auto insert = [&](int code) {
        com::Ptr<IRow> row;
        ASSERT_EQ(table->CreateRow(&row), S_OK);
        ASSERT_EQ(row->put_Value(1, com::Variant(static_cast<LONG>(code))), S_OK);
        ASSERT_EQ(row->Store(), S_OK);
    };
    ASSERT_EQ(workspace->startEditing(), 0u);
    ASSERT_EQ(workspace->startEditOperation(), 0u);
    insert(1);
    insert(2);
    ASSERT_EQ(workspace->stopEditOperation(), 0u);
    ASSERT_EQ(workspace->startEditOperation(), 0u);
    // Row 3 is written inside the second operation and goes with it. Rows 1 and 2 belong to the
    // first operation, which was stopped before, so saving the session leaves 2 rows out of 3.
    insert(3);
    // The feature type's writing fails here: its operation is undone.
    ASSERT_EQ(workspace->abortEditOperation(), 0u);
    // The argument 1 asks for the edits to be saved. The aborted operation does not spoil the
    // session as a whole.
    ASSERT_EQ(workspace->stopEditing(1), 0u);
    EXPECT_TRUE(loggedNumber(log, kEditsSaved, kORXInform));
    LONG count = 0;
    ASSERT_EQ(table->RowCount(nullptr, &count), S_OK);
    EXPECT_EQ(count, 2);
}

// An edit interface whose save keeps finding the version changed, whose
// version is held by another editor for a while, as an enterprise
// geodatabase answers.
class BusyVersion final : public com::Object<BusyVersion, IWorkspaceEdit, IVersion, IVersionEdit4> {
public:
    HRESULT StartEditing(VARIANT_BOOL) override { return S_OK; }
    // The call is counted first and then compared, so with redefinedStops at 1 the first save
    // reports a changed version and the second goes through. A call that does not save succeeds at
    // once, whatever the limit.
    HRESULT StopEditing(VARIANT_BOOL save) override
    {
        ++stops;
        return save && stops <= redefinedStops ? static_cast<HRESULT>(0x80041105u) : S_OK;
    }
    HRESULT IsBeingEdited(VARIANT_BOOL* editing) override { return *editing = VARIANT_TRUE, S_OK; }
    HRESULT StartEditOperation() override { return S_OK; }
    HRESULT StopEditOperation() override { return S_OK; }
    HRESULT AbortEditOperation() override { return S_OK; }
    HRESULT HasEdits(VARIANT_BOOL* edits) override { return *edits = VARIANT_TRUE, S_OK; }
    HRESULT get_VersionName(BSTR* name) override { return *name = SysAllocString(u"GIS.child"), S_OK; }
    // Works like the saves: with busyReconciles at 3, calls one to three answer that the version
    // is held and the fourth succeeds. Conflicts are reported through the output on every call, so
    // a reconcile can succeed and still have them.
    HRESULT Reconcile4(BSTR, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL,
                       VARIANT_BOOL* conflicts) override
    {
        *conflicts = conflicting ? VARIANT_TRUE : VARIANT_FALSE;
        return ++reconciles <= busyReconciles ? static_cast<HRESULT>(0x8004110Fu) : S_OK;
    }
    // What saving never asks of a version.
    HRESULT get_VersionInfo(IVersionInfo**) override { return E_NOTIMPL; }
    HRESULT get_Access(esriVersionAccess*) override { return E_NOTIMPL; }
    HRESULT put_Access(esriVersionAccess) override { return E_NOTIMPL; }
    HRESULT get_Description(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_Description(BSTR) override { return E_NOTIMPL; }
    HRESULT CreateVersion(BSTR, IVersion**) override { return E_NOTIMPL; }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT HasParent(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT CanPost(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT Post(BSTR) override { return E_NOTIMPL; }
    HRESULT get_ModifiedClasses(IEnumBSTR**) override { return E_NOTIMPL; }
    HRESULT get_ConflictClasses(IEnumConflictClass**) override { return E_NOTIMPL; }
    // Left public so that a test can set the limits and reset the counters between two saves on
    // the same object.
    int stops = 0, redefinedStops = 1, reconciles = 0, busyReconciles = 0;
    bool conflicting = false;
};

// At namespace scope because the sleeper is given as a plain function, which cannot carry a list
// of its own. It must be cleared before each case.
std::vector<uint32_t> waits;
void recordWait(uint32_t milliseconds)
{
    waits.push_back(milliseconds);
}

// Saving runs in a loop: a save that finds the version changed leads to a reconcile, a busy
// reconcile to a wait and another attempt, and a good reconcile to another save. The recording
// sleeper replaces the real one, so the minutes of waiting are noted and not spent.
TEST(SavingEdits, ReconcilingWaitsLongerEachTimeAndGivesUpAtItsBound)
{
    GeodbWorkspace::setSleeperForTesting(recordWait);
    // The waits double from 1000 milliseconds: the ninth is 256000, and the tenth would be 512000
    // but is held at 300000, as are those after it. Twelve busy answers thus give twelve waits. In
    // the last row every reconcile succeeds but no save does, so the bound has to cover that
    // circle as well.
    struct Case {
        int redefinedStops, busyReconciles;
        bool conflicting;
        uint32_t status;
        std::vector<uint32_t> waits;
    } cases[] = {
        {1, 0, false, 0, {}},
        {1, 3, false, 0, {1000, 2000, 4000}},
        {1,
         12,
         false,
         0,
         {1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000, 256000, 300000, 300000, 300000}},
        {1, 0, true, kReconcileConflicts, {}},
        {1, 1000, false, kReconcileGaveUp, {}},
        {1000, 0, false, kReconcileGaveUp, {}},
    };
    for (const Case& c : cases) {
        // The log, the version and the workspace are new for each row too, so no counter of an
        // earlier row shifts the limits.
        waits.clear();
        orxhost::HostLogFile log;
        Calls calls;
        // No mapping file and no open geodatabase are needed, since stopEditing works on the edit
        // interface that is put in below.
        FakeDatasetWorkspace workspace(nullptr, &log, calls);
        com::Ptr<BusyVersion> version = com::make<BusyVersion>();
        version->redefinedStops = c.redefinedStops;
        version->busyReconciles = c.busyReconciles;
        version->conflicting = c.conflicting;
        workspace.useEditInterface(com::Ptr<IWorkspaceEdit>(version));
        EXPECT_EQ(workspace.stopEditing(1), c.status) << orxhost::test::describe(log);
        // For a run that gives up, the exact waits are left open and only their number is bounded
        // at 30, so the limit can be tuned without rewriting the table.
        if (c.status != kReconcileGaveUp)
            EXPECT_EQ(waits, c.waits);
        EXPECT_LE(waits.size(), 30u);
        if (c.status == 0)
            EXPECT_TRUE(loggedNumber(log, kEditsSaved, kORXInform));
        // A discard never reconciles.
        version->stops = 0;
        EXPECT_EQ(workspace.stopEditing(0), 0u);
        EXPECT_EQ(version->stops, 1);
    }
    // The sleeper is set for the whole class, so the usual one has to be put back for later tests.
    // The loop above uses EXPECT and not ASSERT, so this line is reached even when a row fails.
    GeodbWorkspace::setSleeperForTesting(nullptr);
}

// Puts the real cursor cache on top of fake tables. The geodatabase behind it is real, because
// beginWriting needs one, but the feature types the tests name do not exist in it.
class CursorCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        esri = makeGeodatabase(dir.path(), "c.gdb");
        ASSERT_EQ(workspace.open(esri), 0u);
        ASSERT_EQ(workspace.beginWriting(&settings), 0u) << orxhost::test::describe(log);
    }
    void TearDown() override
    {
        (void)workspace.close(1);  // a test may have closed it, also failing
        esri = nullptr;
    }
    // Takes the feature over and destroys it on return; the cursor it gives back stays with the
    // workspace's cache and must not be deleted by the test. Readiness is checked only for a
    // lookup that succeeded.
    uint32_t find(std::unique_ptr<orxhost::HostFeature> feature, IGeodbCursor*& cursor)
    {
        bool ready = false, skip = false;
        const uint32_t status = workspace.findWritingCursor(*feature, cursor, ready, 1, skip);
        if (status == 0)
            EXPECT_TRUE(ready);
        return status;
    }
    // The order of these members matters. The workspace is given the mapping, the log and the
    // counters when it is built, and cursors count their deletion, so all three are declared ahead
    // of it and outlive it. The settings come after it and go first, which is why TearDown closes
    // the workspace while they still exist.
    TempDir dir;
    orxhost::HostLogFile log;
    orxhost::HostMappingFile mapping{&log};
    Calls calls;
    FakeDatasetWorkspace workspace{&mapping, &log, calls};
    GeodbWriterSettings settings{&log};
    com::Ptr<IWorkspace> esri;
};

TEST_F(CursorCache, InsertAndUpdateCursorsAreKeptPerFeatureType)
{
    // Four lookups of one feature type need two cursors. A feature without an operation counts as
    // an insert, and a delete shares the cursor of the updates, since both work on rows that exist
    // already.
    IGeodbCursor *insert = nullptr, *update = nullptr, *remove = nullptr, *again = nullptr;
    ASSERT_EQ(find(featureOf("roads", "INSERT"), insert), 0u);
    ASSERT_EQ(find(featureOf("roads", "UPDATE"), update), 0u);
    ASSERT_EQ(find(featureOf("roads", "DELETE"), remove), 0u);
    ASSERT_EQ(find(featureOf("roads"), again), 0u);
    EXPECT_NE(insert, update);
    EXPECT_EQ(update, remove);
    EXPECT_EQ(insert, again);
    // One opened dataset for each cursor and not for each lookup: two of the four lookups are
    // answered from the cache.
    EXPECT_EQ(workspace.opens, 2);
    EXPECT_EQ(workspace.writingCursorCount(), 2u);
    EXPECT_EQ(GeodbWorkspace::writingCursorKey("roads", kOperationDelete), "roads-UPDATE");
    // Outside an edit session every table buffers its inserts.
    EXPECT_EQ(calls.tableFlags, 2);
}

TEST_F(CursorCache, TheTwentyFirstTypeClosesTheOldestCursor)
{
    // The variable is used again for each type, because only the counters and the size of the
    // cache matter here.
    IGeodbCursor* cursor = nullptr;
    // Twenty types, t0 to t19, fill the cache exactly, and no cursor may be closed before it is
    // full.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(find(featureOf("t" + std::to_string(i)), cursor), 0u);
    EXPECT_EQ(calls.flushes, 0);
    // The cache is full, so t20 pushes out the cursor of t0. That cursor is flushed, then finished
    // and deleted, so that its buffered rows are not lost, and the cache stays at 20.
    ASSERT_EQ(find(featureOf("t20"), cursor), 0u);
    EXPECT_EQ(calls.flushes, 1);
    EXPECT_EQ(calls.finishes, 1);
    EXPECT_EQ(calls.cursorsDeleted, 1);
    EXPECT_EQ(workspace.writingCursorCount(), 20u);
    // The first type is opened again when it comes back; a failing flush of
    // the evicted cursor fails the lookup.
    calls.failFlush = true;
    // Bringing t0 back pushes out another cursor, whose flush now fails, and the lookup passes
    // this failure on although t0 itself is in order.
    EXPECT_EQ(find(featureOf("t0"), cursor), 1u);
    // Twenty types at first, then t20, then t0 again make 22. The failed lookup is included, so
    // the dataset had been opened before the flush of the old cursor failed.
    EXPECT_EQ(workspace.opens, 22);
}

TEST_F(CursorCache, VersionedTablesNeedAnEditSession)
{
    // The settings of the fixture leave the transaction type at its default, which works in
    // transactions and not in an edit session, and that is the combination a versioned table
    // refuses.
    workspace.versioned = true;
    IGeodbCursor* cursor = nullptr;
    auto feature = featureOf("parcels");
    bool ready = false, skip = false;
    EXPECT_EQ(workspace.findWritingCursor(*feature, cursor, ready, 1, skip), kVersionedOutsideEditSession);
    EXPECT_TRUE(logged(log, kVersionedOutsideEditSession, kORXError, {"parcels"}));
    // The refusal comes before the table is told to buffer its inserts, so a refused table is left
    // as it was.
    EXPECT_EQ(calls.tableFlags, 0);
}

TEST_F(CursorCache, FlushingVisitsEveryCursor)
{
    IGeodbCursor* cursor = nullptr;
    ASSERT_EQ(find(featureOf("a"), cursor), 0u);
    ASSERT_EQ(find(featureOf("b"), cursor), 0u);
    // Pending updates and the flushing of cursors are two separate steps, each with a counter of
    // its own. The first call must reach both cursors, a and b.
    EXPECT_EQ(workspace.flushPendingUpdates(), 0u);
    EXPECT_EQ(calls.pending, 2);
    EXPECT_EQ(workspace.flushWritingCursors(), 0u);
    EXPECT_EQ(calls.flushes, 2);
    calls.failFlush = true;
    EXPECT_EQ(workspace.flushWritingCursors(), 1u);
    // Two flushes from the successful round and one from this round make 3; a round that went on
    // after the failure would have made 4.
    EXPECT_EQ(calls.flushes, 3);  // the first failure stops the rest
    // Switched off so that the close in TearDown meets cursors that work again.
    calls.failFlush = false;
}

TEST_F(CursorCache, ACursorThatCannotFinishRollsTheWorkBack)
{
    IGeodbCursor* cursor = nullptr;
    ASSERT_EQ(find(featureOf("a"), cursor), 0u);
    bool writeIt = false;
    // Announces a feature to the context, so that there is work under way which the close then has
    // to undo.
    ASSERT_EQ(workspace.writeContext()->beforeFeature(writeIt), 0u);
    calls.failFinish = true;
    // Closing with 0 asks for the work to be kept, but the rows of a cursor that could not finish
    // may be incomplete. The close therefore rolls back and answers 1, and the log must not claim
    // a commit.
    EXPECT_EQ(workspace.close(0), 1u);
    EXPECT_TRUE(loggedNumber(log, kTransactionRolledBack, kORXInform));
    EXPECT_EQ(log.count(kLastTransactionCommitted), 0u);
    // A second close answers the same.
    EXPECT_EQ(workspace.close(0), 1u);
}

class TableHandling : public WritingWorkspace {
protected:
    // Opens the table by its name each time, so the count comes from the geodatabase and not from
    // an object the test held before. A table that cannot be opened gives -1, which no test can
    // mistake for the 0 of an emptied one. The member esri has to be set first.
    LONG rowsOf(const std::u16string& name)
    {
        com::Ptr<ITable> table;
        EXPECT_EQ(com::Ptr<IFeatureWorkspace>(esri)->OpenTable(com::Bstr(name).get(), &table), S_OK);
        LONG count = -1;
        if (table)
            table->RowCount(nullptr, &count);
        return count;
    }
    void fill(ITable* table, int rows)
    {
        for (int i = 0; i < rows; ++i) {
            com::Ptr<IRow> row;
            ASSERT_EQ(table->CreateRow(&row), S_OK);
            ASSERT_EQ(row->Store(), S_OK);
        }
    }
    // Does the two steps that come before writing to a type: looks for the existing dataset, then
    // hands it to the table handling together with the parameters of the type's definition line.
    uint32_t handle(GeodbWorkspace& workspace, const std::string& name)
    {
        auto feature = featureOf(name);
        com::Ptr<IDataset> existing;
        bool exists = false;
        EXPECT_EQ(workspace.findDataset(HostString(name), existing, exists), 0u);
        return workspace.applyTableHandling(HostString(name), *feature,
                                            writerSettings.featureTypeParameters(name), existing);
    }
    com::Ptr<IWorkspace> esri;
};

TEST_F(TableHandling, TruncationEmptiesOnceAndKeepsTheSchema)
{
    GeodbWorkspace* workspace = begin(
        {"GEODB_DEF kept orx_table_handling TRUNCATE_EXISTING", "GEODB_DEF byflag GEODB_TRUNCATE_TABLE yes",
         "GEODB_DEF dropped GEODB_DROP_TABLE yes", "GEODB_DEF untouched GEODB_DROP_TABLE no"});
    ASSERT_NE(workspace, nullptr);
    esri = workspace->esriWorkspace();
    // Four tables with the same three rows, one for each way of handling, so that every difference
    // afterwards comes from the definition line.
    for (const char16_t* name : {u"kept", u"byflag", u"dropped", u"untouched"})
        fill(makeTable(esri, name), 3);

    EXPECT_EQ(handle(*workspace, "kept"), 0u);
    EXPECT_EQ(rowsOf(u"kept"), 0);
    com::Ptr<ITable> kept;
    com::Ptr<IFeatureWorkspace>(esri)->OpenTable(com::Bstr(u"kept").get(), &kept);
    // Two new rows stand for what the writer has written since the truncation. The count must
    // still be 2 after the second call; a handling that did not remember the type would empty the
    // table again and lose them.
    fill(kept, 2);
    // Once per feature type: the rows written since stay.
    EXPECT_EQ(handle(*workspace, "kept"), 0u);
    EXPECT_EQ(rowsOf(u"kept"), 2);
    LONG fieldIndex = -1;
    // The field CODE is still found at index 1, so the table has been emptied and not dropped and
    // made anew without its columns.
    kept->FindField(com::Bstr(u"CODE").get(), &fieldIndex);
    EXPECT_EQ(fieldIndex, 1);

    EXPECT_EQ(handle(*workspace, "byflag"), 0u);
    EXPECT_EQ(rowsOf(u"byflag"), 0);
    EXPECT_EQ(handle(*workspace, "untouched"), 0u);
    // The directive is present but says no, so its value decides and not its mere presence.
    EXPECT_EQ(rowsOf(u"untouched"), 3);
    EXPECT_EQ(handle(*workspace, "dropped"), 0u);
    com::Ptr<IDataset> gone;
    // Both outputs are set by the search; the pointer is what tells that the table is no longer
    // there.
    bool exists = true;
    EXPECT_EQ(workspace->findDataset(HostString("dropped"), gone, exists), 0u);
    EXPECT_EQ(gone, nullptr);
    EXPECT_TRUE(loggedNumber(log, kDroppingDataset, kORXInform));
}

TEST_F(TableHandling, AFeatureDatasetIsEmptiedOnlyWhereTheWriterNamesItsClasses)
{
    // Only wells has a definition line. The class pipes lies in the same feature dataset but is
    // not named by the writer, and its rows must survive.
    GeodbWorkspace* workspace = begin({"GEODB_DEF wells geodb_type geodb_point"});
    ASSERT_NE(workspace, nullptr);
    esri = workspace->esriWorkspace();
    com::Ptr<IFeatureDataset> group = makeFeatureDataset(esri, u"network");
    com::Ptr<IFeatureClass> wells = makePointClass(esri, u"wells", group);
    com::Ptr<IFeatureClass> pipes = makePointClass(esri, u"pipes", group);
    fill(com::Ptr<ITable>(wells), 2);
    fill(com::Ptr<ITable>(pipes), 2);
    // Emptying the group goes class by class. The one the writer has defined loses its 2 rows,
    // while the other is refused with a warning that names the class first and the group second.
    workspace->truncateDataset("network", com::Ptr<IDataset>(group));
    EXPECT_EQ(rowsOf(u"wells"), 0);
    EXPECT_EQ(rowsOf(u"pipes"), 2);
    EXPECT_TRUE(logged(log, kTruncationRefused, kORXWarning, {"pipes", "network"}));
    EXPECT_EQ(log.count(kTruncatingDataset), 1u);

    // A failing deletion is a warning; the write goes on.
    com::faults().arm("ITable::DeleteSearchedRows", E_FAIL, u"locked");
    // By now wells has no rows left, yet the deletion is still asked of the engine: otherwise the
    // armed fault would not be met and no warning logged. truncateDataset does not itself keep to
    // once per type.
    workspace->truncateDataset("wells", com::Ptr<IDataset>(wells));
    com::faults().reset();
    EXPECT_TRUE(loggedNumber(log, kTruncationFailed, kORXWarning));
}

TEST_F(WritingWorkspace, TemplateFeatureTypesBorrowTheirDefinition)
{
    // Four of the five columns clash with fields the geodatabase keeps by itself: SHAPE and
    // OBJECTID match the names given by the two settings, and shape_Length and Shape_AREA are the
    // measures that go with the shape. Case is disregarded, so only NAME remains.
    GeodbWorkspace* workspace =
        begin({"GEODB_DEF base geodb_type geodb_point GEODB_SHAPE_NAME Shape GEODB_OBJECT_ID_NAME ObjectID "
               "SHAPE char(5) shape_Length double Shape_AREA double OBJECTID integer NAME char(10)"});
    ASSERT_NE(workspace, nullptr);
    auto copy = featureOf("copy");
    copy->setAttribute("orx_template_feature_type", "base");
    // The feature is of type copy, which has no line of its own. The template attribute sends the
    // search to base, and the columns that clash are dropped from that definition on the way.
    EXPECT_EQ(workspace->createFromTemplateFeature(*copy), 0u);
    auto definition = workspace->attributeDefinitionsOf("base");
    ASSERT_EQ(definition->size(), 1u);
    EXPECT_EQ(std::string((*definition)[0]->getElementText(0)), "NAME");
    EXPECT_EQ(log.count(kTemplateFieldDropped), 4u);

    ParameterDictionary* parameters = nullptr;
    std::shared_ptr<GeodbAttributeDefinitions> borrowed;
    EXPECT_EQ(workspace->lookupWriteDefinition("copy", *copy, parameters, borrowed), 0u);
    EXPECT_NE(parameters, nullptr);
    // The pointers are compared, so the borrowing type shares the very list of its template and
    // does not get a copy. A change to one would be seen through the other.
    EXPECT_EQ(borrowed, definition);
    // The copy is recorded under the type's own name.
    EXPECT_NE(writerSettings.featureTypeParameters("copy"), nullptr);

    auto orphan = featureOf("orphan");
    orphan->setAttribute("orx_template_feature_type", "nobody");
    EXPECT_EQ(workspace->lookupWriteDefinition("orphan", *orphan, parameters, borrowed), kTemplateNotDefined);
    EXPECT_TRUE(logged(log, kTemplateNotDefined, kORXError, {"nobody", "orphan"}));
    // The same orphan gets two different answers: the lookup names the template that is not
    // defined, while the creation reports only that there is no definition.
    EXPECT_EQ(workspace->createFromTemplateFeature(*orphan), kNoDefinition);
}

TEST_F(WritingWorkspace, TableHandlingOfMissingTablesIsRefused)
{
    // Both ways of handling presuppose a table, and neither exists in the new geodatabase. They
    // fail with a status of their own each, so that a missing table is not quietly created.
    GeodbWorkspace* workspace = begin({"GEODB_DEF used orx_table_handling USE_EXISTING",
                                       "GEODB_DEF emptied orx_table_handling TRUNCATE_EXISTING"});
    ASSERT_NE(workspace, nullptr);
    auto used = featureOf("used"), emptied = featureOf("emptied");
    EXPECT_EQ(workspace->createFromTemplateFeature(*used), kUseExistingMissing);
    EXPECT_EQ(workspace->createFromTemplateFeature(*emptied), kTruncateExistingMissing);
    auto kindless = featureOf("kindless");
    uint32_t kind = 0;
    // No parameters and no attribute tell the kind, so it falls back to 10, the kind that
    // FakeTable reports too. This is a warning with status 0, and the writing can go on.
    EXPECT_EQ(workspace->datasetKindForWriting(HostString("kindless"), *kindless, nullptr, kind), 0u);
    EXPECT_EQ(kind, 10u);
    EXPECT_TRUE(loggedNumber(log, kNoDatasetKind, kORXWarning));
}

}  // namespace

// A writer child killed in the middle of its work leaves the geodatabase
// readable, with the rows of every committed transaction and none of the
// open one's.
TEST(KilledWriter, LeavesEveryCommittedTransactionAndNothingElse)
{
    // A transaction holds 25 features, so after a kill the number of rows must be a multiple of
    // 25.
    constexpr int kInterval = 25;
    TempDir dir;
    const std::string path = dir.file("k.gdb");
    // Made ahead of the fork so that the child only opens it, and the result is let go at the end
    // of the statement, so the parent holds nothing open while the child writes.
    makeGeodatabase(dir.path(), "k.gdb");
    int report[2];
    // The pipe is how the child tells of its commits; after the kill, what it has already written
    // can still be read.
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Everything from here to the end of the block is the child's. It builds its own log,
        // mapping and workspace, and leaves through _exit only, so that it runs neither the
        // destructor of the directory it shares with the parent nor the test runner's own ending.
        close(report[0]);
        orxhost::HostLogFile log;
        orxhost::HostMappingFile mapping = orxhost::HostMappingFile::fromLines(
            {"GEODB_TRANSACTION_INTERVAL " + std::to_string(kInterval)}, &log);
        GeodbWriterSettings settings(&log);
        Calls calls;
        FakeDatasetWorkspace workspace(&mapping, &log, calls);
        com::Ptr<IPropertySet> properties = create<IPropertySet>(CLSID_PropertySet);
        properties->SetProperty(com::Bstr(u"DATABASE").get(), com::Variant(std::u16string_view(u16(path))));
        com::Ptr<IWorkspace> esri;
        if (esriFactory()->Open(properties, 0, &esri) != S_OK || workspace.open(esri) ||
            workspace.beginWriting(&settings))
            _exit(2);
        com::Ptr<ITable> table = makeTable(esri, u"rows");
        IGeodbContext* context = workspace.writeContext();
        // The loop has no end of its own: the child goes on until it is killed. The exit codes 2,
        // 3 and 4 show the parent which step failed if it ends by itself.
        for (int feature = 0;; ++feature) {
            bool writeIt = false;
            // A commit of every row so far comes before this feature: say
            // so before and after it.
            const bool commits = feature != 0 && feature % kInterval == 0;
            if (commits)
                (void)!write(report[1], "c", 1);
            if (context->beforeFeature(writeIt) || !writeIt)
                _exit(3);
            if (commits)
                (void)!write(report[1], "C", 1);
            com::Ptr<IRow> row;
            if (table->CreateRow(&row) != S_OK ||
                row->put_Value(1, com::Variant(static_cast<LONG>(feature))) || row->Store() != S_OK)
                _exit(4);
        }
    }
    // The parent must close its own writing end, since a pipe reports its end only when no writer
    // is left; otherwise the second reading loop would wait for ever.
    close(report[1]);
    // Let three transactions commit, then kill the writer in its fourth.
    int confirmed = 0, started = 0;
    char signal = 0;
    // Stops at the third confirmation, or at the end of the pipe if the child has ended early.
    while (confirmed < 3 && read(report[0], &signal, 1) == 1)
        (signal == 'c' ? started : confirmed) += 1;
    // Gives the child a moment to get on with its next rows, so that the kill is likely to strike
    // inside an open transaction.
    usleep(20000);
    // This signal cannot be caught, so the child runs no destructor and no rollback. What is found
    // afterwards is due to the store alone.
    kill(child, SIGKILL);
    // Takes in the letters the child wrote between the third confirmation and its death, since it
    // may have committed further. The end comes when the kill has closed the last writing end.
    while (read(report[0], &signal, 1) == 1)
        (signal == 'c' ? started : confirmed) += 1;
    close(report[0]);
    int status = 0;
    // Collects the child, so no process is left behind, and tells how it ended. Had it left by
    // itself, the rows would say nothing about a kill.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with " << status;

    // Opens the geodatabase anew in the parent. That this works at all is the first half of what
    // is tested: a killed writer must not leave a file that cannot be opened.
    com::Ptr<IWorkspace> esri = [&] {
        com::Ptr<IPropertySet> properties = create<IPropertySet>(CLSID_PropertySet);
        properties->SetProperty(com::Bstr(u"DATABASE").get(), com::Variant(std::u16string_view(u16(path))));
        com::Ptr<IWorkspace> opened;
        EXPECT_EQ(esriFactory()->Open(properties, 0, &opened), S_OK);
        return opened;
    }();
    ASSERT_NE(esri, nullptr);
    com::Ptr<ITable> table;
    ASSERT_EQ(com::Ptr<IFeatureWorkspace>(esri)->OpenTable(com::Bstr(u"rows").get(), &table), S_OK);
    LONG rows = -1;
    ASSERT_EQ(table->RowCount(nullptr, &rows), S_OK);
    // A commit the child began but could not report may have landed; rows
    // of the transaction it was killed in never do.
    EXPECT_TRUE(rows == confirmed * kInterval || rows == started * kInterval)
        << rows << " rows, " << confirmed << " commits confirmed, " << started << " begun";
    EXPECT_GE(confirmed, 3);
}

TEST_F(WritingWorkspace, ATemplateGeodatabaseGivesItsSchemaBeforeWritingBegins)
{
    // The template holds one of each thing that is to be carried over, a domain, a table and a
    // point class, and a single row that must not be.
    com::Ptr<IWorkspace> templateGdb = makeGeodatabase(dir.path(), "template.gdb");
    {
        com::Ptr<ICodedValueDomain> coded = create<ICodedValueDomain>(CLSID_CodedValueDomain);
        com::Ptr<IDomain> domain(coded);
        domain->put_Name(com::Bstr(u"Surface").get());
        domain->put_FieldType(esriFieldTypeInteger);
        ASSERT_EQ(coded->AddCode(com::Variant(static_cast<LONG>(1)), com::Bstr(u"Gravel").get()), S_OK);
        ASSERT_EQ(com::Ptr<IWorkspaceDomains>(templateGdb)->AddDomain(domain, nullptr), S_OK);
        com::Ptr<ITable> rows = makeTable(templateGdb, u"Inspections");
        com::Ptr<IRow> row;
        ASSERT_EQ(rows->CreateRow(&row), S_OK);
        ASSERT_EQ(row->Store(), S_OK);
        makePointClass(templateGdb, u"Wells");
    }
    // Let go before writing begins, so that the import opens the template by itself.
    templateGdb = nullptr;
    writerSettings.templateFile = dir.file("template.gdb");
    // Inspections comes into the new geodatabase only through the template, so this statement
    // finds its table only if the import has gone before it.
    writerSettings.beginSqlStatements.append("UPDATE Inspections SET CODE = 1");
    GeodbWorkspace* workspace = begin({});
    ASSERT_NE(workspace, nullptr);
    EXPECT_TRUE(loggedNumber(log, kTemplateImported, kORXInform));
    com::Ptr<IFeatureWorkspace> target(workspace->esriWorkspace());
    com::Ptr<ITable> inspections, wells;
    ASSERT_EQ(target->OpenTable(com::Bstr(u"Inspections").get(), &inspections), S_OK);
    ASSERT_EQ(target->OpenTable(com::Bstr(u"Wells").get(), &wells), S_OK);
    LONG count = -1;
    inspections->RowCount(nullptr, &count);
    EXPECT_EQ(count, 0);  // the schema, not the rows
    // The answer to the query for the feature class interface shows that Wells arrived as a
    // feature class and not as a plain table.
    EXPECT_NE(com::Ptr<IFeatureClass>(wells), nullptr);
    com::Ptr<IDomain> surface;
    EXPECT_EQ(com::Ptr<IWorkspaceDomains>(workspace->esriWorkspace())
                  ->get_DomainByName(com::Bstr(u"Surface").get(), &surface),
              S_OK);
    // Closed with 0 so that the imported names stay, because the next part needs them in w.gdb to
    // bring about the conflict.
    EXPECT_EQ(workspace->close(0), 0u);

    // The same names again conflict: nothing is imported and the "Begin"
    // statements do not run.
    log.clear();
    GeodbWorkspace* again = nullptr;
    ASSERT_EQ(openWriter("GEODATABASE_FILE", dir.file("w.gdb"), &again), 0u);
    GeodbWriterSettings second(&log);
    second.templateFile = dir.file("template.gdb");
    EXPECT_EQ(again->beginWriting(&second), 1u);
    // The names are listed together in one message, the domain ahead of the tables, so the user
    // learns of all conflicts at once.
    EXPECT_TRUE(logged(log, kTemplateNamesConflict, kORXError,
                       {dir.file("template.gdb"), "Surface, Inspections, Wells"}));
    EXPECT_EQ(log.count(kSqlStatementRun), 0u);

    // A template that cannot be read, and an import the engine refuses.
    struct Case {
        // Two ways for the import to fail: the template is not there, or the engine refuses in the
        // middle. Both end in the same message, and only the engine's text tells them apart.
        const char* what;
        std::string path;
        const char* fault;
        const char* text;  // in the engine's reason
    } cases[] = {
        {"no template there", dir.file("none.gdb"), nullptr, "cannot be opened"},
        {"the import refused", dir.file("template.gdb"), "IGdbXmlImport::ImportWorkspace", "disk full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        GeodbWorkspace* fresh = nullptr;
        // Each case writes to a geodatabase named after itself, so no names from an earlier import
        // can get in the way and hide the failure that is meant.
        ASSERT_EQ(openWriter("GEODATABASE_FILE", dir.file(std::string(c.what) + ".gdb"), &fresh), 0u);
        GeodbWriterSettings settings(&log);
        settings.templateFile = c.path;
        if (c.fault)
            com::faults().arm(c.fault, E_FAIL, u"disk full");
        EXPECT_EQ(fresh->beginWriting(&settings), 1u);
        com::faults().reset();
        const auto* failed = log.lastMessage(kTemplateImportFailed);
        ASSERT_NE(failed, nullptr) << orxhost::test::describe(log);
        EXPECT_EQ(failed->severity, kORXError);
        EXPECT_EQ(failed->params[0], c.path);
        // The second parameter is the engine's result as a signed decimal. Failing HRESULTs have
        // the highest bit set and so begin with a minus sign.
        EXPECT_EQ(failed->params[1].front(), '-');
        EXPECT_NE(failed->params[2].find(c.text), std::string::npos) << failed->params[2];
        EXPECT_FALSE(loggedNumber(log, kTemplateImported, kORXInform));
    }
}

// The environment-manager file is loaded once per process into the utility
// centre, which keeps it for the spatial-index grids and coordinate systems
// of every later writer.
TEST_F(WritingWorkspace, TheEnvironmentFileIsLoadedOncePerProcess)
{
    const std::string good = dir.file("env.txt"), bad = dir.file("bad.txt");
    writeFile(good, "spatialGrid1 250\nspatialGrid2 1000\n");
    writeFile(bad, "no environment\n");
    // Searches the text of the errors, because these are told apart by the place and call they
    // name and not by a message number.
    const auto textLogged = [&](const std::string& fragment) {
        for (const auto& record : log.records())
            if (record.severity == kORXError && record.text.find(fragment) != std::string::npos)
                return true;
        return false;
    };
    // Stands for one whole writer in the process: a mapping with the given file, a workspace on
    // e.gdb and settings of its own. The workspace is closed before its settings go out of scope,
    // and what outlasts the call is the utility centre alone.
    const auto beginWith = [&](const std::string& path) {
        useMapping({"GEODB_ENV_MGR_FILE " + path});
        log.clear();
        GeodbWorkspace* workspace = nullptr;
        EXPECT_EQ(openWriter("GEODATABASE_FILE", dir.file("e.gdb"), &workspace), 0u);
        GeodbWriterSettings settings(&log);
        const uint32_t status = workspace->beginWriting(&settings);
        EXPECT_EQ(workspace->close(1), 0u);
        return status;
    };
    // Without the utility centre there is nowhere to keep it.
    EXPECT_EQ(beginWith(good), 1u);
    EXPECT_TRUE(logged(log, kEnvironmentNotKept, kORXError, {"Esri Geodatabase", good}));
    // The missing centre is noticed before the file is read, so no environment is loaded only to
    // be thrown away.
    EXPECT_FALSE(com::journal().contains("IPersistStream::Load"));
    const UtilityCentre centre(log);
    // The failing cases have to come before the good one: once an environment is kept the file is
    // no longer read, and none of these errors could appear.
    struct Case {
        const char* what;
        std::string path;
        const char* fault;
        uint32_t status;
        const char* error;  // a located error holding this
    } cases[] = {
        {"a missing file is ignored", dir.file("none.txt"), nullptr, 0, nullptr},
        {"a file that holds no environment", bad, nullptr, 1, "IPersistStream::Load(). HRESULT = "},
        {"a file that cannot be opened", good, "IFile::Open", 1, "IFile::Open(). HRESULT = "},
        {"no file stream", good, "IUnknown::QueryInterface", 1, "NULL pointer check failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The table gives a general name for the failing query, which is turned here into the
        // fault for the file interface alone. Failing every query for any interface would stop the
        // writer long before it reached the file.
        if (c.fault && std::string_view(c.fault) == "IUnknown::QueryInterface")
            com::faults().arm(com::queryFaultName(IFile::iid), E_NOINTERFACE, {}, com::kAlways);
        else if (c.fault)
            com::faults().arm(c.fault, E_ACCESSDENIED, u"locked");
        EXPECT_EQ(beginWith(c.path), c.status) << orxhost::test::describe(log);
        com::faults().reset();
        if (c.error)
            EXPECT_TRUE(textLogged(c.error)) << orxhost::test::describe(log);
        else
            EXPECT_LT(log.worstSeverity(), kORXWarning) << orxhost::test::describe(log);
        // Asked after every case, as a half-loaded environment left in the centre would be taken
        // as final by all writers that follow.
        com::Ptr<IUnknown> kept;
        utilityCenterInstance()->getComObject(kept);
        EXPECT_EQ(kept, nullptr);
    }

    ASSERT_EQ(beginWith(good), 0u) << orxhost::test::describe(log);
    com::Ptr<IUnknown> kept;
    utilityCenterInstance()->getComObject(kept);
    com::Ptr<IGPEnvironmentManager> environment(kept);
    ASSERT_NE(environment, nullptr);
    double grid = 0;
    // Index 2 asks for the second grid, and the 1000 comes from the spatialGrid2 line of the file,
    // so its content has really been read.
    ASSERT_EQ(environment->get_SpatialGrid(2, &grid), S_OK);
    EXPECT_EQ(grid, 1000.0);
    // A later writer keeps what the first loaded, whatever its file says now.
    com::journal().clear();
    // The same bad file failed with 1 in the table above. Now it succeeds, because the centre
    // already has an environment and the file is not opened for loading.
    EXPECT_EQ(beginWith(bad), 0u) << orxhost::test::describe(log);
    EXPECT_FALSE(com::journal().contains("IPersistStream::Load"));
    com::Ptr<IUnknown> again;
    utilityCenterInstance()->getComObject(again);
    // The same object and not an equal one: the centre has kept the first environment throughout.
    EXPECT_EQ(again, kept);
}
