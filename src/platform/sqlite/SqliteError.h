#pragma once

#include "runtime/RuntimeError.h"

#include <string_view>

struct sqlite3;

namespace quarnel::sqlite {

// Numbers of the engine's own run-time errors. A failure of the disk below the
// engine takes the runtime's numbers instead, so that the export run decides on
// it as on any file error:
//   70 (Zugriff verweigert)  the file is locked by another program (SQLITE_BUSY,
//                            SQLITE_LOCKED), read-only (SQLITE_READONLY,
//                            SQLITE_PERM) or cannot be opened for lack of rights
//                            (SQLITE_CANTOPEN or SQLITE_IOERR with EACCES, EPERM
//                            or EROFS);
//   61 (Datenträger voll)    SQLITE_FULL, or SQLITE_IOERR with ENOSPC, EDQUOT,
//                            EFBIG;
//   57 (Geräte-E/A-Fehler)   any other SQLITE_IOERR;
//   53, 76, 75               SQLITE_CANTOPEN for a missing file, a missing folder
//                            or any other reason (errorFromErrno);
//   7 (Nicht genügend Speicher) SQLITE_NOMEM.
// Every description is German and ends with SQLite's own message in brackets,
// e.g. "Datenträger voll (SQLite: database or disk is full)".
namespace err {
inline constexpr int OutOfMemory = 7;
inline constexpr int TypeMismatch = 13;    // text assigned to a number field
inline constexpr int EngineFailure = 3000; // any other failure of SQLite
inline constexpr int UpdateWithoutAddNew = 3020;
inline constexpr int NoCurrentRecord = 3021; // LastModified before a row was added
inline constexpr int NoTransaction = 3034;   // CommitTrans without an open transaction
inline constexpr int TableNotFound = 3078;
inline constexpr int InvalidBookmark = 3159;
inline constexpr int DuplicateName = 3191;   // a field name appended twice
inline constexpr int DatabaseExists = 3204;  // CreateDatabase on an existing file
inline constexpr int InvalidArgument = 3001; // locale text, options, field size
inline constexpr int NoFields = 3264;        // a table definition without fields
inline constexpr int ItemNotFound = 3265;    // Fields(name) of a column the table lacks
inline constexpr int ZeroLengthText = 3315;  // zero-length text where it is forbidden
inline constexpr int NotADatabase = 3343;    // the file is no database or is damaged
inline constexpr int ObjectClosed = 3420;    // an operation after Close
} // namespace err

// The German description of one of the engine's own numbers above.
std::string_view describeEngineError(int number);

// The run-time error for an SQLite result code (primary or extended), the
// operating system's errno that SQLite saw (0 when none) and SQLite's message.
// `path` is the database file, for telling a missing file from a missing folder.
RuntimeError engineError(int resultCode, int systemErrno, std::string_view sqliteMessage,
                         std::string_view path = {});

// The run-time error for the last failure on a connection.
RuntimeError engineError(sqlite3* connection, int resultCode, std::string_view path = {});

// An engine error of our own number with a detail after its description.
RuntimeError engineError(int number, std::string_view detail);

} // namespace quarnel::sqlite
