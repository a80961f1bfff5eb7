#pragma once

#include "platform/dao/TableDef.h"

#include <string>

namespace quarnel::dao {

class Database;

// The TableDefs of a database: appending a definition creates its table. A
// database takes any number of tables; 3264 for a definition without fields,
// and the engine's error for a name it holds already (3010) or cannot take.
class TableDefList {
public:
    explicit TableDefList(Database& database) : database(database) {}
    void Append(const TableDef& table);

private:
    Database& database;
};

// An open database of an engine, from its Workspace's CreateDatabase or
// OpenDatabase; the engine's Database adds OpenRecordset, which gives its own
// cursor. Every failure raises a run-time error of the one table (DaoError.h).
class Database {
public:
    virtual ~Database();

    TableDef CreateTableDef(std::string name) const { return TableDef(std::move(name)); }
    TableDefList TableDefs() { return TableDefList(*this); }

    // One transaction around many rows; CommitTrans without one raises 3034.
    // inTransaction is true while one is open.
    virtual void BeginTrans() = 0;
    virtual void CommitTrans() = 0;
    virtual bool inTransaction() const = 0;

    // Later calls raise 3420; closing twice does nothing.
    virtual void Close() = 0;

    const std::string& path() const { return filePath; }

protected:
    explicit Database(std::string path) : filePath(std::move(path)) {}
    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;

    // Creates the table of a definition that has fields.
    virtual void createTable(const TableDef& table) = 0;

    std::string filePath;

private:
    friend class TableDefList;
};

} // namespace quarnel::dao
