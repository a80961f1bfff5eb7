#include "platform/jet/JetTableLayout.h"

#include <cstring>

namespace quarnel::jet {

using namespace format;

namespace {

std::uint16_t fixedLength(std::uint8_t type) {
    switch (type) {
    case TypeBool:
        return 0;
    case TypeByte:
        return 1;
    case TypeInt:
        return 2;
    case TypeLong:
        return 4;
    case TypeDateTime:
        return 8;
    default:
        return 0;
    }
}

bool isFixedType(std::uint8_t type) {
    return type == TypeBool || type == TypeByte || type == TypeInt || type == TypeLong ||
           type == TypeDateTime;
}

} // namespace

void JetTableLayout::add(std::u16string name, std::uint8_t type, std::uint16_t length,
                         std::uint8_t flags, std::uint8_t miscFlags) {
    JetColumn c;
    c.name = std::move(name);
    c.type = type;
    c.number = static_cast<std::uint16_t>(cols.size());
    c.flags = flags;
    c.miscFlags = miscFlags;
    if (isFixedType(type)) {
        c.flags |= ColumnFixed;
        c.length = type == TypeBool ? 1 : fixedLength(type);
        c.varBefore = vars;
        // A Bool lives in the null mask alone and keeps offset 0.
        c.fixedOffset = type == TypeBool ? 0 : fixedBytes;
        fixedBytes = static_cast<std::uint16_t>(fixedBytes + fixedLength(type));
    } else {
        c.length = length;
        c.varIndex = vars++;
    }
    cols.push_back(std::move(c));
}

std::size_t rowSize(const JetTableLayout& layout, const CellBytes* cells) {
    std::size_t size = 2 + layout.fixedSize() + layout.nullMaskSize();
    if (layout.varCount() == 0) return size;
    size += 2 + 2 * layout.varCount() + 2;
    for (const JetColumn& c : layout.columns())
        if (!c.fixed() && cells[c.number].present) size += cells[c.number].size;
    return size;
}

std::size_t encodeRow(const JetTableLayout& layout, const CellBytes* cells, std::uint8_t* out) {
    const auto& cols = layout.columns();
    put16(out, static_cast<std::uint16_t>(cols.size()));
    std::uint8_t* fixedArea = out + 2;
    std::memset(fixedArea, 0, layout.fixedSize());
    std::size_t at = 2 + layout.fixedSize();
    // Offsets of the variable columns by variable index; at most 256 columns.
    std::uint16_t offsets[256];
    for (const JetColumn& c : cols) {
        const CellBytes& cell = cells[c.number];
        if (c.fixed()) {
            if (cell.present && c.type != TypeBool)
                std::memcpy(fixedArea + c.fixedOffset, cell.data, cell.size);
            continue;
        }
        offsets[c.varIndex] = static_cast<std::uint16_t>(at);
        if (cell.present && cell.size > 0) {
            std::memcpy(out + at, cell.data, cell.size);
            at += cell.size;
        }
    }
    return endRow(layout, offsets, at, out, [&](std::uint16_t n) { return cells[n].present; });
}

} // namespace quarnel::jet
