#pragma once

#include "PageSetup.h"
#include "Range.h"
#include "biff8/WorkbookData.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quarnel::spreadsheet {

// One worksheet of a workbook: Workbooks(1).Worksheets(1).
class Worksheet {
public:
    Worksheet(biff8::WorkbookData& book, std::size_t index) : book_(&book), index_(index) {}

    const std::string& name() const { return book_->sheets[index_].name; }
    // Worksheet.Name = …: the tab's name, 1 to 31 characters (else error
    // 1004, as the file format holds no longer one).
    void setName(std::string_view name) const;

    // The cell at row and column, both from 1 (row up to 65,536, column up to
    // 256, else error 1004).
    Range cells(std::int32_t row, std::int16_t column) const;
    // The cells an A1 reference names (error 1004 for one that names none).
    Range range(std::string_view reference) const;

    spreadsheet::PageSetup pageSetup() const { return {*book_, index_}; }

    // Makes this the active sheet of its workbook.
    void activate() const { book_->activeSheet = index_; }

private:
    biff8::WorkbookData* book_;
    std::size_t index_;
};

// Workbook.Worksheets: the sheets of a workbook.
class Worksheets {
public:
    explicit Worksheets(biff8::WorkbookData& book) : book_(&book) {}

    // A new sheet after the last one, named "Tabelle" + its number, which
    // becomes the active sheet.
    Worksheet add() const;
    // Worksheets.Add Before:=Worksheets(before): the new sheet stands before
    // sheet `before` (from 1); named and active as above.
    Worksheet add(std::size_t before) const;
    std::size_t count() const { return book_->sheets.size(); }

private:
    biff8::WorkbookData* book_;
};

} // namespace quarnel::spreadsheet
