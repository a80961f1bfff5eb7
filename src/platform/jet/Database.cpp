#include "platform/jet/Database.h"

#include "platform/jet/DatabaseFile.h"
#include "platform/jet/JetError.h"

namespace quarnel::jet {

Database::Database(std::shared_ptr<DatabaseFile> file, std::string path)
    : file(std::move(file)), filePath(std::move(path)) {}

Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;
Database::~Database() = default;

DatabaseFile& Database::open() const {
    if (!file || file->closed()) throw engineError(err::ObjectClosed, "Database");
    return *file;
}

void TableDefList::Append(const TableDef& table) {
    database.open().createTable(table);
}

Recordset Database::OpenRecordset(std::string_view name) {
    DatabaseFile& db = open();
    const std::vector<TableDef>& tables = db.tables();
    std::size_t number = 0;
    while (number < tables.size() && tables[number].Name != name)
        ++number;
    if (number == tables.size()) throw engineError(err::TableNotFound, name);
    const TableDef& table = tables[number];
    std::vector<RecordsetField> fields(table.Fields.Count());
    std::vector<bool> forbidsZeroLength(table.Fields.Count());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& field = table.Fields[i];
        fields[i].Name = field.Name;
        fields[i].Value.numeric = field.Type == FieldType::Long;
        forbidsZeroLength[i] = field.Type != FieldType::Long && !field.AllowZeroLength;
    }
    return Recordset(file, number, table.Name, std::move(fields), std::move(forbidsZeroLength));
}

void Database::BeginTrans() {
    open();
    transaction = true;
}

void Database::CommitTrans() {
    open();
    if (!transaction) throw engineError(err::NoTransaction, filePath);
    transaction = false;
}

void Database::Close() {
    if (!file) return;
    transaction = false;
    // On failure the file stays with this object, for another Close.
    file->close();
    file.reset();
}

const std::vector<CutCell>& Database::cutCells() const {
    return open().writer().cutCells();
}

std::int64_t Database::cutCount() const {
    return open().writer().cutCount();
}

} // namespace quarnel::jet
