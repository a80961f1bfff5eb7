/*
 * Gives fonts, number formats and cell formats their indexes, storing equal entries once, and
 * limits the rows that the sheets hold in memory together. Entries are appended and not moved, so
 * an index handed out stays good.
 */
#include "WorkbookData.h"

#include "platform/spreadsheet/ApplicationError.h"

#include <algorithm>

namespace quarnel::spreadsheet::biff8 {

namespace {

// The file has room for 4050 cell formats, 510 fonts and 200 number formats of
// its own; a workbook that asks for more is refused before anything is written.
constexpr std::size_t MaxFormats = 4000;
constexpr std::size_t MaxFonts = 500;
constexpr std::size_t MaxNumberFormats = 200;

// The search comes before the limit: a full table still answers for entries it has and raises an
// error for a new one.
template <class T> std::uint16_t indexIn(std::vector<T>& table, const T& entry, std::size_t limit) {
    auto it = std::find(table.begin(), table.end(), entry);
    if (it != table.end()) return static_cast<std::uint16_t>(it - table.begin());
    if (table.size() >= limit) throw applicationError();
    table.push_back(entry);
    return static_cast<std::uint16_t>(table.size() - 1);
}

} // namespace

std::uint16_t WorkbookData::fontIndex(const Font& font) {
    return indexIn(fonts, font, MaxFonts);
}

std::uint16_t WorkbookData::numberFormatIndex(std::string_view code) {
    if (code == "General" || code == "Standard") return 0;
    return static_cast<std::uint16_t>(FirstCustomFormat +
                                      indexIn(numberFormats, std::string(code), MaxNumberFormats));
}

std::uint16_t WorkbookData::formatIndex(const CellFormat& format) {
    return indexIn(formats, format, MaxFormats);
}

// At 4097 rows the other sheets are emptied and this one drops to 2048, so that the next rows
// touched do not each cause another write.
void WorkbookData::makeRoom(std::size_t current) {
    if (rowFile.resident <= RowFile::RowsInMemory) return;
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (i != current) sheets[i].rows.spool(0);
    sheets[current].rows.spool(RowFile::RowsInMemory / 2);
}

std::string_view WorkbookData::numberFormatCode(std::uint16_t index) const {
    if (index < FirstCustomFormat) return "General";
    return numberFormats[index - FirstCustomFormat];
}

} // namespace quarnel::spreadsheet::biff8
