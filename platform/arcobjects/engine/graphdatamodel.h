// The graph data model of a knowledge graph: which datasets are entity types
// and which relationship types, kept in the catalog table gdb_graph_types.
//
// Relationships refer to entities by global ID (originGlobalID,
// destinationGlobalID).  The store itself keeps the model true: a
// relationship whose entity does not exist is refused, and deleting an
// entity deletes its relationships (triggers made again on every change of
// the model).
#pragma once

#include "arcobjects/knowledgegraph.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <string>
#include <vector>

namespace aoengine {

class Store;
struct DatasetRecord;

inline constexpr char16_t kOriginGlobalIdField[] = u"originGlobalID";
inline constexpr char16_t kDestinationGlobalIdField[] = u"destinationGlobalID";
inline constexpr char16_t kEntityGlobalIdField[] = u"GlobalID";
// The configuration keyword that makes a new table a relationship type.
inline constexpr char16_t kRelationshipTypeKeyword[] = u"KNOWLEDGE_GRAPH_RELATIONSHIP_TABLE";

enum class GraphRole : int { Entity = 1, Relationship = 2 };

struct GraphType {
    std::u16string name;
    GraphRole role = GraphRole::Entity;
    bool spatial = false;
    std::u16string origin;       // empty: any entity type
    std::u16string destination;  // empty: any entity type
};

HRESULT createGraphTypesTable(Store& store);
bool holdsGraph(Store& store);
HRESULT readGraphTypes(Store& store, std::vector<GraphType>& types);

// Fits the fields of a dataset about to be created to its role: entities
// get a global ID that callers may give, relationships the two ends.
void prepareGraphDataset(DatasetRecord& record, std::u16string_view configKeyword);
// Adds a created dataset to the model.
HRESULT addGraphType(Store& store, const DatasetRecord& record);
HRESULT removeGraphType(Store& store, std::u16string_view name);
HRESULT renameGraphType(Store& store, std::u16string_view before, std::u16string_view after);
// Limits the entity types a relationship type joins (empty: any).
HRESULT setRelationshipEnds(Store& store, std::u16string_view relationship, std::u16string_view origin,
                            std::u16string_view destination);

// A copy of the model as it is now.
com::Ptr<IDEGraphDataModel> graphDataModelCopy(std::vector<GraphType> types);

}  // namespace aoengine
