#include "LineReader.h"

#include "RuntimeError.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarnel {

namespace {

constexpr std::size_t initialBuffer = 1 << 20;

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
}

LineReader::~LineReader() { close(); }

void LineReader::close() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

namespace {

constexpr std::uint64_t ones = 0x0101010101010101ull;
constexpr std::uint64_t highBits = 0x8080808080808080ull;

// High bit of every byte of w that is zero.
std::uint64_t zeroBytes(std::uint64_t w) { return (w - ones) & ~w & highBits; }

} // namespace

// Finds the first LF or CR at or after start_, eight bytes at a time, and
// notes on the way whether the line holds any byte above 0x7F.
bool LineReader::findLineEnd(std::size_t& stop, bool& ascii) {
    const char* base = buf_.data();
    // A long line arrives in several reads: go on where the last search ended.
    const char* p = base + start_ + scanned_;
    const char* end = base + end_;
    std::uint64_t high = scannedAscii_ ? 0 : highBits;
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        // The lowest flagged byte is exact; only bytes above it can be false.
        std::uint64_t hits = zeroBytes(w ^ (ones * '\n')) | zeroBytes(w ^ (ones * '\r'));
        if (hits) {
            int byte = __builtin_ctzll(hits) / 8;
            std::uint64_t before = byte == 0 ? 0 : (~0ull >> (64 - 8 * byte));
            ascii = ((high | (w & before)) & highBits) == 0;
            stop = static_cast<std::size_t>(p - base) + static_cast<std::size_t>(byte);
            return true;
        }
        high |= w;
        p += 8;
    }
    for (; p < end; ++p) {
        if (*p == '\n' || *p == '\r') {
            ascii = (high & highBits) == 0;
            stop = static_cast<std::size_t>(p - base);
            return true;
        }
        high |= static_cast<unsigned char>(*p) & 0x80u;
    }
    ascii = (high & highBits) == 0;
    scanned_ = end_ - start_;
    scannedAscii_ = ascii;
    return false;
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
        std::size_t stop;
        bool ascii;
        if (!findLineEnd(stop, ascii)) {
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
        scanned_ = 0;
        scannedAscii_ = true;
        // Every input character set keeps ASCII as it is.
        line = ascii ? raw : decoder_.decode(raw, scratch_);
        return true;
    }
}

} // namespace quarnel
