#include "platform/jet/JetUsageMap.h"

#include <algorithm>

namespace quarnel::jet {

using namespace format;

namespace {

// A usage-map row: its form, then (inline) the first page the bits count
// from and the bits, or (reference) the pointers to bitmap pages.
constexpr std::size_t MapRowType = 0;
constexpr std::size_t MapRowStart = 1;
constexpr std::size_t MapRowBits = 5;
constexpr std::size_t MapRowPointers = 1;
constexpr std::uint8_t InlineForm = 0;
constexpr std::uint8_t ReferenceForm = 1;

void startBitmapPage(std::array<std::uint8_t, PageSize>& bitmap) {
    bitmap.fill(0);
    bitmap[PageType] = MapPage;
    bitmap[PageMark] = 0x01;
}

std::uint32_t slots(std::uint64_t pages) {
    return static_cast<std::uint32_t>((pages + MapPagePages - 1) / MapPagePages);
}

} // namespace

void JetUsageMap::add(std::uint32_t page) {
    if (contains(page)) return;
    if (bits.size() <= page / 64) bits.resize(page / 64 + 1 + bits.size() / 2);
    bits[page / 64] |= std::uint64_t{1} << (page % 64);
    first = count == 0 ? page : std::min(first, page);
    last = count == 0 ? page : std::max(last, page);
    ++count;
}

void JetUsageMap::remove(std::uint32_t page) {
    if (!contains(page)) return;
    bits[page / 64] &= ~(std::uint64_t{1} << (page % 64));
    --count;
    // The bounds only widen; a removed end page leaves at most a clear bit.
}

bool JetUsageMap::contains(std::uint32_t page) const {
    return page / 64 < bits.size() && (bits[page / 64] >> (page % 64) & 1);
}

std::uint32_t JetUsageMap::referencePages() const {
    if (empty()) return 0;
    return last / MapPagePages - first / MapPagePages + 1;
}

std::uint32_t JetUsageMap::referencePagesUpTo(std::uint32_t lastPage) const {
    const std::uint32_t low = empty() ? lastPage : first;
    const std::uint32_t high = empty() ? lastPage : std::max(last, lastPage);
    if (high < InlineMapPages) return 0;
    return high / MapPagePages - low / MapPagePages + 1;
}

void JetUsageMap::setBits(std::uint8_t* bitmap, std::uint32_t base, std::uint32_t n) const {
    for (std::uint32_t i = 0; i < n; ++i)
        if (contains(base + i)) bitmap[i / 8] |= static_cast<std::uint8_t>(1 << (i % 8));
}

std::array<std::uint8_t, MapRow> JetUsageMap::inlineRow() const {
    std::array<std::uint8_t, MapRow> r{};
    r[MapRowType] = InlineForm;
    put32(&r[MapRowStart], 0);
    setBits(&r[MapRowBits], 0, InlineMapPages);
    return r;
}

std::array<std::uint8_t, MapRow> JetUsageMap::row(JetPageFile& file) const {
    if (fitsInline()) return inlineRow();
    std::array<std::uint8_t, MapRow> r{};
    r[MapRowType] = ReferenceForm;
    std::array<std::uint8_t, PageSize> bitmap;
    for (std::uint32_t slot = first / MapPagePages; slot <= last / MapPagePages; ++slot) {
        startBitmapPage(bitmap);
        setBits(&bitmap[MapPageBits], slot * MapPagePages, MapPagePages);
        const std::uint32_t page = file.allocate();
        file.write(page, bitmap.data());
        put32(&r[MapRowPointers + 4 * slot], page);
    }
    return r;
}

std::uint32_t globalMapPages(std::uint64_t pages) {
    if (pages <= GlobalInlinePages) return 0;
    // The bitmap pages are pages of the file too.
    std::uint32_t k = slots(pages);
    while (slots(pages + k) > k)
        ++k;
    return k;
}

std::vector<std::uint8_t> globalFreeMap(JetPageFile& file) {
    const std::uint32_t bitmapPages = globalMapPages(file.pageCount());
    if (bitmapPages == 0) {
        const std::uint32_t used = file.pageCount();
        const std::uint32_t steps = std::max<std::uint32_t>(
            InlineMapPages / GlobalMapStep, (used + GlobalMapStep - 1) / GlobalMapStep);
        const std::uint32_t covered = steps * GlobalMapStep;
        std::vector<std::uint8_t> r(MapRowBits + covered / 8, 0);
        r[MapRowType] = InlineForm;
        put32(&r[MapRowStart], 0);
        for (std::uint32_t p = used; p < covered; ++p)
            r[MapRowBits + p / 8] |= static_cast<std::uint8_t>(1 << (p % 8));
        return r;
    }
    std::vector<std::uint8_t> r(MapRow, 0);
    r[MapRowType] = ReferenceForm;
    const std::uint32_t first = file.pageCount();
    const std::uint32_t used = first + bitmapPages;
    std::array<std::uint8_t, PageSize> bitmap;
    for (std::uint32_t slot = 0; slot < bitmapPages; ++slot) {
        startBitmapPage(bitmap);
        const std::uint32_t base = slot * MapPagePages;
        for (std::uint32_t i = 0; i < MapPagePages; ++i)
            if (base + i >= used)
                bitmap[MapPageBits + i / 8] |= static_cast<std::uint8_t>(1 << (i % 8));
        const std::uint32_t page = file.allocate();
        file.write(page, bitmap.data());
        put32(&r[MapRowPointers + 4 * slot], page);
    }
    return r;
}

} // namespace quarnel::jet
