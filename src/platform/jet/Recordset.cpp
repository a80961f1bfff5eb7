#include "platform/jet/Recordset.h"

#include "platform/jet/DatabaseFile.h"

namespace quarnel::jet {

Recordset::Recordset(std::shared_ptr<DatabaseFile> file, std::size_t table, std::string name,
                     std::vector<dao::RecordsetField> fields)
    : dao::Recordset(std::move(name), std::move(fields)), file(std::move(file)), table(table) {}

bool Recordset::isOpen() const {
    return file && !file->closed();
}

std::int64_t Recordset::addRow(const std::vector<dao::RecordsetField>& fields) {
    return file->addRow(table, fields);
}

} // namespace quarnel::jet
