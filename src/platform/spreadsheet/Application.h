#pragma once

#include "Range.h"
#include "Window.h"
#include "Workbook.h"
#include "biff8/WorkbookData.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::spreadsheet {

// Quarnel's own spreadsheet application: the object model an export drives
// (Visible, Workbooks.Add, Cells(…).Value, Columns(…).Select, Selection,
// NumberFormat, Font, Columns.AutoFit, RowHeight, PageSetup.PrintArea,
// ActiveWindow.FreezePanes, DisplayAlerts, SaveAs, Close, Quit,
// Workbooks.Open), typed, with the workbook in memory until SaveAs writes it.
// It shows no window and asks nothing. A failing call raises RuntimeError
// with the number the application reports (1004, 9, 91, or the file
// system's).
//
// Handles (Workbook, Worksheet, Range, …) point into the application; they
// are valid while their workbook is open.
class Application {
public:
    // Shows a saved file with the desktop's program for it (Workbooks.Open).
    using DocumentOpener = std::function<void(const std::string& path)>;

    explicit Application(DocumentOpener opener = {});
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    void setVisible(bool visible) { visible_ = visible; }
    bool visible() const { return visible_; }

    spreadsheet::Workbooks workbooks() { return spreadsheet::Workbooks(*this); }
    // Workbook `index`, from 1 (error 9 when there is none).
    Workbook workbooks(int index);
    Workbook activeWorkbook();

    // Whole columns of the active sheet, e.g. "D:D".
    Range columns(std::string_view columns);
    // The selected cells of the active sheet.
    Range selection();
    Window activeWindow();

    // AppExcel.Application: the application itself.
    Application& application() { return *this; }

    // Whether the application would ask before replacing a file; it never
    // asks, so this only records the setting.
    void setDisplayAlerts(bool alerts) { displayAlerts_ = alerts; }
    bool displayAlerts() const { return displayAlerts_; }

    // Closes every workbook without saving.
    void quit() { books_.clear(); }

private:
    friend class Workbook;
    friend class Workbooks;

    biff8::WorkbookData& activeBook();

    std::vector<std::unique_ptr<biff8::WorkbookData>> books_; // the last one is active
    bool visible_ = false;
    bool displayAlerts_ = true;
    DocumentOpener opener_;
};

} // namespace quarnel::spreadsheet
