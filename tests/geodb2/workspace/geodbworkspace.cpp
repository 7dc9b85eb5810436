// The workspace core on geodatabases of the engine: opening, the product
// word, listing for reading, lookups and their failures, the reading set-up
// from definition lines and constraint features, relationship classes, the
// Begin and End SQL statements, closing, and the version-list refusals of
// the local kinds.
#include "workspace/geodbworkspace.h"

#include "workspacetesting.h"

#include "workspace/geodblocalworkspace.h"

#include "core/orxobsoletestringimp.h"
#include "dataset/igeodbdataset.h"
#include "dataset/igeodbtable.h"
#include "core/geodbformattypes.h"
#include "orx/host/hostfeature.h"

#include "arcobjects/dataset.h"
#include "arcobjects/fdoerrors.h"
#include "arcobjects/mosaic.h"
#include "com/object.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <initializer_list>

namespace {

using namespace wstest;
using orxhost::HostFeature;
using orxhost::HostString;
using orxhost::HostStringArray;
using orxhost::test::logged;
using orxhost::test::loggedNumber;

// Runs the workspace core from opening to closing on temporary geodatabases and reads its effects
// from the reading list, the log, the COM journal and the stored rows. The usual path is to make
// datasets through esri, set the mapping lines and readerSettings, then call openData and begin,
// which builds the reading list from them. nextSchemaDefinition and nextReadDataset then walk that
// list with one shared position. Engine failures are produced by arming a fault on a method name
// before the call under test.
ORXObsoleteStringArrayImp words(std::initializer_list<const char*> list)
{
    ORXObsoleteStringArrayImp array;
    for (const char* w : list)
        array.append(w);
    return array;
}

// Copies the elements into a plain vector, so that an assertion compares whole lists, order
// included, and prints them when they differ.
std::vector<std::string> entries(const IORXStringArray& array)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < array.count(); ++i)
        out.emplace_back(array.getElementText(i));
    return out;
}

TEST(SelectDefinitions, SplitIntoColumnsTablesAndCondition)
{
    // The keywords are matched with their letter case and in their order: WHERE counts once a FROM
    // was found, and the first of each ends its part.
    struct Case {
        ORXObsoleteStringArrayImp line;
        const char* columns;
        const char* tables;
        const char* where;
    } cases[] = {
        {words({"GEODB_DEF", "ft", "SELECT", "A", ",", "B", "FROM", "T1", ",", "T2", "WHERE", "X", "=", "1"}),
         "A , B", "T1 , T2", "X = 1"},
        // Lower-case "from" is a word of the column list.
        {words({"GEODB_DEF", "ft", "SELECT", "a", "from", "t"}), "a from t", "", ""},
        // Without FROM there is only a column list, WHERE included.
        {words({"GEODB_DEF", "ft", "SELECT", "a", "WHERE", "b"}), "a WHERE b", "", ""},
        {words({"GEODB_DEF", "ft", "SELECT", "a", "FROM", "t"}), "a", "t", ""},
        // The condition keeps later FROM and WHERE words.
        {words({"GEODB_DEF", "ft", "SELECT", "a", "FROM", "t", "WHERE", "x", "FROM", "WHERE"}), "a", "t",
         "x FROM WHERE"},
        {words({"GEODB_DEF", "ft", "SELECT"}), "", "", ""},
    };
    for (const Case& c : cases) {
        // Filled beforehand so that a part missing from the line has to be emptied. For "SELECT a
        // FROM t" the condition must change from "old" to an empty string.
        ORXObsoleteStringImp columns("old"), tables("old"), where("old");
        // Index 2 is the SELECT word, behind the keyword and the feature type. The words after it
        // are joined with single spaces, so "A" "," "B" gives "A , B".
        GeodbWorkspace::splitSelectStatement(c.line, 2, columns, tables, where);
        EXPECT_EQ(columns.str(), c.columns);
        EXPECT_EQ(tables.str(), c.tables);
        EXPECT_EQ(where.str(), c.where);
    }
}

TEST(WorkspaceObject, ProductWordAndDefaultScalesByKind)
{
    orxhost::HostLogFile log;
    // The type name is compared with its letter case: the lower-case mobile name falls back to the
    // word of the file kind.
    struct Case {
        const char* type;
        const char* word;
    } cases[] = {
        {"GEODATABASE_FILE", "Esri Geodatabase"},
        {"ESRI_MOBILE_GEODATABASE", "Esri Mobile Geodatabase"},
        {"esri_mobile_geodatabase", "Esri Geodatabase"},
        {"ESRI_KNOWLEDGE_GRAPH", "Esri Knowledge"},
    };
    for (const Case& c : cases) {
        // No geodatabase is passed, because the product word and the default scales depend on the
        // type alone.
        GeodbFileBasedWorkspace workspace(nullptr, &log, nullptr, HostString(c.type), HostString("GEODB"));
        EXPECT_EQ(workspace.productWord().toUtf8(), c.word) << c.type;
        // NaN is unequal even to itself, so an equality check could not be used here. The MDB
        // workspace below differs by giving 0.0.
        EXPECT_TRUE(std::isnan(workspace.defaultXYScale()));
        EXPECT_TRUE(std::isnan(workspace.defaultZScale()));
        EXPECT_FALSE(workspace.needsFeatureTypeSorting());
        // The spatial domain is refused with 1.
        EXPECT_EQ(workspace.setSpatialDomain(1, 2, 3, 4, 5, 6), 1u);
    }
    GeodbMDBWorkspace personal(nullptr, &log, nullptr, HostString("GEODATABASE_MDB"), HostString("GEODB"));
    EXPECT_EQ(personal.defaultXYScale(), 0.0);
    EXPECT_EQ(personal.defaultZScale(), 0.0);
}

// A file geodatabase of the engine, opened for reading through the factory.
class ReadingWorkspace : public FactoryTest {
protected:
    void SetUp() override
    {
        FactoryTest::SetUp();
        esri = makeGeodatabase(dir.path(), "data.gdb");
    }
    void TearDown() override
    {
        // The test's own workspace pointer is let go before the base class takes down what it set
        // up.
        esri = nullptr;
        FactoryTest::TearDown();
    }

    // The engine's enumeration order is creation order: a table, a point
    // class, a feature dataset with two classes related to each other, a
    // last table.
    void makeSampleDatasets()
    {
        makeTable(esri, u"T1");
        makePointClass(esri, u"P1");
        com::Ptr<IFeatureDataset> fd = makeFeatureDataset(esri, u"FD");
        com::Ptr<IFeatureClass> a = makePointClass(esri, u"A", fd);
        com::Ptr<IFeatureClass> b = makePointClass(esri, u"B", fd);
        makeRelationship(esri, u"AB", a, b);
        makeTable(esri, u"T2");
    }

    // The namespace is needed in the call: inside this method the bare name would find the method
    // itself.
    void makeMosaicDataset(const char16_t* name) { wstest::makeMosaicDataset(esri, name); }

    // Opens the same data.gdb under the given format type name, which is what decides how its
    // contents are treated. A failed open is recorded without stopping the test and may leave the
    // result null.
    GeodbWorkspace* openData(const std::string& type = "GEODATABASE_FILE")
    {
        GeodbWorkspace* workspace = nullptr;
        EXPECT_EQ(openReader(type, dir.file("data.gdb"), &workspace), 0u) << orxhost::test::describe(log);
        return workspace;
    }

    // With allTableNames left at 0 the names come from the mapping lines, or from the whole
    // workspace when they name none. With 1 the workspace is listed.
    uint32_t begin(GeodbWorkspace& workspace, uint32_t allTableNames = 0, uint32_t allSchemas = 0)
    {
        return workspace.beginReading(noParameters, &readerSettings, allTableNames, allSchemas);
    }

    // The test's own access to the geodatabase, apart from the workspace under test: it makes the
    // data and reads it back.
    com::Ptr<IWorkspace> esri;
};

TEST_F(ReadingWorkspace, OpenTakesTheInterfacesOfTheGeodatabase)
{
    GeodbWorkspace* workspace = openData();
    ASSERT_NE(workspace, nullptr);
    EXPECT_NE(workspace->esriWorkspace(), nullptr);
    EXPECT_NE(workspace->featureWorkspace(), nullptr);
    EXPECT_NE(workspace->workspaceEdit(), nullptr);
    EXPECT_NE(workspace->transactions(), nullptr);
    // Having the edit interface does not start an edit session.
    EXPECT_FALSE(workspace->isBeingEdited());
    EXPECT_EQ(workspace->coordinateSystemService(), nullptr);
    EXPECT_EQ(workspace->keyword().str(), "GEODB");
    EXPECT_EQ(workspace->formatTypeName().str(), "GEODATABASE_FILE");
}

TEST_F(ReadingWorkspace, NothingNamedReadsTheWholeWorkspaceInEnumerationOrder)
{
    makeSampleDatasets();
    // The feature dataset FD is not listed itself; its members A, B and AB appear in its place.
    // With spatial data only, the tables and the relationship class AB drop out.
    struct Case {
        uint32_t spatialOnly;
        std::vector<std::string> expected;
    } cases[] = {
        {0, {"T1", "P1", "A", "B", "AB", "T2"}},
        {1, {"P1", "A", "B"}},
    };
    GeodbWorkspace* workspace = openData();
    for (const Case& c : cases) {
        readerSettings.translateSpatialDataOnly = c.spatialOnly;
        // Beginning again on the same workspace has to replace the list. If the names were added
        // to the old ones, the second pass would show 12 names and not 6.
        ASSERT_EQ(begin(*workspace), 0u) << orxhost::test::describe(log);
        EXPECT_EQ(entries(workspace->readList()), c.expected);
        // The listing again for the whole names list.
        ASSERT_EQ(begin(*workspace, 1), 0u);
        EXPECT_EQ(entries(workspace->readList()), c.expected);
    }
}

TEST_F(ReadingWorkspace, RasterFormatsListNoVectorDatasets)
{
    makeSampleDatasets();
    for (const char* type : {"GEODATABASE_FILE_RASTER_DATASET", "GEODATABASE_FILE_RASTER_CATALOG",
                             "GEODATABASE_FILE_MOSAIC_DATASET"}) {
        GeodbWorkspace* workspace = openData(type);
        ASSERT_NE(workspace, nullptr);
        ASSERT_EQ(begin(*workspace, 1), 0u) << type;
        // The file holds six vector datasets, so an empty list shows that the raster format types
        // leave them out even when everything is asked for.
        EXPECT_EQ(workspace->readList().count(), 0u) << type;
    }
}

TEST_F(ReadingWorkspace, NamedFeatureTypesAreReadAsNamed)
{
    makeSampleDatasets();
    useMapping({"GEODB_IDS P1 nosuch T2"});
    GeodbWorkspace* workspace = openData();
    ASSERT_EQ(begin(*workspace), 0u);
    // "nosuch" is still in the list: beginReading does not check that the names exist, and a
    // missing one is noticed when its turn comes.
    EXPECT_EQ(entries(workspace->readList()), (std::vector<std::string>{"P1", "nosuch", "T2"}));

    // A name that is not there is reported once, and reading goes on.
    HostString name;
    // Takes P1 from the list without opening a dataset, and moves the position that
    // nextReadDataset goes on from. The next dataset is therefore T2, after "nosuch" has been
    // passed over.
    EXPECT_TRUE(workspace->nextSchemaDefinition(name));
    EXPECT_EQ(name.str(), "P1");
    IGeodbDataset* dataset = nullptr;
    EXPECT_EQ(workspace->nextReadDataset(dataset), 0u);
    ASSERT_NE(dataset, nullptr);
    EXPECT_EQ(std::string(dataset->getName().data()), "T2");
    // A dataset handed out by nextReadDataset belongs to the caller.
    delete dataset;
    EXPECT_TRUE(logged(log, kMissingDataset, kORXWarning, {"nosuch"}));
    EXPECT_EQ(log.count(kMissingDataset), 1u);
    // The end of the list is status 0 with a null dataset and not an error, so a reading loop has
    // to test the pointer as well as the status.
    EXPECT_EQ(workspace->nextReadDataset(dataset), 0u);
    EXPECT_EQ(dataset, nullptr);
    EXPECT_EQ(workspace->metadataState(), MetadataState::Done);
    EXPECT_FALSE(workspace->nextSchemaDefinition(name));
    // Asking again after the end gives the same answer and does not repeat the warning.
    EXPECT_EQ(workspace->nextReadDataset(dataset), 0u);
    EXPECT_EQ(dataset, nullptr);
    EXPECT_EQ(log.count(kMissingDataset), 1u);

    // Reading again starts from the beginning.
    ASSERT_EQ(begin(*workspace), 0u);
    EXPECT_EQ(workspace->readIndex(), 0u);
    EXPECT_EQ(workspace->metadataState(), MetadataState::NotStarted);
    EXPECT_TRUE(workspace->nextSchemaDefinition(name));
    EXPECT_EQ(name.str(), "P1");
}

TEST_F(ReadingWorkspace, ProcessFeatureListAppendsOrListsEverything)
{
    makeSampleDatasets();
    GeodbWorkspace* workspace = openData();
    EXPECT_EQ(workspace->processFeatureList(HostStringArray{"T2", "P1"}), 0u);
    // The order is that of the given names, T2 before P1, although P1 comes first in the
    // workspace.
    EXPECT_EQ(entries(workspace->readList()), (std::vector<std::string>{"T2", "P1"}));
    // Empties the list first, because processFeatureList appends: without this the count below
    // would be 2 + 6 = 8.
    workspace->resetReading();
    EXPECT_EQ(workspace->processFeatureList(HostStringArray{}), 0u);
    EXPECT_EQ(workspace->readList().count(), 6u);
}

TEST_F(ReadingWorkspace, ConstraintFeaturesNameTheTypesAndRefuseVersionLists)
{
    makeSampleDatasets();
    GeodbWorkspace* workspace = openData();
    // An empty list of types normally stands for all six datasets. After a refused version-list
    // request it is not expanded, so the fourth case lists 0, while a type that was named, as T1
    // in the third, stays in the list.
    struct Case {
        std::vector<std::string> types;
        const char* searchType;
        uint32_t refused;
        size_t listed;
    } cases[] = {
        {{"T1", "A"}, "orx_all_features", 0, 2},
        {{}, "orx_envelope_intersects", 0, 6},
        {{"T1"}, "orx_get_version_list", 1, 1},
        {{}, "orx_get_historical_version_list", 1, 0},
        // Another letter case is no version-list request.
        {{}, "ORX_GET_VERSION_LIST", 0, 6},
    };
    for (const Case& c : cases) {
        log.clear();
        HostFeature constraint;
        constraint.setListAttribute("orx_feature_type", HostStringArray(c.types));
        constraint.setAttribute("orx_search_type", c.searchType);
        // Works without a beginReading before it. The list is built anew by each call: the second
        // case gives 6 and not 2 + 6.
        EXPECT_EQ(workspace->setSearchConstraints(&readerSettings, constraint), 0u);
        EXPECT_EQ(workspace->readerSettings(), &readerSettings);
        // The flag is 0 or 1, so the same number serves as the expected count of warnings in the
        // next check.
        EXPECT_EQ(workspace->versionListRequested(), c.refused) << c.searchType;
        EXPECT_EQ(log.count(kVersionSearchRefused), c.refused) << c.searchType;
        if (c.refused) {
            EXPECT_TRUE(logged(log, kVersionSearchRefused, kORXWarning,
                               {"orx_search_type", "orx_get_version_list", "File"}));
        }
        EXPECT_EQ(workspace->readList().count(), c.listed) << c.searchType;
    }
}

TEST_F(ReadingWorkspace, LocalKindsHaveNoVersions)
{
    makeGeodatabase(dir.path(), "data.geodatabase", true);
    GeodbWorkspace* file = openData();
    GeodbWorkspace* mobile = nullptr;
    // Both workspaces are open at once, so the kind word in each message must come from the
    // workspace that was asked and not from shared state.
    ASSERT_EQ(openReader("ESRI_MOBILE_GEODATABASE", dir.file("data.geodatabase"), &mobile), 0u);
    for (auto [workspace, kind] : {std::pair{file, "File"}, std::pair{mobile, "Mobile"}}) {
        log.clear();
        HostFeature feature;
        bool end = false;
        // A local kind has no versions, which is a warning and not a failure. The status is 0 and
        // end is set, so a caller's loop stops at once.
        EXPECT_EQ(workspace->readVersionList(feature, end), 0u);
        EXPECT_TRUE(end);
        EXPECT_TRUE(logged(log, kNoVersionList, kORXWarning, {kind}));
        // Set back to false, so that the historical list has to set it by itself.
        end = false;
        EXPECT_EQ(workspace->readHistoricalVersionList(feature, end), 0u);
        EXPECT_TRUE(end);
        EXPECT_TRUE(logged(log, kNoHistoricalVersionList, kORXWarning, {kind}));
        IGeodbDataset* dataset = reinterpret_cast<IGeodbDataset*>(1);
        com::Ptr<IUnknown> companion;
        // Asked for version differences, they fail with their message.
        EXPECT_EQ(workspace->nextDataset(dataset, companion), kNoVersionDifferences);
        EXPECT_EQ(dataset, nullptr);
        EXPECT_TRUE(logged(log, kNoVersionDifferences, kORXError, {kind}));
    }
}

TEST_F(ReadingWorkspace, WhereClausesComeFromTheKeywordsDefinitionLinesFirst)
{
    // GEODB_DEF lines win as a group: in the first case the GEODATABASE_FILE_DEF line for parcels
    // is left out, and in the second it is used because no GEODB_DEF line is there. For a type
    // defined twice the later clause stays, "X = 2".
    struct Case {
        std::vector<std::string_view> lines;
        std::vector<std::pair<std::string, std::string>> clauses;
    } cases[] = {
        {{"GEODB_DEF roads WHERE \"LANES > 2\"", "GEODB_DEF rivers geodb_type geodb_polyline WHERE \"W = 1\"",
          "GEODATABASE_FILE_DEF parcels WHERE \"A = 1\""},
         {{"roads", "LANES > 2"}, {"rivers", "W = 1"}}},
        {{"GEODATABASE_FILE_DEF parcels WHERE \"A = 1\""}, {{"parcels", "A = 1"}}},
        // WHERE as the last word gives no clause.
        {{"GEODB_DEF roads WHERE"}, {}},
        {{"GEODB_DEF roads WHERE \"X = 1\"", "GEODB_DEF roads WHERE \"X = 2\""}, {{"roads", "X = 2"}}},
    };
    for (const Case& c : cases) {
        // A new mapping file for each case keeps the lines of the case before out of this one.
        mapping = orxhost::HostMappingFile(&log);
        std::string text;
        for (std::string_view line : c.lines)
            text += std::string(line) + "\n";
        ASSERT_TRUE(mapping.loadText(text));
        GeodbWorkspace* workspace = openData();
        ASSERT_EQ(begin(*workspace), 0u);
        // Comparing the size as well catches clauses that should not be there. The loop below
        // looks up the expected ones and would miss an extra one.
        EXPECT_EQ(workspace->whereClauses().size(), c.clauses.size());
        for (const auto& [type, clause] : c.clauses) {
            const std::string* found = workspace->whereClauses().lookup(type);
            ASSERT_NE(found, nullptr) << type;
            EXPECT_EQ(*found, clause);
        }
    }
}

TEST_F(ReadingWorkspace, SelectDefinedTypesAreNotReadAsTables)
{
    makeSampleDatasets();
    useMapping({"GEODB_DEF joined SELECT A.CODE , B.CODE FROM A , B WHERE A.CODE = B.CODE",
                "GEODB_DEF T1 geodb_type geodb_table"});
    GeodbWorkspace* workspace = openData();
    ASSERT_EQ(begin(*workspace), 0u) << orxhost::test::describe(log);
    // The list is flat, four entries for one type: its name, the columns, the tables and the
    // condition. Code that walks it has to step by four.
    EXPECT_EQ(entries(workspace->selectDefinitions()),
              (std::vector<std::string>{"joined", "A.CODE , B.CODE", "A , B", "A.CODE = B.CODE"}));
    // A select-defined type has no dataset of its own name to open, so "joined" stays out of the
    // reading list, while the ordinary definition line still names T1.
    EXPECT_EQ(entries(workspace->readList()), std::vector<std::string>{"T1"});
}

TEST_F(ReadingWorkspace, FaultySelectDefinitionsFailTheReading)
{
    // The first two lines lack the columns or the tables. The third is complete, but its type is
    // also named in the GEODB_IDS line, so it would be read both as a selection and as a table.
    struct Case {
        std::vector<std::string_view> lines;
        uint32_t message;
    } cases[] = {
        {{"GEODB_DEF joined SELECT FROM A"}, kSelectWithoutColumnsOrTables},
        {{"GEODB_DEF joined SELECT x FROM"}, kSelectWithoutColumnsOrTables},
        {{"GEODB_DEF joined SELECT x FROM A", "GEODB_IDS joined"}, kSelectTypeAlsoSelected},
    };
    for (const Case& c : cases) {
        log.clear();
        mapping = orxhost::HostMappingFile(&log);
        std::string text;
        for (std::string_view line : c.lines)
            text += std::string(line) + "\n";
        ASSERT_TRUE(mapping.loadText(text));
        GeodbWorkspace* workspace = openData();
        // A faulty definition line ends the whole set-up with 1; it is not passed over with a
        // warning.
        EXPECT_EQ(begin(*workspace), 1u);
        EXPECT_TRUE(logged(log, c.message, kORXError, {"joined"}));
    }
}

TEST_F(ReadingWorkspace, RelationshipClassesBetweenReadDatasetsAreMapped)
{
    makeSampleDatasets();
    // One table serves as both ends of SS, to show what a relationship with itself does to the
    // map.
    com::Ptr<ITable> self = makeTable(esri, u"S");
    makeRelationship(esri, u"SS", self, self);
    // Relationship classes are taken into account once this is 0; the value it starts with leaves
    // them out.
    readerSettings.ignoreRelationshipInfo = 0;
    useMapping({"GEODB_IDS A B AB S SS"});
    GeodbWorkspace* workspace = openData();
    ASSERT_EQ(begin(*workspace), 0u) << orxhost::test::describe(log);
    EXPECT_EQ(entries(workspace->relationshipClassNames()), (std::vector<std::string>{"AB", "SS"}));
    // lookup gives a pointer to the stored value, which is itself a pointer to the array, hence
    // the two dereferences below.
    const auto* a = readerSettings.relationshipMap.lookup("A");
    const auto* b = readerSettings.relationshipMap.lookup("B");
    const auto* s = readerSettings.relationshipMap.lookup("S");
    ASSERT_TRUE(a && b && s);
    EXPECT_EQ(entries(**a), std::vector<std::string>{"AB"});
    EXPECT_EQ(entries(**b), std::vector<std::string>{"AB"});
    // A relationship is entered once for each of its ends. Both ends of SS are S, so its name
    // stands there twice.
    EXPECT_EQ(entries(**s), (std::vector<std::string>{"SS", "SS"}));
    // The settings get the feature workspace when relationships were kept. When all are dropped it
    // stays null.
    EXPECT_NE(readerSettings.featureWorkspace, nullptr);
}

TEST_F(ReadingWorkspace, RelationshipClassesToDatasetsNotReadAreDropped)
{
    makeSampleDatasets();
    readerSettings.ignoreRelationshipInfo = 0;
    useMapping({"GEODB_IDS A AB"});
    GeodbWorkspace* workspace = openData();
    ASSERT_EQ(begin(*workspace), 0u);
    // B is not read, so AB has an end missing. That is a warning naming the relationship and both
    // ends, and beginReading still succeeds.
    EXPECT_TRUE(logged(log, kRelationshipEndNotRead, kORXWarning, {"AB", "A", "B"}));
    EXPECT_EQ(workspace->relationshipClassNames().count(), 0u);
    // The dropped relationship also leaves the reading list, so nothing tries to open it later.
    EXPECT_EQ(entries(workspace->readList()), std::vector<std::string>{"A"});
    EXPECT_EQ(readerSettings.relationshipMap.size(), 0u);
    EXPECT_EQ(readerSettings.featureWorkspace, nullptr);
}

TEST_F(ReadingWorkspace, RelationshipClassesAreIgnoredByDefault)
{
    makeSampleDatasets();
    useMapping({"GEODB_IDS A B AB"});
    GeodbWorkspace* workspace = openData();
    ASSERT_EQ(begin(*workspace), 0u);
    EXPECT_EQ(workspace->relationshipClassNames().count(), 0u);
    // No relationship class is even opened, so ignoring them costs no engine calls.
    EXPECT_EQ(com::journal().count("IFeatureWorkspace::OpenRelationshipClass"), 0u);
}

TEST_F(ReadingWorkspace, OpenFailuresAreToldApartByTheirResult)
{
    makeTable(esri, u"T1");
    // The result code chooses the message, except that an engine text with ORA-00972 wins over the
    // general one: E_ACCESSDENIED gives kDatasetNotOpened with one text and kIdentifierTooLong
    // with the other. The Python message is added to the general failure when pro is 0.
    struct Case {
        HRESULT hr;
        const char16_t* text;
        uint8_t pro;
        std::vector<uint32_t> messages;
    } cases[] = {
        {static_cast<HRESULT>(0x80040351u), u"", 0, {kMissingDataset}},
        {E_FAIL, u"the table is locked", 0, {kDatasetNotOpened, kPythonNeeded}},
        {E_NOINTERFACE, u"the table is locked", 1, {kDatasetNotOpened}},
        {static_cast<HRESULT>(0x80041352u), u"", 0, {kDatasetUnopenableDesktop}},
        {static_cast<HRESULT>(0x80041352u), u"", 1, {kDatasetUnopenablePro}},
        {E_ACCESSDENIED, u"the table is locked", 0, {kDatasetNotOpened, kPythonNeeded}},
        {E_ACCESSDENIED, u"the table is locked", 1, {kDatasetNotOpened}},
        {E_ACCESSDENIED, u"ORA-00972: identifier is too long", 0, {kIdentifierTooLong}},
    };
    GeodbWorkspace* workspace = openData();
    ASSERT_EQ(begin(*workspace), 0u);
    for (const Case& c : cases) {
        log.clear();
        readerSettings.productIsArcGISPro = c.pro;
        // One workspace serves all the cases, so the list and its position are put back before T1
        // is named again.
        workspace->resetReading();
        EXPECT_EQ(workspace->processFeatureList(HostStringArray{"T1"}), 0u);
        // Failing twice: also the one retry after the geoprocessor.
        com::faults().arm("IFeatureWorkspace::OpenTable", c.hr, c.text, 2);
        IGeodbDataset* dataset = nullptr;
        const uint32_t status = workspace->nextReadDataset(dataset);
        // Clears a fault that was not used up, which would otherwise fail an open in the next
        // case.
        com::faults().reset();
        EXPECT_EQ(dataset, nullptr);
        // The general failure and the too long identifier end the reading with 1. A missing
        // dataset, or one the installed product cannot open, is passed over: the status is 0 and
        // the list simply ends.
        const bool error =
            c.messages.front() == kDatasetNotOpened || c.messages.front() == kIdentifierTooLong;
        EXPECT_EQ(status, error ? 1u : 0u) << c.hr;
        for (uint32_t message : c.messages)
            EXPECT_EQ(log.count(message), 1u) << message << " for " << c.hr << orxhost::test::describe(log);
        // The total has to match as well, so that a case cannot log a message it does not list.
        EXPECT_EQ(log.records().size(), c.messages.size()) << orxhost::test::describe(log);
        if (c.messages.front() == kDatasetNotOpened) {
            EXPECT_TRUE(logged(log, kDatasetNotOpened, kORXError,
                               {"table, feature class or relationship class", "T1", std::to_string(c.hr),
                                "the table is locked"}));
        }
        if (c.messages.front() == kDatasetUnopenableDesktop) {
            EXPECT_TRUE(logged(log, kDatasetUnopenableDesktop, kORXWarning,
                               {"T1", "Esri ArcGIS Python 3.6+", "Esri ArcGIS Python 3.7"}));
        }
        if (c.messages.front() == kIdentifierTooLong) {
            EXPECT_TRUE(logged(log, kIdentifierTooLong, kORXError, {"T1"}));
        }
    }
}

TEST_F(ReadingWorkspace, OnlyTheFirstFailingOpenOfAProcessIsTriedAgain)
{
    // The retry must still be unused when this test starts, since the first lookup below depends
    // on it.
    makeTable(esri, u"T1");
    makeTable(esri, u"T2");
    GeodbWorkspace* workspace = openData();
    ASSERT_EQ(begin(*workspace), 0u);
    com::Ptr<IDataset> dataset;
    bool exists = false;
    com::journal().clear();
    // Armed for one call: the first open fails and the second, the retry, succeeds. The journal
    // therefore counts two opens for one lookup.
    com::faults().arm("IFeatureWorkspace::OpenTable", E_FAIL);
    EXPECT_EQ(workspace->findDataset(HostString("T1"), dataset, exists), 0u);
    EXPECT_NE(dataset, nullptr) << "found on the second try";
    EXPECT_TRUE(exists);
    EXPECT_EQ(com::journal().count("IFeatureWorkspace::OpenTable"), 2u);

    // Cleared so that the count below covers the second lookup alone. It stays at 1, which shows
    // that this failing open is not tried again.
    com::journal().clear();
    com::faults().arm("IFeatureWorkspace::OpenTable", fdo::E_TABLE_NOT_FOUND);
    // A dataset that is not found is an answer and not an error: status 0, a null pointer and
    // exists set to false. The pointer from the lookup of T1 has to be cleared.
    EXPECT_EQ(workspace->findDataset(HostString("T2"), dataset, exists), 0u);
    EXPECT_EQ(dataset, nullptr);
    EXPECT_FALSE(exists);
    EXPECT_EQ(com::journal().count("IFeatureWorkspace::OpenTable"), 1u);
}

TEST_F(ReadingWorkspace, MosaicDatasetsAreFoundThroughTheMosaicExtension)
{
    makeMosaicDataset(u"Scenes");
    // The settings carry the format as a number and the workspace as a type name, and the two are
    // set to the same format here.
    readerSettings.formatType = kFormatFileMosaicDataset;
    GeodbWorkspace* workspace = openData("GEODATABASE_FILE_MOSAIC_DATASET");
    ASSERT_NE(workspace, nullptr);
    ASSERT_EQ(begin(*workspace), 0u);
    com::Ptr<IDataset> dataset;
    bool exists = false;
    EXPECT_EQ(workspace->findDataset(HostString("Scenes"), dataset, exists), 0u);
    EXPECT_NE(dataset, nullptr);
    EXPECT_TRUE(exists);

    // A name the extension does not know gives the same answer as a missing table: status 0, null
    // and false.
    EXPECT_EQ(workspace->findDataset(HostString("Elsewhere"), dataset, exists), 0u);
    EXPECT_EQ(dataset, nullptr);
    EXPECT_FALSE(exists);

    // The extension itself failing is different from a missing name. The status is 1 and the
    // message names the engine method with its HRESULT.
    com::faults().arm("IMosaicWorkspaceExtensionHelper::FindExtension", E_FAIL, u"no extension", 1);
    EXPECT_EQ(workspace->findDataset(HostString("Scenes"), dataset, exists), 1u);
    EXPECT_EQ(dataset, nullptr);
    EXPECT_NE(orxhost::test::describe(log).find("IMosaicWorkspaceExtension::FindExtension. HRESULT = " +
                                                std::to_string(E_FAIL)),
              std::string::npos)
        << orxhost::test::describe(log);
}

TEST_F(ReadingWorkspace, MosaicDatasetsReadAsRasterCatalogsThroughTheirCatalog)
{
    makeMosaicDataset(u"Scenes");
    makeMosaicDataset(u"Shared");
    // A referenced mosaic dataset, as another writer stores it.
    sqlite3* db = nullptr;
    // Writes to the geodatabase's SQLite file directly, past the engine.
    ASSERT_EQ(sqlite3_open((dir.file("data.gdb") + "/geodatabase.sqlite").c_str(), &db), SQLITE_OK);
    // The SELECT supplies the dataset id of "Shared". It would insert nothing, and still return
    // SQLITE_OK, if the name were not found, so SQLITE_OK alone does not prove that the row was
    // added.
    EXPECT_EQ(sqlite3_exec(db,
                           "INSERT INTO gdb_extensions(dataset, position, name, value_type, value)"
                           " SELECT id, 1000, 'Referenced', 3, 1 FROM gdb_datasets WHERE name = 'Shared'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // The test's workspace pointer is let go before the changed geodatabase is opened for reading.
    esri = nullptr;
    readerSettings.formatType = kFormatFileRasterCatalog;
    GeodbWorkspace* workspace = openData("GEODATABASE_FILE_RASTER_CATALOG");
    ASSERT_NE(workspace, nullptr);
    ASSERT_EQ(begin(*workspace), 0u);
    com::Ptr<IDataset> dataset;
    bool exists = false;
    ASSERT_EQ(workspace->findDataset(HostString("Scenes"), dataset, exists), 0u)
        << orxhost::test::describe(log);
    ASSERT_NE(dataset, nullptr);
    EXPECT_TRUE(exists);
    com::Bstr name;
    ASSERT_EQ(dataset->get_Name(name.out()), S_OK);
    // What comes back is the catalog of the mosaic dataset, so its name is that of the catalog
    // table and not "Scenes".
    EXPECT_EQ(name.str(), u"AMD_Scenes_CAT");

    // A referenced mosaic dataset cannot be read this way. The message number is the result, and
    // the dataset found just before is cleared from the pointer.
    EXPECT_EQ(workspace->findDataset(HostString("Shared"), dataset, exists), kReferencedMosaicDataset);
    EXPECT_EQ(dataset, nullptr);
    EXPECT_TRUE(logged(log, kReferencedMosaicDataset, kORXError, {"Shared"}));

    // Two engine calls lead from the mosaic dataset to its catalog. Failing them in turn shows
    // that both are checked, and that the message names the one that failed.
    for (const char* method : {"IMosaicDataset::get_Referenced", "IMosaicDataset::get_Catalog"}) {
        log.clear();
        com::faults().arm(method, E_FAIL, u"unreadable", 1);
        EXPECT_EQ(workspace->findDataset(HostString("Scenes"), dataset, exists), 1u) << method;
        EXPECT_EQ(dataset, nullptr);
        EXPECT_NE(
            orxhost::test::describe(log).find(std::string(method) + ". HRESULT = " + std::to_string(E_FAIL)),
            std::string::npos)
            << orxhost::test::describe(log);
    }
}

TEST_F(ReadingWorkspace, ListingFailuresAreReported)
{
    makeSampleDatasets();
    GeodbWorkspace* workspace = openData();
    // The fault hits the listing because begin is called with 1, which asks for the names of the
    // whole workspace.
    com::faults().arm("IWorkspace::get_DatasetNames", E_FAIL, u"catalog unreadable");
    EXPECT_EQ(begin(*workspace, 1), 1u);
    EXPECT_TRUE(
        logged(log, kDatasetNamesNotListed, kORXError, {std::to_string(E_FAIL), "catalog unreadable"}));

    // A listing that fails part way fails, not ends.
    log.clear();
    com::faults().arm("IEnumDatasetName::Next", E_FAIL, u"page unreadable");
    // listDatasets returns the message number, while beginReading above turns the same failure
    // into 1.
    EXPECT_EQ(workspace->listDatasets(0), kDatasetNamesNotListed);
    EXPECT_TRUE(logged(log, kDatasetNamesNotListed, kORXError, {std::to_string(E_FAIL), "page unreadable"}));

    log.clear();
    // FD is the one feature dataset of the sample. Its members can only be listed by opening it,
    // so the whole listing fails.
    com::faults().arm("IFeatureWorkspace::OpenFeatureDataset", E_FAIL, u"gone");
    EXPECT_EQ(workspace->listDatasets(0), kFeatureDatasetNotOpened);
    EXPECT_TRUE(logged(log, kFeatureDatasetNotOpened, kORXError, {"FD", std::to_string(E_FAIL), "gone"}));

    // The engine's feature datasets hold no extensions; the listing asks.
    com::faults().arm(com::queryFaultName(IFeatureDatasetExtensionContainer::iid), E_OUTOFMEMORY, {}, 1);
    // A failure of the interface query other than "not supported" is thrown and not taken for a
    // container that is absent. Callers of listDatasets have to expect an exception as well as a
    // status.
    EXPECT_THROW((void)workspace->listDatasets(0), com::ComError);
}

TEST_F(ReadingWorkspace, FoundDatasetsBecomeObjectsOfTheirKind)
{
    makeSampleDatasets();
    readerSettings.ignoreRelationshipInfo = 0;
    // A and B are named although the test does not read them: AB would be dropped if one of its
    // ends were missing from the list.
    useMapping({"GEODB_IDS P1 T1 AB A B", "GEODB_DEF T1 WHERE \"CODE > 2\""});
    GeodbWorkspace* workspace = openData();
    ASSERT_EQ(begin(*workspace), 0u);
    IGeodbDataset* point = nullptr;
    IGeodbDataset* table = nullptr;
    ASSERT_EQ(workspace->nextReadDataset(point), 0u);
    ASSERT_EQ(workspace->nextReadDataset(table), 0u);
    ASSERT_NE(point, nullptr);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(point->getDatasetKind(), static_cast<int32_t>(kKindPoint));
    EXPECT_EQ(table->getDatasetKind(), static_cast<int32_t>(kKindTable));
    // The where clause of the definition line goes with its table.
    auto* rows = dynamic_cast<IGeodbTable*>(table);
    ASSERT_NE(rows, nullptr);
    EXPECT_TRUE(rows->getTableFlag());
    EXPECT_EQ(std::string(rows->getWhereClause().data()), "CODE > 2");
    delete point;
    delete table;
    // Relationship classes are found as such when relationships are read.
    IGeodbDataset* relationship = nullptr;
    // AB is third in the GEODB_IDS line and comes third here, so relationships keep their place
    // among the other datasets.
    EXPECT_EQ(workspace->nextReadDataset(relationship), 0u);
    ASSERT_NE(relationship, nullptr);
    EXPECT_EQ(std::string(relationship->getName().data()), "AB");
    EXPECT_EQ(relationship->getDatasetKind(), static_cast<int32_t>(kKindRelationship));
    EXPECT_EQ(dynamic_cast<IGeodbTable*>(relationship), nullptr);
    delete relationship;
}

TEST_F(ReadingWorkspace, SpatialDataOnlyPassesTablesOver)
{
    makeSampleDatasets();
    readerSettings.translateSpatialDataOnly = 1;
    useMapping({"GEODB_IDS T1 P1"});
    GeodbWorkspace* workspace = openData();
    ASSERT_EQ(begin(*workspace), 0u);
    IGeodbDataset* dataset = nullptr;
    ASSERT_EQ(workspace->nextReadDataset(dataset), 0u);
    ASSERT_NE(dataset, nullptr);
    // T1 was named first but is passed over within the same call, with a warning. The caller gets
    // P1 and does not see a null dataset that would look like the end of the list.
    EXPECT_EQ(std::string(dataset->getName().data()), "P1");
    delete dataset;
    EXPECT_TRUE(logged(log, kDatasetKindNotRead, kORXWarning, {"Esri Geodatabase", "T1"}));
}

// Adds a table "roads" with one row whose CODE starts at 1. The statements under test change that
// number, so the value read back tells which of them ran and how often.
class SqlStatements : public ReadingWorkspace {
protected:
    void SetUp() override
    {
        ReadingWorkspace::SetUp();
        makeTable(esri, u"roads");
        ASSERT_EQ(esri->ExecuteSQL(com::Bstr(u"INSERT INTO roads (OBJECTID, CODE) VALUES (1, 1)").get()),
                  S_OK);
    }
    // Reads the row again through the test's own geodatabase pointer, so it sees what was stored.
    // The field at index 1 is CODE, behind OBJECTID at 0, and its value is taken from the variant
    // as a long.
    LONG code()
    {
        com::Ptr<ITable> table;
        com::Ptr<IFeatureWorkspace>(esri)->OpenTable(com::Bstr(u"roads").get(), &table);
        com::Ptr<IRow> row;
        table->GetRow(1, &row);
        com::Variant value;
        row->get_Value(1, value.out());
        return value.lVal;
    }
};

TEST_F(SqlStatements, ADashToleratesAFailingStatement)
{
    // One script with two statements: the leading words set ";" as the delimiter, and the text
    // after them is split there. The dash belongs to the first statement alone and marks it as
    // allowed to fail.
    readerSettings.beginSqlStatements.append(
        "ORX_SQL_DELIMITER ; -DELETE FROM nosuch; UPDATE roads SET CODE = 7");
    GeodbWorkspace* workspace = openData();
    ASSERT_EQ(begin(*workspace), 0u) << orxhost::test::describe(log);
    // The logged statement is without its dash, in the form that goes to the engine, and it is
    // logged although it fails.
    EXPECT_TRUE(logged(log, kSqlStatementRun, kORXInform, {"Begin", "DELETE FROM nosuch"}));
    EXPECT_TRUE(logged(log, kSqlStatementRun, kORXInform, {"Begin", "UPDATE roads SET CODE = 7"}));
    EXPECT_EQ(log.count(kSqlStatementFailed), 1u);
    // The dash also lowers the severity: the same message is a warning here and an error without
    // it.
    EXPECT_TRUE(loggedNumber(log, kSqlStatementFailed, kORXWarning));
    EXPECT_FALSE(log.messages(kSqlStatementFailed).front()->params.front().empty())
        << "the engine's error text";
    EXPECT_EQ(code(), 7);
}

TEST_F(SqlStatements, AFailingStatementStopsTheRest)
{
    // The same script without the dash, so the failing DELETE now ends the run.
    readerSettings.beginSqlStatements.append(
        "ORX_SQL_DELIMITER ; DELETE FROM nosuch; UPDATE roads SET CODE = 7");
    readerSettings.beginSqlStatements.append("UPDATE roads SET CODE = 8");
    GeodbWorkspace* workspace = openData();
    com::journal().clear();
    EXPECT_EQ(begin(*workspace), 1u);
    EXPECT_TRUE(loggedNumber(log, kSqlStatementFailed, kORXError));
    // Three statements were given in two scripts and one reached the engine. The failure stops the
    // rest of its own script and the script after it, so CODE stays 1.
    EXPECT_EQ(com::journal().count("IWorkspace::ExecuteSQL"), 1u);
    EXPECT_EQ(code(), 1);
}

TEST_F(SqlStatements, EndStatementsRunOnceAtAClose)
{
    // An increment makes a second run visible: one run takes CODE from 1 to 2, and two would take
    // it to 3.
    readerSettings.endSqlStatements.append("UPDATE roads SET CODE = CODE + 1");
    GeodbWorkspace* workspace = openData();
    ASSERT_EQ(begin(*workspace), 0u);
    EXPECT_EQ(workspace->close(0), 0u);
    EXPECT_TRUE(logged(log, kSqlStatementRun, kORXInform, {"End", "UPDATE roads SET CODE = CODE + 1"}));
    // Closing a closed workspace is allowed and gives the result of the first close again.
    EXPECT_EQ(workspace->close(0), 0u);
    EXPECT_EQ(workspace->isClosed(), 1u);
    EXPECT_EQ(code(), 2);
}

TEST_F(SqlStatements, AnAbortedCloseRunsNoEndStatements)
{
    readerSettings.endSqlStatements.append("UPDATE roads SET CODE = CODE + 1");
    GeodbWorkspace* workspace = openData();
    ASSERT_EQ(begin(*workspace), 0u);
    // The argument 1 marks the close as aborted.
    EXPECT_EQ(workspace->close(1), 0u);
    // An ordinary close afterwards does not make up for the statements that were left out, because
    // the workspace is already closed.
    EXPECT_EQ(workspace->close(0), 0u);
    EXPECT_EQ(code(), 1);
    EXPECT_EQ(log.count(kSqlStatementRun), 0u);
}

TEST_F(SqlStatements, AFailedCloseIsNotReportedAsSuccessLater)
{
    readerSettings.endSqlStatements.append("UPDATE nosuch SET a = 1");
    GeodbWorkspace* workspace = openData();
    ASSERT_EQ(begin(*workspace), 0u);
    EXPECT_EQ(workspace->close(0), 1u);
    // Cleared after the failing close, so that the count below covers the second close alone.
    com::journal().clear();
    // The kept result is returned, so a caller that closes again still learns that the End
    // statements failed.
    EXPECT_EQ(workspace->close(0), 1u);
    EXPECT_EQ(com::journal().count("IWorkspace::ExecuteSQL"), 0u) << "nothing runs twice";
}

TEST_F(SqlStatements, NoScriptsRunNothing)
{
    GeodbWorkspace* workspace = openData();
    // Cleared after opening, so that the count covers the call below.
    com::journal().clear();
    // Called directly, without a beginReading before it. The word "Begin" is the one that the
    // messages show for a statement that ran, and an empty array of scripts is a success.
    EXPECT_EQ(workspace->runSqlStatements(wyn::ex::UString("Begin"), HostStringArray{}), 0u);
    EXPECT_EQ(com::journal().count("IWorkspace::ExecuteSQL"), 0u);
    EXPECT_EQ(log.count(kSqlStatementRun), 0u);
}

}  // namespace
