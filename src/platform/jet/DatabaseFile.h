#pragma once

#include "platform/jet/JetWriter.h"
#include "platform/jet/TableDef.h"
#include "runtime/AtomicFile.h"

#include <memory>
#include <span>
#include <string>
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

    // Adds a row to the table numbered `table` (in the order the tables were
    // created). The writer keeps the disk's room for finishing the file: a
    // full disk ends the rows (61) while the catalogue can still be written,
    // so the rows so far stay readable.
    void addRow(std::size_t table, std::span<const CellValue> row);

    // The tables of the file, in the order they were created.
    const std::vector<TableDef>& tables() const { return tables_; }
    void createTable(const TableDef& table);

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
    std::string path_;
    AtomicFile file_;
    JetWriter writer_;
    std::vector<TableDef> tables_;
    bool finished_ = false; // no more tables or rows
    bool broken_ = false;   // the catalogue could not be written
    bool placed_ = false;   // in the output's place (or nothing to place)
};

} // namespace quarnel::jet
