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
    std::size_t done = 0;
    try {
        while (done < buffer_.size())
            done += sink_.write(std::string_view(buffer_).substr(done));
    } catch (...) {
        // Keep what did not get through, and count the lines that did.
        std::string_view through = std::string_view(buffer_).substr(0, done);
        auto written = std::count(through.begin(), through.end(), '\n');
        std::size_t lastEnd = through.rfind('\n');
        torn_ = lastEnd == std::string_view::npos ? torn_ + done : done - lastEnd - 1;
        linesWritten_ += written;
        pendingLines_ -= static_cast<std::size_t>(written);
        buffer_.erase(0, done);
        throw;
    }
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
