#pragma once

#include "CellCuts.h"
#include "ExportHost.h"
#include "ExportRun.h"
#include "ExportTarget.h"
#include "FamilienTable.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel {

// The workbook export: a header row, one row per individual, one column per
// selected field of boxes 1 to 8 and 11, every value as text. With the
// families' box, the sheet "Familien" after the individuals' sheets holds a
// header row and one row per family (continued on "Familien2", … as the
// individuals' sheets are), with the same finish. At the end the used
// area gets Arial 8, fitted column widths and rows 12 points high, and becomes
// the print area; the panes freeze at B2. The
// workbook is then saved under ExportFilePath, and after the completion text
// the user may open it.
//
// The target drives a spreadsheet application through its object model, in
// the order the application expects (see the member functions). `App` is the
// application's type: Quarnel's own (spreadsheet::Application) or, in tests,
// a stand-in that records the calls.
//
// A sheet holds 65,536 rows: the header and 65,535 individuals. Further
// individuals continue on new sheets ("Tabelle2", …), each with its header row
// and the same finish. Without any individual the workbook keeps one empty
// sheet, the finish is left out, and the workbook is saved as it is.
template <class App> class ExcelTarget : public ExportTarget {
public:
    using Factory = std::function<std::unique_ptr<App>()>;

    static constexpr std::int32_t RowsPerSheet = 65536;

    ExcelTarget(std::string path, Factory create)
        : path_(std::move(path)), create_(std::move(create)) {}

    std::string_view moduleText() const override { return " in Modul Export_Excel "; }
    std::string_view keepFileWarning() const override { return RenameToKeepWarning; }
    bool appendsAfterNo() const override { return false; }
    bool readsNotesAndSources() const override { return false; }
    bool opensBeforeInput() const override { return true; }

    // Creates the application, keeps it hidden and adds the workbook. The
    // file is written only by the save at the end; whether it can be made is
    // found out now, before the first row.
    void open(ExportSteps&) override {
        probeNewOutput(path_);
        AppExcel = create_();
        AppExcel->setVisible(false);
        AppExcel->workbooks().add();
    }

    void begin(const FieldSelection& fields, ExportSteps&) override { writeHeader(1, fields); }

    void write(const RecordView& record, std::int32_t number, const FieldSelection& fields,
               ExportSteps&) override {
        constexpr std::int32_t perSheet = RowsPerSheet - 1;
        int sheet = static_cast<int>((number - 1) / perSheet) + 1;
        std::int32_t row = (number - 1) % perSheet + 2;
        if (sheet > static_cast<int>(sheets_.size())) {
            if (familySheets_.empty()) {
                AppExcel->workbooks(1).worksheets().add();
            } else {
                // The families' sheets stay after the individuals'.
                AppExcel->workbooks(1).worksheets().add(static_cast<std::size_t>(sheet));
                AppExcel->workbooks(1).worksheets(sheet).setName("Tabelle" + std::to_string(sheet));
            }
            writeHeader(sheet, fields);
        }
        // The sheet once per row, not once per cell: the workbook and the
        // sheet stay the same across the row.
        auto worksheet = AppExcel->workbooks(1).worksheets(sheet);
        std::int16_t c = 0;
        for (int box = 1; box <= LastBox; ++box) {
            if (!inWorkbook(box) || !fields.has(box)) continue;
            for (std::size_t i = 0; i < fieldsOf(box).size(); ++i) {
                std::string_view value = record.*fieldsOf(box)[i];
                value = cuts_.cut(value, number, labels[box - 1][i]);
                worksheet.cells(row, ++c).setValue(value);
            }
        }
        sheets_[sheet - 1] = {row, c};
        ++written_;
    }

    void writeFamily(const FamilyView& family, std::int64_t number, ExportSteps&) override {
        constexpr std::int32_t perSheet = RowsPerSheet - 1;
        std::size_t k = static_cast<std::size_t>((number - 1) / perSheet);
        auto row = static_cast<std::int32_t>((number - 1) % perSheet + 2);
        if (k == familySheets_.size()) addFamilySheet();
        auto worksheet = AppExcel->workbooks(1).worksheets(familySheet(k));
        std::int16_t c = 0;
        for (std::size_t i = familien::firstWritten; i < familien::columns.size(); ++i) {
            std::string_view value =
                cuts_.cut(family.*familien::columns[i].field, number, familien::columns[i].label);
            worksheet.cells(row, ++c).setValue(value);
        }
        familySheets_[k] = {row, c};
        ++familiesWritten_;
    }

    // The finish of every sheet that has rows; with several sheets each is
    // activated for its turn, and the first is active at the end.
    void finish(ExportSteps& steps) override {
        bool several = sheets_.size() + familySheets_.size() > 1;
        for (std::size_t i = 0; i < sheets_.size(); ++i) {
            int sheet = static_cast<int>(i) + 1;
            if (several) AppExcel->workbooks(1).worksheets(sheet).activate();
            finishSheet(sheet, sheets_[i]);
        }
        for (std::size_t k = 0; k < familySheets_.size(); ++k) {
            AppExcel->workbooks(1).worksheets(familySheet(k)).activate();
            finishSheet(familySheet(k), familySheets_[k]);
        }
        if (several) AppExcel->workbooks(1).worksheets(1).activate();
        // Saved before the completion text, so that the text never reports
        // rows that a failed save lost.
        AppExcel->application().setDisplayAlerts(false);
        steps.run([&] { AppExcel->activeWorkbook().saveAs(path_); });
        saved_ = true;
    }

    // Closes and quits; then offers to open the saved file.
    void afterCompletion(ExportHost& host, ExportSteps&) override {
        AppExcel->activeWorkbook().close();
        AppExcel->application().quit();
        AppExcel.reset();
        if (host.messageBox(OpenWorkbookQuestion, mb::YesNo, AppTitle) != mb::AnswerYes) return;
        AppExcel = create_();
        AppExcel->setVisible(true);
        AppExcel->workbooks().open(path_);
    }

    std::string reportCutValues(ExportHost& host) const override { return cuts_.report(host); }
    // No call on the application: the run ends, and the unsaved workbook
    // goes with the reference.
    void abandon() noexcept override { AppExcel.reset(); }

    // Rows reach the file only with the save.
    std::int64_t recordsKept() const override { return saved_ ? written_ : 0; }
    std::int64_t familiesKept() const override { return saved_ ? familiesWritten_ : 0; }

    // The window's reference to the spreadsheet application.
    std::unique_ptr<App> AppExcel;

private:
    // Boxes 9 and 10 are not part of a workbook, 12 writes sheets of its own.
    static constexpr int LastBox = FieldSelection::ParentsBox;
    static bool inWorkbook(int box) { return box <= 8 || box == FieldSelection::ParentsBox; }

    struct SheetUse {
        std::int32_t lastRow = 0;
        std::int16_t lastColumn = 0;
    };

    static constexpr std::array<std::array<std::string_view, 3>, LastBox> labels = {{
        {"Index", {}},
        {"Nachname", "Vorname"},
        {"Geburtsdatum", "Geburtsort"},
        {"Taufdatum", "Taufort"},
        {"Todesdatum", "Todesort"},
        {"Beruf", {}},
        {"Geschlecht", {}},
        {"Family-Index", {}},
        {},
        {},
        {"Eltern-Index", "Vater", "Mutter"},
    }};

    static bool isDateBox(int box) { return box >= 3 && box <= 5; }

    // Column letter of column c: the character with code 64 + c.
    static std::string letter(std::int16_t c) { return std::string(1, static_cast<char>(64 + c)); }

    auto cells(int sheet, std::int32_t row, std::int16_t column) {
        return AppExcel->workbooks(1).worksheets(sheet).cells(row, column);
    }

    // The date column of boxes 3 to 5 gets the text format before its label,
    // so that the dates below it stay the texts written.
    void writeHeader(int sheet, const FieldSelection& fields) {
        std::int16_t c = 0;
        for (int box = 1; box <= LastBox; ++box) {
            if (!inWorkbook(box) || !fields.has(box)) continue;
            for (std::size_t i = 0; i < labels[box - 1].size(); ++i) {
                std::string_view label = labels[box - 1][i];
                if (label.empty()) continue;
                writeLabel(sheet, ++c, label, isDateBox(box) && i == 0);
            }
        }
        sheets_.push_back({1, c});
    }

    void writeLabel(int sheet, std::int16_t c, std::string_view label, bool date) {
        if (date) {
            std::string column = letter(c) + ":" + letter(c);
            AppExcel->columns(column).select();
            AppExcel->selection().setNumberFormat("@");
        }
        cells(sheet, 1, c).setValue(label);
    }

    // The families' sheets follow the individuals': number k (from 0) is
    // sheet familySheet(k).
    int familySheet(std::size_t k) const { return static_cast<int>(sheets_.size() + k) + 1; }

    void addFamilySheet() {
        std::size_t k = familySheets_.size();
        AppExcel->workbooks(1).worksheets().add();
        std::string name(familien::TableName);
        if (k > 0) name += std::to_string(k + 1);
        AppExcel->workbooks(1).worksheets(familySheet(k)).setName(name);
        std::int16_t c = 0;
        for (std::size_t i = familien::firstWritten; i < familien::columns.size(); ++i)
            writeLabel(familySheet(k), ++c, familien::columns[i].label, familien::columns[i].date);
        familySheets_.push_back({1, c});
    }

    void finishSheet(int sheet, const SheetUse& use) {
        std::string lastRow = std::to_string(use.lastRow);
        std::string used = "A1:" + letter(use.lastColumn) + lastRow;
        auto worksheet = AppExcel->workbooks(1).worksheets(sheet);
        worksheet.range(used).select();
        worksheet.pageSetup().setPrintArea("$A$1:$" + letter(use.lastColumn) + "$" + lastRow);
        AppExcel->selection().font().setName("Arial");
        AppExcel->selection().font().setSize(8);
        AppExcel->selection().columns().autoFit();
        AppExcel->selection().setRowHeight(12);
        worksheet.range("A1").select();
        worksheet.range("B2").select();
        AppExcel->activeWindow().setFreezePanes(true);
    }

    std::string path_;
    Factory create_;
    std::vector<SheetUse> sheets_;
    std::vector<SheetUse> familySheets_;
    std::int64_t written_ = 0;
    std::int64_t familiesWritten_ = 0;
    CellCuts cuts_;
    bool saved_ = false;
};

} // namespace quarnel
