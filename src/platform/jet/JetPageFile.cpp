#include "platform/jet/JetPageFile.h"

#include "runtime/RuntimeError.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/resource.h>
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

// The largest file this process may write (ulimit -f); without a limit, any.
std::uint64_t fileSizeLimit() {
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<std::uint64_t>::max();
    return limit.rlim_cur;
}

} // namespace

JetPageFile::JetPageFile(int fd, std::int64_t fileLimit)
    : fd(fd), limit(fileLimit), sizeLimit(fileSizeLimit()) {}

void JetPageFile::write(std::uint32_t page, const std::uint8_t* bytes) {
    if (runCount > 0 && (page != runStart + runCount || runCount == RunPages)) flush();
    if (runCount == 0) {
        run.resize(std::size_t{RunPages} * PageSize);
        runStart = page;
    }
    std::memcpy(run.data() + std::size_t{runCount} * PageSize, bytes, PageSize);
    ++runCount;
}

void JetPageFile::flush() {
    writeAt(run.data(), std::size_t{runCount} * PageSize, std::uint64_t{runStart} * PageSize);
    runCount = 0;
}

void JetPageFile::releaseAhead() {
    const std::uint64_t end = std::uint64_t{pages} * PageSize;
    if (promise != Promise::Written || writtenEnd <= end) return;
    if (::ftruncate(fd, static_cast<off_t>(end)) != 0) throw errorFromErrno(errno);
    writtenEnd = reservedEnd = end;
}

void JetPageFile::finish() {
    flush();
    const std::uint64_t end = std::uint64_t{pages} * PageSize;
    // A shorter file needs no room: this works on a full disk too.
    if (writtenEnd > end && ::ftruncate(fd, static_cast<off_t>(end)) != 0)
        throw errorFromErrno(errno);
}

// A failed write throws and keeps nothing of what it wrote in part: the
// caller holds the bytes for another try.
void JetPageFile::writeAt(const std::uint8_t* bytes, std::size_t size, std::uint64_t at) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR) continue;
        // fusefat refuses a write to a full stick as a missing right.
        if (n <= 0) throw errorFromWrite(n < 0 ? errno : ENOSPC, fd, {});
        done += static_cast<std::size_t>(n);
    }
    writtenEnd = std::max(writtenEnd, at + size);
}

void JetPageFile::writeHeader(const std::uint8_t* header) {
    std::array<std::uint8_t, PageSize> page;
    std::memcpy(page.data(), header, PageSize);
    rc4Mask(&page[HeaderMaskStart], HeaderMaskEnd - HeaderMaskStart);
    write(0, page.data());
}

void JetPageFile::reserve(std::uint64_t endPage) {
    const std::uint64_t end = endPage * PageSize;
    if (promise == Promise::None || end <= reservedEnd) return;
    // Past the file-size limit a page could not be written, however many
    // blocks the disk promises: for the rows the file is full.
    if (end > sizeLimit) throw errorFromErrno(EFBIG);
    // A whole step where the disk has it, else just what is needed.
    const std::uint64_t ahead = std::min(end + ReserveStep, sizeLimit);
    if (promise == Promise::Allocated && allocate(end, ahead)) return;
    if (promise == Promise::Written) fillWithZeros(end, ahead);
}

bool JetPageFile::allocate(std::uint64_t end, std::uint64_t ahead) {
    for (std::uint64_t want : {ahead, end}) {
        if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(reservedEnd),
                        static_cast<off_t>(want - reservedEnd)) == 0) {
            reservedEnd = want;
            return true;
        }
        if (errno == EOPNOTSUPP || errno == ENOSYS) {
            promise = Promise::Written;
            return false;
        }
        if (errno == ENODEV || errno == ESPIPE) {
            // No promise to be had: the rows go on, and a full disk may then
            // cost the file.
            promise = Promise::None;
            return false;
        }
        if (errno != ENOSPC && errno != EDQUOT) break;
    }
    throw errorFromErrno(errno);
}

// Zeros from the end of what is promised or written on, where no page is
// yet: a block written is a block held.
void JetPageFile::fillWithZeros(std::uint64_t end, std::uint64_t ahead) {
    static constexpr std::array<std::uint8_t, ReserveStep> zeros{};
    reservedEnd = std::max(reservedEnd, writtenEnd);
    while (reservedEnd < ahead) {
        const auto n = static_cast<std::size_t>(
            std::min<std::uint64_t>(ahead - reservedEnd, zeros.size()));
        try {
            writeAt(zeros.data(), n, reservedEnd);
        } catch (const RuntimeError&) {
            // The step ahead is a wish; the blocks up to `end` are a need.
            if (reservedEnd >= end) return;
            if (ahead == end) throw;
            ahead = end;
            continue;
        }
        reservedEnd += n;
    }
}

} // namespace quarnel::jet
