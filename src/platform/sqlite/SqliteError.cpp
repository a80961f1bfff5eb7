#include "platform/sqlite/SqliteError.h"

#include <cerrno>
#include <sqlite3.h>
#include <string>

namespace quarnel::sqlite {

std::string_view describeEngineError(int number) {
    switch (number) {
    case err::OutOfMemory:
        return "Nicht genügend Speicher";
    case err::TypeMismatch:
        return "Typen unverträglich";
    case err::EngineFailure:
        return "Fehler im Datenbankmodul";
    case err::InvalidArgument:
        return "Ungültiges Argument für das Datenbankmodul";
    case err::UpdateWithoutAddNew:
        return "Update ohne vorheriges AddNew";
    case err::NoCurrentRecord:
        return "Kein aktueller Datensatz";
    case err::NoTransaction:
        return "Keine Transaktion offen";
    case err::TableNotFound:
        return "Die Tabelle wurde nicht gefunden";
    case err::InvalidBookmark:
        return "Ungültiges Lesezeichen";
    case err::DuplicateName:
        return "Der Feldname ist bereits vergeben";
    case err::DatabaseExists:
        return "Die Datenbank existiert bereits";
    case err::NoFields:
        return "Die Tabellendefinition enthält keine Felder";
    case err::ItemNotFound:
        return "Das Feld ist in dieser Auflistung nicht enthalten";
    case err::ZeroLengthText:
        return "Das Feld darf keine Zeichenfolge der Länge Null enthalten";
    case err::NotADatabase:
        return "Die Datei ist keine Datenbank oder ist beschädigt";
    case err::ObjectClosed:
        return "Das Objekt ist bereits geschlossen";
    default:
        return describeError(number);
    }
}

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
        return err::OutOfMemory;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return err::NotADatabase;
    case SQLITE_CONSTRAINT:
        // The only constraint the engine writes is the zero-length rule.
        return resultCode == SQLITE_CONSTRAINT_CHECK ? err::ZeroLengthText : err::EngineFailure;
    default:
        return err::EngineFailure;
    }
}

} // namespace

RuntimeError engineError(int resultCode, int systemErrno, std::string_view sqliteMessage,
                         std::string_view path) {
    int number = numberFor(resultCode, systemErrno, path);
    std::string description(describeEngineError(number));
    description += " (SQLite: ";
    description += sqliteMessage.empty() ? sqlite3_errstr(resultCode) : sqliteMessage;
    description += ')';
    return RuntimeError(number, std::move(description));
}

RuntimeError engineError(sqlite3* connection, int resultCode, std::string_view path) {
    if (connection == nullptr) return engineError(resultCode, 0, {}, path);
    return engineError(resultCode, sqlite3_system_errno(connection), sqlite3_errmsg(connection),
                       path);
}

RuntimeError engineError(int number, std::string_view detail) {
    std::string description(describeEngineError(number));
    if (!detail.empty()) {
        description += ": ";
        description += detail;
    }
    return RuntimeError(number, std::move(description));
}

} // namespace quarnel::sqlite
