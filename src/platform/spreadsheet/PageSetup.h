#pragma once

#include "biff8/WorkbookData.h"

#include <string>
#include <string_view>

namespace quarnel::spreadsheet {

// Worksheet.PageSetup: what is printed.
class PageSetup {
public:
    PageSetup(biff8::WorkbookData& book, std::size_t sheet) : book_(&book), sheet_(sheet) {}

    // The print area as an A1 reference ("$A$1:$J$4"); an empty text removes
    // it; a text that names no cells raises error 1004.
    void setPrintArea(std::string_view reference);
    // "$A$1:$J$4", or empty without a print area.
    std::string printArea() const;

private:
    biff8::WorkbookData* book_;
    std::size_t sheet_;
};

} // namespace quarnel::spreadsheet
