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

// The shared string of a cell text: names and places repeat, and a text met
// before is found by its UTF-8 bytes without being converted again.
std::uint32_t textIndex(biff8::SharedStrings& strings, std::string_view text) {
    if (text.empty()) return Cell::NoText;
    std::uint32_t index = strings.find(text);
    if (index != biff8::SharedStrings::NotFound) return index;
    thread_local std::u16string utf16; // one buffer for the many cells of an export
    toUtf16(text, utf16);
    if (utf16.size() > biff8::MaxTextLength) throw applicationError();
    return strings.add(utf16, text);
}

} // namespace

void Range::setValue(std::string_view text) {
    std::uint32_t index = textIndex(book_->strings, text);
    SheetData& sheet = book_->sheets[sheet_];
    if (area_.firstRow == area_.lastRow && area_.firstColumn == area_.lastColumn) {
        touchCell(sheet, area_.firstRow, area_.firstColumn).text = index; // Cells(row, column)
        return;
    }
    for (int r = area_.firstRow; r <= area_.lastRow; ++r)
        for (int c = area_.firstColumn; c <= area_.lastColumn; ++c)
            touchCell(sheet, r, c).text = index;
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
    const SheetData& sheet = book_->sheets[sheet_];
    auto format = book_->formats[shownFormat(sheet, area_.firstRow, area_.firstColumn)];
    return std::string(book_->numberFormatCode(format.numberFormat));
}

void Range::autoFit() {
    if (!columnsView_) throw applicationError();
    SheetData& sheet = book_->sheets[sheet_];
    int digit = arial::digitPixels(book_->fonts[0].height / 20.0);
    int lastRow = std::min(area_.lastRow, static_cast<int>(sheet.rows.size()) - 1);
    int columns = area_.lastColumn - area_.firstColumn + 1;
    // Names and places repeat: each text is measured once, in font units,
    // which hold for every size.
    constexpr std::int64_t Unmeasured = -1;
    std::vector<std::int64_t> units(book_->strings.size(), Unmeasured);
    // The widest text of each column in each format, in font units: pixels
    // grow with the units at any one size, so the widest in pixels is among
    // these, and the sizes are applied once per format, not once per cell.
    std::size_t formats = book_->formats.size();
    std::vector<std::int64_t> widestUnits(columns * formats, Unmeasured);
    for (int r = area_.firstRow; r <= lastRow; ++r) {
        const auto& cells = sheet.rows[r].cells;
        int end = std::min(area_.lastColumn + 1, static_cast<int>(cells.size()));
        for (int c = area_.firstColumn; c < end; ++c) {
            const Cell& cell = cells[c];
            if (!cell.present() || cell.text == Cell::NoText) continue;
            std::int64_t& u = units[cell.text];
            if (u == Unmeasured)
                u = static_cast<std::int64_t>(arial::textUnits(book_->strings[cell.text]));
            std::int64_t& w = widestUnits[(c - area_.firstColumn) * formats + cell.format];
            w = std::max(w, u);
        }
    }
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
    auto twips = static_cast<std::uint16_t>(std::lround(points * 20));
    SheetData& sheet = book_->sheets[sheet_];
    if (area_.lastRow >= static_cast<int>(sheet.rows.size())) sheet.rows.resize(area_.lastRow + 1);
    for (int r = area_.firstRow; r <= area_.lastRow; ++r)
        sheet.rows[r].height = twips;
}

} // namespace quarnel::spreadsheet
