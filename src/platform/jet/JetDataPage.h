#pragma once

// One data page being filled: rows are placed from the end of the page
// towards its header, whose offset table grows with each row. Table rows,
// long values ("LVAL" pages) and usage-map rows all live on such pages.

#include "platform/jet/JetFormat.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace quarnel::jet {

class JetDataPage {
public:
    static constexpr unsigned MaxRows = 255;

    // Starts an empty page whose owner field (bytes 4-7) holds `owner`.
    void reset(const std::uint8_t owner[4]) {
        buf.fill(0);
        buf[format::PageType] = format::DataPage;
        buf[format::PageMark] = 0x01;
        std::memcpy(&buf[format::PageOwner], owner, 4);
        rowCount = 0;
        dataStart = format::PageSize;
        updateFree();
    }
    void reset(std::uint32_t ownerPage) {
        std::uint8_t owner[4];
        format::put32(owner, ownerPage);
        reset(owner);
    }

    std::size_t freeBytes() const { return dataStart - format::DataHeader - 2 * rowCount; }
    // A row pointer names a row by one byte, so a page holds at most 255 rows.
    bool fits(std::size_t rowBytes) const {
        return rowCount < MaxRows && rowBytes + 2 <= freeBytes();
    }
    unsigned rows() const { return rowCount; }

    // Places a row that fits; returns its row number on the page.
    unsigned add(const std::uint8_t* row, std::size_t size) {
        dataStart -= size;
        std::memcpy(&buf[dataStart], row, size);
        format::put16(&buf[format::DataHeader + 2 * rowCount],
                      static_cast<std::uint16_t>(dataStart));
        ++rowCount;
        format::put16(&buf[format::PageRowCount], static_cast<std::uint16_t>(rowCount));
        updateFree();
        return rowCount - 1;
    }
    // Room for a row of `size` bytes that the caller fills at once.
    std::uint8_t* reserve(std::size_t size, unsigned& rowNumber) {
        dataStart -= size;
        format::put16(&buf[format::DataHeader + 2 * rowCount],
                      static_cast<std::uint16_t>(dataStart));
        rowNumber = rowCount++;
        format::put16(&buf[format::PageRowCount], static_cast<std::uint16_t>(rowCount));
        updateFree();
        return &buf[dataStart];
    }

    const std::uint8_t* bytes() const { return buf.data(); }

private:
    void updateFree() {
        format::put16(&buf[format::PageFreeSpace], static_cast<std::uint16_t>(freeBytes()));
    }

    std::array<std::uint8_t, format::PageSize> buf{};
    unsigned rowCount = 0;
    std::size_t dataStart = format::PageSize;
};

} // namespace quarnel::jet
