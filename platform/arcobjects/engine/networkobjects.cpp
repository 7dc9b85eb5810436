#include "arcobjects/engine/networkobjects.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/fieldaccess.h"
#include "arcobjects/engine/geometry/shapecodec.h"
#include "arcobjects/engine/rowobject.h"
#include "arcobjects/engine/shapeseam.h"
#include "arcobjects/engine/tableobject.h"
#include "arcobjects/engine/workspace.h"
#include "arcobjects/spatialreference.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "com/fault.h"

namespace aoengine {

namespace {

using FeatureBase =
    com::Object<NetworkFeature, INetworkFeature, IEdgeFeature, ISimpleEdgeFeature, IComplexEdgeFeature,
                IComplexNetworkFeature, ISimpleJunctionFeature, INetworkAncillaryRole, ISupportErrorInfo>;

// Where the class's spatial reference gives none.
constexpr double kDefaultTolerance = 0.001;

bool isNetworkFeatureIid(REFIID riid)
{
    return riid == IID_INetworkFeature || riid == IID_IEdgeFeature || riid == IID_ISimpleEdgeFeature ||
           riid == IID_IComplexEdgeFeature || riid == IID_IComplexNetworkFeature ||
           riid == IID_ISimpleJunctionFeature || riid == IID_INetworkAncillaryRole;
}

bool roleAnswers(NetworkRole role, REFIID riid)
{
    if (riid == IID_INetworkFeature)
        return role != NetworkRole::None;
    switch (role) {
    case NetworkRole::Junction:
        return riid == IID_ISimpleJunctionFeature || riid == IID_INetworkAncillaryRole;
    case NetworkRole::SimpleEdge: return riid == IID_IEdgeFeature || riid == IID_ISimpleEdgeFeature;
    case NetworkRole::ComplexEdge:
        return riid == IID_IEdgeFeature || riid == IID_IComplexEdgeFeature ||
               riid == IID_IComplexNetworkFeature;
    default: return false;
    }
}

// Coincidence of network ends is the class's XY tolerance.
double toleranceOf(const DatasetRecord& record)
{
    const int shape = record.shapeIndex();
    if (shape < 0 || !record.fields[static_cast<size_t>(shape)].geometry)
        return kDefaultTolerance;
    com::Ptr<IUnknown> held = record.fields[static_cast<size_t>(shape)].geometry->spatialReference;
    com::Ptr<ISpatialReferenceTolerance> tolerance;
    if (!held ||
        FAILED(held->QueryInterface(IID_ISpatialReferenceTolerance, reinterpret_cast<void**>(&tolerance))) ||
        !tolerance)
        return kDefaultTolerance;
    double value = 0.0;
    if (FAILED(tolerance->get_XYTolerance(&value)) || !(value > 0.0))
        return kDefaultTolerance;
    return value;
}

HRESULT narrowId(int64_t value, LONG* out)
{
    *out = static_cast<LONG>(value);
    return S_OK;
}

com::Ptr<IUnknown> workspaceRef(Workspace& workspace)
{
    return com::Ptr<IUnknown>(static_cast<IWorkspace*>(&workspace));
}

template <class T>
std::function<HRESULT(REFIID, void**)> factoryOf()
{
    return [](REFIID iid, void** out) -> HRESULT { return com::make<T>()->QueryInterface(iid, out); };
}

}  // namespace

HRESULT shapeOfRow(Row& row, geom::Shape& shape)
{
    shape = geom::Shape();
    RowValues& values = row.values();
    if (values.shapeEncoded) {
        if (values.shapeBlob.empty())
            return S_OK;
        if (!decodeShapeValue(values.shapeBlob.data(), values.shapeBlob.size(), shape))
            return fail(E_FAIL, "The feature's stored shape is damaged.");
        return S_OK;
    }
    const int index = row.owner() ? row.owner()->record().shapeIndex() : -1;
    if (index < 0)
        return S_OK;
    const VARIANT& value = values.values[static_cast<size_t>(index)];
    if (value.vt != VT_UNKNOWN || !value.punkVal)
        return S_OK;
    com::Ptr<IGeometry> geometry;
    if (FAILED(queryOut(value.punkVal, IID_IGeometry, &geometry)) || !geometry)
        return fail(E_FAIL, "The feature's shape is no geometry.");
    std::vector<uint8_t> blob;
    if (HRESULT hr = encodeShape(geometry, blob); FAILED(hr))
        return hr;
    if (!blob.empty() && !decodeShapeValue(blob.data(), blob.size(), shape))
        return fail(E_FAIL, "The feature's shape cannot be read.");
    return S_OK;
}

HRESULT queryNetworkFeature(Row& row, REFIID riid, void** out)
{
    if (!isNetworkFeatureIid(riid))
        return E_NOINTERFACE;
    Table* table = row.owner();
    const NetworkRole role = table ? networkRoleOf(table->record().featureType) : NetworkRole::None;
    if (!roleAnswers(role, riid)) {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    AOE_CHECK_OUT(out);
    com::Ptr<IUnknown> rowRef(static_cast<IFeature*>(&row));
    return com::make<NetworkFeature>(rowRef, row, role)->QueryInterface(riid, out);
}

HRESULT queryNetworkClass(Table& table, REFIID riid, void** out)
{
    if (riid != IID_INetworkClass)
        return E_NOINTERFACE;
    if (!table.isFeatureClass() || networkRoleOf(table.record().featureType) == NetworkRole::None) {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    AOE_CHECK_OUT(out);
    com::Ptr<IUnknown> tableRef(static_cast<ITable*>(&table));
    return com::make<NetworkClass>(tableRef, table)->QueryInterface(riid, out);
}

void registerNetworkClasses()
{
    com::registerClass(CLSID_NetworkLoader, factoryOf<NetworkLoader>());
}

// NetworkFeature

NetworkFeature::NetworkFeature(com::Ptr<IUnknown> rowRef, Row& row, NetworkRole role)
    : rowRef_(std::move(rowRef)), row_(row), role_(role)
{
}

HRESULT NetworkFeature::QueryInterface(REFIID riid, void** out)
{
    if (isNetworkFeatureIid(riid) && !roleAnswers(role_, riid)) {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    return FeatureBase::QueryInterface(riid, out);
}

HRESULT NetworkFeature::network(int64_t& id, REFIID iid)
{
    Table& table = *row_.owner();
    if (HRESULT hr = table.checkAlive(iid); FAILED(hr))
        return hr;
    bool found = false;
    if (HRESULT hr = NetworkStore(table.store()).networkOfClass(table.record().id, id, found); FAILED(hr))
        return hr;
    if (!found)
        return fail(E_FAIL, u"The class " + table.record().name + u" takes part in no geometric network.",
                    iid);
    return S_OK;
}

HRESULT NetworkFeature::elements(int64_t network, std::vector<NetworkElement>& out, REFIID iid)
{
    const esriElementType type = role_ == NetworkRole::Junction ? esriETJunction : esriETEdge;
    if (HRESULT hr = NetworkStore(row_.owner()->store())
                         .elementsOf(network, row_.owner()->record().id, row_.values().oid, type, out);
        FAILED(hr))
        return hr;
    if (out.empty())
        return fail(E_FAIL, "The feature is not connected to its geometric network.", iid);
    return S_OK;
}

HRESULT NetworkFeature::joined(int64_t& network, std::vector<NetworkElement>& own, REFIID iid)
{
    if (HRESULT hr = this->network(network, iid); FAILED(hr))
        return hr;
    return elements(network, own, iid);
}

HRESULT NetworkFeature::connect(REFIID iid)
{
    int64_t id = 0;
    if (HRESULT hr = network(id, iid); FAILED(hr))
        return hr;
    if (row_.values().oid <= 0)
        return fail(E_FAIL, "Only a stored feature can be connected to its network.", iid);
    geom::Shape shape;
    if (HRESULT hr = shapeOfRow(row_, shape); FAILED(hr))
        return hr;
    Table& table = *row_.owner();
    Store::WriteScope scope(table.store());
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    if (HRESULT hr =
            NetworkStore(table.store())
                .connect(id, table.record().id, row_.values().oid, role_, shape, toleranceOf(table.record()));
        FAILED(hr))
        return hr;
    return scope.commit();
}

HRESULT NetworkFeature::Connect()
{
    COM_FAULT_POINT("INetworkFeature::Connect");
    return connect(IID_INetworkFeature);
}

HRESULT NetworkFeature::ConnectAtIntermediateVertices()
{
    COM_FAULT_POINT("IComplexEdgeFeature::ConnectAtIntermediateVertices");
    return connect(IID_IComplexEdgeFeature);
}

HRESULT NetworkFeature::edgeEnd(bool from, LONG* eid, REFIID iid)
{
    AOE_CHECK_OUT(eid);
    int64_t id = 0;
    std::vector<NetworkElement> own;
    if (HRESULT hr = joined(id, own, iid); FAILED(hr))
        return hr;
    return narrowId(from ? own.front().from : own.back().to, eid);
}

HRESULT NetworkFeature::get_FromJunctionEID(LONG* eid)
{
    COM_FAULT_POINT("IEdgeFeature::get_FromJunctionEID");
    return edgeEnd(true, eid, IID_IEdgeFeature);
}

HRESULT NetworkFeature::get_ToJunctionEID(LONG* eid)
{
    COM_FAULT_POINT("IEdgeFeature::get_ToJunctionEID");
    return edgeEnd(false, eid, IID_IEdgeFeature);
}

HRESULT NetworkFeature::oneEid(LONG* eid, REFIID iid)
{
    AOE_CHECK_OUT(eid);
    int64_t id = 0;
    std::vector<NetworkElement> own;
    if (HRESULT hr = joined(id, own, iid); FAILED(hr))
        return hr;
    return narrowId(own.front().eid, eid);
}

// ISimpleEdgeFeature and ISimpleJunctionFeature share the name; the row's
// role says which element it is.
HRESULT NetworkFeature::get_EID(LONG* eid)
{
    if (role_ == NetworkRole::Junction) {
        COM_FAULT_POINT("ISimpleJunctionFeature::get_EID");
        return oneEid(eid, IID_ISimpleJunctionFeature);
    }
    COM_FAULT_POINT("ISimpleEdgeFeature::get_EID");
    return oneEid(eid, IID_ISimpleEdgeFeature);
}

HRESULT NetworkFeature::get_JunctionFeatureCount(LONG* count)
{
    COM_FAULT_POINT("IComplexEdgeFeature::get_JunctionFeatureCount");
    AOE_CHECK_OUT(count);
    int64_t id = 0;
    std::vector<NetworkElement> own;
    if (HRESULT hr = joined(id, own, IID_IComplexEdgeFeature); FAILED(hr))
        return hr;
    int64_t junctions = 0;
    if (HRESULT hr = NetworkStore(row_.owner()->store())
                         .junctionFeatureCount(id, row_.owner()->record().id, row_.values().oid, junctions);
        FAILED(hr))
        return hr;
    return narrowId(junctions, count);
}

HRESULT NetworkFeature::get_GeometryForEdgeElement(LONG edgeEID, IGeometry** geometry)
{
    COM_FAULT_POINT("IComplexEdgeFeature::get_GeometryForEdgeElement");
    AOE_CHECK_OUT(geometry);
    *geometry = nullptr;
    int64_t id = 0;
    std::vector<NetworkElement> own;
    if (HRESULT hr = joined(id, own, IID_IComplexEdgeFeature); FAILED(hr))
        return hr;
    for (const NetworkElement& element : own) {
        if (element.eid != edgeEID)
            continue;
        if (HRESULT hr = decodeShape(element.shape.data(), element.shape.size(), geometry); FAILED(hr))
            return hr;
        row_.owner()->assignSpatialReference(*geometry);
        return S_OK;
    }
    return fail(E_INVALIDARG, "The edge element belongs to another feature.", IID_IComplexEdgeFeature);
}

HRESULT NetworkFeature::get_EdgeElementCount(LONG* count)
{
    COM_FAULT_POINT("IComplexNetworkFeature::get_EdgeElementCount");
    AOE_CHECK_OUT(count);
    int64_t id = 0;
    std::vector<NetworkElement> own;
    if (HRESULT hr = joined(id, own, IID_IComplexNetworkFeature); FAILED(hr))
        return hr;
    return narrowId(static_cast<int64_t>(own.size()), count);
}

HRESULT NetworkFeature::get_EdgeFeatureCount(LONG* count)
{
    COM_FAULT_POINT("ISimpleJunctionFeature::get_EdgeFeatureCount");
    AOE_CHECK_OUT(count);
    int64_t id = 0;
    std::vector<NetworkElement> own;
    if (HRESULT hr = joined(id, own, IID_ISimpleJunctionFeature); FAILED(hr))
        return hr;
    int64_t edges = 0;
    if (HRESULT hr = NetworkStore(row_.owner()->store()).edgeFeatureCount(id, own.front().eid, edges);
        FAILED(hr))
        return hr;
    return narrowId(edges, count);
}

HRESULT NetworkFeature::get_AncillaryRole(esriNetworkFeatureAncillaryRole* role)
{
    COM_FAULT_POINT("INetworkAncillaryRole::get_AncillaryRole");
    AOE_CHECK_OUT(role);
    FieldAccess fields(com::Ptr<IRowBuffer>(static_cast<IFeature*>(&row_)));
    com::Variant value;
    if (FAILED(fields.get(kAncillaryRoleField, value)))
        return fail(E_FAIL, "The junction class keeps no ancillary role.", IID_INetworkAncillaryRole);
    *role = static_cast<esriNetworkFeatureAncillaryRole>(fields.longOr(kAncillaryRoleField, esriNFARNone));
    return S_OK;
}

HRESULT NetworkFeature::put_AncillaryRole(esriNetworkFeatureAncillaryRole role)
{
    COM_FAULT_POINT("INetworkAncillaryRole::put_AncillaryRole");
    if (role < esriNFARNone || role > esriNFARSink)
        return fail(E_INVALIDARG, "There is no ancillary role of that number.", IID_INetworkAncillaryRole);
    FieldAccess fields(com::Ptr<IRowBuffer>(static_cast<IFeature*>(&row_)));
    if (FAILED(fields.put(kAncillaryRoleField, com::Variant(static_cast<LONG>(role)))))
        return fail(E_FAIL, "The junction class keeps no ancillary role.", IID_INetworkAncillaryRole);
    return S_OK;
}

// NetworkClass

HRESULT NetworkClass::get_GeometricNetwork(IGeometricNetwork** network)
{
    COM_FAULT_POINT("INetworkClass::get_GeometricNetwork");
    AOE_CHECK_OUT(network);
    *network = nullptr;
    if (HRESULT hr = table_.checkAlive(IID_INetworkClass); FAILED(hr))
        return hr;
    int64_t id = 0;
    bool found = false;
    if (HRESULT hr = NetworkStore(table_.store()).networkOfClass(table_.record().id, id, found); FAILED(hr))
        return hr;
    if (!found)
        return fail(E_FAIL, u"The class " + table_.record().name + u" takes part in no geometric network.",
                    IID_INetworkClass);
    return com::make<GeometricNetwork>(workspaceRef(table_.workspace()), table_.store(), id)
        ->QueryInterface(IID_IGeometricNetwork, reinterpret_cast<void**>(network));
}

// GeometricNetwork

HRESULT GeometricNetwork::get_Network(INetwork** network)
{
    COM_FAULT_POINT("IGeometricNetwork::get_Network");
    AOE_CHECK_OUT(network);
    return QueryInterface(IID_INetwork, reinterpret_cast<void**>(network));
}

HRESULT GeometricNetwork::get_Name(BSTR* name)
{
    COM_FAULT_POINT("IGeometricNetwork::get_Name");
    AOE_CHECK_OUT(name);
    std::u16string text;
    if (HRESULT hr = NetworkStore(store_).networkName(id_, text); FAILED(hr))
        return hr;
    *name = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return S_OK;
}

HRESULT GeometricNetwork::get_ElementCount(esriElementType type, LONG* count)
{
    COM_FAULT_POINT("INetwork::get_ElementCount");
    AOE_CHECK_OUT(count);
    int64_t value = 0;
    if (HRESULT hr = NetworkStore(store_).elementCount(id_, type, value); FAILED(hr))
        return hr;
    return narrowId(value, count);
}

HRESULT GeometricNetwork::GetEIDs(LONG classId, LONG oid, esriElementType type, IEnumNetEID** eids)
{
    COM_FAULT_POINT("INetElements::GetEIDs");
    AOE_CHECK_OUT(eids);
    *eids = nullptr;
    std::vector<NetworkElement> found;
    if (HRESULT hr = NetworkStore(store_).elementsOf(id_, classId, oid, type, found); FAILED(hr))
        return hr;
    std::vector<LONG> ids;
    for (const NetworkElement& element : found)
        ids.push_back(static_cast<LONG>(element.eid));
    return com::make<EnumNetEID>(std::move(ids))
        ->QueryInterface(IID_IEnumNetEID, reinterpret_cast<void**>(eids));
}

HRESULT GeometricNetwork::QueryIDs(LONG eid, esriElementType type, LONG* classId, LONG* oid, LONG* subId)
{
    COM_FAULT_POINT("INetElements::QueryIDs");
    AOE_CHECK_OUT(classId);
    AOE_CHECK_OUT(oid);
    AOE_CHECK_OUT(subId);
    NetworkElement element;
    bool found = false;
    if (HRESULT hr = NetworkStore(store_).element(id_, type, eid, element, found); FAILED(hr))
        return hr;
    if (!found)
        return fail(E_INVALIDARG, "The network has no element of that id.", IID_INetElements);
    *classId = static_cast<LONG>(element.classId);
    *oid = static_cast<LONG>(element.oid);
    *subId = static_cast<LONG>(element.sub);
    return S_OK;
}

HRESULT GeometricNetwork::GetFromToJunctionEIDs(LONG edgeEID, LONG* fromJunctionEID, LONG* toJunctionEID)
{
    COM_FAULT_POINT("INetTopology::GetFromToJunctionEIDs");
    AOE_CHECK_OUT(fromJunctionEID);
    AOE_CHECK_OUT(toJunctionEID);
    NetworkElement element;
    bool found = false;
    if (HRESULT hr = NetworkStore(store_).element(id_, esriETEdge, edgeEID, element, found); FAILED(hr))
        return hr;
    if (!found)
        return fail(E_INVALIDARG, "The network has no edge element of that id.", IID_INetTopology);
    *fromJunctionEID = static_cast<LONG>(element.from);
    *toJunctionEID = static_cast<LONG>(element.to);
    return S_OK;
}

// EnumNetEID

HRESULT EnumNetEID::Reset()
{
    COM_FAULT_POINT("IEnumNetEID::Reset");
    next_ = 0;
    return S_OK;
}

HRESULT EnumNetEID::get_Count(LONG* count)
{
    COM_FAULT_POINT("IEnumNetEID::get_Count");
    AOE_CHECK_OUT(count);
    *count = static_cast<LONG>(eids_.size());
    return S_OK;
}

HRESULT EnumNetEID::Next(LONG* eid)
{
    COM_FAULT_POINT("IEnumNetEID::Next");
    AOE_CHECK_OUT(eid);
    if (next_ >= eids_.size()) {
        *eid = 0;
        return S_FALSE;
    }
    *eid = eids_[next_++];
    return S_OK;
}

// NetworkLoader

HRESULT NetworkLoader::putref_FeatureDataset(IFeatureDataset* dataset)
{
    COM_FAULT_POINT("INetworkLoader::putref_FeatureDataset");
    dataset_ = com::Ptr<IUnknown>(dataset);
    return S_OK;
}

HRESULT NetworkLoader::put_NetworkName(BSTR name)
{
    COM_FAULT_POINT("INetworkLoader::put_NetworkName");
    name_ = std::u16string(view(name));
    return S_OK;
}

HRESULT NetworkLoader::AddFeatureClass(BSTR className)
{
    COM_FAULT_POINT("INetworkLoader::AddFeatureClass");
    classes_.emplace_back(view(className));
    return S_OK;
}

HRESULT NetworkLoader::connectClass(Workspace& workspace, NetworkStore& networks, int64_t network,
                                    int64_t classId, NetworkRole role)
{
    com::Ptr<IFeatureClass> featureClass;
    if (HRESULT hr = workspace.datasetObject(workspace.store().catalog().byId(classId), IID_IFeatureClass,
                                             reinterpret_cast<void**>(&featureClass));
        FAILED(hr))
        return hr;
    auto* table = dynamic_cast<Table*>(featureClass.GetInterfacePtr());
    com::Ptr<IFeatureCursor> cursor;
    if (HRESULT hr = featureClass->Search(nullptr, VARIANT_FALSE, &cursor); FAILED(hr))
        return hr;
    const double tolerance = toleranceOf(table->record());
    for (;;) {
        com::Ptr<IFeature> feature;
        HRESULT hr = cursor->NextFeature(&feature);
        if (FAILED(hr))
            return hr;
        if (hr == S_FALSE || !feature)
            return S_OK;
        auto* row = dynamic_cast<Row*>(feature.GetInterfacePtr());
        geom::Shape shape;
        if (HRESULT shapeHr = shapeOfRow(*row, shape); FAILED(shapeHr))
            return shapeHr;
        if (shape.type == esriGeometryNull)
            continue;
        if (HRESULT joinHr = networks.connect(network, classId, row->values().oid, role, shape, tolerance);
            FAILED(joinHr))
            return joinHr;
    }
}

// Junctions join first, so that complex edges are cut where they stand.
HRESULT NetworkLoader::LoadNetwork()
{
    COM_FAULT_POINT("INetworkLoader::LoadNetwork");
    com::Ptr<IDataset> datasetObject(dataset_);
    com::Ptr<IWorkspace> workspaceObject;
    if (datasetObject)
        (void)datasetObject->get_Workspace(&workspaceObject);  // checked through the cast below
    auto* workspace = dynamic_cast<Workspace*>(workspaceObject.GetInterfacePtr());
    if (!workspace || !datasetObject)
        return fail(E_INVALIDARG, "A network is built in a feature dataset of this engine.",
                    IID_INetworkLoader);
    std::string why;
    if (!isValidName(name_, why))
        return fail(E_INVALIDARG, u"The network name is not valid: " + utf16(why), IID_INetworkLoader);
    Store& store = workspace->store();
    int64_t parent = 0;
    {
        com::Bstr datasetName;
        if (HRESULT hr = datasetObject->get_Name(datasetName.out()); FAILED(hr))
            return hr;
        const auto record = store.catalog().find(datasetName.view());
        if (!record || record->type != esriDTFeatureDataset)
            return fail(E_INVALIDARG, "A network is built in a feature dataset.", IID_INetworkLoader);
        parent = record->id;
    }
    std::vector<std::pair<int64_t, NetworkRole>> members;
    for (const std::u16string& name : classes_) {
        const auto record = store.catalog().find(name);
        const NetworkRole role = record ? networkRoleOf(record->featureType) : NetworkRole::None;
        if (!record || record->parent != parent || record->type != esriDTFeatureClass ||
            role == NetworkRole::None)
            return fail(E_INVALIDARG,
                        u"The class " + name + u" is no junction or edge class of the feature dataset.",
                        IID_INetworkLoader);
        members.emplace_back(record->id, role);
    }
    if (members.empty())
        return fail(E_INVALIDARG, "A network needs a feature class.", IID_INetworkLoader);
    NetworkStore networks(store);
    Store::WriteScope scope(store);
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    if (HRESULT hr = networks.createTables(); FAILED(hr))
        return hr;
    int64_t network = 0;
    bool taken = false;
    if (HRESULT hr = networks.findNetwork(name_, parent, network, taken); FAILED(hr))
        return hr;
    if (taken)
        return fail(E_INVALIDARG, u"The feature dataset already holds the network " + name_ + u".",
                    IID_INetworkLoader);
    if (HRESULT hr = networks.createNetwork(name_, parent, network); FAILED(hr))
        return hr;
    for (const auto& [classId, role] : members) {
        int64_t other = 0;
        bool joined = false;
        if (HRESULT hr = networks.networkOfClass(classId, other, joined); FAILED(hr))
            return hr;
        if (joined)
            return fail(E_INVALIDARG, "A feature class takes part in one geometric network.",
                        IID_INetworkLoader);
        if (HRESULT hr = networks.addClass(network, classId); FAILED(hr))
            return hr;
    }
    for (NetworkRole pass : {NetworkRole::Junction, NetworkRole::SimpleEdge, NetworkRole::ComplexEdge})
        for (const auto& [classId, role] : members)
            if (role == pass)
                if (HRESULT hr = connectClass(*workspace, networks, network, classId, role); FAILED(hr))
                    return hr;
    return scope.commit();
}

}  // namespace aoengine
