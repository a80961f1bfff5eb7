#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace quarnel::spreadsheet::xlsx {

// One column of a table: its header label, and whether it is formatted as
// text ("@"), so that a date written as text stays the text written.
struct TableColumn {
    std::string_view label;
    bool textFormat;
};

// The sheet name of the n-th sheet of a table (from 1): "Tabelle1", …
using SheetNaming = std::function<std::string(int n)>;

class XlsxWorkbook;

// A table written row by row onto the sheets of a workbook, in constant
// memory: each row goes to the sheet's temporary file as soon as the next one
// starts. A sheet holds its header row and RowsPerSheet - 1 rows; further
// rows continue on a new sheet with the header again. Every cell is text in
// Arial 8; at finish() each sheet gets its columns fitted to their widest
// text, its rows 12 points high, its used area as print area and its panes
// frozen at B2 (the header row and the first column stay in view).
class XlsxTable {
public:
    static constexpr std::int32_t RowsPerSheet = 1048576;
    // A cell holds at most this many UTF-16 units; the caller cuts longer
    // texts (a longer one raises error 1004).
    static constexpr std::size_t MaxCellUnits = 32767;

    // The header row of the first sheet; later sheets repeat it.
    void begin(std::span<const TableColumn> columns);
    // One row below the last, one text per column (an empty text leaves the
    // cell blank). Raises RuntimeError when the library refuses it.
    void addRow(std::span<const std::string_view> cells);
    // The finish of every sheet with rows.
    void finish();

    std::int64_t rows() const { return rows_; }
    int sheetCount() const { return static_cast<int>(sheets_.size()); }

private:
    friend class XlsxWorkbook;
    XlsxTable(XlsxWorkbook& book, SheetNaming naming, std::int32_t rowsPerSheet)
        : book_(&book), naming_(std::move(naming)), rowsPerSheet_(rowsPerSheet) {}

    struct Sheet {
        lxw_worksheet* worksheet = nullptr;
        std::int32_t lastRow = 0; // from 0: the header
        // The widest text of each column in font units.
        std::vector<std::uint64_t> widest;
    };
    void addSheet();
    void writeCell(Sheet& sheet, std::int32_t row, std::size_t column, std::string_view text);
    void finishSheet(const Sheet& sheet);

    XlsxWorkbook* book_;
    SheetNaming naming_;
    std::int32_t rowsPerSheet_;
    std::vector<TableColumn> columns_;
    std::vector<Sheet> sheets_;
    std::int64_t rows_ = 0;
    std::string cell_; // a text with its terminator, as the library takes it
};

// A workbook (Office Open XML, .xlsx) written through libxlsxwriter in its
// constant-memory mode: memory stays flat whatever the number of rows. The
// library writes the file only at close(), under `file`, and keeps the rows
// until then in temporary files in `temporaryFolder` (empty: the system's),
// each unlinked right after it is made. Without close()
// nothing is written. Errors name the workbook as `shownName`.
class XlsxWorkbook {
public:
    // Raises RuntimeError when the library cannot start the workbook.
    XlsxWorkbook(const std::string& file, const std::string& temporaryFolder,
                 const std::string& shownName);
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    // A table whose sheets are added after those already there; a sheet
    // holds `rowsPerSheet` rows with its header (tests make it small).
    XlsxTable& addTable(SheetNaming naming, std::int32_t rowsPerSheet = XlsxTable::RowsPerSheet);
    // Writes the file. Raises RuntimeError: 61 for a full disk, 70 for a
    // missing right, 57 for any other failure the library reports.
    void close();

private:
    friend class XlsxTable;
    lxw_worksheet* addWorksheet(const std::string& name);
    // A failed write of a sheet's temporary file: the rows it lost must not
    // go unnoticed into a file that looks complete.
    void checkTemporaryFiles() const;

    lxw_workbook* workbook_ = nullptr;
    lxw_format* textFormat_ = nullptr;  // Arial 8, "@"
    lxw_format* plainFormat_ = nullptr; // Arial 8
    std::string temporaryFolder_;
    std::string shownName_;
    std::vector<std::unique_ptr<XlsxTable>> tables_;
    std::vector<lxw_worksheet*> worksheets_;
};

// "Tabelle1", "Tabelle2", …: the sheet names the .xls export gives too.
std::string tabelleName(int n);

} // namespace quarnel::spreadsheet::xlsx
