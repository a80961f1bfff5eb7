#pragma once

// A usage map: the set of pages that belong to a table, a long-value column or
// an index (or, on page 1, the free pages of the file). Stored as one 69-byte
// row: inline (type 0: a start page and 512 bits) while the pages fit that
// window, otherwise by reference (type 1: pointers to bitmap pages of 32736
// pages each).

#include "platform/jet/JetPageFile.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quarnel::jet {

class JetUsageMap {
public:
    void add(std::uint32_t page);
    void remove(std::uint32_t page);
    bool contains(std::uint32_t page) const;
    bool empty() const { return count == 0; }

    // Whether the map still fits the inline form, which starts at page 0.
    bool fitsInline() const { return empty() || last < format::InlineMapPages; }
    // The bitmap pages the reference form needs.
    std::uint32_t referencePages() const;

    // The 69-byte row. The reference form allocates its bitmap pages in `file`
    // and writes them.
    std::array<std::uint8_t, format::MapRow> row(JetPageFile& file) const;
    // The inline form: a start page of 0 and the pages 0..511.
    std::array<std::uint8_t, format::MapRow> inlineRow() const;
    // The bitmap pages row() would allocate were the map to reach `lastPage`.
    std::uint32_t referencePagesUpTo(std::uint32_t lastPage) const;

private:
    void setBits(std::uint8_t* bitmap, std::uint32_t base, std::uint32_t n) const;

    std::vector<std::uint64_t> bits;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::uint64_t count = 0;
};

// Page 1's free-pages map for a file whose other pages are all allocated:
// every page of the file used, the pages after it up to the end of the map
// free. Inline, the map grows by GlobalMapStep pages from 512 up to
// GlobalInlinePages; a larger file has it by reference, on bitmap pages it
// allocates (and writes) at the file's end.
std::vector<std::uint8_t> globalFreeMap(JetPageFile& file);
// The bitmap pages globalFreeMap allocates for a file of `pages` pages.
std::uint32_t globalMapPages(std::uint64_t pages);

} // namespace quarnel::jet
