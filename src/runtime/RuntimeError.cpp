#include "RuntimeError.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace quarnel {

std::string_view describeError(int number) {
    switch (number) {
    case err::InvalidCall: return "Ungültiger Prozeduraufruf oder ungültiges Argument";
    case err::Overflow: return "Überlauf";
    case err::OutOfMemory: return "Nicht genügend Speicher";
    case err::BadFileNumber: return "Dateiname oder -nummer falsch";
    case err::FileNotFound: return "Datei nicht gefunden";
    case err::DeviceIO: return "Geräte-E/A-Fehler";
    case err::DiskFull: return "Datenträger voll";
    case err::InputPastEnd: return "Einlesen hinter Dateiende";
    case err::PermissionDenied: return "Zugriff verweigert";
    case err::PathFileAccess: return "Fehler beim Zugriff auf Pfad/Datei";
    case err::PathNotFound: return "Pfad nicht gefunden";
    default: return "Anwendungs- oder objektdefinierter Fehler";
    }
}

RuntimeError::RuntimeError(int number) : RuntimeError(number, std::string(describeError(number))) {}

RuntimeError::RuntimeError(int number, std::string description)
    : std::runtime_error(description), number_(number), description_(std::move(description)) {}

namespace {

// ENOENT means either the file or a folder on its way is missing; the runtime
// tells the two apart (53 against 76).
bool parentFolderExists(std::string_view path) {
    std::string p(path);
    auto slash = p.find_last_of('/');
    if (slash == std::string::npos) return true;
    std::string folder = slash == 0 ? "/" : p.substr(0, slash);
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "Zugriff verweigert (keine Berechtigung für „/pfad/datei“)".
RuntimeError accessError(std::string_view cause, std::string_view path) {
    std::string text(describeError(err::PermissionDenied));
    if (path.empty()) return RuntimeError(err::PermissionDenied, text);
    text.append(" (").append(cause).append(" „").append(path).append("“)");
    return RuntimeError(err::PermissionDenied, std::move(text));
}

} // namespace

FileInUse::FileInUse(std::string_view path)
    : RuntimeError(accessError("von einem anderen Programm geöffnet:", path)) {}

RuntimeError errorFromErrno(int errnoValue, std::string_view path) {
    switch (errnoValue) {
    case EACCES:
    case EPERM:
        return accessError("keine Berechtigung für", path);
    case EROFS:
        return accessError("schreibgeschützter Datenträger:", path);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return RuntimeError(err::DiskFull);
    case EIO:
        return RuntimeError(err::DeviceIO);
    case ENOENT:
        return RuntimeError(parentFolderExists(path) ? err::FileNotFound : err::PathNotFound);
    case ENOTDIR:
        return RuntimeError(err::PathNotFound);
    case EBADF:
        return RuntimeError(err::BadFileNumber);
    case ENAMETOOLONG:
        return RuntimeError(err::PathFileAccess, std::string(describeError(err::PathFileAccess)) +
                                                     " (Dateiname zu lang)");
    default:
        return RuntimeError(err::PathFileAccess);
    }
}

RuntimeError errorFromWrite(int errnoValue, int fd, std::string_view path) {
    struct statvfs fs {};
    if ((errnoValue == EACCES || errnoValue == EPERM) && ::fstatvfs(fd, &fs) == 0 &&
        fs.f_bavail == 0)
        return errorFromErrno(ENOSPC, path);
    return errorFromErrno(errnoValue, path);
}

RuntimeError outputVanished(std::string_view path) {
    std::string text(describeError(err::FileNotFound));
    text.append(" (die Ausgabedatei „").append(path).append("“ wurde während des Exports entfernt)");
    return RuntimeError(err::FileNotFound, std::move(text));
}

} // namespace quarnel
