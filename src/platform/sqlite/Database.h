#pragma once

#include "platform/dao/TableDef.h"
#include "platform/sqlite/Recordset.h"
#include "platform/sqlite/SqliteError.h"

#include <memory>
#include <string>
#include <string_view>

struct sqlite3;

namespace quarnel::sqlite {

// An open database file (one SQLite connection), from Workspace::CreateDatabase
// or Workspace::OpenDatabase. Every failure raises a run-time error (SqliteError.h).
class Database {
public:
    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept; // closes the database it replaces
    ~Database();

    dao::TableDef CreateTableDef(std::string name) const { return dao::TableDef(std::move(name)); }
    // Appending a definition creates its table (createTableSql); 3010 for a
    // table the file holds already (SQLite's names ignore the case of ASCII
    // letters, as dao::sameName).
    dao::TableDefList<Database> TableDefs() { return dao::TableDefList<Database>(*this); }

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
    friend class dao::TableDefList<Database>;
    struct CloseConnection {
        void operator()(sqlite3* connection) const;
    };
    Database(sqlite3* connection, std::string path);
    sqlite3* handle() const;
    void execute(const char* sql);
    void createTable(const dao::TableDef& table);

    std::unique_ptr<sqlite3, CloseConnection> connection;
    std::string filePath;
};

} // namespace quarnel::sqlite
