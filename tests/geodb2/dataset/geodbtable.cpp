// The table object for reading: binding, reading set-up, schema, metadata,
// the small accessors and the name queries.
#include "dataset/geodbtable.h"

#include "dataset/geodbquery.h"
#include "dataset/igeodbcursor.h"

#include "datasettesting.h"

#include "core/writersettings.h"

#include "arcobjects/version.h"
#include "com/object.h"

#include "orx/iorxgeometryall.h"

#include <cmath>

using namespace dstest;

namespace {

// A dataset object that is neither a table nor a class.
class BareDataset : public com::Object<BareDataset, IDataset> {
public:
    // The name comes back as the parameter of the message in OpeningWhatIsNoTable. By the COM
    // convention the caller owns the string and frees it.
    HRESULT get_Name(BSTR* name) override
    {
        *name = SysAllocString(u"Loose");
        return S_OK;
    }
    // From here on the methods answer E_NOTIMPL, so the name is the one fact a caller can get from
    // this dataset.
    HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
    HRESULT get_BrowseName(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_BrowseName(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Type(esriDatasetType*) override { return E_NOTIMPL; }
    HRESULT get_Category(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Subsets(IEnumDataset**) override { return E_NOTIMPL; }
    HRESULT get_Workspace(IWorkspace**) override { return E_NOTIMPL; }
    HRESULT get_PropertySet(IPropertySet**) override { return E_NOTIMPL; }
    HRESULT CanDelete(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT CanRename(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }
};

// The fixture stores one table, Parcels, in a temporary geodatabase. The tests bind fresh
// GeodbTable objects to it, so what one object has cached cannot reach the next.
class Table : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // The format decides part of the results: a file table reports its row count in the
        // metadata, an enterprise table does not.
        settings.formatType = kFormatFile;
        workspace = makeGeodatabase(dir.path());
        // Code alone is given an alias, "Parcel code", which the name resolution test relies on.
        esriTable = makeTable(
            workspace, u"Parcels",
            {{u"Code", esriFieldTypeInteger, 0, u"Parcel code"}, {u"Kind", esriFieldTypeSmallInteger}});
    }

    // The object is named Parcels but not yet bound to a dataset. A test must call open or
    // initializeForReading before it asks for fields or rows.
    std::unique_ptr<GeodbTable> reading(const char* where = "")
    {
        return std::make_unique<GeodbTable>(orxhost::HostString("Parcels"), &log, orxhost::HostString(where),
                                            &settings);
    }

    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    com::Ptr<ITable> esriTable;
};

// Takes the length from the string itself, so the result does not depend on a terminating zero.
std::string text(const IORXString& s)
{
    return std::string(s.data(), s.length());
}

TEST_F(Table, AccessorsOfAReadingTable)
{
    auto plain = reading();
    // Nothing has been opened yet, so these answers rest on the constructor's arguments and on
    // defaults; none of the calls may need a dataset.
    EXPECT_FALSE(plain->isOpen());
    EXPECT_FALSE(plain->getTableFlag());
    EXPECT_FALSE(plain->hasSubFieldList());
    EXPECT_FALSE(plain->isFeatureClass());
    EXPECT_EQ(plain->getDatasetKind(), 10);
    EXPECT_EQ(text(plain->getName()), "Parcels");
    EXPECT_EQ(text(plain->getCoordSysName()), "");
    EXPECT_EQ(text(plain->getAuxiliaryText()), "");
    EXPECT_EQ(text(plain->getShapeFieldName()), "");

    auto filtered = reading("Code > 3");
    // The where clause is what differs from the plain table above, and it turns this flag to true.
    EXPECT_TRUE(filtered->getTableFlag());
    EXPECT_EQ(text(filtered->getWhereClause()), "Code > 3");

    GeodbWriterSettings writer(&log);
    GeodbTable writing(&log, orxhost::HostString("Parcels"), nullptr, nullptr, &writer);
    EXPECT_FALSE(writing.getTableFlag());
    // Even with a null definition the description holds a subtype code map, so a writing table can
    // be asked for it before anything is defined.
    EXPECT_NE(writing.tableDescription().subtypeCodes, nullptr);
}

TEST_F(Table, FormatDisplayNameFollowsTheFormat)
{
    struct Case {
        GeodbFormatType type;
        const char* name;
    } cases[] = {{kFormatFile, "Esri Geodatabase"},
                 {kFormatKnowledgeGraph, "Esri Knowledge"},
                 {kFormatMobileGeodatabase, "Esri Mobile Geodatabase"}};
    for (const Case& c : cases) {
        // Set before reading() builds the table, so the new object meets the format of this case.
        settings.formatType = c.type;
        EXPECT_EQ(reading()->formatDisplayName(), wyn::ex::UString(c.name));
    }
    // Null settings are allowed here, and the name is then that of the file format.
    GeodbTable unset(orxhost::HostString("T"), &log, orxhost::HostString(""), nullptr);
    EXPECT_EQ(unset.formatDisplayName(), wyn::ex::UString("Esri Geodatabase"));
}

TEST_F(Table, OpeningWhatIsNoTable)
{
    auto table = reading();
    com::Ptr<IDataset> loose(new BareDataset);
    // The status is the number of the logged message, not a plain 1.
    EXPECT_EQ(table->open(loose), 901650u);
    EXPECT_TRUE(orxhost::test::logged(log, 901650, kORXError, {"Loose"}));
    // isOpen turns true although open reported an error, while table() stays empty. Code that
    // needs a table has to test table() and not rely on isOpen.
    EXPECT_TRUE(table->isOpen());
    EXPECT_FALSE(table->table());

    // A null dataset has a number of its own, and its message carries no parameter because there
    // is no name to give.
    EXPECT_EQ(reading()->open(nullptr), 901966u);
    EXPECT_TRUE(orxhost::test::logged(log, 901966, kORXError, {}));
}

TEST_F(Table, ReadingSetUpFindsSubtypes)
{
    com::Ptr<ISubtypes> subtypes(esriTable);
    // The subtype field and its entry are stored before the reader is bound, so that the reading
    // set-up finds them.
    ASSERT_EQ(subtypes->put_SubtypeFieldName(bstr(u"Kind").get()), S_OK);
    ASSERT_EQ(subtypes->AddSubtype(1, bstr(u"Private").get()), S_OK);
    auto table = reading();
    ASSERT_EQ(table->initializeForReading(datasetOf(esriTable)), 0u);
    // hasSubtypes gives a number, 1 or 0, and not a bool.
    EXPECT_EQ(table->hasSubtypes(), 1u);
    EXPECT_EQ(table->subtypeFieldName(), "Kind");
    EXPECT_FALSE(table->getDatasetFlag());

    com::Ptr<ITable> plain = makeTable(workspace, u"Plain", {});
    GeodbTable other(orxhost::HostString("Plain"), &log, orxhost::HostString(""), &settings);
    ASSERT_EQ(other.initializeForReading(datasetOf(plain)), 0u);
    EXPECT_EQ(other.hasSubtypes(), 0u);
    EXPECT_EQ(other.subtypeFieldName(), "");
}

// The engine's local tables offer neither versioning nor archiving: the
// table asks for both, and only a failed query other than "no such
// interface" stops the reading set-up.
TEST_F(Table, VersioningAndArchivingAreAskedOfTheTable)
{
    // Even with this set, a table that offers no archiving is read as an ordinary one: the set-up
    // succeeds and the dataset flag stays false.
    settings.archiveWhereGiven = 1;
    auto table = reading();
    ASSERT_EQ(table->initializeForReading(datasetOf(esriTable)), 0u);
    EXPECT_FALSE(table->getDatasetFlag());
    EXPECT_EQ(table->table(), esriTable);

    // The two queries fail one at a time, so each pass shows that this query alone is enough to
    // stop the set-up.
    for (REFIID iid : {IVersionedObject::iid, IArchivableClass::iid}) {
        com::faults().arm(com::queryFaultName(iid), E_OUTOFMEMORY, {}, 1);
        try {
            (void)reading()->initializeForReading(datasetOf(esriTable));
            // Reached only when nothing was thrown. The macro records a failure and lets the loop
            // go on to the next interface.
            ADD_FAILURE() << "the failed query was not raised";
        } catch (const com::ComError& e) {
            EXPECT_EQ(e.Error(), E_OUTOFMEMORY);
        }
    }
}

TEST_F(Table, SchemaDeclaresTheFields)
{
    auto table = reading();
    ASSERT_EQ(table->initializeForReading(datasetOf(esriTable)), 0u);
    orxhost::HostFeature schema;
    // Starts as false, so the true expected below can only have been set by getSchema.
    bool ready = false;
    ASSERT_EQ(table->getSchema(schema, ready), 0u);
    EXPECT_TRUE(ready);
    EXPECT_STREQ(schema.getFeatureType(), "Parcels");
    EXPECT_EQ(attribute(schema, "orx_geometry{0}"), "geodb_table");
    // In a schema feature an attribute's value is the type of the field, not data: an
    // esriFieldTypeInteger reads "integer" and an esriFieldTypeSmallInteger "smallint".
    EXPECT_EQ(attribute(schema, "Code"), "integer");
    EXPECT_EQ(attribute(schema, "Kind"), "smallint");
}

TEST_F(Table, MetadataOfAFileTable)
{
    // Two rows, so that the row count expected below is "2".
    insertRow(esriTable, {{u"Code", com::Variant(int32_t{1})}});
    insertRow(esriTable, {{u"Code", com::Variant(int32_t{2})}});
    auto table = reading();
    ASSERT_EQ(table->initializeForReading(datasetOf(esriTable)), 0u);
    orxhost::HostFeature schema;
    bool ready = false;
    ASSERT_EQ(table->getMetadataSchema(schema, ready), 0u);
    EXPECT_EQ(attribute(schema, "orx_geometry{0}"), "geodb_metadata");
    // The schema gives the type of the entry, "integer"; the metadata feature further down gives
    // its value, "2".
    EXPECT_EQ(attribute(schema, "orx_num_entries"), "integer");

    orxhost::HostFeature metadata;
    // Reset because getMetadataSchema was handed the same variable; a true left over from it would
    // hide that getMetadata did not set it.
    ready = false;
    ASSERT_EQ(table->getMetadata(metadata, ready), 0u);
    EXPECT_TRUE(ready);
    EXPECT_EQ(attribute(metadata, "geodb_type"), "geodb_metadata");
    EXPECT_EQ(attribute(metadata, "orx_feature_identifier"), "OBJECTID");
    EXPECT_EQ(attribute(metadata, "orx_num_entries"), "2");
    EXPECT_EQ(attribute(metadata, "orx_contains_spatial_column"), "no");
    // The table belongs to no feature dataset, so the attribute is left out instead of being
    // written empty.
    EXPECT_EQ(attribute(metadata, "geodb_feature_dataset"), "<absent>");
    const IORXGeometry* area = metadata.getGeometryConst();
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->isKind(kORXArea));
    // A table has no extent: the area has no coordinates.
    EXPECT_EQ(metadata.numCoords(), 0u);
}

TEST_F(Table, EnterpriseTablesCarryNoRowCount)
{
    // Still the same local table: changing the format in the settings is enough to drop the row
    // count.
    settings.formatType = kFormatSde;
    auto table = reading();
    ASSERT_EQ(table->initializeForReading(datasetOf(esriTable)), 0u);
    orxhost::HostFeature metadata;
    bool ready = false;
    ASSERT_EQ(table->getMetadata(metadata, ready), 0u);
    EXPECT_EQ(attribute(metadata, "orx_num_entries"), "<absent>");
}

TEST_F(Table, FailedRowCountFailsTheMetadata)
{
    auto table = reading();
    ASSERT_EQ(table->initializeForReading(datasetOf(esriTable)), 0u);
    // Armed after the set-up, so the failure meets the row count that getMetadata asks for.
    com::faults().arm("ITable::RowCount", E_FAIL, u"count refused");
    orxhost::HostFeature metadata;
    bool ready = false;
    EXPECT_EQ(table->getMetadata(metadata, ready), 1u);
    // The second parameter is the HRESULT as a signed decimal: E_FAIL is 0x80004005, which reads
    // -2147467259. The third is the error text of the engine.
    EXPECT_TRUE(orxhost::test::logged(log, 901772, kORXError, {"Parcels", "-2147467259", "count refused"}));
}

TEST_F(Table, NamesAreResolvedByNameOrAlias)
{
    auto table = reading();
    ASSERT_EQ(table->initializeForReading(datasetOf(esriTable)), 0u);
    std::vector<std::string> names{"Code", "Parcel code", "Nothing"};
    // The list is rewritten in place. Three names go in and one comes out: "Parcel code" is the
    // alias of Code, which must not appear twice, and "Nothing" fits no field and is dropped
    // without an error.
    ASSERT_EQ(table->resolveFieldNames(names), 0u);
    EXPECT_EQ(names, (std::vector<std::string>{"Code"}));

    settings.aliasMode = kAliasSchema;
    names = {"Code", "Parcel code", "Nothing"};
    ASSERT_EQ(table->resolveFieldNames(names), 0u);
    EXPECT_EQ(names, (std::vector<std::string>{"Code"}));

    com::faults().arm("IFields::FindFieldByAliasName", E_FAIL);
    // The list holds just the alias, so the lookup by alias is reached and fails. The caller then
    // gets status 1 and its list unchanged.
    names = {"Parcel code"};
    EXPECT_EQ(table->resolveFieldNames(names), 1u);
    EXPECT_EQ(names, (std::vector<std::string>{"Parcel code"}));
    bool located = false;
    // The text is compared as a prefix, with find giving 0, because the message continues after
    // "File: " with a part the test leaves open.
    for (const orxhost::LogRecord& r : log.records())
        located = located || r.text.find("Error occurred using IFieldsPtr::FindFieldByAliasName. HRESULT = "
                                         "-2147467259.   File: ") == 0;
    EXPECT_TRUE(located) << orxhost::test::describe(log);
}

TEST_F(Table, ObjectIdFieldAndConfigurationKeyword)
{
    auto table = reading();
    ASSERT_EQ(table->initializeForReading(datasetOf(esriTable)), 0u);
    EXPECT_EQ(table->getOIDFieldName().str(), "OBJECTID");
    EXPECT_EQ(table->getConfigurationKeyword().str(), "DEFAULTS");
    // For a reading table the default keyword is no cause for a message.
    EXPECT_TRUE(log.records().empty());

    // The dictionary holds no keyword yet, so the writing table falls back to DEFAULTS and logs
    // 901979 on each of the two calls below.
    ParameterDictionary parameters(orxHashString, 16, orxEqualString);
    GeodbWriterSettings writer(&log);
    GeodbTable writing(&log, orxhost::HostString("Parcels"), &parameters, nullptr, &writer);
    EXPECT_EQ(writing.getConfigurationKeyword().str(), "DEFAULTS");
    EXPECT_EQ(writing.getConfigurationKeyword().str(), "DEFAULTS");
    EXPECT_EQ(log.messages(901979).size(), 2u);
    // The entry is added after the table was built and is still found, so the keyword is looked up
    // in the caller's dictionary at the call. The dictionary must therefore live as long as the
    // table that uses it.
    parameters.insert("GEODB_CONFIG_KEYWORD", "SMALL");
    EXPECT_EQ(writing.getConfigurationKeyword().str(), "SMALL");
}

TEST_F(Table, RefusedSearchIsAnErrorWithoutACursor)
{
    auto table = reading();
    ASSERT_EQ(table->initializeForReading(datasetOf(esriTable)), 0u);
    settings.currentTableName = table->getName();
    GeodbQuery query(&log, &settings);
    EXPECT_EQ(query.setTable(*table), 0u);
    com::faults().arm("ITable::Search", E_FAIL, u"search refused");
    // A non-null value that points to nothing. It must not be dereferenced; it is there to show
    // that a refused search sets the caller's pointer to null instead of leaving it as it was.
    IGeodbCursor* cursor = reinterpret_cast<IGeodbCursor*>(1);
    EXPECT_EQ(table->createSearchCursor(query, VARIANT_FALSE, cursor), 901722u);
    EXPECT_EQ(cursor, nullptr);
    EXPECT_TRUE(orxhost::test::logged(log, 901722, kORXError, {"Parcels", "-2147467259", "search refused"}));
}

TEST_F(Table, NoDifferencesWithoutVersions)
{
    auto table = reading();
    ASSERT_EQ(table->initializeForReading(datasetOf(esriTable)), 0u);
    IGeodbCursor* cursor = nullptr;
    // The status is a plain 1, while the number 402435 appears in the log alone. The refused
    // search above, by contrast, returns its message number.
    EXPECT_EQ(table->createDifferenceCursor(cursor, esriTable), 1u);
    EXPECT_EQ(cursor, nullptr);
    EXPECT_TRUE(orxhost::test::logged(log, 402435, kORXError, {"Parcels"}));
    // This test does not set the name itself; it is in place after the table's own calls.
    EXPECT_EQ(settings.currentTableName.str(), "Parcels");
}

}  // namespace
