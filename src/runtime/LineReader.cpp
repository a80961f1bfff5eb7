#include "LineReader.h"

#include "RuntimeError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarnel {

namespace {

constexpr std::size_t initialBuffer = 1 << 20;
constexpr std::size_t none = static_cast<std::size_t>(-1);
constexpr std::size_t unknown = none - 1;

} // namespace

LineReader::LineReader(const std::string& path) : path_(path), buf_(initialBuffer) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw errorFromErrno(errno, path);
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        close();
        throw RuntimeError(err::PathFileAccess);
    }
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    resetCaches();
}

LineReader::~LineReader() { close(); }

void LineReader::close() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void LineReader::resetCaches() {
    lfCache_ = unknown;
    crCache_ = unknown;
}

// Position of the next c at or after start_, or `none`. The cache remembers
// the last answer, so a file with only CR line ends is not searched for LF
// once per line (which would make reading quadratic in the buffer size).
std::size_t LineReader::nextOf(char c, std::size_t& cache) {
    if (cache == unknown || (cache != none && cache < start_)) {
        const void* hit = std::memchr(buf_.data() + start_, c, end_ - start_);
        cache = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - buf_.data()) : none;
    }
    return cache;
}

bool LineReader::refill() {
    if (eof_ || fd_ < 0) return false;
    if (start_ > 0) {
        std::memmove(buf_.data(), buf_.data() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    if (end_ == buf_.size()) buf_.resize(buf_.size() * 2); // one line longer than the buffer
    ssize_t got;
    do {
        got = ::read(fd_, buf_.data() + end_, buf_.size() - end_);
    } while (got < 0 && errno == EINTR);
    if (got < 0) throw errorFromErrno(errno == EISDIR ? EIO : errno, path_);
    if (got == 0) eof_ = true;
    end_ += static_cast<std::size_t>(got);
    resetCaches(); // the data moved and grew: search again
    return got > 0;
}

bool LineReader::next(std::string_view& line) {
    for (;;) {
        if (atStart_ || skipLf_) {
            if (end_ - start_ < 3 && !eof_) {
                refill();
                continue;
            }
            if (atStart_ && end_ - start_ >= 3 && std::memcmp(buf_.data() + start_, "\xEF\xBB\xBF", 3) == 0)
                start_ += 3;
            if (skipLf_ && start_ < end_ && buf_[start_] == '\n') ++start_;
            atStart_ = skipLf_ = false;
        }
        std::size_t lf = nextOf('\n', lfCache_);
        std::size_t cr = nextOf('\r', crCache_);
        std::size_t stop = lf < cr ? lf : cr;
        if (stop == none) {
            if (!eof_) {
                refill();
                continue;
            }
            if (start_ == end_) return false;
            stop = end_; // the last line has no line end
        }
        std::string_view raw(buf_.data() + start_, stop - start_);
        std::size_t after = stop;
        if (stop < end_) {
            after = stop + 1;
            if (buf_[stop] == '\r') {
                if (after < end_) {
                    if (buf_[after] == '\n') ++after;
                } else if (!eof_) {
                    skipLf_ = true;
                }
            }
        }
        consumed_ += after - start_;
        start_ = after;
        line = decoder_.decode(raw, scratch_);
        return true;
    }
}

} // namespace quarnel
