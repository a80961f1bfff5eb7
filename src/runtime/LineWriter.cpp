#include "LineWriter.h"

#include <algorithm>

namespace quarnel {

void LineWriter::flushWholeLines() noexcept {
    try {
        flush();
    } catch (...) {
        try {
            sink_.cutBack(torn_);
        } catch (...) {
        }
    }
}

void LineWriter::flush() {
    if (!held_.empty()) return flushHeld();
    std::size_t done = 0;
    try {
        while (done < buffer_.size())
            done += sink_.write(std::string_view(buffer_).substr(done));
    } catch (...) {
        // Keep what did not get through, and count the lines that did.
        countThrough(std::string_view(buffer_).substr(0, done));
        buffer_.erase(0, done);
        throw;
    }
    flushed();
}

// The buffer between the held texts, and each of them, in turn. What does
// not get through is kept as a copy: the held texts may be gone before the
// flush is repeated.
void LineWriter::flushHeld() {
    std::vector<std::string_view> pieces;
    std::string_view buffered = buffer_;
    std::size_t from = 0;
    for (const Held& held : held_) {
        pieces.push_back(buffered.substr(from, held.at - from));
        pieces.push_back(held.text);
        from = held.at;
    }
    pieces.push_back(buffered.substr(from));
    std::size_t piece = 0;
    std::size_t done = 0;
    try {
        for (; piece < pieces.size(); ++piece, done = 0)
            while (done < pieces[piece].size())
                done += sink_.write(pieces[piece].substr(done));
    } catch (...) {
        for (std::size_t i = 0; i < piece; ++i)
            countThrough(pieces[i]);
        countThrough(pieces[piece].substr(0, done));
        std::string rest(pieces[piece].substr(done));
        for (std::size_t i = piece + 1; i < pieces.size(); ++i)
            rest += pieces[i];
        held_.clear();
        buffer_ = std::move(rest);
        throw;
    }
    held_.clear();
    flushed();
}

// Counts the lines of bytes that reached the sink, after those before.
void LineWriter::countThrough(std::string_view through) {
    auto written = std::count(through.begin(), through.end(), '\n');
    std::size_t lastEnd = through.rfind('\n');
    torn_ = lastEnd == std::string_view::npos ? torn_ + through.size()
                                               : through.size() - lastEnd - 1;
    linesWritten_ += written;
    pendingLines_ -= static_cast<std::size_t>(written);
}

void LineWriter::flushed() {
    linesWritten_ += static_cast<std::int64_t>(pendingLines_);
    pendingLines_ = 0;
    torn_ = 0;
    buffer_.clear();
    // A line of a long note made the buffer grow: its memory is not kept for
    // the short lines after it.
    if (buffer_.capacity() > 16 * flushAt) {
        std::string().swap(buffer_);
        buffer_.reserve(flushAt + 4096);
    }
}

} // namespace quarnel
