// The tables of a knowledge graph: entity types and relationship types.
// They read and write as plain tables; their schema features and features
// carry their own type words, and new ones are made with the knowledge
// graph's configuration keywords.
#pragma once

#include "dataset/geodbnonspatialfeature.h"
#include "dataset/geodbtable.h"

// What tells the two kinds of type apart.
struct KnowledgeGraphEntityWords {
    static const int32_t kind;
    static const char* const typeWord;
    static const char* const configurationKeyword;
};
struct KnowledgeGraphRelationshipWords {
    static const int32_t kind;
    static const char* const typeWord;
    static const char* const configurationKeyword;
};

template <class Words>
class GeodbKnowledgeGraphTable final : public GeodbTable {
public:
    using GeodbTable::GeodbTable;
    GeodbKnowledgeGraphTable(const IORXString& tableName, IORXLogFile* log, const IORXString& whereClause,
                             GeodbReaderSettings* settings);

    [[nodiscard]] uint32_t getSchema(IORXFeature& feature, bool& ready) override;
    ORXObsoleteStringImp getConfigurationKeyword() override;
};

template <class Words>
class GeodbKnowledgeGraphFeature final : public GeodbNonSpatialFeature {
public:
    using GeodbNonSpatialFeature::GeodbNonSpatialFeature;
    [[nodiscard]] uint32_t readFeature(IORXFeature& feature) override;
};

using GeodbKnowledgeGraphEntity = GeodbKnowledgeGraphTable<KnowledgeGraphEntityWords>;
using GeodbKnowledgeGraphRelationship = GeodbKnowledgeGraphTable<KnowledgeGraphRelationshipWords>;
using GeodbKnowledgeGraphEntityFeature = GeodbKnowledgeGraphFeature<KnowledgeGraphEntityWords>;
using GeodbKnowledgeGraphRelationshipFeature = GeodbKnowledgeGraphFeature<KnowledgeGraphRelationshipWords>;

extern template class GeodbKnowledgeGraphTable<KnowledgeGraphEntityWords>;
extern template class GeodbKnowledgeGraphTable<KnowledgeGraphRelationshipWords>;
extern template class GeodbKnowledgeGraphFeature<KnowledgeGraphEntityWords>;
extern template class GeodbKnowledgeGraphFeature<KnowledgeGraphRelationshipWords>;
