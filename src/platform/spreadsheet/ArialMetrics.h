#pragma once

#include <string_view>

namespace quarnel::spreadsheet::arial {

// Text measured in Arial the way the screen shows it: at 96 pixels per inch,
// with the font's own (unhinted) advance widths. A character that Arial lacks
// is counted one em wide, as wide as a fallback font's ideograph.

// Width of `text` set in Arial at `points`, in pixels.
double textPixels(std::u16string_view text, double points);

// Width of the digit zero in Arial at `points`, rounded to whole pixels: the
// unit in which column widths are counted (for Arial 10, 7 pixels).
int digitPixels(double points);

} // namespace quarnel::spreadsheet::arial
