/*
 * Registers a copy of the default SQLite VFS as the new default, replacing only open and delete.
 * SQLite allocates each file with room for a small header followed by the real VFS's file object.
 * The header's method table forwards every call to that real file, and writes, truncations, syncs
 * and deletions first pass through event(). armKill and disarmKill switch the counting through
 * file-static state that every connection shares.
 */
#include "tests/reliability/KillingVfs.h"

#include <sqlite3.h>

#include <csignal>
#include <cstring>

namespace reliability {

namespace {

// The default VFS taken at install time; while it is non-null, installKillingVfs does nothing
// more.
sqlite3_vfs *g_real = nullptr;
sqlite3_vfs g_vfs;
bool g_armed = false;
int g_count = 0;
int g_killAt = 0;

// One write, sync, truncation or deletion: killed before it when it is the chosen one.
void event()
{
    if (!g_armed)
        return;
    ++g_count;
    if (g_count == g_killAt)
        std::raise(SIGKILL);
}

// A file of ours: our methods, followed by the real file.
struct File
{
    sqlite3_file base;
    // The real file object sits in the bytes just after base, which the enlarged szOsFile
    // reserves.
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

sqlite3_file *real(sqlite3_file *f) { return reinterpret_cast<File *>(f)->real(); }

int xClose(sqlite3_file *f) { return real(f)->pMethods->xClose(real(f)); }
int xRead(sqlite3_file *f, void *b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); }
int xWrite(sqlite3_file *f, const void *b, int n, sqlite3_int64 o)
{
    event();
    return real(f)->pMethods->xWrite(real(f), b, n, o);
}
int xTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    event();
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file *f, int flags)
{
    event();
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file *f, sqlite3_int64 *size) { return real(f)->pMethods->xFileSize(real(f), size); }
int xLock(sqlite3_file *f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int xUnlock(sqlite3_file *f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int xCheckReservedLock(sqlite3_file *f, int *out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file *f, int op, void *arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int xSectorSize(sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file *f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int xShmMap(sqlite3_file *f, int region, int size, int extend, void volatile **p)
{
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, p);
}
int xShmLock(sqlite3_file *f, int offset, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), offset, n, flags); }
void xShmBarrier(sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file *f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }
int xFetch(sqlite3_file *f, sqlite3_int64 o, int n, void **p) { return real(f)->pMethods->xFetch(real(f), o, n, p); }
int xUnfetch(sqlite3_file *f, sqlite3_int64 o, void *p) { return real(f)->pMethods->xUnfetch(real(f), o, p); }

// Version 3 of the table, so the shared-memory and fetch entries are consulted as well; each one
// just forwards.
const sqlite3_io_methods g_methods = {3, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock,
                                      xCheckReservedLock, xFileControl, xSectorSize, xDeviceCharacteristics,
                                      xShmMap, xShmLock, xShmBarrier, xShmUnmap, xFetch, xUnfetch};

int xOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    File *file = reinterpret_cast<File *>(f);
    file->base.pMethods = nullptr;
    const int rc = g_real->xOpen(g_real, name, file->real(), flags, outFlags);
    // A file the real layer did not open has nothing to close.
    if (file->real()->pMethods)
        file->base.pMethods = &g_methods;
    return rc;
}

int xDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    event();
    return g_real->xDelete(g_real, name, syncDir);
}

} // namespace

void installKillingVfs()
{
    if (g_real)
        return;
    g_real = sqlite3_vfs_find(nullptr);
    g_vfs = *g_real;
    g_vfs.zName = "killing";
    // For example, a real szOsFile of 120 plus an 8-byte File makes SQLite allocate 128 bytes per
    // file.
    g_vfs.szOsFile = int(sizeof(File)) + g_real->szOsFile;
    g_vfs.xOpen = xOpen;
    g_vfs.xDelete = xDelete;
    // The 1 makes it the default, so connections that name no VFS go through it.
    sqlite3_vfs_register(&g_vfs, 1);
}

void armKill(int killAt)
{
    // Reset so event numbers start at 1 after each arming; killAt 0 never equals a count of 1 or
    // more, so nothing is killed.
    g_count = 0;
    g_killAt = killAt;
    g_armed = true;
}

int disarmKill()
{
    g_armed = false;
    return g_count;
}

} // namespace reliability
