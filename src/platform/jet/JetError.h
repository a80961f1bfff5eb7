#pragma once

#include "runtime/RuntimeError.h"

#include <string_view>

namespace quarnel::jet {

// Numbers of the engine's own run-time errors. A failure of the disk below the
// engine (the writer's) takes the runtime's numbers instead, so that the
// export run decides on it as on any file error: 70 no right, 61 disk full or
// the format's 2 GB reached, 57 any other failure of the device, 76 a missing
// folder.
namespace err {
inline constexpr int TypeMismatch = 13;      // text assigned to a number field
inline constexpr int InvalidArgument = 3001; // locale text, options, field size
inline constexpr int TableExists = 3010;     // a table appended twice
inline constexpr int UpdateWithoutAddNew = 3020;
inline constexpr int NoCurrentRecord = 3021; // LastModified before a row was added
inline constexpr int NoTransaction = 3034;   // CommitTrans without an open transaction
inline constexpr int CannotOpen = 3051;      // OpenDatabase of a file not being written
inline constexpr int TableNotFound = 3078;
inline constexpr int InvalidBookmark = 3159;
inline constexpr int DuplicateName = 3191;  // a field name appended twice
inline constexpr int DatabaseExists = 3204; // CreateDatabase on an existing file
inline constexpr int NoFields = 3264;       // a table definition without fields
inline constexpr int ItemNotFound = 3265;   // Fields(name) of a column the table lacks
inline constexpr int ZeroLengthText = 3315; // zero-length text where it is forbidden
inline constexpr int ObjectClosed = 3420;   // an operation after Close
} // namespace err

// The German description of one of the engine's own numbers above.
std::string_view describeEngineError(int number);

// An engine error of our own number with a detail after its description.
RuntimeError engineError(int number, std::string_view detail);

} // namespace quarnel::jet
