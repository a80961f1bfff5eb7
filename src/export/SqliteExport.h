#pragma once

#include "export/ExportRun.h"
#include "platform/sqlite/Workspace.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace quarnel {

// The table Genealogie in an SQLite database (ged-export --format sqlite):
// the same table, rows and rules as the Access database, through the same
// object interface over SQLite. All rows of a run go into one transaction,
// committed at the end and also when the run ends early, so the rows added
// before a failure stay in the file. Only a failing disk can take them along:
// SQLite then drops the transaction, and the run ends with the disk's error
// (or 3034 after a retry).
class SqliteTarget : public ExportTarget {
public:
    explicit SqliteTarget(std::string path);
    ~SqliteTarget() override;

    // The same procedure as the Access database, with another engine below.
    std::string_view moduleText() const override { return " in Modul Export_Access "; }
    std::string_view keepFileWarning() const override {
        return "Bitte ändern Sie den Dateinamen ab, die Originaldatei wird ansonsten gnadenlos "
               "überschrieben !";
    }
    // Keeping an existing file ends the run before anything is touched.
    bool runsAfterNo() const override { return false; }
    bool opensBeforeInput() const override { return true; }

    // Creates the database and its table, opens it exclusively with a cursor
    // on Genealogie and begins the run's transaction.
    void open(ExportSteps& steps) override;
    void begin(const FieldSelection&, ExportSteps&) override {}
    // One row: DatensatzNr = number, then the fields of the selected boxes in
    // box order, notes and sources trimmed. Unselected columns stay NULL, and
    // so does an empty value in a column that forbids zero-length text.
    void write(const RecordView& record, std::int32_t number, const FieldSelection& fields,
               ExportSteps& steps) override;
    // One row of Familien: DatensatzNr = number, then every column.
    void writeFamily(const FamilyView& family, std::int64_t number, ExportSteps& steps) override;
    // Commits the transaction and closes cursor and database.
    void finish(ExportSteps& steps) override;
    void abandon() noexcept override;
    void discardEmpty() noexcept override;
    std::int64_t recordsKept() const override { return rowsKept; }
    std::int64_t familiesKept() const override { return familyRowsKept; }

private:
    // The table, the database reopened for it, the recordset and the transaction.
    void prepareTable(sqlite::Workspace& workspace, ExportSteps& steps);
    void requireTransaction();
    void close() noexcept;

    std::string path;
    std::optional<sqlite::Database> database;
    std::optional<sqlite::Recordset> recordset;
    std::optional<sqlite::Recordset> familyRecordset;
    // The Value of each column of the cursor, in table order, looked up by
    // name once when the cursor is opened.
    std::array<sqlite::FieldValue*, 18> values{}; // nullptr: a column the run's table lacks
    std::array<sqlite::FieldValue*, 8> familyValues{};
    // The run's rows that are in the file or in its open transaction.
    std::int64_t rowsKept = 0;
    std::int64_t familyRowsKept = 0;
};

} // namespace quarnel
