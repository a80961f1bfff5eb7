#pragma once

#include "SharedStrings.h"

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

struct Cell {
    static constexpr std::uint32_t NoText = 0xFFFFFFFF;
    static constexpr std::uint16_t Absent = 0xFFFF;

    std::uint32_t text = NoText;   // index into the shared strings; NoText: blank
    std::uint16_t format = Absent; // index into WorkbookData::formats; Absent: no cell

    bool present() const { return format != Absent; }
};

struct Row {
    std::vector<Cell> cells;  // by column, with absent cells in the gaps
    std::uint16_t height = 0; // twips; 0: the default height
};

struct Column {
    std::uint16_t format = 0; // the format of the column's empty cells
    std::uint16_t width = 0;  // 1/256 of the digit width of the default font; 0: default
};

// A rectangle of cells, both corners included.
struct Area {
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;
    bool operator==(const Area&) const = default;
};

struct SheetData {
    std::string name; // UTF-8
    std::vector<Row> rows;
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
    std::vector<SheetData> sheets;
    std::size_t activeSheet = 0;

    // The index of an entry, added when new.
    std::uint16_t fontIndex(const Font& font);
    std::uint16_t numberFormatIndex(std::string_view code); // "General" is 0
    std::uint16_t formatIndex(const CellFormat& format);
    std::string_view numberFormatCode(std::uint16_t index) const;
};

} // namespace quarnel::spreadsheet::biff8
