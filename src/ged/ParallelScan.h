#pragma once

#include "RecordScanner.h"

#include <cstddef>
#include <cstdint>

namespace quarnel {

class LineReader;
class SharedTexts;

// Reads every line of `input` through RecordScanners into `handler`, with the
// same calls, in the same order and with the same numbers as one scanner fed
// line by line would make, but with the scanning spread over the processor's
// cores: the input is cut into blocks at level-0 lines, which end any
// individual, and each block is scanned on its own. Only this thread calls
// the handler. The input is closed before the last record is handed on.
// Returns the number of records.
//
// A record that reaches no level-0 line within LineReader::maxBlock bytes
// sends the rest of the input through one scanner on this thread.
// `blockSize` is the size blocks are cut at (tests use small ones);
// `workers` the number of threads that scan them, one per core unless told
// otherwise. With none (or when no thread can be started), this thread scans.
// `shared`: where pointers to note and source records are resolved from;
// `families`: what of the family tree the scanners gather (RecordScanner).
inline constexpr std::size_t defaultBlockSize = 128 << 10;
unsigned coreCount();
std::int32_t scanRecords(LineReader& input, RecordHandler& handler, bool withNotesAndSources,
                         const SharedTexts* shared = nullptr,
                         std::size_t blockSize = defaultBlockSize, unsigned workers = coreCount(),
                         FamilyChoice families = {});

} // namespace quarnel
