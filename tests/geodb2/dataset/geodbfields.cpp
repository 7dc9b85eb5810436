// Field lists: the schema attributes of a table's fields and the values of
// a row as host attributes (every field type, nulls, GUID braces, dates,
// blobs, UTF-16 text, aliases, defined attributes).
#include "dataset/geodbfields.h"

#include "datasettesting.h"

#include "com/oledate.h"
#include "orx/iorxfeature.h"

#include <cstring>

using namespace dstest;

namespace {

// Checks GeodbFields in its reading role, on a table of these fields made afresh for each test. A
// test sets options in settings and then either declares the schema, where setFields comes before
// declareSchemaAttributes, or stores rows and reads them, where attachRow comes before
// readRowValues. Both paths leave their result in a host feature, whose attributes are then
// compared. The second fixture swaps in a table with a coded value domain and a range domain. The
// made table has OBJECTID in front of these nine fields, so positions in it are one higher than
// here.
const std::vector<FieldSpec> kEveryType = {
    {u"Small", esriFieldTypeSmallInteger}, {u"Whole", esriFieldTypeInteger, 0, u"Whole number"},
    {u"Single", esriFieldTypeSingle},      {u"Number", esriFieldTypeDouble},
    {u"Name", esriFieldTypeString, 20},    {u"Day", esriFieldTypeDate},
    {u"Bytes", esriFieldTypeBlob},         {u"Ref", esriFieldTypeGUID},
    {u"GlobalID", esriFieldTypeGlobalID},
};

// The helpers work on whatever table points to, so a derived fixture can swap the table. read()
// still names the feature AllTypes, so tests on another table set the feature type themselves.
class Fields : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        workspace = makeGeodatabase(dir.path());
        table = makeTable(workspace, u"AllTypes", kEveryType);
    }

    // Needs a row in the table: on an empty one NextRow does not return S_OK and the test fails.
    // EXPECT is used because ASSERT cannot leave a function that returns a value.
    com::Ptr<IRow> firstRow()
    {
        com::Ptr<ICursor> cursor;
        // No filter selects all rows. VARIANT_FALSE asks for a cursor that does not recycle its
        // row object, so the row stays valid after the cursor is released on return.
        EXPECT_EQ(table->Search(nullptr, VARIANT_FALSE, &cursor), S_OK);
        com::Ptr<IRow> row;
        EXPECT_EQ(cursor->NextRow(&row), S_OK);
        return row;
    }

    // The first row's values read into a feature of the table's type.
    void read(orxhost::HostFeature& feature, uint32_t expected = 0)
    {
        // The type name is set before the read because the defined attributes and the domain
        // warning are tied to it.
        feature.setFeatureType("AllTypes");
        // A new object for each read: whatever has to last from one row to the next, such as a
        // warning already given, must be kept outside it.
        GeodbFields fields(&log, &settings);
        fields.attachRow(firstRow(), com::Ptr<ISubtypes>(table));
        EXPECT_EQ(fields.readRowValues(feature), expected);
    }

    // Declares attributes from the field list alone, so the table may be empty. The attribute
    // values are then type names such as "smallint".
    void schema(orxhost::HostFeature& feature)
    {
        com::Ptr<IFields> list;
        table->get_Fields(&list);
        GeodbFields fields(&log, &settings);
        fields.setFields(list, com::Ptr<ISubtypes>(table));
        EXPECT_EQ(fields.declareSchemaAttributes(feature), 0u);
    }

    // The length is passed on with the bytes, so zero bytes inside the data do not end it.
    com::Ptr<IUnknown> blob(std::string_view bytes)
    {
        com::Ptr<IMemoryBlobStream> stream = create<IMemoryBlobStream>(CLSID_MemoryBlobStream);
        stream->ImportMemory(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<ULONG>(bytes.size()));
        return com::Ptr<IUnknown>(stream);
    }

    // Declared first and so destroyed last, after the table and the workspace have been released.
    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    com::Ptr<ITable> table;
};

// In a schema feature the value of an attribute is its type; a field that was not declared reads
// as "<absent>".
std::string schemaType(orxhost::HostFeature& feature, const char* name)
{
    return attribute(feature, name);
}

TEST_F(Fields, SchemaTypesFollowTheFieldTypes)
{
    orxhost::HostFeature feature;
    schema(feature);
    // The width of a text field becomes part of its type: Name was made with 20 and gives
    // char(20). OBJECTID is expected too, although the field list does not name it.
    const std::pair<const char*, const char*> expected[] = {
        {"Small", "smallint"},    {"Whole", "integer"},    {"Single", "float"}, {"Number", "double"},
        {"Name", "char(20)"},     {"Day", "date"},         {"Bytes", "blob"},   {"Ref", "guid"},
        {"GlobalID", "globalid"}, {"OBJECTID", "integer"},
    };
    for (auto [name, type] : expected)
        EXPECT_EQ(schemaType(feature, name), type) << name;
}

TEST_F(Fields, SchemaSkipsShapesAndUsesAliasesWhenAsked)
{
    com::Ptr<IFeatureClass> points =
        makeFeatureClass(workspace, u"Points", {}, {{u"Code", esriFieldTypeInteger, 0, u"The code"}});
    com::Ptr<IFields> list;
    points->get_Fields(&list);
    // GeodbFields holds a pointer to settings, and the mode is in place before the attributes are
    // declared. Code then appears under its alias and no longer under its own name.
    settings.aliasMode = kAliasSchema;
    GeodbFields fields(&log, &settings);
    fields.setFields(list, nullptr);
    orxhost::HostFeature feature;
    EXPECT_EQ(fields.declareSchemaAttributes(feature), 0u);
    EXPECT_EQ(schemaType(feature, "Shape"), "<absent>");
    EXPECT_EQ(schemaType(feature, "The code"), "integer");
    EXPECT_EQ(schemaType(feature, "Code"), "<absent>");
}

TEST_F(Fields, EveryFieldTypeBecomesItsHostValue)
{
    const std::u16string name = u"Gr\u00fc\u00dfe \u6771\u4eac";
    // The third member of SYSTEMTIME is the day of the week, left at 0 here; the fourth is the
    // day. This is 15 March 2024, 13:45:30.
    SYSTEMTIME when{2024, 3, 0, 15, 13, 45, 30, 0};
    DATE date = 0;
    SystemTimeToVariantTime(&when, &date);
    // GlobalID and OBJECTID are not given: the engine fills them in, and both are checked further
    // down.
    insertRow(table, {{u"Small", com::Variant(int16_t{-7})},
                      {u"Whole", com::Variant(int32_t{123456})},
                      {u"Single", com::Variant(2.5f)},
                      {u"Number", com::Variant(0.1 + 0.2)},
                      {u"Name", com::Variant(std::u16string_view(name))},
                      {u"Day", com::Variant::fromDate(date)},
                      {u"Bytes", com::Variant(blob(std::string_view("\0\1\2zz", 5)).GetInterfacePtr())},
                      {u"Ref", com::Variant(u"{9A3B0C1D-2E3F-4A5B-8C6D-7E8F9A0B1C2D}")}});
    orxhost::HostFeature feature;
    read(feature);

    int16_t small = 0;
    EXPECT_TRUE(feature.getAttributeInt16("Small", small));
    EXPECT_EQ(small, -7);
    int32_t whole = 0;
    EXPECT_TRUE(feature.getAttributeInt("Whole", whole));
    EXPECT_EQ(whole, 123456);
    float single = 0;
    EXPECT_TRUE(feature.getAttributeFloat("Single", single));
    EXPECT_EQ(single, 2.5f);
    double number = 0;
    EXPECT_TRUE(feature.getAttributeReal("Number", number));
    // The sum is stored as 0.30000000000000004, so this exact comparison holds only because the
    // read rounds it.
    EXPECT_EQ(number, 0.3);  // rounded to 15 significant digits
    // The literal is split before the e because a hexadecimal escape takes in as many hex digits
    // as follow; \x9fe would be read as one character.
    EXPECT_EQ(encoded(feature, "Name", "utf-8"), "Gr\xc3\xbc\xc3\x9f"
                                                 "e \xe6\x9d\xb1\xe4\xba\xac");
    const std::string utf16 = encoded(feature, "Name", "utf-16le");
    // Eight code units give 16 bytes. The size is asserted first so that memcmp cannot read past
    // the shorter text.
    ASSERT_EQ(utf16.size(), name.size() * 2);
    EXPECT_EQ(std::memcmp(utf16.data(), name.data(), utf16.size()), 0);
    EXPECT_EQ(attribute(feature, "Day"), "20240315134530");
    EXPECT_EQ(encoded(feature, "Bytes", "orx-binary"), std::string("\0\1\2zz", 5));
    EXPECT_EQ(attribute(feature, "Ref"), "9A3B0C1D-2E3F-4A5B-8C6D-7E8F9A0B1C2D");
    const std::string globalId = attribute(feature, "GlobalID");
    // 36 characters and two braces: without a directive the global ID keeps its braces, while the
    // GUID field above has lost them.
    EXPECT_EQ(globalId.size(), 38u);
    EXPECT_EQ(globalId.front(), '{');
    int32_t oid = 0;
    EXPECT_TRUE(feature.getAttributeInt("OBJECTID", oid));
    EXPECT_EQ(oid, 1);
}

// A time part of zero is left out, so the result has 8 digits and not 14 ending in six zeros.
TEST_F(Fields, DatesAtMidnightGiveTheDateAlone)
{
    SYSTEMTIME midnight{1999, 12, 0, 31, 0, 0, 0, 0};
    DATE date = 0;
    SystemTimeToVariantTime(&midnight, &date);
    insertRow(table, {{u"Day", com::Variant::fromDate(date)}});
    orxhost::HostFeature feature;
    read(feature);
    EXPECT_EQ(attribute(feature, "Day"), "19991231");
}

// A null still carries a type, chosen by its field. Different field types can share a code: Day
// and Bytes both give 11, Name and Ref both give 12. GlobalID is not in the list because the
// engine gives it a value even in an empty row.
TEST_F(Fields, NullsCarryTheHostTypeOfTheirField)
{
    insertRow(table, {});
    orxhost::HostFeature feature;
    read(feature);
    const std::pair<const char*, int32_t> expected[] = {
        {"Small", 6}, {"Whole", 13}, {"Single", 8}, {"Number", 9},
        {"Name", 12}, {"Day", 11},   {"Bytes", 11}, {"Ref", 12},
    };
    for (auto [name, code] : expected) {
        const orxhost::AttributeValue* value = feature.find(name);
        // A missing attribute and a null one are different results. The lines below use the
        // pointer, so a missing one has to end the test here.
        ASSERT_NE(value, nullptr) << name;
        EXPECT_TRUE(value->isNull) << name;
        EXPECT_EQ(value->type, code) << name;
    }
}

// The same stored row is read three times and only the directive changes. When it is not set the
// two field types differ: the GUID loses its braces and the global ID keeps them.
TEST_F(Fields, BracesFollowTheDirective)
{
    struct Case {
        uint32_t mode;
        const char* guid;
        const char* globalIdStart;
    } cases[] = {
        {kGuidBracesNotSet, "9A3B0C1D-2E3F-4A5B-8C6D-7E8F9A0B1C2D", "{"},
        {kGuidStripBraces, "9A3B0C1D-2E3F-4A5B-8C6D-7E8F9A0B1C2D", ""},
        {kGuidKeepBraces, "{9A3B0C1D-2E3F-4A5B-8C6D-7E8F9A0B1C2D}", "{"},
    };
    insertRow(table, {{u"Ref", com::Variant(u"{9A3B0C1D-2E3F-4A5B-8C6D-7E8F9A0B1C2D}")}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        settings.guidBraces = c.mode;
        orxhost::HostFeature feature;
        read(feature);
        EXPECT_EQ(attribute(feature, "Ref"), c.guid);
        const std::string globalId = attribute(feature, "GlobalID");
        // The global ID is generated, so its value cannot be foreseen; the test compares only
        // whether a brace is expected with whether one is there.
        EXPECT_EQ(globalId.substr(0, 1) == "{", std::string(c.globalIdStart) == "{");
    }
}

TEST_F(Fields, AliasModesNameTheAttributes)
{
    insertRow(table, {{u"Whole", com::Variant(int32_t{5})}});
    {
        // In this mode the alias replaces the field name, so the value is no longer found under
        // Whole.
        settings.aliasMode = kAliasSchema;
        orxhost::HostFeature feature;
        read(feature);
        EXPECT_EQ(attribute(feature, "Whole number"), "5");
        EXPECT_EQ(attribute(feature, "Whole"), "<absent>");
    }
    {
        // Here the names stay and each alias goes into an extra attribute ending in _alias. Small
        // was made without an alias and gives its own name.
        settings.aliasMode = kAliasOnDataFeatures;
        orxhost::HostFeature feature;
        read(feature);
        EXPECT_EQ(attribute(feature, "Whole"), "5");
        EXPECT_EQ(attribute(feature, "Whole_alias"), "Whole number");
        EXPECT_EQ(attribute(feature, "Small_alias"), "Small");
    }
}

TEST_F(Fields, DefinedFeatureTypesReadOnlyTheirAttributes)
{
    insertRow(table, {{u"Whole", com::Variant(int32_t{5})}, {u"Small", com::Variant(int16_t{2})}});
    settings.definedAttributeTypes.push_back("AllTypes");
    // The names are stored under the feature type. An entry may be a field's alias, yet the
    // attribute is still called by the field name, and Missing, which fits no field, does not make
    // the read fail.
    settings.attributeNames.insert("AllTypes", {"Whole number", "Small", "Missing"});
    orxhost::HostFeature feature;
    read(feature);
    EXPECT_EQ(attribute(feature, "Whole"), "5");  // matched by its alias
    EXPECT_EQ(attribute(feature, "Small"), "2");
    EXPECT_EQ(attribute(feature, "Number"), "<absent>");
    EXPECT_EQ(attribute(feature, "OBJECTID"), "<absent>");
}

TEST_F(Fields, NamesAreListedInFieldOrder)
{
    com::Ptr<IFields> list;
    table->get_Fields(&list);
    GeodbFields fields(&log, &settings);
    fields.setFields(list, nullptr);
    // The list starts with an old entry to show that it is replaced and not added to: the size
    // must be 10, nine fields and OBJECTID.
    std::vector<wyn::ex::UString> names{wyn::ex::UString("stale")};
    fields.listFieldNames(names);
    ASSERT_EQ(names.size(), kEveryType.size() + 1);
    EXPECT_EQ(names[0], wyn::ex::UString("OBJECTID"));
    // Name is at index 4 of the field list and moves to 5 behind OBJECTID.
    EXPECT_EQ(names[5], wyn::ex::UString("Name"));
}

TEST_F(Fields, FailedDomainQueryIsWarnedOncePerFeatureType)
{
    insertRow(table, {});
    settings.resolveDomains = 1;
    // The fault holds for both reads, so the second one meets the same failure and must stay
    // silent. read() expects status 0, so the failed query does not refuse the row.
    com::faults().arm("IField::get_Domain", E_FAIL, u"no domain", com::kAlways);
    orxhost::HostFeature first, second;
    read(first);
    read(second);
    com::faults().disarm("IField::get_Domain");
    EXPECT_EQ(log.messages(901703).size(), 1u);
    EXPECT_TRUE(orxhost::test::logged(log, 901703, kORXWarning, {"AllTypes", "-2147467259", "no domain"}));
}

}  // namespace

namespace {

// Both domains are added to the workspace before the table is made, since its fields refer to
// them. The table replaces the one from the base fixture.
class DomainFields : public Fields {
protected:
    void SetUp() override
    {
        Fields::SetUp();
        com::Ptr<IWorkspaceDomains> domains(workspace);
        surface = create<IDomain>(CLSID_CodedValueDomain);
        surface->put_Name(bstr(u"SurfaceType").get());
        surface->put_FieldType(esriFieldTypeSmallInteger);
        // This is the same object seen through another interface, so the codes are added to
        // surface itself.
        com::Ptr<ICodedValueDomain> codes(surface);
        codes->AddCode(com::Variant(int16_t{1}), bstr(u"Paved").get());
        codes->AddCode(com::Variant(int16_t{2}), bstr(u"Gravel road").get());
        LONG id = 0;
        ASSERT_EQ(domains->AddDomain(surface, &id), S_OK);
        depth = create<IDomain>(CLSID_RangeDomain);
        depth->put_Name(bstr(u"DepthRange").get());
        depth->put_FieldType(esriFieldTypeDouble);
        com::Ptr<IRangeDomain>(depth)->put_MinValue(com::Variant(0.0));
        com::Ptr<IRangeDomain>(depth)->put_MaxValue(com::Variant(250.5));
        ASSERT_EQ(domains->AddDomain(depth, &id), S_OK);
        table = makeTable(workspace, u"Roads",
                          {{u"Surface", esriFieldTypeSmallInteger, 0, {}, surface},
                           {u"Depth", esriFieldTypeDouble, 0, {}, depth}});
    }

    com::Ptr<IDomain> surface;
    com::Ptr<IDomain> depth;
};

TEST_F(DomainFields, SchemaCarriesTheDomainDefinitions)
{
    orxhost::HostFeature plain;
    schema(plain);
    EXPECT_EQ(attribute(plain, "Surface"), "smallint");  // coded values are resolved only when asked
    EXPECT_EQ(attribute(plain, "Surface_resolved"), "<absent>");
    // rfind with start position 0 tests only the beginning of the text. The range domain is
    // described even though resolving is off.
    EXPECT_EQ(attribute(plain, "Depth").rfind("range_domain(DepthRange", 0), 0u) << attribute(plain, "Depth");

    settings.resolveDomains = 1;
    orxhost::HostFeature resolved;
    schema(resolved);
    EXPECT_EQ(attribute(resolved, "Surface").rfind("coded_domain(SurfaceType", 0), 0u)
        << attribute(resolved, "Surface");
    EXPECT_EQ(attribute(resolved, "Surface_resolved"), "char(254)");
    EXPECT_EQ(attribute(resolved, "Depth_resolved"), "<absent>");
    // The definition lists the domain name, the field type and then pairs of code and description.
    // The description with a space is quoted and its space is written as %20.
    EXPECT_EQ(attribute(resolved, "Surface"),
              "coded_domain(SurfaceType:smallint:1:Paved:2:\"Gravel%20road\")");
    // One entry for each domain, not for each call: the schema has been declared twice by now.
    EXPECT_EQ(settings.domainCache.size(), 2u);
}

// The three rows cover a known code, a code outside the domain and a null.
TEST_F(DomainFields, CodedValuesAreResolved)
{
    insertRow(table, {{u"Surface", com::Variant(int16_t{2})}, {u"Depth", com::Variant(3.5)}});
    insertRow(table, {{u"Surface", com::Variant(int16_t{9})}});
    insertRow(table, {});
    settings.resolveDomains = 1;
    com::Ptr<ICursor> cursor;
    ASSERT_EQ(table->Search(nullptr, VARIANT_FALSE, &cursor), S_OK);
    std::vector<std::unique_ptr<orxhost::HostFeature>> features;
    for (com::Ptr<IRow> row; cursor->NextRow(&row) == S_OK;) {
        auto feature = std::make_unique<orxhost::HostFeature>();
        feature->setFeatureType("Roads");
        // Each row gets a new object, while settings with its domain cache serves all three.
        GeodbFields fields(&log, &settings);
        fields.attachRow(row, com::Ptr<ISubtypes>(table));
        ASSERT_EQ(fields.readRowValues(*feature), 0u);
        features.push_back(std::move(feature));
    }
    ASSERT_EQ(features.size(), 3u);
    EXPECT_EQ(encoded(*features[0], "Surface_resolved", "utf-8"), "Gravel road");
    EXPECT_EQ(attribute(*features[0], "Depth_resolved"), "<absent>");   // ranges resolve nothing
    EXPECT_EQ(encoded(*features[1], "Surface_resolved", "utf-8"), "");  // not a code of the domain
    // A null code gives a null description, unlike the unknown code 9, which gives an empty text.
    const orxhost::AttributeValue* null = features[2]->find("Surface_resolved");
    ASSERT_NE(null, nullptr);
    EXPECT_TRUE(null->isNull);
    // The null description has type 11, where a null value of a text field has type 12.
    EXPECT_EQ(null->type, 11);
}

// Stricter than a failed domain query, which is only warned about: a domain that cannot tell its
// name makes the read return 1 and log an error.
TEST_F(DomainFields, DomainWithoutANameFailsTheRow)
{
    insertRow(table, {{u"Surface", com::Variant(int16_t{1})}});
    settings.resolveDomains = 1;
    // Armed after the fixture and the insert are done, so that the read is what meets the failure.
    com::faults().arm("IDomain::get_Name", E_FAIL);
    orxhost::HostFeature feature;
    feature.setFeatureType("Roads");
    com::Ptr<ICursor> cursor;
    table->Search(nullptr, VARIANT_FALSE, &cursor);
    com::Ptr<IRow> row;
    cursor->NextRow(&row);
    GeodbFields fields(&log, &settings);
    fields.attachRow(row, nullptr);
    EXPECT_EQ(fields.readRowValues(feature), 1u);
    EXPECT_TRUE(orxhost::test::logged(log, 901732, kORXError, {"Roads"}));
}

}  // namespace
