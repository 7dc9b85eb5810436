// Edit sessions, edit operations and numbered transactions: the only places
// where the plug-in starts, ends and saves units of work.  Saving an edit
// session that another editor changed reconciles the version with itself
// and tries again, a bounded number of times.
#include "workspace/geodbworkspace.h"

#include "core/comresult.h"
#include "core/numberedmessages.h"
#include "core/superstring.h"

#include "arcobjects/fdoerrors.h"
#include "arcobjects/version.h"
#include "arcobjects/workspace.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Waits in reconcileForSave double from the first value up to the longest: 1000, 2000, 4000 and so
// on to 256000 ms, then 300000 ms from the tenth wait onward.
constexpr uint32_t kFirstWaitMs = 1000;
constexpr uint32_t kLongestWaitMs = 300000;
// Bounds no real edit reaches: reconciling against a held lock, and saving
// again after the version changed once more.
constexpr uint32_t kMaxReconcileAttempts = 30;
// With 30 attempts per reconcileForSave call there are at most 29 waits, together about 6511
// seconds. stopEditing counts its saves separately, so each further save that finds the version
// changed starts a new series of waits from the first value.
constexpr uint32_t kMaxSaveAttempts = 30;

void sleepFor(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Shared by all workspaces of the process. reconcileForSave waits through this pointer, so a test
// can replace it and run the retry loop without blocking.
GeodbWorkspace::Sleeper sleeper = sleepFor;

// 0 for a success; otherwise the message with the result and the
// workspace's error text.
uint32_t editResult(const GeodbWorkspace& workspace, HRESULT hr, uint32_t failure)
{
    // Any success code counts, not just S_OK, so callers must not expect 0 to mean that the call
    // had no further information.
    if (SUCCEEDED(hr))
        return 0;
    return logNumberedMessage(workspace.logFile(), kORXError, failure, hresultText(hr),
                              getComErrorText(workspace.esriWorkspace(), IWorkspace::iid));
}

}  // namespace

void GeodbWorkspace::setSleeperForTesting(Sleeper replacement)
{
    // A null replacement restores the real sleep, so the pointer can be called without a check.
    sleeper = replacement ? replacement : sleepFor;
}

bool GeodbWorkspace::isBeingEdited()
{
    if (!workspaceEdit_)
        throw com::ComError(E_POINTER);
    VARIANT_BOOL editing = VARIANT_FALSE;
    (void)workspaceEdit_->IsBeingEdited(&editing);  // a failed answer reads as not editing
    return editing == VARIANT_TRUE;
}

uint32_t GeodbWorkspace::startEditing()
{
    if (!workspaceEdit_)
        throw com::ComError(E_POINTER);
    // VARIANT_FALSE starts the session without undo and redo.
    return editResult(*this, workspaceEdit_->StartEditing(VARIANT_FALSE), kEditingNotStarted);
}

uint32_t GeodbWorkspace::startEditOperation()
{
    if (!workspaceEdit_)
        throw com::ComError(E_POINTER);
    return editResult(*this, workspaceEdit_->StartEditOperation(), kEditOperationNotStarted);
}

uint32_t GeodbWorkspace::stopEditOperation()
{
    if (!workspaceEdit_)
        throw com::ComError(E_POINTER);
    // Rows still buffered in the writing cursors have to reach the geodatabase while the operation
    // is open. When a flush fails the operation is not stopped, and the caller still has it open
    // to abort.
    if (flushWritingCursors())
        return 1;
    const HRESULT hr = workspaceEdit_->StopEditOperation();
    // This result gets a message of its own, without the result text and the workspace's error
    // text that editResult would add.
    if (hr == fdo::E_NOT_IN_EDIT_OPERATION)
        return logNumberedMessage(logFile_, kORXError, kEditOperationRefused);
    return editResult(*this, hr, kEditOperationNotStopped);
}

uint32_t GeodbWorkspace::abortEditOperation()
{
    if (!workspaceEdit_)
        throw com::ComError(E_POINTER);
    return editResult(*this, workspaceEdit_->AbortEditOperation(), kEditOperationNotAborted);
}

// Returns non-zero once it has logged a failure itself: conflicts, or a lock held through every
// attempt. Otherwise it returns 0 and leaves the outcome in hr, which the caller must check as
// well, because a failed reconcile also comes back as 0.
uint32_t GeodbWorkspace::reconcileForSave(HRESULT& hr)
{
    com::Ptr<IVersion> version(workspaceEdit_);
    com::Ptr<IVersionEdit4> versionEdit(workspaceEdit_);
    // A workspace without these interfaces cannot be reconciled. Handing back the error that led
    // here makes stopEditing leave its loop and log the save as failed instead of trying again.
    if (!version || !versionEdit) {
        hr = fdo::E_VERSION_REDEFINED;
        return 0;
    }
    const std::string product = productWord_.getLossyConversion(wyn::ex::Encoding::System);
    uint32_t wait = kFirstWaitMs;
    for (uint32_t attempt = 0;; ++attempt) {
        SuperString name;
        noteComResult(version->get_VersionName(name.bstrOut()), logFile_);
        logNumberedMessage(logFile_, kORXInform, kReconciling, product);
        VARIANT_BOOL conflicts = VARIANT_FALSE;
        // The version is reconciled against its own name, which brings in what other editors saved
        // to it. The flags ask for the lock, abort on conflicts, and leave the child-wins and
        // column-level options off.
        hr = versionEdit->Reconcile4(name.bstr(), VARIANT_TRUE, VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE,
                                     &conflicts);
        // Only a version in use is worth waiting for; any other result, success or failure, ends
        // the loop at once.
        if (hr != fdo::E_VERSION_IN_USE) {
            if (SUCCEEDED(hr) && conflicts == VARIANT_TRUE)
                return logNumberedMessage(logFile_, kORXError, kReconcileConflicts, product);
            return 0;
        }
        // Checked before the wait, so the last attempt gives up immediately instead of sleeping
        // first.
        if (attempt + 1 >= kMaxReconcileAttempts)
            return logNumberedMessage(logFile_, kORXError, kReconcileGaveUp, product,
                                      std::to_string(kMaxReconcileAttempts));
        logNumberedMessage(logFile_, kORXInform, kReconcileWaiting, product, std::to_string(wait));
        sleeper(wait);
        wait = std::min(wait * 2, kLongestWaitMs);
    }
}

uint32_t GeodbWorkspace::stopEditing(bool save)
{
    if (!workspaceEdit_)
        throw com::ComError(E_POINTER);
    HRESULT hr = S_OK;
    if (!save) {
        hr = workspaceEdit_->StopEditing(VARIANT_FALSE);
    } else {
        for (uint32_t attempt = 0;; ++attempt) {
            // The save is tried first and reconciled only when the version has changed meanwhile.
            // A successful reconcile saves nothing by itself, so the loop returns here to save
            // again.
            hr = workspaceEdit_->StopEditing(VARIANT_TRUE);
            if (hr != fdo::E_VERSION_REDEFINED)
                break;
            // The thirtieth refused save ends the loop, so at most 29 reconciles are made.
            if (attempt + 1 >= kMaxSaveAttempts)
                return logNumberedMessage(logFile_, kORXError, kReconcileGaveUp,
                                          productWord_.getLossyConversion(wyn::ex::Encoding::System),
                                          std::to_string(kMaxSaveAttempts));
            // A non-zero status has already been logged, so it is returned as it is; a failure
            // left in hr is logged below, after the loop.
            if (const uint32_t status = reconcileForSave(hr))
                return status;
            if (FAILED(hr))
                break;
        }
    }
    if (FAILED(hr))
        return editResult(*this, hr, kEditsNotSaved);
    logNumberedMessage(logFile_, kORXInform, save ? kEditsSaved : kEditsDiscarded);
    return 0;
}

uint32_t GeodbWorkspace::transactionFailure(const char* action, uint32_t number, HRESULT hr)
{
    // The message names the failed transaction and the one before it: for number 5 it gets 5 and
    // 4. The subtraction is unsigned, so numbers are expected to start at 1.
    return logNumberedMessage(logFile_, kORXError, kTransactionFailed, action, std::to_string(number),
                              std::to_string(number - 1), "TRANSACTION", hresultText(hr),
                              getComErrorText(workspace_, IWorkspace::iid));
}

uint32_t GeodbWorkspace::startTransaction(uint32_t number)
{
    if (!transactions_)
        throw com::ComError(E_POINTER);
    const HRESULT hr = transactions_->StartTransaction();
    return FAILED(hr) ? transactionFailure("start", number, hr) : 0;
}

uint32_t GeodbWorkspace::commitTransaction(uint32_t number)
{
    if (!transactions_)
        throw com::ComError(E_POINTER);
    // Flushing first puts the buffered rows into the transaction being committed. If it fails, the
    // commit is not attempted and the transaction remains open.
    if (flushWritingCursors())
        return 1;
    const HRESULT hr = transactions_->CommitTransaction();
    return FAILED(hr) ? transactionFailure("commit", number, hr) : 0;
}

uint32_t GeodbWorkspace::rollbackTransaction(uint32_t number)
{
    if (!transactions_)
        throw com::ComError(E_POINTER);
    // Rows still buffered go into the transaction about to be undone.
    (void)flushWritingCursors();
    // The result of the flush is ignored because the rows are to be undone anyway; the abort has
    // to run in either case.
    const HRESULT hr = transactions_->AbortTransaction();
    return FAILED(hr) ? transactionFailure("rollback", number, hr) : 0;
}
