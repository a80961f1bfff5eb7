#include "platform/jet/Workspace.h"

#include "platform/jet/DatabaseFile.h"
#include "platform/jet/JetError.h"

#include <charconv>
#include <string>
#include <sys/stat.h>

namespace quarnel::jet {

namespace {

bool isNumber(std::string_view text) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

void checkLocale(std::string_view locale) {
    bool hasLangId = false;
    while (!locale.empty()) {
        std::size_t semicolon = locale.find(';');
        std::string_view pair = locale.substr(0, semicolon);
        locale = semicolon == std::string_view::npos ? "" : locale.substr(semicolon + 1);
        if (pair.empty()) continue;
        std::size_t equals = pair.find('=');
        std::string_view key = pair.substr(0, equals);
        bool known = key == "LANGID" || key == "CP" || key == "COUNTRY";
        if (!known || equals == std::string_view::npos || !isNumber(pair.substr(equals + 1)))
            throw engineError(err::InvalidArgument, "Gebietsschema " + std::string(pair));
        hasLangId = hasLangId || key == "LANGID";
    }
    if (!hasLangId) throw engineError(err::InvalidArgument, "Gebietsschema ohne LANGID");
}

void checkOptions(int options) {
    if ((options & ~(DatabaseOption::Encrypt | DatabaseOption::Version30)) != 0)
        throw engineError(err::InvalidArgument, "Option " + std::to_string(options));
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

Database Workspace::CreateDatabase(const std::string& path, std::string_view locale, int options,
                                   ExistingFile existing) {
    checkLocale(locale);
    checkOptions(options);
    if (existing == ExistingFile::Refuse && fileExists(path))
        throw engineError(err::DatabaseExists, path);
    return Database(DatabaseFile::create(path), path);
}

Database Workspace::OpenDatabase(const std::string& path, bool /*exclusive*/, bool readOnly) {
    std::shared_ptr<DatabaseFile> file = DatabaseFile::beingWritten(path);
    if (!file || file->closed() || readOnly)
        throw engineError(err::CannotOpen, path + (readOnly ? " (nur zum Lesen)" : ""));
    return Database(std::move(file), path);
}

} // namespace quarnel::jet
