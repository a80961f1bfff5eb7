#pragma once

#include "runtime/ByteSink.h"

#include <cstdint>
#include <string>

namespace quarnel {

// A file of working data that nobody else sees: unnamed, in the system's
// temporary folder ($TMPDIR, else /tmp), gone with the process however it
// ends. Bytes are appended (write) and read back from anywhere.
// Errors are RuntimeErrors naming the folder (61 when it is full).
class ScratchFile : public ByteSink {
public:
    ScratchFile();
    ~ScratchFile() override;
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    std::size_t write(std::string_view data) override;
    void close() override {}

    // Reads up to `size` bytes at `offset` into `into` and returns how many:
    // fewer only at the end of the file.
    std::size_t readAt(std::uint64_t offset, char* into, std::size_t size) const;
    std::uint64_t size() const { return size_; }

private:
    std::string folder_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

} // namespace quarnel
