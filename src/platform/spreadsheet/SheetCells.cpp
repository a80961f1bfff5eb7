#include "SheetCells.h"

#include "CellReference.h"

#include <vector>

namespace quarnel::spreadsheet {

using biff8::Area;
using biff8::Cell;
using biff8::CellFormat;
using biff8::SheetData;
using biff8::WorkbookData;

namespace {

// Rows are mostly filled one after the other, cell by cell: room for this
// many cells at once spares a row most of its regrowing.
constexpr std::size_t CellsAtOnce = 16;

} // namespace

const Cell* findCell(SheetData& sheet, int r, int c) {
    const biff8::Row* row = sheet.rows.find(r);
    if (!row) return nullptr;
    return c < static_cast<int>(row->cells.size()) ? &row->cells[c] : nullptr;
}

Cell& touchCell(WorkbookData& book, std::size_t sheetIndex, int r, int c) {
    book.makeRoom(sheetIndex);
    SheetData& sheet = book.sheets[sheetIndex];
    auto& cells = sheet.rows.touch(r).cells;
    if (c >= static_cast<int>(cells.size())) {
        if (cells.empty()) cells.reserve(CellsAtOnce);
        if (c == static_cast<int>(cells.size()))
            cells.emplace_back(); // the common case, without resize's general path
        else
            cells.resize(c + 1);
    }
    Cell& cell = cells[c];
    if (!cell.present()) cell.format = sheet.columns[c].format;
    return cell;
}

std::uint16_t shownFormat(SheetData& sheet, int r, int c) {
    const Cell* cell = findCell(sheet, r, c);
    return cell && cell->present() ? cell->format : sheet.columns[c].format;
}

void restyle(WorkbookData& book, std::size_t sheetIndex, const Area& area,
             const std::function<void(CellFormat&)>& change) {
    // Formats are few; each old one maps to its new one once. Cells next to
    // each other mostly share their format: the last mapping is at hand.
    std::size_t formats = book.formats.size();
    std::vector<int> changed(formats, -1);
    std::uint16_t lastOld = Cell::Absent, lastNew = 0;
    auto restyled = [&](std::uint16_t old) {
        if (old == lastOld) return lastNew;
        if (old >= changed.size()) changed.resize(old + 1, -1);
        if (changed[old] < 0) {
            CellFormat f = book.formats[old];
            change(f);
            changed[old] = book.formatIndex(f);
        }
        lastOld = old;
        lastNew = static_cast<std::uint16_t>(changed[old]);
        return lastNew;
    };
    SheetData& sheet = book.sheets[sheetIndex];
    biff8::RowChange rows;
    rows.area = area;
    rows.wholeColumns = wholeColumns(area);
    for (int c = area.firstColumn; c <= area.lastColumn; ++c) {
        if (rows.wholeColumns)
            sheet.columns[c].format = restyled(sheet.columns[c].format);
        else
            rows.blankFormats.push_back(restyled(sheet.columns[c].format));
    }
    sheet.rows.change(std::move(rows), restyled, formats);
}

} // namespace quarnel::spreadsheet
