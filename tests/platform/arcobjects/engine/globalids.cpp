// The global-ID registration of a table: unregistered, the global-ID field
// is a GUID field that keeps the values written into it (a row without one
// gets its own), and its name stays known, also to a workspace opened
// later, while a value given twice is refused.
#include "enginetesting.h"

#include "com/fault.h"

using namespace enginetest;

namespace {

// Upper-case letters matter here: the second test lowers them to get another spelling of the same
// GUID.
constexpr const char16_t* kKept = u"{8D5C1E3A-0B7F-4A61-9C2E-5F1D3B7A9E04}";

// The order of the fields counts: addRow and globalIdOf reach GlobalID by its position, 1, not by
// its name.
com::Ptr<ITable> globalIdTable(IWorkspace* workspace)
{
    return createTable(
        workspace, u"Assets",
        fields({field(u"OBJECTID", esriFieldTypeOID), field(u"GlobalID", esriFieldTypeGlobalID)}));
}

// Asks the table for its fields on each call, so a change of registration shows without opening
// the table again. The type starts as string, which no test expects, so a failed get_Type shows up
// as a mismatch.
esriFieldType typeOf(ITable* table, const char16_t* name, VARIANT_BOOL* editable = nullptr)
{
    LONG index = -1;
    table->FindField(com::Bstr(name).get(), &index);
    com::Ptr<IFields> all;
    table->get_Fields(&all);
    com::Ptr<IField> found;
    all->get_Field(index, &found);
    esriFieldType type = esriFieldTypeString;
    found->get_Type(&type);
    if (editable)
        found->get_Editable(editable);
    return type;
}

// Works for an unregistered field too, which the first test needs after it opens the workspace
// again.
std::u16string registeredName(ITable* table)
{
    com::Bstr name;
    EXPECT_EQ(com::Ptr<IClassGlobalIDs>(table)->get_GlobalIDFieldName(name.out()), S_OK);
    return std::u16string(name.view());
}

// A null globalId leaves the field unset, so that Store has to supply a value. The object ID is
// read only after Store.
LONG addRow(ITable* table, const char16_t* globalId)
{
    com::Ptr<IRow> row;
    EXPECT_EQ(table->CreateRow(&row), S_OK);
    if (globalId)
        EXPECT_EQ(row->put_Value(1, text(globalId)), S_OK) << narrow(errorText());
    EXPECT_EQ(row->Store(), S_OK) << narrow(errorText());
    LONG oid = 0;
    row->get_OID(&oid);
    return oid;
}

std::u16string globalIdOf(ITable* table, LONG oid)
{
    com::Ptr<IRow> row;
    EXPECT_EQ(table->GetRow(oid, &row), S_OK);
    com::Variant value;
    row->get_Value(1, value.out());
    // The type is checked before bstrVal is read; a null value comes back as an empty string and
    // fails the comparison in the test.
    return value.vt == VT_BSTR ? std::u16string(com::bstrView(value.bstrVal)) : std::u16string();
}

// Follows one table through registered, unregistered, reopened and registered again; the two rows
// written in between must keep their values to the end.
TEST(GlobalIds, AnUnregisteredFieldKeepsTheValuesGivenAndIsRegisteredAgain)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "ids.gdb");
    com::Ptr<ITable> table = globalIdTable(workspace);
    com::Ptr<IClassGlobalIDs> ids(table);
    com::Ptr<IGlobalIDRegistration> registration(table);
    ASSERT_TRUE(ids && registration);
    VARIANT_BOOL has = VARIANT_FALSE;
    ASSERT_EQ(ids->get_HasGlobalID(&has), S_OK);
    EXPECT_EQ(has, VARIANT_TRUE);
    EXPECT_EQ(registeredName(table), u"GlobalID");
    // Registered, the field takes no value of the writer's.
    VARIANT_BOOL editable = VARIANT_TRUE;
    EXPECT_EQ(typeOf(table, u"GlobalID", &editable), esriFieldTypeGlobalID);
    EXPECT_EQ(editable, VARIANT_FALSE);

    ASSERT_EQ(registration->UnregisterGlobalID(com::Bstr(u"GlobalID").get()), S_OK) << narrow(errorText());
    EXPECT_EQ(typeOf(table, u"GlobalID", &editable), esriFieldTypeGUID);
    // Being editable is what lets addRow put a value of its own into the field below.
    EXPECT_EQ(editable, VARIANT_TRUE);
    ASSERT_EQ(ids->get_HasGlobalID(&has), S_OK);
    EXPECT_EQ(has, VARIANT_FALSE);
    const LONG kept = addRow(table, kKept);
    const LONG without = addRow(table, nullptr);
    EXPECT_EQ(globalIdOf(table, kept), kKept);
    const std::u16string own = globalIdOf(table, without);
    // 38 characters are the 32 digits, 4 hyphens and 2 braces of a GUID in text form.
    EXPECT_EQ(own.size(), 38u) << "a row written without one gets its own";

    // The name of the field unregistered is known to a later workspace.
    table = nullptr;
    // The interface pointers hold references too; if one were kept, the old table would stay alive
    // while the workspace is opened again.
    ids = nullptr;
    registration = nullptr;
    workspace = nullptr;
    ASSERT_EQ(openWorkspace(dir.file("ids.gdb"), workspace), S_OK);
    ASSERT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->OpenTable(com::Bstr(u"Assets").get(), &table), S_OK);
    EXPECT_EQ(registeredName(table), u"GlobalID");
    ASSERT_EQ(com::Ptr<IGlobalIDRegistration>(table)->RegisterGlobalID(com::Bstr(u"GlobalID").get()), S_OK)
        << narrow(errorText());
    EXPECT_EQ(typeOf(table, u"GlobalID"), esriFieldTypeGlobalID);
    EXPECT_EQ(globalIdOf(table, kept), kKept);
    // The generated value counts as much as the given one: registering must not replace either.
    EXPECT_EQ(globalIdOf(table, without), own);
    EXPECT_EQ(registeredName(table), u"GlobalID");
}

TEST(GlobalIds, OnlyGlobalIdFieldsAreUnregisteredAndNoValueIsGivenTwice)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "ids.gdb");
    com::Ptr<ITable> table = globalIdTable(workspace);
    com::Ptr<IGlobalIDRegistration> registration(table);
    const com::Bstr name(u"GlobalID");
    EXPECT_EQ(registration->RegisterGlobalID(name.get()), fdo::E_INVALID_FIELD) << "registered already";
    EXPECT_EQ(registration->UnregisterGlobalID(com::Bstr(u"OBJECTID").get()), fdo::E_INVALID_FIELD);
    // Unregistering comes first because a registered field takes no values from a writer.
    ASSERT_EQ(registration->UnregisterGlobalID(name.get()), S_OK);
    EXPECT_EQ(registration->UnregisterGlobalID(name.get()), fdo::E_INVALID_FIELD) << "unregistered already";
    // A value given twice, in any letter case, is refused: every row
    // stored can be registered.
    addRow(table, kKept);
    // Only the letters change, as in 8D5C1E3A to 8d5c1e3a; digits, hyphens and braces stay.
    std::u16string lower(kKept);
    for (char16_t& c : lower)
        c = static_cast<char16_t>(std::tolower(c));
    for (const std::u16string& again : {std::u16string(kKept), lower}) {
        com::Ptr<IRow> twice;
        ASSERT_EQ(table->CreateRow(&twice), S_OK);
        ASSERT_EQ(twice->put_Value(1, text(again.c_str())), S_OK);
        // put_Value accepts the duplicate and Store refuses it, so a caller has to check the
        // result of Store.
        EXPECT_EQ(twice->Store(), fdo::E_INVALID_VALUE) << narrow(again);
    }
    // Both duplicates were refused, so a single row is stored and its value is unique.
    EXPECT_EQ(registration->RegisterGlobalID(name.get()), S_OK) << narrow(errorText());
    EXPECT_EQ(typeOf(table, u"GlobalID"), esriFieldTypeGlobalID);
}

}  // namespace
