#include "export/SqliteExport.h"

#include "export/FamilienTable.h"
#include "export/GenealogieTable.h"

#include <unistd.h>

namespace quarnel {

namespace {

struct SqliteEngine {
    using Database = sqlite::Database;
    using TableDef = sqlite::TableDef;
    using Field = sqlite::Field;
    using FieldType = sqlite::FieldType;
    static constexpr long AutoIncrement = sqlite::FieldAttribute::AutoIncrement;
};

using genealogie::columns;

} // namespace

SqliteTarget::SqliteTarget(std::string path) : path(std::move(path)) {}

SqliteTarget::~SqliteTarget() {
    abandon();
}

void SqliteTarget::open(ExportSteps& steps) {
    // The engine's own message for a wrong path names SQLite; the user gets
    // the runtime's, as for the other formats.
    probeNewOutput(path);
    sqlite::Workspace workspace;
    steps.run([&] {
        database = workspace.CreateDatabase(path, sqlite::GeneralLocale,
                                            sqlite::DatabaseOption::Version30 |
                                                sqlite::DatabaseOption::Encrypt);
    });
    // A file made but not ready for rows is removed again: a failed open
    // leaves nothing behind.
    try {
        prepareTable(workspace, steps);
    } catch (...) {
        close();
        ::unlink(path.c_str());
        throw;
    }
}

void SqliteTarget::prepareTable(sqlite::Workspace& workspace, ExportSteps& steps) {
    sqlite::TableDef table = genealogie::defineTable<SqliteEngine>(*database, tables());
    steps.run([&] { database->TableDefs().Append(table); });
    if (writesFamilies()) {
        sqlite::TableDef families = familien::defineTable<SqliteEngine>(*database);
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

void SqliteTarget::write(const RecordView& record, std::int32_t number,
                         const FieldSelection& fields, ExportSteps& steps) {
    recordset->AddNew();
    *values[0] = number;
    for (std::size_t i = 1; i < columns.size(); ++i) {
        if (!values[i]) continue;
        genealogie::CellText cell = genealogie::cellOf(columns[i], record, fields);
        if (!cell.assigned) continue;
        if (cell.null)
            *values[i] = sqlite::Null;
        else
            *values[i] = sqlite::borrow(cell.text); // the record outlives the Update
    }
    steps.run([&] {
        requireTransaction();
        recordset->Update();
    });
    ++rowsKept;
    recordset->Bookmark(recordset->LastModified());
}

void SqliteTarget::writeFamily(const FamilyView& family, std::int64_t number, ExportSteps& steps) {
    familyRecordset->AddNew();
    familien::assignRow(familyValues, family, number, sqlite::Null,
                        [](std::string_view text) { return sqlite::borrow(text); });
    steps.run([&] {
        requireTransaction();
        familyRecordset->Update();
    });
    ++familyRowsKept;
}

void SqliteTarget::requireTransaction() {
    // After a failing disk SQLite may drop the transaction, and every row of
    // the run with it. Carrying on would leave a table that silently lacks
    // its first rows, so the run ends with this error instead.
    if (!database->inTransaction())
        throw sqlite::engineError(sqlite::err::NoTransaction,
                                  "das Datenbankmodul hat sie nach einem Fehler des Datenträgers "
                                  "mit allen Datensätzen dieses Exports verworfen");
}

void SqliteTarget::finish(ExportSteps& steps) {
    steps.run([&] { database->CommitTrans(); });
    close();
}

void SqliteTarget::abandon() noexcept {
    if (!database) return;
    try {
        // Without a transaction SQLite has ended it after a failing disk, or
        // it never began: no row of the run is in the file either way.
        if (!database->inTransaction())
            rowsKept = familyRowsKept = 0;
        else
            database->CommitTrans();
    } catch (...) {
        // Close rolls the transaction back: none of its rows stay.
        rowsKept = familyRowsKept = 0;
    }
    close();
}

void SqliteTarget::discardEmpty() noexcept {
    // The file is this run's own: an existing one was removed at the question.
    close();
    if (rowsKept == 0) ::unlink(path.c_str());
}

void SqliteTarget::close() noexcept {
    if (recordset) recordset->Close();
    if (familyRecordset) familyRecordset->Close();
    if (database) database->Close();
    recordset.reset();
    familyRecordset.reset();
    database.reset();
}

} // namespace quarnel
