// Coded-value and range domains in a workspace, fields that refer to them,
// and subtypes with their own default values and domains.
#include "enginetesting.h"

#include "com/fault.h"

using namespace enginetest;

namespace {

// Makes a coded domain that is not yet part of a geodatabase; callers store it with AddDomain. The
// same object is used through two interfaces: ICodedValueDomain for the codes, IDomain for name
// and type.
com::Ptr<IDomain> codedDomain(const std::u16string& name, esriFieldType type,
                              std::initializer_list<std::pair<com::Variant, const char16_t*>> codes)
{
    com::Ptr<ICodedValueDomain> coded = create<ICodedValueDomain>(CLSID_CodedValueDomain);
    com::Ptr<IDomain> domain(coded);
    domain->put_Name(com::Bstr(name).get());
    // The type comes before the codes because AddCode checks each code against it: 40000, for one,
    // is refused for a small integer.
    domain->put_FieldType(type);
    for (const auto& [code, description] : codes)
        EXPECT_EQ(coded->AddCode(code, com::Bstr(description).get()), S_OK) << narrow(errorText());
    return domain;
}

// The counterpart of codedDomain for a range. It takes a minimum above the maximum without
// complaint, since the two are compared only when the domain is added to a workspace.
com::Ptr<IDomain> rangeDomain(const std::u16string& name, esriFieldType type, com::Variant low,
                              com::Variant high)
{
    com::Ptr<IRangeDomain> range = create<IRangeDomain>(CLSID_RangeDomain);
    com::Ptr<IDomain> domain(range);
    domain->put_Name(com::Bstr(name).get());
    domain->put_FieldType(type);
    EXPECT_EQ(range->put_MinValue(low), S_OK);
    EXPECT_EQ(range->put_MaxValue(high), S_OK);
    return domain;
}

TEST(Domains, CodedAndRangeDomainsAreStoredAndReadBack)
{
    TempDir dir;
    {
        com::Ptr<IWorkspace> workspace = createWorkspace(dir, "domains.gdb");
        com::Ptr<IWorkspaceDomains> domains(workspace);
        LONG id = 0;
        ASSERT_EQ(domains->AddDomain(codedDomain(u"Surface", esriFieldTypeSmallInteger,
                                                 {{com::Variant(static_cast<int16_t>(1)), u"Paved"},
                                                  {com::Variant(static_cast<int16_t>(2)), u"Gravel"}}),
                                     &id),
                  S_OK)
            << narrow(errorText());
        EXPECT_GT(id, 0);
        // The id is optional: a null pointer is accepted by callers that do not need it.
        ASSERT_EQ(
            domains->AddDomain(
                rangeDomain(u"Depth", esriFieldTypeDouble, com::Variant(0.0), com::Variant(250.5)), nullptr),
            S_OK);
        // A date is a count of days from 30 December 1899 and its fraction is the time of day, so
        // 50000.5 falls at noon. The half shows that the time is stored too.
        ASSERT_EQ(domains->AddDomain(rangeDomain(u"Built", esriFieldTypeDate, com::Variant::fromDate(10000.0),
                                                 com::Variant::fromDate(50000.5)),
                                     nullptr),
                  S_OK);
    }
    // The writing workspace is gone by now, so what follows comes from the stored geodatabase and
    // not from the domain objects made above.
    com::Ptr<IWorkspace> workspace;
    ASSERT_EQ(openWorkspace(dir.file("domains.gdb"), workspace), S_OK);
    com::Ptr<IWorkspaceDomains> domains(workspace);
    com::Ptr<IDomain> surface;
    // Stored as Surface and asked for as surface: domain names are found whatever their case.
    ASSERT_EQ(domains->get_DomainByName(com::Bstr(u"surface").get(), &surface), S_OK);
    esriDomainType type;
    esriFieldType fieldType;
    surface->get_Type(&type);
    surface->get_FieldType(&fieldType);
    EXPECT_EQ(type, esriDTCodedValue);
    EXPECT_EQ(fieldType, esriFieldTypeSmallInteger);
    com::Ptr<ICodedValueDomain> coded(surface);
    ASSERT_TRUE(coded);
    // A com::Ptr made from an object without the interface is null, which tells a coded domain
    // from a range domain.
    EXPECT_FALSE(com::Ptr<IRangeDomain>(surface));
    LONG count = 0;
    coded->get_CodeCount(&count);
    ASSERT_EQ(count, 2);
    com::Variant value;
    com::Bstr name;
    // Codes are counted from 0 in the order they were added, so index 1 is Gravel with the code 2.
    coded->get_Value(1, &value);
    coded->get_Name(1, name.out());
    // The code comes back as the 16-bit integer it was given as, not widened.
    EXPECT_EQ(value.vt, VT_I2);
    EXPECT_EQ(value.iVal, 2);
    EXPECT_EQ(name.view(), u"Gravel");
    VARIANT_BOOL member = VARIANT_FALSE;
    // Membership goes by value and not by variant type: a 32-bit 2 matches the stored 16-bit 2,
    // while 3 matches neither code.
    surface->MemberOf(com::Variant(static_cast<int32_t>(2)), &member);
    EXPECT_EQ(member, VARIANT_TRUE);
    surface->MemberOf(com::Variant(static_cast<int32_t>(3)), &member);
    EXPECT_EQ(member, VARIANT_FALSE);

    com::Ptr<IDomain> built;
    ASSERT_EQ(domains->get_DomainByName(com::Bstr(u"Built").get(), &built), S_OK);
    com::Ptr<IRangeDomain> range(built);
    com::Variant low, high;
    range->get_MinValue(&low);
    range->get_MaxValue(&high);
    // The bounds come back as dates and not as plain numbers, though a date is held as a double.
    EXPECT_EQ(low.vt, VT_DATE);
    EXPECT_EQ(low.date, 10000.0);
    EXPECT_EQ(high.date, 50000.5);

    std::vector<std::u16string> names;
    com::Ptr<IEnumDomain> all;
    domains->get_Domains(&all);
    com::Ptr<IDomain> next;
    while (all->Next(&next) == S_OK) {
        com::Bstr text;
        next->get_Name(text.out());
        names.push_back(text.str());
    }
    // The domains are listed in the order they were added; by name, Built would come first.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Surface", u"Depth", u"Built"}));
    com::Ptr<IDomain> none;
    // An unknown name is no error: the answer is S_FALSE, so a caller that tests only with FAILED
    // would miss it.
    EXPECT_EQ(domains->get_DomainByName(com::Bstr(u"Nothing").get(), &none), S_FALSE);
}

TEST(Domains, TheWorkspaceRefusesDomainsThatCannotHold)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "bad.gdb");
    com::Ptr<IWorkspaceDomains> domains(workspace);
    ASSERT_EQ(
        domains->AddDomain(codedDomain(u"Kind", esriFieldTypeString, {{text(u"A"), u"Alpha"}}), nullptr),
        S_OK);
    // Names that differ only in case count as the same name, in keeping with the lookup by name.
    EXPECT_EQ(domains->AddDomain(codedDomain(u"KIND", esriFieldTypeString, {}), nullptr),
              fdo::E_DOMAIN_ALREADY_EXISTS);
    EXPECT_EQ(domains->AddDomain(codedDomain(u"", esriFieldTypeString, {}), nullptr), fdo::E_DOMAIN_INVALID);
    // Each bound is a good integer by itself, so both setters succeed. Only AddDomain sees that
    // the minimum 10 lies above the maximum 5.
    EXPECT_EQ(domains->AddDomain(rangeDomain(u"Upside", esriFieldTypeInteger,
                                             com::Variant(static_cast<int32_t>(10)),
                                             com::Variant(static_cast<int32_t>(5))),
                                 nullptr),
              fdo::E_DOMAIN_INVALID);
    EXPECT_NE(errorText().find(u"above its maximum"), std::u16string::npos);
    // The domain objects refuse codes and bounds that are no values of their type.
    com::Ptr<ICodedValueDomain> coded = create<ICodedValueDomain>(CLSID_CodedValueDomain);
    com::Ptr<IDomain>(coded)->put_FieldType(esriFieldTypeSmallInteger);
    // A small integer ends at 32767, so 40000 does not fit although it arrives as a valid 32-bit
    // integer.
    EXPECT_EQ(coded->AddCode(com::Variant(static_cast<int32_t>(40000)), com::Bstr(u"too big").get()),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(coded->AddCode(com::Variant(static_cast<int32_t>(1)), com::Bstr(u"one").get()), S_OK);
    // The text 1 is converted to the field's type before it is compared, so it equals the code 1
    // and is refused as a duplicate, not as a wrong type.
    EXPECT_EQ(coded->AddCode(text(u"1"), com::Bstr(u"one again").get()), fdo::E_DOMAIN_INVALID);
    com::Ptr<IRangeDomain> range = create<IRangeDomain>(CLSID_RangeDomain);
    // A range needs values with an order to measure, and texts are not accepted as such.
    EXPECT_EQ(com::Ptr<IDomain>(range)->put_FieldType(esriFieldTypeString), fdo::E_DOMAIN_INVALID);
    com::Ptr<IDomain>(range)->put_FieldType(esriFieldTypeDate);
    EXPECT_EQ(range->put_MinValue(text(u"not a date")), DISP_E_TYPEMISMATCH);
    // The armed failure makes the next AddDomain answer with this code and text, and both must
    // reach the caller unchanged.
    com::faults().arm("IWorkspaceDomains::AddDomain", E_ACCESSDENIED, u"read only");
    EXPECT_EQ(domains->AddDomain(codedDomain(u"Other", esriFieldTypeString, {}), nullptr), E_ACCESSDENIED);
    EXPECT_EQ(errorText(), u"read only");
}

TEST(Domains, FieldsAndSubtypesReferToDomainsThatStayWhileUsed)
{
    TempDir dir;
    {
        com::Ptr<IWorkspace> workspace = createWorkspace(dir, "subtypes.gdb");
        com::Ptr<IWorkspaceDomains> domains(workspace);
        ASSERT_EQ(domains->AddDomain(codedDomain(u"Lanes", esriFieldTypeInteger,
                                                 {{com::Variant(static_cast<int32_t>(1)), u"One"},
                                                  {com::Variant(static_cast<int32_t>(2)), u"Two"}}),
                                     nullptr),
                  S_OK);
        ASSERT_EQ(domains->AddDomain(rangeDomain(u"Speed", esriFieldTypeInteger,
                                                 com::Variant(static_cast<int32_t>(0)),
                                                 com::Variant(static_cast<int32_t>(130))),
                                     nullptr),
                  S_OK);
        com::Ptr<IDomain> lanes;
        // The domain is fetched back from the workspace, so the field refers to one that is
        // stored. AddDomain must therefore come first.
        domains->get_DomainByName(com::Bstr(u"Lanes").get(), &lanes);
        com::Ptr<IField> lanesField = field(u"LaneCount", esriFieldTypeInteger);
        com::Ptr<IFieldEdit>(lanesField)->putref_Domain(lanes);
        // Field positions used below: OBJECTID 0, Kind 1, LaneCount 2, MaxSpeed 3.
        com::Ptr<ITable> roads =
            createTable(workspace, u"Roads",
                        fields({field(u"OBJECTID", esriFieldTypeOID), field(u"Kind", esriFieldTypeInteger),
                                lanesField, field(u"MaxSpeed", esriFieldTypeInteger)}));
        ASSERT_TRUE(roads);
        com::Ptr<ISubtypes> subtypes(roads);
        // Kind is now the field that holds a row's subtype code.
        ASSERT_EQ(subtypes->put_SubtypeFieldName(com::Bstr(u"Kind").get()), S_OK);
        ASSERT_EQ(subtypes->AddSubtype(10, com::Bstr(u"Primary").get()), S_OK);
        ASSERT_EQ(subtypes->AddSubtype(20, com::Bstr(u"Local").get()), S_OK);
        // Code and name must each be unique: the first call repeats only the code 20, the second
        // only the name Local, and either is enough for a refusal.
        EXPECT_EQ(subtypes->AddSubtype(20, com::Bstr(u"Again").get()), fdo::E_SUBTYPE_INVALID);
        EXPECT_EQ(subtypes->AddSubtype(30, com::Bstr(u"Local").get()), fdo::E_SUBTYPE_INVALID);
        ASSERT_EQ(subtypes->put_DefaultSubtypeCode(20), S_OK);
        // The default must be one of the subtypes there are. The refusal leaves 20 in place, as
        // the reopened table shows.
        EXPECT_EQ(subtypes->put_DefaultSubtypeCode(99), fdo::E_SUBTYPE_INVALID);
        // The two subtypes get different defaults for the same field, 30 and 100, so that a new
        // row shows which subtype filled it.
        ASSERT_EQ(subtypes->put_DefaultValue(20, com::Bstr(u"MaxSpeed").get(),
                                             com::Variant(static_cast<int32_t>(30))),
                  S_OK);
        ASSERT_EQ(subtypes->put_DefaultValue(10, com::Bstr(u"MaxSpeed").get(),
                                             com::Variant(static_cast<int32_t>(100))),
                  S_OK);
        com::Ptr<IDomain> speed;
        domains->get_DomainByName(com::Bstr(u"Speed").get(), &speed);
        ASSERT_EQ(subtypes->putref_Domain(10, com::Bstr(u"MaxSpeed").get(), speed), S_OK);
        // Speed is used only through subtype 10 and Lanes only through the field itself. Either
        // kind of use keeps a domain from being deleted.
        EXPECT_EQ(domains->DeleteDomain(com::Bstr(u"Speed").get()), fdo::E_DOMAIN_IN_USE);
        EXPECT_EQ(domains->DeleteDomain(com::Bstr(u"Lanes").get()), fdo::E_DOMAIN_IN_USE);
    }
    com::Ptr<IWorkspace> workspace;
    ASSERT_EQ(openWorkspace(dir.file("subtypes.gdb"), workspace), S_OK);
    com::Ptr<ITable> roads;
    ASSERT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->OpenTable(com::Bstr(u"Roads").get(), &roads), S_OK);
    com::Ptr<ISubtypes> subtypes(roads);
    VARIANT_BOOL has = VARIANT_FALSE;
    subtypes->get_HasSubtype(&has);
    EXPECT_EQ(has, VARIANT_TRUE);
    LONG code = 0;
    subtypes->get_DefaultSubtypeCode(&code);
    EXPECT_EQ(code, 20);
    std::vector<std::pair<LONG, std::u16string>> listed;
    com::Ptr<IEnumSubtype> list;
    subtypes->get_Subtypes(&list);
    com::Bstr name;
    while (list->Next(&code, name.out()) == S_OK)
        listed.emplace_back(code, name.str());
    // Only the two accepted subtypes are stored; the refused calls left neither a second 20 nor a
    // 30.
    EXPECT_EQ(listed, (std::vector<std::pair<LONG, std::u16string>>{{10, u"Primary"}, {20, u"Local"}}));
    com::Ptr<IDomain> domain;
    EXPECT_EQ(subtypes->get_Domain(10, com::Bstr(u"MaxSpeed").get(), &domain), S_OK);
    EXPECT_TRUE(domain);
    // Subtype 20 has no domain of its own for MaxSpeed, and the field has none to fall back on.
    EXPECT_EQ(subtypes->get_Domain(20, com::Bstr(u"MaxSpeed").get(), &domain), S_FALSE)
        << "only subtype 10 has one";
    // No subtype was given a domain for LaneCount, so the answer falls back to the one on the
    // field.
    EXPECT_EQ(subtypes->get_Domain(20, com::Bstr(u"LaneCount").get(), &domain), S_OK)
        << "the field's own domain";
    com::Ptr<IFields> tableFields;
    roads->get_Fields(&tableFields);
    com::Ptr<IField> lanesField;
    tableFields->get_Field(2, &lanesField);
    EXPECT_EQ(lanesField->get_Domain(&domain), S_OK);
    com::Bstr domainName;
    domain->get_Name(domainName.out());
    EXPECT_EQ(domainName.view(), u"Lanes");

    // A new row takes the default subtype and its default values.
    com::Ptr<IRow> row;
    ASSERT_EQ(roads->CreateRow(&row), S_OK);
    com::Variant kind, limit;
    row->get_Value(1, &kind);
    row->get_Value(3, &limit);
    // The default subtype 20 goes into Kind, and its default of 30 into MaxSpeed.
    EXPECT_EQ(kind.lVal, 20);
    EXPECT_EQ(limit.lVal, 30);
    com::Ptr<IRowSubtypes> rowSubtypes(row);
    ASSERT_EQ(rowSubtypes->put_SubtypeCode(10), S_OK);
    // The defaults are those of the code the row holds at this moment, so the code is set first:
    // with 10 in place MaxSpeed becomes 100.
    ASSERT_EQ(rowSubtypes->InitDefaultValues(), S_OK);
    row->get_Value(3, &limit);
    EXPECT_EQ(limit.lVal, 100);
    ASSERT_EQ(row->Store(), S_OK);
    // The search reads what Store wrote. Its answer, the object id 1, also shows that this is the
    // first row of the table.
    EXPECT_EQ(searchOids(roads, whereFilter(u"Kind = 10 AND MaxSpeed = 100")), (std::vector<LONG>{1}));
}

// A domain given to a field later, through a subtype or a schema change, must
// be one of the geodatabase and be for the field's type; a refused one leaves
// the field as it was.
// New rows start from the defaults the schema has when they are made, also
// after earlier rows of the same table were made under other defaults.
TEST(Domains, NewRowsTakeTheDefaultsOfTheSchemaAsItIsNow)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "defaults.gdb");
    // Field positions used below: OBJECTID 0, Kind 1, MaxSpeed 2, Note 3; the field added later
    // gets 4.
    com::Ptr<ITable> roads = createTable(
        workspace, u"Roads",
        fields({field(u"OBJECTID", esriFieldTypeOID), field(u"Kind", esriFieldTypeInteger),
                field(u"MaxSpeed", esriFieldTypeInteger), field(u"Note", esriFieldTypeString, 10)}));
    com::Ptr<ISubtypes> subtypes(roads);
    ASSERT_EQ(subtypes->put_SubtypeFieldName(com::Bstr(u"Kind").get()), S_OK);
    ASSERT_EQ(subtypes->AddSubtype(10, com::Bstr(u"Primary").get()), S_OK);
    ASSERT_EQ(subtypes->AddSubtype(20, com::Bstr(u"Local").get()), S_OK);
    ASSERT_EQ(
        subtypes->put_DefaultValue(10, com::Bstr(u"MaxSpeed").get(), com::Variant(static_cast<int32_t>(100))),
        S_OK);
    ASSERT_EQ(
        subtypes->put_DefaultValue(20, com::Bstr(u"MaxSpeed").get(), com::Variant(static_cast<int32_t>(30))),
        S_OK);
    // A buffer is filled with defaults like a new row but is not stored, so the table stays empty
    // while the defaults change.
    auto newBuffer = [&] {
        com::Ptr<IRowBuffer> buffer;
        EXPECT_EQ(roads->CreateRowBuffer(&buffer), S_OK);
        return buffer;
    };
    auto valueOf = [](IRowBuffer* buffer, LONG index) {
        com::Variant value;
        EXPECT_EQ(buffer->get_Value(index, &value), S_OK);
        return value;
    };
    ASSERT_EQ(subtypes->put_DefaultSubtypeCode(10), S_OK);
    // This buffer is kept through the changes below, to show that they reach only buffers made
    // later.
    com::Ptr<IRowBuffer> first = newBuffer();
    EXPECT_EQ(valueOf(first, 1).lVal, 10);
    EXPECT_EQ(valueOf(first, 2).lVal, 100);

    ASSERT_EQ(subtypes->put_DefaultSubtypeCode(20), S_OK);
    // Two kinds of default change between the buffers: the subtype a row starts with, and the
    // value of a field that no subtype sets.
    ASSERT_EQ(com::Ptr<IClassSchemaEdit>(roads)->AlterDefaultValue(com::Bstr(u"Note").get(), text(u"none")),
              S_OK);
    com::Ptr<IRowBuffer> second = newBuffer();
    EXPECT_EQ(valueOf(second, 1).lVal, 20);
    EXPECT_EQ(valueOf(second, 2).lVal, 30);
    // The text belongs to the variant that valueOf returns, which lives until the end of this
    // comparison, so the view must not be kept.
    EXPECT_EQ(com::bstrView(valueOf(second, 3).bstrVal), u"none");
    EXPECT_EQ(valueOf(first, 2).lVal, 100) << "a row made earlier keeps its values";

    com::Ptr<IField> lanes = field(u"Lanes", esriFieldTypeInteger);
    // The default is set before the field is added, so it enters the table's schema together with
    // the field.
    com::Ptr<IFieldEdit>(lanes)->put_DefaultValue(com::Variant(static_cast<int32_t>(2)));
    ASSERT_EQ(roads->AddField(lanes), S_OK) << narrow(errorText());
    EXPECT_EQ(valueOf(newBuffer(), 4).lVal, 2);
}

TEST(Domains, DomainsGivenLaterMustBeStoredAndOfTheFieldsType)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "later.gdb");
    com::Ptr<IWorkspaceDomains> domains(workspace);
    ASSERT_EQ(
        domains->AddDomain(codedDomain(u"Names", esriFieldTypeString, {{com::Variant(u"a"), u"A"}}), nullptr),
        S_OK);
    com::Ptr<IDomain> names;
    ASSERT_EQ(domains->get_DomainByName(com::Bstr(u"Names").get(), &names), S_OK);
    // Unstored has the same type and bounds as Digits, 0 to 9. That only Digits was added to the
    // workspace is what makes one refused and the other accepted.
    com::Ptr<IDomain> unstored =
        rangeDomain(u"Unstored", esriFieldTypeInteger, com::Variant(static_cast<int32_t>(0)),
                    com::Variant(static_cast<int32_t>(9)));
    ASSERT_EQ(
        domains->AddDomain(rangeDomain(u"Digits", esriFieldTypeInteger, com::Variant(static_cast<int32_t>(0)),
                                       com::Variant(static_cast<int32_t>(9))),
                           nullptr),
        S_OK);
    com::Ptr<IDomain> digits;
    ASSERT_EQ(domains->get_DomainByName(com::Bstr(u"Digits").get(), &digits), S_OK);
    com::Ptr<ITable> table =
        createTable(workspace, u"Counts",
                    fields({field(u"OBJECTID", esriFieldTypeOID), field(u"Kind", esriFieldTypeInteger),
                            field(u"Count", esriFieldTypeInteger)}));
    ASSERT_TRUE(table);
    com::Ptr<ISubtypes> subtypes(table);
    ASSERT_EQ(subtypes->put_SubtypeFieldName(com::Bstr(u"Kind").get()), S_OK);
    ASSERT_EQ(subtypes->AddSubtype(1, com::Bstr(u"One").get()), S_OK);
    com::Ptr<IClassSchemaEdit> schemaEdit(table);
    const com::Bstr count(u"Count");

    // The same two mistakes are tried through the subtype and through the field. Both ways must
    // tell them apart: a domain the geodatabase does not have is not found, a text domain on an
    // integer field is invalid.
    EXPECT_EQ(subtypes->putref_Domain(1, count.get(), unstored), fdo::E_DOMAIN_NOT_FOUND);
    EXPECT_EQ(subtypes->putref_Domain(1, count.get(), names), fdo::E_DOMAIN_INVALID);
    EXPECT_EQ(schemaEdit->AlterDomain(count.get(), unstored), fdo::E_DOMAIN_NOT_FOUND);
    EXPECT_EQ(schemaEdit->AlterDomain(count.get(), names), fdo::E_DOMAIN_INVALID);
    EXPECT_NE(errorText().find(u"Names"), std::u16string::npos) << narrow(errorText());
    com::Ptr<IDomain> domain;
    EXPECT_EQ(subtypes->get_Domain(1, count.get(), &domain), S_FALSE) << "the refusals changed nothing";

    // The domain is put on the field and read through subtype 1, which has none of its own and so
    // answers with the field's.
    ASSERT_EQ(schemaEdit->AlterDomain(count.get(), digits), S_OK);
    ASSERT_EQ(subtypes->get_Domain(1, count.get(), &domain), S_OK);
    com::Bstr name;
    domain->get_Name(name.out());
    EXPECT_EQ(name.view(), u"Digits");
    // The same refusal as before, now with a domain in place: Digits must not be lost while Names
    // is turned down.
    EXPECT_EQ(schemaEdit->AlterDomain(count.get(), names), fdo::E_DOMAIN_INVALID);
    domain = nullptr;
    ASSERT_EQ(subtypes->get_Domain(1, count.get(), &domain), S_OK) << "the field keeps the domain it had";
    // A null domain is a valid argument here and removes the one the field has.
    ASSERT_EQ(schemaEdit->AlterDomain(count.get(), nullptr), S_OK);
    domain = nullptr;
    EXPECT_EQ(subtypes->get_Domain(1, count.get(), &domain), S_FALSE) << "no domain takes the field's away";
}

}  // namespace

namespace {

// A row checks itself against its class: its subtype, the subtype's or
// the field's domain, its fields' nullability and text lengths.
TEST(Domains, RowsValidateAgainstSubtypesDomainsNullsAndLengths)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "valid.gdb");
    com::Ptr<IWorkspaceDomains> domains(workspace);
    ASSERT_EQ(domains->AddDomain(
                  codedDomain(u"Lanes", esriFieldTypeInteger,
                              {{com::Variant(int32_t{1}), u"One"}, {com::Variant(int32_t{2}), u"Two"}}),
                  nullptr),
              S_OK);
    ASSERT_EQ(domains->AddDomain(rangeDomain(u"Speed", esriFieldTypeInteger, com::Variant(int32_t{0}),
                                             com::Variant(int32_t{130})),
                                 nullptr),
              S_OK);
    com::Ptr<IDomain> lanes, speed;
    domains->get_DomainByName(com::Bstr(u"Lanes").get(), &lanes);
    domains->get_DomainByName(com::Bstr(u"Speed").get(), &speed);
    com::Ptr<IField> lanesField = field(u"LaneCount", esriFieldTypeInteger);
    com::Ptr<IFieldEdit>(lanesField)->putref_Domain(lanes);
    com::Ptr<IField> nameField = field(u"Name", esriFieldTypeString);
    // The length and the ban on nulls are set before the table is made. The cases below try five
    // characters against the four, and a null.
    com::Ptr<IFieldEdit>(nameField)->put_Length(4);
    com::Ptr<IFieldEdit>(nameField)->put_IsNullable(VARIANT_FALSE);
    // Field positions used below: OBJECTID 0, Kind 1, LaneCount 2, MaxSpeed 3, Name 4.
    com::Ptr<ITable> roads =
        createTable(workspace, u"Roads",
                    fields({field(u"OBJECTID", esriFieldTypeOID), field(u"Kind", esriFieldTypeInteger),
                            lanesField, field(u"MaxSpeed", esriFieldTypeInteger), nameField}));
    ASSERT_TRUE(roads);
    com::Ptr<ISubtypes> subtypes(roads);
    ASSERT_EQ(subtypes->put_SubtypeFieldName(com::Bstr(u"Kind").get()), S_OK);
    ASSERT_EQ(subtypes->AddSubtype(10, com::Bstr(u"Primary").get()), S_OK);
    ASSERT_EQ(subtypes->AddSubtype(20, com::Bstr(u"Local").get()), S_OK);
    // Only subtype 10 limits MaxSpeed to 0 to 130, so a speed of 200 is wrong for subtype 10 and
    // right for subtype 20.
    ASSERT_EQ(subtypes->putref_Domain(10, com::Bstr(u"MaxSpeed").get(), speed), S_OK);

    // Each failing case breaks a single rule, so the reason expected does not depend on the order
    // in which the rules are checked.
    struct Case {
        const char* name;
        int32_t kind, laneCount, maxSpeed;
        // Null here puts a null into the Name field.
        const char16_t* text;
        const char16_t* reason;  // null: valid
    } cases[] = {
        {"valid", 10, 2, 100, u"Main", nullptr},
        {"no such subtype", 30, 2, 100, u"Main",
         u"The value 30 of the field Kind is not a subtype of Roads."},
        {"not a code", 10, 3, 100, u"Main",
         u"The value 3 of the field LaneCount is not a code of the domain Lanes."},
        {"outside the subtype's range", 10, 1, 200, u"Main",
         u"The value 200 of the field MaxSpeed is outside the range of the domain Speed."},
        {"no range for this subtype", 20, 1, 200, u"Main", nullptr},
        {"too long", 20, 1, 50, u"Mains", u"The value of the field Name is longer than its 4 characters."},
        {"null where none may be", 20, 1, 50, nullptr, u"The field Name may not be null."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        com::Ptr<IRowBuffer> buffer;
        ASSERT_EQ(roads->CreateRowBuffer(&buffer), S_OK);
        buffer->put_Value(1, com::Variant(c.kind));
        buffer->put_Value(2, com::Variant(c.laneCount));
        buffer->put_Value(3, com::Variant(c.maxSpeed));
        com::Variant text;
        text.vt = VT_NULL;
        // A null pointer cannot become a text, so the case without one passes the variant marked
        // VT_NULL instead.
        buffer->put_Value(4, c.text ? com::Variant(std::u16string_view(c.text)) : text);
        // The check is asked of the buffer itself. It still holds the wrong values, since the
        // reasons quote them, and nothing has to be stored first.
        com::Ptr<IValidate> validation(buffer);
        ASSERT_TRUE(validation);
        com::Bstr reason;
        VARIANT_BOOL valid = VARIANT_FALSE;
        // S_OK says only that the check was carried out. Whether the row is valid comes back in
        // the second argument, the reason in the first.
        ASSERT_EQ(validation->Validate(reason.out(), &valid), S_OK);
        // VARIANT_TRUE is -1 and not 1, so the answer is compared with VARIANT_FALSE to get a
        // plain bool.
        EXPECT_EQ(valid != VARIANT_FALSE, c.reason == nullptr);
        EXPECT_EQ(reason.str(), c.reason ? std::u16string(c.reason) : std::u16string());
    }
}

// A code is told from the codes there in one look: a domain of many codes
// is made, and stored, in time proportional to its codes.  Codes that
// compare equal in the field's type are refused however they are given.
TEST(Domains, ManyCodesAreAddedOnceEach)
{
    // Comparing each new code with all earlier ones would take 50000 * 49999 / 2, about 1.25
    // billion comparisons for each type, enough for a slow lookup to be noticed.
    constexpr int32_t kCodes = 50000;
    // For each type, code makes the i-th code, and duplicate equals the code for 17. The integer
    // comes as the text 17, the double 17 * 0.5 as the float 8.5, which a float holds exactly.
    struct Case {
        esriFieldType type;
        // Lambdas that capture nothing turn into plain function pointers, so one table can hold
        // the three makers.
        com::Variant (*code)(int32_t);
        com::Variant duplicate;
    } cases[] = {
        {esriFieldTypeInteger, [](int32_t i) { return com::Variant(i); }, com::Variant(u"17")},
        {esriFieldTypeDouble, [](int32_t i) { return com::Variant(i * 0.5); }, com::Variant(8.5f)},
        {esriFieldTypeString,
         [](int32_t i) {
             const std::string text = "C" + std::to_string(i);
             // The text is plain ASCII, so each char widens to one UTF-16 unit.
             return com::Variant(std::u16string(text.begin(), text.end()));
         },
         com::Variant(u"C17")},
    };
    for (const Case& c : cases) {
        com::Ptr<ICodedValueDomain> coded = create<ICodedValueDomain>(CLSID_CodedValueDomain);
        com::Ptr<IDomain> domain(coded);
        ASSERT_EQ(domain->put_Name(com::Bstr(u"Many").get()), S_OK);
        ASSERT_EQ(domain->put_FieldType(c.type), S_OK);
        // Made once outside the loop, so the 50000 calls do not each allocate the same text.
        const com::Bstr description(u"a code");
        for (int32_t i = 0; i < kCodes; ++i)
            ASSERT_EQ(coded->AddCode(c.code(i), description.get()), S_OK) << i;
        EXPECT_EQ(coded->AddCode(c.duplicate, description.get()), fdo::E_DOMAIN_INVALID);
        // Deleting finds the code by value as well, so the text 17 removes the integer 17. The
        // lookup must forget it too, or the next AddCode would be refused.
        ASSERT_EQ(coded->DeleteCode(c.duplicate), S_OK);
        EXPECT_EQ(coded->AddCode(c.duplicate, description.get()), S_OK) << "a deleted code may come again";
        EXPECT_EQ(coded->AddCode(c.duplicate, description.get()), fdo::E_DOMAIN_INVALID);
        LONG count = 0;
        ASSERT_EQ(coded->get_CodeCount(&count), S_OK);
        // One code was deleted and one added again, so the count is back at 50000; the two refused
        // calls added nothing.
        EXPECT_EQ(count, kCodes);

        TempDir dir;
        com::Ptr<IWorkspace> workspace = createWorkspace(dir, "many.gdb");
        // Storing is part of the test: writing 50000 codes must not fall back to comparing each
        // with all the others.
        EXPECT_EQ(com::Ptr<IWorkspaceDomains>(workspace)->AddDomain(domain, nullptr), S_OK)
            << narrow(errorText());
    }
}

}  // namespace

// A string domain lists the texts a text field may hold: it keeps them
// through a reopen, tells its texts from others, and a row whose text is
// none of them does not validate.
TEST(Domains, AStringDomainListsTheTextsAFieldMayHold)
{
    TempDir dir;
    {
        com::Ptr<IWorkspace> workspace = createWorkspace(dir, "strings.gdb");
        // A string domain is a class of its own but is filled through the same interface as a
        // coded domain.
        com::Ptr<ICodedValueDomain> texts = create<ICodedValueDomain>(CLSID_StringDomain);
        com::Ptr<IDomain> domain(texts);
        ASSERT_TRUE(domain);
        EXPECT_FALSE(com::Ptr<IRangeDomain>(domain));
        // Starts with another type, so the string type seen below can only come from the domain.
        esriFieldType fieldType = esriFieldTypeInteger;
        domain->get_FieldType(&fieldType);
        EXPECT_EQ(fieldType, esriFieldTypeString);
        // The type of a string domain is fixed, whereas a coded domain takes several.
        EXPECT_EQ(domain->put_FieldType(esriFieldTypeInteger), fdo::E_DOMAIN_INVALID);
        domain->put_Name(com::Bstr(u"Quarter").get());
        ASSERT_EQ(texts->AddCode(text(u"Nord"), com::Bstr(u"north").get()), S_OK);
        // A letter outside ASCII shows whether the text survives being stored and read back.
        ASSERT_EQ(texts->AddCode(text(u"Süd"), com::Bstr(u"south").get()), S_OK);
        EXPECT_EQ(texts->AddCode(text(u"Nord"), com::Bstr(u"again").get()), fdo::E_DOMAIN_INVALID);
        ASSERT_EQ(com::Ptr<IWorkspaceDomains>(workspace)->AddDomain(domain, nullptr), S_OK)
            << narrow(errorText());
    }
    com::Ptr<IWorkspace> workspace;
    ASSERT_EQ(openWorkspace(dir.file("strings.gdb"), workspace), S_OK);
    com::Ptr<IWorkspaceDomains> domains(workspace);
    com::Ptr<IDomain> quarter;
    ASSERT_EQ(domains->get_DomainByName(com::Bstr(u"Quarter").get(), &quarter), S_OK);
    // Starts as another domain type, so a call that set nothing would show.
    esriDomainType type = esriDTRange;
    quarter->get_Type(&type);
    // Through the reopen it stays a string domain and does not turn into a coded one, although
    // both offer the same interface.
    EXPECT_EQ(type, esriDTString);
    com::Ptr<ICodedValueDomain> stored(quarter);
    ASSERT_TRUE(stored);
    LONG count = 0;
    stored->get_CodeCount(&count);
    ASSERT_EQ(count, 2);
    com::Variant second;
    com::Bstr description;
    stored->get_Value(1, &second);
    stored->get_Name(1, description.out());
    EXPECT_EQ(second.vt, VT_BSTR);
    EXPECT_EQ(std::u16string_view(second.bstrVal), u"Süd");
    EXPECT_EQ(description.view(), u"south");
    // The texts are compared with their case, unlike the names of domains: Süd is a member, süd is
    // not.
    for (const auto& [value, member] :
         {std::pair{u"Süd", VARIANT_TRUE}, {u"süd", VARIANT_FALSE}, {u"West", VARIANT_FALSE}}) {
        VARIANT_BOOL is = VARIANT_FALSE;
        ASSERT_EQ(quarter->MemberOf(text(value), &is), S_OK);
        EXPECT_EQ(is, member) << narrow(value);
    }

    // Only a text field takes it; its rows hold one of its texts.
    com::Ptr<IField> number = field(u"Number", esriFieldTypeInteger);
    com::Ptr<IFieldEdit>(number)->putref_Domain(quarter);
    com::Ptr<ITable> wrong;
    // The domain is already on the integer field at this point. Making the table is where the two
    // types are compared and the mismatch refused.
    EXPECT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->CreateTable(
                  com::Bstr(u"Wrong").get(), fields({field(u"OBJECTID", esriFieldTypeOID), number}), nullptr,
                  nullptr, nullptr, &wrong),
              fdo::E_DOMAIN_INVALID);
    // The field has the name of its domain, so Quarter appears twice in the reason below, first
    // for the field and then for the domain.
    com::Ptr<IField> name = field(u"Quarter", esriFieldTypeString);
    com::Ptr<IFieldEdit>(name)->putref_Domain(quarter);
    com::Ptr<ITable> parcels =
        createTable(workspace, u"Parcels", fields({field(u"OBJECTID", esriFieldTypeOID), name}));
    ASSERT_TRUE(parcels);
    // The table has no rows yet: a field that refers to the domain is enough to keep it.
    EXPECT_EQ(domains->DeleteDomain(com::Bstr(u"Quarter").get()), fdo::E_DOMAIN_IN_USE);
    for (const auto& [value, reason] :
         {std::pair{u"Nord", u""},
          {u"West", u"The value West of the field Quarter is not a text of the domain "
                    u"Quarter."}}) {
        com::Ptr<IRowBuffer> buffer;
        ASSERT_EQ(parcels->CreateRowBuffer(&buffer), S_OK);
        // Index 1 is Quarter, after OBJECTID. The buffer takes West although the domain does not
        // list it; only Validate objects.
        buffer->put_Value(1, text(value));
        com::Bstr why;
        VARIANT_BOOL valid = VARIANT_FALSE;
        ASSERT_EQ(com::Ptr<IValidate>(buffer)->Validate(why.out(), &valid), S_OK);
        EXPECT_EQ(valid != VARIANT_FALSE, *reason == u'\0') << narrow(value);
        EXPECT_EQ(why.view(), std::u16string_view(reason));
    }
}
