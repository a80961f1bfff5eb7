#pragma once

#include "runtime/ByteSink.h"

#include <cstddef>
#include <string_view>

namespace quarnel::spreadsheet::cfb {

// The compound file (OLE2 structured storage, version 3) that holds a
// workbook: 512-byte sectors, one sector allocation table (FAT) with as many
// DIFAT sectors as its size needs, and a directory of the root entry and one
// stream.
//
// Streams shorter than the mini-stream cutoff belong in the mini stream,
// which this writer does not build: it refuses them (error 5). The workbook
// writer pads its stream to the cutoff instead, which the readers accept.
//
// Layout: header, the stream's sectors, the directory sector, the FAT
// sectors, the DIFAT sectors.

inline constexpr std::size_t SectorSize = 512;
inline constexpr std::size_t MiniStreamCutoff = 4096;

// Writes a compound file holding `stream` under `name` (at most 31 UTF-16
// characters) to sink. Raises RuntimeError 5 for a short stream or a bad name,
// and what the sink raises.
void writeCompoundFile(ByteSink& sink, std::u16string_view name, std::string_view stream);

} // namespace quarnel::spreadsheet::cfb
