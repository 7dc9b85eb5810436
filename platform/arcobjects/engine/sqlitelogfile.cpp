#include "arcobjects/engine/sqlitelogfile.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace aoengine {
namespace {

constexpr const char* kLayerName = "aoengine-unix";
// A log frame's header, as SQLite writes it just before the frame's page.
constexpr int kFrameHeaderBytes = 24;
// Where a frame's header says the database's size after a commit (none in
// the frames before a transaction's last).
constexpr int kCommitSizeAt = 4;
// SQLite's largest page.
constexpr int kLargestPage = 65536;

// Bytes held back to go to a file in one write, or read from a log in one:
// the kernel keeps a file written in large pieces in large pages of its
// cache, which cost far less a byte to make, fill and write back, and each
// call has its own cost.  The most the platform's layer moves in one call
// (it fails a larger write).
constexpr int kBatchBytes = 128 * 1024 - 1;
static_assert(kBatchBytes >= kFrameHeaderBytes + kLargestPage);

// An open file of the platform's layer.
//
// A log holds the frames of a transaction back while each continues the
// last, and writes them at its commit frame, when the batch is full, and
// before any other call on the log; it writes them too when its database
// unlocks anything of the log's shared index, which is where a transaction
// ends without a commit (before another connection may write the log).  A
// log whose database is not known writes each frame whole, its header with
// its page.
//
// A database holds the pages a checkpoint copies to it back while each
// continues the last, from the checkpoint's start to its end: no other
// connection reads those pages from the file meanwhile, they read them from
// the log.  Its log meanwhile reads frames ahead, as the checkpoint takes
// them in order: they cannot change while it copies them.
//
// A temporary file (a statement's journal, a sort) holds what is appended
// to it: only this connection reads it, and nothing in it outlives a crash.
//
// Any other call on a file writes what it holds first, so that no read,
// sync, lock or size of the file sees it without.
struct LayerFile {
    sqlite3_file base;
    sqlite3_file* inner;
    bool log;
    bool temporary;
    bool copying;
    // A write held back that failed where its own call could no longer fail:
    // the file then fails every call but its close, so that nothing goes on
    // as if it had been written.
    int failure;
    // The other file of the same connection (a database's log, a log's
    // database), while both are open.
    LayerFile* partner;
    // A database's log's name, as SQLite names it when it opens the log,
    // and the next open database.
    const char* logName;
    LayerFile* nextDatabase;
    unsigned char* held;
    int heldBytes;
    sqlite3_int64 heldOffset;
    // Where the header of a log frame whose page has not come yet starts in
    // what is held; -1 for none.
    int headerAt;
    // The page size of the log's last frame.
    int framePage;
    bool readingAhead;
    sqlite3_int64 aheadLimit;
    unsigned char* ahead;
    int aheadBytes;
    sqlite3_int64 aheadOffset;
};

// The layer's part of an open file, rounded up so that the platform's part
// after it is aligned.
constexpr int kLayerFileBytes = static_cast<int>((sizeof(LayerFile) + 7) / 8 * 8);

sqlite3_vfs* innerLayer = nullptr;

// The open databases whose log may open, by the log's name as SQLite gives
// it (the same text in the same place for both files of a connection), in
// a list under one of the mutexes SQLite keeps for file layers.
LayerFile* openDatabases = nullptr;

class DatabasesLock {
public:
    DatabasesLock() : mutex_(sqlite3_mutex_alloc(SQLITE_MUTEX_STATIC_VFS1)) { sqlite3_mutex_enter(mutex_); }
    ~DatabasesLock() { sqlite3_mutex_leave(mutex_); }
    DatabasesLock(const DatabasesLock&) = delete;
    DatabasesLock& operator=(const DatabasesLock&) = delete;

private:
    sqlite3_mutex* mutex_;
};

LayerFile* layer(sqlite3_file* file)
{
    return reinterpret_cast<LayerFile*>(file);
}

sqlite3_file* inner(sqlite3_file* file)
{
    return layer(file)->inner;
}

int writeThrough(LayerFile* f, const void* data, int bytes, sqlite3_int64 offset)
{
    return f->inner->pMethods->xWrite(f->inner, data, bytes, offset);
}

int writeHeldBytes(LayerFile* f)
{
    f->headerAt = -1;
    if (f->heldBytes == 0)
        return SQLITE_OK;
    const int bytes = f->heldBytes;
    f->heldBytes = 0;
    return writeThrough(f, f->held, bytes, f->heldOffset);
}

// What is held goes to the file before a call other than a write.
int writeHeld(LayerFile* f)
{
    if (f->failure != SQLITE_OK)
        return f->failure;
    if (int rc = writeHeldBytes(f); rc != SQLITE_OK) {
        f->failure = rc;
        return rc;
    }
    return SQLITE_OK;
}

void stopReadingAhead(LayerFile* log)
{
    log->readingAhead = false;
    log->aheadBytes = 0;
}

// A checkpoint asks the database's size and gives it hints while it
// copies; any other call ends its copying, should SQLite not have said so.
int endCopying(LayerFile* f)
{
    if (f->copying && f->partner)
        stopReadingAhead(f->partner);
    f->copying = false;
    return writeHeld(f);
}

bool ensureBuffer(unsigned char*& buffer)
{
    if (buffer == nullptr)
        buffer = static_cast<unsigned char*>(sqlite3_malloc(kBatchBytes));
    return buffer != nullptr;
}

void hold(LayerFile* f, const void* data, int bytes, sqlite3_int64 offset)
{
    if (f->heldBytes == 0)
        f->heldOffset = offset;
    std::memcpy(f->held + f->heldBytes, data, static_cast<size_t>(bytes));
    f->heldBytes += bytes;
}

bool continuesHeld(const LayerFile* f, sqlite3_int64 offset)
{
    return f->heldBytes != 0 && offset == f->heldOffset + f->heldBytes;
}

// A page of a checkpoint joins the pages held when it continues them;
// pages that cannot be held are written as they come.
int holdPage(LayerFile* f, const void* data, int bytes, sqlite3_int64 offset)
{
    if (f->heldBytes != 0 && (!continuesHeld(f, offset) || bytes > kBatchBytes - f->heldBytes))
        if (int rc = writeHeldBytes(f); rc != SQLITE_OK)
            return rc;
    if (bytes > kBatchBytes || !ensureBuffer(f->held))
        return writeThrough(f, data, bytes, offset);
    hold(f, data, bytes, offset);
    return SQLITE_OK;
}

// A frame's header waits for its page, after the frames held before it
// when it continues them and leaves room for a page like the last one.
int holdHeader(LayerFile* f, const void* data, sqlite3_int64 offset)
{
    if (f->heldBytes != 0 &&
        (!continuesHeld(f, offset) || kFrameHeaderBytes + f->framePage > kBatchBytes - f->heldBytes))
        if (int rc = writeHeldBytes(f); rc != SQLITE_OK)
            return rc;
    if (!ensureBuffer(f->held))
        return writeThrough(f, data, kFrameHeaderBytes, offset);
    f->headerAt = f->heldBytes;
    hold(f, data, kFrameHeaderBytes, offset);
    return SQLITE_OK;
}

// A frame's page completes the frame: the frames held before it go first
// should it not fit, and all of them once it ends a transaction.
int holdFramePage(LayerFile* f, const void* data, int bytes)
{
    if (bytes > kBatchBytes - f->heldBytes) {
        const int before = f->headerAt;
        if (int rc = writeThrough(f, f->held, before, f->heldOffset); rc != SQLITE_OK) {
            f->heldBytes = 0;
            f->headerAt = -1;
            return rc;
        }
        std::memmove(f->held, f->held + before, kFrameHeaderBytes);
        f->heldOffset += before;
        f->heldBytes = kFrameHeaderBytes;
        f->headerAt = 0;
    }
    const unsigned char* header = f->held + f->headerAt;
    const bool commit = (header[kCommitSizeAt] | header[kCommitSizeAt + 1] | header[kCommitSizeAt + 2] |
                         header[kCommitSizeAt + 3]) != 0;
    hold(f, data, bytes, f->heldOffset + f->heldBytes);
    f->headerAt = -1;
    f->framePage = bytes;
    if (commit || f->partner == nullptr)
        return writeHeldBytes(f);
    return SQLITE_OK;
}

int writeLog(LayerFile* f, const void* data, int bytes, sqlite3_int64 offset)
{
    if (f->headerAt >= 0 && continuesHeld(f, offset) && bytes > 0 && bytes <= kLargestPage)
        return holdFramePage(f, data, bytes);
    if (bytes == kFrameHeaderBytes && offset > 0)
        return holdHeader(f, data, offset);
    if (int rc = writeHeldBytes(f); rc != SQLITE_OK)
        return rc;
    return writeThrough(f, data, bytes, offset);
}

// A write that fails here fails its own call: what was held with it belongs
// to the same transaction or checkpoint, which fails with it.
int layerWrite(sqlite3_file* file, const void* data, int bytes, sqlite3_int64 offset)
{
    LayerFile* f = layer(file);
    if (f->failure != SQLITE_OK)
        return f->failure;
    if (f->log) {
        f->aheadBytes = 0;
        return writeLog(f, data, bytes, offset);
    }
    if (f->copying || f->temporary)
        return holdPage(f, data, bytes, offset);
    if (int rc = writeHeldBytes(f); rc != SQLITE_OK)
        return rc;
    return writeThrough(f, data, bytes, offset);
}

// Frames the checkpoint copies come from a piece of the log read once, as
// far as the log reached when the checkpoint started.
int readAhead(LayerFile* f, void* out, int bytes, sqlite3_int64 offset)
{
    const sqlite3_int64 end = offset + bytes;
    if (f->aheadBytes == 0 || offset < f->aheadOffset || end > f->aheadOffset + f->aheadBytes) {
        f->aheadBytes = 0;
        if (end > f->aheadLimit || bytes > kBatchBytes || !ensureBuffer(f->ahead))
            return f->inner->pMethods->xRead(f->inner, out, bytes, offset);
        const int piece = static_cast<int>(std::min<sqlite3_int64>(kBatchBytes, f->aheadLimit - offset));
        if (f->inner->pMethods->xRead(f->inner, f->ahead, piece, offset) != SQLITE_OK)
            return f->inner->pMethods->xRead(f->inner, out, bytes, offset);
        f->aheadOffset = offset;
        f->aheadBytes = piece;
    }
    std::memcpy(out, f->ahead + (offset - f->aheadOffset), static_cast<size_t>(bytes));
    return SQLITE_OK;
}

int layerRead(sqlite3_file* file, void* out, int bytes, sqlite3_int64 offset)
{
    LayerFile* f = layer(file);
    if (!f->log)
        if (int rc = endCopying(f); rc != SQLITE_OK)
            return rc;
    if (int rc = writeHeld(f); rc != SQLITE_OK)
        return rc;
    if (f->readingAhead)
        return readAhead(f, out, bytes, offset);
    return f->inner->pMethods->xRead(f->inner, out, bytes, offset);
}

void unlink(LayerFile* f)
{
    DatabasesLock lock;
    if (f->partner)
        f->partner->partner = nullptr;
    f->partner = nullptr;
    for (LayerFile** at = &openDatabases; *at; at = &(*at)->nextDatabase)
        if (*at == f) {
            *at = f->nextDatabase;
            break;
        }
}

int layerClose(sqlite3_file* file)
{
    LayerFile* f = layer(file);
    const int held = endCopying(f);
    unlink(f);
    sqlite3_free(f->held);
    f->held = nullptr;
    sqlite3_free(f->ahead);
    f->ahead = nullptr;
    const int rc = inner(file)->pMethods->xClose(inner(file));
    return held != SQLITE_OK ? held : rc;
}

int layerTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    layer(file)->aheadBytes = 0;
    if (int rc = endCopying(layer(file)); rc != SQLITE_OK)
        return rc;
    return inner(file)->pMethods->xTruncate(inner(file), size);
}

int layerSync(sqlite3_file* file, int flags)
{
    if (int rc = endCopying(layer(file)); rc != SQLITE_OK)
        return rc;
    return inner(file)->pMethods->xSync(inner(file), flags);
}

int layerFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    if (int rc = writeHeld(layer(file)); rc != SQLITE_OK)
        return rc;
    return inner(file)->pMethods->xFileSize(inner(file), size);
}

int layerLock(sqlite3_file* file, int level)
{
    if (int rc = endCopying(layer(file)); rc != SQLITE_OK)
        return rc;
    return inner(file)->pMethods->xLock(inner(file), level);
}

int layerUnlock(sqlite3_file* file, int level)
{
    if (int rc = endCopying(layer(file)); rc != SQLITE_OK)
        return rc;
    return inner(file)->pMethods->xUnlock(inner(file), level);
}

int layerCheckReservedLock(sqlite3_file* file, int* out)
{
    return inner(file)->pMethods->xCheckReservedLock(inner(file), out);
}

// The log reads ahead from the checkpoint's start, as far as it reaches
// then (frames written later are not the checkpoint's).
void startReadingAhead(LayerFile* log)
{
    sqlite3_int64 size = 0;
    log->aheadBytes = 0;
    log->readingAhead =
        writeHeld(log) == SQLITE_OK && log->inner->pMethods->xFileSize(log->inner, &size) == SQLITE_OK;
    log->aheadLimit = size;
}

// A checkpoint tells the database when it starts and ends copying pages
// (whatever the answer, which SQLite does not look at); other controls
// come in between.
int layerFileControl(sqlite3_file* file, int op, void* arg)
{
    LayerFile* f = layer(file);
    if (op == SQLITE_FCNTL_CKPT_DONE)
        if (int rc = endCopying(f); rc != SQLITE_OK)
            return rc;
    if (int rc = writeHeld(f); rc != SQLITE_OK)
        return rc;
    if (op == SQLITE_FCNTL_CKPT_START && !f->log) {
        f->copying = true;
        if (f->partner)
            startReadingAhead(f->partner);
    }
    return inner(file)->pMethods->xFileControl(inner(file), op, arg);
}

int layerSectorSize(sqlite3_file* file)
{
    return inner(file)->pMethods->xSectorSize(inner(file));
}

int layerDeviceCharacteristics(sqlite3_file* file)
{
    return inner(file)->pMethods->xDeviceCharacteristics(inner(file));
}

int layerShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out)
{
    return inner(file)->pMethods->xShmMap(inner(file), region, size, extend, out);
}

// Before another connection may write the log, it holds nothing of this
// one's (a failure to write it fails the log's next call).
int layerShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    LayerFile* f = layer(file);
    if ((flags & SQLITE_SHM_UNLOCK) != 0 && f->partner)
        (void)writeHeld(f->partner);  // the lock goes all the same
    return inner(file)->pMethods->xShmLock(inner(file), offset, n, flags);
}

void layerShmBarrier(sqlite3_file* file)
{
    inner(file)->pMethods->xShmBarrier(inner(file));
}

int layerShmUnmap(sqlite3_file* file, int deleteFlag)
{
    return inner(file)->pMethods->xShmUnmap(inner(file), deleteFlag);
}

int layerFetch(sqlite3_file* file, sqlite3_int64 offset, int bytes, void** out)
{
    if (int rc = endCopying(layer(file)); rc != SQLITE_OK)
        return rc;
    return inner(file)->pMethods->xFetch(inner(file), offset, bytes, out);
}

int layerUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page)
{
    return inner(file)->pMethods->xUnfetch(inner(file), offset, page);
}

const sqlite3_io_methods kLayerMethods = {
    3,
    layerClose,
    layerRead,
    layerWrite,
    layerTruncate,
    layerSync,
    layerFileSize,
    layerLock,
    layerUnlock,
    layerCheckReservedLock,
    layerFileControl,
    layerSectorSize,
    layerDeviceCharacteristics,
    layerShmMap,
    layerShmLock,
    layerShmBarrier,
    layerShmUnmap,
    layerFetch,
    layerUnfetch,
};

// A database is known by its log's name; a log meets its database by it.
void link(LayerFile* f, sqlite3_filename name, int flags)
{
    if (name == nullptr)
        return;
    DatabasesLock lock;
    if ((flags & SQLITE_OPEN_MAIN_DB) != 0) {
        f->logName = sqlite3_filename_wal(name);
        if (f->logName != nullptr) {
            f->nextDatabase = openDatabases;
            openDatabases = f;
        }
    } else if (f->log) {
        for (LayerFile* database = openDatabases; database; database = database->nextDatabase)
            if (database->logName == name && database->partner == nullptr) {
                database->partner = f;
                f->partner = database;
                break;
            }
    }
}

void clear(LayerFile* f, sqlite3_file* file, int flags)
{
    f->base.pMethods = nullptr;
    f->inner = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kLayerFileBytes);
    f->log = (flags & SQLITE_OPEN_WAL) != 0;
    f->temporary = (flags & (SQLITE_OPEN_SUBJOURNAL | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TEMP_DB |
                             SQLITE_OPEN_TRANSIENT_DB)) != 0;
    f->copying = false;
    f->failure = SQLITE_OK;
    f->partner = nullptr;
    f->logName = nullptr;
    f->nextDatabase = nullptr;
    f->held = nullptr;
    f->heldBytes = 0;
    f->heldOffset = 0;
    f->headerAt = -1;
    f->framePage = kLargestPage;
    f->readingAhead = false;
    f->aheadLimit = 0;
    f->ahead = nullptr;
    f->aheadBytes = 0;
    f->aheadOffset = 0;
}

int layerOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    LayerFile* f = layer(file);
    clear(f, file, flags);
    const int rc = innerLayer->xOpen(innerLayer, name, f->inner, flags, outFlags);
    // The platform's layer fails an open with or without methods to close
    // the file by; the methods here then stand for its own, which share
    // memory and map pages (their third version).
    if (f->inner->pMethods == nullptr)
        return rc;
    if (f->inner->pMethods->iVersion < 3) {
        (void)f->inner->pMethods->xClose(f->inner);  // the open fails all the same
        return SQLITE_CANTOPEN;
    }
    f->base.pMethods = &kLayerMethods;
    if (rc == SQLITE_OK)
        link(f, name, flags);
    return rc;
}

sqlite3_vfs* makeLayer()
{
    innerLayer = sqlite3_vfs_find(nullptr);
    if (innerLayer == nullptr || innerLayer->iVersion < 1)
        return nullptr;
    static sqlite3_vfs layerVfs;
    layerVfs = *innerLayer;
    layerVfs.szOsFile = kLayerFileBytes + innerLayer->szOsFile;
    layerVfs.zName = kLayerName;
    layerVfs.pNext = nullptr;
    layerVfs.xOpen = layerOpen;
    if (sqlite3_vfs_register(&layerVfs, 0) != SQLITE_OK)
        return nullptr;
    return &layerVfs;
}

}  // namespace

const char* logFileLayerName()
{
    static const sqlite3_vfs* registered = makeLayer();
    return registered ? kLayerName : nullptr;
}

}  // namespace aoengine
