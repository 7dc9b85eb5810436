/*
 * Specializes the plain table and the plain feature for the two knowledge graph types. Each
 * template takes a Words struct that supplies the kind code, the type word and the configuration
 * keyword, so the entity and relationship versions share one body. The methods let the base class
 * do its work first and then overwrite the type attribute.
 */
#include "dataset/geodbknowledgegraph.h"

#include "core/geodbformattypes.h"
#include "core/geodbtypekeywords.h"
#include "orx/iorxfeature.h"

const int32_t KnowledgeGraphEntityWords::kind = kKindGraphEntity;
const char* const KnowledgeGraphEntityWords::typeWord = kw::kg_entity;
const char* const KnowledgeGraphEntityWords::configurationKeyword = "KNOWLEDGE_GRAPH_ENTITY_TABLE";

const int32_t KnowledgeGraphRelationshipWords::kind = kKindGraphRelationship;
const char* const KnowledgeGraphRelationshipWords::typeWord = kw::kg_relationship;
const char* const KnowledgeGraphRelationshipWords::configurationKeyword =
    "KNOWLEDGE_GRAPH_RELATIONSHIP_TABLE";

template <class Words>
GeodbKnowledgeGraphTable<Words>::GeodbKnowledgeGraphTable(const IORXString& tableName, IORXLogFile* log,
                                                          const IORXString& whereClause,
                                                          GeodbReaderSettings* settings)
    : GeodbTable(tableName, log, whereClause, settings)
{
    // Assigned after the base constructor has run, so it replaces whatever kind that one left.
    datasetKind_ = Words::kind;
}

// The table's schema with the type word in place of the table's.
template <class Words>
uint32_t GeodbKnowledgeGraphTable<Words>::getSchema(IORXFeature& feature, bool& ready)
{
    // Any base failure is reported as 1, and the type word is then not written. On success it is
    // written whatever the value of ready.
    if (GeodbTable::getSchema(feature, ready) != 0)
        return 1;
    feature.setAttribute("orx_geometry{0}", Words::typeWord);
    return 0;
}

template <class Words>
ORXObsoleteStringImp GeodbKnowledgeGraphTable<Words>::getConfigurationKeyword()
{
    return ORXObsoleteStringImp(Words::configurationKeyword);
}

template <class Words>
uint32_t GeodbKnowledgeGraphFeature<Words>::readFeature(IORXFeature& feature)
{
    // Unlike getSchema, this passes the base status on unchanged, so a caller can still tell one
    // nonzero value from another.
    if (const uint32_t status = GeodbNonSpatialFeature::readFeature(feature))
        return status;
    feature.setAttribute("geodb_type", Words::typeWord);
    return 0;
}

// The template bodies are in this file and the header declares these instantiations extern, so a
// further Words type needs its own lines in both places.
template class GeodbKnowledgeGraphTable<KnowledgeGraphEntityWords>;
template class GeodbKnowledgeGraphTable<KnowledgeGraphRelationshipWords>;
template class GeodbKnowledgeGraphFeature<KnowledgeGraphEntityWords>;
template class GeodbKnowledgeGraphFeature<KnowledgeGraphRelationshipWords>;
