#include "FailingDisk.h"

#include <cerrno>
#include <cstring>
#include <sqlite3.h>

namespace quarnel::test {

namespace {

// One disk at a time: SQLite's layers are process-wide.
struct State {
    sqlite3_vfs* real = nullptr;
    sqlite3_vfs vfs{};
    sqlite3_io_methods methods{};
    std::int64_t writeBudget = -1; // bytes before writes fail; -1: never
    int writeResult = SQLITE_OK;
    int opensToFail = 0;
    int failErrno = 0;
    int lastErrno = 0;
    int failures = 0;
};
State state;

struct File {
    sqlite3_file base;
    sqlite3_file* real; // follows this struct in the same allocation
};

sqlite3_file* realOf(sqlite3_file* f) {
    return reinterpret_cast<File*>(f)->real;
}

int fail(int resultCode, int errnoValue) {
    state.lastErrno = errnoValue;
    ++state.failures;
    return resultCode;
}

int fileClose(sqlite3_file* f) {
    sqlite3_file* real = realOf(f);
    int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    f->pMethods = nullptr;
    return rc;
}
int fileRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 offset) {
    return realOf(f)->pMethods->xRead(realOf(f), buf, n, offset);
}
int fileWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 offset) {
    if (state.writeBudget >= 0) {
        if (state.writeBudget < n) return fail(state.writeResult, state.failErrno);
        state.writeBudget -= n;
    }
    return realOf(f)->pMethods->xWrite(realOf(f), buf, n, offset);
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int fileSync(sqlite3_file* f, int flags) {
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size) {
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int fileLock(sqlite3_file* f, int lock) {
    return realOf(f)->pMethods->xLock(realOf(f), lock);
}
int fileUnlock(sqlite3_file* f, int lock) {
    return realOf(f)->pMethods->xUnlock(realOf(f), lock);
}
int fileCheckLock(sqlite3_file* f, int* out) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int fileControl(sqlite3_file* f, int op, void* arg) {
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int fileSectorSize(sqlite3_file* f) {
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int fileDevice(sqlite3_file* f) {
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    file->base.pMethods = nullptr;
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    if (state.opensToFail > 0) {
        --state.opensToFail;
        return fail(SQLITE_CANTOPEN, state.failErrno);
    }
    int rc = state.real->xOpen(state.real, name, file->real, flags, outFlags);
    if (rc == SQLITE_OK) file->base.pMethods = &state.methods;
    return rc;
}
int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) {
    return state.real->xDelete(state.real, name, syncDir);
}
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return state.real->xAccess(state.real, name, flags, out);
}
int vfsFullPath(sqlite3_vfs*, const char* name, int n, char* out) {
    return state.real->xFullPathname(state.real, name, n, out);
}
int vfsGetLastError(sqlite3_vfs*, int, char*) {
    return state.lastErrno ? state.lastErrno : errno;
}

} // namespace

FailingDisk::FailingDisk() {
    state = State{};
    state.real = sqlite3_vfs_find(nullptr);
    // Start from the real layer so that its other entries (randomness, time,
    // dynamic loading) stay; replace what touches files.
    state.vfs = *state.real;
    state.vfs.iVersion = 1;
    state.vfs.szOsFile = static_cast<int>(sizeof(File)) + state.real->szOsFile;
    state.vfs.zName = "quarnel-failing-disk";
    state.vfs.pNext = nullptr;
    state.vfs.xOpen = vfsOpen;
    state.vfs.xDelete = vfsDelete;
    state.vfs.xAccess = vfsAccess;
    state.vfs.xFullPathname = vfsFullPath;
    state.vfs.xGetLastError = vfsGetLastError;

    state.methods.iVersion = 1; // no shared memory, no memory mapping
    state.methods.xClose = fileClose;
    state.methods.xRead = fileRead;
    state.methods.xWrite = fileWrite;
    state.methods.xTruncate = fileTruncate;
    state.methods.xSync = fileSync;
    state.methods.xFileSize = fileSize;
    state.methods.xLock = fileLock;
    state.methods.xUnlock = fileUnlock;
    state.methods.xCheckReservedLock = fileCheckLock;
    state.methods.xFileControl = fileControl;
    state.methods.xSectorSize = fileSectorSize;
    state.methods.xDeviceCharacteristics = fileDevice;
    sqlite3_vfs_register(&state.vfs, 1);
}

FailingDisk::~FailingDisk() {
    sqlite3_vfs_unregister(&state.vfs);
    sqlite3_vfs_register(state.real, 1);
}

void FailingDisk::failWritesAfter(std::int64_t bytes, int resultCode, int errnoValue) {
    state.writeBudget = bytes;
    state.writeResult = resultCode;
    state.failErrno = errnoValue;
}

void FailingDisk::failOpens(int count, int errnoValue) {
    state.opensToFail = count;
    state.failErrno = errnoValue;
}

void FailingDisk::heal() {
    state.writeBudget = -1;
    state.opensToFail = 0;
    state.lastErrno = 0;
}

int FailingDisk::failures() const {
    return state.failures;
}

} // namespace quarnel::test
