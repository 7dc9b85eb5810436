// Finding the writing cursor of a feature: the feature's operation, the
// dataset of its type opened or created the first time, and the cache of
// at most twenty open cursors, one per feature type and kind of cursor.
#include "workspace/geodbworkspace.h"

#include "core/geodbfeaturepredicates.h"
#include "core/comresult.h"
#include "workspace/geodbreadingdatasets.h"

#include "core/commonwriterparams.h"
#include "core/geodbutilitycenter.h"
#include "core/numberedmessages.h"
#include "core/superstring.h"
#include "core/writersettings.h"

#include "arcobjects/fields.h"
#include "dataset/geodbrelationshipclass.h"
#include "dataset/geodbtable.h"
#include "dataset/igeodbcontext.h"
#include "dataset/igeodbcursor.h"
#include "dataset/igeodbtable.h"
#include "orx/iorxfeature.h"
#include "orx/iorxlogfile.h"

namespace {

constexpr const char* kUneditableFieldsAttribute = "geodb_private_uneditable_field_names";

// Runs the step on every open cursor until one fails; 1 when one did.
uint32_t eachCursorUntilFailure(ORXTValHashDictionary<std::string, IGeodbCursor*>& cursors,
                                uint32_t (IGeodbCursor::*step)())
{
    uint32_t status = 0;
    cursors.forEach([&](const std::string&, IGeodbCursor*& cursor) {
        // forEach goes on visiting after a failure, so the status test is what keeps the step from
        // running on the remaining cursors.
        if (!status && cursor && (cursor->*step)())
            status = 1;
    });
    return status;
}

}  // namespace

std::string GeodbWorkspace::writingCursorKey(const std::string& featureType, uint32_t operation)
{
    // Every operation other than insert shares the update cursor: type "Roads" gives
    // "Roads-INSERT" for an insert and "Roads-UPDATE" for the rest. openWritingCursor chooses the
    // kind of cursor by the same test, and the two must stay in step.
    return featureType + (operation == kOperationInsert ? "-INSERT" : "-UPDATE");
}

uint32_t GeodbWorkspace::findWritingCursor(IORXFeature& feature, IGeodbCursor*& cursor, bool& ready,
                                           uint32_t mode, bool& skip)
{
    skip = false;
    uint32_t operation = writerSettings_->featureOperationFor(feature);
    if (determineFeatureOperation(feature, operation, mode, skip))
        return 1;
    // A skipped feature returns 0 with cursor and ready untouched, so the caller has to look at
    // skip before using either.
    if (skip)
        return 0;
    ready = false;
    const char* typeName = feature.getFeatureType();
    const std::string_view type = typeName ? typeName : "";
    // Runs of features with the same type and operation avoid building the key and searching the
    // cache. The operation is compared exactly, so two different non-insert operations miss here
    // and then find their shared cursor under the key.
    if (lastCursor_ && operation == lastCursorOperation_ && type == lastCursorType_) {
        cursor = lastCursor_;
        ready = true;
        return 0;
    }
    const std::string key = writingCursorKey(std::string(type), operation);
    if (IGeodbCursor* const* cached = writingCursors_.lookup(key)) {
        cursor = *cached;
        ready = true;
    } else if (const uint32_t status = openWritingCursor(feature, key, operation, mode, cursor, ready)) {
        return status;
    }
    // A dataset that is not ready yields no cursor and nothing is remembered, so the next feature
    // of the type goes through openWritingCursor again.
    if (ready && cursor) {
        lastCursor_ = cursor;
        lastCursorType_ = type;
        lastCursorOperation_ = operation;
    }
    return 0;
}

// Opens or creates the dataset, makes a cursor from it and caches that under key. It returns 0
// with ready false when the dataset is not ready yet. The dataset is only needed to make the
// cursor, so each path out of here deletes it.
uint32_t GeodbWorkspace::openWritingCursor(IORXFeature& feature, const std::string& key, uint32_t operation,
                                           uint32_t mode, IGeodbCursor*& cursor, bool& ready)
{
    const std::string type = featureTypeText(feature);
    IGeodbDataset* dataset = nullptr;
    if (!skippedFeatureTypes_.find(type.c_str())) {
        // Mode 1 writes an attributed relationship class's rows as a table.
        if (openDatasetForWriting(ORXObsoleteStringImp(type), feature, dataset, ready, mode))
            return 1;
        if (ready && dataset && !dataset->isOpen()) {
            if (dataset->create()) {
                deleteDataset(dataset);
                return 1;
            }
            createdFeatureTypes_.insert(type);
        }
    }
    // Tested before the cast to a table so that a relationship class gets a message naming the
    // feature type rather than the general one.
    if (dynamic_cast<GeodbRelationshipClass*>(dataset)) {
        deleteDataset(dataset);
        return logNumberedMessage(logFile_, kORXError, kRelationshipClassFeatures, type);
    }
    IGeodbTable* table = dynamic_cast<IGeodbTable*>(dataset);
    if (!table) {
        deleteDataset(dataset);
        return logNumberedMessage(logFile_, kORXError, kUnexpectedObject);
    }
    // Done before the ready test, so the feature receives the field names even when no cursor can
    // be opened for it yet.
    if (feature.attributeExists(kUneditableFieldsAttribute))
        reportUneditableFields(feature, table);
    if (!ready) {
        deleteDataset(table);
        return 0;
    }
    if (!writeContext_ || !writeContext_->isEditSession()) {
        if (table->getDatasetFlag()) {
            // The status is kept because the message needs the table's name, and the table can be
            // deleted only after that.
            const uint32_t status = logNumberedMessage(logFile_, kORXError, kVersionedOutsideEditSession,
                                                       ORXObsoleteStringImp(table->getName()).str());
            deleteDataset(table);
            return status;
        }
        table->setTableFlag();
    }
    // Room is made before the new cursor is opened, so the cache does not grow past its limit. A
    // failed flush of the evicted cursor also stops this one from being opened.
    if (limitOpenCursors()) {
        deleteDataset(table);
        return 1;
    }
    IGeodbCursor* made = nullptr;
    const uint32_t status =
        operation == kOperationInsert ? table->createInsertCursor(made) : table->createUpdateCursor(made);
    // The cursor keeps what it needs of the table.
    deleteDataset(table);
    if (status || !made) {
        deleteCursor(made);
        return 1;
    }
    // The cache and the opening order must be updated together: limitOpenCursors finds its
    // candidates only through the order, so a key missing there would never be evicted.
    writingCursors_.set(key, made);
    cursorOpenOrder_.push_back(key);
    cursor = made;
    return 0;
}

void GeodbWorkspace::reportUneditableFields(IORXFeature& feature, IGeodbTable* table)
{
    auto* geodbTable = dynamic_cast<GeodbTable*>(table);
    com::Ptr<IFields> fields;
    if (!geodbTable || geodbTable->getFields(fields) || !fields)
        return;
    ORXObsoleteStringImp names;
    feature.getAttribute(kUneditableFieldsAttribute, names);
    // Names are added to those already in the attribute, separated by tabs: "A" with uneditable
    // fields B and C becomes "A", "B" and "C" with a tab between each. Without access to the
    // fields the method returns earlier and leaves the attribute alone.
    std::string text = names.str();
    LONG count = 0;
    noteComResult(fields->get_FieldCount(&count), logFile_);
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IField> field;
        if (FAILED(fields->get_Field(i, &field)) || !field)
            continue;
        // Starts as editable, so a field whose state cannot be read is not listed.
        VARIANT_BOOL editable = VARIANT_TRUE;
        noteComResult(field->get_Editable(&editable), logFile_);
        if (editable != VARIANT_FALSE)
            continue;
        SuperString name;
        noteComResult(field->get_Name(name.bstrOut()), logFile_);
        if (!text.empty())
            text += '\t';
        text += name.stdString();
    }
    feature.setAttribute(kUneditableFieldsAttribute, text.c_str());
}

// Settles the operation of one feature. An operation of kOperationMultiple is resolved from the
// type's writer mode record; otherwise the workspace default may replace it, and the feature's own
// attribute may replace that. In the remaining cases the operation passed in stands.
uint32_t GeodbWorkspace::determineFeatureOperation(IORXFeature& feature, uint32_t& operation, uint32_t mode,
                                                   bool& skip)
{
    skip = false;
    if (operation == kOperationMultiple) {
        const std::string type = featureTypeText(feature);
        WriterModeRecord record;
        lookupWriterModeRecord(*writerSettings_, type.c_str(), record);
        FeatureOperationResult result;
        uint8_t skipFeature = 0;
        if (resolveFeatureWriteMode(record.featureOperation, record.selectionMethod,
                                    record.whereBuilderClause, feature, kGeodatabaseWriterContext, logFile_,
                                    result, skipFeature))
            return 1;
        if (skipFeature) {
            skip = true;
            return 0;
        }
        // Replaces kOperationMultiple with the operation resolved for this feature, which the
        // choice of cursor then depends on.
        operation = result.featureOperation;
    } else if ((defaultOperation_ != 0 || mode == 1) && !hasWriterModeRecord(feature)) {
        // The default is set first so that it holds when the feature has no orx_db_operation
        // attribute.
        operation = defaultOperation_;
        ORXObsoleteStringImp word;
        if (feature.getAttribute("orx_db_operation", word) &&
            parseDbOperation(word.str(), featureTypeText(feature), operation))
            return 1;
    }
    // Shared through the writer settings. Skipped features and failures return earlier and leave
    // the previous feature's value in place.
    writerSettings_->currentFeatureOperation = operation;
    return 0;
}

uint32_t GeodbWorkspace::resolveWriteMode(IORXFeature& feature, uint32_t& operation, bool& skip)
{
    skip = false;
    if (operation != kOperationMultiple)
        return 0;
    // The mode is not read when the operation is kOperationMultiple, so the 0 has no effect.
    return determineFeatureOperation(feature, operation, 0, skip);
}

// Opens or creates the dataset without making a cursor. With a result of 0, dataset is still null
// for a skipped feature type, and ready can be false, so the caller must check both.
uint32_t GeodbWorkspace::prepareDatasetForWriting(const IORXString& name, IORXFeature& feature,
                                                  IGeodbDataset*& dataset, bool& ready, uint32_t mode)
{
    dataset = nullptr;
    ready = false;
    const std::string type(name.data(), name.length());
    if (skippedFeatureTypes_.find(type.c_str()))
        return 0;
    if (openDatasetForWriting(name, feature, dataset, ready, mode))
        return 1;
    if (!ready || !dataset || dataset->isOpen())
        return 0;
    if (dataset->create()) {
        deleteDataset(dataset);
        dataset = nullptr;
        return 1;
    }
    // Recorded only after create succeeded; a dataset that was already open returns earlier and is
    // not counted as created.
    createdFeatureTypes_.insert(type);
    return 0;
}

uint32_t GeodbWorkspace::limitOpenCursors()
{
    // With a limit of 20, the cursor about to become the twenty-first closes one. The order is
    // that of opening, not of last use, so a busy cursor opened first is still the first to go.
    if (writingCursors_.size() < maxOpenCursors_ || cursorOpenOrder_.empty())
        return 0;
    // A copy, because the entry is erased next while the key is still needed to find and remove
    // the cursor.
    const std::string oldest = cursorOpenOrder_.front();
    cursorOpenOrder_.erase(cursorOpenOrder_.begin());
    IGeodbCursor* const* held = writingCursors_.lookup(oldest);
    if (!held)
        return 0;
    IGeodbCursor* cursor = *held;
    // findWritingCursor would otherwise hand out the deleted cursor through its shortcut. Clearing
    // it when it points to another cursor costs just one search of the cache.
    lastCursor_ = nullptr;
    const uint32_t flushed = cursor->flush();
    (void)finishCursor(cursor);  // the flush decides; finishing only releases
    deleteCursor(cursor);
    writingCursors_.erase(oldest);
    // The cursor is gone from the cache even when its flush failed; the caller learns of the
    // failure only from this result.
    return flushed;
}

// stopEditOperation, commitTransaction and rollbackTransaction call this before ending their unit
// of work. The cursors stay open and cached.
uint32_t GeodbWorkspace::flushWritingCursors()
{
    return eachCursorUntilFailure(writingCursors_, &IGeodbCursor::flush);
}

uint32_t GeodbWorkspace::flushPendingUpdates()
{
    return eachCursorUntilFailure(writingCursors_, &IGeodbCursor::applyPendingChanges);
}
