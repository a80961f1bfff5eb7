#pragma once

// The database file as numbered 4 KB pages: hands out page numbers in file
// order and writes a page wherever it belongs (pwrite), so that pages reserved
// at the start are written last. It also takes the disk blocks of pages ahead
// of their writing, so that the pages written last still find room on a disk
// that fills, and stores the database header with its masked block.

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
    // Writes page 0 with the block HeaderMaskStart..HeaderMaskEnd masked as
    // the engine reads it; `header` holds the page in the clear.
    void writeHeader(const std::uint8_t* header) const;

    // Makes sure the disk holds blocks for the first `endPage` pages, written
    // or not, so that writing them later cannot fail for want of room. Throws
    // 61 (or the errno's error) when the disk has no more; does nothing where
    // the file system promises no blocks ahead.
    void reserve(std::uint64_t endPage);

private:
    int fd;
    std::int64_t limit;
    std::uint32_t pages = 0;
    // Blocks up to here are promised; false where the file system cannot.
    std::uint64_t reservedEnd = 0;
    bool reserving = true;
};

} // namespace quarnel::jet
