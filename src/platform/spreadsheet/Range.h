#pragma once

#include "Font.h"
#include "biff8/WorkbookData.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quarnel::spreadsheet {

// A rectangle of cells on one worksheet: Cells(row, column), Range("A1:J4"),
// Columns("D:D"), Selection. A handle: it stays valid while its workbook is
// open.
class Range {
public:
    Range(biff8::WorkbookData& book, std::size_t sheet, biff8::Area area, bool columns = false)
        : book_(&book), sheet_(sheet), area_(area), columnsView_(columns) {}

    // Every cell of the range gets the text, stored as text whatever it looks
    // like ("1850", "=1+1"); an empty text leaves the cell blank. A text of
    // more than 32,767 UTF-16 units raises error 1004. A new cell takes its
    // column's format.
    void setValue(std::string_view text);
    // The text of the first cell; empty for a blank cell.
    std::string value() const;

    // Makes the range the selection of its sheet, its first cell the active
    // cell. The sheet must be the active one (else error 1004).
    void select();

    // The number format code of every cell, e.g. "@" (text) or "General".
    void setNumberFormat(std::string_view code);
    std::string numberFormat() const;

    spreadsheet::Font font() const { return {*book_, sheet_, area_}; }

    // Range.Columns: the same cells, seen as columns (what AutoFit needs).
    Range columns() const { return {*book_, sheet_, area_, true}; }
    // Fits the width of each column of the range to the longest text of the
    // range's cells in it, measured in each cell's font; a column without
    // text keeps its width. Only on columns (Range.Columns), else error 1004.
    void autoFit();

    // The height of every row of the range, in points (0 to 409, else 1004).
    void setRowHeight(double points);

    const biff8::Area& area() const { return area_; }

private:
    biff8::WorkbookData* book_;
    std::size_t sheet_;
    biff8::Area area_;
    bool columnsView_;
};

} // namespace quarnel::spreadsheet
