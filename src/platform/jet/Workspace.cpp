#include "platform/jet/Workspace.h"

#include "platform/jet/DatabaseFile.h"

#include <string>
#include <sys/stat.h>

namespace quarnel::jet {

namespace {

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

Database Workspace::CreateDatabase(const std::string& path, std::string_view locale, int options,
                                   ExistingFile existing) {
    dao::checkCreateDatabase(locale, options);
    if (existing == ExistingFile::Refuse && fileExists(path))
        throw dao::engineError(dao::err::DatabaseExists, path);
    return Database(DatabaseFile::create(path), path);
}

Database Workspace::OpenDatabase(const std::string& path, bool /*exclusive*/, bool readOnly) {
    std::shared_ptr<DatabaseFile> file = DatabaseFile::beingWritten(path);
    if (!file || file->closed() || readOnly)
        throw dao::engineError(dao::err::CannotOpen, path + (readOnly ? " (nur zum Lesen)" : ""));
    return Database(std::move(file), path);
}

} // namespace quarnel::jet
