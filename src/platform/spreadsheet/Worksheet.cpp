#include "Worksheet.h"

#include "ApplicationError.h"
#include "CellReference.h"
#include "Window.h"

#include <string>

namespace quarnel::spreadsheet {

Range Worksheet::cells(std::int32_t row, std::int16_t column) const {
    if (row < 1 || row > biff8::MaxRows || column < 1 || column > biff8::MaxColumns)
        throw applicationError();
    return Range(*book_, index_, biff8::Area{row - 1, column - 1, row - 1, column - 1});
}

Range Worksheet::range(std::string_view reference) const {
    auto area = parseReference(reference);
    if (!area) throw applicationError();
    return Range(*book_, index_, *area);
}

void Worksheet::setName(std::string_view name) const {
    if (name.empty() || name.size() > 31) throw applicationError();
    book_->sheets[index_].name = std::string(name);
}

Worksheet Worksheets::add() const { return add(book_->sheets.size() + 1); }

Worksheet Worksheets::add(std::size_t before) const {
    if (before < 1 || before > book_->sheets.size() + 1) throw applicationError();
    book_->sheets.insert(book_->sheets.begin() + static_cast<std::ptrdiff_t>(before - 1),
                         biff8::SheetData(book_->rowFile,
                                          "Tabelle" + std::to_string(book_->sheets.size() + 1)));
    book_->activeSheet = before - 1;
    return Worksheet(*book_, book_->activeSheet);
}

void PageSetup::setPrintArea(std::string_view reference) {
    biff8::SheetData& sheet = book_->sheets[sheet_];
    if (reference.empty()) {
        sheet.printArea.reset();
        return;
    }
    auto area = parseReference(reference);
    if (!area) throw applicationError();
    sheet.printArea = *area;
}

namespace {

std::string columnLetters(int column) {
    std::string letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters;
}

std::string absoluteCell(int row, int column) {
    return "$" + columnLetters(column) + "$" + std::to_string(row + 1);
}

} // namespace

std::string PageSetup::printArea() const {
    const auto& area = book_->sheets[sheet_].printArea;
    if (!area) return {};
    return absoluteCell(area->firstRow, area->firstColumn) + ":" +
           absoluteCell(area->lastRow, area->lastColumn);
}

void Window::setFreezePanes(bool freeze) {
    biff8::SheetData& s = sheet();
    s.frozenRows = freeze ? s.activeRow : 0;
    s.frozenColumns = freeze ? s.activeColumn : 0;
}

bool Window::freezePanes() const {
    return sheet().frozenRows > 0 || sheet().frozenColumns > 0;
}

} // namespace quarnel::spreadsheet
