#include "FileSink.h"

#include "RuntimeError.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarnel {

FileSink::FileSink(const std::string& path, Mode mode) : path_(path) {
    int flags = O_WRONLY | O_CLOEXEC | (mode == Mode::Append ? O_APPEND : O_TRUNC);
    // First as a new file, to know whether this sink made it.
    fd_ = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    created_ = fd_ >= 0;
    if (fd_ < 0 && errno == EEXIST) fd_ = ::open(path.c_str(), flags, 0666);
    if (fd_ < 0) throw errorFromErrno(errno, path);
    struct stat st {};
    if (::fstat(fd_, &st) == 0) sizeAtOpen_ = st.st_size;
}

FileSink::~FileSink() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t FileSink::write(std::string_view data) {
    if (fd_ < 0) throw fileError(err::BadFileNumber, path_);
    for (;;) {
        ssize_t n = ::write(fd_, data.data(), data.size());
        if (n > 0) {
            written_ += n;
            return static_cast<std::size_t>(n);
        }
        if (n < 0 && errno == EINTR) continue;
        // write() returning 0 for a non-empty buffer means the device took nothing.
        throw errorFromWrite(n < 0 ? errno : ENOSPC, fd_, path_);
    }
}

namespace {

// A file removed while written (or its folder) takes every line with it,
// though each write succeeded. A FUSE file system may keep a removed file
// that is still open under a hidden name, so the name is looked up as well.
void requireStillNamed(int fd, const std::string& path) {
    struct stat open {};
    struct stat named {};
    if (::fstat(fd, &open) == 0 && (open.st_nlink == 0 || ::stat(path.c_str(), &named) != 0))
        throw outputVanished(path);
}

} // namespace

void FileSink::close() {
    if (fd_ < 0) return;
    requireStillNamed(fd_, path_);
    int fd = fd_;
    fd_ = -1;
    // close() is where network and some local file systems report a full disk.
    if (::close(fd) != 0 && errno != EINTR) throw errorFromErrno(errno, path_);
}

void FileSink::revert() noexcept {
    if (fd_ >= 0 && !created_) (void)!::ftruncate(fd_, sizeAtOpen_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (created_) ::unlink(path_.c_str());
    created_ = false;
}

// From what write() took, not from the file's size: a device that stored
// part of a refused write (fusefat on a full stick) would leave that part
// behind the last whole line.
void FileSink::cutBack(std::size_t bytes) {
    if (fd_ < 0) return;
    off_t size = sizeAtOpen_ + written_ - static_cast<off_t>(std::min<std::size_t>(bytes, written_));
    // A shorter file needs no room: this works on a full disk too.
    if (::ftruncate(fd_, size) != 0) throw errorFromErrno(errno, path_);
    written_ = size - sizeAtOpen_;
}

} // namespace quarnel
