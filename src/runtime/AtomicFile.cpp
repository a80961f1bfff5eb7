#include "AtomicFile.h"

#include "runtime/RuntimeError.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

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
    temporary_ = folder_ + TemporaryPrefix + "XXXXXX";
    fd_ = ::mkstemp(temporary_.data());
    if (fd_ < 0) {
        temporary_.clear();
        throw errorFromErrno(errno, target_);
    }
}

AtomicFile::~AtomicFile() {
    discard();
}

std::size_t AtomicFile::write(std::string_view data) {
    if (fd_ < 0) throw fileError(err::BadFileNumber, target_);
    for (;;) {
        ssize_t n = ::write(fd_, data.data(), data.size());
        if (n > 0) return static_cast<std::size_t>(n);
        if (n < 0 && errno == EINTR) continue;
        throw errorFromErrno(n < 0 ? errno : ENOSPC, target_);
    }
}

std::string AtomicFile::writablePath() const {
    if (fd_ < 0) throw RuntimeError(err::BadFileNumber);
    return temporary_.empty() ? "/proc/self/fd/" + std::to_string(fd_) : temporary_;
}

// Links the unnamed file under a short name of its own; the rename then
// replaces the target in one step, which a link cannot.
void AtomicFile::nameTheFile() {
    std::string procPath = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0;; ++attempt) {
        std::string name = randomName(folder_);
        if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporary_ = std::move(name);
            return;
        }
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
        // close() is where network file systems report a full disk.
        if (::close(fd) != 0 && errno != EINTR) {
            int error = errno;
            discard();
            throw errorFromErrno(error, target_);
        }
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) throw errorFromErrno(errno, target_);
    temporary_.clear();
}

void AtomicFile::discard() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

void writeAll(ByteSink& sink, std::string_view data) {
    while (!data.empty())
        data.remove_prefix(sink.write(data));
}

} // namespace quarnel
