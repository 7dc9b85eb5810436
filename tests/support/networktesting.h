// A small water network built through the engine's own interfaces, for the
// engine's and the plug-in's network tests.  Feature dataset "Water":
//
//   Valves (junctions)   (0,0) source, (10,0) none, (20,0) sink
//   Mains (complex edge) M: (0,0) - (10,0) - (20,0) - (30,0)
//   Laterals (edges)     L1: (10,0) - (10,10); L2: an arc (20,0) - (30,10)
//
// The main is cut into three edge elements at the valves on its vertices;
// (30,0), (10,10) and (30,10) get orphan junctions.
#pragma once

#include "datasettesting.h"

#include "arcobjects/geometrysegments.h"
#include "arcobjects/network.h"

namespace nettest {

using namespace dstest;

// OBJECTID and the shape field come first and the caller's specs follow, so a class without
// attributes of its own can leave specs out.
inline com::Ptr<IFeatureClass> makeNetworkClass(IFeatureDataset* dataset, const std::u16string& name,
                                                esriFeatureType featureType, esriGeometryType shape,
                                                std::vector<FieldSpec> specs = {})
{
    std::vector<com::Ptr<IField>> list{field({u"OBJECTID", esriFieldTypeOID}), shapeField({shape})};
    for (const FieldSpec& spec : specs)
        list.push_back(field(spec));
    com::Ptr<IFeatureClass> featureClass;
    EXPECT_EQ(dataset->CreateFeatureClass(bstr(name).get(), fields(list), nullptr, nullptr, featureType,
                                          bstr(u"Shape").get(), nullptr, &featureClass),
              S_OK);
    return featureClass;
}

// Each pair becomes a vertex, in order. The vertices matter for a complex edge: the main needs
// (10,0) and (20,0) as vertices for the valves there to cut it.
inline com::Ptr<IGeometry> polyline(std::vector<std::pair<double, double>> xy)
{
    com::Ptr<IPointCollection> line = create<IPointCollection>(CLSID_Polyline);
    for (auto [x, y] : xy)
        line->AddPoint(point(x, y), nullptr, nullptr);
    return com::Ptr<IGeometry>(line);
}

// The centre must be equally far from both ends. For (20,0), (20,10), (30,10) the radius is 10 and
// the counter-clockwise sweep runs from -90 to 0 degrees: a quarter circle about 15.7 long, where
// the straight chord would be about 14.1.
inline com::Ptr<IGeometry> arcLine(std::pair<double, double> from, std::pair<double, double> centre,
                                   std::pair<double, double> to)
{
    com::Ptr<ICircularArc> arc = create<ICircularArc>(CLSID_CircularArc);
    // PutCoords takes the centre first, unlike this function's own parameters.
    arc->PutCoords(point(centre.first, centre.second), point(from.first, from.second),
                   point(to.first, to.second), esriArcCounterClockwise);
    // The arc is a single segment, so it is wrapped in a polyline to serve as the shape of an edge
    // feature.
    com::Ptr<ISegmentCollection> line = create<ISegmentCollection>(CLSID_Polyline);
    line->AddSegment(com::Ptr<ISegment>(arc), nullptr, nullptr);
    return com::Ptr<IGeometry>(line);
}

// valveOids runs from west to east: [0] is the source, [1] the valve without a role and [2] the
// sink. The object IDs stay 0 until their features are inserted.
struct WaterNetwork {
    com::Ptr<IFeatureDataset> dataset;
    com::Ptr<IFeatureClass> valves;
    com::Ptr<IFeatureClass> mains;
    com::Ptr<IFeatureClass> laterals;
    std::vector<LONG> valveOids;
    LONG mainOid = 0;
    LONG lateralOid = 0;
    LONG arcLateralOid = 0;
};

// The classes and features; with load, the network over them.
inline WaterNetwork makeWaterNetwork(IWorkspace* workspace, bool load = true)
{
    WaterNetwork water;
    EXPECT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->CreateFeatureDataset(bstr(u"Water").get(), nullptr,
                                                                           &water.dataset),
              S_OK);
    water.valves = makeNetworkClass(
        water.dataset, u"Valves", esriFTSimpleJunction, esriGeometryPoint,
        {{kAncillaryRoleField, esriFieldTypeSmallInteger}, {u"Label", esriFieldTypeString, 20}});
    water.mains = makeNetworkClass(water.dataset, u"Mains", esriFTComplexEdge, esriGeometryPolyline,
                                   {{u"Diameter", esriFieldTypeInteger}});
    water.laterals = makeNetworkClass(water.dataset, u"Laterals", esriFTSimpleEdge, esriGeometryPolyline);
    // Each pair is the x coordinate and the role; y is 0 for all three, which puts the valves on
    // the main.
    const std::pair<double, LONG> valves[] = {
        {0.0, esriNFARSource}, {10.0, esriNFARNone}, {20.0, esriNFARSink}};
    for (auto [x, role] : valves)
        water.valveOids.push_back(insertRow(
            water.valves,
            {{kAncillaryRoleField, com::Variant(static_cast<int32_t>(role))}, {u"Label", com::Variant(u"V")}},
            com::Ptr<IGeometry>(point(x, 0))));
    water.mainOid = insertRow(water.mains, {{u"Diameter", com::Variant(int32_t(300))}},
                              polyline({{0, 0}, {10, 0}, {20, 0}, {30, 0}}));
    // Both laterals start exactly on a valve, L1 at (10,0) and the arc at (20,0), so they meet the
    // main through equal coordinates.
    water.lateralOid = insertRow(water.laterals, {}, polyline({{10, 0}, {10, 10}}));
    water.arcLateralOid = insertRow(water.laterals, {}, arcLine({20, 0}, {20, 10}, {30, 10}));
    // Stopping here leaves classes and features without a network, for a test that drives the
    // loader itself.
    if (!load)
        return water;
    // The features have to exist by now, since the network is built from them. LoadNetwork comes
    // last because it works on the dataset, name and classes set before it. By the layout above,
    // the main gives three edge elements and the laterals one each, five in all, between three
    // valves and three orphan junctions.
    com::Ptr<INetworkLoader> loader = create<INetworkLoader>(CLSID_NetworkLoader);
    EXPECT_EQ(loader->putref_FeatureDataset(water.dataset), S_OK);
    EXPECT_EQ(loader->put_NetworkName(bstr(u"WaterNet").get()), S_OK);
    for (const char16_t* name : {u"Valves", u"Mains", u"Laterals"})
        EXPECT_EQ(loader->AddFeatureClass(bstr(name).get()), S_OK);
    EXPECT_EQ(loader->LoadNetwork(), S_OK);
    return water;
}

}  // namespace nettest
