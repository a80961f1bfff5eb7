#include "export/SqliteExport.h"

#include <unistd.h>

namespace quarnel {

SqliteTarget::SqliteTarget(std::string path) : DatabaseTarget(std::move(path)) {}

SqliteTarget::~SqliteTarget() {
    abandon();
}

sqlite::Database SqliteTarget::createDatabase(sqlite::Workspace& workspace) {
    return workspace.CreateDatabase(path, dao::GeneralLocale,
                                    dao::DatabaseOption::Version30 | dao::DatabaseOption::Encrypt);
}

void SqliteTarget::dropUnready() noexcept {
    // A file made but not ready for rows is removed again: a failed open
    // leaves nothing behind.
    close();
    ::unlink(path.c_str());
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

void SqliteTarget::abandon() noexcept {
    if (!database) return;
    try {
        // Without a transaction SQLite has ended it after a failing disk, or
        // it never began: no row of the run is in the file either way.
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

void SqliteTarget::discardEmpty() noexcept {
    // The file is this run's own: an existing one was removed at the question.
    close();
    if (rowsKept == 0) ::unlink(path.c_str());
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
