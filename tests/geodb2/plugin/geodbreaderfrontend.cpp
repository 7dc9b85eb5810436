// The reader as the host drives it, on real geodatabases of the engine:
// open and its connect step, the source of the directives, definition
// lines, constraints (with the lazy open), properties, options, abort and
// close with their messages, and the raster list queries.
#include "plugin/geodbreader.h"

#include "enginetesting.h"
#include "workspacetesting.h"

#include "plugin/geodbentrypoints.h"
#include "core/orxobsoletestringimp.h"
#include "workspace/geodbworkspacefactory.h"

#include "arcobjects/engine/rastertypeobjects.h"
#include "arcobjects/esrisystem.h"
#include "com/comerror.h"
#include "com/fault.h"
#include "com/object.h"
#include "orx/host/hostfeature.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hostmappingfile.h"
#include "orx/host/hostsession.h"
#include "orx/host/hosttest.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using orxhost::HostFeature;
using orxhost::HostLogFile;
using orxhost::LogRecord;
using orxhost::test::logged;
using orxhost::test::loggedNumber;

// Given to every reader of the fixture and put before the directive names in the mapping file, so
// the two always agree.
constexpr const char* kKeyword = "GEODB_IN";

// The reader takes its open parameters as one flat list, with a name followed by its value, as in
// "RETRIEVE_ALL_SCHEMAS", "yes".
ORXObsoleteStringArrayImp listOf(const std::vector<std::string>& entries)
{
    ORXObsoleteStringArrayImp list;
    for (const std::string& e : entries)
        list.append(std::string_view(e));
    return list;
}

// The numbers of the numbered messages, in order.
std::vector<uint32_t> numbersOf(const HostLogFile& log)
{
    std::vector<uint32_t> numbers;
    // Records of other kinds are skipped and repeated numbers are kept, so both order and
    // repetition can be checked.
    for (const LogRecord& r : log.records())
        if (r.kind == LogRecord::kNumbered)
            numbers.push_back(r.number);
    return numbers;
}

// Drives readers through the host's entry points on an empty file geodatabase. A test loads its
// directives first, then calls create and open, because a reader takes its directives from the
// mapping file while it opens.
class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before any reader is opened, since opening needs the session these services
        // provide.
        ORX_initialize(&services);
        enginetest::createWorkspace(dir, "sample.gdb");
        gdb = dir.file("sample.gdb");
    }
    void TearDown() override
    {
        // Readers go first, while the services are still in place; then the services are
        // withdrawn. The shared workspace factory is dropped last, so the next test starts without
        // it.
        for (IORXReader*& reader : readers)
            ORX_destroyReader(reader);
        ORX_initialize(nullptr);
        GeodbWorkspaceFactory::destroyForTesting();
    }

    // The mapping file's directive lines, each without the keyword.
    void directives(const std::vector<std::string>& lines)
    {
        std::string text;
        // The rfind call tests whether the line starts with ARCGIS. Such a line is used as it
        // stands, others get the keyword: "_LOG_OID yes" becomes "GEODB_IN_LOG_OID yes".
        for (const std::string& line : lines)
            text += (line.rfind("ARCGIS", 0) == 0 ? std::string() : std::string(kKeyword)) + line + "\n";
        ASSERT_TRUE(mapping.loadText(text)) << mapping.lastError();
    }

    // The fixture keeps the reader and destroys it in TearDown, so the reference is good for the
    // whole test and a test must not destroy the reader itself.
    GeodbReader& create(const char* formatTypeName = "GEODATABASE_FILE")
    {
        IORXReader* reader = nullptr;
        EXPECT_EQ(ORX_createReader(&log, &mapping, nullptr, &reader, formatTypeName, kKeyword), 0u);
        readers.push_back(reader);
        // The cast opens up settings and options, which the tests inspect beside the calls the
        // host makes.
        return *static_cast<GeodbReader*>(reader);
    }

    // Opens the sample geodatabase. With an empty parameter list, the directives come from the
    // mapping file.
    uint32_t open(GeodbReader& reader, const std::vector<std::string>& params = {})
    {
        ORXObsoleteStringArrayImp list = listOf(params);
        return reader.open(gdb.c_str(), list);
    }

    enginetest::TempDir dir;
    std::string gdb;
    HostLogFile log;
    orxhost::HostSession session{&log};
    orxhost::HostPluginServices services{session};
    orxhost::HostMappingFile mapping{&log};
    std::vector<IORXReader*> readers;
};

TEST_F(ReaderTest, OpenReadCloseInTheirOrder)
{
    GeodbReader& reader = create();
    ASSERT_EQ(open(reader), 0u) << orxhost::test::describe(log);
    EXPECT_TRUE(reader.isOpened());
    EXPECT_EQ(reader.settings().formatType, kFormatFile);
    HostFeature feature;
    uint32_t end = 0;
    // No datasets: the first read ends the data.
    EXPECT_EQ(reader.read(feature, end), 0u) << orxhost::test::describe(log);
    // End of data is a successful read with end set to 1, not an error status.
    EXPECT_EQ(end, 1u);
    EXPECT_EQ(reader.close(), 0u);

    const std::vector<uint32_t> numbers = numbersOf(log);
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.front(), kReaderOpening);
    EXPECT_EQ(numbers.back(), kReaderClosing);
    EXPECT_TRUE(logged(log, kReaderOpening, kORXInform, {"Esri Geodatabase"}));
    // Nothing worse than an informational message may appear in a plain run, so a stray warning
    // fails here.
    EXPECT_EQ(log.worstSeverity(), kORXInform) << orxhost::test::describe(log);
}

TEST_F(ReaderTest, AbortLogsBeforeClosingAndAfterAFailedOpen)
{
    GeodbReader& reader = create("ESRI_MOBILE_GEODATABASE");
    ORXObsoleteStringArrayImp none;
    EXPECT_EQ(reader.open(dir.file("missing.geodatabase").c_str(), none), 1u);
    EXPECT_TRUE(logged(log, kReaderOpening, kORXInform, {"Esri Mobile Geodatabase"}));
    // Removes the messages of the failed open, so the list below holds just what abort writes.
    log.clear();
    EXPECT_EQ(reader.abort(), 0u);
    // Abort announces itself and then closes, even though the open before it failed.
    EXPECT_EQ(numbersOf(log), (std::vector<uint32_t>{kReaderAborting, kReaderClosing}));
    // Closing and aborting name a mobile geodatabase plainly.
    EXPECT_TRUE(logged(log, kReaderAborting, kORXWarning, {"Esri Geodatabase"}));
    EXPECT_TRUE(logged(log, kReaderClosing, kORXInform, {"Esri Geodatabase"}));
}

TEST_F(ReaderTest, ASecondOpenDoesNothing)
{
    GeodbReader& reader = create();
    ASSERT_EQ(open(reader), 0u);
    // Comparing the total catches any new record from the second open, not just a repeated opening
    // message.
    const std::size_t records = log.records().size();
    EXPECT_EQ(open(reader), 0u);
    EXPECT_EQ(log.records().size(), records);
    EXPECT_EQ(log.count(kReaderOpening), 1u);
}

TEST_F(ReaderTest, OpenParametersReplaceTheMappingFileDirectives)
{
    // Three directives with different fates: the first is ignored once parameters are given, while
    // the connection setting and the definition line are read in either case.
    directives({"_LOG_OID yes", "_PERSISTENT_CONNECTION yes", "_DEF roads geodb_where_wwjd LANES%20>%202"});
    GeodbReader& fromParameters = create();
    // A filled parameter list becomes the source of the directives, so _LOG_OID from the mapping
    // file stays at 0.
    ASSERT_EQ(open(fromParameters, {"RETRIEVE_ALL_SCHEMAS", "yes"}), 0u);
    EXPECT_EQ(fromParameters.settings().logOid, 0u);
    EXPECT_EQ(fromParameters.options().retrieveAllSchemas, 1u);
    // Read from the mapping file whatever the source.
    EXPECT_EQ(fromParameters.settings().persistentConnection, 1u);
    EXPECT_NE(fromParameters.typeWhereClauses().lookup("roads"), nullptr);
    EXPECT_EQ(log.count(402415), 0u);  // no mapping-file notes

    GeodbReader& fromMapping = create();
    // Same mapping file but no parameters, so now _LOG_OID applies and the schema option from the
    // first reader's parameters does not.
    ASSERT_EQ(open(fromMapping), 0u);
    EXPECT_EQ(fromMapping.settings().logOid, 1u);
    EXPECT_EQ(fromMapping.options().retrieveAllSchemas, 0u);
    // Both readers write to the same log, and the first left the count at 0, so this one note
    // comes from the second open.
    EXPECT_EQ(log.count(402415), 1u);
}

TEST_F(ReaderTest, DefinitionLinesSteerTheReading)
{
    // Covers a type defined twice, one without attributes and one that asks for all attributes.
    // The second roads line leaves out orx_attribute_reading, to show what survives a replacement.
    directives({"_DEF roads geodb_type geodb_polyline geodb_where_wwjd LANES%20>%202 lanes integer "
                "lanes_resolved char(20) orx_attribute_reading defined",
                "_DEF roads geodb_where_wwjd LANES%20<%209 width double", "_DEF parcels",
                "_DEF rivers orx_attribute_reading all"});
    GeodbReader& reader = create();
    ASSERT_EQ(open(reader), 0u);
    // A later line of the same type replaces the clause and the names.
    ASSERT_NE(reader.typeWhereClauses().lookup("roads"), nullptr);
    // The clause is kept in its encoded form, with %20 still standing for a blank.
    EXPECT_EQ(*reader.typeWhereClauses().lookup("roads"), "LANES%20<%209");
    std::vector<std::string> names;
    ASSERT_TRUE(reader.settings().definedAttributes("roads", names));
    // Names of the two lines are not merged: lanes and lanes_resolved are gone, and width alone
    // remains.
    EXPECT_EQ(names, (std::vector<std::string>{"width"}));
    ASSERT_TRUE(reader.settings().definedAttributes("parcels", names));
    // A type defined without attributes is found and empties the list, which still held width.
    // That differs from lakes below, which has no line at all and returns false.
    EXPECT_TRUE(names.empty());
    // The setting "defined" from the first roads line outlasts the second line. Rivers asked for
    // "all" and is not listed.
    EXPECT_EQ(reader.settings().definedAttributeTypes, (std::vector<std::string>{"roads"}));
    EXPECT_FALSE(reader.settings().definedAttributes("lakes", names));
}

TEST_F(ReaderTest, AFailedDirectiveFailsTheOpenAndTheNextOpenTriesAgain)
{
    // The value is not a known mode, so the open fails at the directives, after it has already
    // announced itself.
    directives({"_FEATURE_READ_MODE everything"});
    GeodbReader& reader = create();
    EXPECT_EQ(open(reader), 1u);
    EXPECT_FALSE(reader.isOpened());
    EXPECT_TRUE(logged(log, 901796, kORXError, {"everything"}));
    // The failed attempt must not count as opened; the second call runs all steps again and logs
    // the opening a second time.
    EXPECT_EQ(open(reader), 1u);
    EXPECT_EQ(log.count(kReaderOpening), 2u);
    // The workspace of the first attempt was given back, not leaked.
    ASSERT_NE(GeodbWorkspaceFactory::existingInstance(), nullptr);
    // Two attempts were made, so a reference leaked by each of them would push the count above 1.
    EXPECT_EQ(GeodbWorkspaceFactory::existingInstance()->referenceCount(), 1);
}

TEST_F(ReaderTest, FailuresOfTheEngineFailTheOpen)
{
    GeodbReader& reader = create();
    // The geodatabase itself is sound; the engine's factory reports the failure, and the reader
    // has to turn it into status 1.
    com::faults().arm("IWorkspaceFactory::Open", E_FAIL, u"the store is unreadable");
    EXPECT_EQ(open(reader), 1u);
    EXPECT_FALSE(reader.isOpened());

    directives({"_BEGIN_SQL{0} UPDATE nothing SET x = 1"});
    GeodbReader& withSql = create();
    // Armed for every call, so repeating the statement would not get past it.
    com::faults().arm("IWorkspace::ExecuteSQL", E_FAIL, u"no such table", com::kAlways);
    EXPECT_EQ(open(withSql), 1u);
    // Proves that the statement was reached, so the open did not fail at some earlier step.
    EXPECT_TRUE(com::journal().contains("IWorkspace::ExecuteSQL"));
}

TEST_F(ReaderTest, ReadingBeforeOpeningFails)
{
    GeodbReader& reader = create();
    HostFeature feature;
    // Neither 0 nor 1, so the zero expected below must have been written by the failing read.
    uint32_t end = 5;
    EXPECT_EQ(reader.read(feature, end), 1u);
    EXPECT_EQ(end, 0u);
    EXPECT_EQ(reader.readSchema(feature, end), 1u);
    EXPECT_TRUE(loggedNumber(log, kNoWorkspaceFactory, kORXError));
}

TEST_F(ReaderTest, RetrieveAllTableNamesListsNamesOnly)
{
    {
        // The inner scope releases the workspace before the reader opens the same geodatabase.
        com::Ptr<IWorkspace> workspace;
        ASSERT_EQ(enginetest::openWorkspace(gdb, workspace), S_OK);
        enginetest::createTable(workspace, u"Parcels",
                                enginetest::fields({enginetest::field(u"OBJECTID", esriFieldTypeOID)}));
        enginetest::createTable(workspace, u"Owners",
                                enginetest::fields({enginetest::field(u"OBJECTID", esriFieldTypeOID)}));
    }
    GeodbReader& reader = create();
    // Parameters alternate between name and value; this pair makes readSchema deliver table names.
    ASSERT_EQ(open(reader, {"RETRIEVE_ALL_TABLE_NAMES", "yes"}), 0u) << orxhost::test::describe(log);
    std::vector<std::string> types;
    HostFeature feature;
    uint32_t end = 0;
    // Stops at the first failure as well as at the end; the check of end below tells the two
    // apart.
    while (reader.readSchema(feature, end) == 0 && end == 0)
        types.push_back(feature.getFeatureType());
    EXPECT_EQ(end, 1u);
    // The tables may come in any order, so the names are sorted before comparing.
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<std::string>{"Owners", "Parcels"}));
}

// Constraints.
void constraintOf(HostFeature& constraint, const std::string& searchType, const char* where = nullptr)
{
    // An empty search type sets no attribute at all, which is how the tests build a constraint
    // that lacks one. A null where clause is left out in the same way.
    if (!searchType.empty())
        constraint.setAttribute("orx_search_type", searchType.c_str());
    if (where)
        constraint.setAttribute("orx_where", where);
}

TEST_F(ReaderTest, AConstraintBeforeOpenOpensFromTheMappingFile)
{
    // The lazy open has no path argument, so the DATASET directive has to supply it.
    directives({"_DATASET " + gdb, "_DEF roads lanes integer"});
    GeodbReader& reader = create();
    HostFeature metadata;
    constraintOf(metadata, "orx_metadata");
    EXPECT_EQ(reader.setConstraints(metadata), 0u) << orxhost::test::describe(log);
    EXPECT_TRUE(reader.isOpened());
    EXPECT_EQ(reader.options().readMode, kReadMetadata);
    // The lazy open is a whole open: the definition lines were read too.
    std::vector<std::string> names;
    EXPECT_TRUE(reader.settings().definedAttributes("roads", names));
    EXPECT_EQ(log.count(kReaderOpening), 1u);
    // An explicit open after the lazy one finds the reader open and adds no second opening
    // message.
    EXPECT_EQ(open(reader), 0u);
    EXPECT_EQ(log.count(kReaderOpening), 1u);

    HostFeature all;
    constraintOf(all, "orx_all_features");
    EXPECT_EQ(reader.setConstraints(all), 0u);
    // A later constraint changes the read mode of the open reader, back from metadata to features.
    EXPECT_EQ(reader.options().readMode, kReadFeatures);
}

TEST_F(ReaderTest, ALazyOpenNeedsADatasetName)
{
    GeodbReader& reader = create();
    HostFeature all;
    constraintOf(all, "orx_all_features");
    // The fixture's geodatabase exists, but nothing names it to the reader, and the message lists
    // both directives that could.
    EXPECT_NE(reader.setConstraints(all), 0u);
    EXPECT_TRUE(logged(log, kNoDatasetName, kORXError, {"Esri Geodatabase", "DATASET", "_CONNECTION_FILE"}));
    EXPECT_FALSE(reader.isOpened());
}

struct ConstraintCase {
    const char* searchType;
    // Only zero or non-zero counts here; the test does not compare the exact status.
    uint32_t status;
    uint32_t readMode;
};

TEST_F(ReaderTest, SearchTypesOfConstraints)
{
    const std::vector<ConstraintCase> cases = {
        {"orx_all_features", 0, kReadFeatures},
        {"orx_metadata", 0, kReadMetadata},
        // Version lists of a file geodatabase are warned about (901749).
        {"orx_get_version_list", 0, kReadVersionList},
        {"orx_get_historical_version_list", 0, kReadHistoricalVersionList},
        {"ORX_METADATA", 1, kReadFeatures},
        {"", 1, kReadFeatures},
    };
    GeodbReader& reader = create();
    ASSERT_EQ(open(reader), 0u);
    // One reader runs through all cases, so each one starts from the mode the case before left
    // behind.
    for (const ConstraintCase& c : cases) {
        SCOPED_TRACE(c.searchType);
        log.clear();
        HostFeature constraint;
        constraintOf(constraint, c.searchType, "A = 1");
        EXPECT_EQ(reader.setConstraints(constraint) != 0, c.status != 0);
        // The failing cases matter most: the case before "ORX_METADATA" leaves the historical
        // version list, so reading features shows that a refused constraint resets the mode.
        EXPECT_EQ(reader.options().readMode, c.readMode);
        // The where clause is replaced before the search type is looked at.
        EXPECT_EQ(reader.options().whereClause.stdString(), "A = 1");
        if (c.status) {
            // A missing search type is reported with an empty value in the second parameter.
            EXPECT_TRUE(logged(log, kUnknownSearchType, kORXError,
                               {"orx_search_type", c.searchType, "Esri Geodatabase"}));
        }
    }
}

TEST_F(ReaderTest, EnvelopeConstraintsAndTheArchiveClause)
{
    directives({"_ARCHIVE_WHERE GDB_FROM_DATE <= 2020-01-01"});
    GeodbReader& reader = create();
    ASSERT_EQ(open(reader), 0u);
    // The directive's plain date is rewritten as a date literal with a time and without leading
    // zeros: 2020-01-01 becomes 2020-1-1 0:0:0.
    const std::string archive = "GDB_FROM_DATE <= date '2020-1-1 0:0:0'";
    EXPECT_EQ(reader.options().whereClause.stdString(), archive);

    HostFeature box;
    constraintOf(box, "orx_envelope_intersects", "NAME = 'x'");
    // The corners come in neither lower-left nor upper-right order, so the reader must work out
    // minimum and maximum itself.
    box.addCoordinate(1.5, 20, 0);
    box.addCoordinate(-3, 4, 0);
    ASSERT_EQ(reader.setConstraints(box), 0u);
    const ReaderSearchSettings& search = reader.options().search;
    EXPECT_EQ(search.envelopeGiven, 1u);
    // The order is lowest x, lowest y, highest x, highest y. From (1.5, 20) and (-3, 4) this gives
    // -3, 4, 1.5, 20.
    EXPECT_EQ(search.envelope[0], -3);
    EXPECT_EQ(search.envelope[1], 4);
    EXPECT_EQ(search.envelope[2], 1.5);
    EXPECT_EQ(search.envelope[3], 20);
    EXPECT_EQ(search.searchMethod, kRelationIntersects);
    EXPECT_TRUE(logged(log, kEnvelopeConstraint, kORXInform, {"-3", "4", "1.5", "20"}));
    // The constraint's clause comes first and the archive clause is joined to it with AND, so a
    // constraint cannot switch the archive filter off.
    EXPECT_EQ(reader.options().whereClause.stdString(), "NAME = 'x' AND " + archive);

    // The next constraint forgets the envelope; without orx_where the
    // archive clause stands alone.
    HostFeature all;
    constraintOf(all, "orx_all_features");
    ASSERT_EQ(reader.setConstraints(all), 0u);
    EXPECT_EQ(reader.options().search.envelopeGiven, 0u);
    EXPECT_EQ(reader.options().whereClause.stdString(), archive);

    // An envelope constraint without coordinates fails without a message.
    log.clear();
    // Without a coordinate there is no box to compute, so the constraint is refused.
    HostFeature empty;
    constraintOf(empty, "orx_envelope_intersects");
    EXPECT_NE(reader.setConstraints(empty), 0u);
    EXPECT_LT(log.worstSeverity(), kORXError);
}

TEST_F(ReaderTest, AConstraintReplacesTheSearchFeature)
{
    // Four x y pairs that form a closed triangle: (0, 0), (10, 0), (10, 10) and back to (0, 0).
    directives({"_SEARCH_FEATURE 0 0 10 0 10 10 0 0"});
    GeodbReader& reader = create();
    ASSERT_EQ(open(reader), 0u);
    EXPECT_EQ(reader.options().search.searchFeatureGiven, 1u);
    EXPECT_EQ(reader.options().search.searchMethod, kRelationIntersects);
    HostFeature all;
    constraintOf(all, "orx_all_features");
    ASSERT_EQ(reader.setConstraints(all), 0u);
    // Flag and pointer are cleared together, so no old search feature is left behind a cleared
    // flag.
    EXPECT_EQ(reader.options().search.searchFeatureGiven, 0u);
    EXPECT_EQ(reader.options().search.searchFeature, nullptr);
    // The relation stays what the directives made it.
    EXPECT_EQ(reader.options().search.searchMethod, kRelationIntersects);
}

// Properties and options.
TEST_F(ReaderTest, PropertiesByCategory)
{
    GeodbReader& reader = create();
    ORXObsoleteStringArrayImp properties;
    // An entry from before the call, to show that the list is replaced and not added to.
    properties.append("stale");
    EXPECT_TRUE(reader.getProperties("*", properties));
    // Before the workspace is opened the format is not known yet.
    EXPECT_EQ(properties.count(), 50u);
    EXPECT_EQ(properties[0].str(), "orx_search_type");
    EXPECT_EQ(properties[1].str(), "orx_all_features");
    EXPECT_EQ(properties[49].str(), "orx_version_name");

    ASSERT_EQ(open(reader), 0u);
    EXPECT_TRUE(reader.getProperties("*", properties));
    // Two entries more than before the open, now that the format is known.
    EXPECT_EQ(properties.count(), 52u);
    EXPECT_TRUE(reader.getProperties("orx_metadata", properties));
    EXPECT_EQ(properties.count(), 20u);
    EXPECT_EQ(properties[19].str(), "orx_num_entries");
    // A category without properties returns false and empties the list, so the 20 metadata entries
    // do not linger.
    EXPECT_FALSE(reader.getProperties("orx_where", properties));
    EXPECT_EQ(properties.count(), 0u);
    // Category names are compared with their case.
    EXPECT_FALSE(reader.getProperties("ORX_METADATA", properties));
}

TEST_F(ReaderTest, RichGeometryOption)
{
    directives({"_USE_RICH_GEOMETRY YES"});
    GeodbReader& reader = create();
    // The directive is already in the mapping file but is not read until the open, so the option
    // still answers 0.
    EXPECT_EQ(reader.queryOption(1), 0);
    ASSERT_EQ(open(reader), 0u);
    EXPECT_EQ(reader.queryOption(1), 1);
    EXPECT_EQ(reader.queryOption(2), 0);
}

// Needs no fixture, because these readers are built directly and never opened.
TEST(ReaderKinds, WorkspaceKindsSupported)
{
    const std::vector<std::pair<const char*, bool>> cases = {
        {"GEODATABASE_MDB", false},        {"GEODATABASE_SDE", true},
        {"GEODATABASE_FILE", true},        {"GEODATABASE_SDE_RASTER_DATASET", true},
        {"ESRI_MOBILE_GEODATABASE", true}, {"ESRI_KNOWLEDGE_GRAPH", true},
        {"geodatabase_file", false},       {"SHAPE", false},
    };
    // The lower-case name is refused although its upper-case form is supported, so the comparison
    // is exact.
    for (const auto& [name, supported] : cases) {
        GeodbReader reader(name, kKeyword);
        EXPECT_EQ(reader.isWorkspaceKindSupported(), supported) << name;
    }
    // The comparisons of the display name are exact too.
    EXPECT_EQ(GeodbReader("esri_knowledge_graph", kKeyword).displayName().toUtf8(), "Esri Geodatabase");
    EXPECT_EQ(GeodbReader("ESRI_KNOWLEDGE_GRAPH", kKeyword).displayName().toUtf8(), "Esri Knowledge");
}

// A raster type catalogue behind the raster type classes.
struct Catalogue {
    // The order counts, as the type query is expected to return these names last first.
    std::vector<std::u16string> types;
    // Three states are possible: no entry or an empty optional means the type has no template
    // list, while an empty vector means a list with nothing in it.
    std::map<std::u16string, std::optional<std::vector<std::u16string>>> templates;
};
// The objects below are created through COM and take no catalogue argument, so they reach it here.
// It is set only while a RasterListTest runs.
Catalogue* gCatalogue = nullptr;

// The caller owns the new string. Passing the length keeps the copy independent of a terminating
// zero.
BSTR bstrOf(const std::u16string& text)
{
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// Reads the catalogue at each call and keeps no copy of its own.
struct NameList : com::Object<NameList, IRasterTypeNameList> {
    HRESULT get_Count(LONG* count) override
    {
        *count = static_cast<LONG>(gCatalogue->types.size());
        return S_OK;
    }
    // The checked access throws on a bad index instead of reading past the list; a negative index
    // turns into a huge unsigned one and throws as well.
    HRESULT get_Element(LONG index, BSTR* text) override
    {
        *text = bstrOf(gCatalogue->types.at(static_cast<std::size_t>(index)));
        return S_OK;
    }
};

struct NameSource : com::Object<NameSource, IRasterTypeNameSource> {
    HRESULT get_RasterTypeNames(IRasterTypeNameList** names) override
    {
        // AFailingCatalogueIsReported arms this name to make the catalogue unreadable.
        COM_FAULT_POINT("IRasterTypeNameSource::get_RasterTypeNames");
        // Detach passes this pointer's one reference on to the caller, so nothing is released
        // here.
        com::Ptr<IRasterTypeNameList> list = com::make<NameList>();
        *names = list.Detach();
        return S_OK;
    }
};

struct Template : com::Object<Template, IRasterTypeTemplate> {
    explicit Template(std::u16string n) : name(std::move(n)) {}
    // A null BSTR counts as an empty string, so the description is simply empty.
    HRESULT get_Description(BSTR* text) override
    {
        *text = nullptr;
        return S_OK;
    }
    HRESULT get_Name(BSTR* text) override
    {
        *text = bstrOf(name);
        return S_OK;
    }
    HRESULT put_Enabled(VARIANT_BOOL) override { return S_OK; }
    std::u16string name;
};

// Holds its own copy of the names and builds a new Template for each element asked for.
struct TemplateList : com::Object<TemplateList, IRasterTypeTemplateList> {
    explicit TemplateList(std::vector<std::u16string> n) : names(std::move(n)) {}
    HRESULT get_Count(LONG* count) override
    {
        *count = static_cast<LONG>(names.size());
        return S_OK;
    }
    HRESULT get_Element(LONG index, IRasterTypeTemplate** element) override
    {
        *element = com::make<Template>(names.at(static_cast<std::size_t>(index))).Detach();
        return S_OK;
    }
    std::vector<std::u16string> names;
};

struct RasterType : com::Object<RasterType, IRasterTypeObject> {
    // The default name lets the class be created without arguments; put_Name can fill it in later.
    explicit RasterType(std::u16string n = {}) : name(std::move(n)) {}
    HRESULT get_Name(BSTR* text) override
    {
        *text = bstrOf(name);
        return S_OK;
    }
    HRESULT put_Name(BSTR text) override
    {
        name = text;
        return S_OK;
    }
    HRESULT get_Description(BSTR* text) override
    {
        *text = nullptr;
        return S_OK;
    }
    HRESULT put_Description(BSTR) override { return S_OK; }
    HRESULT get_DataSourceFilter(BSTR* text) override
    {
        *text = nullptr;
        return S_OK;
    }
    HRESULT put_DataSourceFilter(BSTR) override { return S_OK; }
    HRESULT get_Flags(LONG* flags) override
    {
        *flags = 0;
        return S_OK;
    }
    HRESULT get_Templates(IRasterTypeTemplateList** templates) override
    {
        // Looking up an unknown name inserts an empty optional, so "Landsat 8" and "Raster
        // Dataset" both give S_OK with a null list. The reader has to cope with that null.
        const auto& entry = gCatalogue->templates[name];
        *templates = entry ? com::make<TemplateList>(*entry).Detach() : nullptr;
        return S_OK;
    }
    std::u16string name;
};

// Opening this name object yields a RasterType that carries the same name. Both setters write the
// one field, so either can be used before Open.
struct TypeName : com::Object<TypeName, IRasterTypeNameObject, IName> {
    HRESULT put_TypeName(BSTR text) override
    {
        name = text;
        return S_OK;
    }
    HRESULT get_NameString(BSTR* text) override
    {
        *text = bstrOf(name);
        return S_OK;
    }
    HRESULT put_NameString(BSTR text) override
    {
        name = text;
        return S_OK;
    }
    // Every name opens, even one the catalogue lacks. A refusal such as that of "sentinel-2" must
    // therefore come from the reader's own comparison with the name list.
    HRESULT Open(IUnknown** object) override
    {
        *object = static_cast<IRasterTypeObject*>(com::make<RasterType>(name).Detach());
        return S_OK;
    }
    std::u16string name;
};

class RasterListTest : public ReaderTest {
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        catalogue.types = {u"Landsat 8", u"Raster Dataset", u"Sentinel-2"};
        // Just one of the three types gets templates; the other two have no entry.
        catalogue.templates[u"Sentinel-2"] = std::vector<std::u16string>{u"Multispectral", u"Pansharpen"};
        // Set before the classes are registered, because their methods use the pointer without
        // checking it.
        gCatalogue = &catalogue;
        com::registerClassOf<NameSource>(rastertypes::kNameSourceClass);
        com::registerClassOf<RasterType>(rastertypes::kRasterTypeClass);
        com::registerClassOf<TypeName>(rastertypes::kRasterTypeNameClass);
    }
    void TearDown() override
    {
        // The engine's classes go back in place before the pointer is cleared, so no newly created
        // object can run into a null catalogue.
        aoengine::registerRasterTypeClasses();
        gCatalogue = nullptr;
        ReaderTest::TearDown();
    }

    // Every name readSchema hands out until the end.
    std::vector<std::string> listed(GeodbReader& reader)
    {
        std::vector<std::string> names;
        HostFeature feature;
        uint32_t end = 0;
        while (reader.readSchema(feature, end) == 0 && end == 0)
            names.push_back(feature.getFeatureType());
        // Shows that the loop ran to the end of the list and was not cut short by a failure.
        EXPECT_EQ(end, 1u);
        return names;
    }

    Catalogue catalogue;
};

TEST_F(RasterListTest, RasterTypesComeLastFirstWithoutOpeningAGeodatabase)
{
    GeodbReader& reader = create();
    // Five parameters with the query name in second place turn the open into a catalogue query.
    // The names then come through readSchema, and the geodatabase path goes unused.
    EXPECT_EQ(open(reader, {"", "DYNAMIC_SELECT_MOSAIC_RASTER_TYPE_QUERY", "", "", ""}), 0u);
    EXPECT_EQ(listed(reader), (std::vector<std::string>{"Sentinel-2", "Raster Dataset", "Landsat 8"}));
    EXPECT_FALSE(reader.isOpened());
    EXPECT_EQ(log.count(kReaderOpening), 0u);
    // The query can be repeated.
    EXPECT_EQ(open(reader, {"", "DYNAMIC_SELECT_MOSAIC_RASTER_TYPE_QUERY", "", "", ""}), 0u);
    // The second query starts a fresh list: three names again, neither none nor six.
    EXPECT_EQ(listed(reader).size(), 3u);
}

TEST_F(RasterListTest, TemplatesOfARasterType)
{
    GeodbReader& reader = create();
    const std::string query = "DYNAMIC_SELECT_MOSAIC_RASTER_TEMPLATE_QUERY";
    // For templates, the first parameter names the raster type.
    EXPECT_EQ(open(reader, {"Sentinel-2", query, "", "", ""}), 0u);
    EXPECT_EQ(listed(reader), (std::vector<std::string>{"Pansharpen", "Multispectral"}));

    EXPECT_EQ(open(reader, {"Raster Dataset", query, "", "", ""}), 0u);
    // A type without a template list still yields one row, a fixed text, and a warning goes with
    // it.
    EXPECT_EQ(listed(reader), (std::vector<std::string>{kNoTemplatesText}));
    EXPECT_TRUE(logged(log, kRasterTypeWithoutTemplates, kORXWarning, {"Raster Dataset"}));

    // Names compare exactly.
    EXPECT_EQ(open(reader, {"sentinel-2", query, "", "", ""}), 1u);
    EXPECT_TRUE(logged(log, kRasterTypeNotOffered, kORXError, {"sentinel-2"}));
    // An empty type name has its own message, different from that of a name the catalogue does not
    // offer.
    EXPECT_EQ(open(reader, {"", query, "", "", ""}), 1u);
    EXPECT_TRUE(loggedNumber(log, kRasterTypeNameMissing, kORXError));
    EXPECT_EQ(log.count(kReaderOpening), 0u);
}

TEST_F(RasterListTest, OtherParameterCountsAreOrdinaryOpens)
{
    GeodbReader& reader = create();
    // The same query name with four parameters instead of five is not taken as a query, so the
    // geodatabase is opened.
    EXPECT_EQ(open(reader, {"", "DYNAMIC_SELECT_MOSAIC_RASTER_TYPE_QUERY", "", ""}), 0u);
    EXPECT_TRUE(reader.isOpened());
    EXPECT_EQ(log.count(kReaderOpening), 1u);
}

TEST_F(RasterListTest, AFailingCatalogueIsReported)
{
    GeodbReader& reader = create();
    com::faults().arm("IRasterTypeNameSource::get_RasterTypeNames", E_FAIL, u"no catalogue");
    EXPECT_EQ(open(reader, {"", "DYNAMIC_SELECT_MOSAIC_RASTER_TYPE_QUERY", "", "", ""}), 1u);
    // This is E_FAIL, 0x80004005, written as a signed decimal number.
    EXPECT_TRUE(logged(log, kRasterTypeListFailed, kORXError, {"-2147467259"}));
}

TEST_F(ReaderTest, WithoutARasterCatalogueTheQueryFailsTheOpenWithANullPointerError)
{
    // All three classes are taken away, so creating any of them yields no object.
    for (const CLSID& c :
         {rastertypes::kNameSourceClass, rastertypes::kRasterTypeClass, rastertypes::kRasterTypeNameClass})
        com::unregisterClass(c);
    // Puts the engine's classes back when the test ends, even if the ASSERT below leaves it early.
    struct Restore {
        ~Restore() { aoengine::registerRasterTypeClasses(); }
    } restore;
    GeodbReader& reader = create();
    ORXObsoleteStringArrayImp params = listOf({"", "DYNAMIC_SELECT_MOSAIC_RASTER_TYPE_QUERY", "", "", ""});
    // The null pointer error stops the open at the host boundary.
    uint32_t status = 0;
    // The exception must not reach the host: open catches it, logs it and returns 1. As status
    // starts at 0, the 1 checked next can only come from the call.
    EXPECT_NO_THROW(status = reader.open(gdb.c_str(), params));
    EXPECT_EQ(status, 1u);
    ASSERT_TRUE(orxhost::test::loggedNumber(log, 919900, kORXError)) << orxhost::test::describe(log);
    // The last record names the host call in which the exception was caught.
    EXPECT_EQ(log.records().back().params[0], "GeodbReader::open");
}

}  // namespace
