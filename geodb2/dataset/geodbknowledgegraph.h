// The tables of a knowledge graph: entity types and relationship types.
// They read and write as plain tables; their schema features and features
// carry their own type words, and new ones are made with the knowledge
// graph's configuration keywords.
#pragma once

#include "dataset/geodbnonspatialfeature.h"
#include "dataset/geodbtable.h"

class GeodbKnowledgeGraphEntity final : public GeodbTable {
public:
    GeodbKnowledgeGraphEntity(const IORXString& tableName, IORXLogFile* log, const IORXString& whereClause,
                              GeodbReaderSettings* settings);
    GeodbKnowledgeGraphEntity(IORXLogFile* log, const IORXString& featureTypeName,
                              ParameterDictionary* settingsDictionary,
                              std::shared_ptr<GeodbAttributeDefinitions> definition,
                              GeodbWriterSettings* settings)
        : GeodbTable(log, featureTypeName, settingsDictionary, std::move(definition), settings)
    {
    }

    [[nodiscard]] uint32_t getSchema(IORXFeature& feature, uint32_t& ready) override;
    ORXObsoleteStringImp getConfigurationKeyword() override;
};

class GeodbKnowledgeGraphRelationship final : public GeodbTable {
public:
    GeodbKnowledgeGraphRelationship(const IORXString& tableName, IORXLogFile* log,
                                    const IORXString& whereClause, GeodbReaderSettings* settings);
    GeodbKnowledgeGraphRelationship(IORXLogFile* log, const IORXString& featureTypeName,
                                    ParameterDictionary* settingsDictionary,
                                    std::shared_ptr<GeodbAttributeDefinitions> definition,
                                    GeodbWriterSettings* settings)
        : GeodbTable(log, featureTypeName, settingsDictionary, std::move(definition), settings)
    {
    }

    [[nodiscard]] uint32_t getSchema(IORXFeature& feature, uint32_t& ready) override;
    ORXObsoleteStringImp getConfigurationKeyword() override;
};

class GeodbKnowledgeGraphEntityFeature final : public GeodbNonSpatialFeature {
public:
    using GeodbNonSpatialFeature::GeodbNonSpatialFeature;
    [[nodiscard]] uint32_t readFeature(IORXFeature& feature) override;
};

class GeodbKnowledgeGraphRelationshipFeature final : public GeodbNonSpatialFeature {
public:
    using GeodbNonSpatialFeature::GeodbNonSpatialFeature;
    [[nodiscard]] uint32_t readFeature(IORXFeature& feature) override;
};
