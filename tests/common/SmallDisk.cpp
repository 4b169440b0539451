/*
 * Puts an SQLite VFS in front of the platform's default one and makes it the default while a
 * SmallDisk lives. Every file opens through the platform's VFS, and the wrapper keeps a running
 * byte count for the files under the folder. A write that would grow those files past the budget
 * fails with SQLITE_FULL. The count, the folder and the budget are file-wide state behind one
 * mutex, so one SmallDisk at a time is assumed, and connections must be opened after it is
 * constructed and closed before it is destroyed.
 */
#include "SmallDisk.h"

#include <QDir>
#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <string>

// A VFS of SQLite's own kind over the platform's: files open as usual, and the
// sizes of those under the folder are counted against the budget.
namespace {

std::mutex lock;
std::string folder;
qint64 budget = 0;
// The sum of these values is what used() reports and what the budget is compared against.
std::map<std::string, sqlite3_int64> sizes; // files under the folder, by path
sqlite3_vfs *platform = nullptr;
sqlite3_vfs small;

// SQLite allocates szOsFile bytes for each file. This header sits at the start, and the platform's
// own file follows it in the same block.
struct File {
    sqlite3_file base;
    sqlite3_file *real;
    std::string *path; // null for a file outside the folder
};

sqlite3_file *real(sqlite3_file *f)
{
    return reinterpret_cast<File *>(f)->real;
}

// Callers must hold `lock`.
qint64 usedLocked()
{
    qint64 sum = 0;
    for (const auto &s : sizes)
        sum += s.second;
    return sum;
}

int xClose(sqlite3_file *f)
{
    File *p = reinterpret_cast<File *>(f);
    // The platform file may have no methods if its open failed, and then there is nothing to
    // close.
    const int rc = p->real->pMethods ? p->real->pMethods->xClose(p->real) : SQLITE_OK;
    delete p->path;
    p->path = nullptr;
    return rc;
}
int xRead(sqlite3_file *f, void *b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); }
int xWrite(sqlite3_file *f, const void *b, int n, sqlite3_int64 o)
{
    File *p = reinterpret_cast<File *>(f);
    if (p->path) {
        std::lock_guard<std::mutex> g(lock);
        sqlite3_int64 &size = sizes[*p->path];
        const sqlite3_int64 end = o + n;
        // Only growth is charged. A write at or below the recorded size passes straight through.
        // Example: with the size at 8192 and 1000 bytes used elsewhere, a 4096-byte write at
        // offset 8192 ends at 12288 and needs 4096 more bytes; with a budget of 12000 it gets 1000
        // + 4096 > 12000, so SQLITE_FULL.
        if (end > size) {
            if (usedLocked() + (end - size) > budget)
                return SQLITE_FULL;
            const int rc = p->real->pMethods->xWrite(p->real, b, n, o);
            // The count moves only after the platform write succeeds, so a failed write leaves the
            // count unchanged.
            if (rc == SQLITE_OK)
                size = end;
            return rc;
        }
    }
    return p->real->pMethods->xWrite(p->real, b, n, o);
}
int xTruncate(sqlite3_file *f, sqlite3_int64 n)
{
    File *p = reinterpret_cast<File *>(f);
    const int rc = p->real->pMethods->xTruncate(p->real, n);
    if (rc == SQLITE_OK && p->path) {
        std::lock_guard<std::mutex> g(lock);
        sqlite3_int64 &size = sizes[*p->path];
        // Only shrinking lowers the count. A truncate that grows the file does not raise it.
        size = std::min(size, n);
    }
    return rc;
}
int xSync(sqlite3_file *f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
int xFileSize(sqlite3_file *f, sqlite3_int64 *s) { return real(f)->pMethods->xFileSize(real(f), s); }
int xLock(sqlite3_file *f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int xUnlock(sqlite3_file *f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int xCheckReservedLock(sqlite3_file *f, int *r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
int xFileControl(sqlite3_file *f, int op, void *a)
{
    // Growing a file ahead of its writes would slip past the count.
    if (op == SQLITE_FCNTL_SIZE_HINT || op == SQLITE_FCNTL_CHUNK_SIZE)
        return SQLITE_OK;
    return real(f)->pMethods->xFileControl(real(f), op, a);
}
int xSectorSize(sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file *f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int xShmMap(sqlite3_file *f, int i, int s, int e, void volatile **pp) { return real(f)->pMethods->xShmMap(real(f), i, s, e, pp); }
int xShmLock(sqlite3_file *f, int o, int n, int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); }
void xShmBarrier(sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file *f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); }
int xFetch(sqlite3_file *f, sqlite3_int64 o, int n, void **pp) { return real(f)->pMethods->xFetch(real(f), o, n, pp); }
int xUnfetch(sqlite3_file *f, sqlite3_int64 o, void *p) { return real(f)->pMethods->xUnfetch(real(f), o, p); }

const sqlite3_io_methods methods = {3,         xClose,         xRead,     xWrite,      xTruncate,
                                    xSync,     xFileSize,      xLock,     xUnlock,     xCheckReservedLock,
                                    xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock,
                                    xShmBarrier, xShmUnmap,    xFetch,    xUnfetch};

int xOpen(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags)
{
    File *p = reinterpret_cast<File *>(f);
    // Points at the bytes just past the header, where szOsFile left room for the platform's file.
    p->real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(f) + sizeof(File));
    p->path = nullptr;
    // Left null until the platform open succeeds, so a failed open hands SQLite a file with no
    // methods.
    p->base.pMethods = nullptr;
    const int rc = platform->xOpen(platform, name, p->real, flags, outFlags);
    if (rc != SQLITE_OK)
        return rc;
    p->base.pMethods = &methods;
    // Matched by prefix against the canonical folder. Files opened without a name, or outside the
    // folder, are passed through and never counted.
    if (name && std::string(name).rfind(folder, 0) == 0) {
        p->path = new std::string(name);
        sqlite3_int64 size = 0;
        p->real->pMethods->xFileSize(p->real, &size);
        std::lock_guard<std::mutex> g(lock);
        // Starts from the file's size on disk, so a database that already exists counts in full.
        // Reopening a path resets its entry.
        sizes[name] = size;
    }
    return SQLITE_OK;
}

int xDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    const int rc = platform->xDelete(platform, name, syncDir);
    std::lock_guard<std::mutex> g(lock);
    // Drops the path from the count whatever the platform's result, which is returned as is.
    sizes.erase(name);
    return rc;
}

} // namespace

SmallDisk::SmallDisk(const QString &f)
{
    platform = sqlite3_vfs_find(nullptr);
    // Copies every platform entry point, then replaces only the two calls that open and delete
    // files.
    small = *platform;
    small.zName = "vendrolis-small-disk";
    // Makes room for the header in front of the platform's file.
    small.szOsFile = int(sizeof(File)) + platform->szOsFile;
    small.xOpen = xOpen;
    small.xDelete = xDelete;
    {
        std::lock_guard<std::mutex> g(lock);
        folder = QDir(f).canonicalPath().toStdString();
        sizes.clear();
        // Half the largest value, so `used + growth` cannot overflow. Writes stay unlimited until
        // setFree is called.
        budget = std::numeric_limits<qint64>::max() / 2;
    }
    // Registered as the default, so connections that name no VFS use it.
    sqlite3_vfs_register(&small, 1);
}

SmallDisk::~SmallDisk()
{
    sqlite3_vfs_unregister(&small);
    // Makes the platform's VFS the default again.
    sqlite3_vfs_register(platform, 1);
}

qint64 SmallDisk::used() const
{
    std::lock_guard<std::mutex> g(lock);
    return usedLocked();
}

void SmallDisk::setFree(qint64 bytes)
{
    std::lock_guard<std::mutex> g(lock);
    // Fixes the budget from what is used now. Example: 40960 used and setFree(4096) give a budget
    // of 45056.
    budget = usedLocked() + bytes;
}
