#pragma once

#include <cstdint>
#include <span>

namespace quarnel::spreadsheet {

// One character of the width table: its code point and its advance width in
// font units (ArialUnitsPerEm to the em).
struct AdvanceWidth {
    std::uint32_t codePoint;
    std::uint16_t advance;
};

// The advance widths of Arial, taken from Liberation Sans (metric-compatible)
// by scripts/gen-arial-widths, sorted by code point.
extern const std::uint16_t ArialUnitsPerEm;
extern const std::span<const AdvanceWidth> ArialAdvanceWidths;

} // namespace quarnel::spreadsheet
