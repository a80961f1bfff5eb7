#include "LinesFrom.h"

#include "LineEnds.h"
#include "LineReader.h"
#include "RuntimeError.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace quarnel {

std::size_t readAt(int fd, void* into, std::size_t size, std::uint64_t offset,
                   std::uint64_t fileSize) {
    for (;;) {
        ssize_t got = ::pread(fd, into, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw RuntimeError(err::DeviceIO);
        auto n = static_cast<std::size_t>(got);
        if (n < size && offset + n < fileSize) throw LineReader::cutShort();
        return n;
    }
}

LinesFrom::LinesFrom(int fd, std::uint64_t fileSize, std::uint64_t offset,
                     InputEncoding encoding, std::string_view head, std::string_view id)
    : fd_(fd), fileSize_(fileSize), offset_(offset), decoder_(encoding), head_(head), id_(id) {
    if (isUtf16(encoding)) utf16_.emplace(encoding == InputEncoding::Utf16Be);
}

namespace {

// The longest line with its line end.
constexpr std::size_t heldBytes = LineReader::maxLineLength + 2;

} // namespace

bool LinesFrom::next(std::string_view& line) {
    for (;;) {
        // A long line arrives in many reads: the search goes on where the
        // last one ended.
        const char* base = text_.data();
        const std::size_t from = std::max(start_, scanned_);
        LineEndSearch search = findLineEnd(base + from, base + text_.size(), scannedAscii_);
        const auto e = static_cast<std::size_t>(search.stop - base);
        // The limit holds for a line that ends in the read that passes it.
        if (e - start_ > LineReader::maxLineLength) tooLong();
        // A CR at the end of what was read may have its LF still to come.
        if (search.found && (text_[e] == '\n' || e + 1 < text_.size() || end_)) {
            line = decoded(e, search.ascii);
            start_ = static_cast<std::size_t>(afterLineEnd(search.stop, base + text_.size()) - base);
            scanned_ = start_;
            scannedAscii_ = true;
            return true;
        }
        if (end_) {
            if (start_ >= text_.size()) return false;
            line = decoded(text_.size(), search.ascii);
            start_ = text_.size();
            return true;
        }
        scanned_ = e;
        scannedAscii_ = search.ascii;
        more();
    }
}

// As the reader of the file says of a line it may not hold, with the record
// instead of a line number, which a reader from an offset does not know.
void LinesFrom::tooLong() const {
    throw RuntimeError(err::OutOfMemory, std::string(describeError(err::OutOfMemory)) +
                                             " (eine Zeile des Datensatzes @" + std::string(id_) +
                                             "@ der GED-Datei ist länger als " +
                                             std::to_string(LineReader::maxLineLength >> 20) +
                                             " MiB)");
}

std::string_view LinesFrom::decoded(std::size_t end, bool ascii) {
    std::string_view raw(text_.data() + start_, end - start_);
    // UTF-16 is UTF-8 already, transcoded as it was read; every character set
    // keeps ASCII as it is.
    return utf16_ || ascii ? raw : decoder_.decode(raw, scratch_);
}

void LinesFrom::more() {
    text_.erase(0, start_);
    scanned_ -= std::min(scanned_, start_);
    start_ = 0;
    // The memory of a long line goes with it.
    if (text_.capacity() > (4u << 20) && text_.size() < (64u << 10)) text_.shrink_to_fit();
    const char* piece = head_.data();
    std::size_t got = head_.size();
    if (head_.empty()) {
        // A record longer than its head: reads that grow.
        // Never more than the longest line and its CR LF: what is read
        // has no line end before it yet, else next() would not ask for more.
        const std::size_t room = heldBytes - std::min(text_.size(), heldBytes - 1);
        got = readAt(fd_, piece_.data(), std::min(readSize_, room), offset_, fileSize_);
        piece = piece_.data();
        readSize_ = std::min(2 * readSize_, piece_.size());
    }
    head_ = {};
    offset_ += got;
    if (!utf16_) {
        roomFor(got);
        text_.append(piece, got);
        end_ = got == 0;
        return;
    }
    raw_.append(piece, got);
    std::size_t had = text_.size();
    // A unit of two bytes gives at most three bytes of UTF-8, a pair of
    // units four.
    roomFor(2 * raw_.size() + Utf16Transcoder::minRoom + 3);
    text_.resize(had + 2 * raw_.size() + Utf16Transcoder::minRoom + 3);
    auto step = utf16_->transcode(reinterpret_cast<const unsigned char*>(raw_.data()),
                                  raw_.size(), text_.data() + had, text_.size() - had);
    raw_.erase(0, step.consumed);
    had += step.written;
    if (got == 0) {
        end_ = true;
        had += utf16_->finish(text_.data() + had);
    }
    text_.resize(had);
}

// Room for `more` bytes: twice as much each time, but for a long line no
// more than the longest line held, so that it never takes twice that.
void LinesFrom::roomFor(std::size_t more) {
    std::size_t need = text_.size() + more;
    if (need <= text_.capacity()) return;
    constexpr std::size_t most = heldBytes;
    // Near the limit, straight to it: each step holds the line twice.
    std::size_t grown = 2 * text_.capacity();
    if (grown + grown / 2 >= LineReader::maxLineLength) grown = most;
    // A new string: reserve() of this one would at least double it.
    std::string larger;
    larger.reserve(std::max(need, grown));
    larger.append(text_);
    text_.swap(larger);
}

} // namespace quarnel
