#pragma once

#include "CellCuts.h"
#include "ExportRun.h"
#include "SheetColumns.h"
#include "platform/spreadsheet/xlsx/XlsxWorkbook.h"
#include "runtime/AtomicFile.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quarnel {

// The .xlsx workbook (Office Open XML) through libxlsxwriter: the content and
// finish of the .xls export (a header row with the workbook's labels, one row
// per individual, every cell text, date columns in text format, Arial 8,
// fitted columns, rows 12 points high, the used area as print area, panes
// frozen at B2), with notes and sources too. A sheet holds its header and
// 1,048,575 individuals; more continue on "Tabelle2", … A cell holds 32,767
// characters: a longer text is cut and counted as in the .xls.
//
// Memory stays flat: the rows go to the library's temporary files (in the
// system's temporary folder, $TMPDIR or /tmp) as they come. The library writes the workbook at
// the end into an unnamed file of the output's folder (AtomicFile, which it
// opens through /proc), and only a complete one takes the output's place: a
// run that ends early or is killed leaves the old file, or none.
class XlsxTarget : public ExportTarget {
public:
    explicit XlsxTarget(std::string path);
    ~XlsxTarget() override;

    std::string_view moduleText() const override { return " in Modul Export_Xlsx "; }
    std::string_view keepFileWarning() const override { return RenameToKeepWarning; }
    bool appendsAfterNo() const override { return false; }
    bool opensBeforeInput() const override { return true; }

    void open(ExportSteps& steps) override;
    void begin(const FieldSelection& fields, ExportSteps& steps) override;
    void write(const RecordView& record, std::int32_t number, const FieldSelection& fields,
               ExportSteps& steps) override;
    // The families on sheets "Familien" of their own, after the individuals'.
    void writeFamily(const FamilyView& family, std::int64_t number, ExportSteps& steps) override;
    void finish(ExportSteps& steps) override;
    // Asks "Excel-Datei jetzt öffnen ?" and shows the file on a Yes.
    void afterCompletion(ExportHost& host, ExportSteps& steps) override;
    std::string reportCutValues(ExportHost& host) const override { return cuts_.report(host); }
    void abandon() noexcept override;
    std::int64_t recordsKept() const override { return saved_ ? personsSaved_ : 0; }
    std::int64_t familiesKept() const override { return saved_ ? familiesSaved_ : 0; }

    // A further table on sheets of its own, named by `naming` (the families),
    // after open(): its header row now, its rows through addRow. Every table
    // is finished and saved with the individuals'.
    using Table = spreadsheet::xlsx::XlsxTable;
    Table& addTable(spreadsheet::xlsx::SheetNaming naming, std::span<const TableColumn> columns);
    // One row of `table`: texts past a cell's limit are cut and counted under
    // record `number` and their column's label.
    void addRow(Table& table, std::span<const std::string_view> cells,
                std::span<const TableColumn> columns, std::int64_t number);

private:
    std::string path_;
    std::unique_ptr<AtomicFile> file_;
    std::unique_ptr<spreadsheet::xlsx::XlsxWorkbook> book_;
    Table* persons_ = nullptr;
    Table* families_ = nullptr;
    std::vector<Table*> tables_;
    PersonRows rows_;
    std::vector<std::string_view> cut_; // the cells of one row as written
    CellCuts cuts_;
    // The rows of each table, counted before the workbook (which owns the
    // tables) goes.
    std::int64_t personsSaved_ = 0;
    std::int64_t familiesSaved_ = 0;
    bool saved_ = false;
};

void Export_Xlsx(ExportHost& host, const ExportPaths& paths);

} // namespace quarnel
