// Relationship classes as datasets: what a read shows of them (schema with
// the class's description, metadata), what the writer opens, the classes it
// creates against the engine's catalog, and its refusals.
#include "dataset/geodbrelationshipclass.h"

#include "datasettesting.h"

#include "core/writersettings.h"

using namespace dstest;
using orxhost::test::logged;

namespace {

// Two plain tables, Parcels and Owners, serve as the ends of each relationship. Read tests let the
// engine create the class and look at it through the plug-in; write tests fill the parameters, let
// the plug-in create the class and check the engine's catalog.
class RelationshipClassTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        writer.formatType = kFormatFile;
        workspace = makeGeodatabase(dir.path());
        parcels = makeTable(workspace, u"Parcels", {{u"Code", esriFieldTypeInteger}});
        owners = makeTable(workspace, u"Owners",
                           {{u"OwnerKey", esriFieldTypeInteger}, {u"ParcelCode", esriFieldTypeInteger}});
    }

    // Creates a class through the engine alone, as the input of the read tests. The attributed
    // flag decides three things together: many-to-many instead of one-to-many, a relationship
    // table of its own, and the origin foreign key, which is ParcelFK in that table or else
    // ParcelCode, a field of Owners.
    com::Ptr<IRelationshipClass> relate(const std::u16string& name, bool attributed,
                                        IFields* attributes = nullptr)
    {
        com::Ptr<IRelationshipClass> created;
        EXPECT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->CreateRelationshipClass(
                      bstr(name).get(), com::Ptr<IObjectClass>(parcels), com::Ptr<IObjectClass>(owners),
                      bstr(u"owned by").get(), bstr(u"owns").get(),
                      attributed ? esriRelCardinalityManyToMany : esriRelCardinalityOneToMany,
                      esriRelNotificationForward, VARIANT_FALSE, attributed ? VARIANT_TRUE : VARIANT_FALSE,
                      attributes, bstr(u"Code").get(), bstr(u"OwnerKey").get(),
                      bstr(attributed ? u"ParcelFK" : u"ParcelCode").get(), bstr(u"OwnerFK").get(), &created),
                  S_OK);
        return created;
    }

    // The object is not yet bound to a dataset; the test does that with initializeForReading or
    // open.
    std::unique_ptr<GeodbRelationshipClass> reading(const char* name, int32_t kind)
    {
        return std::make_unique<GeodbRelationshipClass>(orxhost::HostString(name), &log, kind,
                                                        orxhost::HostString(""), &settings);
    }

    // Passes the address of the fixture's parameters, so the tests fill them before they define
    // the class, and the object must not outlive the fixture.
    std::unique_ptr<GeodbRelationshipClass>
    writing(const char* name, std::shared_ptr<GeodbAttributeDefinitions> definition = nullptr)
    {
        return std::make_unique<GeodbRelationshipClass>(&log, orxhost::HostString(name), &parameters,
                                                        std::move(definition), &writer);
    }

    // Adds to the parameters already there, so a test that describes several classes has to clear
    // them in between. The argument hides the fixture's settings member inside this method.
    void describe(const char* type, std::initializer_list<std::pair<const char*, const char*>> settings)
    {
        parameters.set("geodb_type", type);
        for (const auto& [key, value] : settings)
            parameters.set(key, value);
    }

    // Declared before the interface pointers and so destroyed after them: workspace and tables are
    // released first.
    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    com::Ptr<ITable> parcels, owners;
    // Needs the address of the log, which the base class has constructed by then.
    GeodbWriterSettings writer{&log};
    ParameterDictionary parameters{orxHashString, 16, orxEqualString};
    orxhost::HostFeature schema;
};

TEST_F(RelationshipClassTest, TheSchemaDescribesTheClassAndItsAttributes)
{
    // One class of each kind: the first keeps its key in Owners, the second has a table of its own
    // with Percent as an additional attribute.
    relate(u"ParcelOwners", false);
    relate(u"Shares", true, fields({field({u"Percent", esriFieldTypeDouble})}));
    struct Case {
        const char* name;
        int32_t kind;
        const char* type;
        const char* cardinality;
        const char* originForeignKey;
        bool hasAttributes;
    } cases[] = {
        {"ParcelOwners", kKindRelationship, "geodb_relationship", "one_to_many", "ParcelCode", false},
        {"Shares", kKindAttributedRelationship, "geodb_attributed_relationship", "many_to_many", "ParcelFK",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        com::Ptr<IRelationshipClass> opened;
        ASSERT_EQ(
            com::Ptr<IFeatureWorkspace>(workspace)->OpenRelationshipClass(bstr(u16(c.name)).get(), &opened),
            S_OK);
        auto rc = reading(c.name, c.kind);
        ASSERT_EQ(rc->initializeForReading(com::Ptr<IDataset>(opened)), 0u);
        EXPECT_TRUE(rc->isOpen());
        // Neither kind reports a shape or an object id field, not even the attributed class that
        // has a table behind it.
        EXPECT_EQ(std::string(rc->getShapeFieldName().data()), "");
        EXPECT_EQ(rc->getOIDFieldName().str(), "");
        orxhost::HostFeature feature;
        bool ready = false;
        ASSERT_EQ(rc->getSchema(feature, ready), 0u);
        EXPECT_TRUE(ready);
        EXPECT_EQ(std::string(feature.getFeatureType()), c.name);
        // In the schema this entry names the kind of relationship; in the metadata feature below
        // the same list says that there is no geometry.
        EXPECT_EQ(attribute(feature, "orx_geometry{0}"), c.type);
        EXPECT_EQ(attribute(feature, "GEODB_REL_ORIGIN_CLASS"), "Parcels");
        EXPECT_EQ(attribute(feature, "GEODB_REL_DESTINATION_CLASS"), "Owners");
        EXPECT_EQ(attribute(feature, "GEODB_REL_ORIGIN_PRIMARY_KEY"), "Code");
        // The value shows where the key is kept: ParcelCode is a field of Owners, ParcelFK one of
        // the relationship table.
        EXPECT_EQ(attribute(feature, "GEODB_REL_ORIGIN_FOREIGN_KEY"), c.originForeignKey);
        EXPECT_EQ(attribute(feature, "GEODB_REL_CARDINALITY"), c.cardinality);
        EXPECT_EQ(attribute(feature, "GEODB_REL_NOTIFICATION"), "forward");
        EXPECT_EQ(attribute(feature, "GEODB_REL_COMPOSITE"), "no");
        EXPECT_EQ(attribute(feature, "GEODB_REL_FORWARD_LABEL"), "owned by");
        EXPECT_EQ(attribute(feature, "GEODB_REL_BACKWARD_LABEL"), "owns");
        // The class's own attributes are listed in the schema next to its description, and only
        // the attributed class has any.
        EXPECT_EQ(feature.attributeExists("Percent"), c.hasAttributes);

        orxhost::HostFeature metadata;
        ASSERT_EQ(rc->getMetadata(metadata, ready), 0u);
        EXPECT_EQ(attribute(metadata, "geodb_type"), "geodb_metadata");
        EXPECT_EQ(attribute(metadata, "orx_contains_spatial_column"), "no");
        orxhost::HostStringArray geometries;
        EXPECT_TRUE(metadata.getListAttribute("orx_geometry", geometries));
        ASSERT_EQ(geometries.count(), 1u);
        EXPECT_EQ(std::string(geometries.getElementText(0)), "orx_no_geom");
    }
}

TEST_F(RelationshipClassTest, WhatIsNoRelationshipClassIsRefused)
{
    auto rc = reading("Parcels", kKindRelationship);
    // The call returns a plain 1; the number that tells the reason is found in the log.
    EXPECT_EQ(rc->initializeForReading(com::Ptr<IDataset>(parcels)), 1u);
    EXPECT_TRUE(logged(log, kNotARelationshipClass, kORXError, {"Parcels"}));
    // The object stays bound to what it was given.
    EXPECT_TRUE(rc->isOpen());
    auto none = reading("None", kKindRelationship);
    // Without an object there is nothing to bind, so the status is another one and the object
    // stays closed, unlike the case above.
    EXPECT_EQ(none->open(nullptr), kUnexpectedObject);
    EXPECT_FALSE(none->isOpen());
}

TEST_F(RelationshipClassTest, ADescribedClassIsCreatedInTheCatalog)
{
    // Every value differs from what relate passes for an attributed class, as far as cardinality,
    // notification and composite go, so the checks below can tell a setting that was used from one
    // that was ignored. The backward label is left out, and the class is created all the same.
    describe("geodb_attributed_relationship", {{"GEODB_REL_ORIGIN_CLASS", "Parcels"},
                                               {"GEODB_REL_DESTINATION_CLASS", "Owners"},
                                               {"GEODB_REL_ORIGIN_PRIMARY_KEY", "Code"},
                                               {"GEODB_REL_ORIGIN_FOREIGN_KEY", "ParcelFK"},
                                               {"GEODB_REL_DEST_PRIMARY_KEY", "OwnerKey"},
                                               {"GEODB_REL_DEST_FOREIGN_KEY", "OwnerFK"},
                                               {"GEODB_REL_CARDINALITY", "one_to_one"},
                                               {"GEODB_REL_NOTIFICATION", "both"},
                                               {"GEODB_REL_COMPOSITE", "yes"},
                                               {"GEODB_REL_FORWARD_LABEL", "owned by"}});
    // What a read of an attributed class lists: its ID and keys, then its
    // own attributes; only the latter become fields of the new class.
    auto definition = std::make_shared<GeodbAttributeDefinitions>();
    for (auto [name, type] :
         {std::pair{"RID", "integer"}, std::pair{"ParcelFK", "integer"}, std::pair{"OwnerFK", "integer"},
          std::pair{"Percent", "double"}, std::pair{"Note", "char(30)"}}) {
        // An entry is a list of two strings, the field name first and its type second.
        auto entry = std::make_shared<ORXObsoleteStringArrayImp>();
        entry->append(name);
        entry->append(type);
        definition->push_back(entry);
    }
    auto rc = writing("Shares", definition);
    ASSERT_EQ(rc->defineForWriting(schema, com::Ptr<IUnknown>(workspace)), 0u)
        << orxhost::test::describe(log);
    // Defining only takes in the description. Nothing is bound until create has made the class, so
    // create must follow a successful definition.
    EXPECT_FALSE(rc->isOpen());
    ASSERT_EQ(rc->create(), 0u) << orxhost::test::describe(log);
    EXPECT_TRUE(rc->isOpen());
    EXPECT_TRUE(logged(log, kCreatingRelationshipClass, kORXInform,
                       {"Esri Geodatabase", "Shares", "Parcels", "Owners"}));

    // Opened anew through the engine, so the checks below see what the catalog holds and not what
    // the plug-in's object remembers.
    com::Ptr<IRelationshipClass> stored;
    ASSERT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->OpenRelationshipClass(bstr(u"Shares").get(), &stored),
              S_OK);
    esriRelCardinality cardinality{};
    esriRelNotification notification{};
    // Both flags start as false and are expected to be true, so a call that left them untouched
    // would fail the test.
    VARIANT_BOOL composite = VARIANT_FALSE, attributed = VARIANT_FALSE;
    stored->get_Cardinality(&cardinality);
    stored->get_Notification(&notification);
    stored->get_IsComposite(&composite);
    stored->get_IsAttributed(&attributed);
    EXPECT_EQ(cardinality, esriRelCardinalityOneToOne);
    EXPECT_EQ(notification, esriRelNotificationBoth);
    EXPECT_EQ(composite, VARIANT_TRUE);
    EXPECT_EQ(attributed, VARIANT_TRUE);
    com::Bstr label, key;
    stored->get_ForwardPathLabel(label.out());
    stored->get_DestinationForeignKey(key.out());
    EXPECT_EQ(label.view(), u"owned by");
    EXPECT_EQ(key.view(), u"OwnerFK");
    com::Ptr<IObjectClass> origin;
    ASSERT_EQ(stored->get_OriginClass(&origin), S_OK);
    com::Bstr originName;
    com::Ptr<IDataset>(origin)->get_Name(originName.out());
    EXPECT_EQ(originName.view(), u"Parcels");
    // The relationship table: its ID, the two keys and the attributes given.
    std::vector<std::u16string> names;
    com::Ptr<IFields> tableFields;
    // An attributed class can also be used as a table, and its fields are those of the
    // relationship table.
    ASSERT_EQ(com::Ptr<ITable>(stored)->get_Fields(&tableFields), S_OK);
    LONG count = 0;
    tableFields->get_FieldCount(&count);
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IField> f;
        tableFields->get_Field(i, &f);
        com::Bstr name;
        f->get_Name(name.out());
        names.emplace_back(name.view());
    }
    // Five definitions went in and five fields come out. The exact list shows that the ID and the
    // two keys were not added a second time and that Percent and Note keep their order.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"RID", u"ParcelFK", u"OwnerFK", u"Percent", u"Note"}));
}

TEST_F(RelationshipClassTest, ClassesThatCannotBeMadeAreRefusedWithTheirNumbers)
{
    // The expected status is also the number of the message that has to be logged. A fault is
    // named only where the description is good and the engine itself has to refuse.
    struct Case {
        const char* why;
        std::vector<std::pair<const char*, const char*>> settings;
        const char* fault;
        uint32_t status;
        std::vector<std::string> parameters;
    } cases[] = {
        {"no description", {}, nullptr, kCannotCreateKind, {"geodb_relationship"}},
        {"no origin key",
         {{"GEODB_REL_ORIGIN_CLASS", "Parcels"}, {"GEODB_REL_DESTINATION_CLASS", "Owners"}},
         nullptr,
         kCannotCreateKind,
         {"geodb_relationship"}},
        {"unknown cardinality",
         {{"GEODB_REL_ORIGIN_CLASS", "Parcels"},
          {"GEODB_REL_DESTINATION_CLASS", "Owners"},
          {"GEODB_REL_ORIGIN_PRIMARY_KEY", "Code"},
          {"GEODB_REL_ORIGIN_FOREIGN_KEY", "ParcelCode"},
          {"GEODB_REL_CARDINALITY", "some"}},
         nullptr,
         kRelationshipSettingUnknown,
         {"GEODB_REL_CARDINALITY", "some", "Rel"}},
        {"missing end",
         {{"GEODB_REL_ORIGIN_CLASS", "Parcels"},
          {"GEODB_REL_DESTINATION_CLASS", "Nowhere"},
          {"GEODB_REL_ORIGIN_PRIMARY_KEY", "Code"},
          {"GEODB_REL_ORIGIN_FOREIGN_KEY", "ParcelCode"}},
         nullptr,
         kRelationshipEndNotOpened,
         {"destination", "Nowhere", "Rel", "-2147220655", "There is no table Nowhere."}},
        {"engine refuses",
         {{"GEODB_REL_ORIGIN_CLASS", "Parcels"},
          {"GEODB_REL_DESTINATION_CLASS", "Owners"},
          {"GEODB_REL_ORIGIN_PRIMARY_KEY", "Code"},
          {"GEODB_REL_ORIGIN_FOREIGN_KEY", "ParcelCode"}},
         "IFeatureWorkspace::CreateRelationshipClass",
         kDatasetNotCreated,
         {"relationship class", "Rel", std::to_string(E_FAIL), "the catalog is full"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Settings of the case before would otherwise remain and supply the very keys that this
        // case leaves out.
        parameters.clear();
        log.clear();
        // Sets only the type, so the first case reaches the writer with no description of the
        // relationship at all.
        describe("geodb_relationship", {});
        for (const auto& [key, value] : c.settings)
            parameters.set(key, value);
        auto rc = writing("Rel");
        uint32_t status = rc->defineForWriting(schema, com::Ptr<IUnknown>(workspace));
        // A refusal may come from either step, and create is called only after a successful
        // definition. The status compared below is that of the step which refused.
        if (status == 0) {
            // Armed right before create, so the definition runs undisturbed and the fault strikes
            // the creation.
            if (c.fault)
                com::faults().arm(c.fault, E_FAIL, u"the catalog is full", 1);
            status = rc->create();
        }
        EXPECT_EQ(status, c.status);
        EXPECT_TRUE(logged(log, c.status, kORXError, c.parameters)) << orxhost::test::describe(log);
        EXPECT_FALSE(rc->isOpen());
        com::Ptr<IRelationshipClass> none;
        // The refused class must not be found in the catalog. This also keeps the name Rel free
        // for the next case.
        EXPECT_NE(com::Ptr<IFeatureWorkspace>(workspace)->OpenRelationshipClass(bstr(u"Rel").get(), &none),
                  S_OK);
    }
    // The faults outlive the fixture, so one that was not used up must not reach the next test.
    com::faults().reset();
}

}  // namespace
