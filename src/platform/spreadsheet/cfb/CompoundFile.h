#pragma once

#include "runtime/ByteSink.h"

#include <cstddef>
#include <cstdint>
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

// A stream of any size is written in three steps, in the order of the
// file: the header (beginCompoundFile), the stream's bytes straight to the
// sink, then the rest (endCompoundFile). Both raise RuntimeError 5 for a
// short or too long stream or a bad name (at most 31 UTF-16 characters), and
// what the sink raises.
void beginCompoundFile(ByteSink& sink, std::u16string_view name, std::uint64_t streamBytes);
void endCompoundFile(ByteSink& sink, std::u16string_view name, std::uint64_t streamBytes);

// The three steps for a stream at hand.
void writeCompoundFile(ByteSink& sink, std::u16string_view name, std::string_view stream);

} // namespace quarnel::spreadsheet::cfb
