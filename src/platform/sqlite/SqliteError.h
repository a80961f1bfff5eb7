#pragma once

#include "platform/dao/DaoError.h"

#include <string_view>

struct sqlite3;

namespace quarnel::sqlite {

// The run-time errors of SQLite's result codes, with the numbers of the one
// table (dao/DaoError.h). A failure of the disk below the engine takes the
// runtime's numbers, so that the export run decides on it as on any file error:
//   70 (Zugriff verweigert)  the file is locked by another program (SQLITE_BUSY,
//                            SQLITE_LOCKED), read-only (SQLITE_READONLY,
//                            SQLITE_PERM) or cannot be opened for lack of rights
//                            (SQLITE_CANTOPEN or SQLITE_IOERR with EACCES, EPERM
//                            or EROFS);
//   61 (Datenträger voll)    SQLITE_FULL, or SQLITE_IOERR with ENOSPC, EDQUOT,
//                            EFBIG, or on a connection with EACCES or EPERM
//                            where the device has no free block
//                            (refusedForWantOfRoom);
//   57 (Geräte-E/A-Fehler)   any other SQLITE_IOERR;
//   53, 76, 75               SQLITE_CANTOPEN for a missing file, a missing folder
//                            or any other reason (errorFromErrno);
//   7 (Nicht genügend Speicher) SQLITE_NOMEM;
//   3343                     SQLITE_NOTADB, SQLITE_CORRUPT;
//   3315                     the CHECK of the zero-length rule;
//   3000                     any other failure of SQLite.
// Every description is German and ends with SQLite's own message in brackets,
// e.g. "Datenträger voll (SQLite: database or disk is full)".

// The run-time error for an SQLite result code (primary or extended), the
// operating system's errno that SQLite saw (0 when none) and SQLite's message.
// `path` is the database file, for telling a missing file from a missing folder.
RuntimeError engineError(int resultCode, int systemErrno, std::string_view sqliteMessage,
                         std::string_view path = {});

// The run-time error for the last failure on a connection.
RuntimeError engineError(sqlite3* connection, int resultCode, std::string_view path = {});

} // namespace quarnel::sqlite
