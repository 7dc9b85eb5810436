// Network features read from a geometric network the engine built (see
// networktesting.h) and written into its classes: element ids, junction
// ids, counts and roles; complex edges whole and split per edge element;
// the refusals and the engine failures on the way.
#include "dataset/geodbnetworkfeature.h"

#include "dataset/geodbfeatureclass.h"
#include "dataset/geodbquery.h"
#include "dataset/igeodbcursor.h"

#include "networktesting.h"

#include "core/writersettings.h"

#include "orx/iorxgeometryall.h"

#include <map>

using namespace nettest;

namespace {

using Features = std::vector<std::unique_ptr<orxhost::HostFeature>>;

// Each test gets a fresh geodatabase holding the water network, sets its flags in the shared
// settings and then reads through readAll. Expected element ids are taken from the engine, by
// junction, mainElements and endOf, and not from the reader under test, so a wrong id cannot
// confirm itself.
class NetworkFeatures : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        settings.formatType = kFormatFile;
        // Rich geometry is on for every test here, among them the one that expects an arc segment
        // inside a path.
        settings.useRichGeometry = 1;
        workspace = makeGeodatabase(dir.path());
        water = makeWaterNetwork(workspace);
        // Has to follow makeWaterNetwork, because the network is reached through the mains class
        // which that call creates.
        network = logical(water.mains);
    }

    // Steps from the feature class to its geometric network and from there to the logical network
    // that answers questions about elements. The result is null when the class has no geometric
    // network or the engine refuses the second step.
    static com::Ptr<INetwork> logical(IFeatureClass* featureClass)
    {
        com::Ptr<IGeometricNetwork> geometric;
        com::Ptr<INetworkClass>(featureClass)->get_GeometricNetwork(&geometric);
        com::Ptr<INetwork> out;
        if (geometric)
            (void)geometric->get_Network(&out);  // checked by the callers' expectations
        return out;
    }

    // Every feature of the class read as the given kind, in delivery order;
    // status is the first non-zero read status.
    Features readAll(IFeatureClass* esriClass, const char* name, int32_t kind, uint32_t* status = nullptr)
    {
        // The class object takes the address of the fixture's settings, so a test has to set flags
        // such as splitComplexEdges before it calls readAll.
        GeodbFeatureClass featureClass(orxhost::HostString(name), &log, kind, orxhost::HostString(""),
                                       &settings);
        EXPECT_EQ(featureClass.initializeForReading(datasetOf(esriClass)), 0u);
        settings.currentTableName = name;
        GeodbQuery query(&log, &settings);
        EXPECT_EQ(query.setTable(featureClass), 0u);
        IGeodbCursor* cursor = nullptr;
        EXPECT_EQ(query.runSearch(nullptr, cursor), 0u) << orxhost::test::describe(log);
        Features features;
        // The bound turns a cursor that never reports its end into a failed expectation instead of
        // an endless loop. It also caps a read at 50 features, so a test with more rows has to
        // raise it. A null cursor skips the loop and gives an empty list.
        for (int guard = 0; cursor && guard < 50; ++guard) {
            auto feature = std::make_unique<orxhost::HostFeature>();
            bool got = false, end = false;
            const uint32_t read = cursor->readNextFeature(*feature, got, end);
            // Only a status of 0 is overwritten, so the caller has to pass in a variable that
            // starts at 0.
            if (read && status && !*status)
                *status = read;
            // A failed read ends the loop like the end of the table does, and the features
            // delivered before it are still returned. EngineFailuresWhileSplitting counts them.
            if (end || read)
                break;
            // A read may succeed without delivering a feature and without being the end; such a
            // read is passed over.
            if (got)
                features.push_back(std::move(feature));
        }
        // The cursor made by runSearch belongs to the caller, and every way out of the loop leads
        // here. It goes before the query and the class object do, as those are locals of this
        // method.
        delete cursor;
        return features;
    }

    // For attributes that have to be present: an absent one fails the expectation and gives -1.
    // Where absence is the expected result the tests compare attribute() with "<absent>" instead.
    int32_t integer(const IORXFeature& feature, const char* name)
    {
        int32_t value = -1;
        EXPECT_TRUE(feature.getAttributeInt(name, value)) << name;
        return value;
    }

    // Asks the engine's own row for its junction element id, as the expected value for what the
    // reader delivers. The result stays 0 if the engine gives no id.
    LONG junction(LONG valveOid)
    {
        com::Ptr<IFeature> row;
        water.valves->GetFeature(valveOid, &row);
        LONG eid = 0;
        com::Ptr<ISimpleJunctionFeature>(row)->get_EID(&eid);
        return eid;
    }

    // Lists the edge elements of the one main that makeWaterNetwork created, in the engine's
    // order. Tests depend on that order: position 0 has to match geodb_element_index 0, and the
    // last entry is the element that ends at the orphan junction.
    std::vector<LONG> mainElements()
    {
        LONG classId = 0;
        com::Ptr<IObjectClass>(water.mains)->get_ObjectClassID(&classId);
        com::Ptr<IEnumNetEID> eids;
        // Elements are looked up by class id and row id together, and the element type limits the
        // answer to edges, leaving out junctions.
        com::Ptr<INetElements>(network)->GetEIDs(classId, water.mainOid, esriETEdge, &eids);
        std::vector<LONG> out;
        LONG eid = 0;
        // Next returns something other than S_OK once the ids are used up, which ends the loop.
        // Without an enumerator the list stays empty.
        while (eids && eids->Next(&eid) == S_OK)
            out.push_back(eid);
        return out;
    }

    // Returns the junction at the from end of an edge element when the flag is true, otherwise the
    // one at its to end.
    LONG endOf(LONG edge, bool from)
    {
        LONG a = 0, b = 0;
        com::Ptr<INetTopology>(network)->GetFromToJunctionEIDs(edge, &a, &b);
        return from ? a : b;
    }

    // Declared first and therefore destroyed last: the workspace, the classes and the network are
    // released before the directory object goes.
    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    WaterNetwork water;
    com::Ptr<INetwork> network;
};

// The edge count is one of features, not of elements. The second valve sits inside the main, where
// two of its elements meet, and at the start of a lateral; that makes three elements but two
// features, so 2 is expected.
TEST_F(NetworkFeatures, JunctionsCarryTheirElementIdEdgeCountAndRole)
{
    const Features valves = readAll(water.valves, "Valves", 11);
    ASSERT_EQ(valves.size(), 3u) << orxhost::test::describe(log);
    const struct {
        int32_t edges;
        const char* role;
    } expected[] = {{1, "source"}, {2, "none"}, {2, "sink"}};
    // Pairs features with valveOids by position, so it relies on rows being delivered in the order
    // in which the valves were inserted.
    for (std::size_t i = 0; i < valves.size(); ++i) {
        const IORXFeature& valve = *valves[i];
        EXPECT_EQ(attribute(valve, "geodb_type"), "geodb_simple_junction");
        EXPECT_EQ(integer(valve, "geodb_element_id"), junction(water.valveOids[i]));
        EXPECT_EQ(integer(valve, "geodb_edge_feature_count"), expected[i].edges);
        EXPECT_EQ(attribute(valve, "geodb_ancillary_role"), expected[i].role);
        EXPECT_EQ(attribute(valve, "Label"), "V");
    }
}

// The first lateral is a straight line from the second valve, the second an arc from the third
// valve. Both have to come back as simple edges whatever their geometry.
TEST_F(NetworkFeatures, SimpleEdgesCarryTheirEndsAndALoneArcComesBackAsAPath)
{
    const Features laterals = readAll(water.laterals, "Laterals", 12);
    ASSERT_EQ(laterals.size(), 2u) << orxhost::test::describe(log);
    const IORXFeature& straight = *laterals[0];
    EXPECT_EQ(attribute(straight, "geodb_type"), "geodb_simple_edge");
    EXPECT_EQ(integer(straight, "geodb_from_junction_element_id"), junction(water.valveOids[1]));
    // No valve stands at this end, so there is no valve row to ask for the exact id and only a
    // lower bound is checked.
    EXPECT_GT(integer(straight, "geodb_to_junction_element_id"), 3);  // an orphan junction
    EXPECT_GT(integer(straight, "geodb_element_id"), 0);
    const IORXGeometry* arc = laterals[1]->getGeometryConst();
    ASSERT_NE(arc, nullptr);
    // The cast itself proves nothing; the null check after it is what shows that the lone arc was
    // wrapped in a path. The segment below is tested for being an arc in the same way.
    const auto* path = static_cast<const IORXPath*>(arc->castTo(kORXPath));
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->numSegments(), 1u);
    EXPECT_NE(path->getSegment(0)->castTo(kORXArc), nullptr);
    EXPECT_EQ(attribute(*laterals[1], "geodb_type"), "geodb_simple_edge");
    EXPECT_EQ(integer(*laterals[1], "geodb_from_junction_element_id"), junction(water.valveOids[2]));
}

// Without splitting, the main is one feature, however many elements the network made of it.
TEST_F(NetworkFeatures, AWholeComplexEdgeCountsItsJunctionsAndElements)
{
    const Features mains = readAll(water.mains, "Mains", 13);
    ASSERT_EQ(mains.size(), 1u) << orxhost::test::describe(log);
    const IORXFeature& main = *mains[0];
    EXPECT_EQ(attribute(main, "geodb_type"), "geodb_complex_edge");
    // Three elements in a row have four ends, at x = 0, 10, 20 and 30. The three valves are
    // counted, the orphan junction at the far end is not.
    EXPECT_EQ(integer(main, "geodb_junction_feature_count"), 3);
    EXPECT_EQ(integer(main, "geodb_edge_element_count"), 3);
    EXPECT_EQ(integer(main, "geodb_from_junction_element_id"), junction(water.valveOids[0]));
    EXPECT_EQ(integer(main, "Diameter"), 300);
    // The index tells the pieces of a split edge apart, so a whole edge does not carry it.
    EXPECT_EQ(attribute(main, "geodb_element_index"), "<absent>");
    const auto* line = static_cast<const IORXLine*>(main.getGeometryConst()->castTo(kORXLine));
    ASSERT_NE(line, nullptr);
    // One line through all the junctions: three elements joined end to end have four points, not
    // six.
    EXPECT_EQ(line->numPoints(), 4u);
}

TEST_F(NetworkFeatures, ASplitComplexEdgeIsOneFeaturePerEdgeElement)
{
    // Must be set before readAll, which hands the settings to the class and the query.
    settings.splitComplexEdges = 1;
    const Features pieces = readAll(water.mains, "Mains", 13);
    ASSERT_EQ(pieces.size(), 3u) << orxhost::test::describe(log);
    const std::vector<LONG> elements = mainElements();
    ASSERT_EQ(elements.size(), 3u);
    // Pieces do not arrive in element order, so they are sorted by their index before being
    // compared with the engine's list.
    std::map<int32_t, const IORXFeature*> byIndex;
    for (const auto& piece : pieces)
        byIndex[integer(*piece, "geodb_element_index")] = piece.get();
    // The last piece comes first, the earlier ones after it, last first.
    EXPECT_EQ(integer(*pieces[0], "geodb_element_index"), 2);
    // With three pieces, index 2 first and index 0 last leave only index 1 for the middle.
    EXPECT_EQ(integer(*pieces[2], "geodb_element_index"), 0);
    for (int32_t index = 0; index < 3; ++index) {
        // Checked before the lookup below, since operator[] would insert a null pointer for a
        // missing index and the next line would dereference it. Three pieces and three indexes
        // found also mean that no index occurs twice.
        ASSERT_EQ(byIndex.count(index), 1u);
        const IORXFeature& piece = *byIndex[index];
        const LONG eid = elements[static_cast<std::size_t>(index)];
        EXPECT_STREQ(piece.getFeatureType(), "Mains");
        EXPECT_EQ(attribute(piece, "geodb_type"), "geodb_complex_edge");
        EXPECT_EQ(integer(piece, "Diameter"), 300);
        // All pieces come from one row and share its object id and its own attributes such as
        // Diameter; the element id and the index are what differ.
        EXPECT_EQ(integer(piece, "geodb_oid"), water.mainOid);
        EXPECT_EQ(integer(piece, "geodb_element_id"), eid);
        EXPECT_EQ(integer(piece, "geodb_from_junction_element_id"), endOf(eid, true));
        EXPECT_EQ(integer(piece, "geodb_to_junction_element_id"), endOf(eid, false));
        // Counts describe the edge as a whole and are left off the pieces.
        EXPECT_EQ(attribute(piece, "geodb_junction_feature_count"), "<absent>");
        const auto* line = static_cast<const IORXLine*>(piece.getGeometryConst()->castTo(kORXLine));
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(line->numPoints(), 2u);
        ASSERT_NE(line->getPoint(0), nullptr);
        // Each piece has its own stretch of the main and starts 10 units after the one before:
        // index 2 starts at x = 20.
        EXPECT_EQ(line->getPoint(0)->getX(), 10.0 * index);
    }
}

// The classes are still read with the network kinds 11 and 13; the flag alone makes the reader
// give the plain point and polyline types and leave out every network attribute tested here.
TEST_F(NetworkFeatures, IgnoredNetworkInformationReadsLikeASpatialFeature)
{
    settings.ignoreNetworkInfo = 1;
    // The tuples hold plain interface pointers. The fixture's water member keeps the classes alive
    // during the loop.
    for (auto [esriClass, name, kind, type] :
         {std::tuple{water.valves.GetInterfacePtr(), "Valves", 11, "geodb_point"},
          std::tuple{water.mains.GetInterfacePtr(), "Mains", 13, "geodb_polyline"}}) {
        const Features features = readAll(esriClass, name, kind);
        ASSERT_FALSE(features.empty()) << name;
        EXPECT_EQ(attribute(*features[0], "geodb_type"), type);
        // Inside this loop the name stands for an attribute and hides the fixture's network
        // pointer.
        for (const char* network : {"geodb_element_id", "geodb_ancillary_role", "geodb_edge_element_count",
                                    "geodb_from_junction_element_id"})
            EXPECT_EQ(attribute(*features[0], network), "<absent>") << name << " " << network;
    }
}

TEST_F(NetworkFeatures, AJunctionWithoutShapeKeepsTheSpatialType)
{
    // The row gets a role value but no geometry. The role is read from the row's own field, so 2
    // still comes out as "sink" although the row has no element in the network.
    const LONG bare = insertRow(water.valves, {{kAncillaryRoleField, com::Variant(int32_t{2})}});
    const Features valves = readAll(water.valves, "Valves", 11);
    ASSERT_EQ(valves.size(), 4u);
    const IORXFeature& last = *valves.back();
    EXPECT_EQ(integer(last, "geodb_oid"), bare);
    EXPECT_EQ(attribute(last, "geodb_type"), "geodb_undefined");
    EXPECT_EQ(attribute(last, "geodb_element_id"), "<absent>");  // not in the network
    EXPECT_EQ(attribute(last, "geodb_ancillary_role"), "sink");
}

// The refusal comes from reading a row, not from opening the class: readAll expects opening and
// searching to succeed even here. That is why each class gets a row; with an empty one the cursor
// would have nothing to refuse.
TEST_F(NetworkFeatures, RowsOfOtherClassesAreRefused)
{
    com::Ptr<IFeatureClass> points = makeFeatureClass(workspace, u"Plain", {esriGeometryPoint});
    insertRow(points, {}, com::Ptr<IGeometry>(point(1, 1)));
    com::Ptr<IFeatureClass> lines = makeFeatureClass(workspace, u"Lines", {esriGeometryPolyline});
    insertRow(lines, {}, polyline({{0, 0}, {1, 1}}));
    const struct {
        IFeatureClass* esriClass;
        int32_t kind;
        const char* interfaceName;
    } cases[] = {{points, 11, "SimpleJunctionFeature"},
                 {lines, 12, "SimpleEdgeFeature"},
                 {lines, 13, "ComplexEdgeFeature"}};
    for (const auto& c : cases) {
        // Clears what the case before logged, so that its message cannot satisfy this case.
        log.clear();
        uint32_t status = 0;
        // The class is chosen by c.esriClass; the name given here is the same in all cases, also
        // for the class created as Lines.
        EXPECT_TRUE(readAll(c.esriClass, "Plain", c.kind, &status).empty());
        EXPECT_NE(status, 0u);
        EXPECT_TRUE(orxhost::test::logged(log, 901721, kORXError, {c.interfaceName}))
            << orxhost::test::describe(log);
    }
}

TEST_F(NetworkFeatures, EngineFailuresWhileSplitting)
{
    settings.splitComplexEdges = 1;
    // Failures that leave the elements or their ends unknown are errors and end the read before
    // any piece is delivered. A refused geometry is a warning, and all three pieces still come.
    const struct {
        const char* point;
        uint32_t message;
        int severity;
        std::size_t features;  // read before the failure ends the table, or all
    } cases[] = {
        {"INetElements::GetEIDs", 901791, kORXError, 0},
        {"IEnumNetEID::Next", 901791, kORXError, 0},
        {"INetTopology::GetFromToJunctionEIDs", 901790, kORXError, 0},
        {"IComplexEdgeFeature::get_GeometryForEdgeElement", 901792, kORXWarning, 3},
    };
    for (const auto& c : cases) {
        log.clear();
        com::faults().arm(c.point, E_FAIL, u"refused", 1);
        uint32_t status = 0;
        const Features pieces = readAll(water.mains, "Mains", 13, &status);
        // The faults are shared by the whole process, so one that was not reached must not stay
        // armed for the next case.
        com::faults().disarm(c.point);
        EXPECT_TRUE(orxhost::test::loggedNumber(log, c.message, c.severity))
            << c.point << orxhost::test::describe(log);
        EXPECT_EQ(pieces.size(), c.features) << c.point;
        // The read status has to be non-zero exactly when the message is an error; a warning
        // leaves it at 0.
        EXPECT_EQ(status != 0, c.severity == kORXError) << c.point;
        if (c.features) {
            // The refused piece is the first element, read without geometry.
            EXPECT_EQ(attribute(*pieces.back(), "geodb_type"), "geodb_undefined");
            // The fault strikes the first request for a geometry, yet the piece it hits is the
            // last one delivered. Geometries are thus asked for from index 0 upwards, and the
            // pieces handed out from the other end.
            EXPECT_EQ(integer(*pieces.back(), "geodb_element_index"), 0);
        }
    }
}

TEST_F(NetworkFeatures, RefusedIdsAreLeftOutAndAnUnconnectedEdgeHasNoPieces)
{
    // One refused id must cost only that attribute: the first lateral is still delivered, with its
    // other end.
    com::faults().arm("IEdgeFeature::get_FromJunctionEID", E_FAIL, u"refused", 1);
    Features laterals = readAll(water.laterals, "Laterals", 12);
    ASSERT_EQ(laterals.size(), 2u);
    EXPECT_EQ(attribute(*laterals[0], "geodb_from_junction_element_id"), "<absent>");
    EXPECT_NE(attribute(*laterals[0], "geodb_to_junction_element_id"), "<absent>");

    settings.splitComplexEdges = 1;
    // Inserted straight into the class after the network was built and never connected, so the row
    // has no edge elements to split into.
    const LONG loose = insertRow(water.mains, {}, polyline({{0, 50}, {10, 50}}));
    const Features mains = readAll(water.mains, "Mains", 13);
    // Three pieces of the connected main and one feature for the loose row, which is delivered
    // whole with a warning instead of being dropped.
    ASSERT_EQ(mains.size(), 4u);
    const IORXFeature& last = *mains.back();
    EXPECT_EQ(integer(last, "geodb_oid"), loose);
    EXPECT_EQ(attribute(last, "geodb_type"), "geodb_undefined");
    EXPECT_TRUE(orxhost::test::logged(log, 901697, kORXWarning, {"Mains"}));
}

// Writes through the plug-in and checks the result by reading it back with the inherited helpers.
// Ids that a write may take over have to be fetched before the write.
class NetworkWriting : public NetworkFeatures {
protected:
    // Writes the features into the existing class through the plug-in's
    // insert cursor.
    uint32_t write(const char* name, std::vector<orxhost::HostFeature*> features)
    {
        writer.formatType = kFormatFile;
        com::Ptr<IFeatureClass> existing;
        com::Ptr<IFeatureWorkspace>(workspace)->OpenFeatureClass(bstr(u16(name)).get(), &existing);
        // This constructor is the writing one. The empty attribute definitions are enough, as the
        // class already exists with its fields.
        GeodbFeatureClass featureClass(&log, orxhost::HostString(name), nullptr,
                                       std::make_shared<GeodbAttributeDefinitions>(), &writer);
        EXPECT_EQ(featureClass.initializeForWriting(datasetOf(existing)), 0u) << orxhost::test::describe(log);
        IGeodbCursor* cursor = nullptr;
        EXPECT_EQ(featureClass.createInsertCursor(cursor), 0u) << orxhost::test::describe(log);
        uint32_t status = 0;
        // After the first failure the remaining features are skipped, and that first status is the
        // one returned.
        for (orxhost::HostFeature* feature : features)
            if (!status)
                status = cursor->writeFeature(*feature);
        // Finished after a failure too, as a writer ignoring failed
        // features does.
        const uint32_t finished = cursor->finish();
        delete cursor;
        // The status of finish counts only when every feature was written, so it never hides an
        // earlier failure.
        if (!status)
            status = finished;
        return status;
    }

    // A null role leaves the attribute unset, which differs from writing a role of "none".
    static void junctionAt(orxhost::HostFeature& feature, double x, double y, const char* role)
    {
        feature.setFeatureType("Valves");
        feature.setGeometry(orxhost::geometryTools().createPoint2D(x, y));
        if (role)
            feature.setAttribute("geodb_ancillary_role", role);
    }

    // Takes the address of the log, which belongs to a base class and is therefore constructed
    // before this member.
    GeodbWriterSettings writer{&log};
};

TEST_F(NetworkWriting, WrittenJunctionsGetTheirRoleAndJoinTheNetwork)
{
    orxhost::HostFeature atOrphan, caseDiffers;
    // (30, 0) is the far end of the main, where the network has an orphan junction; (50, 50) lies
    // away from every edge.
    junctionAt(atOrphan, 30, 0, "sink");
    junctionAt(caseDiffers, 50, 50, "Source");
    // Fetched before the write, so that the comparison below shows the new valve taking over an
    // existing element and not getting a new one.
    const LONG orphan = endOf(mainElements().back(), false);
    ASSERT_EQ(write("Valves", {&atOrphan, &caseDiffers}), 0u) << orxhost::test::describe(log);

    const Features valves = readAll(water.valves, "Valves", 11);
    ASSERT_EQ(valves.size(), 5u);
    EXPECT_EQ(integer(*valves[3], "geodb_element_id"), orphan);  // took the orphan's place
    EXPECT_EQ(integer(*valves[3], "geodb_edge_feature_count"), 1);
    EXPECT_EQ(attribute(*valves[3], "geodb_ancillary_role"), "sink");
    // Role names are matched with their case: "Source" is not recognised, and the junction is
    // stored with no role while the write still succeeds.
    EXPECT_EQ(attribute(*valves[4], "geodb_ancillary_role"), "none");
    EXPECT_EQ(integer(*valves[4], "geodb_edge_feature_count"), 0);
}

// The order of the writes matters. The lateral goes from the first valve at (0, 0) down to (0,
// -10), the main then starts at that new end, and the valve is put on the main's middle last.
TEST_F(NetworkWriting, WrittenEdgesJoinAtTheirEndsAndComplexEdgesAreCut)
{
    orxhost::HostFeature lateral, main;
    lateral.setFeatureType("Laterals");
    IORXLine* line = orxhost::geometryTools().createLine();
    line->appendPoint(orxhost::geometryTools().createPoint2D(0, 0));
    line->appendPoint(orxhost::geometryTools().createPoint2D(0, -10));
    lateral.setGeometry(line);
    ASSERT_EQ(write("Laterals", {&lateral}), 0u) << orxhost::test::describe(log);
    main.setFeatureType("Mains");
    IORXLine* mainLine = orxhost::geometryTools().createLine();
    // The middle vertex at -20 is where the valve is placed afterwards.
    for (double y : {-10.0, -20.0, -30.0})
        mainLine->appendPoint(orxhost::geometryTools().createPoint2D(0, y));
    main.setGeometry(mainLine);
    ASSERT_EQ(write("Mains", {&main}), 0u) << orxhost::test::describe(log);
    orxhost::HostFeature valve;
    junctionAt(valve, 0, -20, nullptr);
    ASSERT_EQ(write("Valves", {&valve}), 0u) << orxhost::test::describe(log);

    const Features laterals = readAll(water.laterals, "Laterals", 12);
    ASSERT_EQ(laterals.size(), 3u);
    EXPECT_EQ(integer(*laterals[2], "geodb_from_junction_element_id"), junction(water.valveOids[0]));
    const Features mains = readAll(water.mains, "Mains", 13);
    ASSERT_EQ(mains.size(), 2u);
    // Both edges have to name the same junction at (0, -10); equal coordinates alone would not
    // show that they are connected.
    EXPECT_EQ(integer(*mains[1], "geodb_from_junction_element_id"),
              integer(*laterals[2], "geodb_to_junction_element_id"));
    // The two elements run from -10 to -20 and from -20 to -30. The one junction feature counted
    // is the valve between them; the main's two ends have no valve and are not counted.
    EXPECT_EQ(integer(*mains[1], "geodb_edge_element_count"), 2);
    EXPECT_EQ(integer(*mains[1], "geodb_junction_feature_count"), 1);
}

// The row was stored before the connection was asked for; the insert
// cursor takes a failed feature's row out again, so that no row outside
// the network is left behind.
TEST_F(NetworkWriting, ARefusedConnectionFailsTheFeature)
{
    orxhost::HostFeature valve;
    junctionAt(valve, 70, 70, nullptr);
    // The message text given here has to appear in the log entry below, next to -2147467259, which
    // is E_FAIL as a signed decimal number.
    com::faults().arm("INetworkFeature::Connect", E_FAIL, u"the network is busy", 1);
    EXPECT_NE(write("Valves", {&valve}), 0u);
    EXPECT_TRUE(
        orxhost::test::logged(log, 402068, kORXError, {"Valves", "-2147467259", "the network is busy"}))
        << orxhost::test::describe(log);
    LONG count = 0;
    water.valves->FeatureCount(nullptr, &count);
    // The three valves of the network and no fourth. The journal shows that this comes from one
    // deletion, and not from the row never having been stored.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(com::journal().count("IRow::Delete"), 1u);
}

}  // namespace
