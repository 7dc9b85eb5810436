/*
 * Keeps a table of graph types in the store's SQLite database and turns its rows into triggers
 * that guard the links between entities and relationships. A new dataset goes through
 * prepareGraphDataset before it is created and addGraphType afterwards; removals, renames and
 * changes of ends then edit the table. Each of these edits finishes with rebuildTriggers, which
 * reads the table again, drops the old triggers and writes new ones. The table holds only names,
 * roles and ends, while fields and SQL table names come from the catalog, so the catalog must be
 * up to date before an edit. Callers see the types through COM collections that work on copies and
 * hold no store.
 */
#include "arcobjects/engine/graphdatamodel.h"

#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/engine/sqldialect.h"
#include "arcobjects/engine/store.h"
#include "com/fault.h"

#include <algorithm>

namespace aoengine {

namespace {

constexpr const char* kTypesTable = "gdb_graph_types";
// dropTriggers removes the triggers whose names start with this, so no unrelated trigger may use
// it. The unique index made in addGraphType shares the prefix but survives, because the query
// there asks for triggers only.
constexpr const char* kTriggerPrefix = "gdb_graph_";
constexpr LONG kGuidLength = 38;

// The result points into the given vector, so it is good only until that vector changes or goes
// away. Null means no type has the name.
const GraphType* findType(const std::vector<GraphType>& types, std::u16string_view name)
{
    for (const GraphType& type : types)
        if (equalsNoCase(type.name, name))
            return &type;
    return nullptr;
}

// The pointer leads into record.fields and is lost when a field is added to the record.
const FieldDef* findField(const DatasetRecord& record, std::u16string_view name)
{
    int index = record.findField(name);
    return index < 0 ? nullptr : &record.fields[static_cast<size_t>(index)];
}

FieldDef guidField(std::u16string_view name, esriFieldType type)
{
    FieldDef field;
    field.name = std::u16string(name);
    field.alias = field.name;
    field.type = type;
    field.length = kGuidLength;
    field.nullable = false;
    field.required = true;
    field.editable = true;
    return field;
}

// "SELECT 1 FROM <entity> WHERE <id> = NEW.<column>" for every entity type
// the end may join, or empty when there is none.
std::string entityLookup(Store& store, const std::vector<GraphType>& types, std::u16string_view allowed,
                         const std::u16string& column)
{
    // With entity types Person and City and no limit, the text becomes two SELECTs joined by UNION
    // ALL, and a row from either one satisfies the end. With the limit City, only the second
    // SELECT remains.
    std::string lookup;
    for (const GraphType& type : types) {
        if (type.role != GraphRole::Entity || (!allowed.empty() && !equalsNoCase(type.name, allowed)))
            continue;
        // A type that is not in the catalog or has no global ID cannot be looked up, so it adds no
        // SELECT. If that leaves none at all, the caller gets an empty text and has to handle it.
        auto record = store.catalog().find(type.name);
        if (!record || record->globalIdIndex() < 0)
            continue;
        const FieldDef& id = record->fields[static_cast<size_t>(record->globalIdIndex())];
        if (!lookup.empty())
            lookup += " UNION ALL ";
        // NOCASE lets an ID written in lower case match the same ID stored in upper case. It is
        // also the collation of the index made in addGraphType, which can serve this search.
        lookup += "SELECT 1 FROM " + quoteIdentifier(record->sqlTable()) + " WHERE " +
                  quoteIdentifier(id.name) + " = NEW." + quoteIdentifier(column) + " COLLATE NOCASE";
    }
    return lookup;
}

HRESULT dropTriggers(Store& store)
{
    // The names are gathered before the first DROP, so the schema does not change while the query
    // on sqlite_master is still reading it.
    std::vector<std::string> names;
    Statement statement;
    if (HRESULT hr =
            store.prepare("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE ?", statement);
        FAILED(hr))
        return hr;
    statement.bindText(1, std::string(kTriggerPrefix) + "%");
    while (statement.step() == StepResult::Row)
        names.push_back(statement.columnText(0));
    for (const std::string& name : names)
        if (HRESULT hr = store.exec("DROP TRIGGER IF EXISTS " + quoteIdentifier(name)); FAILED(hr))
            return hr;
    return S_OK;
}

// Writes two triggers for each end the table has: one for inserts and one for updates of that
// end's column. A type without a catalog record gets none, and that counts as success.
HRESULT createEndTriggers(Store& store, const std::vector<GraphType>& types, const GraphType& relationship)
{
    auto record = store.catalog().find(relationship.name);
    if (!record)
        return S_OK;
    struct End {
        const char* word;
        const char16_t* column;
        const std::u16string& allowed;
    };
    const End ends[] = {{"origin", kOriginGlobalIdField, relationship.origin},
                        {"destination", kDestinationGlobalIdField, relationship.destination}};
    for (const End& end : ends) {
        const FieldDef* field = findField(*record, end.column);
        if (!field)
            continue;
        std::string lookup = entityLookup(store, types, end.allowed, field->name);
        // Without an entity table to search, the condition is the constant 1 and every insert is
        // refused. A NULL end is refused as well, since a comparison with NULL yields no row and
        // NOT EXISTS is then true.
        std::string when = lookup.empty() ? "1" : "NOT EXISTS (" + lookup + ")";
        std::string body = " BEGIN SELECT RAISE(ABORT, 'The relationship refers to an " +
                           std::string(end.word) + " entity that does not exist.'); END";
        // The catalog ID keeps the names apart between relationship types: ID 7 gives
        // gdb_graph_origin_7 here and gdb_graph_origin_7_update for the second trigger.
        std::string name = kTriggerPrefix + std::string(end.word) + "_" + std::to_string(record->id);
        std::string table = quoteIdentifier(record->sqlTable());
        if (HRESULT hr = store.exec("CREATE TRIGGER " + quoteIdentifier(name) + " BEFORE INSERT ON " + table +
                                    " WHEN " + when + body);
            FAILED(hr))
            return hr;
        // Limited to the end column, so changing other attributes of a relationship does not run
        // the lookup.
        if (HRESULT hr =
                store.exec("CREATE TRIGGER " + quoteIdentifier(name + "_update") + " BEFORE UPDATE OF " +
                           quoteIdentifier(field->name) + " ON " + table + " WHEN " + when + body);
            FAILED(hr))
            return hr;
    }
    return S_OK;
}

// One open end is enough to join any entity type. With origin Person and an empty destination,
// City may join; with origin Person and destination Vehicle, City may not.
bool mayJoin(const GraphType& relationship, const GraphType& entity)
{
    return relationship.origin.empty() || relationship.destination.empty() ||
           equalsNoCase(relationship.origin, entity.name) ||
           equalsNoCase(relationship.destination, entity.name);
}

// Deleting an entity deletes the relationships that start or end at it.
HRESULT createCascadeTrigger(Store& store, const std::vector<GraphType>& types, const GraphType& entity)
{
    auto record = store.catalog().find(entity.name);
    if (!record || record->globalIdIndex() < 0)
        return S_OK;
    // OLD is the row just deleted, so this expression gives the ID of the entity that has gone.
    const std::string id =
        "OLD." + quoteIdentifier(record->fields[static_cast<size_t>(record->globalIdIndex())].name);
    std::string body;
    for (const GraphType& type : types) {
        if (type.role != GraphRole::Relationship || !mayJoin(type, entity))
            continue;
        auto relationship = store.catalog().find(type.name);
        const FieldDef* origin = relationship ? findField(*relationship, kOriginGlobalIdField) : nullptr;
        const FieldDef* destination =
            relationship ? findField(*relationship, kDestinationGlobalIdField) : nullptr;
        // The DELETE below names both columns, so a relationship table lacking either one is left
        // out of the cascade.
        if (!origin || !destination)
            continue;
        // One statement for each relationship type, all collected in a single trigger body. Either
        // end matching is enough to delete the row.
        body += "DELETE FROM " + quoteIdentifier(relationship->sqlTable()) + " WHERE " +
                quoteIdentifier(origin->name) + " = " + id + " COLLATE NOCASE OR " +
                quoteIdentifier(destination->name) + " = " + id + " COLLATE NOCASE; ";
    }
    // SQLite does not accept a trigger with nothing between BEGIN and END, so an entity type that
    // no relationship can join gets no trigger.
    if (body.empty())
        return S_OK;
    std::string name = kTriggerPrefix + std::string("cascade_") + std::to_string(record->id);
    return store.exec("CREATE TRIGGER " + quoteIdentifier(name) + " AFTER DELETE ON " +
                      quoteIdentifier(record->sqlTable()) + " BEGIN " + body + "END");
}

HRESULT rebuildTriggers(Store& store)
{
    // The types are read before anything is dropped, so a failed read leaves the existing triggers
    // in place. All triggers are made anew, because a change to one type also alters others: a new
    // entity type must appear in the lookups of every relationship type with an open end.
    std::vector<GraphType> types;
    if (HRESULT hr = readGraphTypes(store, types); FAILED(hr))
        return hr;
    if (HRESULT hr = dropTriggers(store); FAILED(hr))
        return hr;
    for (const GraphType& type : types) {
        HRESULT hr = type.role == GraphRole::Relationship ? createEndTriggers(store, types, type)
                                                          : createCascadeTrigger(store, types, type);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Holds its own copy of the type, so it stays valid after the collection that made it is released.
class EntityTypeObject : public com::Object<EntityTypeObject, IGraphEntityType, ISupportErrorInfo> {
public:
    explicit EntityTypeObject(GraphType type) : type_(std::move(type)) {}
    HRESULT get_Name(BSTR* name) override { return copyText(type_.name, name); }
    HRESULT get_IsSpatial(VARIANT_BOOL* spatial) override
    {
        AOE_CHECK_OUT(spatial);
        *spatial = type_.spatial ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    GraphType type_;
};

class RelationshipTypeObject
    : public com::Object<RelationshipTypeObject, IGraphRelationshipType, ISupportErrorInfo> {
public:
    explicit RelationshipTypeObject(GraphType type) : type_(std::move(type)) {}
    HRESULT get_Name(BSTR* name) override { return copyText(type_.name, name); }
    HRESULT get_OriginEntityType(BSTR* name) override { return copyText(type_.origin, name); }
    HRESULT get_DestinationEntityType(BSTR* name) override { return copyText(type_.destination, name); }

private:
    GraphType type_;
};

// The types of one role, in the order of the model.
template <class CollectionInterface, class TypeInterface, class TypeObject>
class TypeCollection : public com::Object<TypeCollection<CollectionInterface, TypeInterface, TypeObject>,
                                          CollectionInterface, ISupportErrorInfo> {
public:
    explicit TypeCollection(std::vector<GraphType> types) : types_(std::move(types)) {}

    HRESULT get_Count(LONG* count) override
    {
        COM_FAULT_POINT("IGraphTypes::get_Count");
        AOE_CHECK_OUT(count);
        *count = static_cast<LONG>(types_.size());
        return S_OK;
    }
    HRESULT get_Item(LONG index, TypeInterface** type) override
    {
        AOE_CHECK_OUT(type);
        *type = nullptr;
        // The index counts from zero; a negative index, or one equal to the count, is refused,
        // with the output already set to null.
        if (index < 0 || static_cast<size_t>(index) >= types_.size())
            return fail(E_INVALIDARG, "There is no type at that index.", CollectionInterface::iid);
        *type = com::make<TypeObject>(types_[static_cast<size_t>(index)]).Detach();
        return S_OK;
    }
    HRESULT GetByName(BSTR name, TypeInterface** type) override
    {
        COM_FAULT_POINT("IGraphTypes::GetByName");
        AOE_CHECK_OUT(type);
        *type = nullptr;
        const GraphType* found = findType(types_, view(name));
        // An unknown name is not an error: S_FALSE passes a SUCCEEDED test, so callers must check
        // for S_FALSE or for the null pointer.
        if (!found)
            return S_FALSE;
        *type = com::make<TypeObject>(*found).Detach();
        return S_OK;
    }

private:
    std::vector<GraphType> types_;
};

using EntityTypes = TypeCollection<IGraphEntityTypes, IGraphEntityType, EntityTypeObject>;
using RelationshipTypes =
    TypeCollection<IGraphRelationshipTypes, IGraphRelationshipType, RelationshipTypeObject>;

class DataModelCopy : public com::Object<DataModelCopy, IDEGraphDataModel, ISupportErrorInfo> {
public:
    explicit DataModelCopy(std::vector<GraphType> types)
    {
        // Splits the model by role while keeping the order within each role, so collection indexes
        // follow the order in which readGraphTypes returned the types.
        for (GraphType& type : types)
            (type.role == GraphRole::Entity ? entities_ : relationships_).push_back(std::move(type));
    }
    HRESULT get_GraphEntityTypes(IGraphEntityTypes** types) override
    {
        COM_FAULT_POINT("IDEGraphDataModel::get_GraphEntityTypes");
        AOE_CHECK_OUT(types);
        *types = com::make<EntityTypes>(entities_).Detach();
        return S_OK;
    }
    HRESULT get_GraphRelationshipTypes(IGraphRelationshipTypes** types) override
    {
        COM_FAULT_POINT("IDEGraphDataModel::get_GraphRelationshipTypes");
        AOE_CHECK_OUT(types);
        *types = com::make<RelationshipTypes>(relationships_).Detach();
        return S_OK;
    }

private:
    std::vector<GraphType> entities_;
    std::vector<GraphType> relationships_;
};

}  // namespace

// The name column is unique without regard to case, so Person and PERSON cannot both be types.
// Queries comparing name inherit that collation, whereas origin and destination do not have it.
// Calling this again on a store that has the table changes nothing.
HRESULT createGraphTypesTable(Store& store)
{
    return store.exec(
        std::string("CREATE TABLE IF NOT EXISTS ") + kTypesTable +
        "(name TEXT PRIMARY KEY COLLATE NOCASE, role INTEGER NOT NULL, spatial INTEGER NOT NULL,"
        " origin TEXT, destination TEXT)");
}

// A failed check counts as no graph, so callers cannot tell an error from a store without the
// table.
bool holdsGraph(Store& store)
{
    bool exists = false;
    return SUCCEEDED(store.hasTable(kTypesTable, exists)) && exists;
}

HRESULT readGraphTypes(Store& store, std::vector<GraphType>& types)
{
    types.clear();
    Statement statement;
    // Rows come back in the order they were added, since a new row normally gets the highest
    // rowid. This keeps the collection indexes steady from one read to the next.
    if (HRESULT hr = store.prepare(std::string("SELECT name, role, spatial, origin, destination FROM ") +
                                       kTypesTable + " ORDER BY rowid",
                                   statement);
        FAILED(hr))
        return hr;
    StepResult rc = StepResult::Row;
    while ((rc = statement.step()) == StepResult::Row) {
        GraphType type;
        type.name = statement.columnText16(0);
        // Any stored number other than the one for Relationship is read as an entity type.
        type.role = statement.columnInt(1) == static_cast<int>(GraphRole::Relationship)
                        ? GraphRole::Relationship
                        : GraphRole::Entity;
        type.spatial = statement.columnInt(2) != 0;
        type.origin = statement.columnText16(3);
        type.destination = statement.columnText16(4);
        types.push_back(std::move(type));
    }
    // The loop also ends on an error, so the last step result decides between success and failure.
    // After a failure, the vector may hold the types read up to then.
    return rc == StepResult::Done ? S_OK : statement.failure("reading the graph data model");
}

void prepareGraphDataset(DatasetRecord& record, std::u16string_view configKeyword)
{
    // The keyword counts only for a plain table; a feature class created with it still becomes an
    // entity type.
    const bool relationship =
        record.type == esriDTTable && equalsNoCase(configKeyword, kRelationshipTypeKeyword);
    if (relationship) {
        for (const char16_t* end : {kOriginGlobalIdField, kDestinationGlobalIdField})
            if (!findField(record, end))
                record.fields.push_back(guidField(end, esriFieldTypeGUID));
        return;
    }
    int id = record.globalIdIndex();
    if (id < 0)
        record.fields.push_back(guidField(kEntityGlobalIdField, esriFieldTypeGlobalID));
    else
        record.fields[static_cast<size_t>(id)].editable = true;
}

// The dataset must already exist as a table and in the catalog with its final ID: the index is
// built on the table, its name contains the ID, and rebuildTriggers skips types the catalog does
// not know. The role comes from the keyword kept in the record, which must agree with the one
// given to prepareGraphDataset, or the fields will not fit the role.
HRESULT addGraphType(Store& store, const DatasetRecord& record)
{
    const bool relationship =
        record.type == esriDTTable && equalsNoCase(record.configKeyword, kRelationshipTypeKeyword);
    Statement statement;
    // Both ends start out empty, so a new relationship type joins any entity types until
    // setRelationshipEnds limits it.
    if (HRESULT hr = store.prepare(std::string("INSERT INTO ") + kTypesTable +
                                       "(name, role, spatial, origin, destination) VALUES(?, ?, ?, '', '')",
                                   statement);
        FAILED(hr))
        return hr;
    statement.bindText(1, std::u16string_view(record.name));
    statement.bindInt(2, static_cast<int>(relationship ? GraphRole::Relationship : GraphRole::Entity));
    statement.bindInt(3, record.type == esriDTFeatureClass ? 1 : 0);
    if (statement.step() != StepResult::Done)
        return statement.failure("adding to the graph data model");
    if (!relationship && record.globalIdIndex() >= 0) {
        const FieldDef& id = record.fields[static_cast<size_t>(record.globalIdIndex())];
        // Makes an entity's ID unique within its table even when two spellings differ only in
        // case. This matters because callers may supply IDs themselves.
        if (HRESULT hr = store.exec(
                "CREATE UNIQUE INDEX " +
                quoteIdentifier(kTriggerPrefix + std::string("id_") + std::to_string(record.id)) + " ON " +
                quoteIdentifier(record.sqlTable()) + "(" + quoteIdentifier(id.name) + " COLLATE NOCASE)");
            FAILED(hr))
            return hr;
    }
    return rebuildTriggers(store);
}

// The rebuild also clears the removed type from other triggers; a cascade that still named a
// dropped relationship table would make deletes of entities fail. Relationship types limited to a
// removed entity type keep its name, so their lookup comes out empty and new relationships are
// refused. A name that is not in the table is no error.
HRESULT removeGraphType(Store& store, std::u16string_view name)
{
    Statement statement;
    if (HRESULT hr = store.prepare(std::string("DELETE FROM ") + kTypesTable + " WHERE name = ?", statement);
        FAILED(hr))
        return hr;
    statement.bindText(1, name);
    if (statement.step() != StepResult::Done)
        return statement.failure("removing from the graph data model");
    return rebuildTriggers(store);
}

HRESULT renameGraphType(Store& store, std::u16string_view before, std::u16string_view after)
{
    // A type's name also stands in the rows of the relationship types that join it. Renaming
    // Person to Human therefore changes its own row and every origin or destination that says
    // Person. A column name cannot be bound as a parameter, so each column needs its own
    // statement.
    for (const char* column : {"name", "origin", "destination"}) {
        Statement statement;
        // The collation is spelled out for the sake of origin and destination, which would
        // otherwise compare by exact case.
        if (HRESULT hr = store.prepare(std::string("UPDATE ") + kTypesTable + " SET " + column +
                                           " = ? WHERE " + column + " = ? COLLATE NOCASE",
                                       statement);
            FAILED(hr))
            return hr;
        statement.bindText(1, after);
        statement.bindText(2, before);
        if (statement.step() != StepResult::Done)
            return statement.failure("renaming in the graph data model");
    }
    // The catalog must already list the dataset under its new name; otherwise the lookups by name
    // find nothing and the type is left without triggers.
    return rebuildTriggers(store);
}

HRESULT setRelationshipEnds(Store& store, std::u16string_view relationship, std::u16string_view origin,
                            std::u16string_view destination)
{
    std::vector<GraphType> types;
    if (HRESULT hr = readGraphTypes(store, types); FAILED(hr))
        return hr;
    const GraphType* type = findType(types, relationship);
    if (!type || type->role != GraphRole::Relationship)
        return fail(E_INVALIDARG, u"There is no relationship type " + std::u16string(relationship) + u".");
    // Both ends are checked before anything is written, so a wrong destination does not leave a
    // new origin behind. An empty end skips the check, and a relationship type cannot serve as an
    // end.
    for (std::u16string_view end : {origin, destination}) {
        const GraphType* entity = end.empty() ? nullptr : findType(types, end);
        if (!end.empty() && (!entity || entity->role != GraphRole::Entity))
            return fail(E_INVALIDARG, u"There is no entity type " + std::u16string(end) + u".");
    }
    Statement statement;
    if (HRESULT hr = store.prepare(std::string("UPDATE ") + kTypesTable +
                                       " SET origin = ?, destination = ? WHERE name = ?",
                                   statement);
        FAILED(hr))
        return hr;
    statement.bindText(1, origin);
    statement.bindText(2, destination);
    statement.bindText(3, relationship);
    if (statement.step() != StepResult::Done)
        return statement.failure("changing the graph data model");
    // The new limits apply to later inserts and changes of ends; relationships already stored are
    // not checked against them.
    return rebuildTriggers(store);
}

// The object keeps the types handed in and does not read the store again, so later changes to the
// model do not show in it.
com::Ptr<IDEGraphDataModel> graphDataModelCopy(std::vector<GraphType> types)
{
    auto model = com::make<DataModelCopy>(std::move(types));
    return com::Ptr<IDEGraphDataModel>(static_cast<IDEGraphDataModel*>(model.GetInterfacePtr()));
}

}  // namespace aoengine
