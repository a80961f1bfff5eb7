#pragma once

#include "platform/dao/Database.h"
#include "platform/jet/Recordset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::jet {

class DatabaseFile;

// A value that was cut: its row (from 1) in its table, the index of its
// column, the characters (UTF-16 units) it kept and its table. Texts are cut
// at 255 characters, memos at the longest the format stores, and a row that
// would pass the engine's row size has its longest texts cut until it fits.
struct CutText {
    std::int64_t row;
    int column;
    std::size_t limit;
    std::size_t table;
};

// A database file being written, from Workspace::CreateDatabase or
// Workspace::OpenDatabase (dao::Database).
//
// Rows reach the file as they are added; Close writes the catalogue over them
// and puts the file in its place. A database dropped without Close leaves
// nothing behind: the output stays as it was, and so does one replaced by
// another through assignment. Appending a definition to its
// TableDefs raises 3010 for a name the file holds already (dao::sameName), and
// the page writer's error for a table it cannot add.
class Database : public dao::Database {
public:
    // A cursor on the table `name` (dao::sameName) that adds rows to it; 3078
    // without the table.
    Recordset OpenRecordset(std::string_view name);

    // The file takes every row as it is added and has no way back, so a
    // transaction only marks the rows that belong together.
    void BeginTrans() override;
    void CommitTrans() override;
    bool inTransaction() const override { return transaction; }

    // Writes the file's catalogue over the rows added so far and puts the file
    // in the output's place (replacing an existing one only now). A failure
    // leaves the output as it was; where the folder refused the file (70),
    // Close may be called again once it is repaired.
    void Close() override;

    // Text values cut to 255 characters so far: the first cutTextLimit of them
    // are kept, in row order; cutTexts(first) hands out those from `first` on.
    // cutCount counts all of them.
    static constexpr std::size_t cutTextLimit = 10000;
    std::vector<CutText> cutTexts(std::size_t first) const;
    std::int64_t cutCount() const;

private:
    friend class Workspace;
    Database(std::shared_ptr<DatabaseFile> file, std::string path);
    DatabaseFile& open() const;
    void createTable(const dao::TableDef& table) override;

    std::shared_ptr<DatabaseFile> file;
    bool transaction = false;
};

} // namespace quarnel::jet
