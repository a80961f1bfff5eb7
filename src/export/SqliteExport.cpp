#include "export/SqliteExport.h"

#include "export/GenealogieTable.h"
#include "runtime/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarnel {

namespace {

struct SqliteEngine {
    using Database = sqlite::Database;
    using TableDef = sqlite::TableDef;
    using Field = sqlite::Field;
    using FieldType = sqlite::FieldType;
    static constexpr long AutoIncrement = sqlite::FieldAttribute::AutoIncrement;
};

using genealogie::columns;

} // namespace

SqliteTarget::SqliteTarget(std::string path) : path(std::move(path)) {}

SqliteTarget::~SqliteTarget() {
    abandon();
}

void SqliteTarget::open(ExportSteps& steps) {
    // The engine's own message for a wrong path names SQLite; the user gets
    // the runtime's, as for the other formats.
    probeNewOutput(path);
    building = temporaryNameIn(path.substr(0, path.rfind('/') + 1));
    sqlite::Workspace workspace;
    steps.run([&] {
        database = workspace.CreateDatabase(building, sqlite::GeneralLocale,
                                            sqlite::DatabaseOption::Version30 |
                                                sqlite::DatabaseOption::Encrypt);
    });
    // Held until it is in place or removed, so that no other run takes it
    // for a leftover; closed only after SQLite, whose own locks a close of
    // another descriptor of the file would drop.
    buildingLock = ::open(building.c_str(), O_RDONLY | O_CLOEXEC);
    if (buildingLock >= 0) holdTemporary(buildingLock);
    // A file made but not ready for rows is removed again: a failed open
    // leaves nothing behind.
    try {
        prepareTable(workspace, steps);
    } catch (...) {
        close();
        removeBuilding();
        throw;
    }
}

void SqliteTarget::prepareTable(sqlite::Workspace& workspace, ExportSteps& steps) {
    sqlite::TableDef table = genealogie::defineTable<SqliteEngine>(*database);
    steps.run([&] { database->TableDefs().Append(table); });
    // Replaces (and so releases) the database object of the creation.
    steps.run([&] { database = workspace.OpenDatabase(building, true, false); });
    steps.run([&] { recordset = database->OpenRecordset(genealogie::TableName); });
    for (std::size_t i = 0; i < columns.size(); ++i)
        values[i] = &recordset->Fields(columns[i].name).Value;
    steps.run([&] { database->BeginTrans(); });
}

void SqliteTarget::write(const RecordView& record, std::int32_t number,
                         const FieldSelection& fields, ExportSteps& steps) {
    recordset->AddNew();
    *values[0] = number;
    for (std::size_t i = 1; i < columns.size(); ++i) {
        genealogie::CellText cell = genealogie::cellOf(columns[i], record, fields);
        if (!cell.assigned) continue;
        if (cell.null)
            *values[i] = sqlite::Null;
        else
            *values[i] = sqlite::borrow(cell.text); // the record outlives the Update
    }
    steps.run([&] {
        requireTransaction();
        recordset->Update();
    });
    ++rowsKept;
    recordset->Bookmark(recordset->LastModified());
}

void SqliteTarget::requireTransaction() {
    // After a failing disk SQLite may drop the transaction, and every row of
    // the run with it. Carrying on would leave a table that silently lacks
    // its first rows, so the run ends with this error instead.
    if (!database->inTransaction())
        throw sqlite::engineError(sqlite::err::NoTransaction,
                                  "das Datenbankmodul hat sie nach einem Fehler des Datenträgers "
                                  "mit allen Datensätzen dieses Exports verworfen");
}

void SqliteTarget::finish(ExportSteps& steps) {
    steps.run([&] { database->CommitTrans(); });
    close();
    steps.run([&] { putInPlace(); });
}

// A replaced file passes its permissions on: a write-protected one stays so.
void SqliteTarget::putInPlace() {
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::chmod(building.c_str(), old.st_mode & 07777);
    if (::rename(building.c_str(), path.c_str()) != 0) {
        // The folder, or the database in it, was removed while written.
        if (errno == ENOENT) throw outputVanished(path);
        throw errorFromErrno(errno, path);
    }
    building.clear();
    releaseBuildingLock();
}

void SqliteTarget::releaseBuildingLock() noexcept {
    if (buildingLock >= 0) ::close(buildingLock);
    buildingLock = -1;
}

void SqliteTarget::removeBuilding() noexcept {
    if (building.empty()) return;
    ::unlink(building.c_str());
    // A rollback the failing disk cut short leaves its journal.
    ::unlink((building + "-journal").c_str());
    building.clear();
    releaseBuildingLock();
}

void SqliteTarget::abandon() noexcept {
    if (database) {
        try {
            // Without a transaction SQLite has ended it after a failing disk,
            // or it never began: no row of the run is in the file either way.
            if (!database->inTransaction())
                rowsKept = 0;
            else
                database->CommitTrans();
        } catch (...) {
            // Close rolls the transaction back: none of its rows stay.
            rowsKept = 0;
        }
        close();
    }
    if (building.empty()) return; // in place already, or never made
    try {
        if (rowsKept > 0) putInPlace();
    } catch (...) {
    }
    // A database that did not take the output's place goes; the old file stays.
    if (!building.empty()) rowsKept = 0;
    removeBuilding();
}

void SqliteTarget::discardEmpty() noexcept {
    close();
    removeBuilding();
}

void SqliteTarget::close() noexcept {
    if (recordset) recordset->Close();
    if (database) database->Close();
    recordset.reset();
    database.reset();
}

} // namespace quarnel
