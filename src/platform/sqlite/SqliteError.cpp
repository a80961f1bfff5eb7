#include "platform/sqlite/SqliteError.h"

#include <cerrno>
#include <sqlite3.h>
#include <string>

namespace quarnel::sqlite {

namespace {

bool isPermission(int e) {
    return e == EACCES || e == EPERM || e == EROFS;
}
bool isNoSpace(int e) {
    return e == ENOSPC || e == EDQUOT || e == EFBIG;
}

// The number for a result code; the disk's failures take the runtime's numbers.
int numberFor(int resultCode, int systemErrno, std::string_view path) {
    switch (resultCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return quarnel::err::PermissionDenied;
    case SQLITE_FULL:
        return quarnel::err::DiskFull;
    case SQLITE_IOERR:
        if (isPermission(systemErrno)) return quarnel::err::PermissionDenied;
        if (isNoSpace(systemErrno)) return quarnel::err::DiskFull;
        return quarnel::err::DeviceIO;
    case SQLITE_CANTOPEN:
        if (systemErrno == 0) return quarnel::err::PathFileAccess;
        return errorFromErrno(systemErrno, path).number();
    case SQLITE_NOMEM:
        return dao::err::OutOfMemory;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return dao::err::NotADatabase;
    case SQLITE_CONSTRAINT:
        // The only constraint the engine writes is the zero-length rule.
        return resultCode == SQLITE_CONSTRAINT_CHECK ? dao::err::ZeroLengthText
                                                     : dao::err::EngineFailure;
    default:
        return dao::err::EngineFailure;
    }
}

} // namespace

RuntimeError engineError(int resultCode, int systemErrno, std::string_view sqliteMessage,
                         std::string_view path) {
    int number = numberFor(resultCode, systemErrno, path);
    std::string description(dao::describeEngineError(number));
    description += " (SQLite: ";
    description += sqliteMessage.empty() ? sqlite3_errstr(resultCode) : sqliteMessage;
    description += ')';
    return RuntimeError(number, std::move(description));
}

RuntimeError engineError(sqlite3* connection, int resultCode, std::string_view path) {
    if (connection == nullptr) return engineError(resultCode, 0, {}, path);
    int systemErrno = sqlite3_system_errno(connection);
    // fusefat refuses a write to a full stick as a missing right.
    if ((resultCode & 0xff) == SQLITE_IOERR &&
        refusedForWantOfRoom(systemErrno, sqlite3_db_filename(connection, "main")))
        systemErrno = ENOSPC;
    return engineError(resultCode, systemErrno, sqlite3_errmsg(connection), path);
}

} // namespace quarnel::sqlite
