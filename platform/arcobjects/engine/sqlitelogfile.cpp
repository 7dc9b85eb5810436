#include "arcobjects/engine/sqlitelogfile.h"

#include <sqlite3.h>

#include <cstring>
#include <new>

namespace aoengine {
namespace {

constexpr const char* kLayerName = "aoengine-unix";
// A log frame's header, as SQLite writes it just before the frame's page.
constexpr int kFrameHeaderBytes = 24;
// SQLite's largest page.
constexpr int kLargestPage = 65536;

// Bytes of a checkpoint's pages held back to go to the database in one
// write: the kernel keeps a file written in large pieces in large pages of
// its cache, which cost far less a byte to make, fill and write back.  The
// most the platform's layer writes in one call (it fails a larger write).
constexpr int kPageBatchBytes = 128 * 1024 - 1;

// An open file of the platform's layer.  A log holds a frame's header back
// until the write that follows it and starts where the header ends, the
// frame's page.  A database holds the pages a checkpoint copies to it back
// while each one continues the last, from the checkpoint's start to its
// end: no other connection reads those pages from the file meanwhile, they
// read them from the log.  Any other call on the file writes what is held
// first, so that no read, sync, lock or size of the file sees it without.
struct LayerFile {
    sqlite3_file base;
    sqlite3_file* inner;
    bool log;
    bool checkpointing;
    // A write held back that failed where its own call could no longer fail:
    // the file then fails every call but its close, so that nothing goes on
    // as if it had been written.
    int failure;
    int heldBytes;
    sqlite3_int64 heldOffset;
    unsigned char held[kFrameHeaderBytes];
    unsigned char* pages;
    int pageBytes;
    sqlite3_int64 pagesOffset;
};

// The layer's part of an open file, rounded up so that the platform's part
// after it is aligned.
constexpr int kLayerFileBytes = static_cast<int>((sizeof(LayerFile) + 7) / 8 * 8);

sqlite3_vfs* innerLayer = nullptr;

LayerFile* layer(sqlite3_file* file)
{
    return reinterpret_cast<LayerFile*>(file);
}

sqlite3_file* inner(sqlite3_file* file)
{
    return layer(file)->inner;
}

int writeHeaderHeld(LayerFile* f)
{
    if (f->heldBytes == 0)
        return SQLITE_OK;
    const int bytes = f->heldBytes;
    f->heldBytes = 0;
    return f->inner->pMethods->xWrite(f->inner, f->held, bytes, f->heldOffset);
}

int writePagesHeld(LayerFile* f)
{
    if (f->pageBytes == 0)
        return SQLITE_OK;
    const int bytes = f->pageBytes;
    f->pageBytes = 0;
    return f->inner->pMethods->xWrite(f->inner, f->pages, bytes, f->pagesOffset);
}

// What is held goes to the file before a call other than a write.
int writeHeld(sqlite3_file* file)
{
    LayerFile* f = layer(file);
    if (f->failure != SQLITE_OK)
        return f->failure;
    int rc = writeHeaderHeld(f);
    if (rc == SQLITE_OK)
        rc = writePagesHeld(f);
    if (rc != SQLITE_OK)
        f->failure = rc;
    return rc;
}

// A checkpoint asks the database's size and gives it hints while it
// copies; any other call ends its copying, should SQLite not have said so.
int endCopying(sqlite3_file* file)
{
    layer(file)->checkpointing = false;
    return writeHeld(file);
}

int layerClose(sqlite3_file* file)
{
    LayerFile* f = layer(file);
    const int held = endCopying(file);
    sqlite3_free(f->pages);
    f->pages = nullptr;
    const int rc = inner(file)->pMethods->xClose(inner(file));
    return held != SQLITE_OK ? held : rc;
}

int layerRead(sqlite3_file* file, void* out, int bytes, sqlite3_int64 offset)
{
    if (int rc = endCopying(file); rc != SQLITE_OK)
        return rc;
    return inner(file)->pMethods->xRead(inner(file), out, bytes, offset);
}

// A page of a checkpoint joins the pages held when it continues them;
// pages that cannot be held are written as they come.
int holdPage(LayerFile* f, const void* data, int bytes, sqlite3_int64 offset)
{
    if (f->pageBytes != 0 &&
        (offset != f->pagesOffset + f->pageBytes || bytes > kPageBatchBytes - f->pageBytes))
        if (int rc = writePagesHeld(f); rc != SQLITE_OK)
            return rc;
    if (f->pages == nullptr && bytes <= kPageBatchBytes)
        f->pages = static_cast<unsigned char*>(sqlite3_malloc(kPageBatchBytes));
    if (f->pages == nullptr || bytes > kPageBatchBytes)
        return f->inner->pMethods->xWrite(f->inner, data, bytes, offset);
    if (f->pageBytes == 0)
        f->pagesOffset = offset;
    std::memcpy(f->pages + f->pageBytes, data, static_cast<size_t>(bytes));
    f->pageBytes += bytes;
    return SQLITE_OK;
}

// A write that fails here fails its own call: what was held with it belongs
// to the same commit or checkpoint, which fails with it.
int layerWrite(sqlite3_file* file, const void* data, int bytes, sqlite3_int64 offset)
{
    LayerFile* f = layer(file);
    if (f->failure != SQLITE_OK)
        return f->failure;
    if (f->checkpointing)
        return holdPage(f, data, bytes, offset);
    if (int rc = writePagesHeld(f); rc != SQLITE_OK)
        return rc;
    if (f->heldBytes != 0 && offset == f->heldOffset + f->heldBytes && bytes > 0 && bytes <= kLargestPage) {
        unsigned char frame[kFrameHeaderBytes + kLargestPage];
        const int heldBytes = f->heldBytes;
        std::memcpy(frame, f->held, static_cast<size_t>(heldBytes));
        std::memcpy(frame + heldBytes, data, static_cast<size_t>(bytes));
        f->heldBytes = 0;
        return f->inner->pMethods->xWrite(f->inner, frame, heldBytes + bytes, f->heldOffset);
    }
    if (int rc = writeHeaderHeld(f); rc != SQLITE_OK)
        return rc;
    if (f->log && bytes == kFrameHeaderBytes && offset > 0) {
        std::memcpy(f->held, data, kFrameHeaderBytes);
        f->heldBytes = kFrameHeaderBytes;
        f->heldOffset = offset;
        return SQLITE_OK;
    }
    return f->inner->pMethods->xWrite(f->inner, data, bytes, offset);
}

int layerTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    if (int rc = endCopying(file); rc != SQLITE_OK)
        return rc;
    return inner(file)->pMethods->xTruncate(inner(file), size);
}

int layerSync(sqlite3_file* file, int flags)
{
    if (int rc = endCopying(file); rc != SQLITE_OK)
        return rc;
    return inner(file)->pMethods->xSync(inner(file), flags);
}

int layerFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    if (int rc = writeHeld(file); rc != SQLITE_OK)
        return rc;
    return inner(file)->pMethods->xFileSize(inner(file), size);
}

int layerLock(sqlite3_file* file, int level)
{
    if (int rc = endCopying(file); rc != SQLITE_OK)
        return rc;
    return inner(file)->pMethods->xLock(inner(file), level);
}

int layerUnlock(sqlite3_file* file, int level)
{
    if (int rc = endCopying(file); rc != SQLITE_OK)
        return rc;
    return inner(file)->pMethods->xUnlock(inner(file), level);
}

int layerCheckReservedLock(sqlite3_file* file, int* out)
{
    return inner(file)->pMethods->xCheckReservedLock(inner(file), out);
}

// A checkpoint tells the database when it starts and ends copying pages
// (whatever the answer, which SQLite does not look at); other controls
// come in between.
int layerFileControl(sqlite3_file* file, int op, void* arg)
{
    LayerFile* f = layer(file);
    const bool copying =
        op == SQLITE_FCNTL_CKPT_START ? !f->log : f->checkpointing && op != SQLITE_FCNTL_CKPT_DONE;
    if (int rc = writeHeld(file); rc != SQLITE_OK)
        return rc;
    f->checkpointing = copying;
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

int layerShmLock(sqlite3_file* file, int offset, int n, int flags)
{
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
    if (int rc = endCopying(file); rc != SQLITE_OK)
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

int layerOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    LayerFile* f = layer(file);
    f->base.pMethods = nullptr;
    f->inner = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kLayerFileBytes);
    f->log = (flags & SQLITE_OPEN_WAL) != 0;
    f->checkpointing = false;
    f->failure = SQLITE_OK;
    f->heldBytes = 0;
    f->heldOffset = 0;
    f->pages = nullptr;
    f->pageBytes = 0;
    f->pagesOffset = 0;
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
