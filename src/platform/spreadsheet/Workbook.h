#pragma once

#include "Worksheet.h"
#include "biff8/WorkbookData.h"

#include <string>

namespace quarnel::spreadsheet {

class Application;

// One open workbook, kept until it is saved (its rows and texts mostly in
// scratch files of the temporary folder). A handle: it stays
// valid until the workbook is closed.
class Workbook {
public:
    Workbook(Application& app, biff8::WorkbookData& book) : app_(&app), book_(&book) {}

    spreadsheet::Worksheets worksheets() const { return spreadsheet::Worksheets(*book_); }
    // Sheet `index`, from 1 (error 9 when there is none).
    Worksheet worksheets(int index) const;
    Worksheet activeSheet() const { return {*book_, book_->activeSheet}; }

    // Saves the workbook as an Excel 97-2003 file (BIFF8 in a compound file)
    // under filename, whatever its extension, replacing an existing file. The
    // file is written next to its target and renamed into place, so a failed
    // save leaves an existing file as it was. Errors come from the file system
    // (70 no permission, 76 missing folder, 61 disk full, …).
    void saveAs(const std::string& filename) const;
    // Closes the workbook without saving.
    void close() const;

    biff8::WorkbookData& data() const { return *book_; }

private:
    Application* app_;
    biff8::WorkbookData* book_;
};

// Application.Workbooks: the open workbooks.
class Workbooks {
public:
    explicit Workbooks(Application& app) : app_(&app) {}

    // A new workbook with one empty sheet "Tabelle1"; it becomes the active
    // workbook, its sheet the active sheet.
    Workbook add() const;
    // Shows a saved workbook to the user. This application reads no
    // workbooks: while it is visible, it hands the file to the desktop's
    // program for it. A missing file raises error 1004.
    void open(const std::string& filename) const;
    std::size_t count() const;

private:
    Application* app_;
};

} // namespace quarnel::spreadsheet
