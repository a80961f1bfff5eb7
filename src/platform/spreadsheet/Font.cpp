#include "Font.h"

#include "ApplicationError.h"
#include "SheetCells.h"

#include <cmath>

namespace quarnel::spreadsheet {

void Font::setName(std::string_view name) {
    if (name.empty() || name.size() > 255) throw applicationError();
    restyle(*book_, sheet_, area_, [&](biff8::CellFormat& f) {
        biff8::Font font = book_->fonts[f.font];
        font.name = name;
        f.font = book_->fontIndex(font);
    });
}

void Font::setSize(double points) {
    if (!(points >= 1 && points <= 409)) throw applicationError();
    auto twips = static_cast<std::uint16_t>(std::lround(points * 20));
    restyle(*book_, sheet_, area_, [&](biff8::CellFormat& f) {
        biff8::Font font = book_->fonts[f.font];
        font.height = twips;
        f.font = book_->fontIndex(font);
    });
}

std::string Font::name() const {
    auto& sheet = book_->sheets[sheet_];
    return book_->fonts[book_->formats[shownFormat(sheet, area_.firstRow, area_.firstColumn)].font]
        .name;
}

double Font::size() const {
    auto& sheet = book_->sheets[sheet_];
    auto format = book_->formats[shownFormat(sheet, area_.firstRow, area_.firstColumn)];
    return book_->fonts[format.font].height / 20.0;
}

} // namespace quarnel::spreadsheet
