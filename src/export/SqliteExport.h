#pragma once

#include "export/DatabaseTarget.h"
#include "platform/sqlite/Workspace.h"

#include <string>

namespace quarnel {

// The table Genealogie in an SQLite database (ged-export --format sqlite):
// the same table, rows and rules as the Access database, through the same
// object interface over SQLite. All rows of a run go into one transaction,
// committed at the end and also when the run ends early, so the rows added
// before a failure stay in the file. Only a failing disk can take them along:
// SQLite then drops the transaction, and the run ends with the disk's error
// (or 3034 after a retry). The database is made under a name of its own
// beside the output and takes the output's place once it holds a row, so
// that a run that keeps none leaves an old file as it was.
class SqliteTarget : public DatabaseTarget<sqlite::Workspace, sqlite::Database, sqlite::Recordset> {
public:
    explicit SqliteTarget(std::string path);
    ~SqliteTarget() override;

    // The module the user chose: an error of SQLite's is not one of Access.
    std::string_view moduleText() const override { return " in Modul Export_SQLite "; }
    void finish(ExportSteps& steps) override;
    void abandon() noexcept override;
    void discardEmpty() noexcept override;

private:
    sqlite::Database createDatabase(sqlite::Workspace& workspace) override;
    const std::string& workingPath() const override { return building; }
    void dropUnready() noexcept override;
    void beforeUpdate() override;
    void close() noexcept;
    void putInPlace();
    void removeBuilding() noexcept;
    void releaseBuildingLock() noexcept;

    std::string building; // the database's own name until it is in place
    int buildingLock = -1;
};

} // namespace quarnel
