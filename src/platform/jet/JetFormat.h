#pragma once

// Constants of the Jet 4 file format and the little-endian byte helpers every
// part of the writer uses.

#include <cstdint>
#include <cstring>

namespace quarnel::jet::format {

inline constexpr std::size_t PageSize = 4096;
// Structure tag at TDEF 0x0C and in every column and logical-index block.
inline constexpr std::uint32_t TdefTag = 1625;
// Tag of a real-index block.
inline constexpr std::uint32_t RealIndexTag = 1923;

// Page types.
inline constexpr std::uint8_t DataPage = 0x01;
inline constexpr std::uint8_t TdefPage = 0x02;
inline constexpr std::uint8_t LeafPage = 0x04;
inline constexpr std::uint8_t MapPage = 0x05;

// Column types.
inline constexpr std::uint8_t TypeBool = 0x01;
inline constexpr std::uint8_t TypeByte = 0x02;
inline constexpr std::uint8_t TypeInt = 0x03;
inline constexpr std::uint8_t TypeLong = 0x04;
inline constexpr std::uint8_t TypeDateTime = 0x08;
inline constexpr std::uint8_t TypeBinary = 0x09;
inline constexpr std::uint8_t TypeText = 0x0A;
inline constexpr std::uint8_t TypeOle = 0x0B;
inline constexpr std::uint8_t TypeMemo = 0x0C;

// Column flags.
inline constexpr std::uint8_t ColumnFixed = 0x01;
inline constexpr std::uint8_t ColumnUpdatable = 0x02;
inline constexpr std::uint8_t ColumnAutoLong = 0x04;
inline constexpr std::uint8_t ColumnSystem = 0x10;
inline constexpr std::uint8_t ColumnSid = 0x20;
// Column misc flag: text stored as "compressed Unicode".
inline constexpr std::uint8_t ColumnCompressed = 0x01;

// Table types at TDEF 0x28.
inline constexpr std::uint8_t UserTable = 0x4E;
inline constexpr std::uint8_t SystemTable = 0x53;

// A data page: 14 header bytes, then one 2-byte offset per row.
inline constexpr std::size_t DataHeader = 14;
// The longest row one data page holds.
inline constexpr std::size_t MaxRow = PageSize - DataHeader - 2;
// A long value up to this many bytes stays inside its row.
inline constexpr std::size_t InlineLongValue = 64;
// A long value up to this many bytes is one row of a long-value page; longer
// ones are a chain of rows, each starting with the pointer to the next.
inline constexpr std::size_t SingleLongValue = MaxRow;
inline constexpr std::size_t ChainPiece = MaxRow - 4;
// Access stores long text compressed only up to this many characters.
inline constexpr std::size_t MemoCompressLimit = 1024;
// A Text column holds at most this many characters.
inline constexpr int MaxTextChars = 255;
// A usage-map row: type byte plus 68 bytes (inline: start page + 64 bitmap
// bytes; reference: 17 pointers to bitmap pages).
inline constexpr std::size_t MapRow = 69;
inline constexpr std::uint32_t InlineMapPages = 64 * 8;
inline constexpr std::uint32_t MapPagePages = (PageSize - 4) * 8;
inline constexpr int MapPagePointers = 17;

// The sort order "General" (legacy, version 0), also the misc field of every
// column the engine writes.
inline constexpr std::uint32_t GeneralSortOrder = 0x0409;

inline void put8(std::uint8_t* at, std::uint8_t v) {
    *at = v;
}
inline void put16(std::uint8_t* at, std::uint16_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void putDouble(std::uint8_t* at, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}
inline std::uint16_t get16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}
inline std::uint32_t get32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

// A row pointer as TDEFs and long values store it: page << 8 | row.
inline std::uint32_t rowPointer(std::uint32_t page, unsigned row) {
    return page << 8 | row;
}

} // namespace quarnel::jet::format
