#pragma once

#include "platform/dao/DatabaseOptions.h"
#include "platform/sqlite/Database.h"

#include <string>
#include <string_view>

namespace quarnel::sqlite {

// The default workspace of the engine: creates and opens database files, which
// are SQLite 3 files whatever their extension.
class Workspace {
public:
    // Creates the file `path`, which must not exist yet (3204). `locale` and
    // `options` are checked as every engine checks them
    // (dao::checkCreateDatabase, 3001) before the file is touched.
    // SQLite keeps its text as UTF-8 and compares it by bytes, so the code
    // page and sort order change nothing; it has one file format and no
    // encryption of its own, so both option bits are accepted without effect.
    // The options are kept as the file's user_version, for readers to see how
    // the file was asked for. A file that was created and could not be
    // initialised is removed again.
    Database CreateDatabase(const std::string& path, std::string_view locale, int options);

    // Opens an existing database file. `exclusive` takes SQLite's exclusive
    // lock at once and keeps it until Close, so no other program reads or
    // writes the file meanwhile (a second exclusive open fails with 70);
    // `readOnly` opens it for reading only.
    Database OpenDatabase(const std::string& path, bool exclusive, bool readOnly);
};

} // namespace quarnel::sqlite
