#pragma once

#include "SharedStrings.h"
#include "SheetRows.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::spreadsheet::biff8 {

// What an Excel 97-2003 workbook holds, in the terms of its file: the
// spreadsheet application keeps its workbook in this form until it is saved.
// Rows and columns count from 0 here.

inline constexpr int MaxRows = 65536;
inline constexpr int MaxColumns = 256;
// The longest text a cell holds, in UTF-16 units.
inline constexpr std::size_t MaxTextLength = 32767;
// Number formats of the workbook's own are numbered from here; 0 is General.
inline constexpr std::uint16_t FirstCustomFormat = 164;

struct Font {
    std::string name;
    std::uint16_t height = 200; // twips: 10 pt
    bool operator==(const Font&) const = default;
};

// A cell's look: indexes into WorkbookData::fonts and the number format
// (0 General, FirstCustomFormat + i for numberFormats[i]).
struct CellFormat {
    std::uint16_t font = 0;
    std::uint16_t numberFormat = 0;
    bool operator==(const CellFormat&) const = default;
};

struct Column {
    std::uint16_t format = 0; // the format of the column's empty cells
    std::uint16_t width = 0;  // 1/256 of the digit width of the default font; 0: default
};

struct SheetData {
    SheetData(RowFile& file, std::string sheetName) : name(std::move(sheetName)), rows(file) {}

    std::string name; // UTF-8
    SheetRows rows;
    std::vector<Column> columns = std::vector<Column>(MaxColumns);
    std::optional<Area> printArea;
    Area selection;
    int activeRow = 0;
    int activeColumn = 0;
    // Rows above and columns left of the frozen panes' corner.
    int frozenRows = 0;
    int frozenColumns = 0;
};

struct WorkbookData {
    std::vector<Font> fonts{Font{"Arial", 200}}; // font 0 is the default font
    std::vector<std::string> numberFormats;
    std::vector<CellFormat> formats{CellFormat{}}; // format 0 is the default format
    SharedStrings strings;
    RowFile rowFile; // before the sheets, whose rows it holds
    std::vector<SheetData> sheets;
    std::size_t activeSheet = 0;

    // Keeps the rows in memory within RowFile::RowsInMemory before a row of
    // sheet `current` is touched: the other sheets' rows go to the file
    // first, then this sheet's oldest.
    void makeRoom(std::size_t current);

    // The index of an entry, added when new.
    std::uint16_t fontIndex(const Font& font);
    std::uint16_t numberFormatIndex(std::string_view code); // "General" is 0
    std::uint16_t formatIndex(const CellFormat& format);
    std::string_view numberFormatCode(std::uint16_t index) const;
};

} // namespace quarnel::spreadsheet::biff8
