/*
 * Runs the database-neutral part of a geodatabase store: stepping statements, bulk inserts, and
 * the state of transactions, edit sessions and edit operations. The flags kept here decide which
 * calls are allowed, while the derived store's primitives do the database work. An explicit
 * transaction and an edit session exclude each other, and an edit operation is a savepoint inside
 * a session. Each engine write runs in a WriteScope, which nests in whatever is open. Every way of
 * undoing work ends by loading the catalog again, so that the schema in memory follows the
 * database.
 */
#include "arcobjects/engine/store.h"

#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/fdoerrors.h"

#include <algorithm>
#include <cstdlib>
#include <atomic>

namespace aoengine {

// Statement

Statement& Statement::operator=(Statement&& other) noexcept
{
    // Without this test a self-move would delete the backend and then keep a pointer to it.
    if (this != &other) {
        if (owned_)
            delete backend_;
        backend_ = other.backend_;
        owned_ = other.owned_;
        // The source may keep owned_ as true: its destructor then deletes a null pointer, which
        // does nothing.
        other.backend_ = nullptr;
    }
    return *this;
}

Statement::~Statement()
{
    if (owned_)
        delete backend_;
}

HRESULT Statement::run(std::string_view what)
{
    StepResult result;
    // Rows are stepped over unread, so a statement that returns some still runs to its end.
    while ((result = step()) == StepResult::Row) {
    }
    return result == StepResult::Done ? S_OK : failure(what);
}

// Store

namespace {
// Tests of whole programs shorten the limit through the environment.
constexpr const char* kStepTimeLimitVariable = "AOENGINE_STEP_TIME_LIMIT_MS";

// Works out the starting limit in milliseconds. An unset or empty variable gives the default of
// five minutes.
int64_t initialStepTimeLimit()
{
    const char* given = std::getenv(kStepTimeLimitVariable);
    if (!given || !*given)
        return Store::kDefaultStepTimeLimit.count();
    char* end = nullptr;
    const long long ms = std::strtoll(given, &end, 10);
    // The whole text must be a positive number: "250" gives 250 ms, while "5s", "0" and "-1" fall
    // back to the default. A larger value such as "7200000" is cut to the one-hour cap of 3600000.
    if (*end != '\0' || ms <= 0)
        return Store::kDefaultStepTimeLimit.count();
    return std::min<int64_t>(ms, Store::kMaxStepTimeLimit.count());
}

// Atomic because the limit is shared by all stores of the process and may be set while another
// thread reads it. The environment is looked at only once, when this variable is initialized.
std::atomic<int64_t> stepTimeLimitMs{initialStepTimeLimit()};
constexpr const char* kEditOperation = "edit_operation";
constexpr const char* kEngineWrite = "engine_write";
}  // namespace

void Store::setStepTimeLimit(std::chrono::milliseconds limit) noexcept
{
    // Zero and negative limits become 1 ms, so a step always has some time to work.
    stepTimeLimitMs = std::clamp(limit, std::chrono::milliseconds(1), kMaxStepTimeLimit).count();
}

std::chrono::milliseconds Store::stepTimeLimit() noexcept
{
    return std::chrono::milliseconds(stepTimeLimitMs.load());
}

Store::Store(std::string location, StoreKind kind) : location_(std::move(location)), kind_(kind)
{
    // The derived store is not constructed yet, so the catalog's constructor must not call the
    // store's pure virtual functions, such as prepare().
    catalog_ = std::make_unique<Catalog>(*this);
}

// Defined here rather than in the header because unique_ptr needs the complete Catalog type to
// delete it.
Store::~Store() = default;

// Pairs to one statement (two parameters each): a statement's step costs
// more than the row it adds.
constexpr size_t kPairsPerInsert = 200;

// Inserts in batches through one statement that is prepared again only when the batch size
// changes. No pairs means no statement and S_OK. No transaction is opened here, so a caller that
// wants all rows or none must bracket the call itself.
HRESULT Store::insertPairs(const std::string& into, std::span<const std::pair<int64_t, int64_t>> pairs,
                           std::string_view what)
{
    auto prepareFor = [&](size_t rows, Statement& statement) {
        std::string sql = "INSERT INTO " + into + " VALUES(?, ?)";
        for (size_t i = 1; i < rows; ++i)
            sql += ", (?, ?)";
        return prepare(sql, statement);
    };
    Statement batch;
    size_t rows = std::min(pairs.size(), kPairsPerInsert);
    for (size_t first = 0; first < pairs.size(); first += rows) {
        // True on the first pass and when fewer pairs than a full batch are left. With 450 pairs,
        // a statement for 200 rows is prepared at 0 and used again at 200, then one for 50 rows is
        // prepared at 400.
        if (pairs.size() - first < rows || !batch) {
            rows = std::min(pairs.size() - first, kPairsPerInsert);
            if (HRESULT hr = prepareFor(rows, batch); FAILED(hr))
                return hr;
        }
        batch.rewind();  // every parameter is bound again
        for (size_t i = 0; i < rows; ++i) {
            // Parameters count from 1, two to a row: row 0 takes 1 and 2, row 199 takes 399 and
            // 400.
            batch.bindInt(static_cast<int>(2 * i + 1), pairs[first + i].first);
            batch.bindInt(static_cast<int>(2 * i + 2), pairs[first + i].second);
        }
        if (batch.step() != StepResult::Done)
            return batch.failure(what);
    }
    return S_OK;
}

// The answer for databases that do not count keys: success with no key, not an error.
HRESULT Store::nextCountedKey(const std::string&, const std::string&, std::optional<int64_t>& key)
{
    key.reset();
    return S_OK;
}

// Transactions

HRESULT Store::tablePrivileges(const std::string&, LONG& privileges)
{
    privileges = esriSelectPrivilege | esriUpdatePrivilege | esriInsertPrivilege | esriDeletePrivilege;
    return S_OK;
}

// The flag is set only after beginWrite() succeeded, so a failed start leaves the store outside a
// transaction. The write lock, once taken, is not given back here.
HRESULT Store::startTransaction()
{
    if (editing_)
        return fail(fdo::E_ALREADY_EDITING,
                    "A transaction cannot start while the geodatabase is being edited.");
    if (explicitTransaction_)
        return fail(fdo::E_TRANSACTION_OPEN, "A transaction is already open.");
    if (HRESULT hr = acquireWriteLock(); FAILED(hr))
        return hr;
    if (HRESULT hr = beginWrite("The statement failed"); FAILED(hr))
        return hr;
    explicitTransaction_ = true;
    return S_OK;
}

HRESULT Store::commitTransaction()
{
    if (!explicitTransaction_)
        return S_OK;  // nothing to commit
    // A failed commit leaves the transaction marked open, so the caller can try again or abort it.
    if (HRESULT hr = commitWrite("The transaction cannot be committed"); FAILED(hr))
        return hr;
    explicitTransaction_ = false;
    return S_OK;
}

HRESULT Store::abortTransaction()
{
    if (!explicitTransaction_)
        return S_OK;
    // Listeners must drop their buffered rows before the rollback, or those rows could outlive the
    // work they belong to.
    discardBufferedWork();
    HRESULT hr = reloadAfter(rollbackWrite());
    // Cleared even when the rollback or the reload failed; the error is still returned.
    explicitTransaction_ = false;
    return hr;
}

HRESULT Store::startEditing()
{
    if (editing_)
        return fail(fdo::E_ALREADY_EDITING, "The geodatabase is already being edited.");
    if (explicitTransaction_)
        return fail(fdo::E_TRANSACTION_OPEN, "An edit session cannot start inside a transaction.");
    if (HRESULT hr = acquireWriteLock(); FAILED(hr))
        return hr;
    if (HRESULT hr = beginWrite("The statement failed"); FAILED(hr))
        return hr;
    editing_ = true;
    editsInSession_ = false;
    return S_OK;
}

// Ends the session by one commit or one rollback of everything since startEditing(). An open edit
// operation must be stopped or aborted first.
HRESULT Store::stopEditing(bool save)
{
    if (!editing_)
        return fail(fdo::E_NOT_EDITING, "The geodatabase is not being edited.");
    if (editOperation_)
        return fail(fdo::E_EDIT_OPERATION_OPEN, "An edit operation is still open.");
    HRESULT hr = S_OK;
    if (save) {
        // When saving fails the session stays open with its edits, and the caller may save again
        // or stop without saving.
        if (HRESULT saved = commitWrite("The edits cannot be saved"); FAILED(saved))
            return saved;
    } else {
        discardBufferedWork();
        hr = reloadAfter(rollbackWrite());
    }
    editing_ = false;
    editsInSession_ = false;
    return hr;
}

HRESULT Store::startEditOperation()
{
    if (!editing_)
        return fail(fdo::E_NOT_EDITING, "An edit operation needs an edit session.");
    if (editOperation_)
        return fail(fdo::E_EDIT_OPERATION_OPEN, "An edit operation is already open.");
    // The savepoint lets this operation be undone alone, while earlier operations of the session
    // stay in the open transaction.
    if (HRESULT hr = savepoint(kEditOperation, "The statement failed"); FAILED(hr))
        return hr;
    editOperation_ = true;
    return S_OK;
}

HRESULT Store::stopEditOperation()
{
    if (!editOperation_)
        return fail(fdo::E_NOT_IN_EDIT_OPERATION, "No edit operation is open.");
    // Releasing the savepoint does not commit: the edits become lasting only when
    // stopEditing(true) commits the session.
    if (HRESULT hr = releaseSavepoint(kEditOperation, "The statement failed"); FAILED(hr))
        return hr;
    editOperation_ = false;
    return S_OK;
}

HRESULT Store::abortEditOperation()
{
    if (!editOperation_)
        return fail(fdo::E_NOT_IN_EDIT_OPERATION, "No edit operation is open.");
    discardBufferedWork();
    HRESULT hr = reloadAfter(rollbackToSavepoint(kEditOperation));
    editOperation_ = false;
    return hr;
}

// The schema in memory may hold what was just undone.
HRESULT Store::reloadAfter(HRESULT rolledBack)
{
    // Loads even after a failed rollback. If both fail, the rollback's error is the one returned.
    HRESULT loaded = catalog_->load();
    return FAILED(rolledBack) ? rolledBack : loaded;
}

void Store::discardBufferedWork()
{
    // Goes through a copy, because a listener that adds or removes itself during the call would
    // otherwise invalidate the loop's iterators.
    std::vector<RollbackListener*> listeners = listeners_;
    for (RollbackListener* listener : listeners)
        listener->workDiscarded();
}

void Store::addRollbackListener(RollbackListener* listener)
{
    // The pointer is not owned, so a listener must be removed before it is destroyed.
    listeners_.push_back(listener);
}

void Store::removeRollbackListener(RollbackListener* listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

// WriteScope

HRESULT Store::WriteScope::begin()
{
    if (HRESULT hr = store_.acquireWriteLock(); FAILED(hr))
        return hr;
    // Must be asked before beginWrite(), which would change the answer. An edit session, an
    // explicit transaction or an outer scope makes this one a savepoint.
    outermost_ = !store_.inTransaction();
    const char* what = "The geodatabase cannot be written";
    if (HRESULT hr = outermost_ ? store_.beginWrite(what) : store_.savepoint(kEngineWrite, what); FAILED(hr))
        return hr;
    // Set only on success, so a scope whose begin() failed has nothing to undo in its destructor.
    open_ = true;
    ++store_.scopeDepth_;
    return S_OK;
}

HRESULT Store::saveRecord(const DatasetRecord& record)
{
    // If begin(), save() or commit() fails, the scope goes out of scope still open or never
    // opened, and its destructor undoes what there is.
    WriteScope scope(*this);
    HRESULT hr = scope.begin();
    if (SUCCEEDED(hr))
        hr = catalog().save(record);
    if (SUCCEEDED(hr))
        hr = scope.commit();
    return hr;
}

HRESULT Store::WriteScope::commit()
{
    if (!open_)
        return S_OK;
    const char* what = "The changes cannot be written";
    // On failure the destructor rolls back.
    if (HRESULT hr = outermost_ ? store_.commitWrite(what) : store_.releaseSavepoint(kEngineWrite, what);
        FAILED(hr))
        return hr;
    open_ = false;
    --store_.scopeDepth_;
    // Only a committed scope counts as an edit of the session; one that is rolled back does not
    // set the flag.
    store_.noteWrite();
    return S_OK;
}

// Undoes a scope that was begun but not committed, which makes every early return of the caller a
// rollback.
Store::WriteScope::~WriteScope()
{
    if (!open_)
        return;
    --store_.scopeDepth_;
    // Keep the failing call's error text: the rollback's own is of no use.
    com::Ptr<IErrorInfo> pending;
    // GetErrorInfo() also clears the thread's error object, so it must be put back once the
    // rollback and the reload are done.
    GetErrorInfo(0, &pending);
    (void)(outermost_ ? store_.rollbackWrite() : store_.rollbackToSavepoint(kEngineWrite));
    (void)store_.catalog_->load();
    // With nothing pending this sets null, which removes any error text the rollback left behind.
    SetErrorInfo(0, pending);
}

}  // namespace aoengine
