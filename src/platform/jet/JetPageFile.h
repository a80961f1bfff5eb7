#pragma once

// The database file as numbered 4 KB pages: hands out page numbers in file
// order and writes a page wherever it belongs (pwrite), so that pages reserved
// at the start are written last.

#include "platform/jet/JetFormat.h"

#include <cstdint>

namespace quarnel::jet {

class JetPageFile {
public:
    JetPageFile(int fd, std::int64_t fileLimit) : fd(fd), limit(fileLimit) {}

    // The next free page number; the file grows by one page.
    std::uint32_t allocate() { return pages++; }
    // The number of pages handed out so far.
    std::uint32_t pageCount() const { return pages; }
    // Whether `more` further pages keep the file within its limit.
    bool fits(std::uint64_t more) const {
        return (pages + more) * format::PageSize <= static_cast<std::uint64_t>(limit);
    }
    // Writes one page; throws the runtime's error for errno on failure.
    void write(std::uint32_t page, const std::uint8_t* bytes) const;

private:
    int fd;
    std::int64_t limit;
    std::uint32_t pages = 0;
};

} // namespace quarnel::jet
