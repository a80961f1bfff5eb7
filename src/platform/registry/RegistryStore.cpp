#include "platform/registry/RegistryStore.h"

#include "platform/registry/RegistryStatus.h"
#include "platform/registry/RegistryText.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarnel::registry {
namespace fs = std::filesystem;
namespace {

// Far beyond any store this program writes; a bigger file is not one of ours.
constexpr std::size_t maxStoreBytes = 16 << 20;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd; }
    explicit operator bool() const { return fd >= 0; }

    // Closes now, reporting the error that close may only now see.
    int reset() {
        int error = 0;
        if (fd >= 0 && ::close(fd) != 0) error = errno;
        fd = -1;
        return error;
    }

private:
    int fd;
};

const char* environment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

fs::path homeFolder() {
    if (const char* home = environment("HOME")) return home;
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? fs::path(entry->pw_dir) : fs::path();
}

long statusFromErrno(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return ErrorAccessDenied;
    case ENOSPC:
    case EDQUOT:
        return ErrorDiskFull;
    case ENOENT:
    case ENOTDIR:
        return ErrorPathNotFound;
    case ENOMEM:
        return ErrorOutOfMemory;
    default:
        return ErrorRegistryIoFailed;
    }
}

fs::path besideStore(const fs::path& store, std::string_view suffix) {
    return fs::path(store.native() + std::string(suffix));
}

// A name in the store's folder that no other writer uses.
fs::path temporaryName(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    return besideStore(target,
                       ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
}

struct StoreFile {
    int error = 0;
    bool missing = false;
    bool tooLarge = false;
    mode_t mode = 0;
    std::string bytes;
};

StoreFile readStoreFile(const fs::path& path) {
    StoreFile file;
    // Non-blocking, so that a FIFO in the store's place cannot hang the program.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        // A folder that is a file cannot hold a store either.
        if (errno == ENOENT || errno == ENOTDIR)
            file.missing = true;
        else
            file.error = errno;
        return file;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        file.error = errno;
        return file;
    }
    if (!S_ISREG(info.st_mode)) {
        file.error = EISDIR;
        return file;
    }
    file.mode = info.st_mode & 07777;
    char buffer[65536];
    while (true) {
        ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            file.error = errno;
            return file;
        }
        if (count == 0) return file;
        file.bytes.append(buffer, static_cast<std::size_t>(count));
        if (file.bytes.size() > maxStoreBytes) {
            file.tooLarge = true;
            file.bytes.clear();
            return file;
        }
    }
}

std::optional<RegistryTree> parseStoreFile(const StoreFile& file) {
    if (file.missing) return RegistryTree{};
    if (file.tooLarge) return std::nullopt;
    return parseRegistryText(file.bytes);
}

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return errno;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return 0;
}

// Makes a rename in the folder durable.
void syncFolder(const fs::path& folder) {
    FileDescriptor fd(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) ::fsync(fd.get());
}

// A temporary file that removes itself unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const fs::path& target)
        : path(temporaryName(target)),
          fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)) {
        if (!fd) openError = errno;
    }
    ~TemporaryFile() {
        fd.reset();
        if (!committed && openError == 0) ::unlink(path.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Returns an errno value, 0 on success.
    int write(std::string_view bytes, std::optional<mode_t> mode) {
        if (!fd) return openError;
        if (mode && ::fchmod(fd.get(), *mode) != 0) return errno;
        if (int error = writeAll(fd.get(), bytes)) return error;
        if (::fsync(fd.get()) != 0) return errno;
        return fd.reset();
    }

    int renameTo(const fs::path& target) {
        if (::rename(path.c_str(), target.c_str()) != 0) return errno;
        committed = true;
        return 0;
    }

private:
    fs::path path;
    FileDescriptor fd;
    int openError = 0;
    bool committed = false;
};

// The new file's mode: the old store's, or the default that the umask makes.
long writeAtomically(const fs::path& target, std::string_view bytes, std::optional<mode_t> mode) {
    TemporaryFile temporary(target);
    if (int error = temporary.write(bytes, mode)) return statusFromErrno(error);
    if (int error = temporary.renameTo(target)) return statusFromErrno(error);
    syncFolder(target.parent_path());
    return ErrorSuccess;
}

// Keeps the unreadable store as <store>.bad (replacing an older one). A second
// name on the same file keeps the store in place until the new one replaces it;
// where the file system has no links, the store is moved.
long keepAsBad(const fs::path& store) {
    fs::path bad = besideStore(store, ".bad");
    fs::path link = temporaryName(store);
    if (::link(store.c_str(), link.c_str()) == 0) {
        if (::rename(link.c_str(), bad.c_str()) == 0) return ErrorSuccess;
        int error = errno;
        ::unlink(link.c_str());
        return statusFromErrno(error);
    }
    if (::rename(store.c_str(), bad.c_str()) != 0) return statusFromErrno(errno);
    return ErrorSuccess;
}

// An exclusive lock on the folder that holds the store, held until
// destruction. The folder is there before the store and outlives every
// rename of it, so no lock file is left beside the settings. flock locks
// belong to the open file, so two threads of one process exclude each other
// as well.
class StoreLock {
public:
    explicit StoreLock(const fs::path& store)
        : fd(::open(store.parent_path().empty() ? "." : store.parent_path().c_str(),
                    O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (!fd) {
            error = errno;
            return;
        }
        while (::flock(fd.get(), LOCK_EX) != 0) {
            if (errno != EINTR) {
                error = errno;
                return;
            }
        }
    }

    int error = 0;

private:
    FileDescriptor fd;
};

long prepareFolder(const fs::path& store) {
    if (store.parent_path().empty()) return ErrorSuccess;
    std::error_code error;
    fs::create_directories(store.parent_path(), error);
    return error ? statusFromErrno(error.value()) : ErrorSuccess;
}

} // namespace

fs::path registryFilePath() {
    if (const char* file = environment("QUARNEL_REGISTRY_FILE")) return file;
    fs::path config;
    if (const char* xdg = environment("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        config = xdg;
    else if (fs::path home = homeFolder(); !home.empty())
        config = home / ".config";
    else
        return {};
    return config / "Orvenk" / "Quarnel.reg";
}

StoreSnapshot readStore() {
    fs::path path = registryFilePath();
    if (path.empty()) return {};
    StoreFile file = readStoreFile(path);
    if (file.error) return {statusFromErrno(file.error), {}};
    return {ErrorSuccess, parseStoreFile(file).value_or(RegistryTree{})};
}

long updateStore(const StoreChange& change) {
    fs::path path = registryFilePath();
    if (path.empty()) return ErrorPathNotFound;
    if (long status = prepareFolder(path)) return status;
    StoreLock lock(path);
    if (lock.error) return statusFromErrno(lock.error);

    StoreFile file = readStoreFile(path);
    if (file.error) return statusFromErrno(file.error);
    if (!file.missing && (file.mode & 0222) == 0) return ErrorAccessDenied;
    std::optional<RegistryTree> stored = parseStoreFile(file);
    RegistryTree tree = stored.value_or(RegistryTree{});
    if (long status = change(tree)) return status;
    if (stored && tree == *stored) return ErrorSuccess;

    if (!stored)
        if (long status = keepAsBad(path)) return status;
    std::optional<mode_t> mode;
    if (!file.missing) mode = file.mode;
    return writeAtomically(path, formatRegistryText(tree), mode);
}

} // namespace quarnel::registry
