#pragma once

#include "export/ExportRun.h"
#include "platform/jet/Workspace.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarnel {

// A text value cut to 255 characters, the most a text column of the file
// holds: the record it belongs to and its column.
struct CutValue {
    std::int32_t record;
    std::string_view column;
};

// The Access database: a Jet 4 file with the one table Genealogie and one row
// per individual, added through the engine's table cursor. The file is written
// beside the output and put in its place at the end, also when the run ends
// early (error 70 "Abbrechen", a fatal error, a full disk): the rows added
// before stay, in a complete file. A run killed half-way leaves the old file
// or none.
class AccessTarget : public ExportTarget {
public:
    explicit AccessTarget(std::string path);
    ~AccessTarget() override;

    std::string_view moduleText() const override { return " in Modul Export_Access "; }
    std::string_view keepFileWarning() const override {
        return "Bitte ändern Sie den Dateinamen ab, die Originaldatei wird ansonsten gnadenlos "
               "überschrieben !";
    }
    // Keeping an existing file ends the run before anything is touched.
    bool runsAfterNo() const override { return false; }
    bool opensBeforeInput() const override { return true; }
    bool replacesWhenComplete() const override { return true; }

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
    // Commits the transaction, closes cursor and database: the file is in place.
    void finish(ExportSteps& steps) override;
    void abandon() noexcept override;
    std::int64_t recordsKept() const override { return rowsKept; }
    std::int64_t familiesKept() const override { return familyRowsKept; }
    void discardEmpty() noexcept override;
    // Names each value cut to 255 characters to the host; ", N Werte auf 255
    // Zeichen gekürzt" for the completion text.
    std::string reportCutValues(ExportHost& host) const override;

    // The values cut so far: the first of them (up to cutValueLimit) and
    // their number.
    const std::vector<CutValue>& cutValues() const { return cuts; }
    std::int64_t cutCount() const { return cutTotal; }
    static constexpr std::size_t cutValueLimit = jet::JetWriter::cutCellLimit;

private:
    // The table, the database reopened for it, the recordset and the transaction.
    void prepareTable(jet::Workspace& workspace, ExportSteps& steps);
    void noteCuts(std::int32_t number);
    // Writes the catalogue and puts the file in place; throws what the disk
    // says, keeping the database for another try.
    void closeFile();

    std::string path;
    std::optional<jet::Database> database;
    std::optional<jet::Recordset> recordset;
    std::optional<jet::Recordset> familyRecordset;
    // The Value of each column of the cursor, in table order, looked up by
    // name once when the cursor is opened.
    std::array<jet::FieldValue*, 18> values{}; // nullptr: a column the run's table lacks
    std::array<jet::FieldValue*, 8> familyValues{};
    std::int64_t rowsKept = 0;
    std::int64_t familyRowsKept = 0;
    std::vector<CutValue> cuts;
    std::int64_t cutTotal = 0;
};

void Export_Access(ExportHost& host, const ExportPaths& paths);

} // namespace quarnel
