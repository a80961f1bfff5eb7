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
// (or 3034 after a retry).
class SqliteTarget : public DatabaseTarget<sqlite::Workspace, sqlite::Database, sqlite::Recordset> {
public:
    explicit SqliteTarget(std::string path);
    ~SqliteTarget() override;

    void abandon() noexcept override;
    void discardEmpty() noexcept override;

private:
    sqlite::Database createDatabase(sqlite::Workspace& workspace) override;
    void dropUnready() noexcept override;
    void beforeUpdate() override;
    void close() noexcept;
};

} // namespace quarnel
