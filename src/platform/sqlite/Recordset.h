#pragma once

#include "platform/dao/Recordset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quarnel::sqlite {

// The cursor over one SQLite table (dao::Recordset): one prepared INSERT
// serves every row, and Update hands the values to it as bound parameters,
// never as part of a statement. Its bookmarks are SQLite's rowids. It must be
// closed (or destroyed) before its database.
class Recordset : public dao::Recordset {
private:
    friend class Database;
    struct FinalizeStatement {
        void operator()(sqlite3_stmt* statement) const;
    };
    Recordset(sqlite3* connection, std::string table, std::vector<dao::RecordsetField> fields,
              sqlite3_stmt* insert);
    bool isOpen() const override { return insert != nullptr; }
    std::int64_t addRow(const std::vector<dao::RecordsetField>& fields) override;
    void release() override { insert.reset(); }
    void bindRow(const std::vector<dao::RecordsetField>& fields);

    sqlite3* connection = nullptr;
    // Parameters still bound to NULL from the row before: SQLite keeps a
    // binding from row to row, so these need no new one. A byte each: a bit
    // vector's shifting and masking cost more on every row than it saves.
    std::vector<char> boundNull;
    std::unique_ptr<sqlite3_stmt, FinalizeStatement> insert;
};

} // namespace quarnel::sqlite
