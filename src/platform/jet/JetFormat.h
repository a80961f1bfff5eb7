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

// Every page: its type at byte 0, 0x01 at byte 1 (Jet 4).
inline constexpr std::size_t PageType = 0;
inline constexpr std::size_t PageMark = 1;

// Page 0, the database header. The block from HeaderMaskStart up to
// HeaderMaskEnd is stored masked with RC4 under a fixed key.
inline constexpr std::size_t HeaderMagic = 0x04;     // "Standard Jet DB"
inline constexpr std::size_t HeaderVersion = 0x14;   // 1 = Jet 4
inline constexpr std::size_t HeaderMaskStart = 0x18;
inline constexpr std::size_t HeaderFreeMap = 0x18;     // row pointer of the free-pages map
inline constexpr std::size_t HeaderReleasedMap = 0x1C; // row pointer of the released-pages map
inline constexpr std::size_t HeaderCatalogue = 0x20; // TDEF pages of the four system tables
inline constexpr std::size_t HeaderCodePage = 0x3C;
inline constexpr std::size_t HeaderDatabaseKey = 0x3E;
inline constexpr std::size_t HeaderPassword = 0x42; // 10 x 4 bytes
inline constexpr std::size_t HeaderEngineFlags = 0x6A;
inline constexpr std::size_t HeaderSortOrder = 0x6E;
inline constexpr std::size_t HeaderCreated = 0x72; // creation date, a double
inline constexpr std::size_t HeaderMaskEnd = 0x98;
inline constexpr std::size_t HeaderAfterMask = 0x98;
inline constexpr std::size_t HeaderVersionText = 0x9C; // "4.0"
// The commit-byte table: one two-byte slot per user.
inline constexpr std::size_t CommitTable = 0xE00;
inline constexpr std::size_t CommitTableEnd = 0x1000;

// A data page (table rows, long values, usage-map rows) and an index leaf
// page share these header fields.
inline constexpr std::size_t PageFreeSpace = 2;
inline constexpr std::size_t PageOwner = 4;    // TDEF page, or "LVAL" for long values
inline constexpr std::size_t PageRowCount = 12;
inline constexpr std::size_t PageRowOffsets = 14;

// The table definition (TDEF) page.
inline constexpr std::size_t TdefNextPage = 0x04;
inline constexpr std::size_t TdefLength = 0x08;
inline constexpr std::size_t TdefHeaderTag = 0x0C;
inline constexpr std::size_t TdefRows = 0x10;
inline constexpr std::size_t TdefLastAutoNumber = 0x14;
inline constexpr std::size_t TdefIncrement = 0x18;
inline constexpr std::size_t TdefTableType = 0x28;
inline constexpr std::size_t TdefMaxColumns = 0x29;
inline constexpr std::size_t TdefVarColumns = 0x2B;
inline constexpr std::size_t TdefColumns = 0x2D;
inline constexpr std::size_t TdefLogicalIndexes = 0x2F;
inline constexpr std::size_t TdefRealIndexes = 0x33;
inline constexpr std::size_t TdefOwnedMap = 0x37;
inline constexpr std::size_t TdefFreeMap = 0x3B;
inline constexpr std::size_t TdefIndexCounts = 0x3F; // 12 bytes per real index

// A column block of the TDEF.
inline constexpr std::size_t ColumnBlock = 25;
inline constexpr std::size_t ColumnType = 0;
inline constexpr std::size_t ColumnTag = 1;
inline constexpr std::size_t ColumnNumber = 5;
inline constexpr std::size_t ColumnVarIndex = 7; // fixed columns: variable columns before it
inline constexpr std::size_t ColumnIndex = 9;
inline constexpr std::size_t ColumnSortOrder = 11;
inline constexpr std::size_t ColumnFlags = 15;
inline constexpr std::size_t ColumnMiscFlags = 16;
inline constexpr std::size_t ColumnFixedOffset = 21;
inline constexpr std::size_t ColumnLength = 23;

// A real-index block: ten (column, order) slots, its usage map, its root page
// and its flags.
inline constexpr std::size_t RealIndexBlock = 52;
inline constexpr std::size_t RealIndexSlots = 4;
inline constexpr std::size_t RealIndexMap = 34;
inline constexpr std::size_t RealIndexRoot = 38;
inline constexpr std::size_t RealIndexFlags = 46;
// A logical-index block.
inline constexpr std::size_t LogicalIndexBlock = 28;
inline constexpr std::size_t LogicalIndexNumber = 4;
inline constexpr std::size_t LogicalIndexReal = 8;
inline constexpr std::size_t LogicalIndexRelated = 13;
inline constexpr std::size_t LogicalIndexMarks = 21; // 04 04 in every engine-made block
inline constexpr std::size_t LogicalIndexType = 23;  // 1 = primary key

// An index leaf page: the bitmask marking where entries start, then the
// entries.
inline constexpr std::size_t LeafEntryMask = 0x1B;
inline constexpr std::size_t LeafFirstEntry = 0x1E0;

// A long value's 12-byte header in its row: length with the form in the top
// bits, then the row pointer of its data (pages forms).
inline constexpr std::size_t LongValueHeader = 12;
inline constexpr std::uint32_t LongValueInline = 0x80000000u;
inline constexpr std::uint32_t LongValueSingle = 0x40000000u;
// The length bits both open readers take as the length; above them sit the
// form's flags.
inline constexpr std::size_t MaxLongValueBytes = (std::size_t{1} << 23) - 1;

// A usage-map bitmap page (reference form): type, 0x01, two unused bytes,
// then the bits.
inline constexpr std::size_t MapPageBits = 4;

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
inline constexpr std::size_t DataHeader = PageRowOffsets;
// The longest row a data page could hold.
inline constexpr std::size_t PageRowRoom = PageSize - DataHeader - 2;
// The longest table row the engine reads: a longer one gives Access's
// "another user" error on that record.
inline constexpr std::size_t MaxRow = 4060;
// A long value up to this many bytes stays inside its row.
inline constexpr std::size_t InlineLongValue = 64;
// A long value up to this many bytes is one row of a long-value page, as the
// engine keeps it; longer ones are a chain of rows, each starting with the
// pointer to the next, each row at most ChainRow bytes.
inline constexpr std::size_t SingleLongValue = 3816;
inline constexpr std::size_t ChainRow = 4076;
inline constexpr std::size_t ChainPiece = ChainRow - 4;
// Access stores long text compressed only up to this many characters.
inline constexpr std::size_t MemoCompressLimit = 1024;
// A Text column holds at most this many characters.
inline constexpr int MaxTextChars = 255;
// A usage-map row: type byte plus 68 bytes (inline: start page + 64 bitmap
// bytes; reference: 17 pointers to bitmap pages).
inline constexpr std::size_t MapRow = 69;
inline constexpr std::uint32_t InlineMapPages = 64 * 8;
inline constexpr std::uint32_t MapPagePages = (PageSize - MapPageBits) * 8;
// The global free-pages map on page 1 grows with the file as Access grows it,
// by 32 bitmap bytes (256 pages) at a time, up to the most one row of page 1
// holds beside the released-pages map; a larger file has it by reference.
inline constexpr std::uint32_t GlobalMapStep = 256;
inline constexpr std::uint32_t GlobalInlinePages = 4000 * 8;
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
