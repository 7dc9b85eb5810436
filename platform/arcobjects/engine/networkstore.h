// The engine's records of geometric networks: the networks of a
// geodatabase, the feature classes taking part in each, and the elements of
// each network's logical network.  Junction elements stand at a point (an
// orphan junction, class 0, where an edge ends at no junction feature);
// edge elements run from one junction element to another.  A complex edge
// has one edge element per stretch between the junctions on its vertices,
// numbered from 1 along the edge, each keeping its own shape.  Element ids
// count junctions and edges apart, from 1.
#pragma once

#include "arcobjects/engine/geometry/shapemodel.h"
#include "arcobjects/esrienums.h"
#include "arcobjects/network.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <string>
#include <vector>

namespace aoengine {

class Statement;
class Store;

enum class NetworkRole { None, Junction, SimpleEdge, ComplexEdge };

// The part of a network a feature class of this feature type plays.
NetworkRole networkRoleOf(esriFeatureType featureType);

struct NetworkElement {
    int64_t eid = 0;
    esriElementType type = esriETNone;
    int64_t classId = 0;
    int64_t oid = 0;
    int64_t sub = 0;
    int64_t from = 0;  // edges: the junction elements at the ends
    int64_t to = 0;
    geom::Box box;
    std::vector<uint8_t> shape;  // edge elements of complex edges
};

class NetworkStore {
public:
    explicit NetworkStore(Store& store) : store_(store) {}

    HRESULT createTables();
    // Networks are looked up without creating anything, so that reading
    // changes nothing.
    HRESULT networkOfClass(int64_t classId, int64_t& network, bool& found);
    HRESULT createNetwork(std::u16string_view name, int64_t dataset, int64_t& network);
    HRESULT findNetwork(std::u16string_view name, int64_t dataset, int64_t& network, bool& found);
    HRESULT addClass(int64_t network, int64_t classId);
    HRESULT networkName(int64_t network, std::u16string& name);

    // The elements of a feature, in order along it.
    HRESULT elementsOf(int64_t network, int64_t classId, int64_t oid, esriElementType type,
                       std::vector<NetworkElement>& out);
    HRESULT element(int64_t network, esriElementType type, int64_t eid, NetworkElement& out, bool& found);
    HRESULT elementCount(int64_t network, esriElementType type, int64_t& count);
    // Edge features with an element ending at the junction element.
    HRESULT edgeFeatureCount(int64_t network, int64_t junctionEid, int64_t& count);
    // Junction features at the ends of the feature's edge elements.
    HRESULT junctionFeatureCount(int64_t network, int64_t classId, int64_t oid, int64_t& count);

    // Joins a feature of the role to the network at its shape's vertices:
    // a junction takes over an orphan junction at its point or cuts the
    // complex edges passing through a vertex there; an edge ends at the
    // junctions at its ends (orphans made where there are none) and a
    // complex edge is cut at junctions on its inner vertices.  A feature
    // already joined is left as it is.  Called inside a write scope.
    HRESULT connect(int64_t network, int64_t classId, int64_t oid, NetworkRole role, const geom::Shape& shape,
                    double tolerance);

private:
    HRESULT tablesExist(bool& exist);
    HRESULT connectJunction(int64_t network, int64_t classId, int64_t oid, const geom::Vertex& at,
                            double tolerance);
    HRESULT connectEdge(int64_t network, int64_t classId, int64_t oid, bool complex, const geom::Shape& shape,
                        double tolerance);
    HRESULT junctionAt(int64_t network, const geom::Vertex& at, double tolerance, NetworkElement& out,
                       bool& found);
    // The junction element at the point, made as an orphan when there is none.
    HRESULT junctionFor(int64_t network, const geom::Vertex& at, double tolerance, int64_t& eid);
    HRESULT newJunction(int64_t network, int64_t classId, int64_t oid, const geom::Vertex& at,
                        double tolerance, int64_t& eid);
    HRESULT cutComplexEdgesAt(int64_t network, int64_t junctionEid, const geom::Vertex& at, double tolerance);
    HRESULT cutElement(int64_t network, const NetworkElement& element, std::size_t vertex,
                       int64_t junctionEid);
    HRESULT nextEid(int64_t network, esriElementType type, int64_t& eid);
    HRESULT insertElement(int64_t network, const NetworkElement& element);
    // The first column of a one-row query over the keys.
    HRESULT countOf(const char* sql, std::initializer_list<int64_t> keys, int64_t& count,
                    std::string_view what);
    HRESULT readRows(Statement& statement, std::vector<NetworkElement>& out);
    HRESULT readElements(const std::string& sql, const std::vector<int64_t>& keys,
                         std::vector<NetworkElement>& out);

    Store& store_;
};

}  // namespace aoengine
