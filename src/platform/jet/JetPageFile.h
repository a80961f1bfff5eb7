#pragma once

// The database file as numbered 4 KB pages: hands out page numbers in file
// order and writes a page wherever it belongs (pwrite), so that pages reserved
// at the start are written last. It also takes the disk blocks of pages ahead
// of their writing, so that the pages written last still find room on a disk
// that fills, and stores the database header with its masked block.

#include "platform/jet/JetFormat.h"

#include <cstdint>
#include <vector>

namespace quarnel::jet {

class JetPageFile {
public:
    JetPageFile(int fd, std::int64_t fileLimit);

    // The next free page number; the file grows by one page.
    std::uint32_t allocate() { return pages++; }
    // The number of pages handed out so far.
    std::uint32_t pageCount() const { return pages; }
    // Whether `more` further pages keep the file within its limit.
    bool fits(std::uint64_t more) const {
        return (pages + more) * format::PageSize <= static_cast<std::uint64_t>(limit);
    }
    // Writes one page; throws the runtime's error for errno on failure.
    // Pages that follow one another in the file are gathered and go to the
    // disk together, as one write per RunPages, by this call or a later one
    // or flush(): a 4 KB write costs the system nearly twice per byte. A
    // failed write keeps what it gathered for the next try, so that no page
    // handed over is lost.
    void write(std::uint32_t page, const std::uint8_t* bytes);
    // Writes page 0 with the block HeaderMaskStart..HeaderMaskEnd masked as
    // the engine reads it; `header` holds the page in the clear.
    void writeHeader(const std::uint8_t* header);
    // Writes the pages gathered so far.
    void flush();
    // Gives the disk back the blocks taken ahead by writing zeros past the
    // last page handed out, before finishing writes its pages: fusefat
    // takes fresh blocks for some writes over blocks of the file's own.
    void releaseAhead();
    // Writes the pages gathered so far and ends the file after the last page
    // handed out: the zeros of blocks taken ahead may have made it longer.
    void finish();

    // Makes sure the disk holds blocks for the first `endPage` pages, written
    // or not, so that writing them later cannot fail for want of room. Throws
    // 61 (or the errno's error) when the disk has no more, or when the pages
    // would pass the process's file-size limit (ulimit -f), which blocks
    // taken ahead are not held to. Where the file system takes no promise of
    // blocks (fusefat, exfat-fuse), the blocks are taken by writing zeros
    // into them; that works on every file system without holes (FAT, exFAT).
    void reserve(std::uint64_t endPage);

private:
    static constexpr std::uint32_t RunPages = 64;

    void writeAt(const std::uint8_t* bytes, std::size_t size, std::uint64_t at);
    bool allocate(std::uint64_t end, std::uint64_t ahead);
    void fillWithZeros(std::uint64_t end, std::uint64_t ahead);

    int fd;
    std::int64_t limit;
    std::uint64_t sizeLimit; // of the process, in bytes
    std::uint32_t pages = 0;
    // The pages gathered: runCount of them from runStart on.
    std::vector<std::uint8_t> run;
    std::uint32_t runStart = 0;
    std::uint32_t runCount = 0;
    // Blocks up to here are promised, and the bytes written up to here.
    std::uint64_t reservedEnd = 0;
    std::uint64_t writtenEnd = 0;
    enum class Promise { Allocated, Written, None };
    Promise promise = Promise::Allocated;
};

} // namespace quarnel::jet
