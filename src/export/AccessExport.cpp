#include "export/AccessExport.h"

#include "export/FamilienTable.h"
#include "export/GenealogieTable.h"
#include "runtime/NumberFormat.h"

namespace quarnel {

namespace {

struct JetEngine {
    using Database = jet::Database;
    using TableDef = jet::TableDef;
    using Field = jet::Field;
    using FieldType = jet::FieldType;
    static constexpr long AutoIncrement = jet::FieldAttribute::AutoIncrement;
};

using genealogie::columns;

} // namespace

AccessTarget::AccessTarget(std::string path) : path(std::move(path)) {}

AccessTarget::~AccessTarget() {
    abandon();
}

void AccessTarget::open(ExportSteps& steps) {
    // A wrong folder or name shows before anything is written, with the
    // runtime's message as for the other formats.
    probeNewOutput(path);
    jet::Workspace workspace;
    // The user has agreed to replace an existing file before the run came
    // here; the new one takes its place only when complete.
    steps.run([&] {
        database = workspace.CreateDatabase(
            path, jet::GeneralLocale, jet::DatabaseOption::Version30 | jet::DatabaseOption::Encrypt,
            jet::ExistingFile::ReplaceOnClose);
    });
    try {
        prepareTable(workspace, steps);
    } catch (...) {
        // A database not ready for rows is dropped: nothing is written.
        recordset.reset();
        familyRecordset.reset();
        database.reset();
        throw;
    }
}

void AccessTarget::prepareTable(jet::Workspace& workspace, ExportSteps& steps) {
    jet::TableDef table = genealogie::defineTable<JetEngine>(*database, tables());
    steps.run([&] { database->TableDefs().Append(table); });
    if (writesFamilies()) {
        jet::TableDef families = familien::defineTable<JetEngine>(*database);
        steps.run([&] { database->TableDefs().Append(families); });
    }
    // Replaces (and so releases) the database object of the creation.
    steps.run([&] { database = workspace.OpenDatabase(path, true, false); });
    steps.run([&] { recordset = database->OpenRecordset(genealogie::TableName); });
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (genealogie::hasColumn(columns[i], tables()))
            values[i] = &recordset->Fields(columns[i].name).Value;
    if (writesFamilies()) {
        steps.run([&] { familyRecordset = database->OpenRecordset(familien::TableName); });
        for (std::size_t i = 0; i < familien::columns.size(); ++i)
            familyValues[i] = &familyRecordset->Fields(familien::columns[i].name).Value;
    }
    steps.run([&] { database->BeginTrans(); });
}

void AccessTarget::write(const RecordView& record, std::int32_t number,
                         const FieldSelection& fields, ExportSteps& steps) {
    recordset->AddNew();
    *values[0] = number;
    for (std::size_t i = 1; i < columns.size(); ++i) {
        if (!values[i]) continue;
        genealogie::CellText cell = genealogie::cellOf(columns[i], record, fields);
        if (!cell.assigned) continue;
        if (cell.null)
            *values[i] = jet::Null;
        else
            *values[i] = jet::borrow(cell.text); // the record outlives the Update
    }
    steps.run([&] { recordset->Update(); });
    ++rowsKept;
    recordset->Bookmark(recordset->LastModified());
    noteCuts(number);
}

void AccessTarget::writeFamily(const FamilyView& family, std::int64_t number, ExportSteps& steps) {
    familyRecordset->AddNew();
    familien::assignRow(familyValues, family, number, jet::Null,
                        [](std::string_view text) { return jet::borrow(text); });
    steps.run([&] { familyRecordset->Update(); });
    ++familyRowsKept;
}

void AccessTarget::noteCuts(std::int32_t number) {
    std::int64_t total = database->cutCount();
    if (total == cutTotal) return;
    // The writer keeps the first cut cells with their columns; the row just
    // added holds the newest of them.
    const std::vector<jet::CutCell>& cells = database->cutCells();
    for (std::size_t i = cuts.size(); i < cells.size(); ++i)
        cuts.push_back({number, columns[static_cast<std::size_t>(cells[i].column)].name});
    cutTotal = total;
}

std::string AccessTarget::reportCutValues(ExportHost& host) const {
    if (cutTotal == 0) return {};
    for (const CutValue& cut : cuts)
        host.valueCut(cut.record, cut.column, jet::MaxTextSize);
    std::string note = ", ";
    appendGrouped(note, cutTotal);
    note += cutTotal == 1 ? " Wert" : " Werte";
    return note + " auf 255 Zeichen gekürzt";
}

void AccessTarget::finish(ExportSteps& steps) {
    steps.run([&] { database->CommitTrans(); });
    // A folder that turned read-only refuses the file's name: error 70, and
    // after "OK" the written file is put in place again.
    steps.run([&] { closeFile(); });
}

void AccessTarget::closeFile() {
    if (recordset) recordset->Close();
    recordset.reset();
    if (familyRecordset) familyRecordset->Close();
    familyRecordset.reset();
    if (!database) return;
    database->Close();
    database.reset();
}

void AccessTarget::abandon() noexcept {
    // The rows added so far are kept in a complete file, where the disk allows.
    try {
        closeFile();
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
    recordset.reset();
    familyRecordset.reset();
    database.reset();
}

void Export_Access(ExportHost& host, const ExportPaths& paths) {
    AccessTarget target(paths.ExportFilePath);
    runExport(host, paths, target);
}

} // namespace quarnel
