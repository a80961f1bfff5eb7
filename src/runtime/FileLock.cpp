#include "FileLock.h"

#include "RuntimeError.h"
#include "Text.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quarnel {

namespace {

// "quarnel-output:" with the folder's device and inode and a hash of the
// name in upper case; empty when the folder is not there (nothing can be
// written to it either).
std::string claimKey(const std::string& path) {
    // A target that writes to a sink of its own has no name to claim.
    if (path.empty()) return {};
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return {};
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (char c : text::Upper(std::string_view(path).substr(slash + 1))) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char key[96];
    std::snprintf(key, sizeof key, "quarnel-output:%llx:%llx:%016llx",
                  static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino),
                  static_cast<unsigned long long>(hash));
    return key;
}

} // namespace

void FileLock::claimName(const std::string& path) {
    std::string key = claimKey(path);
    if (key.empty() || (claim_ >= 0 && key == claimed_)) return;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // sun_path[0] stays 0: a name in the abstract namespace, not a file.
    std::memcpy(address.sun_path + 1, key.data(), key.size());
    auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + key.size());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        int error = errno;
        ::close(fd);
        if (error == EADDRINUSE) throw FileInUse(path);
        return;
    }
    if (claim_ >= 0) ::close(claim_);
    claim_ = fd;
    claimed_ = std::move(key);
}

void FileLock::hold(const std::string& path) {
    claimName(path);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (fd_ >= 0 && st.st_dev == device_ && st.st_ino == inode_) return;
    release();
    // Read access is enough for the lock, so a write-protected file that is
    // to be replaced can be held as well.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) throw FileInUse(path);
        return;
    }
    fd_ = fd;
    device_ = st.st_dev;
    inode_ = st.st_ino;
}

void FileLock::release() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

FileLock::~FileLock() {
    release();
    if (claim_ >= 0) ::close(claim_);
}

} // namespace quarnel
