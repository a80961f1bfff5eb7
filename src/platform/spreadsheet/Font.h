#pragma once

#include "biff8/WorkbookData.h"

#include <string>
#include <string_view>

namespace quarnel::spreadsheet {

// Range.Font: the font of every cell of a range. Setting a property gives each
// cell of the range (blank ones too) that property and keeps the others; for
// whole columns it also becomes the columns' own format.
class Font {
public:
    Font(biff8::WorkbookData& book, std::size_t sheet, biff8::Area area)
        : book_(&book), sheet_(sheet), area_(area) {}

    void setName(std::string_view name);
    void setSize(double points); // 1 to 409 points, else error 1004

    // The font of the range's first cell.
    std::string name() const;
    double size() const;

private:
    biff8::WorkbookData* book_;
    std::size_t sheet_;
    biff8::Area area_;
};

} // namespace quarnel::spreadsheet
