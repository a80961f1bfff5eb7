#pragma once

#include "platform/jet/JetError.h"
#include "platform/jet/Recordset.h"
#include "platform/jet/TableDef.h"

#include <memory>
#include <string>
#include <string_view>

namespace quarnel::jet {

class Database;
class DatabaseFile;

// The TableDefs of a database: appending a definition creates its table.
class TableDefList {
public:
    explicit TableDefList(Database& database) : database(database) {}
    // Creates the table; 3264 for a definition without fields, 3010 for a
    // table appended before.
    void Append(const TableDef& table);

private:
    Database& database;
};

// A database file being written, from Workspace::CreateDatabase or
// Workspace::OpenDatabase. Every failure raises a run-time error (JetError.h).
//
// Rows reach the file as they are added; Close writes the catalogue over them
// and puts the file in its place. A database dropped without Close leaves
// nothing behind: the output stays as it was.
class Database {
public:
    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept; // drops the database it replaces
    ~Database();

    TableDef CreateTableDef(std::string name) const { return TableDef(std::move(name)); }
    TableDefList TableDefs() { return TableDefList(*this); }

    // A cursor on the table `name` that adds rows to it; 3078 without the table.
    Recordset OpenRecordset(std::string_view name);

    // One transaction around many rows. The file takes every row as it is
    // added and has no way back, so a transaction only marks the rows that
    // belong together; CommitTrans without one raises 3034.
    void BeginTrans();
    void CommitTrans();
    bool inTransaction() const { return transaction; }

    // Writes the file's catalogue over the rows added so far and puts the file
    // in the output's place (replacing an existing one only now). Later calls
    // raise 3420; closing twice does nothing. A failure leaves the output as
    // it was; where the folder refused the file (70), Close may be called
    // again once it is repaired.
    void Close();

    // Text values cut to 255 characters so far: the first of them
    // (JetWriter::cutCellLimit) with their row and column, and their number.
    const std::vector<CutCell>& cutCells() const;
    std::int64_t cutCount() const;

    const std::string& path() const { return filePath; }

private:
    friend class Workspace;
    friend class TableDefList;
    Database(std::shared_ptr<DatabaseFile> file, std::string path);
    DatabaseFile& open() const;

    std::shared_ptr<DatabaseFile> file;
    std::string filePath;
    bool transaction = false;
};

} // namespace quarnel::jet
