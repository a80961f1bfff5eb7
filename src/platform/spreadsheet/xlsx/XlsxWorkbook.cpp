#include "XlsxWorkbook.h"

#include "platform/spreadsheet/ApplicationError.h"
#include "platform/spreadsheet/ArialMetrics.h"
#include "platform/spreadsheet/Utf16.h"
#include "runtime/RuntimeError.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <xlsxwriter.h>

namespace quarnel::spreadsheet::xlsx {

namespace {

constexpr double FontPoints = 8;
constexpr double RowPoints = 12;
// The column width libxlsxwriter takes counts characters of the default
// font's digit (7 pixels) and adds 5 pixels of its own.
constexpr double DigitPixels = 7;
constexpr double ColumnPadding = 5;
constexpr double MaxColumnWidth = 255;

// The library's failure as one of the runtime's numbers. The library keeps
// errno from the call that failed: a full disk is reported as such.
RuntimeError libraryError(lxw_error error, int errnoValue, const std::string& file) {
    if (errnoValue == ENOSPC || errnoValue == EDQUOT || errnoValue == EACCES ||
        errnoValue == EPERM || errnoValue == EROFS)
        return errorFromErrno(errnoValue, file);
    if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) return applicationError();
    return RuntimeError(err::DeviceIO, std::string(describeError(err::DeviceIO)) +
                                           " (die Arbeitsmappe " + file +
                                           " wurde nicht geschrieben: " + lxw_strerror(error) +
                                           ")");
}

double columnWidth(std::uint64_t units) {
    double pixels = arial::fittedPixels(units, FontPoints);
    return std::min(MaxColumnWidth, (pixels - ColumnPadding) / DigitPixels);
}

} // namespace

std::string tabelleName(int n) {
    return "Tabelle" + std::to_string(n);
}

// ---- XlsxTable

void XlsxTable::begin(std::span<const TableColumn> columns) {
    columns_.assign(columns.begin(), columns.end());
    addSheet();
}

void XlsxTable::addSheet() {
    Sheet sheet;
    sheet.worksheet = book_->addWorksheet(naming_(sheetCount() + 1));
    sheet.widest.assign(columns_.size(), 0);
    worksheet_set_row(sheet.worksheet, 0, RowPoints, nullptr);
    for (std::size_t c = 0; c < columns_.size(); ++c)
        writeCell(sheet, 0, c, columns_[c].label);
    sheets_.push_back(std::move(sheet));
}

void XlsxTable::writeCell(Sheet& sheet, std::int32_t row, std::size_t column,
                          std::string_view text) {
    if (text.empty()) return;
    thread_local std::u16string utf16; // one buffer for the many cells of an export
    toUtf16(text, utf16);
    if (utf16.size() > MaxCellUnits) throw applicationError();
    sheet.widest[column] = std::max(sheet.widest[column], arial::textUnits(utf16));
    cell_.assign(text);
    lxw_format* format = columns_[column].textFormat ? book_->textFormat_ : book_->plainFormat_;
    errno = 0;
    lxw_error error = worksheet_write_string(sheet.worksheet, static_cast<lxw_row_t>(row),
                                             static_cast<lxw_col_t>(column), cell_.c_str(), format);
    if (error != LXW_NO_ERROR) throw libraryError(error, errno, book_->shownName_);
}

void XlsxTable::addRow(std::span<const std::string_view> cells) {
    if (sheets_.empty() || sheets_.back().lastRow == rowsPerSheet_ - 1) addSheet();
    Sheet& sheet = sheets_.back();
    std::int32_t row = sheet.lastRow + 1;
    // Before the row's cells: the library writes a row out once the next one
    // is started, with the height it had by then.
    worksheet_set_row(sheet.worksheet, static_cast<lxw_row_t>(row), RowPoints, nullptr);
    std::size_t n = std::min(cells.size(), columns_.size());
    for (std::size_t c = 0; c < n; ++c)
        writeCell(sheet, row, c, cells[c]);
    sheet.lastRow = row;
    ++rows_;
}

void XlsxTable::finish() {
    for (const Sheet& sheet : sheets_)
        finishSheet(sheet);
}

void XlsxTable::finishSheet(const Sheet& sheet) {
    if (columns_.empty()) return;
    auto lastColumn = static_cast<lxw_col_t>(columns_.size() - 1);
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        auto column = static_cast<lxw_col_t>(c);
        lxw_format* format = columns_[c].textFormat ? book_->textFormat_ : nullptr;
        // A column without text keeps the default width.
        double width = sheet.widest[c] > 0 ? columnWidth(sheet.widest[c]) : LXW_DEF_COL_WIDTH;
        worksheet_set_column(sheet.worksheet, column, column, width, format);
    }
    worksheet_print_area(sheet.worksheet, 0, 0, static_cast<lxw_row_t>(sheet.lastRow),
                         lastColumn);
    worksheet_freeze_panes(sheet.worksheet, 1, 1);
}

// ---- XlsxWorkbook

XlsxWorkbook::XlsxWorkbook(const std::string& file, const std::string& temporaryFolder,
                           const std::string& shownName)
    : temporaryFolder_(temporaryFolder), shownName_(shownName) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = temporaryFolder_.empty() ? nullptr : temporaryFolder_.data();
    options.use_zip64 = LXW_FALSE;
    workbook_ = workbook_new_opt(file.c_str(), &options);
    if (!workbook_) throw RuntimeError(err::OutOfMemory);
    plainFormat_ = workbook_add_format(workbook_);
    format_set_font_name(plainFormat_, "Arial");
    format_set_font_size(plainFormat_, FontPoints);
    textFormat_ = workbook_add_format(workbook_);
    format_set_font_name(textFormat_, "Arial");
    format_set_font_size(textFormat_, FontPoints);
    format_set_num_format(textFormat_, "@");
}

XlsxWorkbook::~XlsxWorkbook() {
    // Freed without being written: a workbook that was not closed leaves no
    // file, and its temporary files go with it.
    if (workbook_) lxw_workbook_free(workbook_);
}

XlsxTable& XlsxWorkbook::addTable(SheetNaming naming, std::int32_t rowsPerSheet) {
    tables_.push_back(
        std::unique_ptr<XlsxTable>(new XlsxTable(*this, std::move(naming), rowsPerSheet)));
    return *tables_.back();
}

lxw_worksheet* XlsxWorkbook::addWorksheet(const std::string& name) {
    errno = 0;
    lxw_worksheet* worksheet = workbook_add_worksheet(workbook_, name.c_str());
    // In constant-memory mode a sheet starts with its temporary file.
    if (!worksheet || !worksheet->optimize_tmpfile)
        throw libraryError(LXW_ERROR_CREATING_TMPFILE, errno, shownName_);
    worksheets_.push_back(worksheet);
    return worksheet;
}

void XlsxWorkbook::checkTemporaryFiles() const {
    for (lxw_worksheet* worksheet : worksheets_) {
        std::FILE* file = worksheet->optimize_tmpfile;
        if (file && (std::fflush(file) != 0 || std::ferror(file)))
            throw errorFromErrno(errno == 0 ? ENOSPC : errno, shownName_);
    }
}

void XlsxWorkbook::close() {
    checkTemporaryFiles();
    errno = 0;
    lxw_error error = workbook_close(workbook_);
    int saved = errno;
    // workbook_close frees the workbook whatever its result.
    workbook_ = nullptr;
    if (error != LXW_NO_ERROR) throw libraryError(error, saved, shownName_);
}

} // namespace quarnel::spreadsheet::xlsx
