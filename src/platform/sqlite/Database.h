#pragma once

#include "platform/sqlite/Recordset.h"
#include "platform/sqlite/SqliteError.h"
#include "platform/sqlite/TableDef.h"

#include <memory>
#include <string>
#include <string_view>

struct sqlite3;

namespace quarnel::sqlite {

class Database;

// The TableDefs of a database: appending a definition creates its table.
class TableDefList {
public:
    explicit TableDefList(Database& database) : database(database) {}
    // Creates the table (createTableSql); 3264 for a definition without fields.
    void Append(const TableDef& table);

private:
    Database& database;
};

// An open database file (one SQLite connection), from Workspace::CreateDatabase
// or Workspace::OpenDatabase. Every failure raises a run-time error (SqliteError.h).
class Database {
public:
    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept; // closes the database it replaces
    ~Database();

    TableDef CreateTableDef(std::string name) const { return TableDef(std::move(name)); }
    TableDefList TableDefs() { return TableDefList(*this); }

    // A cursor on the table `name` that adds rows to it; 3078 without the table.
    Recordset OpenRecordset(std::string_view name);

    // One transaction around many rows. Close rolls back a transaction that
    // was not committed; CommitTrans and Rollback without one raise 3034.
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    // True while a transaction is open. SQLite ends one of its own after some
    // disk failures (e.g. a full disk); this then reports false.
    bool inTransaction() const;

    // Closes the file; later calls raise 3420. Closing twice does nothing.
    void Close();

    const std::string& path() const { return filePath; }

private:
    friend class Workspace;
    friend class TableDefList;
    struct CloseConnection {
        void operator()(sqlite3* connection) const;
    };
    Database(sqlite3* connection, std::string path);
    sqlite3* handle() const;
    void execute(const char* sql);

    std::unique_ptr<sqlite3, CloseConnection> connection;
    std::string filePath;
};

} // namespace quarnel::sqlite
