#pragma once

#include "platform/dao/TableDef.h"
#include "platform/jet/Recordset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::jet {

class DatabaseFile;

// A text value cut to 255 characters, the most a text column of the file
// holds: its row (from 1) and the index of its column.
struct CutText {
    std::int64_t row;
    int column;
};

// A database file being written, from Workspace::CreateDatabase or
// Workspace::OpenDatabase. Every failure raises a run-time error (dao/DaoError.h).
//
// Rows reach the file as they are added; Close writes the catalogue over them
// and puts the file in its place. A database dropped without Close leaves
// nothing behind: the output stays as it was.
class Database {
public:
    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept; // drops the database it replaces
    ~Database();

    dao::TableDef CreateTableDef(std::string name) const { return dao::TableDef(std::move(name)); }
    // Appending a definition creates its table; 3010 for a name the file holds
    // already (dao::sameName); the page writer's error for a table it cannot
    // add.
    dao::TableDefList<Database> TableDefs() { return dao::TableDefList<Database>(*this); }

    // A cursor on the table `name` (dao::sameName) that adds rows to it; 3078
    // without the table.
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

    // Text values cut to 255 characters so far: the first cutTextLimit of them
    // are kept, in row order; cutTexts(first) hands out those from `first` on.
    // cutCount counts all of them.
    static constexpr std::size_t cutTextLimit = 10000;
    std::vector<CutText> cutTexts(std::size_t first) const;
    std::int64_t cutCount() const;

    const std::string& path() const { return filePath; }

private:
    friend class Workspace;
    friend class dao::TableDefList<Database>;
    Database(std::shared_ptr<DatabaseFile> file, std::string path);
    DatabaseFile& open() const;
    void createTable(const dao::TableDef& table);

    std::shared_ptr<DatabaseFile> file;
    std::string filePath;
    bool transaction = false;
};

} // namespace quarnel::jet
