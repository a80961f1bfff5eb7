#pragma once

// The database file as numbered 4 KB pages: hands out page numbers in file
// order and writes a page wherever it belongs (pwrite), so that pages reserved
// at the start are written last. It also takes the disk blocks of pages ahead
// of their writing, so that the pages written last still find room on a disk
// that fills, and stores the database header with its masked block.

#include "platform/jet/JetFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarnel::jet {

class JetPageFile {
public:
    JetPageFile(int fd, std::int64_t fileLimit);
    ~JetPageFile();
    JetPageFile(const JetPageFile&) = delete;
    JetPageFile& operator=(const JetPageFile&) = delete;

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
    // Gives back to the disk the blocks held beside the file (see reserve),
    // so that finishing's writes find them. Never throws.
    void releaseAhead();

    // Makes sure the disk holds blocks for the first `endPage` pages, written
    // or not, so that writing them later cannot fail for want of room. Throws
    // 61 (or the errno's error) when the disk has no more, or when the pages
    // would pass the process's file-size limit (ulimit -f), which blocks
    // taken ahead are not held to. Where the file system takes no promise of
    // blocks (exfat-fuse, fusefat), the blocks are held by a file of zeros of
    // our own beside the database, as large as the pages not yet written and
    // a margin, and given back for finishing (releaseAhead): fusefat takes
    // fresh blocks for some writes over blocks the file has, so that zeros
    // in the file itself would hold nothing.
    void reserve(std::uint64_t endPage);

private:
    static constexpr std::uint32_t RunPages = 64;

    void writeAt(int to, const std::uint8_t* bytes, std::size_t size, std::uint64_t at);
    bool allocate(std::uint64_t end, std::uint64_t ahead);
    void holdBeside(std::uint64_t end, std::uint64_t ahead);
    bool openHeld();
    void resizeHeld(std::uint64_t size);
    void writeZeros(int to, std::uint64_t from, std::uint64_t end);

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
    enum class Promise { Allocated, HeldBeside, None };
    Promise promise = Promise::Allocated;
    // The file of zeros that holds blocks beside the database.
    std::string heldPath;
    int heldFd = -1;
    std::uint64_t heldSize = 0;
    // Where blocks are held beside the file: a write past the end writes the
    // gap it would leave first, which fusefat would refuse to take later.
    bool fillsGaps = false;
};

} // namespace quarnel::jet
