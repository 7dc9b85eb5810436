// Tables the writer creates or opens for writing: the field list against the
// engine's catalog, subtypes, update keys and their failures.
#include "dataset/geodbtable.h"

#include "dataset/geodbcodedvaluedomain.h"

#include "datasettesting.h"

#include "core/writersettings.h"

using namespace dstest;

namespace {

// One column as the writer is told of it: its name and its type as text, such as "char(40)" or
// "subtype(A:B)".
struct Attribute {
    const char* name;
    const char* type;
};

// An entry is a string array with the name first and the type second. The entries keep their order
// and repeated names stay, which the tests of field order and of repeated names need.
std::shared_ptr<GeodbAttributeDefinitions> definitionOf(std::initializer_list<Attribute> attributes)
{
    auto definition = std::make_shared<GeodbAttributeDefinitions>();
    for (const Attribute& a : attributes) {
        auto entry = std::make_shared<ORXObsoleteStringArrayImp>();
        entry->append(a.name);
        entry->append(a.type);
        definition->push_back(entry);
    }
    return definition;
}

// What the catalog says about one field, gathered in one value so that a whole table can be
// compared in a single step.
struct FieldFacts {
    std::string name;
    std::string alias;
    esriFieldType type;
    LONG length;
    LONG precision;
    LONG scale;
    std::string domain;
    // The defaulted comparison covers every member, so a member added later is compared without
    // further code. The printing operator below has to be extended by hand.
    friend bool operator==(const FieldFacts&, const FieldFacts&) = default;
};

// GoogleTest uses this operator to print fields that differ. It stands in the same namespace as
// FieldFacts, because that is where the lookup by argument finds it.
std::ostream& operator<<(std::ostream& out, const FieldFacts& f)
{
    return out << f.name << "/" << f.alias << " type " << f.type << " length " << f.length << " precision "
               << f.precision << " scale " << f.scale << " domain " << f.domain;
}

// Each UTF-16 unit is narrowed to one char, which is right for the ASCII names used here.
std::string text(const com::Bstr& b)
{
    return std::string(b.view().begin(), b.view().end());
}

// Reads the fields back from the engine in catalog order and not from the table object, so the
// tests compare what was stored.
std::vector<FieldFacts> catalogFields(ITable* table)
{
    std::vector<FieldFacts> out;
    com::Ptr<IFields> fields;
    table->get_Fields(&fields);
    LONG count = 0;
    fields->get_FieldCount(&count);
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IField> field;
        fields->get_Field(i, &field);
        // Value-initialised, so a number that a getter does not fill in reads as 0.
        FieldFacts f{};
        com::Bstr name, alias;
        field->get_Name(name.out());
        field->get_AliasName(alias.out());
        f.name = text(name);
        f.alias = text(alias);
        field->get_Type(&f.type);
        field->get_Length(&f.length);
        field->get_Precision(&f.precision);
        field->get_Scale(&f.scale);
        com::Ptr<IDomain> domain;
        // Both tests are needed: the call may succeed and still give no domain. The domain name
        // then stays empty.
        if (field->get_Domain(&domain) == S_OK && domain) {
            com::Bstr domainName;
            domain->get_Name(domainName.out());
            f.domain = text(domainName);
        }
        out.push_back(f);
    }
    return out;
}

// New tables go through defineForWriting and then create; tables that exist already are bound with
// initializeForWriting. The schema feature and the parameters belong to the fixture, so a test
// fills them before it defines its table.
class WritingTable : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        writer.formatType = kFormatFile;
        workspace = makeGeodatabase(dir.path());
    }

    // The parameters are passed as a plain pointer and stay with the caller, so they have to
    // outlive the returned table. The definition is shared and may be null.
    std::unique_ptr<GeodbTable> writing(const char* name,
                                        std::shared_ptr<GeodbAttributeDefinitions> definition,
                                        ParameterDictionary* parameters = nullptr)
    {
        return std::make_unique<GeodbTable>(&log, orxhost::HostString(name), parameters,
                                            std::move(definition), &writer);
    }

    // Defines and creates the table; the status of the first step that fails.
    uint32_t createTable(GeodbTable& table)
    {
        if (uint32_t status = table.defineForWriting(schema, com::Ptr<IUnknown>(workspace)))
            return status;
        return table.create();
    }

    com::Ptr<ITable> openTable(const std::u16string& name)
    {
        com::Ptr<ITable> table;
        // An EXPECT, because GoogleTest allows ASSERT only in functions that return void. After a
        // failure the caller gets whatever the call left in the pointer.
        EXPECT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->OpenTable(bstr(name).get(), &table), S_OK);
        return table;
    }

    void addDomain(const char16_t* definition)
    {
        auto domain = std::make_shared<GeodbCodedValueDomain>(&log, wyn::ex::UString(definition));
        // Parsing comes first, as it is what reads the text that the later steps depend on: adding
        // the domain to the geodatabase and filing it under its name. A failed ASSERT leaves this
        // helper, not the test that called it.
        ASSERT_EQ(domain->parseDefinition(com::Ptr<IWorkspaceDomains>(workspace)), 0u);
        ASSERT_EQ(domain->addToWorkspace(), 0u);
        // The writer finds a domain in this map by its name, as the column type
        // "coded_domain(Roads)" asks for.
        writer.domains[domain->getName()] = domain;
        writer.domainsLoaded = true;
    }

    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    // The log belongs to the base class, so it already exists when this member takes its address.
    GeodbWriterSettings writer{&log};
    orxhost::HostFeature schema;
    ParameterDictionary parameters{orxHashString, 16, orxEqualString};
};

TEST_F(WritingTable, CreatedTableHoldsTheDefinedFields)
{
    // The parts are the name, the value type and then pairs of code and value. The Road column
    // names just the domain and takes its type from here: text of length 20.
    addDomain(u"coded_domain(Roads:char(20):A:Avenue:S:Street)");
    // Replaces the default name Object_ID, which the table without a definition gets below. The
    // alias "Object ID" is the same for both.
    parameters.set("GEODB_OBJECT_ID_NAME", "OID");
    // A field's alias is taken from the schema attribute formed from its name and "_alias". A
    // field without one gets its own name as alias, as Code does.
    schema.setAttribute("Name_alias", "Full name");
    schema.setAttribute("geodb_feature_class_alias", "Land parcels");
    // The numbers in brackets go to different properties: char(40) gives length 40, integer(6)
    // gives precision 6, and double(12,3) gives precision 12 and scale 3. The subtype column is
    // stored as an integer.
    auto table = writing("Parcels",
                         definitionOf({{"Name", "char(40)"},
                                       {"Code", "integer(6)"},
                                       {"Ratio", "double(12,3)"},
                                       {"Kind", "subtype_codes(10:Primary:20:Secondary)"},
                                       {"Road", "coded_domain(Roads)"},
                                       {"Lane", "coded_domain(Undefined:smallint)"},
                                       {"Seen", "date"}}),
                         &parameters);
    ASSERT_EQ(createTable(*table), 0u) << orxhost::test::describe(log);
    EXPECT_EQ(table->createdFlag(), 1u);
    EXPECT_EQ(table->subtypeFieldName(), "Kind");
    // The definition names no default; 10 is the code it lists first.
    EXPECT_EQ(table->defaultSubtypeCode(), 10);

    // Opened anew through the workspace, so the checks below see the stored table and not what the
    // writer remembers.
    com::Ptr<ITable> stored = openTable(u"Parcels");
    const std::vector<FieldFacts> expected = {
        {"OID", "Object ID", esriFieldTypeOID, 0, 0, 0, ""},
        {"Name", "Full name", esriFieldTypeString, 40, 0, 0, ""},
        {"Code", "Code", esriFieldTypeInteger, 0, 6, 0, ""},
        {"Ratio", "Ratio", esriFieldTypeDouble, 0, 12, 3, ""},
        {"Kind", "Kind", esriFieldTypeInteger, 0, 0, 0, ""},
        {"Road", "Road", esriFieldTypeString, 20, 0, 0, "Roads"},
        // A domain the writer does not know leaves the field's default type.
        {"Lane", "Lane", esriFieldTypeSmallInteger, 0, 0, 0, ""},
        {"Seen", "Seen", esriFieldTypeDate, 0, 0, 0, ""},
    };
    auto fields = catalogFields(stored);
    // The length of a field that is not text is the engine's own choice, so it is set to 0 on this
    // side and drops out of the comparison.
    for (FieldFacts& f : fields)
        if (f.type != esriFieldTypeString)
            f.length = 0;
    EXPECT_EQ(fields, expected);

    com::Ptr<ISubtypes> subtypes(stored);
    com::Bstr subtypeField;
    subtypes->get_SubtypeFieldName(subtypeField.out());
    EXPECT_EQ(text(subtypeField), "Kind");
    LONG defaultCode = 0;
    subtypes->get_DefaultSubtypeCode(&defaultCode);
    EXPECT_EQ(defaultCode, 10);
    // The entries in the order the table keeps them, joined by a comma and
    // two blanks.
    EXPECT_TRUE(orxhost::test::logged(log, 402019, kORXInform,
                                      {"Kind", "Parcels", "10:Primary,  20:Secondary", "10"}) ||
                orxhost::test::logged(log, 402019, kORXInform,
                                      {"Kind", "Parcels", "20:Secondary,  10:Primary", "10"}));
    com::Bstr alias;
    com::Ptr<IObjectClass>(stored)->get_AliasName(alias.out());
    EXPECT_EQ(text(alias), "Land parcels");
    EXPECT_TRUE(orxhost::test::logged(log, 901990, kORXInform, {"Esri Geodatabase", "Parcels"}));
}

TEST_F(WritingTable, TableWithoutDefinitionHasTheObjectIdOnly)
{
    auto table = writing("Bare", nullptr);
    ASSERT_EQ(createTable(*table), 0u);
    const auto fields = catalogFields(openTable(u"Bare"));
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].name, "Object_ID");
    EXPECT_EQ(fields[0].alias, "Object ID");

    // The second attempt uses a new object, so it can learn of the table only from the
    // geodatabase.
    auto again = writing("Bare", nullptr);
    EXPECT_EQ(createTable(*again), 402034u);
    EXPECT_TRUE(orxhost::test::logged(log, 402034, kORXError, {"table", "Bare"}));
    // The message for a failed creation does not appear: a table that already exists is reported
    // as such and not as an engine error.
    EXPECT_EQ(log.count(901848), 0u);
}

TEST_F(WritingTable, RepeatedNamesAreOfferedToTheGeodatabase)
{
    // Names that differ only in case count as repeated. The writer warns and goes on, so the error
    // status comes from the attempt to create the table.
    auto table = writing("Twice", definitionOf({{"Name", "char(10)"}, {"NAME", "char(10)"}}));
    EXPECT_EQ(createTable(*table), 901848u);
    EXPECT_TRUE(orxhost::test::logged(log, 402114, kORXWarning, {"Name", "NAME", "Twice"}));
    // The engine refuses the table as the geodatabase would.
    EXPECT_TRUE(orxhost::test::logged(log, 901848, kORXError, {"table", "Twice"}, false));
}

// "subtype" numbers its names from 0, so Primary becomes 0 and Secondary 1, and a repeated name is
// dropped with a warning. "subtype_codes" takes pairs of code and name: for a repeated code the
// first name stays, so 1:A:1:B stores just A. A name repeated under another code is an error, as
// are a code without a name, a code that is no number, an empty list and a second subtype column.
TEST_F(WritingTable, SubtypeDefinitions)
{
    struct Case {
        std::vector<Attribute> attributes;
        uint32_t status;
        // A message of 0 means that no message is checked, not that the log must be empty.
        uint32_t message;
        int32_t severity;
        std::vector<std::pair<int32_t, std::string>> stored;
    } cases[] = {
        {{{"K", "subtype(Primary:Secondary:Primary)"}},
         0,
         901983,
         kORXWarning,
         {{0, "Primary"}, {1, "Secondary"}}},
        {{{"K", "subtype_codes(1:A:1:B)"}}, 0, 0, 0, {{1, "A"}}},
        {{{"K", "subtype_codes(10:Primary:20)"}}, 1, 901988, kORXError, {}},
        {{{"K", "subtype_codes(x:Primary)"}}, 1, 901984, kORXError, {}},
        {{{"K", "subtype_codes(1:A:2:A)"}}, 1, 901983, kORXError, {}},
        {{{"K", "subtype()"}}, 1, 901982, kORXError, {}},
        {{{"K", "subtype(A)"}, {"L", "subtype(B)"}}, 1, 901981, kORXError, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        log.clear();
        // Sub0, Sub1 and so on: the cases share one geodatabase, where a name used twice would
        // fail as an existing table.
        const std::string name = "Sub" + std::to_string(n++);
        // Built by hand because definitionOf takes an initializer list, which cannot be made from
        // the vector of a case.
        auto definition = std::make_shared<GeodbAttributeDefinitions>();
        for (const Attribute& a : c.attributes) {
            auto entry = std::make_shared<ORXObsoleteStringArrayImp>();
            entry->append(a.name);
            entry->append(a.type);
            definition->push_back(entry);
        }
        auto table = writing(name.c_str(), definition);
        EXPECT_EQ(createTable(*table), c.status) << name << orxhost::test::describe(log);
        if (c.message)
            EXPECT_TRUE(orxhost::test::logged(log, c.message, c.severity, {}, false)) << name;
        // A failed case leaves no table whose subtypes could be read.
        if (c.status)
            continue;
        std::vector<std::pair<int32_t, std::string>> stored;
        com::Ptr<IEnumSubtype> list;
        com::Ptr<ISubtypes>(openTable(u16(name)))->get_Subtypes(&list);
        LONG code = 0;
        com::Bstr subtype;
        while (list->Next(&code, subtype.out()) == S_OK)
            stored.emplace_back(code, text(subtype));
        // Sorted by code, so the comparison does not depend on the order in which the engine lists
        // the subtypes.
        std::sort(stored.begin(), stored.end());
        EXPECT_EQ(stored, c.stored) << name;
    }
}

TEST_F(WritingTable, DefinitionsAreMatchedWithExistingSubtypes)
{
    com::Ptr<ITable> existing = makeTable(workspace, u"Roads", {{u"Class", esriFieldTypeInteger}});
    com::Ptr<ISubtypes> subtypes(existing);
    ASSERT_EQ(subtypes->put_SubtypeFieldName(bstr(u"Class").get()), S_OK);
    ASSERT_EQ(subtypes->AddSubtype(1, bstr(u"Primary").get()), S_OK);
    ASSERT_EQ(subtypes->AddSubtype(2, bstr(u"Secondary").get()), S_OK);
    ASSERT_EQ(subtypes->put_DefaultSubtypeCode(1), S_OK);
    // A definition matches when it names the subtype field and repeats the stored entries in
    // order. "01" does not match the stored 1, so codes are not compared by their numeric value.
    // The form without codes compares the names alone: Primary and Secondary match although they
    // are stored as 1 and 2, not 0 and 1.
    struct Case {
        const char* name;
        const char* type;
        bool matches;
    } cases[] = {
        {"Class", "subtype_codes(1:Primary:2:Secondary)", true},
        {"Class", "subtype_codes(01:Primary:2:Secondary)", false},
        {"Class", "subtype(Primary:Secondary)", true},
        {"Class", "subtype(Secondary:Primary)", false},
        {"Other", "subtype(Primary:Secondary)", false},
    };
    for (const Case& c : cases) {
        log.clear();
        // Message 901985 is given once per writer and table. Without this step the first mismatch
        // would silence the later ones, and their expected count of 1 would fail.
        writer.reportedWarnings.clear();
        auto table = writing("Roads", definitionOf({{c.name, c.type}}));
        // A mismatch is no failure: the status stays 0, and the checks below find the field, the
        // default and the codes of the existing table whatever the definition says.
        ASSERT_EQ(table->initializeForWriting(datasetOf(existing)), 0u) << c.type;
        EXPECT_EQ(log.count(901985), c.matches ? 0u : 1u) << c.type;
        EXPECT_EQ(table->subtypeFieldName(), "Class");
        EXPECT_EQ(table->defaultSubtypeCode(), 1);
        // lookup gives a pointer, null for an unknown name, so it is checked before it is
        // dereferenced.
        ASSERT_NE(table->subtypeNames()->lookup("Secondary"), nullptr);
        EXPECT_EQ(*table->subtypeNames()->lookup("Secondary"), 2);
    }
    // Once per writer and table.
    auto again = writing("Roads", definitionOf({{"Other", "subtype(A)"}}));
    // Neither the log nor the reported warnings were cleared since the last case, itself a
    // mismatch, so the count of 1 is that case's message and this call adds none.
    ASSERT_EQ(again->initializeForWriting(datasetOf(existing)), 0u);
    EXPECT_EQ(log.count(901985), 1u);
}

TEST_F(WritingTable, UpdateKeysComeFromTheSettings)
{
    com::Ptr<ITable> existing =
        makeTable(workspace, u"Keys", {{u"Name", esriFieldTypeString, 30}, {u"Code", esriFieldTypeInteger}});
    // Update keys matter for updates. The end of the test shows an insert with the same setting
    // passing where the update is refused.
    writer.currentFeatureOperation = kOperationUpdate;
    struct Case {
        // GEODB_UPDATE_KEY_COLUMNS is used when it holds a value. A value of just two quotation
        // marks counts as none, and GEODB_UPDATE_FIELDS is used instead. With neither setting
        // there are no keys and no error.
        std::vector<std::pair<const char*, const char*>> settings;
        uint32_t status;
        // One flat list in which name and type alternate, so two keys give four strings. The empty
        // parts of ",Name,,Code," are skipped.
        std::vector<std::string> keys;
        uint32_t message;
    } cases[] = {
        // A text key carries the type text the host gives a text field of
        // no stated width: only "char" in it matters.
        {{{"GEODB_UPDATE_KEY_COLUMNS", ",Name,,Code,"}}, 0, {"Name", "char(0)", "Code", "integer"}, 0},
        {{{"GEODB_UPDATE_KEY_COLUMNS", "\"\""}, {"GEODB_UPDATE_FIELDS", "Code"}}, 0, {"Code", "integer"}, 0},
        {{{"GEODB_UPDATE_FIELDS", "Name,Missing"}}, 1, {}, 402032},
        {{}, 0, {}, 0},
    };
    for (const Case& c : cases) {
        log.clear();
        // Made anew for each case so that no setting carries over, and declared before the table
        // that holds a pointer to it.
        ParameterDictionary settings(orxHashString, 16, orxEqualString);
        for (const auto& [key, value] : c.settings)
            settings.set(key, value);
        auto table = writing("Keys", nullptr, &settings);
        EXPECT_EQ(table->initializeForWriting(datasetOf(existing)), c.status);
        // The parameters name the missing field, the setting it came from and the table. Where no
        // message is expected, the keys are compared instead.
        if (c.message)
            EXPECT_TRUE(
                orxhost::test::logged(log, c.message, kORXError, {"Missing", "GEODB_UPDATE_FIELDS", "Keys"}));
        else
            EXPECT_EQ(table->tableDescription().updateKeys, c.keys);
    }
    // Keys for a table that does not exist yet cannot select anything.
    ParameterDictionary settings(orxHashString, 16, orxEqualString);
    settings.set("GEODB_UPDATE_KEY_COLUMNS", "Name");
    auto table = writing("Fresh", nullptr, &settings);
    // The update is refused while the table is being defined, before create is called.
    EXPECT_EQ(table->defineForWriting(schema, com::Ptr<IUnknown>(workspace)), 402031u);
    writer.currentFeatureOperation = kOperationInsert;
    // A new object with the same keys: for an insert they select nothing, so a table that does not
    // exist yet is no obstacle.
    auto inserting = writing("Fresh", nullptr, &settings);
    EXPECT_EQ(inserting->defineForWriting(schema, com::Ptr<IUnknown>(workspace)), 0u);
}

TEST_F(WritingTable, CreationFailuresReportTheEngineError)
{
    // The code and the text given here have to reach the log unchanged, as the last two parameters
    // of the message, with E_FAIL written as -2147467259.
    com::faults().arm("IFeatureWorkspace::CreateTable", E_FAIL, u"disk full", 1);
    auto table = writing("Failing", definitionOf({{"Name", "char(10)"}}));
    EXPECT_EQ(createTable(*table), 901848u);
    EXPECT_TRUE(
        orxhost::test::logged(log, 901848, kORXError, {"table", "Failing", "-2147467259", "disk full"}));
    // Without a definition the object ID is the one field to add, so the refusal strikes there.
    // The status is 1 and the message is the one for fields, not the one for a failed creation.
    com::faults().arm("IFieldsEdit::AddField", E_INVALIDARG, u"bad field", 1);
    auto refused = writing("Refused", nullptr);
    EXPECT_EQ(createTable(*refused), 1u);
    EXPECT_TRUE(orxhost::test::logged(log, 901846, kORXError, {"table/feature class", "Refused"}, false));
}

}  // namespace
