// The feature objects of geometric-network classes: simple junctions,
// simple edges and complex edges.  Read, they are spatial features that add
// the network facts of the row (element ids, the junctions at an edge's
// ends, counts of connected features and elements, a junction's ancillary
// role) and, on request, hand a complex edge out as one host feature per
// edge element.  Written, they store the row as a spatial feature does and
// then connect it to its network.
#pragma once

#include "core/geodbformattypes.h"
#include "core/geodbtypekeywords.h"
#include "dataset/geodbspatialfeature.h"

#include "arcobjects/network.h"

#include <string>

class GeodbNetworkFeature : public GeodbSpatialFeature {
public:
    GeodbNetworkFeature(IORXLogFile* log, GeodbReaderSettings* settings, const char* typeKeyword);
    GeodbNetworkFeature(IORXLogFile* log, const TableDescription& description, int32_t datasetKind,
                        GeodbWriterSettings* settings);
    ~GeodbNetworkFeature() override;

    [[nodiscard]] uint32_t readFeature(IORXFeature& feature) override;
    // The spatial feature's attributes, then, unless the network is
    // ignored, the row's network facts.
    [[nodiscard]] uint32_t readAttributes(IORXFeature& feature) override;

protected:
    [[nodiscard]] virtual uint32_t readNetworkAttributes(IORXFeature& feature) = 0;
    bool ignoresNetwork() const;
    bool splitsComplexEdges() const;
    // What a kind writes into the row besides its shape and attributes,
    // before the row is stored; nothing for most kinds.
    virtual void writeNetworkFacts(IORXFeature&) {}
    // Stores the row, then connects it; a refused connection is 402068.
    [[nodiscard]] uint32_t storeAndConnect(IORXFeature& feature, bool complexEdge);
    // Holds the row as the network feature it must be; 901721, naming the
    // kind, when it is not one.
    template <class I>
    [[nodiscard]] uint32_t holdNetworkRow(com::Ptr<I>& held, com::Ptr<IRow> row, const char* kind)
    {
        held = row;
        return held ? 0 : refuseNetworkRow(kind);
    }
    [[nodiscard]] uint32_t refuseNetworkRow(const char* kind);

    std::string typeKeyword_;
};

class GeodbEdgeFeature : public GeodbNetworkFeature {
public:
    GeodbEdgeFeature(IORXLogFile* log, GeodbReaderSettings* settings, const char* typeKeyword);
    GeodbEdgeFeature(IORXLogFile* log, const TableDescription& description, int32_t datasetKind,
                     GeodbWriterSettings* settings);
    ~GeodbEdgeFeature() override;

    [[nodiscard]] uint32_t setRowAndTable(com::Ptr<IRow> row, com::Ptr<ITable> table) override;
    [[nodiscard]] uint32_t readGeometry(IORXGeometry*& geometry, GeodbNameValueList& pairs) override;
    [[nodiscard]] uint32_t createGeometryReader(const com::Ptr<IGeometry>& shape) override;
    [[nodiscard]] uint32_t createCurveGeometryReader(const com::Ptr<IGeometry>& shape) override;

protected:
    [[nodiscard]] uint32_t readNetworkAttributes(IORXFeature& feature) override;

private:
    // The path or compound reader of an edge: never split at arcs.
    [[nodiscard]] uint32_t createEdgeReader(com::Ptr<IGeometry> shape, bool multipart);

    com::Ptr<IEdgeFeature> edge_;
};

// The facts of one network kind: the type keyword it is read as, the
// dataset kind it is written as, the name a row that is not of the kind is
// refused with, and whether a written row connects at its intermediate
// vertices (a complex edge) or at its ends.
struct NetworkKind {
    const char* typeKeyword;
    int32_t datasetKind;
    const char* rowKind;
    bool complexEdge;
};

inline constexpr NetworkKind kSimpleJunction{kw::geodb_simple_junction, kKindSimpleJunction,
                                             "SimpleJunctionFeature", false};
inline constexpr NetworkKind kSimpleEdge{kw::geodb_simple_edge, kKindSimpleEdge, "SimpleEdgeFeature", false};
inline constexpr NetworkKind kComplexEdge{kw::geodb_complex_edge, kKindComplexEdge, "ComplexEdgeFeature",
                                          true};

// A network feature of one kind over its base: made with the kind's facts,
// it holds the row as the kind's network interface (`network_`) before the
// base takes it, and writes a row as the kind connects it.
template <class Base, class Network, const NetworkKind& Kind>
class GeodbNetworkKindFeature : public Base {
public:
    GeodbNetworkKindFeature(IORXLogFile* log, GeodbReaderSettings* settings)
        : Base(log, settings, Kind.typeKeyword)
    {
    }
    GeodbNetworkKindFeature(IORXLogFile* log, const TableDescription& description,
                            GeodbWriterSettings* settings)
        : Base(log, description, Kind.datasetKind, settings)
    {
    }

    [[nodiscard]] uint32_t setRowAndTable(com::Ptr<IRow> row, com::Ptr<ITable> table) override;
    [[nodiscard]] uint32_t writeFeature(IORXFeature& feature) override;

protected:
    com::Ptr<Network> network_;
};

// Made once, with the network feature's definitions.
extern template class GeodbNetworkKindFeature<GeodbNetworkFeature, ISimpleJunctionFeature, kSimpleJunction>;
extern template class GeodbNetworkKindFeature<GeodbEdgeFeature, ISimpleEdgeFeature, kSimpleEdge>;
extern template class GeodbNetworkKindFeature<GeodbEdgeFeature, IComplexEdgeFeature, kComplexEdge>;

class GeodbSimpleEdgeFeature final
    : public GeodbNetworkKindFeature<GeodbEdgeFeature, ISimpleEdgeFeature, kSimpleEdge> {
public:
    using GeodbNetworkKindFeature::GeodbNetworkKindFeature;

private:
    [[nodiscard]] uint32_t readNetworkAttributes(IORXFeature& feature) override;
};

class GeodbComplexEdgeFeature final
    : public GeodbNetworkKindFeature<GeodbEdgeFeature, IComplexEdgeFeature, kComplexEdge> {
public:
    using GeodbNetworkKindFeature::GeodbNetworkKindFeature;

    [[nodiscard]] uint32_t setRowAndTable(com::Ptr<IRow> row, com::Ptr<ITable> table) override;
    [[nodiscard]] uint32_t finishRead() override;
    [[nodiscard]] uint32_t determineGeometryType() override;
    [[nodiscard]] uint32_t readAttributes(IORXFeature& feature) override;

private:
    [[nodiscard]] uint32_t collectEdgeElements(com::Ptr<IRow> row, com::Ptr<ITable> table);
    [[nodiscard]] uint32_t nextElement(bool& ended);
    void readComplexEdgeCounts(IORXFeature& feature);
    [[nodiscard]] uint32_t readElementAttributes(IORXFeature& feature);
    [[nodiscard]] uint32_t elementsUnlisted(HRESULT hr, IUnknown* object, REFIID iid);

    com::Ptr<INetTopology> topology_;
    com::Ptr<IEnumNetEID> elements_;
    int32_t currentElement_ = 0;
    int32_t elementIndex_ = 0;
    int32_t elementCount_ = 0;
};

class GeodbSimpleJunctionFeature final
    : public GeodbNetworkKindFeature<GeodbNetworkFeature, ISimpleJunctionFeature, kSimpleJunction> {
public:
    using GeodbNetworkKindFeature::GeodbNetworkKindFeature;

private:
    [[nodiscard]] uint32_t readNetworkAttributes(IORXFeature& feature) override;
    // The feature's ancillary role, when it gives one.
    void writeNetworkFacts(IORXFeature& feature) override;
};
