#include "platform/jet/JetPageFile.h"

#include "runtime/RuntimeError.h"

#include <cerrno>
#include <unistd.h>

namespace quarnel::jet {

void JetPageFile::write(std::uint32_t page, const std::uint8_t* bytes) const {
    std::size_t done = 0;
    const off_t at = static_cast<off_t>(page) * static_cast<off_t>(format::PageSize);
    while (done < format::PageSize) {
        ssize_t n = ::pwrite(fd, bytes + done, format::PageSize - done, at + done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw errorFromErrno(errno);
        }
        if (n == 0) throw errorFromErrno(ENOSPC);
        done += static_cast<std::size_t>(n);
    }
}

} // namespace quarnel::jet
