#include "SheetCells.h"

#include "CellReference.h"

#include <algorithm>
#include <vector>

namespace quarnel::spreadsheet {

using biff8::Area;
using biff8::Cell;
using biff8::CellFormat;
using biff8::SheetData;
using biff8::WorkbookData;

const Cell* findCell(const SheetData& sheet, int r, int c) {
    if (r >= static_cast<int>(sheet.rows.size())) return nullptr;
    const auto& cells = sheet.rows[r].cells;
    return c < static_cast<int>(cells.size()) ? &cells[c] : nullptr;
}

Cell& touchCell(SheetData& sheet, int r, int c) {
    if (r >= static_cast<int>(sheet.rows.size())) sheet.rows.resize(r + 1);
    auto& cells = sheet.rows[r].cells;
    if (c >= static_cast<int>(cells.size())) {
        // Rows are mostly filled one after the other, cell by cell: room for
        // as many cells as the row above spares the row its regrowing.
        if (cells.empty() && r > 0) cells.reserve(sheet.rows[r - 1].cells.size());
        if (c == static_cast<int>(cells.size()))
            cells.emplace_back(); // the common case, without resize's general path
        else
            cells.resize(c + 1);
    }
    Cell& cell = cells[c];
    if (!cell.present()) cell.format = sheet.columns[c].format;
    return cell;
}

std::uint16_t shownFormat(const SheetData& sheet, int r, int c) {
    const Cell* cell = findCell(sheet, r, c);
    return cell && cell->present() ? cell->format : sheet.columns[c].format;
}

void restyle(WorkbookData& book, std::size_t sheetIndex, const Area& area,
             const std::function<void(CellFormat&)>& change) {
    // Formats are few; each old one maps to its new one once. Cells next to
    // each other mostly share their format: the last mapping is at hand.
    std::vector<int> changed(book.formats.size(), -1);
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
    if (wholeColumns(area)) {
        for (int c = area.firstColumn; c <= area.lastColumn; ++c)
            sheet.columns[c].format = restyled(sheet.columns[c].format);
        for (auto& row : sheet.rows) {
            int end = std::min(area.lastColumn + 1, static_cast<int>(row.cells.size()));
            for (int c = area.firstColumn; c < end; ++c)
                if (row.cells[c].present()) row.cells[c].format = restyled(row.cells[c].format);
        }
        return;
    }
    if (area.lastRow >= static_cast<int>(sheet.rows.size())) sheet.rows.resize(area.lastRow + 1);
    for (int r = area.firstRow; r <= area.lastRow; ++r) {
        auto& cells = sheet.rows[r].cells;
        if (area.lastColumn >= static_cast<int>(cells.size())) cells.resize(area.lastColumn + 1);
        for (int c = area.firstColumn; c <= area.lastColumn; ++c) {
            Cell& cell = cells[c];
            cell.format = restyled(cell.present() ? cell.format : sheet.columns[c].format);
        }
    }
}

} // namespace quarnel::spreadsheet
