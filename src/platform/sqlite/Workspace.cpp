#include "platform/sqlite/Workspace.h"

#include "platform/sqlite/SqliteError.h"

#include <sqlite3.h>
#include <string>

namespace quarnel::sqlite {

namespace {

// Opens `path` with the SQLite flags; the connection reports failures in
// extended codes from now on. A connection serves one thread, so SQLite need
// not lock it on every call.
sqlite3* openConnection(const std::string& path, int flags) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        RuntimeError failure = engineError(db, rc, path);
        sqlite3_close_v2(db);
        throw failure;
    }
    sqlite3_extended_result_codes(db, 1);
    return db;
}

bool fileExists(const std::string& path) {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    int exists = 0;
    return vfs->xAccess(vfs, path.c_str(), SQLITE_ACCESS_EXISTS, &exists) == SQLITE_OK && exists;
}

void removeFile(const std::string& path) {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    vfs->xDelete(vfs, path.c_str(), 0);
}

} // namespace

Database Workspace::CreateDatabase(const std::string& path, std::string_view locale, int options) {
    dao::checkCreateDatabase(locale, options);
    if (fileExists(path)) throw dao::engineError(dao::err::DatabaseExists, path);
    Database database(openConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), path);
    try {
        // Writes the file's header, so that the file is a database from now on.
        std::string version = "PRAGMA user_version = " + std::to_string(options);
        database.execute(version.c_str());
    } catch (...) {
        database.Close();
        removeFile(path);
        throw;
    }
    return database;
}

Database Workspace::OpenDatabase(const std::string& path, bool exclusive, bool readOnly) {
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    Database database(openConnection(path, flags), path);
    if (exclusive) database.execute("PRAGMA locking_mode = EXCLUSIVE");
    // Reading the schema proves the file a database; in exclusive mode the
    // BEGIN EXCLUSIVE takes the lock that is then kept until Close.
    if (exclusive && !readOnly)
        database.execute("BEGIN EXCLUSIVE; SELECT count(*) FROM sqlite_schema; COMMIT");
    else
        database.execute("SELECT count(*) FROM sqlite_schema");
    return database;
}

} // namespace quarnel::sqlite
