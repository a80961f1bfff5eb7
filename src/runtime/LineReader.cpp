#include "LineReader.h"

#include "LineEnds.h"
#include "NumberFormat.h"
#include "RuntimeError.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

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
        throw errorFromErrno(EISDIR, path);
    }
    if (S_ISREG(st.st_mode)) sizeAtOpen_ = static_cast<std::int64_t>(st.st_size);
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

LineReader::~LineReader() {
    close();
}

void LineReader::close() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Finds the first LF or CR at or after start_; a long line arrives in
// several reads, so the search goes on where the last one ended.
bool LineReader::findLineEnd(std::size_t& stop, bool& ascii) {
    const char* base = buf_.data();
    LineEndSearch search = quarnel::findLineEnd(base + start_ + scanned_, base + end_, scannedAscii_);
    ascii = search.ascii;
    if (search.found) {
        stop = static_cast<std::size_t>(search.stop - base);
        return true;
    }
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

void LineReader::Buffer::resize(std::size_t size) {
    char* bytes = static_cast<char*>(std::realloc(bytes_.get(), std::max<std::size_t>(size, 1)));
    if (!bytes) throw std::bad_alloc();
    (void)bytes_.release();
    bytes_.reset(bytes);
    size_ = size;
}

void LineReader::Buffer::Free::operator()(char* p) const noexcept {
    std::free(p);
}

std::size_t LineReader::readSome(char* into, std::size_t size) {
    ssize_t got;
    do {
        got = ::read(fd_, into, size);
    } while (got < 0 && errno == EINTR);
    if (got < 0) throw errorFromErrno(errno == EISDIR ? EIO : errno, path_);
    rawRead_ += static_cast<std::uint64_t>(got);
    if (got == 0 && size > 0) checkWhole();
    return static_cast<std::size_t>(got);
}

// At the end of a regular file: fewer bytes than it had at open mean that
// it was cut short under the reader, and the records in the lost part would
// be missing from an export that looks complete.
void LineReader::checkWhole() {
    if (sizeAtOpen_ < 0 || rawRead_ >= static_cast<std::uint64_t>(sizeAtOpen_)) return;
    throw namingPath(cutShort(), path_);
}

RuntimeError LineReader::cutShort() {
    return RuntimeError(err::InputPastEnd, std::string(describeError(err::InputPastEnd)) +
                                               " (die GED-Datei wurde während des Lesens gekürzt)");
}

void LineReader::lineTooLong() const {
    std::string text(describeError(err::OutOfMemory));
    text += " (Zeile ";
    appendGrouped(text, static_cast<std::int64_t>(lineNumber_ + 1));
    text += " der GED-Datei ist länger als ";
    if (lineLimit_ % (1u << 20) == 0) {
        appendGrouped(text, static_cast<std::int64_t>(lineLimit_ >> 20));
        text += " MiB)";
    } else {
        appendGrouped(text, static_cast<std::int64_t>(lineLimit_));
        text += " Bytes)";
    }
    throw namingPath(RuntimeError(err::OutOfMemory, text), path_);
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
    if (end_ == buf_.size()) { // one line longer than the buffer
        buf_.resize(buf_.size() * 2);
        grown_ = true;
    }
    std::size_t got = readSome(buf_.data() + end_, buf_.size() - end_);
    if (got == 0) eof_ = true;
    end_ += got;
}

// Transcodes UTF-16 from raw_ into free room of buf_, reading raw_ again when
// less than one unit is left; stops as soon as some text was added.
void LineReader::refillTranscoded() {
    if (eof_) return;
    compact();
    if (buf_.size() - end_ < Utf16Transcoder::minRoom) {
        buf_.resize(buf_.size() * 2);
        grown_ = true;
    }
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

namespace {

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

// The start of the level-0 line in base[begin, end) nearest to `size` bytes
// after begin (but after its first byte), or 0 when there is none.
std::size_t levelZeroCut(const char* base, std::size_t begin, std::size_t end, std::size_t size) {
    const char* first = base + begin + 1;
    const char* stop = base + end;
    const char* limit = base + std::min(begin + size, end);
    for (const char* p = limit; p >= first; --p)
        if (isLineEnd(p[-1]) && levelZeroAt(p, stop, false)) return static_cast<std::size_t>(p - base);
    for (const char* p = limit + (limit < stop ? 1 : 0); p < stop; ++p)
        if (isLineEnd(p[-1]) && levelZeroAt(p, stop, false)) return static_cast<std::size_t>(p - base);
    return 0;
}

} // namespace

LineReader::Block LineReader::nextBlock(std::vector<char>& into, std::size_t& length,
                                        std::size_t size) {
    if (!detected_) detect();
    if (utf16_ || end_ - start_ > size) return bufferedBlock(into, length, size);
    // The file is read straight into `into`, after what the buffer still
    // holds; only the bytes after the cut go back to the buffer.
    std::size_t have = end_ - start_;
    if (into.size() < have) into.resize(have);
    if (have > 0) std::memcpy(into.data(), buf_.data() + start_, have);
    start_ = end_ = 0;
    std::size_t want = size;
    std::size_t cut;
    for (;;) {
        while (!eof_ && have < want) have += readInto(into, have, want);
        if (have == 0) return Block::End;
        cut = levelZeroCut(into.data(), 0, have, size);
        if (cut != 0) break;
        if (eof_) {
            cut = have;
            break;
        }
        if (have >= maxBlock) {
            keep(into.data(), have);
            return Block::Long;
        }
        // A record longer than a block: read on, twice as much each time, so
        // that the search for a cut goes over each byte a few times only.
        want = std::max(have + size, 2 * have);
    }
    keep(into.data() + cut, have - cut);
    length = cut;
    consumed_ += cut;
    return Block::Lines;
}

// Reads up to into[want) into into[have, want); returns the number of bytes.
std::size_t LineReader::readInto(std::vector<char>& into, std::size_t have, std::size_t want) {
    if (fd_ < 0) {
        eof_ = true;
        return 0;
    }
    if (into.size() < want) into.resize(want);
    std::size_t got = readSome(into.data() + have, want - have);
    if (got == 0) eof_ = true;
    return got;
}

// Makes `bytes` the buffered text.
void LineReader::keep(const char* bytes, std::size_t n) {
    if (buf_.size() < n) {
        buf_.resize(n);
        grown_ = true;
    }
    if (n > 0) std::memmove(buf_.data(), bytes, n);
    start_ = 0;
    end_ = n;
}

// A block copied from the buffered text: for UTF-16, which is transcoded
// into the buffer first, and while the buffer holds more than a block (the
// start of the file, read to detect its character set).
LineReader::Block LineReader::bufferedBlock(std::vector<char>& into, std::size_t& length,
                                            std::size_t size) {
    while (!eof_ && end_ - start_ <= size) refill();
    std::size_t cut;
    for (;;) {
        if (start_ == end_ && eof_) return Block::End;
        cut = levelZeroCut(buf_.data(), start_, end_, size);
        if (cut != 0) break;
        if (eof_) {
            cut = end_;
            break;
        }
        if (end_ - start_ >= maxBlock) return Block::Long;
        refill(); // a record longer than the buffered text
    }
    length = cut - start_;
    if (into.size() < length) into.resize(length);
    std::memcpy(into.data(), buf_.data() + start_, length);
    consumed_ += length;
    start_ = cut;
    return Block::Lines;
}

const EncodingChoice& LineReader::encoding() {
    if (!detected_) detect();
    return choice_;
}

bool LineReader::next(std::string_view& line) {
    if (!detected_) detect();
    if (grown_ || skipping_) [[unlikely]] {
        if (skipping_) skipRest();
        if (grown_) shrink();
    }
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
                // A line that fills the buffer: needed at all, and may it grow?
                std::size_t room = utf16_ ? Utf16Transcoder::minRoom : 1;
                if (buf_.size() - (end_ - start_) < room && longLine(line)) return true;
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
        if (raw.size() > lineLimit_) [[unlikely]] {
            // Whole in a buffer larger than the limit, from a block.
            if (!needed_ || needed_(raw.substr(0, lineHeadSize))) lineTooLong();
            raw = raw.substr(0, lineHeadSize);
            ascii = false;
        }
        consumed_ += after - start_;
        start_ = after;
        scanned_ = 0;
        scannedAscii_ = true;
        lineChecked_ = false;
        ++lineNumber_;
        // Every input character set keeps ASCII as it is.
        line = ascii ? raw : decoder_.decode(raw, scratch_);
        return true;
    }
}

// The line from start_ fills the buffer. Once per line, the caller decides
// whether it needs it: if not, its head is handed out (true) and the rest
// read past. A needed line makes the buffer grow up to the limit.
bool LineReader::longLine(std::string_view& line) {
    compact();
    const std::size_t length = end_;
    if (!lineChecked_) {
        lineChecked_ = true;
        std::string_view head(buf_.data(), std::min(length, lineHeadSize));
        if (needed_ && !needed_(head)) {
            consumed_ += length;
            start_ = end_;
            scanned_ = 0;
            scannedAscii_ = true;
            skipping_ = true;
            lineChecked_ = false;
            ++lineNumber_;
            // The buffer is not touched before the next call.
            line = decoder_.decode(head, scratch_);
            return true;
        }
    }
    if (length > lineLimit_) lineTooLong();
    // Room for the limit and the line end after it (for UTF-16, a unit).
    std::size_t room = utf16_ ? Utf16Transcoder::minRoom : 1;
    // Twice the size, unless that reaches the limit: then just what holds it.
    std::size_t size = 2 * buf_.size();
    if (size >= lineLimit_) size = lineLimit_ + room;
    buf_.resize(size);
    grown_ = true;
    return false;
}

// Reads past the rest of a line that was not needed, up to its line end.
void LineReader::skipRest() {
    skipping_ = false;
    for (;;) {
        std::size_t stop;
        bool ascii;
        if (findLineEnd(stop, ascii)) {
            std::size_t after = stop + 1;
            if (buf_[stop] == '\r') {
                if (after < end_) {
                    if (buf_[after] == '\n') ++after;
                } else if (!eof_) {
                    skipLf_ = true;
                }
            }
            consumed_ += after - start_;
            start_ = after;
            scanned_ = 0;
            scannedAscii_ = true;
            return;
        }
        consumed_ += end_ - start_;
        start_ = end_;
        scanned_ = 0;
        scannedAscii_ = true;
        if (eof_) return;
        refill();
    }
}

// After a long line: the buffer goes back to its usual size once what it
// still holds fits, so that the memory of the line is not kept for the rest
// of the file.
void LineReader::shrink() {
    std::size_t pending = end_ - start_;
    if (pending > initialBuffer / 2) return;
    Buffer smaller(initialBuffer);
    if (pending > 0) std::memcpy(smaller.data(), buf_.data() + start_, pending);
    buf_ = std::move(smaller);
    start_ = 0;
    end_ = pending;
    grown_ = false;
}

} // namespace quarnel
