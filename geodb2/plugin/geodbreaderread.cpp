// GeodbReader's read paths: features table by table through one query and
// cursor each, metadata and schema features dataset by dataset, the version
// lists, and the names gathered by the list queries.
#include "plugin/geodbreader.h"

#include "core/geodbmessages.h"
#include "core/numberedmessages.h"
#include "core/archivewhere.h"
#include "core/smallstrings.h"
#include "core/stringutilities.h"
#include "dataset/geodbquery.h"
#include "dataset/geodbtable.h"
#include "dataset/igeodbcursor.h"
#include "dataset/igeodbtable.h"
#include "raster/geodbrasterdataset.h"
#include "workspace/geodbworkspace.h"

#include "arcobjects/queryfilter.h"
#include "arcobjects/table.h"
#include "orx/iorxfeature.h"
#include "orx/iorxlogfile.h"

#include "com/comerror.h"

#include <algorithm>

using wyn::ex::UString;

namespace {

// A schema request that keeps failing would otherwise be asked again
// forever; no geodatabase holds this many datasets that cannot be opened.
constexpr uint32_t kMaxFailedSchemaRequests = 100000;

// Room for the attributes the feature factory adds to every feature.
constexpr uint32_t kExtraAttributes = 7;

// The match is exact, case included, so callers must pass a name spelled as the list spells it.
bool containsString(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

// The pointer is nulled because readFeatures takes a non-null cursor as one still being read; a
// second call then deletes nothing.
void GeodbReader::deleteCurrentCursor()
{
    delete currentCursor_;
    currentCursor_ = nullptr;
}

// The reader owns the dataset of the ordinary read paths. It outlives the call that fetched it,
// since a raster is read from it on later calls, and goes when the next one is asked for.
void GeodbReader::deleteCurrentDataset()
{
    delete currentDataset_;
    currentDataset_ = nullptr;
}

// Answers 0 with endOfData false when a feature was filled, 0 with endOfData true at the end, and
// non-zero on failure. The read mode picks the source, and any mode without a case of its own
// reads features.
uint32_t GeodbReader::readOne(IORXFeature& feature, bool& endOfData)
{
    endOfData = false;
    if (!workspace_) {
        reportNoWorkspace();
        return 1;
    }
    switch (options_.readMode) {
    case kReadMetadata: return readMetadata(feature, endOfData);
    case kReadVersionList: return workspace_->readVersionList(feature, endOfData);
    case kReadHistoricalVersionList: return workspace_->readHistoricalVersionList(feature, endOfData);
    default: return readFeatures(feature, endOfData);
    }
}

// Each round drops the dataset before and asks the workspace for the next, until one fills the
// feature. A later call goes on with the following dataset, because the position is kept by the
// workspace.
uint32_t GeodbReader::readMetadata(IORXFeature& feature, bool& endOfData)
{
    for (;;) {
        deleteCurrentDataset();
        if (workspace_->nextReadDataset(currentDataset_))
            return 1;
        if (!currentDataset_) {
            endOfData = true;
            return 0;
        }
        bool filled = false;
        if (currentDataset_->getMetadata(feature, filled))
            return 1;
        if (filled)
            return 0;
        // A dataset without metadata may have left something in the feature, which must not leak
        // into the one filled from the next dataset.
        feature.reset();
    }
}

// Works as a loop over sources: read from the open cursor or raster, and when it is exhausted move
// to the next dataset and try again. Empty tables are thereby passed over within one call. The
// state between calls is currentCursor_, currentDataset_ and firstFeatureAttributeCount_.
uint32_t GeodbReader::readFeatures(IORXFeature& feature, bool& endOfData)
{
    bool gotFeature = false;
    // Starting as true makes the first call, which has neither cursor nor raster, go straight to
    // opening a dataset. It also stays true for a dataset that is neither table nor raster, so
    // that one is skipped instead of looped on.
    bool exhausted = true;
    // The first feature of a table serves as the estimate for those after it. With 20 attributes
    // on it and a core count of 5, room is made for 20 + 5 + 7 = 32.
    if (firstFeatureAttributeCount_ >= 0)
        feature.reserveAttributes(
            static_cast<uint32_t>(firstFeatureAttributeCount_ + options_.coreAttributeCount) +
            kExtraAttributes);
    while (!endOfData) {
        if (currentCursor_) {
            exhausted = false;
            do {
                if (currentCursor_->readNextFeature(feature, gotFeature, exhausted))
                    return 1;
            } while (!gotFeature && !exhausted);
            // The value -1 means not yet measured for this table. A count taken from an empty
            // table does no harm, as the exhausted branch below resets it.
            if (firstFeatureAttributeCount_ == -1)
                firstFeatureAttributeCount_ = static_cast<int32_t>(feature.getAttributeCount());
        } else if (auto* raster = dynamic_cast<GeodbRasterDataset*>(currentDataset_)) {
            exhausted = false;
            if (raster->readNextFeature(feature, gotFeature, exhausted))
                return 1;
        }
        if (exhausted) {
            // The old cursor must go before the next dataset is fetched, because that step deletes
            // the dataset the cursor was opened on.
            deleteCurrentCursor();
            if (readNextTableFeature(endOfData))
                return 1;
            firstFeatureAttributeCount_ = -1;
        }
        // Tested after the move to the next dataset, so a source may deliver its last feature and
        // report itself exhausted in the same call.
        if (gotFeature)
            return 0;
    }
    return 0;
}

// Leaves currentCursor_ set for a table and null for any other dataset; readFeatures then looks
// whether that dataset is a raster. Datasets come first, SELECT definitions once they run out.
uint32_t GeodbReader::readNextTableFeature(bool& endOfData)
{
    if (settings_->readVersionDifferences)
        return readNextDifferenceTable(endOfData);

    const uint32_t status = nextDatasetForReading();
    if (!currentDataset_) {
        // A request that failed has been reported by the workspace; reading
        // must not end as if every dataset had been read.
        if (status)
            return 1;
        return openSelectCursor(endOfData);
    }
    if (status)
        return 1;
    IGeodbTable* table = dynamic_cast<IGeodbTable*>(currentDataset_);
    // Not an error: a raster dataset is read by readFeatures itself, and other kinds are passed
    // over there.
    if (!table)
        return 0;
    return openTableCursor(*table);
}

uint32_t GeodbReader::readNextDifferenceTable(bool& endOfData)
{
    // The workspace keeps the datasets of this path.
    IGeodbDataset* dataset = nullptr;
    com::Ptr<IUnknown> companion;
    if (workspace_->nextDataset(dataset, companion))
        return 1;
    if (!dataset) {
        endOfData = true;
        return 0;
    }
    // The companion object is handed over as the table's other version, and the cursor made from
    // the pair lands in currentCursor_ like that of an ordinary search.
    if (IGeodbTable* table = dynamic_cast<IGeodbTable*>(dataset)) {
        const com::Ptr<ITable> otherVersion(companion);
        return table->createDifferenceCursor(currentCursor_, otherVersion);
    }
    // Only warned about. With no cursor set, readFeatures still counts the source as exhausted and
    // asks for the next dataset.
    logMessageWithParams(log(), kORXWarning, kDifferencesOfNonTable, {settings_->currentTableName.view()});
    return 0;
}

// Status and dataset are judged separately by the caller: no dataset with status 0 means the end
// of the list, while no dataset with a failure must stop the reading.
uint32_t GeodbReader::nextDatasetForReading()
{
    deleteCurrentDataset();
    return workspace_->nextReadDataset(currentDataset_);
}

// Builds the query in steps (table, where clause, fields, spatial filter) and runs it last, since
// the search uses what was set before. Any step that fails leaves without running the search.
uint32_t GeodbReader::openTableCursor(IGeodbTable& table)
{
    GeodbQuery query(log(), settings_.get());
    if (query.setTable(table))
        return 1;
    // A table without the flag is filtered by the reader's options; one with it brings its own
    // where clause, and the options are not looked at.
    if (!table.getTableFlag()) {
        const std::string name = table.getName().data();
        SuperString where;
        // A clause stored for this type replaces the general one instead of adding to it; only the
        // archive clause is joined to it.
        if (const std::string* stored = typeWhereClauses_.lookup(name)) {
            where = UString::lossyFrom(*stored, wyn::ex::Encoding::Escaped);
            joinWhereClauses(where, options_.archiveWhereClause);
        } else {
            where = options_.whereClause;
        }
        if (query.setWhereClause(where))
            return 1;
    } else if (query.setWhereClause(SuperString(table.getWhereClause()))) {
        return 1;
    }

    // Fields are narrowed only for types whose attributes were defined; for other types no field
    // list is set on the query.
    if (containsString(settings_->definedAttributeTypes, table.getName().data())) {
        SuperString subFields;
        if (subFieldText(table, subFields) || query.setSubFieldText(subFields))
            return 1;
    }

    // At most one spatial filter is set, and an envelope wins over a search feature when both are
    // given.
    const ReaderSearchSettings& search = options_.search;
    if (search.envelopeGiven) {
        if (query.setEnvelopeSearch(search.envelope[0], search.envelope[1], search.envelope[2],
                                    search.envelope[3], search.searchOrder, search.searchMethod,
                                    search.searchRelationship))
            return 1;
    } else if (search.searchFeatureGiven && search.searchFeature) {
        if (query.setFeatureSearch(*search.searchFeature, search.searchOrder, search.searchMethod,
                                   search.searchRelationship))
            return 1;
    }

    if (query.runSearch(workspace_, currentCursor_))
        return 1;
    logNumberedMessage(log(), kORXInform, kTableSearchOpened, settings_->currentTableName.str());
    return 0;
}

// After the datasets, the feature types defined by a SELECT, each read
// through a query definition of the workspace.
uint32_t GeodbReader::openSelectCursor(bool& endOfData)
{
    // One definition is consumed per call. When none is left the whole read ends, as this runs
    // only after the datasets are used up.
    std::string name, columns, tables, where;
    if (!workspace_->nextSelectDefinition(name, columns, tables, where)) {
        endOfData = true;
        return 0;
    }
    settings_->currentTableName = ORXObsoleteStringImp(name);
    // The statement's table list, commas and all.
    ORXObsoleteStringArrayImp tableNames;
    tableNames.append(tables.c_str());
    GeodbQuery query(log(), settings_.get());
    com::Ptr<IQueryDef> definition;
    (void)workspace_->createQueryDef(definition);  // the query reports a definition that was not made
    query.setQueryDefinition(definition);
    if (query.setTables(tableNames) || query.setSubFieldText(SuperString(columns)) ||
        query.setWhereClause(SuperString(where)) || query.runSearch(workspace_, currentCursor_))
        return 1;
    logNumberedMessage(log(), kORXInform, kTableSearchOpened, name);
    return 0;
}

// Builds the comma-separated field list for the query: the defined attributes, then the fields
// reading depends on even if nobody defined them.
uint32_t GeodbReader::subFieldText(IGeodbTable& table, SuperString& subFields)
{
    std::vector<std::string> names;
    settings_->definedAttributes(table.getName().data(), names);
    if (settings_->resolveDomains)
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [](const std::string& n) {
                                       // Tests for the text anywhere in the name, not just at its
                                       // end. With domain resolution on, such attributes are not
                                       // asked of the table.
                                       return n.size() >= 9 && n.find("_resolved") != std::string::npos;
                                   }),
                    names.end());
    // Field names can be resolved only by a GeodbTable, so any other table implementation counts
    // as a failure here.
    GeodbTable* rows = dynamic_cast<GeodbTable*>(&table);
    if (!rows || rows->resolveFieldNames(names))
        return 1;

    std::string text;
    joinStrings(names, text, ",", false);
    // The object ID is added unless it is listed already. A text of NAME,POP with OBJECTID and
    // SHAPE as the special fields becomes NAME,POP,OBJECTID,SHAPE.
    const std::string oidField = table.getOIDFieldName().str();
    if (!oidField.empty() && !containsString(names, oidField))
        text += "," + oidField;
    const std::string shapeField = table.getShapeFieldName().data();
    if (!shapeField.empty())
        text += "," + shapeField;

    // Both annotation kinds also get their Element field. It is searched for without regard to
    // case and added in the table's own spelling.
    const int32_t kind = table.getDatasetKind();
    if (kind == kKindAnnotation || kind == kKindProAnnotation) {
        std::vector<UString> fields;
        if (rows->listFieldNames(fields))
            return 1;
        for (const UString& field : fields) {
            const std::string spelled = field.getLossyConversion(wyn::ex::Encoding::System);
            if (equalsIgnoreCaseKey(spelled, "Element") && !containsString(names, spelled))
                text += "," + spelled;
        }
    }
    subFields = text;
    return 0;
}

// Three sources in order of precedence: names gathered by a list query, bare table names, then the
// schemas of opened datasets. Listing comes before the workspace check because it needs no
// workspace.
uint32_t GeodbReader::readSchemaUnguarded(IORXFeature& feature, bool& endOfData)
{
    endOfData = false;
    if (listingMode_)
        return readListedName(feature, endOfData);
    if (!workspace_) {
        reportNoWorkspace();
        return 1;
    }
    if (options_.retrieveAllTableNames) {
        ORXObsoleteStringImp name;
        // Only the name is put into the feature; no dataset is opened for it.
        if (workspace_->nextSchemaDefinition(name)) {
            feature.setFeatureType(name.data());
            endOfData = false;
        } else {
            endOfData = true;
        }
        return 0;
    }
    const SchemaKind kind =
        options_.readMode == kReadMetadata ? SchemaKind::MetadataSchema : SchemaKind::Schema;
    return readDatasetSchemas(feature, endOfData, kind);
}

// Takes names from the back, so A, B, C come out as C, B, A. Messages follow once the names are
// used up. Running empty also ends listing mode, after which readSchema turns to the workspace
// again.
uint32_t GeodbReader::readListedName(IORXFeature& feature, bool& endOfData)
{
    for (std::vector<UString>* list : {&rasterTypeNames_, &rasterTemplateMessages_}) {
        if (list->empty())
            continue;
        feature.setFeatureType(list->back().getLossyConversion(wyn::ex::Encoding::System).c_str());
        list->pop_back();
        endOfData = false;
        return 0;
    }
    endOfData = true;
    listingMode_ = false;
    return 0;
}

// Returns the first dataset that fills the feature, and the next call goes on from there.
uint32_t GeodbReader::readDatasetSchemas(IORXFeature& feature, bool& endOfData, SchemaKind kind)
{
    // Counts failures within this call, in a row or not; the 100000th one ends it with an error.
    uint32_t failures = 0;
    for (;;) {
        deleteCurrentDataset();
        if (workspace_->nextReadDataset(currentDataset_)) {
            // Schemas pass over a dataset that cannot be opened; metadata
            // fails on it.
            if (kind == SchemaKind::Metadata || ++failures >= kMaxFailedSchemaRequests)
                return 1;
            continue;
        }
        if (!currentDataset_) {
            endOfData = true;
            return 0;
        }
        bool filled = false;
        const uint32_t status = kind == SchemaKind::Schema ? currentDataset_->getSchema(feature, filled)
                                : kind == SchemaKind::Metadata
                                    ? currentDataset_->getMetadata(feature, filled)
                                    : currentDataset_->getMetadataSchema(feature, filled);
        if (status)
            return 1;
        if (filled)
            return 0;
        feature.reset();
    }
}
