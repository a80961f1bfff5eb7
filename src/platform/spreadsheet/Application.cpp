#include "Application.h"

#include "ApplicationError.h"
#include "CellReference.h"

namespace quarnel::spreadsheet {

Application::Application(DocumentOpener opener) : opener_(std::move(opener)) {}

Application::~Application() = default;

Workbook Application::workbooks(int index) {
    if (index < 1 || static_cast<std::size_t>(index) > books_.size()) throw subscriptOutOfRange();
    return Workbook(*this, *books_[index - 1]);
}

Workbook Application::activeWorkbook() {
    return Workbook(*this, activeBook());
}

biff8::WorkbookData& Application::activeBook() {
    if (books_.empty()) throw noObject();
    return *books_.back();
}

Range Application::columns(std::string_view columns) {
    biff8::WorkbookData& book = activeBook();
    auto area = parseColumns(columns);
    if (!area) throw applicationError();
    return Range(book, book.activeSheet, *area, true);
}

Range Application::selection() {
    biff8::WorkbookData& book = activeBook();
    return Range(book, book.activeSheet, book.sheets[book.activeSheet].selection);
}

Window Application::activeWindow() {
    return Window(activeBook());
}

} // namespace quarnel::spreadsheet
