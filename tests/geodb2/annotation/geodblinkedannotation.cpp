// Feature-linked annotation merged into the features it labels as the
// "geodb_text{}." lists.
#include "annotationtesting.h"

#include "core/orxobsoletestringimp.h"
#include "dataset/geodbfeatureclass.h"

#include "arcobjects/relationship.h"

using namespace annotest;

namespace {

// Labels point features with annotation rows through a relationship class and checks the lists
// that reading the points produces. A test calls relate(), inserts roads, stores annotations with
// a road's object id as the linked feature id, and then calls readRoads(). list() gathers one
// attribute over the numbered entries of a feature. The entries of one index belong to one
// annotation, so the lists of a feature have to stay in step.
class LinkedAnnotation : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        settings.formatType = kFormatFile;
        // Switches the merging on; it has to be set before the roads are read.
        settings.mergeFeatureLinkedAnnos = 1;
        workspace = makeGeodatabase(dir.path());
        roads = makeFeatureClass(workspace, u"Roads", {esriGeometryPoint});
        labels = makeAnnotationClass(workspace, u"RoadLabels", 1000.0, 9, "[]");
    }

    // Relates one road to many rows: OBJECTID of the road is matched with kAnnoFeatureIdField of
    // the destination. A failed ASSERT leaves this function but not the calling test. The local
    // pointer may go on return, since the relationship class is kept in the workspace.
    void relate(IFeatureClass* destination, const std::u16string& name)
    {
        com::Ptr<IRelationshipClass> relationship;
        ASSERT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->CreateRelationshipClass(
                      bstr(name).get(), com::Ptr<IObjectClass>(roads), com::Ptr<IObjectClass>(destination),
                      nullptr, nullptr, esriRelCardinalityOneToMany, esriRelNotificationNone, VARIANT_FALSE,
                      VARIANT_FALSE, nullptr, bstr(u"OBJECTID").get(), nullptr,
                      bstr(kAnnoFeatureIdField).get(), nullptr, &relationship),
                  S_OK);
    }

    // The roads are read, not the labels: the annotation texts arrive as attributes of the point
    // features.
    std::vector<std::unique_ptr<orxhost::HostFeature>> readRoads()
    {
        settings.currentTableName = ORXObsoleteStringImp("Roads");
        GeodbFeatureClass dataset(orxhost::HostString("Roads"), &log, 1, orxhost::HostString(""), &settings);
        EXPECT_EQ(dataset.initializeForReading(datasetOf(roads)), 0u);
        return readAll(log, settings, dataset);
    }

    // Collects entries from index 0 up to the first absent one. An entry that exists but is empty
    // is kept, which the anchor point test depends on.
    static std::vector<std::string> list(const IORXFeature& feature, const char* name)
    {
        std::vector<std::string> values;
        // Ten entries at most, more than any test here stores; a longer list would be cut off
        // without notice.
        for (int i = 0; i < 10; ++i) {
            const std::string item =
                attribute(feature, ("geodb_text{" + std::to_string(i) + "}." + name).c_str());
            if (item == "<absent>")
                break;
            values.push_back(item);
        }
        return values;
    }

    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    com::Ptr<IFeatureClass> roads, labels;
};

TEST_F(LinkedAnnotation, TextsOfEveryRelatedAnnotation)
{
    relate(labels, u"RoadsLabels");
    // insertRow returns the object id, which storeText writes as the link from the label to its
    // road.
    const LONG first = insertRow(roads, {}, point(1.0, 2.0));
    const LONG second = insertRow(roads, {}, point(3.0, 4.0));
    com::Ptr<ITextSymbol> symbol = textSymbol(10.0, true, 2, 3);
    storeText(labels, u"Main", symbol, point(10.0, 20.0), 3, first);
    com::Ptr<IPointCollection> dots = create<IPointCollection>(CLSID_Multipoint);
    dots->AddPoint(point(1.0, 1.0), nullptr, nullptr);
    // A multipoint text between two usable ones, to show what happens to the numbering when an
    // annotation in the middle cannot be used.
    storeText(labels, u"Dots", symbol, com::Ptr<IGeometry>(dots), 3, first);
    storeText(labels, u"High", symbol, point(30.0, 40.0), 4, first);
    static_cast<void>(second);

    auto features = readRoads();
    ASSERT_EQ(features.size(), 2u) << orxhost::test::describe(log);
    const IORXFeature& labelled = *features[0];
    // Two entries for three annotations: the multipoint one is left out and leaves no gap, so
    // "High" moves up to index 1.
    EXPECT_EQ(list(labelled, "geodb_text_feat_class_name"),
              (std::vector<std::string>{"RoadLabels", "RoadLabels"}));
    EXPECT_EQ(list(labelled, "geodb_text_x_coord"), (std::vector<std::string>{"10", "30"}));
    EXPECT_EQ(list(labelled, "geodb_text_y_coord"), (std::vector<std::string>{"20", "40"}));
    // Ids 3 and 4 differ on purpose, to show that each entry keeps the symbol id of its own row.
    EXPECT_EQ(list(labelled, "geodb_symbol_id"), (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(list(labelled, "geodb_h_align"), (std::vector<std::string>{"right", "right"}));
    EXPECT_EQ(list(labelled, "geodb_font_bold"), (std::vector<std::string>{"true", "true"}));
    EXPECT_EQ(list(labelled, "geodb_text_character_width"), (std::vector<std::string>{"100", "100"}));
    EXPECT_EQ(list(labelled, "geodb_text_break_char"), (std::vector<std::string>{"0", "0"}));
    orxhost::HostString text;
    ASSERT_TRUE(labelled.getAttributeEncoded("geodb_text{1}.geodb_text_string", "utf-16le", text));
    // The length of 8 is needed because the bytes contain zeros; without it the string would end
    // after the "H".
    EXPECT_EQ(std::string(text.data(), text.length()), std::string("H\0i\0g\0h\0", 8));
    EXPECT_TRUE(
        orxhost::test::logged(log, kTextGeometryOfOtherType, kORXWarning, {"esriGeometryMultipoint"}));
    // A second warning, which names the annotation class, besides the one on the geometry type.
    EXPECT_TRUE(orxhost::test::logged(log, kLinkedAnnotationWithoutText, kORXWarning, {"RoadLabels"}));

    // A related class but no annotation of this feature: empty lists.
    EXPECT_EQ(list(*features[1], "geodb_text_string"), std::vector<std::string>{});
}

// Each annotation is read into an empty feature: a text without a callout
// lists no anchor point, even after one that has.
TEST_F(LinkedAnnotation, EachTextListsOnlyItsOwnAttributes)
{
    relate(labels, u"RoadsLabels");
    const LONG road = insertRow(roads, {}, point(1.0, 2.0));
    com::Ptr<ITextSymbol> called = textSymbol(10.0, false, 0, 3);
    // Created through its callout interface, which is enough to set the anchor point; the
    // background interface is asked for below.
    com::Ptr<ICallout> callout = create<ICallout>(CLSID_LineCallout);
    ASSERT_EQ(callout->put_AnchorPoint(com::Ptr<IPoint>(point(5.0, 6.0))), S_OK);
    ASSERT_EQ(com::Ptr<IFormattedTextSymbol>(called)->put_Background(com::Ptr<ITextBackground>(callout)),
              S_OK);
    storeText(labels, u"Called", called, point(10.0, 20.0), 0, road);
    // Stored after the text with a callout, so an anchor point left over from that one would show
    // up here.
    storeText(labels, u"Plain", textSymbol(10.0, false, 0, 3), point(30.0, 40.0), 0, road);

    auto features = readRoads();
    ASSERT_EQ(features.size(), 1u) << orxhost::test::describe(log);
    const auto anchors = list(*features[0], "geodb_text_leader_line_anchor_point");
    // Two entries although one text has an anchor point: the other is filled with an empty value,
    // so index 1 still means the second text in every list.
    ASSERT_EQ(anchors.size(), 2u);
    EXPECT_FALSE(anchors[0].empty());
    EXPECT_EQ(anchors[1], "");
}

TEST_F(LinkedAnnotation, NoAnnotationClassNoLists)
{
    // An ordinary table with the same key field, so that the kind of the related class is what
    // differs. relate() cannot be used, as it takes a feature class.
    com::Ptr<ITable> notes = makeTable(workspace, u"Notes", {{kAnnoFeatureIdField, esriFieldTypeInteger}});
    com::Ptr<IRelationshipClass> relationship;
    ASSERT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->CreateRelationshipClass(
                  bstr(u"RoadsNotes").get(), com::Ptr<IObjectClass>(roads), com::Ptr<IObjectClass>(notes),
                  nullptr, nullptr, esriRelCardinalityOneToMany, esriRelNotificationNone, VARIANT_FALSE,
                  VARIANT_FALSE, nullptr, bstr(u"OBJECTID").get(), nullptr, bstr(kAnnoFeatureIdField).get(),
                  nullptr, &relationship),
              S_OK);
    insertRow(roads, {}, point(1.0, 2.0));
    auto features = readRoads();
    ASSERT_EQ(features.size(), 1u);
    // Entry 0 is missing altogether: a related table that holds no annotation starts no list.
    EXPECT_EQ(attribute(*features[0], "geodb_text{0}.geodb_text_feat_class_name"), "<absent>");
}

}  // namespace
