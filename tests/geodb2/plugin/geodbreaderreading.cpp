// Reading rows through the reader from a real geodatabase of the engine:
// every table in turn, where clauses of the directives, of definition lines
// and of constraints, the archive clause beside them, defined attributes
// only, spatial searches, schemas, and failures while reading.
#include "plugin/geodbreader.h"

#include "enginetesting.h"
#include "workspacetesting.h"

#include "plugin/geodbentrypoints.h"
#include "core/orxobsoletestringimp.h"
#include "workspace/geodbworkspacefactory.h"

#include "com/fault.h"
#include "orx/host/hostfeature.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hostmappingfile.h"
#include "orx/host/hostsession.h"
#include "orx/host/hosttest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using orxhost::HostFeature;
using orxhost::HostLogFile;
using orxhost::test::loggedNumber;

// Builds a small file geodatabase for each test, writes directives as mapping file text, opens a
// reader on the result and compares the features it returns with the known rows. The fixture holds
// the host services, the log and the readers. A test loads its directives first, then opens a
// reader, then drains it; faults are armed after the opening, so that they hit the reading and not
// the open. Most checks count on two tables: Owners with shares 10, 20 and 30, and Wells with
// depths 100, 200 and 300. The keyword below prefixes the directive lines and is also passed when
// a reader is created.
constexpr const char* kKeyword = "GEODB_IN";

// Each test gets a fresh instance, so rows, directives, log records and readers don't carry over
// from one test to the next.
class ReadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Hands the plugin a pointer to a fixture member, which is why TearDown sets it back to
        // null before the members are destroyed.
        ORX_initialize(&services);
        com::Ptr<IWorkspace> workspace = enginetest::createWorkspace(dir, "sample.gdb");
        gdb = dir.file("sample.gdb");

        com::Ptr<ITable> owners =
            enginetest::createTable(workspace, u"Owners",
                                    enginetest::fields({enginetest::field(u"OBJECTID", esriFieldTypeOID),
                                                        enginetest::field(u"NAME", esriFieldTypeString, 40),
                                                        enginetest::field(u"SHARE", esriFieldTypeInteger)}));
        // Gives the rows a=10, b=20 and c=30, so a clause SHARE > 10 keeps b and c and drops a.
        int share = 10;
        for (const char16_t* name : {u"a", u"b", u"c"}) {
            com::Ptr<IRow> row;
            ASSERT_EQ(owners->CreateRow(&row), S_OK);
            // Values are set by field position: 0 is OBJECTID, so NAME is 1 and SHARE is 2.
            // Reordering the fields above would break these calls.
            row->put_Value(1, enginetest::text(name));
            row->put_Value(2, com::Variant(static_cast<int32_t>(share)));
            ASSERT_EQ(row->Store(), S_OK);
            share += 10;
        }

        com::Ptr<IFeatureClass> wells = enginetest::createFeatureClass(
            workspace, u"Wells",
            enginetest::fields({enginetest::field(u"OBJECTID", esriFieldTypeOID),
                                enginetest::field(u"DEPTH", esriFieldTypeInteger),
                                enginetest::geometryField(u"Shape", esriGeometryPoint)}));
        com::Ptr<IFeatureCursor> cursor;
        ASSERT_EQ(wells->Insert(VARIANT_TRUE, &cursor), S_OK);
        com::Ptr<IFeatureBuffer> buffer;
        ASSERT_EQ(wells->CreateFeatureBuffer(&buffer), S_OK);
        int depth = 100;
        // The positions are chosen for the spatial test: depth 100 lies at (1, 1), 200 at (5, 5)
        // and 300 at (20, 20), so two overlapping boxes can each pick a different pair. One buffer
        // serves all three inserts, with both values overwritten before each.
        for (auto [x, y] : std::vector<std::pair<double, double>>{{1, 1}, {5, 5}, {20, 20}}) {
            buffer->putref_Shape(com::Ptr<IGeometry>(enginetest::point(x, y)));
            buffer->put_Value(1, com::Variant(static_cast<int32_t>(depth)));
            ASSERT_EQ(cursor->InsertFeature(buffer, nullptr), S_OK);
            depth += 100;
        }
        // Inserts through a cursor may be buffered, so they are flushed here, before a reader
        // looks for the rows.
        ASSERT_EQ(cursor->Flush(), S_OK);
    }

    void TearDown() override
    {
        // Readers go first, while the services they were created with are still set; the workspace
        // factory is torn down last, when no reader of the fixture is left.
        for (IORXReader*& reader : readers)
            ORX_destroyReader(reader);
        ORX_initialize(nullptr);
        GeodbWorkspaceFactory::destroyForTesting();
    }

    // Each line starts with the rest of the directive's name, so "_IDS Owners" becomes
    // "GEODB_IN_IDS Owners". The assertion ends this helper alone on failure; the calling test
    // goes on.
    void directives(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += kKeyword + line + "\n";
        ASSERT_TRUE(mapping.loadText(text)) << mapping.lastError();
    }

    // Creates and opens a reader that the fixture owns; callers must not destroy it. The reference
    // stays good when more readers are opened, because the vector holds pointers. The checks are
    // EXPECT because a fatal assertion can't be used in a function that returns a value.
    GeodbReader& opened(const std::vector<std::string>& params = {})
    {
        IORXReader* reader = nullptr;
        EXPECT_EQ(ORX_createReader(&log, &mapping, nullptr, &reader, "GEODATABASE_FILE", kKeyword), 0u);
        // Stored before the open, so that TearDown also destroys a reader whose open failed.
        readers.push_back(reader);
        ORXObsoleteStringArrayImp list;
        for (const std::string& p : params)
            list.append(std::string_view(p));
        EXPECT_EQ(reader->open(gdb.c_str(), list), 0u) << orxhost::test::describe(log);
        return *static_cast<GeodbReader*>(reader);
    }

    // A feature type gets a key once its first feature arrives, so a count of 0 means that no row
    // of it was returned.
    struct Read {
        uint32_t status = 0;
        // Feature type -> the value of one attribute of each feature, in order.
        std::map<std::string, std::vector<std::string>> values;
        std::map<std::string, std::vector<std::vector<std::string>>> names;
    };

    // Reads to the end (or the first failure), noting `attribute` of each
    // feature and its attribute names.
    Read readAll(GeodbReader& reader, const char* attribute)
    {
        Read result;
        // The bound keeps a reader that never reports its end from hanging the test; the fixture's
        // tables hold six rows together.
        for (int guard = 0; guard < 1000; ++guard) {
            HostFeature feature;
            uint32_t end = 0;
            result.status = reader.read(feature, end);
            if (result.status || end)
                break;
            ORXObsoleteStringImp value;
            feature.getAttribute(attribute, value);
            // Pushed whether or not the feature has the attribute, so the length of the list
            // counts rows: Wells has no NAME and still gives three entries.
            result.values[feature.getFeatureType()].push_back(value.str());
            ORXObsoleteStringArrayImp names;
            feature.getAttributeNames(names);
            std::vector<std::string> list;
            for (uint32_t i = 0; i < names.count(); ++i)
                list.push_back(names[i].str());
            result.names[feature.getFeatureType()].push_back(list);
        }
        return result;
    }

    // Members are destroyed in reverse order, so the directory outlives the rest, and the log
    // outlives the session and mapping file that point to it.
    enginetest::TempDir dir;
    std::string gdb;
    HostLogFile log;
    orxhost::HostSession session{&log};
    orxhost::HostPluginServices services{session};
    orxhost::HostMappingFile mapping{&log};
    std::vector<IORXReader*> readers;
};

TEST_F(ReadingTest, EveryRowOfEveryTable)
{
    GeodbReader& reader = opened();
    const Read owners = readAll(reader, "NAME");
    ASSERT_EQ(owners.status, 0u) << orxhost::test::describe(log);
    ASSERT_EQ(owners.values.count("Owners"), 1u) << orxhost::test::describe(log);
    EXPECT_EQ(owners.values.at("Owners"), (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_EQ(owners.values.count("Wells"), 1u);
    EXPECT_EQ(owners.values.at("Wells").size(), 3u);
    // One search per table, each announced with its table name.
    EXPECT_EQ(log.count(kTableSearchOpened), 2u);
    // A read after the end answers the end again.
    HostFeature feature;
    uint32_t end = 0;
    EXPECT_EQ(reader.read(feature, end), 0u);
    EXPECT_EQ(end, 1u);
}

TEST_F(ReadingTest, TheDirectiveWhereClauseAndATypeOfItsOwn)
{
    directives({"_IDS Owners", "_WHERE SHARE > 10"});
    const Read plain = readAll(opened(), "NAME");
    EXPECT_EQ(plain.values.at("Owners"), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(plain.values.count("Wells"), 0u);

    // The definition line's clause replaces the directive's for its type.
    directives({"_WHERE SHARE > 10", "_DEF Owners geodb_where_wwjd NAME%20=%20'a'", "_DEF Wells"});
    // Row a has SHARE 10, so joining both clauses would return nothing; getting a shows that the
    // directive's clause was dropped. The blanks inside the clause are written as %20.
    const Read own = readAll(opened(), "NAME");
    EXPECT_EQ(own.values.at("Owners"), (std::vector<std::string>{"a"}));
}

TEST_F(ReadingTest, TheArchiveClauseJoinsEachWhereClause)
{
    // The engine keeps no archive fields: a search that names them fails
    // the read, which shows that the clause went into it.
    directives({"_IDS Owners", "_DEF Owners geodb_where_wwjd SHARE%20>%2010"});
    EXPECT_EQ(readAll(opened(), "NAME").values.at("Owners"), (std::vector<std::string>{"b", "c"}));

    directives({"_IDS Owners", "_ARCHIVE_WHERE GDB_FROM_DATE <= 2020-01-01"});
    GeodbReader& archived = opened();
    // The date is rewritten as a date literal with a time and without leading zeros: 2020-01-01
    // becomes 2020-1-1 0:0:0.
    EXPECT_EQ(archived.options().whereClause.stdString(), "GDB_FROM_DATE <= date '2020-1-1 0:0:0'");
    const Read plain = readAll(archived, "NAME");
    EXPECT_EQ(plain.status, 1u);
    EXPECT_EQ(plain.values.count("Owners"), 0u);
    EXPECT_TRUE(orxhost::test::loggedNumber(log, kSearchFailed, kORXError));

    // Without this, the search failure logged by the previous reader would satisfy the last check.
    log.clear();
    directives({"_IDS Owners", "_ARCHIVE_WHERE GDB_FROM_DATE <= 2020-01-01",
                "_DEF Owners geodb_where_wwjd SHARE%20>%2010"});
    const Read both = readAll(opened(), "NAME");
    EXPECT_EQ(both.status, 1u);
    // The definition line's clause alone returned b and c above, so no rows here means that the
    // archive clause was still added to it.
    EXPECT_EQ(both.values.count("Owners"), 0u);
    EXPECT_TRUE(orxhost::test::logged(log, kSearchFailed, kORXError, {"Owners"}, false));
}

TEST_F(ReadingTest, DefinedAttributesOnly)
{
    directives({"_IDS Owners", "_DEF Owners NAME char(40) orx_attribute_reading defined"});
    const Read result = readAll(opened(), "NAME");
    ASSERT_EQ(result.values.count("Owners"), 1u) << orxhost::test::describe(log);
    EXPECT_EQ(result.values.at("Owners"), (std::vector<std::string>{"a", "b", "c"}));
    for (const std::vector<std::string>& names : result.names.at("Owners"))
        EXPECT_EQ(std::count(names.begin(), names.end(), "SHARE"), 0) << testing::PrintToString(names);
}

TEST_F(ReadingTest, SpatialSearchOfTheDirectivesAndOfAConstraint)
{
    directives({"_IDS Wells", "_SEARCH_ENVELOPE 0 0 10 10"});
    GeodbReader& reader = opened();
    const Read boxed = readAll(reader, "DEPTH");
    ASSERT_EQ(boxed.status, 0u) << orxhost::test::describe(log);
    EXPECT_EQ(boxed.values.at("Wells"), (std::vector<std::string>{"100", "200"}));

    HostFeature constraint;
    constraint.setAttribute("orx_search_type", "orx_envelope_intersects");
    constraint.setAttribute("orx_feature_type", "Wells");
    constraint.addCoordinate(4, 4, 0);
    constraint.addCoordinate(30, 30, 0);
    ASSERT_EQ(reader.setConstraints(constraint), 0u) << orxhost::test::describe(log);
    // The same reader starts over after its end once constraints are set. The box from 4 to 30
    // finds 200 and 300; had the directive's box still applied, the overlap from 4 to 10 would
    // leave just 200.
    const Read constrained = readAll(reader, "DEPTH");
    ASSERT_EQ(constrained.values.count("Wells"), 1u) << orxhost::test::describe(log);
    EXPECT_EQ(constrained.values.at("Wells"), (std::vector<std::string>{"200", "300"}));
}

TEST_F(ReadingTest, SchemasNameEveryDataset)
{
    GeodbReader& reader = opened();
    std::vector<std::string> types;
    for (int guard = 0; guard < 10; ++guard) {
        HostFeature schema;
        uint32_t end = 0;
        ASSERT_EQ(reader.readSchema(schema, end), 0u) << orxhost::test::describe(log);
        if (end)
            break;
        types.push_back(schema.getFeatureType());
    }
    // The order in which schemas arrive is not part of what is tested.
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<std::string>{"Owners", "Wells"}));
}

TEST_F(ReadingTest, ADatasetThatCannotBeOpenedFailsTheReadInsteadOfEndingIt)
{
    GeodbReader& reader = opened();
    com::faults().arm("IFeatureWorkspace::OpenTable", E_ACCESSDENIED, u"the table is locked", com::kAlways);
    HostFeature feature;
    uint32_t end = 0;
    EXPECT_EQ(reader.read(feature, end), 1u) << orxhost::test::describe(log);
    // A failure must stay distinct from an end, or a host would take a locked table for an empty
    // one.
    EXPECT_EQ(end, 0u);
    EXPECT_GE(log.worstSeverity(), kORXError);
}

TEST_F(ReadingTest, AnErrorEscapingTheReadingCodeFailsTheReadNamingTheTable)
{
    GeodbReader& reader = opened();
    HostFeature feature;
    uint32_t end = 0;
    for (int row = 0; row < 3; ++row) {
        ASSERT_EQ(reader.read(feature, end), 0u) << orxhost::test::describe(log);
        ASSERT_EQ(feature.getFeatureType(), std::string("Owners"));
    }
    // Owners is read to its end; the name of the next table cannot be made
    // a text, and the conversion throws.  That is the first allocation to
    // fail.
    com::faults().arm("SysAllocString", E_OUTOFMEMORY, u"", com::kAlways);
    EXPECT_EQ(reader.read(feature, end), 1u) << orxhost::test::describe(log);
    // The fault stays armed, so a count of one shows that the read stopped at the first failed
    // allocation.
    EXPECT_EQ(com::faults().fired("SysAllocString"), 1);
    com::faults().disarm("SysAllocString");
    ASSERT_FALSE(log.records().empty());
    const auto& stopped = log.records().back();
    EXPECT_EQ(stopped.number, 919900u) << orxhost::test::describe(log);
    ASSERT_GE(stopped.params.size(), 2u);
    EXPECT_EQ(stopped.params[0], "Reading Owners");
    // The number is E_OUTOFMEMORY, 0x8007000E, printed as a signed 32-bit value.
    EXPECT_EQ(stopped.params[1], "Error occurred using the reader. HRESULT = -2147024882.");
    EXPECT_EQ(reader.abort(), 0u);
}

// Unlike reading rows, which fails on the same fault, this skips both tables, so the first call
// already reports the end without an error.
TEST_F(ReadingTest, SchemaReadingPassesOverDatasetsThatCannotBeOpened)
{
    GeodbReader& reader = opened();
    com::faults().arm("IFeatureWorkspace::OpenTable", E_ACCESSDENIED, u"the table is locked", com::kAlways);
    HostFeature schema;
    uint32_t end = 0;
    EXPECT_EQ(reader.readSchema(schema, end), 0u);
    EXPECT_EQ(end, 1u);
}

}  // namespace

TEST_F(ReadingTest, FeatureTypesDefinedByASelectAreReadAfterTheTables)
{
    directives({"_DEF Rich SELECT NAME , SHARE FROM Owners WHERE SHARE > 10",
                "_DEF Paired SELECT Owners.NAME , Wells.DEPTH FROM Owners , Wells WHERE Owners.OBJECTID = "
                "Wells.OBJECTID AND Wells.DEPTH < 300"});
    const Read read = readAll(opened(), "NAME");
    ASSERT_EQ(read.status, 0u) << orxhost::test::describe(log);
    // The tables are read as tables, the SELECT types as their rows.
    EXPECT_EQ(read.values.at("Owners").size(), 3u);
    ASSERT_EQ(read.values.count("Rich"), 1u) << orxhost::test::describe(log);
    EXPECT_EQ(read.values.at("Rich"), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(read.names.at("Rich")[0], (std::vector<std::string>{"geodb_type", "NAME", "SHARE"}));
    ASSERT_EQ(read.values.count("Paired"), 1u);
    // The object IDs pair a with 100, b with 200 and c with 300; DEPTH < 300 then drops c. The
    // attribute is found as NAME although the SELECT writes Owners.NAME.
    EXPECT_EQ(read.values.at("Paired"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(orxhost::test::logged(log, kTableSearchOpened, kORXInform, {"Rich"}));
}

TEST_F(ReadingTest, ASelectThatCannotBeEvaluatedFailsTheRead)
{
    // A null fault means that the statement itself can't be evaluated; the other cases use a valid
    // statement and make the named engine call fail.
    struct Case {
        const char* line;
        const char* fault;
    };
    const Case cases[] = {
        {"_DEF Lost SELECT NAME FROM Nowhere", nullptr},
        {"_DEF Lost SELECT NAME FROM Owners WHERE NOSUCH = = 1", nullptr},
        {"_DEF Lost SELECT NAME FROM Owners", "IFeatureWorkspace::CreateQueryDef"},
        {"_DEF Lost SELECT NAME FROM Owners", "IQueryDef::Evaluate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        log.clear();
        directives({c.line, "_IDS Owners"});
        GeodbReader& reader = opened();
        if (c.fault)
            com::faults().arm(c.fault, E_FAIL, u"refused", com::kAlways);
        const Read read = readAll(reader, "NAME");
        // The fault would otherwise last into the next case and the opening of its reader.
        com::faults().reset();
        EXPECT_EQ(read.status, 1u);
        // The three rows of Owners arrive before the failure, so a bad SELECT doesn't cost the
        // rows of the tables read ahead of it.
        EXPECT_EQ(read.values.at("Owners").size(), 3u);
        EXPECT_TRUE(orxhost::test::loggedNumber(log, kSearchFailed, kORXError))
            << orxhost::test::describe(log);
    }
}
