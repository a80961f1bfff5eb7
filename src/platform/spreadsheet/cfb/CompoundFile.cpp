#include "CompoundFile.h"

#include "runtime/AtomicFile.h"
#include "runtime/RuntimeError.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarnel::spreadsheet::cfb {

namespace {

constexpr std::uint32_t FreeSector = 0xFFFFFFFF;
constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t FatSector = 0xFFFFFFFD;
constexpr std::uint32_t DifatSector = 0xFFFFFFFC;
constexpr std::uint32_t NoStream = 0xFFFFFFFF;

constexpr std::size_t EntriesPerSector = SectorSize / 4; // 128 FAT entries
constexpr std::size_t HeaderDifatEntries = 109;          // FAT sectors named by the header
constexpr std::size_t DifatEntriesPerSector = EntriesPerSector - 1; // the last one chains
constexpr std::size_t DirectoryEntrySize = 128;

void put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::size_t sectorsFor(std::size_t bytes) {
    return (bytes + SectorSize - 1) / SectorSize;
}

// Where everything goes, in sector numbers.
struct Layout {
    std::size_t streamSectors = 0;
    std::size_t directory = 0; // the one directory sector
    std::size_t fatStart = 0;
    std::size_t fatSectors = 0;
    std::size_t difatStart = 0;
    std::size_t difatSectors = 0;
    std::size_t total() const { return difatStart + difatSectors; }
};

// The FAT must also map the FAT and DIFAT sectors themselves, so their number
// is found by counting up until everything fits.
Layout layoutFor(std::size_t streamBytes) {
    Layout l;
    l.streamSectors = sectorsFor(streamBytes);
    l.directory = l.streamSectors;
    l.fatStart = l.directory + 1;
    for (;;) {
        l.difatSectors = l.fatSectors > HeaderDifatEntries
                             ? (l.fatSectors - HeaderDifatEntries + DifatEntriesPerSector - 1) /
                                   DifatEntriesPerSector
                             : 0;
        l.difatStart = l.fatStart + l.fatSectors;
        std::size_t needed = (l.total() + EntriesPerSector - 1) / EntriesPerSector;
        if (needed <= l.fatSectors) return l;
        l.fatSectors = needed;
    }
}

std::string header(const Layout& l) {
    std::string h;
    h.reserve(SectorSize);
    h.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    h.append(16, '\0'); // class id
    put16(h, 0x003E);   // minor version
    put16(h, 0x0003);   // major version 3: 512-byte sectors
    put16(h, 0xFFFE);   // little-endian
    put16(h, 9);        // sector size 2^9
    put16(h, 6);        // mini sector size 2^6
    h.append(6, '\0');
    put32(h, 0); // directory sectors: always 0 in version 3
    put32(h, static_cast<std::uint32_t>(l.fatSectors));
    put32(h, static_cast<std::uint32_t>(l.directory));
    put32(h, 0); // transaction signature
    put32(h, MiniStreamCutoff);
    put32(h, EndOfChain); // no mini FAT
    put32(h, 0);
    put32(h, l.difatSectors ? static_cast<std::uint32_t>(l.difatStart) : EndOfChain);
    put32(h, static_cast<std::uint32_t>(l.difatSectors));
    for (std::size_t i = 0; i < HeaderDifatEntries; ++i)
        put32(h, i < l.fatSectors ? static_cast<std::uint32_t>(l.fatStart + i) : FreeSector);
    return h;
}

void directoryEntry(std::string& out, std::u16string_view name, std::uint8_t type,
                    std::uint32_t child, std::uint32_t start, std::uint32_t size) {
    std::size_t begin = out.size();
    for (char16_t c : name)
        put16(out, c);
    out.append(64 - 2 * name.size(), '\0');
    put16(out, static_cast<std::uint16_t>(name.empty() ? 0 : 2 * (name.size() + 1)));
    out += static_cast<char>(type);
    out += static_cast<char>(1); // black: a tree of one node per level is valid
    put32(out, NoStream);        // left sibling
    put32(out, NoStream);        // right sibling
    put32(out, child);
    out.append(16 + 4 + 8 + 8, '\0'); // class id, state bits, creation and change times
    put32(out, start);
    put32(out, size);
    put32(out, 0); // high part of the size
    out.resize(begin + DirectoryEntrySize, '\0');
}

std::string directory(std::u16string_view name, std::size_t streamBytes) {
    std::string d;
    d.reserve(SectorSize);
    directoryEntry(d, u"Root Entry", 5, 1, EndOfChain, 0);
    directoryEntry(d, name, 2, NoStream, 0, static_cast<std::uint32_t>(streamBytes));
    directoryEntry(d, {}, 0, NoStream, 0, 0);
    directoryEntry(d, {}, 0, NoStream, 0, 0);
    return d;
}

// The FAT entry of sector s.
std::uint32_t allocation(const Layout& l, std::size_t s) {
    if (s < l.streamSectors) return s + 1 < l.streamSectors ? static_cast<std::uint32_t>(s + 1) : EndOfChain;
    if (s == l.directory) return EndOfChain;
    if (s >= l.fatStart && s < l.fatStart + l.fatSectors) return FatSector;
    if (s >= l.difatStart && s < l.difatStart + l.difatSectors) return DifatSector;
    return FreeSector;
}

// The FAT in pieces: a workbook of a gigabyte has eight megabytes of it.
void allocationTable(ByteSink& sink, const Layout& l) {
    std::string piece;
    for (std::size_t s = 0; s < l.fatSectors * EntriesPerSector; ++s) {
        put32(piece, allocation(l, s));
        if (piece.size() == 64 * 1024) {
            writeAll(sink, piece);
            piece.clear();
        }
    }
    writeAll(sink, piece);
}

// The FAT sectors past the header's 109, 127 to a sector, each sector ending
// with the number of the next.
std::string difat(const Layout& l) {
    std::string out;
    for (std::size_t d = 0; d < l.difatSectors; ++d) {
        for (std::size_t i = 0; i < DifatEntriesPerSector; ++i) {
            std::size_t k = HeaderDifatEntries + d * DifatEntriesPerSector + i;
            put32(out, k < l.fatSectors ? static_cast<std::uint32_t>(l.fatStart + k) : FreeSector);
        }
        put32(out, d + 1 < l.difatSectors ? static_cast<std::uint32_t>(l.difatStart + d + 1)
                                          : EndOfChain);
    }
    return out;
}

void checkStream(std::u16string_view name, std::uint64_t streamBytes) {
    if (streamBytes < MiniStreamCutoff || streamBytes > 0xFFFFFFFFu)
        throw RuntimeError(err::InvalidCall);
    if (name.empty() || name.size() > 31) throw RuntimeError(err::InvalidCall);
}

} // namespace

void beginCompoundFile(ByteSink& sink, std::u16string_view name, std::uint64_t streamBytes) {
    checkStream(name, streamBytes);
    writeAll(sink, header(layoutFor(static_cast<std::size_t>(streamBytes))));
}

void endCompoundFile(ByteSink& sink, std::u16string_view name, std::uint64_t streamBytes) {
    checkStream(name, streamBytes);
    auto bytes = static_cast<std::size_t>(streamBytes);
    Layout l = layoutFor(bytes);
    writeAll(sink, std::string(l.streamSectors * SectorSize - bytes, '\0'));
    writeAll(sink, directory(name, bytes));
    allocationTable(sink, l);
    writeAll(sink, difat(l));
}

void writeCompoundFile(ByteSink& sink, std::u16string_view name, std::string_view stream) {
    beginCompoundFile(sink, name, stream.size());
    writeAll(sink, stream);
    endCompoundFile(sink, name, stream.size());
}

} // namespace quarnel::spreadsheet::cfb
