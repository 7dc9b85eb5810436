// The workspace of a knowledge graph.  Its entity types and relationship
// types are datasets of a feature workspace; the graph data model tells
// which name is which, and so which dataset class reads or writes it.
// Knowledge graphs have no versions.
#pragma once

#include "workspace/geodbworkspace.h"

#include "arcobjects/knowledgegraph.h"

class GeodbKnowledgeGraphWorkspace final : public GeodbWorkspace {
public:
    using GeodbWorkspace::GeodbWorkspace;
    ~GeodbKnowledgeGraphWorkspace() override;

    // The base's open, then the workspace's knowledge-graph interface.
    [[nodiscard]] uint32_t open(com::Ptr<IWorkspace> workspace) override;
    [[nodiscard]] uint32_t readVersionList(IORXFeature& feature, bool& endOfList) override;
    [[nodiscard]] uint32_t readHistoricalVersionList(IORXFeature& feature, bool& endOfList) override;
    [[nodiscard]] uint32_t nextDataset(IGeodbDataset*& dataset, com::Ptr<IUnknown>& companion) override;
    double defaultXYScale() override;
    double defaultZScale() override;
    [[nodiscard]] uint32_t openDatasetForReading(const IORXString& name, IGeodbDataset*& dataset) override;

    // Whether the graph data model has an entity (relationship) type of the
    // name; a model that cannot be read has none.
    bool findEntityType(const wyn::ex::UString& name);
    bool findRelationshipType(const wyn::ex::UString& name);

private:
    com::Ptr<IDEGraphDataModel> dataModel();
    // The knowledge graph's feature workspace (null when it has none).
    com::Ptr<IFeatureWorkspace> graphFeatureWorkspace();
    [[nodiscard]] uint32_t refuseUnknownType(const std::string& name);
    // Writing: the graph's feature workspace; an existing dataset's kind
    // from the graph; the dataset classes of the graph's kinds.
    [[nodiscard]] uint32_t findDatasetForWriting(const IORXString& name, WritePlan& plan,
                                                 bool& exists) override;
    [[nodiscard]] uint32_t settleWritingKind(const IORXString& name, const WritePlan& plan,
                                             uint32_t attributedAsTable, uint32_t& kind) override;
    IGeodbDataset* makeDatasetForWriting(uint32_t kind, const IORXString& name,
                                         const WritePlan& plan) override;

    com::Ptr<IKnowledgeGraphWorkspace> graph_;
};
