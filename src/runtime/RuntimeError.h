#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quarnel {

// The run-time error numbers that Quarnel's handlers decide on.
namespace err {
inline constexpr int InvalidCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int OutOfMemory = 7;
inline constexpr int BadFileNumber = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int DeviceIO = 57;
inline constexpr int DiskFull = 61;
inline constexpr int InputPastEnd = 62;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathFileAccess = 75;
inline constexpr int PathNotFound = 76;
} // namespace err

// The German description of a run-time error number, as the runtime shows it.
// Unknown numbers get "Anwendungs- oder objektdefinierter Fehler".
std::string_view describeError(int number);

// A run-time error: a number and its German description. Thrown where a step
// fails and caught by the one handler of the running procedure, which decides
// by number.
class RuntimeError : public std::runtime_error {
public:
    explicit RuntimeError(int number);
    RuntimeError(int number, std::string description);

    int number() const { return number_; }
    const std::string& description() const { return description_; }

private:
    int number_;
    std::string description_;
};

// How a message names the file or folder it is about: at its end, in German
// quotes, as " („/pfad/datei“)", or with a cause " (cause „/pfad/datei“)".
std::string pathNote(std::string_view path, std::string_view cause = {});

// An error about a file or folder: the description of `number` followed by
// the path's note (without a path, the description alone).
RuntimeError fileError(int number, std::string_view path, std::string_view cause = {});

// True when the description of `e` names `path` in German quotes.
bool namesPath(const RuntimeError& e, std::string_view path);

// `e` with `path` named at the end of its description, unless it names it
// already: inside the closing note where the description ends in one
// ("… (Dateiname zu lang: „/pfad“)"), else as the path's own note.
RuntimeError namingPath(const RuntimeError& e, std::string_view path);

// Error 70 for a file that another process holds (FileLock): the one 70
// that goes away when the other program closes the file, and so the one
// offered for another try with the message that says so.
class FileInUse : public RuntimeError {
public:
    explicit FileInUse(std::string_view path);
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Maps an operating-system error (errno) of an operation on `path` to the
// runtime's numbers: EACCES/EPERM/EROFS 70 (with the cause), ENOSPC/EDQUOT 61, EIO 57, ENOENT
// 53 for a missing file or 76 when the folder that should hold it is missing, ENOTDIR 76, EBADF
// 52, EISDIR 75 (a folder), anything else 75. The description ends with the path's note when a path
// is given.
RuntimeError errorFromErrno(int errnoValue, std::string_view path = {});

// The error of a failed write() to the open file `fd`: as errorFromErrno,
// but a refused right on a device without a free block is a full disk
// (fusefat reports a full stick so), since rights were checked at the open.
RuntimeError errorFromWrite(int errnoValue, int fd, std::string_view path);

// Whether a write refused with `errnoValue` to the file `file` (a library's,
// whose descriptor it keeps to itself) was refused for want of room, as
// errorFromWrite decides.
bool refusedForWantOfRoom(int errnoValue, const char* file);

// Error 53 for an output removed, or its folder, while the run wrote it:
// every write succeeded, yet no row is in a file.
RuntimeError outputVanished(std::string_view path);

} // namespace quarnel
