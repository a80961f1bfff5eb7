#pragma once

#include <cstddef>
#include <string_view>

namespace quarnel {

// Where a writer's bytes go: a file, or in tests a buffer or a device that
// fails after N bytes.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes a prefix of data and returns its length (at least one byte for a
    // non-empty data), or raises RuntimeError.
    virtual std::size_t write(std::string_view data) = 0;
    // Makes the written bytes durable and releases the sink; raises
    // RuntimeError when the device reports a late failure.
    virtual void close() = 0;
    // Takes back the last `bytes` bytes written, where the device allows it:
    // a file is cut back, so that a torn last line does not stay in it.
    virtual void cutBack(std::size_t /*bytes*/) {}
};

} // namespace quarnel
