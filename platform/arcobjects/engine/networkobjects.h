// The COM side of geometric networks: the network interfaces of junction
// and edge features (answered for the rows of network classes), of their
// classes, the geometric and logical network objects, and the loader that
// builds a network over the features of a feature dataset.  Every answer is
// read from the network records of the store (networkstore.h).
#pragma once

#include "arcobjects/engine/networkstore.h"
#include "arcobjects/network.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <vector>

namespace aoengine {

class Row;
class Table;
class Workspace;

// The network interfaces of a row of a network class, or E_NOINTERFACE.
HRESULT queryNetworkFeature(Row& row, REFIID riid, void** out);
// INetworkClass of a network class, or E_NOINTERFACE.
HRESULT queryNetworkClass(Table& table, REFIID riid, void** out);
void registerNetworkClasses();

// The shape of a row as plain values (empty type when it has none).
HRESULT shapeOfRow(Row& row, geom::Shape& shape);

class NetworkFeature : public com::Object<NetworkFeature, INetworkFeature, IEdgeFeature, ISimpleEdgeFeature,
                                          IComplexEdgeFeature, IComplexNetworkFeature, ISimpleJunctionFeature,
                                          INetworkAncillaryRole, ISupportErrorInfo> {
public:
    NetworkFeature(com::Ptr<IUnknown> rowRef, Row& row, NetworkRole role);

    HRESULT QueryInterface(REFIID riid, void** out) override;

    HRESULT Connect() override;
    HRESULT get_FromJunctionEID(LONG* eid) override;
    HRESULT get_ToJunctionEID(LONG* eid) override;
    HRESULT get_EID(LONG* eid) override;
    HRESULT get_JunctionFeatureCount(LONG* count) override;
    HRESULT get_GeometryForEdgeElement(LONG edgeEID, IGeometry** geometry) override;
    HRESULT ConnectAtIntermediateVertices() override;
    HRESULT get_EdgeElementCount(LONG* count) override;
    HRESULT get_EdgeFeatureCount(LONG* count) override;
    HRESULT get_AncillaryRole(esriNetworkFeatureAncillaryRole* role) override;
    HRESULT put_AncillaryRole(esriNetworkFeatureAncillaryRole role) override;

private:
    HRESULT network(int64_t& id, REFIID iid);
    // The feature's own elements; fails when it is not joined to its network.
    HRESULT elements(int64_t network, std::vector<NetworkElement>& out, REFIID iid);
    // The network and the feature's elements in it.
    HRESULT joined(int64_t& network, std::vector<NetworkElement>& own, REFIID iid);
    HRESULT connect(REFIID iid);
    HRESULT edgeEnd(bool from, LONG* eid, REFIID iid);
    HRESULT oneEid(LONG* eid, REFIID iid);

    com::Ptr<IUnknown> rowRef_;
    Row& row_;
    NetworkRole role_;
};

class NetworkClass : public com::Object<NetworkClass, INetworkClass, ISupportErrorInfo> {
public:
    NetworkClass(com::Ptr<IUnknown> tableRef, Table& table) : tableRef_(std::move(tableRef)), table_(table) {}
    HRESULT get_GeometricNetwork(IGeometricNetwork** network) override;

private:
    com::Ptr<IUnknown> tableRef_;
    Table& table_;
};

class GeometricNetwork : public com::Object<GeometricNetwork, IGeometricNetwork, INetwork, INetElements,
                                            INetTopology, ISupportErrorInfo> {
public:
    GeometricNetwork(com::Ptr<IUnknown> workspaceRef, Store& store, int64_t id)
        : workspaceRef_(std::move(workspaceRef)), store_(store), id_(id)
    {
    }

    // IGeometricNetwork
    HRESULT get_Network(INetwork** network) override;
    HRESULT get_Name(BSTR* name) override;
    // INetwork
    HRESULT get_ElementCount(esriElementType type, LONG* count) override;
    // INetElements
    HRESULT GetEIDs(LONG classId, LONG oid, esriElementType type, IEnumNetEID** eids) override;
    HRESULT QueryIDs(LONG eid, esriElementType type, LONG* classId, LONG* oid, LONG* subId) override;
    // INetTopology
    HRESULT GetFromToJunctionEIDs(LONG edgeEID, LONG* fromJunctionEID, LONG* toJunctionEID) override;

private:
    com::Ptr<IUnknown> workspaceRef_;
    Store& store_;
    int64_t id_;
};

class EnumNetEID : public com::Object<EnumNetEID, IEnumNetEID, ISupportErrorInfo> {
public:
    explicit EnumNetEID(std::vector<LONG> eids) : eids_(std::move(eids)) {}
    HRESULT Reset() override;
    HRESULT get_Count(LONG* count) override;
    HRESULT Next(LONG* eid) override;

private:
    std::vector<LONG> eids_;
    std::size_t next_ = 0;
};

class NetworkLoader : public com::Object<NetworkLoader, INetworkLoader, ISupportErrorInfo> {
public:
    HRESULT putref_FeatureDataset(IFeatureDataset* dataset) override;
    HRESULT put_NetworkName(BSTR name) override;
    HRESULT AddFeatureClass(BSTR className) override;
    HRESULT LoadNetwork() override;

private:
    HRESULT connectClass(Workspace& workspace, NetworkStore& networks, int64_t network, int64_t classId,
                         NetworkRole role);

    com::Ptr<IUnknown> dataset_;
    std::u16string name_;
    std::vector<std::u16string> classes_;
};

}  // namespace aoengine
