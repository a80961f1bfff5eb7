#pragma once

#include "runtime/RuntimeError.h"

#include <string_view>

namespace quarnel::dao {

// Every number the database objects and the engines below them raise, one
// table for all of them. A failure of the disk below an engine takes the
// runtime's numbers, so that the export run decides on it as on any file
// error: 70 no right, 61 disk full or the format's size reached, 57 any other
// failure of the device, 76 a missing folder; 5 and 7 are the runtime's too.
namespace err {
inline constexpr int InvalidCall = quarnel::err::InvalidCall; // a call out of order
inline constexpr int OutOfMemory = quarnel::err::OutOfMemory;
inline constexpr int TypeMismatch = 13; // a value of the wrong kind for the field
inline constexpr int DiskFull = quarnel::err::DiskFull;
inline constexpr int EngineFailure = 3000;   // any other failure of the engine
inline constexpr int InvalidArgument = 3001; // locale text, options, field size
inline constexpr int TableExists = 3010;     // a table appended twice
inline constexpr int UpdateWithoutAddNew = 3020;
inline constexpr int NoCurrentRecord = 3021; // LastModified before a row was added
inline constexpr int NoTransaction = 3034;   // CommitTrans without an open transaction
inline constexpr int RecordTooLarge = 3047;  // a row larger than the engine stores
inline constexpr int CannotOpen = 3051;      // a file the engine cannot open
inline constexpr int TableNotFound = 3078;
inline constexpr int InvalidName = 3125; // a table or field name the file cannot hold
inline constexpr int InvalidBookmark = 3159;
inline constexpr int DuplicateName = 3191;  // a field name appended twice
inline constexpr int DatabaseExists = 3204; // CreateDatabase on an existing file
inline constexpr int NoFields = 3264;       // a table definition without fields
inline constexpr int ItemNotFound = 3265;   // Fields(name) of a column the table lacks
inline constexpr int ZeroLengthText = 3315; // zero-length text where it is forbidden
inline constexpr int NotADatabase = 3343;   // the file is no database or is damaged
inline constexpr int ObjectClosed = 3420;   // an operation after Close
} // namespace err

// The German description of a number above; the runtime's for any other.
std::string_view describeEngineError(int number);

// An error of one of the numbers above with a detail after its description:
// "Der Feldname ist bereits vergeben: Name".
RuntimeError engineError(int number, std::string_view detail);

} // namespace quarnel::dao
