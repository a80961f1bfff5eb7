#include "platform/jet/JetPageFile.h"

#include "runtime/AtomicFile.h"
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

// Beyond the pages not yet written, the blocks held beside the file cover
// this much: fusefat takes fresh blocks for writes into the gaps finishing
// fills (the catalogue, the table definitions).
constexpr std::uint64_t HeldMargin = 32 * PageSize;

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

JetPageFile::~JetPageFile() {
    releaseAhead();
}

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
    const std::uint64_t at = std::uint64_t{runStart} * PageSize;
    // fusefat refuses writes into the gap that a write past the end leaves:
    // on a file system without promises of blocks the gap is written first.
    if (fillsGaps && at > writtenEnd) {
        writeZeros(fd, writtenEnd, at);
        writtenEnd = at;
    }
    writeAt(fd, run.data(), std::size_t{runCount} * PageSize, at);
    writtenEnd = std::max(writtenEnd, std::uint64_t{runStart + runCount} * PageSize);
    runCount = 0;
}

void JetPageFile::releaseAhead() {
    if (heldFd < 0) return;
    ::ftruncate(heldFd, 0);
    ::unlink(heldPath.c_str());
    ::close(heldFd);
    heldFd = -1;
    heldSize = 0;
    promise = Promise::None;
}

// A failed write throws and keeps nothing of what it wrote in part: the
// caller holds the bytes for another try.
void JetPageFile::writeAt(int to, const std::uint8_t* bytes, std::size_t size, std::uint64_t at) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pwrite(to, bytes + done, size - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR) continue;
        // fusefat refuses a write to a full stick as a missing right.
        if (n <= 0) throw errorFromWrite(n < 0 ? errno : ENOSPC, to, {});
        done += static_cast<std::size_t>(n);
    }
}

void JetPageFile::writeHeader(const std::uint8_t* header) {
    std::array<std::uint8_t, PageSize> page;
    std::memcpy(page.data(), header, PageSize);
    rc4Mask(&page[HeaderMaskStart], HeaderMaskEnd - HeaderMaskStart);
    write(0, page.data());
}

void JetPageFile::reserve(std::uint64_t endPage) {
    const std::uint64_t end = endPage * PageSize;
    if (promise == Promise::None) return;
    // Past the file-size limit a page could not be written, however many
    // blocks the disk promises: for the rows the file is full.
    if (end > sizeLimit) throw errorFromErrno(EFBIG);
    // A whole step where the disk has it, else just what is needed.
    const std::uint64_t ahead = std::min(end + ReserveStep, sizeLimit);
    if (promise == Promise::Allocated) {
        if (end <= reservedEnd || allocate(end, ahead)) return;
    }
    if (promise == Promise::HeldBeside) holdBeside(end, ahead);
}

bool JetPageFile::allocate(std::uint64_t end, std::uint64_t ahead) {
    int error = 0;
    for (std::uint64_t want : {ahead, end}) {
        if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(reservedEnd),
                        static_cast<off_t>(want - reservedEnd)) == 0) {
            reservedEnd = want;
            return true;
        }
        error = errno;
        if (error != ENOSPC && error != EDQUOT) break;
    }
    if ((error == EOPNOTSUPP || error == ENOSYS) && openHeld()) {
        promise = Promise::HeldBeside;
        fillsGaps = true;
        return false;
    }
    if (error == EOPNOTSUPP || error == ENOSYS || error == ENODEV || error == ESPIPE) {
        // No promise to be had: the rows go on, and a full disk may then
        // cost the file.
        promise = Promise::None;
        return false;
    }
    throw errorFromErrno(error);
}

// The file of zeros beside the database: a name of our own in its folder,
// locked while it is held, so that only a killed run's is taken for a
// leftover (removeStaleTemporaries).
bool JetPageFile::openHeld() {
    char link[4096];
    const std::string fdPath = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = ::readlink(fdPath.c_str(), link, sizeof link - 1);
    if (n <= 0) return false;
    std::string self(link, static_cast<std::size_t>(n));
    const std::string folder = self.substr(0, self.rfind('/') + 1);
    if (folder.empty()) return false;
    for (int attempt = 0; attempt < 100 && heldFd < 0; ++attempt) {
        heldPath = temporaryNameIn(folder);
        heldFd = ::open(heldPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (heldFd < 0 && errno != EEXIST) return false;
        if (heldFd >= 0 && !holdTemporary(heldFd)) {
            ::close(heldFd);
            heldFd = -1;
        }
    }
    return heldFd >= 0;
}

// As large as the pages up to `end` not yet written and the margin; a step
// more where the disk has it.
void JetPageFile::holdBeside(std::uint64_t end, std::uint64_t ahead) {
    const std::uint64_t written = std::min(writtenEnd, end);
    const std::uint64_t need = end - written + HeldMargin;
    if (heldSize >= need) {
        // Far more than needed: the rows may have the rest.
        if (heldSize > need + 2 * ReserveStep) resizeHeld(need + ReserveStep);
        return;
    }
    try {
        resizeHeld(ahead - written + HeldMargin);
    } catch (const RuntimeError&) {
        // The step ahead is a wish; the blocks up to `end` are a need.
        if (heldSize < need) resizeHeld(need);
    }
}

void JetPageFile::resizeHeld(std::uint64_t size) {
    if (size < heldSize) {
        // A shorter file needs no room: this works on a full disk too.
        if (::ftruncate(heldFd, static_cast<off_t>(size)) != 0) throw errorFromErrno(errno);
        heldSize = size;
        return;
    }
    writeZeros(heldFd, heldSize, size);
    heldSize = size;
}

void JetPageFile::writeZeros(int to, std::uint64_t from, std::uint64_t end) {
    static constexpr std::array<std::uint8_t, ReserveStep> zeros{};
    for (std::uint64_t at = from; at < end;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(end - at, zeros.size()));
        writeAt(to, zeros.data(), n, at);
        at += n;
    }
}

} // namespace quarnel::jet
