#pragma once

#include "biff8/WorkbookData.h"

namespace quarnel::spreadsheet {

// ActiveWindow: the window of the active workbook, showing its active sheet.
class Window {
public:
    explicit Window(biff8::WorkbookData& book) : book_(&book) {}

    // Freezes the rows above and the columns left of the active cell, so they
    // stay in view when scrolling (with the active cell at A1 nothing is
    // frozen); false thaws them.
    void setFreezePanes(bool freeze);
    bool freezePanes() const;

private:
    biff8::SheetData& sheet() const { return book_->sheets[book_->activeSheet]; }
    biff8::WorkbookData* book_;
};

} // namespace quarnel::spreadsheet
