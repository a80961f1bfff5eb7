#include "platform/jet/JetUsageMap.h"

#include <algorithm>

namespace quarnel::jet {

using namespace format;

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

std::array<std::uint8_t, MapRow> JetUsageMap::inlineRow() const {
    std::array<std::uint8_t, MapRow> r{};
    for (std::uint32_t i = 0; i < InlineMapPages; ++i)
        if (contains(i)) r[5 + i / 8] |= static_cast<std::uint8_t>(1 << (i % 8));
    return r;
}

std::array<std::uint8_t, MapRow> JetUsageMap::row(JetPageFile& file) const {
    if (fitsInline()) return inlineRow();
    std::array<std::uint8_t, MapRow> r{};
    r[0] = 1;
    std::array<std::uint8_t, PageSize> bitmap;
    for (std::uint32_t slot = first / MapPagePages; slot <= last / MapPagePages; ++slot) {
        bitmap.fill(0);
        bitmap[0] = MapPage;
        bitmap[1] = 0x01;
        const std::uint32_t base = slot * MapPagePages;
        for (std::uint32_t i = 0; i < MapPagePages; ++i)
            if (contains(base + i)) bitmap[4 + i / 8] |= static_cast<std::uint8_t>(1 << (i % 8));
        const std::uint32_t page = file.allocate();
        file.write(page, bitmap.data());
        put32(&r[1 + 4 * slot], page);
    }
    return r;
}

} // namespace quarnel::jet
