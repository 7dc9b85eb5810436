#include "dataset/geodbknowledgegraph.h"

#include "core/geodbformattypes.h"
#include "core/geodbtypekeywords.h"
#include "orx/iorxfeature.h"

namespace {

constexpr const char* kEntityTableKeyword = "KNOWLEDGE_GRAPH_ENTITY_TABLE";
constexpr const char* kRelationshipTableKeyword = "KNOWLEDGE_GRAPH_RELATIONSHIP_TABLE";

// The table's schema with the type word in place of the table's.
uint32_t typedSchema(uint32_t baseStatus, IORXFeature& feature, const char* typeWord)
{
    if (baseStatus != 0)
        return 1;
    feature.setAttribute("orx_geometry{0}", typeWord);
    return 0;
}

}  // namespace

GeodbKnowledgeGraphEntity::GeodbKnowledgeGraphEntity(const IORXString& tableName, IORXLogFile* log,
                                                     const IORXString& whereClause,
                                                     GeodbReaderSettings* settings)
    : GeodbTable(tableName, log, whereClause, settings)
{
    datasetKind_ = kKindGraphEntity;
}

uint32_t GeodbKnowledgeGraphEntity::getSchema(IORXFeature& feature, uint32_t& ready)
{
    return typedSchema(GeodbTable::getSchema(feature, ready), feature, kw::kg_entity);
}

ORXObsoleteStringImp GeodbKnowledgeGraphEntity::getConfigurationKeyword()
{
    return ORXObsoleteStringImp(kEntityTableKeyword);
}

GeodbKnowledgeGraphRelationship::GeodbKnowledgeGraphRelationship(const IORXString& tableName,
                                                                 IORXLogFile* log,
                                                                 const IORXString& whereClause,
                                                                 GeodbReaderSettings* settings)
    : GeodbTable(tableName, log, whereClause, settings)
{
    datasetKind_ = kKindGraphRelationship;
}

uint32_t GeodbKnowledgeGraphRelationship::getSchema(IORXFeature& feature, uint32_t& ready)
{
    return typedSchema(GeodbTable::getSchema(feature, ready), feature, kw::kg_relationship);
}

ORXObsoleteStringImp GeodbKnowledgeGraphRelationship::getConfigurationKeyword()
{
    return ORXObsoleteStringImp(kRelationshipTableKeyword);
}

uint32_t GeodbKnowledgeGraphEntityFeature::readFeature(IORXFeature& feature)
{
    if (const uint32_t status = GeodbNonSpatialFeature::readFeature(feature))
        return status;
    feature.setAttribute("geodb_type", kw::kg_entity);
    return 0;
}

uint32_t GeodbKnowledgeGraphRelationshipFeature::readFeature(IORXFeature& feature)
{
    if (const uint32_t status = GeodbNonSpatialFeature::readFeature(feature))
        return status;
    feature.setAttribute("geodb_type", kw::kg_relationship);
    return 0;
}
