#include "platform/jet/DatabaseFile.h"

#include "platform/jet/JetError.h"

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

} // namespace

DatabaseFile::DatabaseFile(std::string path)
    : path_(std::move(path)), file_(path_), writer_(file_.fd()) {}

void DatabaseFile::addRow(std::size_t table, std::span<const CellValue> row) {
    if (finished_) throw engineError(err::ObjectClosed, "Recordset");
    writer_.addRow(table, row);
}

DatabaseFile::~DatabaseFile() {
    // Dropped without close: the file made for it goes with it (AtomicFile).
    forget(path_, this);
}

void DatabaseFile::createTable(const TableDef& table) {
    if (finished_) throw engineError(err::ObjectClosed, "Database");
    if (table.Fields.Count() == 0) throw engineError(err::NoFields, table.Name);
    for (const TableDef& other : tables_)
        if (other.Name == table.Name) throw engineError(err::TableExists, table.Name);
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
    if (broken_) throw engineError(err::ObjectClosed, path_ + " (unvollständig)");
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
