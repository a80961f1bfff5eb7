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
        if (n > 0) return static_cast<std::size_t>(n);
        if (n < 0 && errno == EINTR) continue;
        // write() returning 0 for a non-empty buffer means the device took nothing.
        throw errorFromErrno(n < 0 ? errno : ENOSPC, path_);
    }
}

void FileSink::close() {
    if (fd_ < 0) return;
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

void FileSink::cutBack(std::size_t bytes) {
    struct stat st {};
    if (fd_ < 0 || bytes == 0 || ::fstat(fd_, &st) != 0) return;
    off_t size = st.st_size - static_cast<off_t>(std::min<std::size_t>(bytes, st.st_size));
    // A shorter file needs no room: this works on a full disk too.
    if (::ftruncate(fd_, size) != 0) throw errorFromErrno(errno, path_);
}

} // namespace quarnel
