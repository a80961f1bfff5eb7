#pragma once

#include <cstdint>
#include <string_view>

namespace quarnel::spreadsheet::arial {

// Text measured in Arial the way the screen shows it: at 96 pixels per inch,
// with the font's own (unhinted) advance widths. A character that Arial lacks
// is counted one em wide, as wide as a fallback font's ideograph.

// Width of `text` in Arial in font units, the same at every size.
std::uint64_t textUnits(std::u16string_view text);

// Pixels of a width in font units at `points`.
double pixels(std::uint64_t units, double points);

// Width of `text` set in Arial at `points`, in pixels.
inline double textPixels(std::u16string_view text, double points) {
    return pixels(textUnits(text), points);
}

// The width in pixels of a column fitted to a text of `units` at `points`:
// the text and a margin round it (both workbook formats fit so).
double fittedPixels(std::uint64_t units, double points);

// Width of the digit zero in Arial at `points`, rounded to whole pixels: the
// unit in which column widths are counted (for Arial 10, 7 pixels).
int digitPixels(double points);

} // namespace quarnel::spreadsheet::arial
