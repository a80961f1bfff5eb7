#include "platform/jet/JetPageFile.h"

#include "runtime/RuntimeError.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quarnel::jet {

using namespace format;

namespace {

// One promise of blocks covers this much more than is needed now, so that it
// is asked for only now and then.
constexpr std::uint64_t ReserveStep = 64 * PageSize;

// The RC4 key stream the engine masks the header block with.
void rc4Mask(std::uint8_t* data, std::size_t n) {
    constexpr std::uint8_t Key[4] = {0xC7, 0xDA, 0x39, 0x6B};
    std::array<std::uint8_t, 256> s;
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<std::uint8_t>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + Key[i % 4]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    int i = 0, j = 0;
    for (std::size_t k = 0; k < n; ++k) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        data[k] ^= s[(s[i] + s[j]) & 0xFF];
    }
}

} // namespace

void JetPageFile::write(std::uint32_t page, const std::uint8_t* bytes) const {
    std::size_t done = 0;
    const off_t at = static_cast<off_t>(page) * static_cast<off_t>(PageSize);
    while (done < PageSize) {
        ssize_t n = ::pwrite(fd, bytes + done, PageSize - done, at + done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw errorFromErrno(errno);
        }
        if (n == 0) throw errorFromErrno(ENOSPC);
        done += static_cast<std::size_t>(n);
    }
}

void JetPageFile::writeHeader(const std::uint8_t* header) const {
    std::array<std::uint8_t, PageSize> page;
    std::memcpy(page.data(), header, PageSize);
    rc4Mask(&page[HeaderMaskStart], HeaderMaskEnd - HeaderMaskStart);
    write(0, page.data());
}

void JetPageFile::reserve(std::uint64_t endPage) {
    const std::uint64_t end = endPage * PageSize;
    if (!reserving || end <= reservedEnd) return;
    // A whole step where the disk has it, else just what is needed.
    for (std::uint64_t want : {end + ReserveStep, end}) {
        if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(reservedEnd),
                        static_cast<off_t>(want - reservedEnd)) == 0) {
            reservedEnd = want;
            return;
        }
        if (errno == EOPNOTSUPP || errno == ENOSYS || errno == ENODEV ||
            errno == ESPIPE) {
            // No promise to be had: the rows go on, and a full disk may then
            // cost the file.
            reserving = false;
            return;
        }
        if (errno != ENOSPC && errno != EDQUOT) break;
    }
    throw errorFromErrno(errno);
}

} // namespace quarnel::jet
