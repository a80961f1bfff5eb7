#include "AtomicFile.h"

#include "runtime/RuntimeError.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarnel::spreadsheet {

namespace {

// mkstemp makes the file readable by its owner only; the finished file gets
// the permissions any newly created file would get.
void giveDefaultPermissions(int fd) {
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
}

} // namespace

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
    // A short name of its own beside the target: the target's name with a
    // suffix could pass the longest name the folder takes.
    temporary_ = target_.substr(0, target_.rfind('/') + 1) + ".quarnel-XXXXXX";
    fd_ = ::mkstemp(temporary_.data());
    if (fd_ < 0) throw errorFromErrno(errno, target_);
    giveDefaultPermissions(fd_);
}

AtomicFile::~AtomicFile() {
    discard();
}

std::size_t AtomicFile::write(std::string_view data) {
    if (fd_ < 0) throw RuntimeError(err::BadFileNumber);
    for (;;) {
        ssize_t n = ::write(fd_, data.data(), data.size());
        if (n > 0) return static_cast<std::size_t>(n);
        if (n < 0 && errno == EINTR) continue;
        throw errorFromErrno(n < 0 ? errno : ENOSPC, target_);
    }
}

void AtomicFile::commit() {
    if (fd_ < 0) throw RuntimeError(err::BadFileNumber);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        int e = errno;
        ::unlink(temporary_.c_str());
        temporary_.clear();
        throw errorFromErrno(e, target_);
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        int e = errno;
        ::unlink(temporary_.c_str());
        temporary_.clear();
        throw errorFromErrno(e, target_);
    }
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

} // namespace quarnel::spreadsheet
