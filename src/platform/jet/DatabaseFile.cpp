#include "platform/jet/DatabaseFile.h"

#include <map>
#include <mutex>

namespace quarnel::jet {

namespace {

// The files being written, by the path they are written for: the engine's
// OpenDatabase finds the database its CreateDatabase began.
struct OpenFiles {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<DatabaseFile>> byPath;
};

OpenFiles& openFiles() {
    static OpenFiles files;
    return files;
}

void forget(const std::string& path, const DatabaseFile* file) {
    OpenFiles& files = openFiles();
    std::lock_guard guard(files.lock);
    auto it = files.byPath.find(path);
    // Only its own entry: a later file for the same path may have replaced it.
    if (it == files.byPath.end()) return;
    std::shared_ptr<DatabaseFile> current = it->second.lock();
    if (!current || current.get() == file) files.byPath.erase(it);
}

ColumnKind kindOf(dao::FieldType type) {
    switch (type) {
    case dao::FieldType::Long:
        return ColumnKind::Long;
    case dao::FieldType::Text:
        return ColumnKind::Text;
    case dao::FieldType::Memo:
        return ColumnKind::Memo;
    }
    throw dao::engineError(dao::err::InvalidArgument,
                           "Feldtyp " + std::to_string(static_cast<int>(type)));
}

// The writer's columns for a definition: Long, Text (Size, 0 for the
// engine's default) and Memo, the auto-increment bit and AllowZeroLength.
std::vector<ColumnSpec> columnSpecsOf(const dao::TableDef& table) {
    std::vector<ColumnSpec> specs;
    for (const dao::Field& field : table.Fields) {
        ColumnSpec spec;
        spec.name = field.Name;
        spec.kind = kindOf(field.Type);
        spec.size = field.Type == dao::FieldType::Text ? field.Size : 0;
        spec.autoIncrement = (field.Attributes & dao::FieldAttribute::AutoIncrement) != 0;
        // The object interface's default for a new field: zero-length text
        // forbidden unless it is allowed.
        spec.allowZeroLength = field.AllowZeroLength;
        specs.push_back(std::move(spec));
    }
    return specs;
}

} // namespace

DatabaseFile::DatabaseFile(std::string path)
    : path_(std::move(path)), file_(path_), writer_(file_.fd()) {}

void DatabaseFile::cellsOf(std::size_t table, const std::vector<dao::RecordsetField>& fields) {
    const dao::FieldList& definition = tables_[table].Fields;
    row_.resize(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const dao::FieldValue& value = fields[i].Value;
        switch (value.kind()) {
        case dao::FieldValue::Kind::Null:
            row_[i] = CellValue{};
            break;
        case dao::FieldValue::Kind::Number:
            row_[i] = CellValue{CellValue::Kind::Number, value.number(), {}};
            break;
        case dao::FieldValue::Kind::Text:
            if (value.text().empty() && !definition[i].AllowZeroLength)
                throw dao::engineError(dao::err::ZeroLengthText, fields[i].Name);
            row_[i] = CellValue{CellValue::Kind::Text, 0, value.text()};
            break;
        }
    }
}

std::int64_t DatabaseFile::addRow(std::size_t table,
                                  const std::vector<dao::RecordsetField>& fields) {
    if (finished_) throw dao::engineError(dao::err::ObjectClosed, "Recordset");
    cellsOf(table, fields);
    writer_.addRow(table, row_);
    return writer_.rowCount(table);
}

DatabaseFile::~DatabaseFile() {
    // Dropped without close: the file made for it goes with it (AtomicFile).
    forget(path_, this);
}

std::optional<std::size_t> DatabaseFile::findTable(std::string_view name) const {
    for (std::size_t i = 0; i < tables_.size(); ++i)
        if (dao::sameName(tables_[i].Name, name)) return i;
    return std::nullopt;
}

void DatabaseFile::createTable(const dao::TableDef& table) {
    if (finished_) throw dao::engineError(dao::err::ObjectClosed, "Database");
    if (findTable(table.Name)) throw dao::engineError(dao::err::TableExists, table.Name);
    writer_.createTable(table.Name, columnSpecsOf(table));
    tables_.push_back(table);
}

void DatabaseFile::close() {
    if (placed_) return;
    if (!finished_) {
        finished_ = true;
        forget(path_, this);
        // A file without its table is no database a reader could use: it is
        // dropped, and the output stays as it was.
        if (tables_.empty()) {
            placed_ = true;
            return;
        }
        try {
            writer_.finish();
        } catch (...) {
            broken_ = true;
            throw;
        }
    }
    if (broken_) throw dao::engineError(dao::err::ObjectClosed, path_ + " (unvollständig)");
    file_.commit();
    placed_ = true;
}

std::shared_ptr<DatabaseFile> DatabaseFile::beingWritten(const std::string& path) {
    OpenFiles& files = openFiles();
    std::lock_guard guard(files.lock);
    auto it = files.byPath.find(path);
    return it == files.byPath.end() ? nullptr : it->second.lock();
}

std::shared_ptr<DatabaseFile> DatabaseFile::create(const std::string& path) {
    auto file = std::make_shared<DatabaseFile>(path);
    OpenFiles& files = openFiles();
    std::lock_guard guard(files.lock);
    files.byPath[path] = file;
    return file;
}

} // namespace quarnel::jet
