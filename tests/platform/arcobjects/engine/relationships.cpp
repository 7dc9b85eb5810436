// Relationship classes: plain ones keep a relationship in the destination
// row's foreign key, attributed ones as rows of their own table.
#include "enginetesting.h"

using namespace enginetest;

namespace {

// Each test runs on a new fixture object, so it starts from a fresh geodatabase: owners 1 and 2
// with keys 100 and 200, and parcels 1 to 3 with keys 10, 20 and 30. The tests may delete rows, or
// a whole class, without disturbing one another.
class Relationships : public ::testing::Test {
protected:
    void SetUp() override
    {
        workspace = createWorkspace(dir, "rel.gdb");
        owners = createTable(
            workspace, u"Owners",
            fields({field(u"OBJECTID", esriFieldTypeOID), field(u"OwnerKey", esriFieldTypeInteger),
                    field(u"Name", esriFieldTypeString, 20)}));
        parcels = createTable(
            workspace, u"Parcels",
            fields({field(u"OBJECTID", esriFieldTypeOID), field(u"ParcelKey", esriFieldTypeInteger),
                    field(u"OwnerRef", esriFieldTypeInteger)}));
        // The keys differ from the object IDs on purpose of the checks: owner 1 carries 100, so a
        // filter such as OwnerRef = 100 tells a stored key from a stored object ID. OwnerRef is
        // not set here.
        for (int i = 1; i <= 2; ++i)
            addRow(owners, i * 100);
        for (int i = 1; i <= 3; ++i)
            addRow(parcels, i * 10);
    }

    // Index 1 is the key field in both tables, after OBJECTID at 0. A failed ASSERT returns from
    // this helper alone; the caller goes on with the failure recorded.
    void addRow(ITable* table, int key)
    {
        com::Ptr<IRow> row;
        ASSERT_EQ(table->CreateRow(&row), S_OK);
        row->put_Value(1, com::Variant(static_cast<int32_t>(key)));
        ASSERT_EQ(row->Store(), S_OK);
    }

    // The helper returns a value, so it checks with EXPECT: an ASSERT can stand only in a function
    // returning void. The pointer it returns lives to the end of the calling expression, long
    // enough to be passed straight into a relationship call.
    com::Ptr<IObject> object(ITable* table, LONG oid)
    {
        com::Ptr<IRow> row;
        EXPECT_EQ(table->GetRow(oid, &row), S_OK);
        return com::Ptr<IObject>(row);
    }

    // Owners is the origin and Parcels the destination throughout. For a plain class the origin
    // foreign key names OwnerRef, a field Parcels already has; for an attributed one OwnerFK and
    // ParcelFK name keys in the class's own table, beside any attribute fields passed in.
    com::Ptr<IRelationshipClass> relate(const std::u16string& name, esriRelCardinality cardinality,
                                        bool attributed, IFields* attributes = nullptr)
    {
        com::Ptr<IRelationshipClass> rel;
        EXPECT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->CreateRelationshipClass(
                      com::Bstr(name).get(), com::Ptr<IObjectClass>(owners), com::Ptr<IObjectClass>(parcels),
                      com::Bstr(u"owns").get(), com::Bstr(u"owned by").get(), cardinality,
                      esriRelNotificationNone, VARIANT_FALSE, attributed ? VARIANT_TRUE : VARIANT_FALSE,
                      attributes, com::Bstr(u"OwnerKey").get(), com::Bstr(u"ParcelKey").get(),
                      com::Bstr(attributed ? u"OwnerFK" : u"OwnerRef").get(), com::Bstr(u"ParcelFK").get(),
                      &rel),
                  S_OK)
            << narrow(errorText());
        return rel;
    }

    // For a set of relationships the IDs are those of the destination objects, so parcels here;
    // for a set of objects they are the objects' own. Reset makes the walk start at the first
    // member whatever was read before, and sorting keeps the tests independent of the set's order.
    static std::vector<LONG> oidsOf(ISet* set, bool relationships)
    {
        std::vector<LONG> out;
        com::Ptr<IUnknown> item;
        set->Reset();
        while (set->Next(&item) == S_OK) {
            com::Ptr<IObject> obj;
            if (relationships)
                com::Ptr<IRelationship>(item)->get_DestinationObject(&obj);
            else
                obj = com::Ptr<IObject>(item);
            LONG oid = 0;
            obj->get_OID(&oid);
            out.push_back(oid);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // Members are destroyed in reverse order, so the tables and the workspace are let go before
    // the directory that holds their files.
    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    com::Ptr<ITable> owners, parcels;
};

TEST_F(Relationships, PlainRelationshipsLiveInTheForeignKey)
{
    com::Ptr<IRelationshipClass> rel = relate(u"OwnerParcels", esriRelCardinalityOneToMany, false);
    ASSERT_TRUE(rel);
    // It starts as the opposite of the expected answer, so a call that writes nothing fails the
    // check.
    VARIANT_BOOL attributed = VARIANT_TRUE;
    rel->get_IsAttributed(&attributed);
    EXPECT_EQ(attributed, VARIANT_FALSE);
    EXPECT_FALSE(com::Ptr<ITable>(rel)) << "a plain relationship class has no table";
    com::Ptr<IRelationship> made;
    ASSERT_EQ(rel->CreateRelationship(object(owners, 1), object(parcels, 1), &made), S_OK)
        << narrow(errorText());
    ASSERT_EQ(rel->CreateRelationship(object(owners, 1), object(parcels, 3), nullptr), S_OK);
    ASSERT_EQ(rel->CreateRelationship(object(owners, 2), object(parcels, 2), nullptr), S_OK);
    // The three relationships leave OwnerRef at 100, 200 and 100 in parcels 1 to 3, which is why
    // the filter finds 1 and 3.
    EXPECT_EQ(searchOids(parcels, whereFilter(u"OwnerRef = 100")), (std::vector<LONG>{1, 3}));

    com::Ptr<ISet> related;
    ASSERT_EQ(rel->GetObjectsRelatedToObject(object(owners, 1), &related), S_OK);
    EXPECT_EQ(oidsOf(related, false), (std::vector<LONG>{1, 3}));
    ASSERT_EQ(rel->GetRelationshipsForObject(object(owners, 2), &related), S_OK);
    EXPECT_EQ(oidsOf(related, true), (std::vector<LONG>{2}));
    ASSERT_EQ(rel->GetObjectsRelatedToObject(object(parcels, 3), &related), S_OK);
    EXPECT_EQ(oidsOf(related, false), (std::vector<LONG>{1})) << "from the destination side";

    // Undoing a plain relationship empties the key and keeps the parcel: row 3 is still there to
    // be found by IS NULL.
    ASSERT_EQ(rel->DeleteRelationship(object(owners, 1), object(parcels, 3)), S_OK);
    EXPECT_EQ(searchOids(parcels, whereFilter(u"OwnerRef IS NULL")), (std::vector<LONG>{3}));
    // Deleting an origin clears the keys that pointed at it.
    com::Ptr<IRow> first;
    owners->GetRow(1, &first);
    ASSERT_EQ(first->Delete(), S_OK);
    // Parcel 1 joins parcel 3, whose key was already null. Parcel 2 still holds 200, the key of
    // the owner that remains, and so is not listed.
    EXPECT_EQ(searchOids(parcels, whereFilter(u"OwnerRef IS NULL")), (std::vector<LONG>{1, 3}));
}

TEST_F(Relationships, AttributedRelationshipsAreRowsOfTheirOwnTable)
{
    com::Ptr<IRelationshipClass> rel = relate(u"Shares", esriRelCardinalityManyToMany, true,
                                              fields({field(u"Percent", esriFieldTypeDouble)}));
    ASSERT_TRUE(rel);
    com::Ptr<ITable> table(rel);
    ASSERT_TRUE(table) << "the relationships are rows of the class's table";
    com::Ptr<IRelationship> share;
    ASSERT_EQ(rel->CreateRelationship(object(owners, 1), object(parcels, 2), &share), S_OK)
        << narrow(errorText());
    // The new relationship is itself a row of that table, so its attributes are written as in any
    // row, by put_Value and then Store.
    com::Ptr<IRow> shareRow(share);
    ASSERT_TRUE(shareRow);
    // The position is looked up by name, since the table also holds the key fields and Percent
    // need not come first.
    LONG percentIndex = -1;
    table->FindField(com::Bstr(u"Percent").get(), &percentIndex);
    shareRow->put_Value(percentIndex, com::Variant(50.0));
    ASSERT_EQ(shareRow->Store(), S_OK);
    ASSERT_EQ(rel->CreateRelationship(object(owners, 2), object(parcels, 2), nullptr), S_OK);
    ASSERT_EQ(rel->CreateRelationship(object(owners, 2), object(parcels, 3), nullptr), S_OK);

    com::Ptr<ISet> related;
    ASSERT_EQ(rel->GetObjectsRelatedToObject(object(parcels, 2), &related), S_OK);
    EXPECT_EQ(oidsOf(related, false), (std::vector<LONG>{1, 2}));
    ASSERT_EQ(rel->GetRelationshipsForObject(object(owners, 1), &related), S_OK);
    com::Ptr<IUnknown> item;
    ASSERT_EQ(related->Next(&item), S_OK);
    com::Variant percent;
    com::Ptr<IRow>(item)->get_Value(percentIndex, &percent);
    EXPECT_EQ(percent.dblVal, 50.0) << "the relationship's attributes come with it";
    com::Ptr<IRelationship> found;
    // A pair that is not related answers S_FALSE, which SUCCEEDED would also accept, so a caller
    // has to compare with S_OK to know that a relationship was found.
    EXPECT_EQ(rel->GetRelationship(object(owners, 2), object(parcels, 3), &found), S_OK);
    EXPECT_EQ(rel->GetRelationship(object(owners, 1), object(parcels, 3), &found), S_FALSE);

    ASSERT_EQ(rel->DeleteRelationship(object(owners, 2), object(parcels, 2)), S_OK);
    LONG count = 0;
    table->RowCount(nullptr, &count);
    // Three were made and 2-2 was removed, leaving 1-2 and 2-3. Deleting parcel 3 then takes 2-3
    // with it, and one row is left.
    EXPECT_EQ(count, 2);
    // Deleting a related object deletes its relationship rows.
    com::Ptr<IRow> parcel;
    parcels->GetRow(3, &parcel);
    ASSERT_EQ(parcel->Delete(), S_OK);
    table->RowCount(nullptr, &count);
    EXPECT_EQ(count, 1);
}

TEST_F(Relationships, DefinitionsAreKeptAndObjectsOfOtherClassesRefused)
{
    // The returned pointer is dropped, and the class is then opened by its name, so what is
    // checked below is the definition the workspace kept.
    relate(u"Kept", esriRelCardinalityOneToMany, false);
    com::Ptr<IRelationshipClass> rel;
    ASSERT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->OpenRelationshipClass(com::Bstr(u"Kept").get(), &rel),
              S_OK);
    com::Ptr<IObjectClass> origin, destination;
    rel->get_OriginClass(&origin);
    rel->get_DestinationClass(&destination);
    com::Bstr originName, foreignKey;
    com::Ptr<IDataset>(origin)->get_Name(originName.out());
    rel->get_OriginForeignKey(foreignKey.out());
    EXPECT_EQ(originName.view(), u"Owners");
    EXPECT_EQ(foreignKey.view(), u"OwnerRef");
    esriRelCardinality cardinality;
    rel->get_Cardinality(&cardinality);
    EXPECT_EQ(cardinality, esriRelCardinalityOneToMany);
    com::Ptr<IEnumRelationshipClass> classes;
    com::Ptr<IObjectClass>(owners)->get_RelationshipClasses(esriRelRoleOrigin, &classes);
    com::Ptr<IRelationshipClass> listed;
    EXPECT_EQ(classes->Next(&listed), S_OK);
    EXPECT_EQ(classes->Next(&listed), S_FALSE);
    // The first object must belong to the origin class. Parcel 1 does not, though both objects are
    // valid rows of the same geodatabase.
    EXPECT_EQ(rel->CreateRelationship(object(parcels, 1), object(parcels, 2), nullptr),
              fdo::E_RELATIONSHIP_INVALID);
    com::Ptr<IRelationshipClass> wrongKey;
    // The key fields are checked when the class is created: Parcels has no NoSuchField, so nothing
    // could hold the relationships.
    EXPECT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->CreateRelationshipClass(
                  com::Bstr(u"Broken").get(), com::Ptr<IObjectClass>(owners), com::Ptr<IObjectClass>(parcels),
                  nullptr, nullptr, esriRelCardinalityOneToMany, esriRelNotificationNone, VARIANT_FALSE,
                  VARIANT_FALSE, nullptr, com::Bstr(u"OwnerKey").get(), nullptr,
                  com::Bstr(u"NoSuchField").get(), nullptr, &wrongKey),
              fdo::E_RELATIONSHIP_INVALID);
    // Deleting a class deletes its relationship classes.
    ASSERT_EQ(com::Ptr<IDataset>(owners)->Delete(), S_OK);
    // The name no longer opens, even though pointers to the relationship class and to its origin
    // were held while Owners was deleted.
    EXPECT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->OpenRelationshipClass(com::Bstr(u"Kept").get(), &rel),
              fdo::E_TABLE_NOT_FOUND);
}

}  // namespace

namespace {

// A relationship that breaks its class's cardinality is refused and leaves
// the related rows as they were.
TEST_F(Relationships, CardinalityIsKept)
{
    // Each case makes owner 1 - parcel 1 first and then one more relationship, which shares the
    // owner, the parcel or both. Sharing the owner tests the limit on the destination side,
    // sharing the parcel the limit on the origin side.
    struct Case {
        const char16_t* name;
        esriRelCardinality cardinality;
        bool attributed;
        LONG secondOwner, secondParcel;  // the relationship made after owner 1 - parcel 1
        bool accepted;
    } cases[] = {
        {u"OneOnePlain", esriRelCardinalityOneToOne, false, 1, 2, false},
        {u"OneOnePlainAgain", esriRelCardinalityOneToOne, false, 1, 1, true},
        {u"OneManyPlain", esriRelCardinalityOneToMany, false, 1, 2, true},
        {u"OneOneOrigin", esriRelCardinalityOneToOne, true, 1, 2, false},
        {u"OneOneDestination", esriRelCardinalityOneToOne, true, 2, 1, false},
        {u"OneManyDestination", esriRelCardinalityOneToMany, true, 2, 1, false},
        {u"OneManyOrigin", esriRelCardinalityOneToMany, true, 1, 2, true},
        {u"ManyMany", esriRelCardinalityManyToMany, true, 2, 1, true},
    };
    // The cases share one workspace, where their relationship classes pile up, so each needs a
    // name of its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.name));
        com::Ptr<IRelationshipClass> rel = relate(c.name, c.cardinality, c.attributed);
        com::Ptr<IRelationship> made;
        ASSERT_EQ(rel->CreateRelationship(object(owners, 1), object(parcels, 1), &made), S_OK)
            << narrow(errorText());
        made = nullptr;
        const HRESULT hr =
            rel->CreateRelationship(object(owners, c.secondOwner), object(parcels, c.secondParcel), &made);
        EXPECT_EQ(hr, c.accepted ? S_OK : fdo::E_RELATIONSHIP_INVALID) << narrow(errorText());
        com::Ptr<ISet> related;
        ASSERT_EQ(rel->GetObjectsRelatedToObject(object(owners, 1), &related), S_OK);
        // Owner 1 ends with two parcels only if the second relationship was accepted, was made for
        // owner 1 and named another parcel. Repeating 1-1 is accepted but adds nothing, and in
        // ManyMany the addition belongs to owner 2, so both still count 1.
        const size_t expected = c.accepted && c.secondOwner == 1 && c.secondParcel != 1 ? 2 : 1;
        EXPECT_EQ(oidsOf(related, false).size(), expected);
        // Clear the rows' keys for the next case.
        for (LONG parcel = 1; parcel <= 3; ++parcel) {
            com::Ptr<IRow> row;
            ASSERT_EQ(parcels->GetRow(parcel, &row), S_OK);
            // Field 2 is OwnerRef, which the plain classes share. A 100 left in parcel 1 would
            // already be a relationship in the next plain class before its case made any.
            row->put_Value(2, com::Variant::null());
            ASSERT_EQ(row->Store(), S_OK);
        }
    }
}

}  // namespace
