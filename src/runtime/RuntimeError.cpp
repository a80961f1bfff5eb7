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

} // namespace

std::string pathNote(std::string_view path, std::string_view cause) {
    std::string note = " (";
    if (!cause.empty()) note.append(cause).append(" ");
    return note.append("„").append(path).append("“)");
}

RuntimeError fileError(int number, std::string_view path, std::string_view cause) {
    std::string text(describeError(number));
    if (!path.empty()) text += pathNote(path, cause);
    return RuntimeError(number, std::move(text));
}

bool namesPath(const RuntimeError& e, std::string_view path) {
    return e.description().find(std::string("„").append(path).append("“")) != std::string::npos;
}

RuntimeError namingPath(const RuntimeError& e, std::string_view path) {
    if (path.empty() || namesPath(e, path)) return e;
    std::string text = e.description();
    // A description that ends in a note of its own takes the path into it:
    // "(die GED-Datei wurde während des Lesens gekürzt: „/pfad“)".
    if (text.ends_with(')'))
        text.insert(text.size() - 1, std::string(": „").append(path).append("“"));
    else
        text += pathNote(path);
    return RuntimeError(e.number(), std::move(text));
}

FileInUse::FileInUse(std::string_view path)
    : RuntimeError(fileError(err::PermissionDenied, path, "von einem anderen Programm geöffnet:")),
      path_(path) {}

RuntimeError errorFromErrno(int errnoValue, std::string_view path) {
    switch (errnoValue) {
    case EACCES:
    case EPERM:
        return fileError(err::PermissionDenied, path, "keine Berechtigung für");
    case EROFS:
        return fileError(err::PermissionDenied, path, "schreibgeschützter Datenträger:");
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return fileError(err::DiskFull, path);
    case EIO:
        return fileError(err::DeviceIO, path);
    case ENOENT:
        return fileError(parentFolderExists(path) ? err::FileNotFound : err::PathNotFound, path);
    case ENOTDIR:
        return fileError(err::PathNotFound, path);
    case EBADF:
        return fileError(err::BadFileNumber, path);
    case EISDIR:
        return fileError(err::PathFileAccess, path, "ein Ordner, keine Datei:");
    case ENAMETOOLONG:
        if (path.empty())
            return RuntimeError(err::PathFileAccess,
                                std::string(describeError(err::PathFileAccess)) +
                                    " (Dateiname zu lang)");
        return fileError(err::PathFileAccess, path, "Dateiname zu lang:");
    default:
        return fileError(err::PathFileAccess, path);
    }
}

namespace {

bool isRefusedRight(int errnoValue) {
    return errnoValue == EACCES || errnoValue == EPERM;
}

} // namespace

RuntimeError errorFromWrite(int errnoValue, int fd, std::string_view path) {
    struct statvfs fs {};
    if (isRefusedRight(errnoValue) && ::fstatvfs(fd, &fs) == 0 && fs.f_bavail == 0)
        return errorFromErrno(ENOSPC, path);
    return errorFromErrno(errnoValue, path);
}

bool refusedForWantOfRoom(int errnoValue, const char* file) {
    struct statvfs fs {};
    return isRefusedRight(errnoValue) && file && ::statvfs(file, &fs) == 0 && fs.f_bavail == 0;
}

RuntimeError outputVanished(std::string_view path) {
    std::string text(describeError(err::FileNotFound));
    text.append(" (die Ausgabedatei „").append(path).append("“ wurde während des Exports entfernt)");
    return RuntimeError(err::FileNotFound, std::move(text));
}

} // namespace quarnel
