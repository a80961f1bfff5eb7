#include "export/SqliteExport.h"

#include "runtime/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarnel {

SqliteTarget::SqliteTarget(std::string path) : DatabaseTarget(std::move(path)) {}

SqliteTarget::~SqliteTarget() {
    abandon();
}

sqlite::Database SqliteTarget::createDatabase(sqlite::Workspace& workspace) {
    building = temporaryNameIn(path.substr(0, path.rfind('/') + 1));
    sqlite::Database made = workspace.CreateDatabase(
        building, dao::GeneralLocale, dao::DatabaseOption::Version30 | dao::DatabaseOption::Encrypt);
    // Held until it is in place or removed, so that no other run takes it
    // for a leftover; closed only after SQLite, whose own locks a close of
    // another descriptor of the file would drop.
    buildingLock = ::open(building.c_str(), O_RDONLY | O_CLOEXEC);
    if (buildingLock >= 0) holdTemporary(buildingLock);
    return made;
}

void SqliteTarget::dropUnready() noexcept {
    // A file made but not ready for rows is removed again: a failed open
    // leaves nothing behind.
    close();
    removeBuilding();
}

void SqliteTarget::beforeUpdate() {
    // After a failing disk SQLite may drop the transaction, and every row of
    // the run with it. Carrying on would leave a table that silently lacks
    // its first rows, so the run ends with this error instead.
    if (!database->inTransaction())
        throw dao::engineError(dao::err::NoTransaction,
                               "das Datenbankmodul hat sie nach einem Fehler des Datenträgers "
                               "mit allen Datensätzen dieses Exports verworfen");
}

void SqliteTarget::finish(ExportSteps& steps) {
    DatabaseTarget::finish(steps);
    steps.run([&] { putInPlace(); });
}

// A replaced file passes its permissions on: a write-protected one stays so.
void SqliteTarget::putInPlace() {
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::chmod(building.c_str(), old.st_mode & 07777);
    renameIntoPlace(building, path);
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
                rowsKept = familyRowsKept = 0;
            else
                database->CommitTrans();
        } catch (...) {
            // Close rolls the transaction back: none of its rows stay.
            rowsKept = familyRowsKept = 0;
        }
        close();
    }
    if (building.empty()) return; // in place already, or never made
    try {
        if (rowsKept > 0) putInPlace();
    } catch (...) {
    }
    // A database that did not take the output's place goes; the old file stays.
    if (!building.empty()) rowsKept = familyRowsKept = 0;
    removeBuilding();
}

void SqliteTarget::discardEmpty() noexcept {
    close();
    removeBuilding();
}

void SqliteTarget::close() noexcept {
    // SQLite's Close does not fail: the connection goes, a transaction left
    // open is rolled back.
    try {
        closeDatabase();
    } catch (...) {
        recordset.reset();
        familyRecordset.reset();
        database.reset();
    }
}

} // namespace quarnel
