#pragma once

#include "biff8/WorkbookData.h"

#include <functional>

namespace quarnel::spreadsheet {

// The cell operations the object model shares.

// The cell at row r, column c (from 0), present or not; null when the sheet
// has never had one there. Valid until the next call on the sheet's rows.
const biff8::Cell* findCell(biff8::SheetData& sheet, int r, int c);

// The cell at r, c of sheet `sheet`, made present when it was not: a new
// cell takes its column's format.
biff8::Cell& touchCell(biff8::WorkbookData& book, std::size_t sheet, int r, int c);

// The format a cell shows: its own, or its column's when there is no cell.
std::uint16_t shownFormat(biff8::SheetData& sheet, int r, int c);

// Changes the format of every cell of the area through `change`, keeping what
// it does not touch. Blank cells of the area become present to carry the
// format; for whole columns the columns' own formats change too, and only the
// cells already there are touched.
void restyle(biff8::WorkbookData& book, std::size_t sheet, const biff8::Area& area,
             const std::function<void(biff8::CellFormat&)>& change);

} // namespace quarnel::spreadsheet
