#include "WorkbookStream.h"

#include "RecordStream.h"
#include "platform/spreadsheet/Utf16.h"
#include "platform/spreadsheet/cfb/CompoundFile.h"
#include "runtime/RuntimeError.h"

#include <algorithm>

namespace quarnel::spreadsheet::biff8 {

namespace {

namespace rt {
constexpr std::uint16_t Bof = 0x0809;
constexpr std::uint16_t Eof = 0x000A;
constexpr std::uint16_t CodePage = 0x0042;
constexpr std::uint16_t Window1 = 0x003D;
constexpr std::uint16_t Font = 0x0031;
constexpr std::uint16_t Format = 0x041E;
constexpr std::uint16_t Xf = 0x00E0;
constexpr std::uint16_t Style = 0x0293;
constexpr std::uint16_t BoundSheet = 0x0085;
constexpr std::uint16_t SupBook = 0x01AE;
constexpr std::uint16_t ExternSheet = 0x0017;
constexpr std::uint16_t Name = 0x0018;
constexpr std::uint16_t DefaultRowHeight = 0x0225;
constexpr std::uint16_t DefColWidth = 0x0055;
constexpr std::uint16_t ColInfo = 0x007D;
constexpr std::uint16_t Dimensions = 0x0200;
constexpr std::uint16_t Row = 0x0208;
constexpr std::uint16_t LabelSst = 0x00FD;
constexpr std::uint16_t Blank = 0x0201;
constexpr std::uint16_t Window2 = 0x023E;
constexpr std::uint16_t Pane = 0x0041;
constexpr std::uint16_t Selection = 0x001D;
} // namespace rt

constexpr std::uint16_t GlobalsSubstream = 0x0005;
constexpr std::uint16_t SheetSubstream = 0x0010;
constexpr std::uint16_t StyleFormats = 15; // XF 0 to 14; cell formats follow
constexpr std::uint16_t DefaultRowTwips = 255;
constexpr std::uint16_t DefaultColumnWidth = 8; // characters, for DEFCOLWIDTH
// 8 characters of 7 pixels and 5 pixels of margins, in 1/256 of 7 pixels: the
// width of a column that has only a format.
constexpr std::uint16_t DefaultColumnUnits = 2340;
constexpr int RowsPerBlock = 32;

std::uint16_t fontRecordIndex(std::uint16_t font) {
    // Index 4 does not exist in the file: the fourth record is index 5.
    return font == 0 ? 0 : static_cast<std::uint16_t>(font + 4);
}

void bof(RecordStream& out, std::uint16_t substream) {
    out.begin(rt::Bof);
    out.u16(0x0600); // BIFF8
    out.u16(substream);
    out.u16(0x0DBB); // build
    out.u16(0x07CC); // year
    out.u32(0);      // file history
    out.u32(0x0006); // lowest BIFF version that reads it
    out.end();
}

void window1(RecordStream& out, const WorkbookData& book) {
    out.begin(rt::Window1);
    out.u16(360);    // left, twips
    out.u16(270);    // top
    out.u16(14940);  // width
    out.u16(9150);   // height
    out.u16(0x0038); // horizontal and vertical scroll bars, sheet tabs
    out.u16(static_cast<std::uint16_t>(book.activeSheet));
    out.u16(0); // first tab shown
    out.u16(1); // selected tabs
    out.u16(600);
    out.end();
}

void fontRecord(RecordStream& out, const Font& font) {
    out.begin(rt::Font);
    out.u16(font.height);
    out.u16(0);      // not italic, not struck out
    out.u16(0x7FFF); // automatic colour
    out.u16(400);    // normal weight
    out.u16(0);      // no super- or subscript
    out.u8(0);       // not underlined
    out.u8(0);       // family
    out.u8(0);       // character set
    out.u8(0);
    shortString(out, toUtf16(font.name));
    out.end();
}

void fonts(RecordStream& out, const WorkbookData& book) {
    for (int i = 0; i < 4; ++i)
        fontRecord(out, book.fonts[0]);
    for (std::size_t i = 1; i < book.fonts.size(); ++i)
        fontRecord(out, book.fonts[i]);
}

void numberFormats(RecordStream& out, const WorkbookData& book) {
    for (std::size_t i = 0; i < book.numberFormats.size(); ++i) {
        out.begin(rt::Format);
        out.u16(static_cast<std::uint16_t>(FirstCustomFormat + i));
        longString(out, toUtf16(book.numberFormats[i]));
        out.end();
    }
}

// The part of an XF after its font, format and type: bottom-aligned, no
// borders, no fill (pattern colours 64 and 65, the system colours).
void xfTail(RecordStream& out, std::uint8_t attributes) {
    out.u8(0x20); // horizontal General, vertical bottom
    out.u8(0);    // no rotation
    out.u8(0);    // no indent
    out.u8(attributes);
    out.u32(0);
    out.u32(0);
    out.u16(0x20C0);
}

void styleFormats(RecordStream& out) {
    for (std::uint16_t i = 0; i < StyleFormats; ++i) {
        out.begin(rt::Xf);
        out.u16(0);
        out.u16(0);
        out.u16(0xFFF5); // locked, a style, no parent
        // The Normal style defines every attribute; the others none.
        xfTail(out, i == 0 ? 0x00 : 0xF4);
        out.end();
    }
}

void cellFormats(RecordStream& out, const WorkbookData& book) {
    for (const CellFormat& f : book.formats) {
        out.begin(rt::Xf);
        out.u16(fontRecordIndex(f.font));
        out.u16(f.numberFormat);
        out.u16(0x0001); // locked, parent style XF 0
        std::uint8_t attributes = 0;
        if (f.numberFormat != 0) attributes |= 0x04; // number format differs from the style's
        if (f.font != 0) attributes |= 0x08;         // font differs from the style's
        xfTail(out, attributes);
        out.end();
    }
}

void normalStyle(RecordStream& out) {
    out.begin(rt::Style);
    out.u16(0x8000); // built-in, XF 0
    out.u8(0);       // Normal
    out.u8(0xFF);
    out.end();
}

// The sheets' stream offsets are known once the stream is laid out: zeros
// until then.
void boundSheets(RecordStream& out, const WorkbookData& book, const StreamLayout& layout) {
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        out.begin(rt::BoundSheet);
        out.u32(layout.sheetOffsets.empty()
                    ? 0
                    : static_cast<std::uint32_t>(layout.sheetOffsets[i]));
        out.u8(0); // visible
        out.u8(0); // worksheet
        shortString(out, toUtf16(book.sheets[i].name));
        out.end();
    }
}

// Print areas are built-in names whose formula is a 3-D reference; the sheet
// it names is found through EXTERNSHEET, which points into the workbook's own
// SUPBOOK. Reference i of EXTERNSHEET is sheet i.
void printAreas(RecordStream& out, const WorkbookData& book) {
    auto has = [](const SheetData& s) { return s.printArea.has_value(); };
    if (std::none_of(book.sheets.begin(), book.sheets.end(), has)) return;
    auto sheets = static_cast<std::uint16_t>(book.sheets.size());

    out.begin(rt::SupBook);
    out.u16(sheets);
    out.u16(0x0401); // the workbook itself
    out.end();

    out.begin(rt::ExternSheet);
    out.u16(sheets);
    for (std::uint16_t i = 0; i < sheets; ++i) {
        out.u16(0); // SUPBOOK 0
        out.u16(i);
        out.u16(i);
    }
    out.end();

    for (std::uint16_t i = 0; i < sheets; ++i) {
        const std::optional<Area>& area = book.sheets[i].printArea;
        if (!area) continue;
        out.begin(rt::Name);
        out.u16(0x0020); // built-in
        out.u8(0);       // no shortcut key
        out.u8(1);       // name length: one built-in code
        out.u16(11);     // formula length
        out.u16(0);
        out.u16(static_cast<std::uint16_t>(i + 1)); // local to sheet i
        out.u32(0);                                 // no menu, description, help, status texts
        out.u8(0);                                  // name stored one byte per character
        out.u8(0x06);                               // Print_Area
        out.u8(0x3B);                               // 3-D area reference
        out.u16(i);                                 // EXTERNSHEET reference
        out.u16(static_cast<std::uint16_t>(area->firstRow));
        out.u16(static_cast<std::uint16_t>(area->lastRow));
        out.u16(static_cast<std::uint16_t>(area->firstColumn)); // absolute row and column
        out.u16(static_cast<std::uint16_t>(area->lastColumn));
        out.end();
    }
}

void globals(RecordStream& out, WorkbookData& book, const StreamLayout& layout) {
    bof(out, GlobalsSubstream);
    out.begin(rt::CodePage);
    out.u16(1200); // UTF-16
    out.end();
    window1(out, book);
    fonts(out, book);
    numberFormats(out, book);
    styleFormats(out);
    cellFormats(out, book);
    normalStyle(out);
    boundSheets(out, book, layout);
    printAreas(out, book);
    book.strings.writeTo(out, static_cast<std::uint32_t>(layout.textCells));
    out.record(rt::Eof);
}

// The first and one past the last column that holds a cell; found from both
// ends, since most rows hold a cell in their first and last column.
std::pair<int, int> cellColumns(const Row& row) {
    const std::vector<Cell>& cells = row.cells;
    int end = static_cast<int>(cells.size());
    while (end > 0 && !cells[end - 1].present())
        --end;
    if (end == 0) return {0, 0};
    int first = 0;
    while (!cells[first].present())
        ++first;
    return {first, end};
}

bool rowRecorded(const Row& row) {
    return row.height != 0 || std::any_of(row.cells.begin(), row.cells.end(),
                                          [](const Cell& c) { return c.present(); });
}

void columnInfos(RecordStream& out, const SheetData& sheet) {
    auto plain = [](const Column& c) { return c.format == 0 && c.width == 0; };
    auto same = [](const Column& a, const Column& b) {
        return a.format == b.format && a.width == b.width;
    };
    for (int c = 0; c < MaxColumns;) {
        const Column& column = sheet.columns[c];
        int last = c;
        while (last + 1 < MaxColumns && same(sheet.columns[last + 1], column))
            ++last;
        if (!plain(column)) {
            out.begin(rt::ColInfo);
            out.u16(static_cast<std::uint16_t>(c));
            out.u16(static_cast<std::uint16_t>(last));
            out.u16(column.width ? column.width : DefaultColumnUnits);
            out.u16(static_cast<std::uint16_t>(StyleFormats + column.format));
            out.u16(0); // not hidden
            out.u16(0);
            out.end();
        }
        c = last + 1;
    }
}

void dimensions(RecordStream& out, const Used& used) {
    out.begin(rt::Dimensions);
    out.u32(used.firstRow < 0 ? 0 : static_cast<std::uint32_t>(used.firstRow));
    out.u32(used.firstRow < 0 ? 0 : static_cast<std::uint32_t>(used.lastRow + 1));
    out.u16(static_cast<std::uint16_t>(used.endColumn > 0 ? used.firstColumn : 0));
    out.u16(static_cast<std::uint16_t>(used.endColumn));
    out.u16(0);
    out.end();
}

constexpr std::size_t RowSize = 20; // header and payload

// One per row, like the cells: the record is put together whole.
void rowRecord(std::string& out, int r, const Row& row) {
    constexpr std::uint16_t Payload = RowSize - 4;
    auto [first, end] = cellColumns(row);
    std::size_t at = out.size();
    out.resize(at + 4 + Payload);
    char* p = put16(out.data() + at, rt::Row);
    p = put16(p, Payload);
    p = put16(p, static_cast<std::uint16_t>(r));
    p = put16(p, static_cast<std::uint16_t>(first));
    p = put16(p, static_cast<std::uint16_t>(end));
    p = put16(p, row.height ? row.height : DefaultRowTwips);
    p = put32(p, 0);
    // Bit 8 is always set; 0x40: the height is the row's own, not the font's.
    put32(p, row.height ? 0x0140 : 0x0100);
}

constexpr std::size_t BlankSize = 10;    // header and payload
constexpr std::size_t LabelSstSize = 14; // header and payload

// The bytes of a row's cell records; `texts` counts those with a text.
std::size_t cellsSize(const Row& row, std::uint64_t& texts) {
    std::size_t size = 0;
    for (const Cell& cell : row.cells)
        if (cell.present()) {
            bool blank = cell.text == Cell::NoText;
            size += blank ? BlankSize : LabelSstSize;
            texts += blank ? 0 : 1;
        }
    return size;
}

// The cells are most of the stream: the row's records are put together in
// one piece. `texts` counts the text cells.
void cellRecords(std::string& out, int r, const Row& row, std::uint64_t& texts) {
    std::size_t size = cellsSize(row, texts);
    if (size == 0) return;
    std::size_t at = out.size();
    out.resize(at + size);
    char* p = out.data() + at;
    for (int c = 0; c < static_cast<int>(row.cells.size()); ++c) {
        const Cell& cell = row.cells[c];
        if (!cell.present()) continue;
        bool blank = cell.text == Cell::NoText;
        p = put16(p, blank ? rt::Blank : rt::LabelSst);
        p = put16(p, blank ? BlankSize - 4 : LabelSstSize - 4);
        p = put16(p, static_cast<std::uint16_t>(r));
        p = put16(p, static_cast<std::uint16_t>(c));
        p = put16(p, static_cast<std::uint16_t>(StyleFormats + cell.format));
        if (!blank) p = put32(p, cell.text);
    }
}

// The rows in blocks of 32: the block's ROW records, then its cells. Returns
// the number of text cells. A counting stream gets the size of the records,
// not the records.
std::uint64_t rowBlocks(RecordStream& out, SheetData& sheet, Used& used) {
    std::string rows, cells;
    int block = -1;
    std::uint64_t texts = 0, size = 0;
    auto endBlock = [&] {
        out.records(rows);
        out.records(cells);
        rows.clear();
        cells.clear();
    };
    auto make = [&](int r, const Row& row) {
        if (r / RowsPerBlock != block) {
            endBlock();
            block = r / RowsPerBlock;
        }
        if (!rowRecorded(row)) return;
        used.add(r, row);
        rowRecord(rows, r, row);
        cellRecords(cells, r, row, texts);
    };
    auto count = [&](int r, const Row& row) {
        if (!rowRecorded(row)) return;
        used.add(r, row);
        size += RowSize + cellsSize(row, texts);
    };
    if (out.counting()) {
        sheet.rows.forEach(0, MaxRows - 1, count);
        out.skip(size);
    } else {
        sheet.rows.forEach(0, MaxRows - 1, make);
        endBlock();
    }
    return texts;
}

// Panes: 3 top left, 1 top right, 2 bottom left, 0 bottom right. The frozen
// corner's pane holds the selection; the others show their first cell.
int activePane(const SheetData& sheet) {
    if (sheet.frozenRows && sheet.frozenColumns) return 0;
    if (sheet.frozenRows) return 2;
    if (sheet.frozenColumns) return 1;
    return 3;
}

void window2(RecordStream& out, const SheetData& sheet, bool active) {
    std::uint16_t options = 0x00B6; // grid, headers, zeros, automatic colours, outline symbols
    if (active) options |= 0x0600;  // selected and shown
    if (sheet.frozenRows || sheet.frozenColumns) options |= 0x0108; // frozen, without a split
    out.begin(rt::Window2);
    out.u16(options);
    out.u16(0);  // top row shown
    out.u16(0);  // left column shown
    out.u32(64); // grid colour: automatic
    out.u16(0);
    out.u16(0);
    out.u32(0);
    out.end();
}

void pane(RecordStream& out, const SheetData& sheet) {
    out.begin(rt::Pane);
    out.u16(static_cast<std::uint16_t>(sheet.frozenColumns));
    out.u16(static_cast<std::uint16_t>(sheet.frozenRows));
    out.u16(static_cast<std::uint16_t>(sheet.frozenRows));    // first row of the lower panes
    out.u16(static_cast<std::uint16_t>(sheet.frozenColumns)); // first column of the right panes
    out.u8(static_cast<std::uint8_t>(activePane(sheet)));
    out.u8(0);
    out.end();
}

void selection(RecordStream& out, int paneNumber, int row, int column, const Area& area) {
    out.begin(rt::Selection);
    out.u8(static_cast<std::uint8_t>(paneNumber));
    out.u16(static_cast<std::uint16_t>(row));
    out.u16(static_cast<std::uint16_t>(column));
    out.u16(0); // the active cell is in the first area
    out.u16(1); // one area
    out.u16(static_cast<std::uint16_t>(area.firstRow));
    out.u16(static_cast<std::uint16_t>(area.lastRow));
    out.u8(static_cast<std::uint8_t>(area.firstColumn));
    out.u8(static_cast<std::uint8_t>(area.lastColumn));
    out.end();
}

void selections(RecordStream& out, const SheetData& sheet) {
    int r = sheet.frozenRows, c = sheet.frozenColumns;
    auto single = [&](int paneNumber, int row, int column) {
        selection(out, paneNumber, row, column, Area{row, column, row, column});
    };
    int active = activePane(sheet);
    if (active != 3) single(3, 0, 0);
    if (active == 0) {
        single(1, 0, c);
        single(2, r, 0);
    }
    selection(out, active, sheet.activeRow, sheet.activeColumn, sheet.selection);
}

// Writes sheet i as `layout` has it (what it does not know yet is written
// as zeros) and notes in `found` what the rows hold.
void sheetStream(RecordStream& out, WorkbookData& book, std::size_t i, const StreamLayout& layout,
                 StreamLayout& found) {
    SheetData& sheet = book.sheets[i];
    bof(out, SheetSubstream);
    out.begin(rt::DefaultRowHeight);
    out.u16(0);
    out.u16(DefaultRowTwips);
    out.end();
    out.begin(rt::DefColWidth);
    out.u16(DefaultColumnWidth);
    out.end();
    columnInfos(out, sheet);
    dimensions(out, layout.used.empty() ? Used{} : layout.used[i]);
    found.used.emplace_back();
    found.textCells += rowBlocks(out, sheet, found.used.back());
    window2(out, sheet, i == book.activeSheet);
    if (sheet.frozenRows || sheet.frozenColumns) pane(out, sheet);
    selections(out, sheet);
    out.record(rt::Eof);
}

// The stream as `layout` has it; returns what it found the stream to hold.
StreamLayout stream(RecordStream& out, WorkbookData& book, const StreamLayout& layout) {
    StreamLayout found;
    globals(out, book, layout);
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        found.sheetOffsets.push_back(out.position());
        sheetStream(out, book, i, layout, found);
    }
    if (out.position() < cfb::MiniStreamCutoff)
        out.zeros(static_cast<std::size_t>(cfb::MiniStreamCutoff - out.position()));
    out.flush();
    found.size = out.position();
    return found;
}

} // namespace

void Used::add(int r, const Row& row) {
    if (firstRow < 0) firstRow = r;
    lastRow = r;
    auto [first, end] = cellColumns(row);
    if (end > first) {
        firstColumn = std::min(firstColumn, first);
        endColumn = std::max(endColumn, end);
    }
}

StreamLayout layOut(WorkbookData& book) {
    RecordStream counted;
    return stream(counted, book, StreamLayout{});
}

void writeWorkbookStream(RecordStream& out, WorkbookData& book, const StreamLayout& layout) {
    StreamLayout written = stream(out, book, layout);
    // Both passes are one code: a difference is a fault of this writer.
    if (!(written == layout)) throw RuntimeError(err::InvalidCall);
}

} // namespace quarnel::spreadsheet::biff8
