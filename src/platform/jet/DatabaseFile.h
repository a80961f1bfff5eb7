#pragma once

#include "platform/dao/FieldValue.h"
#include "platform/dao/TableDef.h"
#include "platform/jet/JetWriter.h"
#include "runtime/AtomicFile.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::jet {

// One database file being written, shared by the database objects opened on
// it and their cursors. The pages go to a file of its own in the output's
// folder (AtomicFile): only close() puts it in the output's place, complete,
// so that a run killed half-way leaves the old file or none at all.
class DatabaseFile {
public:
    // Raises the file's RuntimeError (70, 76, …) when the folder takes no file.
    explicit DatabaseFile(std::string path);
    ~DatabaseFile();
    DatabaseFile(const DatabaseFile&) = delete;
    DatabaseFile& operator=(const DatabaseFile&) = delete;

    const std::string& path() const { return path_; }
    JetWriter& writer() { return writer_; }
    const JetWriter& writer() const { return writer_; }

    // Adds the row of a cursor's fields to the table at `table` (its place in
    // the file) and returns the row's number in it. A zero-length text where
    // the field forbids it raises 3315 before anything is written. The writer
    // keeps the disk's room for finishing the file: a full disk ends the rows
    // (61) while the catalogue can still be written, so the rows so far stay
    // readable.
    std::int64_t addRow(std::size_t table, const std::vector<dao::RecordsetField>& fields);

    // The tables of the file in the order they were created; every one goes
    // down to the page writer, which raises its own error for a table it
    // cannot add.
    std::optional<std::size_t> findTable(std::string_view name) const;
    const dao::TableDef& table(std::size_t index) const { return tables_[index]; }
    void createTable(const dao::TableDef& table);

    // Writes the catalogue over the rows so far and puts the file in the
    // output's place. Where the folder refuses the file's name (70), the
    // written file is kept and close may be called again. Later calls on any
    // other object of the file raise 3420.
    void close();
    bool closed() const { return finished_; }

    // The file being written under `path` by this process, if any.
    static std::shared_ptr<DatabaseFile> beingWritten(const std::string& path);
    // Makes a new file under `path` known to beingWritten until it is closed
    // or dropped.
    static std::shared_ptr<DatabaseFile> create(const std::string& path);

private:
    void cellsOf(std::size_t table, const std::vector<dao::RecordsetField>& fields);

    std::string path_;
    AtomicFile file_;
    JetWriter writer_;
    std::vector<dao::TableDef> tables_;
    std::vector<CellValue> row_;          // the row for the writer, kept from row to row
    bool finished_ = false; // no more tables or rows
    bool broken_ = false;   // the catalogue could not be written
    bool placed_ = false;   // in the output's place (or nothing to place)
};

} // namespace quarnel::jet
