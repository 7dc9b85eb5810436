// Relationship features: while ordinary rows are written, the object IDs of
// those that take part in relationships are mapped from their source ID to
// the ID the geodatabase gave them; relationship features are held until
// the end and then written with the translated IDs.
#include "plugin/geodbwriter.h"

#include "plugin/geodbentrypoints.h"
#include "core/geodbfeaturepredicates.h"
#include "core/numberedmessages.h"
#include "core/writersettings.h"
#include "workspace/geodbreadingdatasets.h"
#include "workspace/geodbworkspace.h"

#include "core/comresult.h"
#include "core/numberconversion.h"
#include "core/writermoderecord.h"
#include "core/superstring.h"
#include "core/stringutilities.h"
#include "core/writersettings.h"
#include "core/geodbutilities.h"

#include "arcobjects/geodatabase.h"
#include "com/safearray.h"
#include "com/variant.h"
#include "dataset/geodbrelationshipclass.h"
#include "dataset/geodbwritingcursor.h"
#include "dataset/igeodbcontext.h"
#include "dataset/igeodbdataset.h"
#include "orx/iorxfeature.h"
#include "orx/iorxlogfile.h"

#include <limits>

namespace {

// The ID serves as its own hash. A negative ID wraps to a large unsigned value, which is harmless
// because sameId still compares the signed IDs.
uint64_t hashId(const int64_t& id)
{
    return static_cast<uint64_t>(id);
}
bool sameId(const int64_t& a, const int64_t& b)
{
    return a == b;
}

// Takes the getter as a member pointer so that the four key names of a relationship class are read
// by one routine. The text is copied into a std::string, so the result outlives the BSTR held
// here.
std::string keyText(com::Ptr<IRelationshipClass> relationshipClass,
                    HRESULT (IRelationshipClass::*getter)(BSTR*))
{
    SuperString text;
    noteComResult((relationshipClass.GetInterfacePtr()->*getter)(text.bstrOut()), writerLog());
    return text.stdString();
}

}  // namespace

// A null result means that no row of the table was mapped in this run. prefetchRelatedObjects then
// loads the whole table, and translatedId leaves the IDs as they are.
const GeodbWriter::OidMap* GeodbWriter::oidMapOf(const std::string& table) const
{
    const std::shared_ptr<OidMap>* map = oidMaps_.lookup(table);
    return map ? map->get() : nullptr;
}

// Records one pair for a row, from the source's geodb_oid to geodb_stored_oid. If source row 7 was
// stored as 1042, the map of its table gets 7 -> 1042, and a relationship feature inserted later
// with end 7 is joined to row 1042.
uint32_t GeodbWriter::mapOIDSForRelationships(IORXFeature& feature)
{
    bool skip = false;
    if (workspace_->findWritingCursor(feature, currentCursor_, targetReady_, 1, skip))
        return 1;
    if (skip)
        return 0;
    auto* writing = dynamic_cast<GeodbWritingCursor*>(currentCursor_);
    if (!writing)
        return logNumberedMessage(writerLog(), kORXError, kUnsuitableObject,
                                  "GeodbWriter::mapOIDSForRelationships");
    // Relationship classes name their ends by the tables' browse names.
    const std::string table = writing->tableBrowseName();
    int64_t sourceId = 0, storedId = 0;
    // A feature without either ID has nothing to map.
    if (!feature.getAttributeInt64("geodb_stored_oid", storedId) ||
        !feature.getAttributeInt64("geodb_oid", sourceId))
        return 0;
    // The map is made only once a pair is at hand, so a table with an entry here has at least one
    // mapped row. oidMapOf and the GetRows branch of prefetchRelatedObjects build on that.
    std::shared_ptr<OidMap>& map = oidMaps_[table];
    if (!map)
        map = std::make_shared<OidMap>(hashId, 17, sameId);
    map->set(sourceId, storedId);
    return 0;
}

// Makes the relationship class of a feature type current and loads the rows of both its ends. Rows
// written after this point are not in the loaded caches; relatedObject fetches those one by one.
uint32_t GeodbWriter::prepareRelationshipClass(IORXFeature& feature)
{
    const std::string type = featureTypeText(feature);
    // An empty type name is never taken as already prepared, because the current type is also
    // empty before the first success and after a failed prefetch.
    if (type == currentRelationshipFeatureType_ && !type.empty())
        return 0;
    if (endTransactionAtNewType(type))
        return 1;
    IGeodbDataset* dataset = nullptr;
    // The dataset pointer can be set even when the call fails, so it is released on this path too.
    // Ownership stays with this method until currentRelationshipClass_ takes it below.
    if (workspace_->prepareDatasetForWriting(ORXObsoleteStringImp(type), feature, dataset, targetReady_, 0)) {
        deleteDataset(dataset);
        return 1;
    }
    auto* relationshipClass = dynamic_cast<GeodbRelationshipClass*>(dataset);
    if (!relationshipClass) {
        deleteDataset(dataset);
        targetReady_ = false;
        return logNumberedMessage(writerLog(), kORXError, kUnexpectedObject);
    }
    // The type stays cleared until both prefetches have succeeded. If one fails, the next feature
    // of the same type does not match the early return above and prepares everything again.
    currentRelationshipFeatureType_.clear();
    currentRelationshipClass_.reset(relationshipClass);
    if (prefetchRelatedObjects(relationshipClass->originClass()) ||
        prefetchRelatedObjects(relationshipClass->destinationClass()))
        return 1;
    currentRelationshipFeatureType_ = type;
    return 0;
}

// The rows of one end class that relationships will name: those written
// in this run when there are any (by their stored IDs), otherwise all.
uint32_t GeodbWriter::prefetchRelatedObjects(com::Ptr<IObjectClass> objectClass)
{
    const com::Ptr<ITable> table(objectClass);
    if (!table)
        throw com::ComError(E_POINTER, nullptr);
    const std::string name = gdbGetBrowseName(table);
    // The cache is keyed by browse name and is added to, not replaced. Two relationship classes
    // that share an end class therefore share its rows, and so do both ends of a class that
    // relates a table to itself.
    std::shared_ptr<RelatedRows>& cache = relationshipObjects_[name];
    if (!cache)
        cache = std::make_shared<RelatedRows>(hashId, 16, sameId);
    com::Ptr<ICursor> cursor;
    HRESULT hr = S_OK;
    // Remembers which of the two calls produced the cursor, so that the error message below names
    // the right one.
    const char* call = "ITable::Search()";
    if (const OidMap* map = oidMapOf(name)) {
        // Object IDs are 64-bit here, whatever the source gave.
        com::Variant ids;
        ids.vt = VT_ARRAY | VT_I8;
        // One slot per map entry. The loop below writes exactly map->size() values, so the array
        // must be sized from the same map, with nothing added to it in between.
        ids.parray = SafeArrayCreateVector(VT_I8, 0, map->size());
        if (!ids.parray)
            throw com::ComError(E_OUTOFMEMORY, nullptr);
        auto* data = static_cast<int64_t*>(ids.parray->pvData);
        size_t next = 0;
        map->forEach([&](const int64_t&, const int64_t& stored) { data[next++] = stored; });
        call = "ITable::GetRows()";
        hr = table->GetRows(ids, VARIANT_FALSE, &cursor);
    } else {
        hr = table->Search(nullptr, VARIANT_FALSE, &cursor);
    }
    // A call that succeeds but hands back no cursor is treated as a failure too and reported as
    // E_POINTER, since there would be nothing to read from.
    if (FAILED(hr) || !cursor) {
        GEODB_LOG_COM_ERROR(writerLog(), call, FAILED(hr) ? hr : E_POINTER);
        return 1;
    }
    com::Ptr<IRow> row;
    // NextRow answers S_FALSE after the last row, which ends the loop without being an error. The
    // check after the loop tells that normal end from a real failure.
    while ((hr = cursor->NextRow(&row)) == S_OK && row) {
        LONG oid = 0;
        noteComResult(row->get_OID(&oid), writerLog());
        // The key is the row's ID in the geodatabase, not the source's. Lookups must therefore use
        // translated IDs, which is why insertRelationship translates before it looks up.
        cache->set(oid, com::Ptr<IObject>(row));
    }
    if (FAILED(hr)) {
        GEODB_LOG_COM_ERROR(writerLog(), "ICursor::NextRow()", hr);
        return 1;
    }
    return 0;
}

// Expects prepareRelationshipClass to have made a class current; without one the feature passes
// with no message. Inserts and deletes go through the relationship class, while updates go down
// the table road.
uint32_t GeodbWriter::writeRelationshipFeature(IORXFeature& feature)
{
    if (!currentRelationshipClass_)
        return 0;
    uint32_t operation = settings_->featureOperationFor(feature);
    bool skip = false;
    if (workspace_->determineFeatureOperation(feature, operation, 0, skip))
        return 1;
    if (skip)
        return 0;
    switch (operation) {
    case kOperationInsert: return insertRelationship(feature);
    case kOperationDelete: return deleteRelationship(feature);
    case kOperationUpdate: {
        VARIANT_BOOL attributed = VARIANT_FALSE;
        noteComResult(currentRelationshipClass_->relationshipClass()->get_IsAttributed(&attributed),
                      writerLog());
        // Without attributes there is no relationship row whose values could be changed, so the
        // update is refused rather than ignored.
        if (!attributed)
            return logNumberedMessage(writerLog(), kORXError, kRelationshipNotAttributed);
        // The relationship row is an ordinary table row.
        return writeTableFeature(feature);
    }
    default: return 0;
    }
}

uint32_t GeodbWriter::readRelationshipEnds(IORXFeature& feature, RelationshipEnds& ends)
{
    // The origin is read first, and the first missing attribute ends the loop with a message
    // naming it. A feature lacking both IDs therefore reports only the origin.
    for (auto [name, id] : {std::pair{"geodb_rel_origin_oid", &ends.originId},
                            std::pair{"geodb_rel_destination_oid", &ends.destinationId}})
        if (!feature.getAttributeInt64(name, *id))
            return logNumberedMessage(writerLog(), kORXError, kRelationshipIdMissing, name);
    // These names must be formed the same way as the keys of oidMaps_ and relationshipObjects_, or
    // neither the translation nor the cached rows would be found.
    ends.originClass = gdbGetBrowseName(com::Ptr<ITable>(currentRelationshipClass_->originClass()));
    ends.destinationClass = gdbGetBrowseName(com::Ptr<ITable>(currentRelationshipClass_->destinationClass()));
    return 0;
}

// A source ID of a class that received rows in this run is translated to
// the row stored for it; one without an entry is used as it is, which may
// name an unrelated row: that is warned about once per class and end.
int64_t GeodbWriter::translatedId(int64_t id, const std::string& className, const char* role)
{
    const OidMap* map = oidMapOf(className);
    if (!map)
        return id;
    if (const int64_t* stored = map->lookup(id))
        return *stored;
    // The separator keeps type and role from running together, and the message number in front
    // keeps the entry apart from other warnings kept in the same set. The insertion succeeds only
    // the first time, so later untranslated IDs of that type and end are used without a message.
    const std::string key = currentRelationshipFeatureType_ + '\x1f' + role;
    if (warned_.insert(std::to_string(kUntranslatedRelationshipId) + '\x1f' + key).second)
        logNumberedMessageU(writerLog(), kORXWarning, kUntranslatedRelationshipId, displayName_,
                            widen(currentRelationshipFeatureType_, wyn::ex::Encoding::System),
                            wyn::ex::UString(role), wyn::ex::UString(int64ToString(id).c_str()),
                            widen(className, wyn::ex::Encoding::System));
    return id;
}

// Looks in the rows loaded by prefetchRelatedObjects first and asks the table only for an ID not
// found there. The ID must already be a geodatabase ID. The object is cleared at the start, so a
// failed lookup cannot leave an earlier row in it.
uint32_t GeodbWriter::relatedObject(const char* role, int64_t id, const std::string& className,
                                    com::Ptr<IObjectClass> objectClass, com::Ptr<IObject>& object)
{
    object = nullptr;
    if (const std::shared_ptr<RelatedRows>* cache = relationshipObjects_.lookup(className); cache && *cache)
        if (const com::Ptr<IObject>* found = (*cache)->lookup(id)) {
            object = *found;
            return 0;
        }
    const com::Ptr<ITable> table(objectClass);
    if (!table)
        throw com::ComError(E_POINTER, nullptr);
    com::Ptr<IRow> row;
    // The engine's rows are fetched by 32-bit IDs: a wider one names none.
    const bool fits = id >= std::numeric_limits<LONG>::min() && id <= std::numeric_limits<LONG>::max();
    // The range test comes first so that the narrowing cast is never evaluated for a wide ID.
    // 2147483648, for instance, would become -2147483648 as a LONG and ask for a different row.
    if (!fits || FAILED(table->GetRow(static_cast<LONG>(id), &row)) || !row)
        return logNumberedMessage(writerLog(), kORXError, kRelatedRowMissing, role, int64ToString(id),
                                  className);
    object = row;
    if (!object)
        throw com::ComError(E_POINTER, nullptr);
    return 0;
}

// Stops at the first end that cannot be found, so at most one missing row is reported for a
// feature. Both insert and delete need the two row objects, not just their IDs.
uint32_t GeodbWriter::relatedObjects(const RelationshipEnds& ends, com::Ptr<IObject>& origin,
                                     com::Ptr<IObject>& destination)
{
    if (const uint32_t status = relatedObject("origin", ends.originId, ends.originClass,
                                              currentRelationshipClass_->originClass(), origin))
        return status;
    return relatedObject("destination", ends.destinationId, ends.destinationClass,
                         currentRelationshipClass_->destinationClass(), destination);
}

uint32_t GeodbWriter::insertRelationship(IORXFeature& feature)
{
    RelationshipEnds ends;
    if (const uint32_t status = readRelationshipEnds(feature, ends))
        return status;
    // The translated IDs overwrite the ones read from the feature, so a message about a failed
    // creation further down names the geodatabase's IDs, not the source's.
    ends.originId = translatedId(ends.originId, ends.originClass, "origin");
    ends.destinationId = translatedId(ends.destinationId, ends.destinationClass, "destination");
    com::Ptr<IObject> origin, destination;
    if (const uint32_t status = relatedObjects(ends, origin, destination))
        return status;
    const com::Ptr<IRelationshipClass> relationshipClass = currentRelationshipClass_->relationshipClass();
    com::Ptr<IRelationship> relationship;
    if (FAILED(relationshipClass->CreateRelationship(origin, destination, &relationship)))
        return logNumberedMessage(writerLog(), kORXError, kRelationshipNotCreated,
                                  int64ToString(ends.originId), int64ToString(ends.destinationId));
    VARIANT_BOOL attributed = VARIANT_FALSE;
    noteComResult(relationshipClass->get_IsAttributed(&attributed), writerLog());
    // A relationship without attributes is complete once created. Only an attributed one has a row
    // of its own that still needs the feature's values.
    if (!attributed)
        return 0;
    return updateAttributedRelationship(feature, com::Ptr<IUnknown>(relationship));
}

// The new relationship row takes the feature's attributes: the feature
// becomes an update of that row, found by its ID.
uint32_t GeodbWriter::updateAttributedRelationship(IORXFeature& feature, com::Ptr<IUnknown> relationship)
{
    const com::Ptr<IRow> row(relationship);
    if (!row)
        throw com::ComError(E_POINTER, nullptr);
    LONG rid = 0;
    noteComResult(row->get_OID(&rid), writerLog());
    const com::Ptr<IRelationshipClass> relationshipClass = currentRelationshipClass_->relationshipClass();
    feature.setAttribute("orx_db_operation", "UPDATE");
    // RID names the column that the update matches on, and the attribute set next supplies its
    // value. Both are needed for the update to reach the row just created.
    feature.setAttribute("GEODB_UPDATE_KEY_COLUMNS", "RID");
    feature.setAttributeInt("RID", rid);
    feature.setAttribute("geodb_rel_origin_primary_key",
                         keyText(relationshipClass, &IRelationshipClass::get_OriginPrimaryKey).c_str());
    feature.setAttribute("geodb_rel_origin_foreign_key",
                         keyText(relationshipClass, &IRelationshipClass::get_OriginForeignKey).c_str());
    feature.setAttribute("geodb_rel_dest_primary_key",
                         keyText(relationshipClass, &IRelationshipClass::get_DestinationPrimaryKey).c_str());
    feature.setAttribute("geodb_rel_dest_foreign_key",
                         keyText(relationshipClass, &IRelationshipClass::get_DestinationForeignKey).c_str());
    return writeTableFeature(feature);
}

uint32_t GeodbWriter::deleteRelationship(IORXFeature& feature)
{
    // The IDs name rows already in the geodatabase: they are not translated.
    RelationshipEnds ends;
    if (const uint32_t status = readRelationshipEnds(feature, ends))
        return status;
    // Cached rows are keyed by geodatabase IDs, so the untranslated IDs of a delete can be looked
    // up in them directly.
    com::Ptr<IObject> origin, destination;
    if (const uint32_t status = relatedObjects(ends, origin, destination))
        return status;
    if (FAILED(currentRelationshipClass_->relationshipClass()->DeleteRelationship(origin, destination)))
        return logNumberedMessage(writerLog(), kORXError, kRelationshipNotDeleted,
                                  int64ToString(ends.originId), int64ToString(ends.destinationId));
    return 0;
}
