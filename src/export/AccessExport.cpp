#include "export/AccessExport.h"

#include "export/FamilienTable.h"
#include "runtime/NumberFormat.h"

namespace quarnel {

AccessTarget::AccessTarget(std::string path) : DatabaseTarget(std::move(path)) {}

AccessTarget::~AccessTarget() {
    abandon();
}

jet::Database AccessTarget::createDatabase(jet::Workspace& workspace) {
    // The user has agreed to replace an existing file before the run came
    // here; the new one takes its place only when complete.
    return workspace.CreateDatabase(path, dao::GeneralLocale,
                                    dao::DatabaseOption::Version30 | dao::DatabaseOption::Encrypt,
                                    jet::ExistingFile::ReplaceOnClose);
}

void AccessTarget::dropUnready() noexcept {
    // Nothing is written: the file is dropped with its objects.
    recordset.reset();
    familyRecordset.reset();
    database.reset();
}

void AccessTarget::afterUpdate() {
    std::int64_t total = database->cutCount();
    if (total == cutTotal) return;
    // The database keeps the first cut values with their tables and columns;
    // the row just added holds the newest of them. A row's number in its
    // table is its DatensatzNr, the individual's or the family's.
    for (const jet::CutText& cut : database->cutTexts(cuts.size()))
        cuts.push_back({cut.row, columnName(cut), cut.limit});
    cutTotal = total;
}

std::string_view AccessTarget::columnName(const jet::CutText& cut) {
    const auto column = static_cast<std::size_t>(cut.column);
    if (cut.table == FamilienTable) return familien::columns[column].name;
    return genealogie::columns[column].name;
}

std::string AccessTarget::reportCutValues(ExportHost& host) const {
    if (cutTotal == 0) return {};
    bool all255 = true;
    for (const CutValue& cut : cuts) {
        host.valueCut(cut.record, cut.column, cut.limit);
        all255 = all255 && cut.limit == static_cast<std::size_t>(dao::MaxTextSize);
    }
    std::string note = ", ";
    appendGrouped(note, cutTotal);
    note += cutTotal == 1 ? " Wert" : " Werte";
    return note + (all255 ? " auf 255 Zeichen gekürzt" : " gekürzt");
}

void AccessTarget::abandon() noexcept {
    // Without a row the old file stays as it was.
    if (rowsKept == 0) return discardEmpty();
    // The rows added so far are kept in a complete file, where the disk allows.
    try {
        closeDatabase();
    } catch (...) {
        rowsKept = familyRowsKept = 0;
    }
    // A file that could not be put in place is dropped: the output stays as
    // it was, and nothing else is left in the folder.
    database.reset();
}

void AccessTarget::discardEmpty() noexcept {
    // The file was never put in place: dropping it leaves the output as it
    // was, an old file included.
    dropUnready();
}

void Export_Access(ExportHost& host, const ExportPaths& paths) {
    AccessTarget target(paths.ExportFilePath);
    runExport(host, paths, target);
}

} // namespace quarnel
