#pragma once

#include "ByteSink.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarnel {

// Buffers lines for a sink and ends each with CR LF. Building a line appends
// to the buffer and never fails; only flush() touches the sink, so a failed
// flush can be repeated without writing anything twice.
class LineWriter {
public:
    explicit LineWriter(ByteSink& sink) : sink_(sink) { buffer_.reserve(flushAt + 4096); }

    // The line being built: append its text, then call endLine().
    std::string& line() { return buffer_; }
    void endLine() {
        buffer_ += "\r\n";
        ++pendingLines_;
    }
    void writeLine(std::string_view text) {
        buffer_ += text;
        endLine();
    }

    bool wantsFlush() const { return buffer_.size() >= flushAt; }

    // Hands the buffer to the sink. On failure the unwritten rest stays
    // buffered and the error is raised.
    void flush();
    // For a run that ends early: hands the buffer to the sink as far as the
    // sink takes it; where it refuses the rest, the start of a line that got
    // through in part is cut off again, so that the whole lines stay. Never
    // throws.
    void flushWholeLines() noexcept;

    // Lines that reached the sink completely.
    std::int64_t linesWritten() const { return linesWritten_; }
    // Bytes of a line that reached the sink only in part (after a failed
    // flush): the sink's last bytes, which a whole file must not keep.
    std::size_t tornBytes() const { return torn_; }

private:
    static constexpr std::size_t flushAt = 1 << 16;

    ByteSink& sink_;
    std::string buffer_;
    std::size_t pendingLines_ = 0;
    std::int64_t linesWritten_ = 0;
    std::size_t torn_ = 0;
};

} // namespace quarnel
