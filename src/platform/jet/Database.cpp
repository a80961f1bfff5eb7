#include "platform/jet/Database.h"

#include "platform/jet/DatabaseFile.h"

namespace quarnel::jet {

static_assert(Database::cutTextLimit == JetWriter::cutCellLimit,
              "the database hands out the cut cells the writer keeps");

Database::Database(std::shared_ptr<DatabaseFile> file, std::string path)
    : dao::Database(std::move(path)), file(std::move(file)) {}

DatabaseFile& Database::open() const {
    if (!file || file->closed()) throw dao::engineError(dao::err::ObjectClosed, "Database");
    return *file;
}

void Database::createTable(const dao::TableDef& table) {
    open().createTable(table);
}

Recordset Database::OpenRecordset(std::string_view name) {
    DatabaseFile& db = open();
    std::optional<std::size_t> index = db.findTable(name);
    if (!index) throw dao::engineError(dao::err::TableNotFound, name);
    const dao::TableDef& table = db.table(*index);
    std::vector<dao::RecordsetField> fields;
    for (const dao::Field& field : table.Fields)
        fields.push_back({field.Name, dao::FieldValue(field.Type == dao::FieldType::Long)});
    return Recordset(file, *index, table.Name, std::move(fields));
}

void Database::BeginTrans() {
    open();
    transaction = true;
}

void Database::CommitTrans() {
    open();
    if (!transaction) throw dao::engineError(dao::err::NoTransaction, filePath);
    transaction = false;
}

void Database::Close() {
    if (!file) return;
    transaction = false;
    // On failure the file stays with this object, for another Close.
    file->close();
    file.reset();
}

std::vector<CutText> Database::cutTexts(std::size_t first) const {
    const std::vector<CutCell>& cells = open().writer().cutCells();
    std::vector<CutText> texts;
    for (std::size_t i = first; i < cells.size(); ++i)
        texts.push_back({cells[i].row, cells[i].column, cells[i].limit, cells[i].table});
    return texts;
}

std::int64_t Database::cutCount() const {
    return open().writer().cutCount();
}

} // namespace quarnel::jet
