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

// An open file of the platform's layer.  A log holds a frame's header back
// until the write that follows it and starts where the header ends, the
// frame's page; any other call on the file writes the header first, so that
// no read, sync, lock or size of the file sees it without the header.
struct LayerFile {
    sqlite3_file base;
    sqlite3_file* inner;
    bool log;
    int heldBytes;
    sqlite3_int64 heldOffset;
    unsigned char held[kFrameHeaderBytes];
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

int writeHeld(sqlite3_file* file)
{
    LayerFile* f = layer(file);
    if (f->heldBytes == 0)
        return SQLITE_OK;
    const int bytes = f->heldBytes;
    f->heldBytes = 0;
    return f->inner->pMethods->xWrite(f->inner, f->held, bytes, f->heldOffset);
}

int layerClose(sqlite3_file* file)
{
    const int held = writeHeld(file);
    const int rc = inner(file)->pMethods->xClose(inner(file));
    return held != SQLITE_OK ? held : rc;
}

int layerRead(sqlite3_file* file, void* out, int bytes, sqlite3_int64 offset)
{
    if (int rc = writeHeld(file); rc != SQLITE_OK)
        return rc;
    return inner(file)->pMethods->xRead(inner(file), out, bytes, offset);
}

int layerWrite(sqlite3_file* file, const void* data, int bytes, sqlite3_int64 offset)
{
    LayerFile* f = layer(file);
    if (f->heldBytes != 0 && offset == f->heldOffset + f->heldBytes && bytes > 0 && bytes <= kLargestPage) {
        unsigned char frame[kFrameHeaderBytes + kLargestPage];
        const int heldBytes = f->heldBytes;
        std::memcpy(frame, f->held, static_cast<size_t>(heldBytes));
        std::memcpy(frame + heldBytes, data, static_cast<size_t>(bytes));
        f->heldBytes = 0;
        return f->inner->pMethods->xWrite(f->inner, frame, heldBytes + bytes, f->heldOffset);
    }
    if (int rc = writeHeld(file); rc != SQLITE_OK)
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
    if (int rc = writeHeld(file); rc != SQLITE_OK)
        return rc;
    return inner(file)->pMethods->xTruncate(inner(file), size);
}

int layerSync(sqlite3_file* file, int flags)
{
    if (int rc = writeHeld(file); rc != SQLITE_OK)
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
    if (int rc = writeHeld(file); rc != SQLITE_OK)
        return rc;
    return inner(file)->pMethods->xLock(inner(file), level);
}

int layerUnlock(sqlite3_file* file, int level)
{
    if (int rc = writeHeld(file); rc != SQLITE_OK)
        return rc;
    return inner(file)->pMethods->xUnlock(inner(file), level);
}

int layerCheckReservedLock(sqlite3_file* file, int* out)
{
    return inner(file)->pMethods->xCheckReservedLock(inner(file), out);
}

int layerFileControl(sqlite3_file* file, int op, void* arg)
{
    if (int rc = writeHeld(file); rc != SQLITE_OK)
        return rc;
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
    if (int rc = writeHeld(file); rc != SQLITE_OK)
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
    f->heldBytes = 0;
    f->heldOffset = 0;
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
