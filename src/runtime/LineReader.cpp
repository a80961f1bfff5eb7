#include "LineReader.h"

#include "RuntimeError.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quarnel {

namespace {

constexpr std::size_t initialBuffer = 1 << 20;

} // namespace

LineReader::LineReader(const std::string& path, std::optional<InputEncoding> encoding)
    : path_(path), buf_(initialBuffer), chosen_(encoding) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw errorFromErrno(errno, path);
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        close();
        throw RuntimeError(err::PathFileAccess);
    }
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

LineReader::~LineReader() {
    close();
}

void LineReader::close() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

namespace {

constexpr std::uint64_t ones = 0x0101010101010101ull;
constexpr std::uint64_t highBits = 0x8080808080808080ull;

// High bit of every byte of w that is zero.
std::uint64_t zeroBytes(std::uint64_t w) {
    return (w - ones) & ~w & highBits;
}

#ifdef __SSE2__
// Sixteen bytes at p: a bit for each LF or CR, and in `high` a bit for each
// byte above 0x7F.
unsigned lineEnds16(const char* p, unsigned& high) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    high = static_cast<unsigned>(_mm_movemask_epi8(v));
    __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
    return static_cast<unsigned>(_mm_movemask_epi8(ends));
}
#endif

} // namespace

// Finds the first LF or CR at or after start_ and notes on the way whether
// the line holds any byte above 0x7F: sixteen bytes at a time where the
// processor allows, else eight.
bool LineReader::findLineEnd(std::size_t& stop, bool& ascii) {
    const char* base = buf_.data();
    // A long line arrives in several reads: go on where the last search ended.
    const char* p = base + start_ + scanned_;
    const char* end = base + end_;
    std::uint64_t high = scannedAscii_ ? 0 : highBits;
#ifdef __SSE2__
    while (end - p >= 16) {
        unsigned upper;
        unsigned hits = lineEnds16(p, upper);
        if (hits) {
            unsigned byte = static_cast<unsigned>(__builtin_ctz(hits));
            ascii = high == 0 && (upper & ((1u << byte) - 1)) == 0;
            stop = static_cast<std::size_t>(p - base) + byte;
            return true;
        }
        if (upper) high = highBits;
        p += 16;
    }
#endif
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

void LineReader::compact() {
    if (start_ == 0) return;
    std::memmove(buf_.data(), buf_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
}

std::size_t LineReader::readSome(char* into, std::size_t size) {
    ssize_t got;
    do {
        got = ::read(fd_, into, size);
    } while (got < 0 && errno == EINTR);
    if (got < 0) throw errorFromErrno(errno == EISDIR ? EIO : errno, path_);
    return static_cast<std::size_t>(got);
}

void LineReader::refill() {
    if (utf16_)
        refillTranscoded();
    else
        refillBytes();
}

void LineReader::refillBytes() {
    if (eof_ || fd_ < 0) {
        eof_ = true;
        return;
    }
    compact();
    if (end_ == buf_.size()) buf_.resize(buf_.size() * 2); // one line longer than the buffer
    std::size_t got = readSome(buf_.data() + end_, buf_.size() - end_);
    if (got == 0) eof_ = true;
    end_ += got;
}

// Transcodes UTF-16 from raw_ into free room of buf_, reading raw_ again when
// less than one unit is left; stops as soon as some text was added.
void LineReader::refillTranscoded() {
    if (eof_) return;
    compact();
    if (buf_.size() - end_ < Utf16Transcoder::minRoom) buf_.resize(buf_.size() * 2);
    for (;;) {
        std::size_t pending = rawEnd_ - rawStart_;
        if (pending >= 2) {
            auto step = utf16_->transcode(raw_.data() + rawStart_, pending, buf_.data() + end_,
                                          buf_.size() - end_);
            rawStart_ += step.consumed;
            end_ += step.written;
            if (step.written > 0) return;
            continue; // only a high surrogate so far
        }
        if (rawEof_ || fd_ < 0) {
            end_ += utf16_->finish(buf_.data() + end_);
            eof_ = true; // an odd last byte is dropped
            return;
        }
        if (pending > 0) raw_[0] = raw_[rawStart_];
        rawStart_ = 0;
        rawEnd_ = pending;
        std::size_t got =
            readSome(reinterpret_cast<char*>(raw_.data()) + rawEnd_, raw_.size() - rawEnd_);
        if (got == 0) rawEof_ = true;
        rawEnd_ += got;
    }
}

// Reads the start of the file, decides its character set and skips its
// byte-order mark. UTF-16 moves what was read to raw_, to be transcoded.
void LineReader::detect() {
    detected_ = true;
    while (!eof_ && end_ < detectionWindow)
        refillBytes();
    std::size_t head = std::min(end_, detectionWindow);
    choice_ = detectEncoding({buf_.data(), head}, eof_ && end_ <= detectionWindow, chosen_);
    decoder_ = TextDecoder(choice_.encoding);
    start_ = std::min(choice_.markLength, end_);
    if (!isUtf16(choice_.encoding)) return;
    utf16_.emplace(choice_.encoding == InputEncoding::Utf16Be);
    raw_.resize(buf_.size());
    std::memcpy(raw_.data(), buf_.data() + start_, end_ - start_);
    rawStart_ = 0;
    rawEnd_ = end_ - start_;
    rawEof_ = eof_;
    start_ = end_ = 0;
    eof_ = false;
}

const EncodingChoice& LineReader::encoding() {
    if (!detected_) detect();
    return choice_;
}

bool LineReader::next(std::string_view& line) {
    if (!detected_) detect();
    for (;;) {
        if (skipLf_) {
            if (start_ == end_ && !eof_) {
                refill();
                continue;
            }
            if (start_ < end_ && buf_[start_] == '\n') ++start_;
            skipLf_ = false;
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
