/*
 * Decides, for each feature about to be written, whether it is written and whether a save point
 * falls before it. The contexts expect beforeFeature ahead of each feature and finish once at the
 * end. One context merely flushes cursors at the end, one saves an edit session in portions, and
 * one divides the write into numbered transactions. The workspace does the database work, while
 * the contexts keep the counters and flags that tell when to call it. In the transaction context
 * the number, the feature count and the open flag describe one state and have to change together.
 */
#include "dataset/geodbcontexts.h"

#include "core/geodbformattypes.h"
#include "core/geodbmessages.h"
#include "core/numberedmessages.h"
#include "core/status.h"
#include "orx/iorxlogfile.h"

namespace {

std::string number(uint32_t value)
{
    return std::to_string(value);
}

}  // namespace

// GeodbContextWithoutTransactions

uint32_t GeodbContextWithoutTransactions::startTransaction()
{
    // The status stays 0, so the caller carries on writing without a transaction. The flag belongs
    // to the context object, so another context warns again.
    if (!startWarningGiven_) {
        logNumberedMessage(log_, kORXWarning, startWarning_);
        startWarningGiven_ = true;
    }
    return 0;
}

// GeodbNullContext

GeodbNullContext::GeodbNullContext(IORXLogFile* log, GeodbContextWorkspace* workspace)
    : GeodbContextWithoutTransactions(log, workspace, kNullContextWithoutTransactions)
{
}

uint32_t GeodbNullContext::beforeFeature(bool& writeIt)
{
    writeIt = true;
    return 0;
}

uint32_t GeodbNullContext::finish(bool)
{
    // The commit flag is ignored: with no transaction there is nothing to take back, so the
    // cursors are flushed either way.
    return workspace_->flushWritingCursors();
}

// GeodbEditSessionContext

GeodbEditSessionContext::GeodbEditSessionContext(IORXLogFile* log, GeodbContextWorkspace* workspace,
                                                 uint32_t interval)
    : GeodbContextWithoutTransactions(log, workspace, kEditSessionWithoutTransactions), interval_(interval)
{
}

uint32_t GeodbEditSessionContext::begin()
{
    if (workspace_->startEditing() != 0)
        return 1;
    // An edit operation can exist only inside an edit session, hence the order.
    return failedAsOne(workspace_->startEditOperation());
}

uint32_t GeodbEditSessionContext::beforeFeature(bool& writeIt)
{
    // Opens the session here if announce did not, or if it has been closed since. featureCount_
    // runs on across a reopening.
    if (!workspace_->isBeingEdited() && begin() != 0)
        return 1;
    if (featureCount_ != 0) {
        // The remainder of the signed 32-bit values, worked out without the
        // overflow of INT32_MIN % -1.
        int64_t count = static_cast<int32_t>(featureCount_), interval = static_cast<int32_t>(interval_);
        // The count does not yet include the current feature: with interval 500 the operation is
        // saved before feature 501, so features 1 to 500 form one operation. Interval 0 keeps a
        // single operation.
        if (interval_ != 0 && count % interval == 0) {
            if (workspace_->stopEditOperation() != 0 || workspace_->startEditOperation() != 0)
                return 1;
        }
    } else {
        logNumberedMessage(log_, kORXInform, kEditSessionStarted);
    }
    ++featureCount_;
    writeIt = true;
    return 0;
}

uint32_t GeodbEditSessionContext::finish(bool commit)
{
    if (!workspace_->isBeingEdited())
        return 0;
    // The operation is closed before the session that holds it, and both are saved or both
    // discarded.
    uint32_t status = commit ? workspace_->stopEditOperation() : workspace_->abortEditOperation();
    if (status != 0)
        return 1;
    return failedAsOne(workspace_->stopEditing(commit));
}

// GeodbTransactionContext

GeodbTransactionContext::GeodbTransactionContext(IORXLogFile* log, GeodbContextWorkspace* workspace,
                                                 uint32_t startTransactionNumber, uint32_t interval)
    : log_(log), workspace_(workspace), startTransactionNumber_(startTransactionNumber), interval_(interval)
{
    // A null workspace is allowed for here and gives an empty format name; starting, committing
    // and rolling back need a real one.
    const std::string formatTypeName = workspace_ ? workspace_->contextFormatTypeName() : std::string();
    productWord_ = wyn::ex::UString(productDisplayName(formatTypeName));
}

uint32_t GeodbTransactionContext::announce()
{
    logNumberedMessageU(log_, kORXInform, kWritingInTransactions, productWord_);
    return 0;
}

// The feature at a boundary is not counted, so featuresInTransaction_ holds the features that
// precede the current one in its transaction. With interval 3 and start number 1, features 1 to 3
// leave the count at 0, 1 and 2 and are skipped. Feature 4 brings it to 3, which moves the number
// to 2, opens transaction 2 and writes the feature.
uint32_t GeodbTransactionContext::beforeFeature(bool& writeIt)
{
    writeIt = false;
    if (atBoundary_ != 1)
        ++featuresInTransaction_;
    if (skipping()) {
        if (atBoundary_ != 0) {
            atBoundary_ = 0;
            return 0;
        }
        if (featuresInTransaction_ != interval_)
            return 0;
        featuresInTransaction_ = 0;
        ++transactionNumber_;
        if (skipping())
            return 0;
        // The feature that completes the last skipped transaction is the
        // first one written.  The transaction counts as this context's own,
        // so that an explicit start while it is open is refused.
        if (workspace_->startTransaction(transactionNumber_) != 0)
            return 1;
        transactionOpen_ = true;
        writeIt = true;
        return 0;
    }
    writeIt = true;
    if (atBoundary_ == 1) {
        if (startTransaction() != 0)
            return 1;
        atBoundary_ = 0;
        return 0;
    }
    if (featuresInTransaction_ == interval_) {
        // Pending updates belong to the transaction being closed, so they are flushed before its
        // commit. The current feature is written after the new start: with interval 3 and nothing
        // skipped, feature 4 commits transaction 1 and becomes the first of transaction 2.
        if (workspace_->flushPendingUpdates() != 0 || commitTransaction() != 0 || startTransaction() != 0)
            return 1;
    }
    return 0;
}

uint32_t GeodbTransactionContext::endTransactionAtBoundary()
{
    // A repeated call at the same boundary does nothing, so it neither commits again nor uses up a
    // number.
    if (atBoundary_ != 1) {
        if (!skipping()) {
            if (commitTransaction() != 0)
                return 1;
        } else {
            // A partly filled skipped transaction counts as complete.
            featuresInTransaction_ = 0;
            ++transactionNumber_;
        }
    }
    atBoundary_ = 1;
    return 0;
}

uint32_t GeodbTransactionContext::startTransaction()
{
    if (!transactionOpen_) {
        if (workspace_->startTransaction(transactionNumber_) != 0)
            return 1;
        transactionOpen_ = true;
        return 0;
    }
    return logNumberedMessage(log_, kORXError, kTransactionAlreadyOpen, number(transactionNumber_ - 1));
}

uint32_t GeodbTransactionContext::commitTransaction()
{
    // The state changes only once the workspace has succeeded, so a failed commit keeps the number
    // and the open flag. After transaction 4 is committed, the next start uses 5.
    if (workspace_->commitTransaction(transactionNumber_) != 0)
        return 1;
    logNumberedMessage(log_, kORXInform, kTransactionCommitted, number(transactionNumber_));
    ++transactionNumber_;
    featuresInTransaction_ = 0;
    transactionOpen_ = false;
    return 0;
}

uint32_t GeodbTransactionContext::rollbackTransaction()
{
    if (workspace_->rollbackTransaction(transactionNumber_) != 0)
        return 1;
    // The number stays as it is, so the next start uses it again.
    featuresInTransaction_ = 0;
    transactionOpen_ = false;
    return 0;
}

uint32_t GeodbTransactionContext::finish(bool commit)
{
    // While skipping, this context has opened no transaction and written no feature.
    if (skipping())
        return 0;
    if (commit) {
        if (workspace_->commitTransaction(transactionNumber_) != 0)
            return 1;
        logNumberedMessage(log_, kORXInform, kLastTransactionCommitted, number(transactionNumber_));
    } else {
        if (workspace_->rollbackTransaction(transactionNumber_) != 0)
            return 1;
        // The second number is the transaction before the one rolled back: after a rollback of 4
        // it is 3, and a new run with start number 3 skips transactions 1 to 3.
        logNumberedMessage(log_, kORXInform, kTransactionRolledBack, number(transactionNumber_),
                           number(transactionNumber_ - 1), "TRANSACTION");
    }
    return 0;
}
