// Geometric networks of the engine: connectivity worked out from where the
// features' shapes meet, kept in the store, and the features added later.
#include "networktesting.h"

#include "arcobjects/table.h"

using namespace nettest;

namespace {

// Opens the geodatabase through a new factory by its path. It serves to check what was stored, so
// the caller first lets go of the workspace it wrote with.
com::Ptr<IWorkspace> reopen(const std::string& folder, const std::string& name = "test.gdb")
{
    com::Ptr<IWorkspaceFactory> factory = create<IWorkspaceFactory>(CLSID_FileGDBWorkspaceFactory);
    com::Ptr<IPropertySet> properties = create<IPropertySet>(CLSID_PropertySet);
    properties->SetProperty(bstr(u"DATABASE").get(),
                            com::Variant(std::u16string_view(u16((fs::path(folder) / name).string()))));
    com::Ptr<IWorkspace> workspace;
    EXPECT_EQ(factory->Open(properties, 0, &workspace), S_OK);
    return workspace;
}

com::Ptr<IFeatureClass> openClass(IWorkspace* workspace, const std::u16string& name)
{
    com::Ptr<IFeatureClass> featureClass;
    EXPECT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->OpenFeatureClass(bstr(name).get(), &featureClass),
              S_OK);
    return featureClass;
}

com::Ptr<IFeature> feature(IFeatureClass* featureClass, LONG oid)
{
    com::Ptr<IFeature> row;
    EXPECT_EQ(featureClass->GetFeature(oid, &row), S_OK);
    return row;
}

// The id of the network element that stands for a valve, asked of the feature itself. It stays -1,
// with a failure recorded, when the call sets none.
LONG junctionEid(IFeatureClass* valves, LONG oid)
{
    LONG eid = -1;
    EXPECT_EQ(com::Ptr<ISimpleJunctionFeature>(feature(valves, oid))->get_EID(&eid), S_OK);
    return eid;
}

// Goes from a feature class to its geometric network and on to the logical network of junctions
// and edges. It returns null if the class has no network, which is why the water check asserts the
// result before using it.
com::Ptr<INetwork> logicalNetwork(IFeatureClass* featureClass)
{
    com::Ptr<IGeometricNetwork> network;
    EXPECT_EQ(com::Ptr<INetworkClass>(featureClass)->get_GeometricNetwork(&network), S_OK);
    com::Ptr<INetwork> logical;
    if (network) {
        EXPECT_EQ(network->get_Network(&logical), S_OK);
    }
    return logical;
}

// The edge elements a feature was split into, found by its class id and object id. For a main they
// come in order along the line, which lets tests walk them from junction to junction; a simple
// edge has one.
std::vector<LONG> edgeEids(INetwork* network, IFeatureClass* featureClass, LONG oid)
{
    LONG classId = 0;
    com::Ptr<IObjectClass>(featureClass)->get_ObjectClassID(&classId);
    com::Ptr<IEnumNetEID> eids;
    EXPECT_EQ(com::Ptr<INetElements>(network)->GetEIDs(classId, oid, esriETEdge, &eids), S_OK);
    std::vector<LONG> out;
    LONG eid = 0;
    while (eids && eids->Next(&eid) == S_OK)
        out.push_back(eid);
    return out;
}

// The junctions an edge element runs from and to, in the direction its line was drawn.
std::pair<LONG, LONG> ends(INetwork* network, LONG edge)
{
    LONG from = 0, to = 0;
    EXPECT_EQ(com::Ptr<INetTopology>(network)->GetFromToJunctionEIDs(edge, &from, &to), S_OK);
    return {from, to};
}

LONG count(INetwork* network, esriElementType type)
{
    LONG value = -1;
    EXPECT_EQ(network->get_ElementCount(type, &value), S_OK);
    return value;
}

// Checks the water network of networktesting.h as stored.
void expectWaterConnectivity(IWorkspace* workspace)
{
    com::Ptr<IFeatureClass> valves = openClass(workspace, u"Valves");
    com::Ptr<IFeatureClass> mains = openClass(workspace, u"Mains");
    com::Ptr<IFeatureClass> laterals = openClass(workspace, u"Laterals");
    com::Ptr<INetwork> network = logicalNetwork(mains);
    ASSERT_TRUE(network);
    EXPECT_EQ(count(network, esriETJunction), 6);  // three valves, three orphans
    EXPECT_EQ(count(network, esriETEdge), 5);
    // The valves' names tell their x on the main, which runs on to 30, where no valve stands.
    const LONG v0 = junctionEid(valves, 1), v10 = junctionEid(valves, 2), v20 = junctionEid(valves, 3);

    const std::vector<LONG> main = edgeEids(network, mains, 1);
    ASSERT_EQ(main.size(), 3u);
    // The valves cut the main into three elements: 0 to 10, 10 to 20 and 20 to the end. Neighbours
    // must share a junction, and the last one ends at an orphan.
    EXPECT_EQ(ends(network, main[0]), std::make_pair(v0, v10));
    EXPECT_EQ(ends(network, main[1]), std::make_pair(v10, v20));
    EXPECT_EQ(ends(network, main[2]).first, v20);
    const LONG orphan = ends(network, main[2]).second;
    LONG classId = -1, oid = -1, sub = -1;
    EXPECT_EQ(com::Ptr<INetElements>(network)->QueryIDs(orphan, esriETJunction, &classId, &oid, &sub), S_OK);
    // The orphan belongs to none of the loaded classes, and its class id is given as 0.
    EXPECT_EQ(classId, 0);
    EXPECT_EQ(com::Ptr<INetElements>(network)->QueryIDs(main[1], esriETEdge, &classId, &oid, &sub), S_OK);
    EXPECT_EQ(oid, 1);
    // Elements within a feature are numbered from 1, so the one at index 1 has sub id 2.
    EXPECT_EQ(sub, 2);

    com::Ptr<IFeature> mainFeature = feature(mains, 1);
    LONG value = -1;
    EXPECT_EQ(com::Ptr<IComplexEdgeFeature>(mainFeature)->get_JunctionFeatureCount(&value), S_OK);
    // Three elements touch four junctions, but the orphan at the end has no feature and is not
    // counted.
    EXPECT_EQ(value, 3);
    EXPECT_EQ(com::Ptr<IComplexNetworkFeature>(mainFeature)->get_EdgeElementCount(&value), S_OK);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(com::Ptr<IEdgeFeature>(mainFeature)->get_FromJunctionEID(&value), S_OK);
    EXPECT_EQ(value, v0);
    EXPECT_EQ(com::Ptr<IEdgeFeature>(mainFeature)->get_ToJunctionEID(&value), S_OK);
    EXPECT_EQ(value, orphan);
    com::Ptr<IGeometry> middle;
    // The geometry of a single element is the piece of the line between its junctions: two points,
    // the first at x 10, where the second valve stands.
    EXPECT_EQ(com::Ptr<IComplexEdgeFeature>(mainFeature)->get_GeometryForEdgeElement(main[1], &middle), S_OK);
    com::Ptr<IPointCollection> points(middle);
    ASSERT_TRUE(points);
    LONG pointCount = 0;
    points->get_PointCount(&pointCount);
    ASSERT_EQ(pointCount, 2);
    com::Ptr<IPoint> first;
    points->get_Point(0, &first);
    double x = 0, y = 0;
    first->QueryCoords(&x, &y);
    EXPECT_EQ(x, 10.0);

    // Features are counted here, not elements. At valve 2, two pieces of the main and a lateral
    // meet, which makes two features.
    const std::pair<LONG, LONG> edgesAt[] = {{1, 1}, {2, 2}, {3, 2}};
    for (auto [valve, edges] : edgesAt) {
        EXPECT_EQ(com::Ptr<ISimpleJunctionFeature>(feature(valves, valve))->get_EdgeFeatureCount(&value),
                  S_OK);
        EXPECT_EQ(value, edges) << "valve " << valve;
    }
    com::Ptr<IFeature> lateral = feature(laterals, 1);
    EXPECT_EQ(com::Ptr<IEdgeFeature>(lateral)->get_FromJunctionEID(&value), S_OK);
    EXPECT_EQ(value, v10);
    EXPECT_EQ(com::Ptr<ISimpleEdgeFeature>(lateral)->get_EID(&value), S_OK);
    // A simple edge is never split, so its own id and the list found through the network must
    // agree.
    EXPECT_EQ(edgeEids(network, laterals, 1), std::vector<LONG>{value});
    esriNetworkFeatureAncillaryRole role = esriNFARNone;
    EXPECT_EQ(com::Ptr<INetworkAncillaryRole>(feature(valves, 3))->get_AncillaryRole(&role), S_OK);
    EXPECT_EQ(role, esriNFARSink);
}

// Each test starts with an empty geodatabase and builds the water network in it itself, so changes
// do not carry over.
class Networks : public ::testing::Test {
protected:
    void SetUp() override { workspace = makeGeodatabase(dir.path()); }

    TempDir dir;
    com::Ptr<IWorkspace> workspace;
};

TEST_F(Networks, LoadedNetworkJoinsFeaturesWhereTheirShapesMeet)
{
    makeWaterNetwork(workspace);
    expectWaterConnectivity(workspace);
}

TEST_F(Networks, ReopenedGeodatabaseGivesTheStoredNetworkBack)
{
    makeWaterNetwork(workspace);
    // The result of makeWaterNetwork was not kept, so this lets go of the test's last hold on the
    // geodatabase before it is opened again.
    workspace = nullptr;
    com::Ptr<IWorkspace> again = reopen(dir.path());
    expectWaterConnectivity(again);
    com::Ptr<IGeometricNetwork> network;
    // Asked through the valves this time, as the check above reached the network through the
    // mains.
    ASSERT_EQ(com::Ptr<INetworkClass>(openClass(again, u"Valves"))->get_GeometricNetwork(&network), S_OK);
    com::Bstr name;
    EXPECT_EQ(network->get_Name(name.out()), S_OK);
    EXPECT_EQ(name.str(), u"WaterNet");
}

TEST_F(Networks, ConnectedFeaturesJoinAtOrphansAndCutComplexEdges)
{
    WaterNetwork water = makeWaterNetwork(workspace);
    com::Ptr<INetwork> network = logicalNetwork(water.mains);
    const LONG orphan = ends(network, edgeEids(network, water.mains, 1).back()).second;

    // A valve written through an insert cursor takes the orphan's place.
    com::Ptr<IFeatureCursor> cursor;
    ASSERT_EQ(water.valves->Insert(VARIANT_TRUE, &cursor), S_OK);
    com::Ptr<IFeatureBuffer> buffer;
    ASSERT_EQ(water.valves->CreateFeatureBuffer(&buffer), S_OK);
    ASSERT_EQ(buffer->putref_Shape(com::Ptr<IGeometry>(point(30, 0))), S_OK);
    com::Variant oid;
    ASSERT_EQ(cursor->InsertFeature(buffer, &oid), S_OK);
    // Connect is called on the buffer after InsertFeature, when the row it describes has an object
    // id, and before the cursor is flushed.
    ASSERT_EQ(com::Ptr<INetworkFeature>(buffer)->Connect(), S_OK);
    ASSERT_EQ(cursor->Flush(), S_OK);
    // The valve takes over the orphan's element id, so the main stays joined to it and the
    // junction count remains 6.
    EXPECT_EQ(junctionEid(water.valves, oid.lVal), orphan);
    EXPECT_EQ(count(network, esriETJunction), 6);

    // A new main from there, then a valve on its inner vertex: cut in two.
    const LONG extension = insertRow(water.mains, {}, polyline({{30, 0}, {40, 0}, {50, 0}}));
    ASSERT_EQ(com::Ptr<IComplexEdgeFeature>(feature(water.mains, extension))->ConnectAtIntermediateVertices(),
              S_OK);
    // The middle vertex at (40, 0) has no junction yet, so the new main stays in one piece.
    EXPECT_EQ(edgeEids(network, water.mains, extension).size(), 1u);
    const LONG valve = insertRow(water.valves, {}, com::Ptr<IGeometry>(point(40, 0)));
    // Inserting the row does not join it; Connect finds the main under the point and splits it
    // there.
    ASSERT_EQ(com::Ptr<INetworkFeature>(feature(water.valves, valve))->Connect(), S_OK);
    const std::vector<LONG> cut = edgeEids(network, water.mains, extension);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(ends(network, cut[0]), std::make_pair(orphan, junctionEid(water.valves, valve)));
    EXPECT_EQ(ends(network, cut[1]).first, junctionEid(water.valves, valve));
    // Connecting again changes nothing.
    ASSERT_EQ(com::Ptr<INetworkFeature>(feature(water.valves, valve))->Connect(), S_OK);
    // The six from before, the far end of the new main at (50, 0) and the valve at (40, 0) make 8.
    EXPECT_EQ(count(network, esriETJunction), 8);
}

TEST_F(Networks, ConnectionInAnAbortedTransactionIsUndone)
{
    WaterNetwork water = makeWaterNetwork(workspace);
    com::Ptr<INetwork> network = logicalNetwork(water.mains);
    com::Ptr<ITransactions> transactions(workspace);
    ASSERT_EQ(transactions->StartTransaction(), S_OK);
    // The point lies away from the main, so connecting adds a seventh junction and cuts nothing.
    const LONG valve = insertRow(water.valves, {}, com::Ptr<IGeometry>(point(5, 5)));
    ASSERT_EQ(com::Ptr<INetworkFeature>(feature(water.valves, valve))->Connect(), S_OK);
    EXPECT_EQ(count(network, esriETJunction), 7);
    ASSERT_EQ(transactions->AbortTransaction(), S_OK);
    // The count is asked of the same network object as before, so it too must follow the undone
    // transaction.
    EXPECT_EQ(count(network, esriETJunction), 6);
}

TEST_F(Networks, RowsAnswerOnlyTheInterfacesOfTheirRole)
{
    WaterNetwork water = makeWaterNetwork(workspace);
    com::Ptr<IFeatureClass> plain = makeFeatureClass(workspace, u"Plain", {esriGeometryPoint});
    const LONG plainOid = insertRow(plain, {}, com::Ptr<IGeometry>(point(1, 1)));
    // A com::Ptr made from an object without the interface is null, which is how each role is
    // tested here.
    EXPECT_FALSE(com::Ptr<INetworkFeature>(feature(plain, plainOid)));
    EXPECT_FALSE(com::Ptr<INetworkClass>(plain));
    // Valves are junctions, laterals simple edges and mains complex ones. Each must refuse the
    // interface of another role, while a main still answers the one for network features in
    // general.
    EXPECT_FALSE(com::Ptr<IEdgeFeature>(feature(water.valves, 1)));
    EXPECT_FALSE(com::Ptr<IComplexEdgeFeature>(feature(water.laterals, 1)));
    EXPECT_FALSE(com::Ptr<ISimpleEdgeFeature>(feature(water.mains, 1)));
    EXPECT_TRUE(com::Ptr<INetworkFeature>(feature(water.mains, 1)));
}

TEST_F(Networks, FeaturesOutsideANetworkAreRefusedWithAReason)
{
    // With false the classes are made but no network is loaded over them, so the calls below must
    // fail and not answer with an id of 0.
    WaterNetwork water = makeWaterNetwork(workspace, false);
    LONG eid = 0;
    EXPECT_EQ(com::Ptr<ISimpleJunctionFeature>(feature(water.valves, 1))->get_EID(&eid), E_FAIL);
    com::Ptr<IGeometricNetwork> network;
    EXPECT_EQ(com::Ptr<INetworkClass>(water.valves)->get_GeometricNetwork(&network), E_FAIL);

    com::Ptr<INetworkLoader> loader = create<INetworkLoader>(CLSID_NetworkLoader);
    loader->putref_FeatureDataset(water.dataset);
    loader->put_NetworkName(bstr(u"Net").get());
    loader->AddFeatureClass(bstr(u"Nowhere").get());
    // The unknown class is refused when loading starts. The name Net stays free, as the next load
    // uses it.
    EXPECT_EQ(loader->LoadNetwork(), E_INVALIDARG);

    loader = create<INetworkLoader>(CLSID_NetworkLoader);
    loader->putref_FeatureDataset(water.dataset);
    loader->put_NetworkName(bstr(u"Net").get());
    loader->AddFeatureClass(bstr(u"Valves").get());
    EXPECT_EQ(loader->LoadNetwork(), S_OK);
    // A class takes part in one network; a name is used once.
    for (const char16_t* name : {u"Net", u"Other"}) {
        // For Net both the name and the class are taken; for Other the name is free, so the
        // refusal comes from the class alone.
        loader = create<INetworkLoader>(CLSID_NetworkLoader);
        loader->putref_FeatureDataset(water.dataset);
        loader->put_NetworkName(bstr(name).get());
        loader->AddFeatureClass(bstr(u"Valves").get());
        EXPECT_EQ(loader->LoadNetwork(), E_INVALIDARG);
    }
    // A second junction at a valve's point cannot join.
    const LONG twin = insertRow(water.valves, {}, com::Ptr<IGeometry>(point(0, 0)));
    // Valve 1 already holds the junction at (0, 0). The new row can be inserted there, but
    // connecting it is refused.
    EXPECT_EQ(com::Ptr<INetworkFeature>(feature(water.valves, twin))->Connect(), E_FAIL);
}

}  // namespace
