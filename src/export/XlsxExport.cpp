#include "XlsxExport.h"

#include "ExportHost.h"
#include "FamilienTable.h"

#include <cstdlib>

namespace quarnel {

namespace {

// The library's temporary files have a name for a moment before they are
// unlinked: a run killed then leaves one behind. That must be the system's
// temporary folder, never the user's.
std::string temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "";
}

// "Familien", "Familien2", …: the families' sheets, named as the .xls
// export names them.
std::string familySheetName(int n) {
    std::string name(familien::TableName);
    return n > 1 ? name + std::to_string(n) : name;
}

} // namespace

XlsxTarget::XlsxTarget(std::string path) : path_(std::move(path)) {}

XlsxTarget::~XlsxTarget() {
    abandon();
}

void XlsxTarget::open(ExportSteps&) {
    probeNewOutput(path_);
    file_ = std::make_unique<AtomicFile>(path_);
    book_ = std::make_unique<spreadsheet::xlsx::XlsxWorkbook>(file_->writablePath(),
                                                               temporaryFolder(), path_);
}

XlsxTarget::Table& XlsxTarget::addTable(spreadsheet::xlsx::SheetNaming naming,
                                        std::span<const TableColumn> columns) {
    Table& table = book_->addTable(std::move(naming));
    std::vector<spreadsheet::xlsx::TableColumn> header;
    for (const TableColumn& column : columns)
        header.push_back({column.label, column.textFormat});
    table.begin(header);
    tables_.push_back(&table);
    return table;
}

void XlsxTarget::addRow(Table& table, std::span<const std::string_view> cells,
                        std::span<const TableColumn> columns, std::int64_t number) {
    cut_.assign(cells.begin(), cells.end());
    for (std::size_t i = 0; i < cut_.size() && i < columns.size(); ++i)
        cut_[i] = cuts_.cut(cut_[i], number, columns[i].label);
    table.addRow(cut_);
}

void XlsxTarget::begin(const FieldSelection& fields, ExportSteps&) {
    if (!persons_) persons_ = &addTable(spreadsheet::xlsx::tabelleName, rows_.columnsFor(fields));
}

void XlsxTarget::writeFamily(const FamilyView& family, std::int64_t number, ExportSteps& steps) {
    if (!families_) {
        // A family before the first individual: the individuals' sheet is
        // made first all the same, with the boxes of the start.
        begin(tables(), steps);
        families_ = &addTable(familySheetName, familien::tableColumns);
    }
    addRow(*families_, familien::cellsOf(family), familien::tableColumns, number);
}

void XlsxTarget::write(const RecordView& record, std::int32_t number,
                       const FieldSelection& fields, ExportSteps&) {
    std::span<const std::string_view> cells = rows_.cellsOf(record, fields);
    addRow(*persons_, cells, rows_.columnsFor(fields), number);
}

void XlsxTarget::finish(ExportSteps& steps) {
    for (Table* table : tables_)
        table->finish();
    personsSaved_ = persons_ ? persons_->rows() : 0;
    familiesSaved_ = families_ ? families_->rows() : 0;
    persons_ = families_ = nullptr;
    tables_.clear();
    // Written once: the library frees the workbook whatever the outcome, so a
    // failure here (a full disk) ends the run with the old file in place.
    book_->close();
    book_.reset();
    // A folder that turned read-only keeps the written file for another try.
    steps.run([&] { file_->commit(); });
    saved_ = true;
}

void XlsxTarget::afterCompletion(ExportHost& host, ExportSteps&) {
    if (host.messageBox(OpenWorkbookQuestion, mb::YesNo, AppTitle) != mb::AnswerYes) return;
    host.openDocument(path_);
}

void XlsxTarget::abandon() noexcept {
    book_.reset();
    file_.reset();
}

void Export_Xlsx(ExportHost& host, const ExportPaths& paths) {
    XlsxTarget target(paths.ExportFilePath);
    runExport(host, paths, target);
}

} // namespace quarnel
