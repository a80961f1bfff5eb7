#include "platform/dao/Database.h"

namespace quarnel::dao {

void TableDefList::Append(const TableDef& table) {
    if (table.Fields.Count() == 0) throw engineError(err::NoFields, table.Name);
    database.createTable(table);
}

Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;
Database::~Database() = default;

} // namespace quarnel::dao
