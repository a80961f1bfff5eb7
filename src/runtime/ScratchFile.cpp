#include "ScratchFile.h"

#include "runtime/RuntimeError.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace quarnel {

namespace {

std::string temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

// The error names the folder as what it is: the user did not choose it.
RuntimeError inFolder(const RuntimeError& e, const std::string& folder) {
    return fileError(e.number(), folder, "temporärer Ordner");
}

} // namespace

ScratchFile::ScratchFile() : folder_(temporaryFolder()) {
    fd_ = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) return;
    // A file system without unnamed files: a name for the moment it takes to
    // remove it again.
    std::string name = folder_ + "/.quarnel-XXXXXX";
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) throw inFolder(errorFromErrno(errno), folder_);
    ::unlink(name.c_str());
}

ScratchFile::~ScratchFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t ScratchFile::write(std::string_view data) {
    for (;;) {
        ssize_t n = ::pwrite(fd_, data.data(), data.size(), static_cast<off_t>(size_));
        if (n > 0) {
            size_ += static_cast<std::uint64_t>(n);
            return static_cast<std::size_t>(n);
        }
        if (n < 0 && errno == EINTR) continue;
        throw inFolder(errorFromWrite(n < 0 ? errno : ENOSPC, fd_, folder_), folder_);
    }
}

std::size_t ScratchFile::readAt(std::uint64_t offset, char* into, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd_, into + done, size - done, static_cast<off_t>(offset + done));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw inFolder(errorFromErrno(errno), folder_);
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

} // namespace quarnel
