#pragma once

// What each fuzz target does with one input. The libFuzzer entry points
// (FuzzMain.cpp) and the regression tests that replay saved inputs
// (tests/hostile) call the same functions.
//
// A function returns normally for an input the code handles, including one it
// rejects with a run-time error, as the program would show it. It throws
// Finding when the output breaks a promise of the code under test; memory
// errors and undefined behaviour are left to the sanitizers.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace quarnel::fuzz {

struct Finding : std::logic_error {
    using std::logic_error::logic_error;
};

using Input = std::span<const std::uint8_t>;

// The bytes as a GED file, read by the LineReader (encoding detected): every
// line is UTF-8 without CR or LF, and ASCII input without NUL comes back
// unchanged but for its line ends.
void lineReader(Input data);

// The bytes split at LF, fed to the RecordScanner: records are numbered 1..n,
// one per record-start line, the same whether a line is fed through line() or
// through IsRecordStart/BeginRecord/ApplyLine, and valid UTF-8 lines give valid
// UTF-8 fields.
void recordScanner(Input data);

// The bytes as a GED file, scanned in blocks (scanRecords, a block size from
// the first byte): the same records, numbers and order as one RecordScanner
// fed the reader's lines one by one.
void blockScan(Input data);

// The bytes as a date line: Extract_Datum keeps UTF-8 valid, grows a date by
// no more than its padding, never glues figures to a word by a "." that the
// value did not hold, never leaves "@#" and never loses a group of figures
// (a year, a day); a line inside the result string gives the same date.
void extractDatum(Input data);

// The bytes as records (see decodeRecords) through each exporter's actions.
// Text: to a device that takes a few bytes per write and refuses with error 70
// now and then (retried with OK); the bytes must equal the header and lines.
void textExport(Input data);
// Database: the table Genealogie into an SQLite database file (the SQLite
// format, under the same rules as the Access database) on a temporary
// folder, read back through SQLite; every row must hold the record's values.
void accessExport(Input data);
// Jet file: records (see jetRecords in FuzzTargets.cpp) through the database
// objects into an .mdb in a temporary folder, checked page by page by our own
// reader (tests/jet/JetPageChecker.h) under every layout rule of the engine;
// every row
// Update took must read back cell for cell, in order. When
// QUARNEL_FUZZ_OUTPUTS names a folder, the files are kept there.
void jetFile(Input data);
// Workbook: saved to a temporary file. When QUARNEL_FUZZ_OUTPUTS names a
// folder, the workbook and the cells expected in it (JSON) are kept there for
// check_workbooks.py.
void excelExport(Input data);

} // namespace quarnel::fuzz
