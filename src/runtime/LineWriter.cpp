#include "LineWriter.h"

#include <algorithm>

namespace quarnel {

void LineWriter::flush() {
    std::size_t done = 0;
    try {
        while (done < buffer_.size()) done += sink_.write(std::string_view(buffer_).substr(done));
    } catch (...) {
        // Keep what did not get through, and count the lines that did.
        auto written = std::count(buffer_.begin(), buffer_.begin() + static_cast<long>(done), '\n');
        linesWritten_ += written;
        pendingLines_ -= static_cast<std::size_t>(written);
        buffer_.erase(0, done);
        throw;
    }
    linesWritten_ += static_cast<std::int64_t>(pendingLines_);
    pendingLines_ = 0;
    buffer_.clear();
    // A line of a long note made the buffer grow: its memory is not kept for
    // the short lines after it.
    if (buffer_.capacity() > 16 * flushAt) {
        std::string().swap(buffer_);
        buffer_.reserve(flushAt + 4096);
    }
}

} // namespace quarnel
