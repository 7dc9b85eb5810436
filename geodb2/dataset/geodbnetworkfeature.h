// The feature objects of geometric-network classes: simple junctions,
// simple edges and complex edges.  Read, they are spatial features that add
// the network facts of the row (element ids, the junctions at an edge's
// ends, counts of connected features and elements, a junction's ancillary
// role) and, on request, hand a complex edge out as one host feature per
// edge element.  Written, they store the row as a spatial feature does and
// then connect it to its network.
#pragma once

#include "dataset/geodbspatialfeature.h"

#include <string>

struct IComplexEdgeFeature;
struct IEdgeFeature;
struct IEnumNetEID;
struct INetTopology;
struct ISimpleEdgeFeature;
struct ISimpleJunctionFeature;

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
    // Stores the row, then connects it; a refused connection is 402068.
    [[nodiscard]] uint32_t storeAndConnect(IORXFeature& feature, bool complexEdge);
    // Holds the row as the network feature it must be; 901721, naming the
    // kind, when it is not one.
    template <class I>
    [[nodiscard]] uint32_t holdNetworkRow(com::Ptr<I>& held, com::Ptr<IRow> row, const char* kind);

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

class GeodbSimpleEdgeFeature final : public GeodbEdgeFeature {
public:
    GeodbSimpleEdgeFeature(IORXLogFile* log, GeodbReaderSettings* settings);
    GeodbSimpleEdgeFeature(IORXLogFile* log, const TableDescription& description,
                           GeodbWriterSettings* settings);
    ~GeodbSimpleEdgeFeature() override;

    [[nodiscard]] uint32_t writeFeature(IORXFeature& feature) override;
    [[nodiscard]] uint32_t setRowAndTable(com::Ptr<IRow> row, com::Ptr<ITable> table) override;

private:
    [[nodiscard]] uint32_t readNetworkAttributes(IORXFeature& feature) override;

    com::Ptr<ISimpleEdgeFeature> simpleEdge_;
};

class GeodbComplexEdgeFeature final : public GeodbEdgeFeature {
public:
    GeodbComplexEdgeFeature(IORXLogFile* log, GeodbReaderSettings* settings);
    GeodbComplexEdgeFeature(IORXLogFile* log, const TableDescription& description,
                            GeodbWriterSettings* settings);
    ~GeodbComplexEdgeFeature() override;

    [[nodiscard]] uint32_t writeFeature(IORXFeature& feature) override;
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

    com::Ptr<IComplexEdgeFeature> complexEdge_;
    com::Ptr<INetTopology> topology_;
    com::Ptr<IEnumNetEID> elements_;
    int32_t currentElement_ = 0;
    int32_t elementIndex_ = 0;
    int32_t elementCount_ = 0;
};

class GeodbSimpleJunctionFeature final : public GeodbNetworkFeature {
public:
    GeodbSimpleJunctionFeature(IORXLogFile* log, GeodbReaderSettings* settings);
    GeodbSimpleJunctionFeature(IORXLogFile* log, const TableDescription& description,
                               GeodbWriterSettings* settings);
    ~GeodbSimpleJunctionFeature() override;

    [[nodiscard]] uint32_t writeFeature(IORXFeature& feature) override;
    [[nodiscard]] uint32_t setRowAndTable(com::Ptr<IRow> row, com::Ptr<ITable> table) override;

private:
    [[nodiscard]] uint32_t readNetworkAttributes(IORXFeature& feature) override;
    void writeAncillaryRole(IORXFeature& feature);

    com::Ptr<ISimpleJunctionFeature> simpleJunction_;
};
