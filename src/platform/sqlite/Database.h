#pragma once

#include "platform/dao/Database.h"
#include "platform/sqlite/Recordset.h"
#include "platform/sqlite/SqliteError.h"

#include <memory>
#include <string>
#include <string_view>

struct sqlite3;

namespace quarnel::sqlite {

// An open database file (one SQLite connection), from Workspace::CreateDatabase
// or Workspace::OpenDatabase (dao::Database); one replaced by another through
// assignment is closed. Appending a definition to its
// TableDefs runs createTableSql; 3010 for a table the file holds already
// (SQLite's names ignore the case of ASCII letters, as dao::sameName).
class Database : public dao::Database {
public:
    // A cursor on the table `name` that adds rows to it; 3078 without the table.
    Recordset OpenRecordset(std::string_view name);

    // Close rolls back a transaction that was not committed; Rollback without
    // one raises 3034. SQLite ends a transaction of its own after some disk
    // failures (e.g. a full disk); inTransaction then reports false.
    void BeginTrans() override;
    void CommitTrans() override;
    void Rollback();
    bool inTransaction() const override;

    void Close() override;

private:
    friend class Workspace;
    struct CloseConnection {
        void operator()(sqlite3* connection) const;
    };
    Database(sqlite3* connection, std::string path);
    sqlite3* handle() const;
    void execute(const char* sql);
    void createTable(const dao::TableDef& table) override;

    std::unique_ptr<sqlite3, CloseConnection> connection;
};

} // namespace quarnel::sqlite
