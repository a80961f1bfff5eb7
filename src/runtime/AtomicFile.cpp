#include "AtomicFile.h"

#include "runtime/RuntimeError.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quarnel {

namespace {

constexpr char TemporaryPrefix[] = ".quarnel-";

// A file of our own gets the permissions any newly created file would get;
// a replaced one keeps those it had (a write-protected file stays so).
void givePermissions(int fd, const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        ::fchmod(fd, st.st_mode & 07777);
        return;
    }
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
}

std::string randomName(const std::string& folder) {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static thread_local std::mt19937 random{std::random_device{}()};
    std::string name = folder + TemporaryPrefix;
    for (int i = 0; i < 6; ++i)
        name += letters[random() % (sizeof letters - 1)];
    return name;
}

} // namespace

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
    // A short name of its own beside the target: the target's name with a
    // suffix could pass the longest name the folder takes.
    folder_ = target_.substr(0, target_.rfind('/') + 1);
    // The name is checked now, not at the rename: a name the folder cannot
    // take is refused before anything is written.
    std::string_view name = std::string_view(target_).substr(folder_.size());
    long longest = ::pathconf(folder_.empty() ? "." : folder_.c_str(), _PC_NAME_MAX);
    if (longest > 0 && static_cast<long>(name.size()) > longest)
        throw errorFromErrno(ENAMETOOLONG, target_);
    openUnnamed();
    if (fd_ < 0) openNamed();
}

void AtomicFile::openUnnamed() {
    // The unnamed file is given its name through /proc, the one way open
    // to an ordinary user.
    if (::access("/proc/self/fd", X_OK) != 0) return;
    fd_ = ::open(folder_.empty() ? "." : folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ >= 0) return;
    int error = errno;
    // Without support in the kernel or the file system, a named file stands
    // in; every other failure is the folder's and is reported.
    if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL) return;
    throw errorFromErrno(error, target_);
}

void AtomicFile::openNamed() {
    for (;;) {
        temporary_ = folder_ + TemporaryPrefix + "XXXXXX";
        fd_ = ::mkstemp(temporary_.data());
        if (fd_ < 0) {
            temporary_.clear();
            throw errorFromErrno(errno, target_);
        }
        if (holdTemporary(fd_)) return;
        // Removed as stale by another run between the creation and the lock.
        ::close(fd_);
    }
}

AtomicFile::~AtomicFile() {
    discard();
}

std::size_t AtomicFile::write(std::string_view data) {
    if (fd_ < 0) throw fileError(err::BadFileNumber, target_);
    for (;;) {
        ssize_t n = ::write(fd_, data.data(), data.size());
        if (n > 0) {
            written_ += n;
            return static_cast<std::size_t>(n);
        }
        if (n < 0 && errno == EINTR) continue;
        throw errorFromWrite(n < 0 ? errno : ENOSPC, fd_, target_);
    }
}

std::string AtomicFile::writablePath() const {
    if (fd_ < 0) throw RuntimeError(err::BadFileNumber);
    return temporary_.empty() ? "/proc/self/fd/" + std::to_string(fd_) : temporary_;
}

// Links the unnamed file under a short name of its own; the rename then
// replaces the target in one step, which a link cannot. Locked first, so
// that no other run takes it for a leftover.
void AtomicFile::nameTheFile() {
    holdTemporary(fd_);
    std::string procPath = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0;; ++attempt) {
        std::string name = randomName(folder_);
        if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporary_ = std::move(name);
            return;
        }
        if (errno == ENOENT) throw outputVanished(target_);
        if (errno != EEXIST || attempt == 100) throw errorFromErrno(errno, target_);
    }
}

void AtomicFile::commit() {
    if (fd_ < 0 && temporary_.empty()) throw fileError(err::BadFileNumber, target_);
    // A file that cannot be named or renamed (the folder turned read-only)
    // stays as it is, so that commit may be tried again once the folder is
    // repaired: a file that cannot be written again (a database) is not lost.
    // The destructor still removes a file that is never committed.
    if (fd_ >= 0) {
        givePermissions(fd_, target_);
        if (temporary_.empty()) nameTheFile();
        int fd = fd_;
        fd_ = -1;
        // The lock stays until the rename: a closed file of ours is no
        // leftover for another run to remove.
        lockFd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        // close() is where network file systems report a full disk.
        if (::close(fd) != 0 && errno != EINTR) {
            int error = errno;
            discard();
            throw errorFromErrno(error, target_);
        }
    }
    renameIntoPlace(temporary_, target_);
    temporary_.clear();
    releaseLock();
}

void renameIntoPlace(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) return;
    if (errno == ENOENT) throw outputVanished(to);
    throw errorFromErrno(errno, to);
}

void AtomicFile::releaseLock() noexcept {
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
}

// From what write() took, not from the file's size: a device that stored
// part of a refused write would leave that part in the file.
void AtomicFile::cutBack(std::size_t bytes) {
    if (fd_ < 0) return;
    off_t size = written_ - static_cast<off_t>(std::min<std::size_t>(bytes, written_));
    // A shorter file needs no room: this works on a full disk too.
    if (::ftruncate(fd_, size) != 0) throw errorFromErrno(errno, target_);
    written_ = size;
}

void AtomicFile::discard() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    releaseLock();
}

std::string temporaryNameIn(const std::string& folder) {
    struct stat st {};
    for (;;) {
        std::string name = randomName(folder);
        if (::lstat(name.c_str(), &st) != 0) return name;
    }
}

bool holdTemporary(int fd) noexcept {
    struct stat st {};
    return ::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

namespace {

// ".quarnel-" and six letters, or that with "-journal".
bool isOurs(std::string_view name, bool& journal) {
    constexpr std::size_t length = sizeof TemporaryPrefix - 1 + 6;
    constexpr std::string_view journalSuffix = "-journal";
    journal = name.size() == length + journalSuffix.size() && name.ends_with(journalSuffix);
    return name.starts_with(TemporaryPrefix) && (name.size() == length || journal);
}

// Removed while locked, so that a run that would still take it finds it
// gone (holdTemporary).
void removeIfStale(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(path.c_str());
    ::close(fd);
}

} // namespace

void removeStaleTemporaries(const std::string& folder) noexcept {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    std::vector<std::string> journals;
    while (dirent* entry = ::readdir(dir)) {
        bool journal = false;
        if (!isOurs(entry->d_name, journal)) continue;
        std::string path = folder + entry->d_name;
        if (journal)
            journals.push_back(std::move(path));
        else
            removeIfStale(path);
    }
    ::closedir(dir);
    // A journal is stale once its database is gone.
    struct stat st {};
    for (const std::string& journal : journals)
        if (::lstat(journal.substr(0, journal.size() - 8).c_str(), &st) != 0)
            ::unlink(journal.c_str());
}

void writeAll(ByteSink& sink, std::string_view data) {
    while (!data.empty())
        data.remove_prefix(sink.write(data));
}

} // namespace quarnel
