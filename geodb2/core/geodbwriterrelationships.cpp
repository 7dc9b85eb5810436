// Relationship features: while ordinary rows are written, the object IDs of
// those that take part in relationships are mapped from their source ID to
// the ID the geodatabase gave them; relationship features are held until
// the end and then written with the translated IDs.
#include "core/geodbwriter.h"

#include "core/geodbentrypoints.h"
#include "core/numberedmessages.h"
#include "core/writersettings.h"
#include "workspace/geodbreadingdatasets.h"
#include "workspace/geodbworkspace.h"

#include "dataset/igeodbcontext.h"
#include "dataset/geodbwritingcursor.h"
#include "dataset/igeodbdataset.h"
#include "orx/iorxfeature.h"
#include "orx/iorxlogfile.h"

namespace {

IORXLogFile* writerLog()
{
    return writerHostObjects().log;
}

uint64_t hashId(const int64_t& id)
{
    return static_cast<uint64_t>(id);
}
bool sameId(const int64_t& a, const int64_t& b)
{
    return a == b;
}

}  // namespace

const GeodbWriter::OidMap* GeodbWriter::oidMapOf(const std::string& table) const
{
    const std::shared_ptr<OidMap>* map = oidMaps_.lookup(table);
    return map ? map->get() : nullptr;
}

uint32_t GeodbWriter::mapOIDSForRelationships(IORXFeature& feature)
{
    uint32_t skip = 0;
    if (workspace_->findWritingCursor(feature, currentCursor_, targetReady_, 1, skip))
        return 1;
    if (skip)
        return 0;
    auto* writing = dynamic_cast<GeodbWritingCursor*>(currentCursor_);
    if (!writing)
        return logNumberedMessage(writerLog(), kORXError, kNotAWritingCursor, "GeodbWriter::mapOIDSForRelationships");
    // Relationship classes name their ends by the tables' browse names.
    const std::string table = writing->tableBrowseName();
    int64_t sourceId = 0, storedId = 0;
    // A feature without either ID has nothing to map.
    if (!feature.getAttributeInt64("geodb_stored_oid", storedId) ||
        !feature.getAttributeInt64("geodb_oid", sourceId))
        return 0;
    std::shared_ptr<OidMap>& map = oidMaps_[table];
    if (!map)
        map = std::make_shared<OidMap>(hashId, 17, sameId);
    map->set(sourceId, storedId);
    return 0;
}

uint32_t GeodbWriter::prepareRelationshipClass(IORXFeature& feature)
{
    const char* typeText = feature.getFeatureType();
    const std::string type = typeText ? typeText : "";
    if (type == currentRelationshipFeatureType_ && !type.empty())
        return 0;
    if (!boundaryTypes_.count(type)) {
        if (writeContext_->endTransactionAtBoundary())
            return 1;
        boundaryTypes_.insert(type);
    }
    IGeodbDataset* dataset = nullptr;
    if (workspace_->prepareDatasetForWriting(ORXObsoleteStringImp(type), feature, dataset, targetReady_, 0)) {
        deleteDataset(dataset);
        return 1;
    }
    // No dataset class of this writer writes relationship classes yet, so
    // whatever came back is not one.
    deleteDataset(dataset);
    targetReady_ = 0;
    return logNumberedMessage(writerLog(), kORXError, kUnexpectedObject);
}
