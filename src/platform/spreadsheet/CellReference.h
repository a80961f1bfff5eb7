#pragma once

#include "biff8/WorkbookData.h"

#include <optional>
#include <string>
#include <string_view>

namespace quarnel::spreadsheet {

// A1-style references as the application takes them: a cell ("B2", "$B$2"),
// a rectangle ("A1:J4", "$A$1:$J$4") or whole columns ("D:D", "D"). Letters
// may be of either case. Returns nothing for a text that names no cells, such
// as "A1:@0".
std::optional<biff8::Area> parseReference(std::string_view text);

// Whole columns only: "D:D", "B:F" or "D".
std::optional<biff8::Area> parseColumns(std::string_view text);

// True when the area spans every row of the sheet.
bool wholeColumns(const biff8::Area& area);

} // namespace quarnel::spreadsheet
