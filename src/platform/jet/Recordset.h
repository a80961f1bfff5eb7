#pragma once

#include "platform/dao/Recordset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quarnel::jet {

class DatabaseFile;

// The cursor over one table of a Jet file (dao::Recordset): Update hands the
// row to the file's data pages at once; a zero-length text where the field
// forbids it raises 3315 before anything is written, and the writer's errors
// (61 for a full disk or a file at its 2 GB) leave nothing of the row behind.
class Recordset : public dao::Recordset {
private:
    friend class Database;
    Recordset(std::shared_ptr<DatabaseFile> file, std::size_t table, std::string name,
              std::vector<dao::RecordsetField> fields);
    bool isOpen() const override;
    std::int64_t addRow(const std::vector<dao::RecordsetField>& fields) override;
    void release() override { file.reset(); }

    std::shared_ptr<DatabaseFile> file;
    std::size_t table; // the table's place in the file
};

} // namespace quarnel::jet
