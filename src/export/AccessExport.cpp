#include "export/AccessExport.h"

#include "runtime/Text.h"

#include <unistd.h>

namespace quarnel {

namespace {

constexpr std::string_view TableName = "Genealogie";

// One column of Genealogie: its definition and what a row writes into it.
struct Column {
    std::string_view name;
    jet::FieldType type;
    int size;        // declared text size; 0: the engine's default
    long attributes; // set instead of AllowZeroLength
    bool allowZeroLength;
    int box;           // the check box that writes it; 0: always written
    RecordField field; // the record field it takes
    bool trimmed;      // leading and trailing blanks removed first
};

using jet::FieldType;
constexpr long AutoIncrement = jet::FieldAttribute::AutoIncrement;

// The table in column order, which is also box order.
constexpr std::array<Column, 15> columns = {{
    {"DatensatzNr", FieldType::Long, 0, AutoIncrement, false, 0, nullptr, false},
    {"IndexNr", FieldType::Text, 10, 0, false, 1, &RecordView::IndexNr, false},
    {"Nachname", FieldType::Text, 0, 0, false, 2, &RecordView::Nachname, false},
    {"Vorname", FieldType::Text, 0, 0, true, 2, &RecordView::Vorname, false},
    {"GebDatum", FieldType::Text, 10, 0, true, 3, &RecordView::GebDatum, false},
    {"GebOrt", FieldType::Text, 0, 0, true, 3, &RecordView::GebOrt, false},
    {"TaufDatum", FieldType::Text, 10, 0, true, 4, &RecordView::TaufDatum, false},
    {"TaufOrt", FieldType::Text, 0, 0, true, 4, &RecordView::TaufOrt, false},
    {"TodDatum", FieldType::Text, 10, 0, true, 5, &RecordView::TodDatum, false},
    {"TodOrt", FieldType::Text, 0, 0, true, 5, &RecordView::TodOrt, false},
    {"Beruf", FieldType::Text, 0, 0, true, 6, &RecordView::Beruf, false},
    {"Geschlecht", FieldType::Text, 9, 0, true, 7, &RecordView::Geschlecht, false},
    {"Family", FieldType::Text, 10, 0, true, 8, &RecordView::Family, false},
    {"Notiz", FieldType::Memo, 0, 0, true, 9, &RecordView::Notiz, true},
    {"Quelle", FieldType::Memo, 0, 0, true, 10, &RecordView::Quelle, true},
}};

jet::TableDef defineTable(const jet::Database& database) {
    jet::TableDef table = database.CreateTableDef(std::string(TableName));
    for (const Column& column : columns) {
        // A fresh field object for every column.
        jet::Field field;
        field.Name = column.name;
        field.Type = column.type;
        if (column.size > 0) field.Size = column.size;
        if (column.attributes != 0)
            field.Attributes = column.attributes;
        else
            field.AllowZeroLength = column.allowZeroLength;
        table.Fields.Append(std::move(field));
    }
    return table;
}

} // namespace

AccessTarget::AccessTarget(std::string path) : path(std::move(path)) {}

AccessTarget::~AccessTarget() {
    abandon();
}

void AccessTarget::open(ExportSteps& steps) {
    // The engine's own message for a wrong path names SQLite; the user gets
    // the runtime's, as for the other formats.
    probeNewOutput(path);
    jet::Workspace workspace;
    steps.run([&] {
        database =
            workspace.CreateDatabase(path, jet::GeneralLocale,
                                     jet::DatabaseOption::Version30 | jet::DatabaseOption::Encrypt);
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

void AccessTarget::prepareTable(jet::Workspace& workspace, ExportSteps& steps) {
    jet::TableDef table = defineTable(*database);
    steps.run([&] { database->TableDefs().Append(table); });
    // Replaces (and so releases) the database object of the creation.
    steps.run([&] { database = workspace.OpenDatabase(path, true, false); });
    steps.run([&] { recordset = database->OpenRecordset(TableName); });
    for (std::size_t i = 0; i < columns.size(); ++i)
        values[i] = &recordset->Fields(columns[i].name).Value;
    steps.run([&] { database->BeginTrans(); });
}

void AccessTarget::write(const RecordView& record, std::int32_t number,
                         const FieldSelection& fields, ExportSteps& steps) {
    recordset->AddNew();
    *values[0] = number;
    for (std::size_t i = 1; i < columns.size(); ++i) {
        const Column& column = columns[i];
        if (!fields.has(column.box)) continue;
        std::string_view value = record.*column.field;
        if (column.trimmed) value = text::Trim(value);
        // An individual without a name still gets its row.
        if (value.empty() && !column.allowZeroLength)
            *values[i] = jet::Null;
        else
            *values[i] = jet::borrow(value); // the record outlives the Update
    }
    steps.run([&] {
        requireTransaction();
        recordset->Update();
    });
    ++rowsKept;
    recordset->Bookmark(recordset->LastModified());
}

void AccessTarget::requireTransaction() {
    // After a failing disk SQLite may drop the transaction, and every row of
    // the run with it. Carrying on would leave a table that silently lacks
    // its first rows, so the run ends with this error instead.
    if (!database->inTransaction())
        throw jet::engineError(jet::err::NoTransaction,
                               "das Datenbankmodul hat sie nach einem Fehler des Datenträgers "
                               "mit allen Datensätzen dieses Exports verworfen");
}

void AccessTarget::finish(ExportSteps& steps) {
    steps.run([&] { database->CommitTrans(); });
    close();
}

void AccessTarget::abandon() noexcept {
    if (!database) return;
    try {
        // Without a transaction SQLite has ended it after a failing disk, or
        // it never began: no row of the run is in the file either way.
        if (!database->inTransaction())
            rowsKept = 0;
        else
            database->CommitTrans();
    } catch (...) {
        // Close rolls the transaction back: none of its rows stay.
        rowsKept = 0;
    }
    close();
}

void AccessTarget::discardEmpty() noexcept {
    // The file is this run's own: an existing one was removed at the question.
    close();
    if (rowsKept == 0) ::unlink(path.c_str());
}

void AccessTarget::close() noexcept {
    if (recordset) recordset->Close();
    if (database) database->Close();
    recordset.reset();
    database.reset();
}

void Export_Access(ExportHost& host, const ExportPaths& paths) {
    AccessTarget target(paths.ExportFilePath);
    runExport(host, paths, target);
}

} // namespace quarnel
