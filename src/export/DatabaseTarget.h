#pragma once

#include "export/ExportRun.h"
#include "export/FamilienTable.h"
#include "export/GenealogieTable.h"
#include "platform/dao/FieldValue.h"
#include "platform/dao/TableDef.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace quarnel {

// The table Genealogie in a database, with one row per individual added
// through the engine's table cursor, and where the run writes families the
// table Familien beside it with one row per family: the same calls, in the
// same order, for every engine below the database objects. What differs is the engine's part
// (createDatabase, dropUnready, beforeUpdate, afterUpdate, abandon and
// discardEmpty): how the database is made, what a row needs before and after
// it goes in, and what a run that ends early or finds no individual leaves.
template <class Workspace, class Database, class Recordset>
class DatabaseTarget : public ExportTarget {
public:
    // The same procedure for every engine: the Access database's.
    std::string_view moduleText() const override { return " in Modul Export_Access "; }
    std::string_view keepFileWarning() const override { return RenameToKeepWarning; }
    // Keeping an existing file ends the run before anything is touched.
    bool appendsAfterNo() const override { return false; }
    bool opensBeforeInput() const override { return true; }
    std::string_view textColumnName(int box) const override {
        return box == 9 ? "Notiz" : "Quelle";
    }

    // Creates the database and its tables, opens it exclusively with a cursor
    // on each and begins the run's transaction.
    void open(ExportSteps& steps) override {
        // A wrong folder or name shows before anything is written, with the
        // runtime's message as for the other formats (the engine's own would
        // name the engine).
        probeNewOutput(path);
        Workspace workspace;
        steps.run([&] { database = createDatabase(workspace); });
        try {
            prepareTable(workspace, steps);
        } catch (...) {
            dropUnready();
            throw;
        }
    }
    void begin(const FieldSelection&, ExportSteps&) override {}

    // One row: DatensatzNr = number, then the fields of the selected boxes in
    // box order, notes and sources trimmed. Unselected columns stay NULL, and
    // so does an empty value in a column that forbids zero-length text.
    void write(const RecordView& record, std::int32_t number, const FieldSelection& fields,
               ExportSteps& steps) override {
        recordset->AddNew();
        *values[0] = number;
        for (std::size_t i = 1; i < genealogie::columns.size(); ++i) {
            if (!values[i]) continue;
            genealogie::CellText cell = genealogie::cellOf(genealogie::columns[i], record, fields);
            if (!cell.assigned) continue;
            if (cell.null)
                *values[i] = dao::Null;
            else
                *values[i] = dao::borrow(cell.text); // the record outlives the Update
        }
        steps.run([&] {
            beforeUpdate();
            recordset->Update();
        });
        ++rowsKept;
        recordset->Bookmark(recordset->LastModified());
        afterUpdate();
    }

    // One row of Familien: DatensatzNr = number, then every column.
    void writeFamily(const FamilyView& family, std::int64_t number, ExportSteps& steps) override {
        familyRecordset->AddNew();
        familien::assignRow(familyValues, family, number);
        steps.run([&] {
            beforeUpdate();
            familyRecordset->Update();
        });
        ++familyRowsKept;
        afterUpdate();
    }

    // Commits the transaction and closes cursor and database; a failure to
    // close (a folder that turned read-only refuses the file's name: 70) is
    // offered again.
    void finish(ExportSteps& steps) override {
        steps.run([&] { database->CommitTrans(); });
        steps.run([&] { closeDatabase(); });
    }
    std::int64_t recordsKept() const override { return rowsKept; }
    std::int64_t familiesKept() const override { return familyRowsKept; }

protected:
    explicit DatabaseTarget(std::string path) : path(std::move(path)) {}

    // The engine's part.
    virtual Database createDatabase(Workspace& workspace) = 0;
    // A database not ready for rows is dropped: a failed open leaves nothing.
    virtual void dropUnready() noexcept = 0;
    // The name the database is written under until it is in place.
    virtual const std::string& workingPath() const { return path; }
    // Within the row's step, before and after it goes in (a row of either
    // table).
    virtual void beforeUpdate() {}
    virtual void afterUpdate() {}

    // The tables in the order they are created, as the engine numbers them.
    static constexpr std::size_t GenealogieTable = 0;
    static constexpr std::size_t FamilienTable = 1;

    // Closes cursor and database; throws what the engine says, keeping the
    // database for another try.
    void closeDatabase() {
        if (recordset) recordset->Close();
        recordset.reset();
        if (familyRecordset) familyRecordset->Close();
        familyRecordset.reset();
        if (!database) return;
        database->Close();
        database.reset();
    }

    std::string path;
    std::optional<Database> database;
    std::optional<Recordset> recordset;
    std::optional<Recordset> familyRecordset;
    // The run's rows that reached the database and stay there.
    std::int64_t rowsKept = 0;
    std::int64_t familyRowsKept = 0;

private:
    // The tables, the database reopened for them, the recordsets and the
    // transaction.
    void prepareTable(Workspace& workspace, ExportSteps& steps) {
        dao::TableDef table = genealogie::defineTable(*database, tables());
        steps.run([&] { database->TableDefs().Append(table); });
        if (writesFamilies()) {
            dao::TableDef families = familien::defineTable(*database);
            steps.run([&] { database->TableDefs().Append(families); });
        }
        // Replaces (and so releases) the database object of the creation.
        steps.run([&] { database = workspace.OpenDatabase(workingPath(), true, false); });
        steps.run([&] { recordset = database->OpenRecordset(genealogie::TableName); });
        for (std::size_t i = 0; i < genealogie::columns.size(); ++i)
            if (genealogie::hasColumn(genealogie::columns[i], tables()))
                values[i] = &recordset->Fields(genealogie::columns[i].name).Value;
        if (writesFamilies()) {
            steps.run([&] { familyRecordset = database->OpenRecordset(familien::TableName); });
            for (std::size_t i = 0; i < familien::columns.size(); ++i)
                familyValues[i] = &familyRecordset->Fields(familien::columns[i].name).Value;
        }
        steps.run([&] { database->BeginTrans(); });
    }

    // The Value of each column of the cursors, in table order, looked up by
    // name once when the cursor is opened.
    std::array<dao::FieldValue*, genealogie::columns.size()> values{}; // nullptr: not in the run's table
    std::array<dao::FieldValue*, familien::columns.size()> familyValues{};
};

} // namespace quarnel
