// The fault layer: an SQLite file layer (VFS) that forwards every call to the default one and, while the
// "disk full" fault is on, refuses to let files grow the way a full device does.
#include "platform/PreferenceStoreFaults.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>

namespace lf {
namespace {

// Puts a second file layer in front of SQLite's default one, so that running out of space can be
// staged at will. Open places the real file's record behind its own and gives SQLite g_methods, so
// later calls on that file arrive at the wrappers here, which pass them on through the real
// record. The full-disk flag is read at each write and each shared-memory mapping, so switching it
// also affects files already open. Install has to succeed before a connection can ask for this
// layer by the name VfsName gives.
constexpr const char* kVfsName = "lumenfall-faults";

std::atomic<bool> g_diskFull{false};
std::atomic<bool> g_installed{false};
sqlite3_vfs* g_real = nullptr;
// SQLite keeps the pointer it is given at registration, and each open file points to g_methods, so
// both need static lifetime.
sqlite3_vfs g_vfs{};
sqlite3_io_methods g_methods{};

// Our file record, with the wrapped layer's own record right behind it.
struct FaultFile {
    // Must stay the first member: SQLite passes a pointer to this base, and Real casts it back to
    // the whole record.
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* f) {
    return reinterpret_cast<FaultFile*>(f)->real;
}
const sqlite3_io_methods* M(sqlite3_file* f) {
    return Real(f)->pMethods;
}

int Close(sqlite3_file* f) {
    return M(f)->xClose(Real(f));
}
int Read(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
    return M(f)->xRead(Real(f), buf, amount, offset);
}
int Write(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
    // With a file of 8192 bytes, 4096 bytes at offset 4096 end exactly at 8192 and go through; the
    // same write at offset 8192 would end at 12288 and gets SQLITE_FULL. A size that cannot be
    // read counts as full too.
    if (g_diskFull.load()) {
        sqlite3_int64 size = 0;
        // A full device still lets a file be rewritten in place; it refuses only new blocks.
        if (M(f)->xFileSize(Real(f), &size) != SQLITE_OK || offset + amount > size) return SQLITE_FULL;
    }
    return M(f)->xWrite(Real(f), buf, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    return M(f)->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
    return M(f)->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return M(f)->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) {
    return M(f)->xLock(Real(f), level);
}
int Unlock(sqlite3_file* f, int level) {
    return M(f)->xUnlock(Real(f), level);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
    return M(f)->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    return M(f)->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
    return M(f)->xSectorSize(Real(f));
}
int DeviceCharacteristics(sqlite3_file* f) {
    return M(f)->xDeviceCharacteristics(Real(f));
}
int ShmMap(sqlite3_file* f, int page, int pageSize, int extend, void volatile** out) {
    // g_methods announces version 3 for every file, so the real file's version is checked here;
    // version 1 has no shared-memory methods to call.
    if (M(f)->iVersion < 2) return SQLITE_IOERR_SHMMAP;
    if (g_diskFull.load() && extend) {
        // A region that exists already is only mapped; a new one would need room the device lacks.
        const int rc = M(f)->xShmMap(Real(f), page, pageSize, 0, out);
        // Asked not to extend, the real layer answers SQLITE_OK with a null pointer when the
        // region does not exist yet. That one case falls through to the error below.
        if (rc != SQLITE_OK || *out) return rc;
        return SQLITE_IOERR_SHMSIZE;
    }
    return M(f)->xShmMap(Real(f), page, pageSize, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return M(f)->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
    M(f)->xShmBarrier(Real(f));
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    return M(f)->xShmUnmap(Real(f), deleteFlag);
}
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    // A null pointer with SQLITE_OK tells SQLite that no mapped page is available, so it reads
    // through xRead instead.
    if (M(f)->iVersion < 3) {
        *out = nullptr;
        return SQLITE_OK;
    }
    return M(f)->xFetch(Real(f), offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
    if (M(f)->iVersion < 3) return SQLITE_OK;
    return M(f)->xUnfetch(Real(f), offset, p);
}

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* ff = reinterpret_cast<FaultFile*>(file);
    // The real record starts right after ours, in the extra bytes that szOsFile reserves in
    // Install.
    ff->real = reinterpret_cast<sqlite3_file*>(ff + 1);
    // Cleared first so that the test after the real open never sees leftover memory if that open
    // fails early.
    ff->real->pMethods = nullptr;
    const int rc = g_real->xOpen(g_real, name, ff->real, flags, outFlags);
    // SQLite closes a file whose methods are set even when the open failed, so ours follow the real ones.
    file->pMethods = ff->real->pMethods ? &g_methods : nullptr;
    return rc;
}
int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    return g_real->xDelete(g_real, name, syncDir);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return g_real->xAccess(g_real, name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return g_real->xFullPathname(g_real, name, n, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) {
    return g_real->xDlOpen(g_real, name);
}
void DlError(sqlite3_vfs*, int n, char* out) {
    g_real->xDlError(g_real, n, out);
}
void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return g_real->xDlSym(g_real, handle, symbol);
}
void DlClose(sqlite3_vfs*, void* handle) {
    g_real->xDlClose(g_real, handle);
}
int Randomness(sqlite3_vfs*, int n, char* out) {
    return g_real->xRandomness(g_real, n, out);
}
int Sleep(sqlite3_vfs*, int microseconds) {
    return g_real->xSleep(g_real, microseconds);
}
int CurrentTime(sqlite3_vfs*, double* out) {
    return g_real->xCurrentTime(g_real, out);
}
int GetLastError(sqlite3_vfs*, int n, char* out) {
    return g_real->xGetLastError ? g_real->xGetLastError(g_real, n, out) : 0;
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return g_real->xCurrentTimeInt64(g_real, out);
}

}  // namespace

void PreferenceStoreFaults::Install() {
    static std::once_flag once;
    // Runs once per process, and concurrent callers wait for it to finish. A failed attempt is not
    // repeated, since returning normally also uses up the flag.
    std::call_once(once, [] {
        g_real = sqlite3_vfs_find(nullptr);
        if (!g_real) return;
        g_methods.iVersion = 3;
        g_methods.xClose = Close;
        g_methods.xRead = Read;
        g_methods.xWrite = Write;
        g_methods.xTruncate = Truncate;
        g_methods.xSync = Sync;
        g_methods.xFileSize = FileSize;
        g_methods.xLock = Lock;
        g_methods.xUnlock = Unlock;
        g_methods.xCheckReservedLock = CheckReservedLock;
        g_methods.xFileControl = FileControl;
        g_methods.xSectorSize = SectorSize;
        g_methods.xDeviceCharacteristics = DeviceCharacteristics;
        g_methods.xShmMap = ShmMap;
        g_methods.xShmLock = ShmLock;
        g_methods.xShmBarrier = ShmBarrier;
        g_methods.xShmUnmap = ShmUnmap;
        g_methods.xFetch = Fetch;
        g_methods.xUnfetch = Unfetch;

        g_vfs.iVersion = 2;
        // SQLite allocates this many bytes per open file: if FaultFile takes 16 and the real
        // record 120, it is 136.
        g_vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + g_real->szOsFile;
        g_vfs.mxPathname = g_real->mxPathname;
        g_vfs.zName = kVfsName;
        g_vfs.xOpen = Open;
        g_vfs.xDelete = Delete;
        g_vfs.xAccess = Access;
        g_vfs.xFullPathname = FullPathname;
        g_vfs.xDlOpen = DlOpen;
        g_vfs.xDlError = DlError;
        g_vfs.xDlSym = DlSym;
        g_vfs.xDlClose = DlClose;
        g_vfs.xRandomness = Randomness;
        g_vfs.xSleep = Sleep;
        g_vfs.xCurrentTime = CurrentTime;
        g_vfs.xGetLastError = GetLastError;
        g_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
        // The 0 keeps the wrapped layer as the default, so only connections that name this one are
        // affected.
        if (sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK) g_installed = true;
    });
}

bool PreferenceStoreFaults::Installed() {
    return g_installed.load();
}

void PreferenceStoreFaults::SetDiskFull(bool full) {
    g_diskFull = full;
}

bool PreferenceStoreFaults::DiskFull() {
    return g_diskFull.load();
}

// Null until registration has succeeded; sqlite3_open_v2 takes a null name as the default layer.
const char* PreferenceStoreFaults::VfsName() {
    return g_installed.load() ? kVfsName : nullptr;
}

}  // namespace lf
