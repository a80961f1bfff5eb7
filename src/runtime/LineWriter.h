#pragma once

#include "ByteSink.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel {

// Buffers lines for a sink and ends each with CR LF. Building a line appends
// to the buffer and never fails; only flush() touches the sink, so a failed
// flush can be repeated without writing anything twice.
class LineWriter {
public:
    explicit LineWriter(ByteSink& sink) : sink_(sink) { buffer_.reserve(flushAt + 4096); }

    // The line being built: append its text, then call endLine().
    std::string& line() { return buffer_; }
    // Appends `text` to the line being built. A text of heldFrom bytes or
    // more is not copied: the line holds it where it lies, and wantsFlush()
    // asks for the flush that writes it, before which it must not change.
    void append(std::string_view text) {
        if (text.size() < heldFrom) [[likely]]
            buffer_ += text;
        else
            held_.push_back({buffer_.size(), text});
    }
    void endLine() {
        buffer_ += "\r\n";
        ++pendingLines_;
    }
    void writeLine(std::string_view text) {
        buffer_ += text;
        endLine();
    }

    bool wantsFlush() const { return buffer_.size() >= flushAt || !held_.empty(); }

    // Hands the buffer to the sink. On failure the unwritten rest stays
    // buffered (held texts as a copy) and the error is raised.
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

    // The length from which append() holds a text rather than copy it.
    static constexpr std::size_t heldFrom = 1 << 16;

private:
    static constexpr std::size_t flushAt = 1 << 16;

    struct Held {
        std::size_t at; // where in the buffer it stands
        std::string_view text;
    };
    void flushHeld();
    void countThrough(std::string_view through);
    void flushed();

    ByteSink& sink_;
    std::string buffer_;
    std::vector<Held> held_;
    std::size_t pendingLines_ = 0;
    std::int64_t linesWritten_ = 0;
    std::size_t torn_ = 0;
};

} // namespace quarnel
