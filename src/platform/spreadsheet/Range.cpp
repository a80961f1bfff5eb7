#include "Range.h"

#include "ApplicationError.h"
#include "ArialMetrics.h"
#include "SheetCells.h"
#include "Utf16.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarnel::spreadsheet {

namespace {

using biff8::Cell;
using biff8::SheetData;

constexpr int MaxColumnUnits = 255 * 256; // 255 characters

std::uint16_t columnUnits(double pixels, int digitPixels) {
    auto units = static_cast<int>(std::ceil(pixels * 256 / digitPixels));
    return static_cast<std::uint16_t>(std::min(units, MaxColumnUnits));
}

} // namespace

void Range::setValue(std::string_view text) {
    biff8::SharedStrings::Entry entry{Cell::NoText, 0};
    if (!text.empty()) entry = book_->strings.add(text);
    for (int r = area_.firstRow; r <= area_.lastRow; ++r)
        for (int c = area_.firstColumn; c <= area_.lastColumn; ++c) {
            Cell& cell = touchCell(*book_, sheet_, r, c);
            cell.text = entry.index;
            cell.units = entry.units;
        }
}

std::string Range::value() const {
    const Cell* cell = findCell(book_->sheets[sheet_], area_.firstRow, area_.firstColumn);
    if (!cell || !cell->present() || cell->text == Cell::NoText) return {};
    return toUtf8(book_->strings[cell->text]);
}

void Range::select() {
    if (book_->activeSheet != sheet_) throw applicationError();
    SheetData& sheet = book_->sheets[sheet_];
    sheet.selection = area_;
    sheet.activeRow = area_.firstRow;
    sheet.activeColumn = area_.firstColumn;
}

void Range::setNumberFormat(std::string_view code) {
    if (code.empty() || code.size() > 255) throw applicationError();
    std::uint16_t number = book_->numberFormatIndex(code);
    restyle(*book_, sheet_, area_, [&](biff8::CellFormat& f) { f.numberFormat = number; });
}

std::string Range::numberFormat() const {
    SheetData& sheet = book_->sheets[sheet_];
    auto format = book_->formats[shownFormat(sheet, area_.firstRow, area_.firstColumn)];
    return std::string(book_->numberFormatCode(format.numberFormat));
}

void Range::autoFit() {
    if (!columnsView_) throw applicationError();
    SheetData& sheet = book_->sheets[sheet_];
    int digit = arial::digitPixels(book_->fonts[0].height / 20.0);
    int columns = area_.lastColumn - area_.firstColumn + 1;
    // The widest text of each column in each format, in font units: pixels
    // grow with the units at any one size, so the widest in pixels is among
    // these, and the sizes are applied once per format, not once per cell.
    constexpr std::int64_t Unmeasured = -1;
    std::size_t formats = book_->formats.size();
    std::vector<std::int64_t> widestUnits(columns * formats, Unmeasured);
    sheet.rows.forEach(area_.firstRow, area_.lastRow, [&](int, const biff8::Row& row) {
        const auto& cells = row.cells;
        int end = std::min(area_.lastColumn + 1, static_cast<int>(cells.size()));
        for (int c = area_.firstColumn; c < end; ++c) {
            const Cell& cell = cells[c];
            if (!cell.present() || cell.text == Cell::NoText) continue;
            std::int64_t& w = widestUnits[(c - area_.firstColumn) * formats + cell.format];
            w = std::max<std::int64_t>(w, cell.units);
        }
    });
    for (int i = 0; i < columns; ++i) {
        double widest = -1;
        for (std::size_t f = 0; f < formats; ++f) {
            std::int64_t u = widestUnits[i * formats + f];
            if (u == Unmeasured) continue;
            double points = book_->fonts[book_->formats[f].font].height / 20.0;
            widest = std::max(widest, arial::fittedPixels(static_cast<std::uint64_t>(u), points));
        }
        if (widest >= 0) sheet.columns[area_.firstColumn + i].width = columnUnits(widest, digit);
    }
}

void Range::setRowHeight(double points) {
    if (!(points >= 0 && points <= 409)) throw applicationError();
    biff8::RowChange rows;
    rows.area = area_;
    rows.setsHeight = true;
    rows.height = static_cast<std::uint16_t>(std::lround(points * 20));
    book_->sheets[sheet_].rows.change(std::move(rows), [](std::uint16_t f) { return f; },
                                      book_->formats.size());
}

} // namespace quarnel::spreadsheet
