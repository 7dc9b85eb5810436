// Relationship features at the writer's close: the class opened (or created
// from its definition) once, relationships made between the rows the source
// IDs were translated to, attributed relationships updated with their
// attributes, deletes by the IDs as given, and every refusal with its number.
#include "plugin/geodbwriter.h"

#include "enginetesting.h"

#include "com/fault.h"

#include "plugin/geodbentrypoints.h"
#include "workspace/geodbworkspacefactory.h"

#include "orx/host/hostfeature.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hostmappingfile.h"
#include "orx/host/hostsession.h"
#include "orx/host/hosttest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace enginetest;
using orxhost::test::logged;

// These tests write relationship features through a GeodbWriter into a small file geodatabase and
// check what they became after the close. The fixture stores parcels and owners directly, opens a
// writer from mapping lines, and reads the results back through its own table pointers. A
// successful write of a relationship only says it was accepted: the class is opened, the rows are
// looked up and the relationships are made in close(), so refusals show there. Most checks read an
// owner's ParcelCode, the foreign key in which a plain relationship stores the parcel's Code.
constexpr const char* kKeyword = "GEODB_OUT";

// Holds one geodatabase, the host objects the library needs, and at most one current writer. The
// tables stay open beside the writer, so a test can look at stored rows without going through the
// code it tests.
class WriterRelationships : public ::testing::Test {
protected:
    // The library must be given its services before a writer is created. The tables are filled
    // through the engine, not through the writer, so their rows do not count as written in the run
    // and their IDs have no translation.
    void SetUp() override
    {
        ORX_initialize(&services);
        gdb = dir.file("rel.gdb");
        com::Ptr<IWorkspace> workspace = createWorkspace(dir, "rel.gdb");
        parcels =
            createTable(workspace, u"Parcels",
                        fields({field(u"OBJECTID", esriFieldTypeOID), field(u"Code", esriFieldTypeInteger)}));
        owners = createTable(
            workspace, u"Owners",
            fields({field(u"OBJECTID", esriFieldTypeOID), field(u"OwnerKey", esriFieldTypeInteger),
                    field(u"ParcelCode", esriFieldTypeInteger)}));
        // Each parcel's Code equals its row ID, 1 to 3, so the next parcel stored becomes row 4.
        // The tests rely on that number.
        for (int code : {1, 2, 3})
            addRow(parcels, {{1, code}});
        // Owner 1 has key 100 and owner 2 key 200, and both start with ParcelCode 1, so both are
        // related to parcel 1 as soon as a plain class is made over these fields.
        for (int key : {100, 200})
            addRow(owners, {{1, key}, {2, 1}});
        features = com::Ptr<IFeatureWorkspace>(workspace);
    }
    // The order matters: the writer goes first, while the services and the workspace factory still
    // exist, then the fixture's own references, and only then the factory. Faults are reset last
    // so that none reaches the next test.
    void TearDown() override
    {
        if (writer)
            ORX_destroyWriter(writer);
        parcels = owners = nullptr;
        features = nullptr;
        ORX_initialize(nullptr);
        GeodbWorkspaceFactory::destroyForTesting();
        com::faults().reset();
    }

    // Takes pairs of field index and value, where index 0 is OBJECTID. A fatal assertion returns
    // from this helper only, so the calling test goes on even if a row could not be stored.
    static void addRow(ITable* table, std::initializer_list<std::pair<LONG, int>> values)
    {
        com::Ptr<IRow> row;
        ASSERT_EQ(table->CreateRow(&row), S_OK);
        for (auto [index, value] : values)
            row->put_Value(index, com::Variant(static_cast<int32_t>(value)));
        ASSERT_EQ(row->Store(), S_OK);
    }

    // Makes a class from Parcels (origin, key Code) to Owners (destination, key OwnerKey). A plain
    // class keeps the parcel's Code in the owner's ParcelCode and has no rows of its own. An
    // attributed class has its own table, with ParcelFK and OwnerFK holding the two keys ahead of
    // the given attributes. The check is an EXPECT because a fatal assertion cannot be used in a
    // function that returns a value.
    com::Ptr<IRelationshipClass> relate(const std::u16string& name, bool attributed,
                                        IFields* attributes = nullptr)
    {
        com::Ptr<IRelationshipClass> rel;
        EXPECT_EQ(features->CreateRelationshipClass(
                      com::Bstr(name).get(), com::Ptr<IObjectClass>(parcels), com::Ptr<IObjectClass>(owners),
                      com::Bstr(u"").get(), com::Bstr(u"").get(), esriRelCardinalityOneToMany,
                      esriRelNotificationNone, VARIANT_FALSE, attributed ? VARIANT_TRUE : VARIANT_FALSE,
                      attributes, com::Bstr(u"Code").get(), com::Bstr(u"OwnerKey").get(),
                      com::Bstr(attributed ? u"ParcelFK" : u"ParcelCode").get(), com::Bstr(u"OwnerFK").get(),
                      &rel),
                  S_OK)
            << narrow(errorText());
        return rel;
    }

    // Each line must begin with its underscore, since the keyword is put directly before it: "_DEF
    // Parcels" is loaded as "GEODB_OUT_DEF Parcels". The writer is kept in the fixture, so
    // TearDown destroys it even when a test stops early.
    GeodbWriter& open(const std::vector<std::string>& lines)
    {
        // Every feature names its operation.
        std::string text = std::string(kKeyword) + "_WRITER_MODE UPDATE\n";
        for (const std::string& line : lines)
            text += std::string(kKeyword) + line + "\n";
        EXPECT_TRUE(mapping.loadText(text)) << mapping.lastError();
        EXPECT_EQ(ORX_createWriter(&log, &mapping, nullptr, &writer, "GEODATABASE_FILE", kKeyword), 0u);
        auto& geodbWriter = *static_cast<GeodbWriter*>(writer);
        EXPECT_EQ(geodbWriter.open(gdb.c_str()), 0u) << orxhost::test::describe(log);
        return geodbWriter;
    }

    // The source ID travels in geodb_oid, apart from the row ID the geodatabase gives. Together
    // with the mark that the feature has relationships, it lets a later relationship name this
    // parcel by its source ID.
    static uint32_t writeParcel(GeodbWriter& w, int64_t sourceId, int code)
    {
        orxhost::HostFeature feature;
        feature.setFeatureType("Parcels");
        feature.setAttributeInt("Code", code);
        feature.setAttribute("geodb_feature_has_relationships", "yes");
        feature.setAttributeInt64("geodb_oid", sourceId);
        feature.setAttribute("orx_db_operation", "INSERT");
        return w.write(feature);
    }

    // An ID of 0 leaves its attribute out altogether, which is how a test makes a relationship
    // with a missing end. Percent is set for plain classes too, though they have no field for it.
    static uint32_t writeRelationship(GeodbWriter& w, const char* type, int64_t origin, int64_t destination,
                                      const char* geodbType = "geodb_relationship",
                                      const char* operation = "INSERT")
    {
        orxhost::HostFeature feature;
        feature.setFeatureType(type);
        feature.setAttribute("geodb_type", geodbType);
        if (origin)
            feature.setAttributeInt64("geodb_rel_origin_oid", origin);
        if (destination)
            feature.setAttributeInt64("geodb_rel_destination_oid", destination);
        feature.setAttributeReal("Percent", 25.5);
        feature.setAttribute("orx_db_operation", operation);
        return w.write(feature);
    }

    static com::Ptr<IRow> rowOf(ITable* table, LONG oid)
    {
        com::Ptr<IRow> row;
        EXPECT_EQ(table->GetRow(oid, &row), S_OK);
        return row;
    }

    // Gives the Code of the parcel an owner is related to, or -1 when the field holds no integer,
    // as after its relationship was deleted.
    int parcelCodeOf(LONG owner)
    {
        com::Ptr<IRow> row;
        EXPECT_EQ(owners->GetRow(owner, &row), S_OK);
        com::Variant value;
        row->get_Value(2, value.out());
        return value.vt == VT_I4 ? value.lVal : -1;
    }

    // Members are built in this order, and the later ones need the earlier: the session and the
    // mapping file take the log, and the services take the session.
    TempDir dir;
    std::string gdb;
    orxhost::HostLogFile log;
    orxhost::HostSession session{&log};
    orxhost::HostPluginServices services{session};
    orxhost::HostMappingFile mapping{&log};
    IORXWriter* writer = nullptr;
    com::Ptr<ITable> parcels, owners;
    com::Ptr<IFeatureWorkspace> features;
};

const char* const kTables[] = {"_DEF Parcels geodb_type geodb_table Code integer",
                               "_DEF Owners geodb_type geodb_table OwnerKey integer ParcelCode integer"};

// The class exists only as a definition line here, so the close has to create it before it can
// relate anything. Parcel 7 takes Code 70, and the relationship from 7 to 2 must therefore leave
// 70 in owner 2.
TEST_F(WriterRelationships, ADefinedClassIsCreatedAndRelatesTheRowsTheSourceIdsBecame)
{
    GeodbWriter& w = open({kTables[0], kTables[1],
                           "_DEF ParcelOwners geodb_type geodb_relationship GEODB_REL_ORIGIN_CLASS Parcels "
                           "GEODB_REL_DESTINATION_CLASS Owners GEODB_REL_ORIGIN_PRIMARY_KEY Code "
                           "GEODB_REL_ORIGIN_FOREIGN_KEY ParcelCode"});
    // Source row 7 is stored as row 4; owner 2 is not written in this run
    // and keeps its ID.
    ASSERT_EQ(writeParcel(w, 7, 70), 0u) << orxhost::test::describe(log);
    ASSERT_EQ(writeRelationship(w, "ParcelOwners", 7, 2), 0u);
    // Source row 3 was not written in this run: used as it is, warned once.
    ASSERT_EQ(writeRelationship(w, "ParcelOwners", 3, 1), 0u);
    // The same relationship a second time: the close must still succeed, and the warning must not
    // be repeated.
    ASSERT_EQ(writeRelationship(w, "ParcelOwners", 3, 1), 0u);
    ASSERT_EQ(w.close(), 0u) << orxhost::test::describe(log);
    // 70 can only come from the new row 4. Used untranslated, 7 would name no parcel, as the rows
    // end at 4.
    EXPECT_EQ(parcelCodeOf(2), 70);
    EXPECT_EQ(parcelCodeOf(1), 3);
    // One warning for two features, and none for the owners' IDs, although no owner was written in
    // this run either.
    EXPECT_EQ(log.messages(kUntranslatedRelationshipId).size(), 1u);
    EXPECT_TRUE(logged(log, kUntranslatedRelationshipId, kORXWarning,
                       {"Esri Geodatabase", "ParcelOwners", "origin", "3", "Parcels"}));
    com::Ptr<IRelationshipClass> created;
    EXPECT_EQ(features->OpenRelationshipClass(com::Bstr(u"ParcelOwners").get(), &created), S_OK);
}

// Without transactions nothing commits the rows before the close: the
// relationships still find the rows written in the same run.
TEST_F(WriterRelationships, RowsWrittenWithoutTransactionsAreRelatedAtTheClose)
{
    GeodbWriter& w = open({"_TRANSACTION_TYPE NONE", kTables[0], kTables[1],
                           "_DEF ParcelOwners geodb_type geodb_relationship GEODB_REL_ORIGIN_CLASS Parcels "
                           "GEODB_REL_DESTINATION_CLASS Owners GEODB_REL_ORIGIN_PRIMARY_KEY Code "
                           "GEODB_REL_ORIGIN_FOREIGN_KEY ParcelCode"});
    ASSERT_EQ(writeParcel(w, 7, 70), 0u) << orxhost::test::describe(log);
    ASSERT_EQ(writeRelationship(w, "ParcelOwners", 7, 2), 0u);
    ASSERT_EQ(w.close(), 0u) << orxhost::test::describe(log);
    EXPECT_EQ(parcelCodeOf(2), 70);
}

// Source parcel 9 is stored with Code 90 and related to owner 2, whose key is 200. The class's own
// table must then hold one row of 90, 200 and the feature's Percent, 25.5, in fields 1 to 3 after
// the row ID.
TEST_F(WriterRelationships, AttributedRelationshipsTakeTheFeaturesAttributes)
{
    com::Ptr<IRelationshipClass> shares =
        relate(u"Shares", true, fields({field(u"Percent", esriFieldTypeDouble)}));
    GeodbWriter& w =
        open({kTables[0], "_DEF Shares geodb_type geodb_attributed_relationship Percent double"});
    ASSERT_EQ(writeParcel(w, 9, 90), 0u);
    ASSERT_EQ(writeRelationship(w, "Shares", 9, 2, "geodb_attributed_relationship"), 0u);
    ASSERT_EQ(w.close(), 0u) << orxhost::test::describe(log);
    com::Ptr<ICursor> cursor;
    ASSERT_EQ(com::Ptr<ITable>(shares)->Search(nullptr, VARIANT_FALSE, &cursor), S_OK);
    com::Ptr<IRow> row;
    ASSERT_EQ(cursor->NextRow(&row), S_OK);
    com::Variant parcel, owner, percent;
    row->get_Value(1, parcel.out());
    row->get_Value(2, owner.out());
    row->get_Value(3, percent.out());
    EXPECT_EQ(parcel.lVal, 90);
    EXPECT_EQ(owner.lVal, 200);
    EXPECT_EQ(percent.dblVal, 25.5);
    row = nullptr;
    // S_FALSE marks the end of the cursor, so exactly one relationship was stored.
    EXPECT_EQ(cursor->NextRow(&row), S_FALSE);
}

// Source ID 1 is made ambiguous on purpose. Translated, the delete would look at row 4 with Code
// 40, to which owner 1 is not related. Taken as given, it clears owner 1's ParcelCode and leaves
// owner 2 with 1.
TEST_F(WriterRelationships, DeletesUseTheIdsAsGiven)
{
    relate(u"ParcelOwners", false);
    GeodbWriter& w = open({kTables[0], "_DEF ParcelOwners geodb_type geodb_relationship"});
    // Source row 1 becomes row 4, but the delete names the stored row 1,
    // which owner 1 is related to.
    ASSERT_EQ(writeParcel(w, 1, 40), 0u);
    ASSERT_EQ(writeRelationship(w, "ParcelOwners", 1, 1, "geodb_relationship", "DELETE"), 0u);
    ASSERT_EQ(w.close(), 0u) << orxhost::test::describe(log);
    EXPECT_EQ(parcelCodeOf(1), -1);
    EXPECT_EQ(parcelCodeOf(2), 1);
}

TEST_F(WriterRelationships, RefusedRelationshipsFailTheCloseWithTheirNumbers)
{
    // An origin or destination of 0 is left out of the feature, and a null fault arms nothing. The
    // number and parameters are those of the error expected at the close.
    struct Case {
        const char* why;
        const char* operation;
        const char* type;
        int64_t origin, destination;
        const char* fault;
        uint32_t number;
        std::vector<std::string> parameters;
    } cases[] = {
        {"no destination",
         "INSERT",
         "ParcelOwners",
         1,
         0,
         nullptr,
         kRelationshipIdMissing,
         {"geodb_rel_destination_oid"}},
        {"no such row",
         "INSERT",
         "ParcelOwners",
         99,
         1,
         nullptr,
         kRelatedRowMissing,
         {"origin", "99", "Parcels"}},
        {"update of a plain class", "UPDATE", "ParcelOwners", 1, 1, nullptr, kRelationshipNotAttributed, {}},
        {"engine refuses",
         "INSERT",
         "ParcelOwners",
         2,
         1,
         "IRelationshipClass::CreateRelationship",
         kRelationshipNotCreated,
         {"2", "1"}},
        {"engine refuses to delete",
         "DELETE",
         "ParcelOwners",
         1,
         1,
         "IRelationshipClass::DeleteRelationship",
         kRelationshipNotDeleted,
         {"1", "1"}},
        {"a table", "INSERT", "Parcels", 1, 1, nullptr, kUnexpectedObject, {}},
    };
    relate(u"ParcelOwners", false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        log.clear();
        GeodbWriter& w = open({std::string("_DEF ") + c.type + " geodb_type geodb_relationship"});
        if (c.fault)
            com::faults().arm(c.fault, E_FAIL, u"refused", 1);
        // The write succeeds in every case, even with an ID missing or a type that is really a
        // table: the refusal comes only when the held feature is replayed.
        ASSERT_EQ(writeRelationship(w, c.type, c.origin, c.destination, "geodb_relationship", c.operation),
                  0u)
            << orxhost::test::describe(log);
        EXPECT_EQ(w.close(), kPipelineDeliveryFailed);
        EXPECT_TRUE(logged(log, c.number, kORXError, c.parameters));
        // Trying again finds nothing left to replay, but the close failed.
        EXPECT_EQ(w.close(), kPipelineDeliveryFailed);
        // The log was cleared before the writer was opened, so this covers both attempts: a close
        // that fails does not report the writer as closing.
        EXPECT_EQ(log.count(kWriterClosing), 0u);
        ORX_destroyWriter(writer);
        GeodbWorkspaceFactory::destroyForTesting();
        com::faults().reset();
        // Nothing was related or unrelated.
        EXPECT_EQ(parcelCodeOf(1), 1);
        // Both owners started with 1. A relationship made by mistake from parcel 2 would leave 2
        // in owner 1, and a delete that went through would give -1.
        EXPECT_EQ(parcelCodeOf(2), 1);
    }
}

// An update names the relationship by RID, its row ID in the class's table, and carries no origin
// or destination ID. The relationship is first made through the engine as row 1 without a Percent,
// so the 75.0 read at the end comes from the update.
TEST_F(WriterRelationships, AttributedRelationshipsAreUpdatedByTheirRowId)
{
    com::Ptr<IRelationshipClass> shares =
        relate(u"Shares", true, fields({field(u"Percent", esriFieldTypeDouble)}));
    com::Ptr<IRelationship> made;
    ASSERT_EQ(shares->CreateRelationship(com::Ptr<IObject>(rowOf(parcels, 1)),
                                         com::Ptr<IObject>(rowOf(owners, 1)), &made),
              S_OK);
    made = nullptr;
    GeodbWriter& w = open({"_DEF Shares geodb_type geodb_attributed_relationship Percent double"});
    orxhost::HostFeature feature;
    feature.setFeatureType("Shares");
    feature.setAttribute("geodb_type", "geodb_attributed_relationship");
    feature.setAttribute("orx_db_operation", "UPDATE");
    feature.setAttributeInt("RID", 1);
    feature.setAttributeReal("Percent", 75.0);
    ASSERT_EQ(w.write(feature), 0u);
    ASSERT_EQ(w.close(), 0u) << orxhost::test::describe(log);
    com::Ptr<IRow> row = rowOf(com::Ptr<ITable>(shares), 1);
    com::Variant percent;
    row->get_Value(3, percent.out());
    EXPECT_EQ(percent.dblVal, 75.0);
}

// Held relationship features come back sorted by type: each type's class is
// opened and its related rows fetched once, however the features were mixed.
TEST_F(WriterRelationships, EachRelationshipTypeIsPreparedOnce)
{
    relate(u"ParcelOwners", false);
    relate(u"Tenancies", false);
    // The two types alternate in the writes. Prepared at each change of type, they would need 8
    // searches; grouped by type, 2 types with 2 end classes each need 4.
    GeodbWriter& w = open(
        {"_DEF ParcelOwners geodb_type geodb_relationship", "_DEF Tenancies geodb_type geodb_relationship"});
    for (int i = 0; i < 2; ++i)
        for (const char* type : {"ParcelOwners", "Tenancies"})
            ASSERT_EQ(writeRelationship(w, type, 2, 1), 0u);
    // Cleared here so that the counts below cover the close alone.
    com::journal().clear();
    ASSERT_EQ(w.close(), 0u) << orxhost::test::describe(log);
    // Both end classes of each type, searched whole: no rows of them were
    // written in this run.
    EXPECT_EQ(com::journal().count("ITable::Search"), 4u);
    EXPECT_EQ(com::journal().count("IRelationshipClass::CreateRelationship"), 4u);
}

// The fault strikes while the close fetches the rows of an end class, before any relationship is
// made. The close must fail as a whole and not relate whatever rows it has.
TEST_F(WriterRelationships, RelatedRowsThatCannotBeFetchedFailTheClose)
{
    relate(u"ParcelOwners", false);
    GeodbWriter& w = open({"_DEF ParcelOwners geodb_type geodb_relationship"});
    ASSERT_EQ(writeRelationship(w, "ParcelOwners", 2, 1), 0u);
    com::faults().arm("ITable::Search", E_FAIL, u"the disk is gone", 1);
    EXPECT_EQ(w.close(), kPipelineDeliveryFailed);
    // A located error line names the call.
    bool located = false;
    // rfind with position 0 tests only for a prefix, so the text that follows the HRESULT is left
    // open. The number is E_FAIL, 0x80004005, as a signed decimal.
    for (const orxhost::LogRecord& record : log.records())
        located |= record.severity == kORXError &&
                   record.text.rfind("Error occurred using ITable::Search(). HRESULT = -2147467259.", 0) == 0;
    EXPECT_TRUE(located) << orxhost::test::describe(log);
    EXPECT_EQ(com::journal().count("IRelationshipClass::CreateRelationship"), 0u);
}

}  // namespace
