#pragma once

// The columns of one table as its rows store them: numbers, fixed offsets and
// variable-column indexes, derived once from the definition order.

#include "platform/jet/JetFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarnel::jet {

struct JetColumn {
    std::u16string name;
    std::uint8_t type = format::TypeLong;
    std::uint16_t number = 0;
    std::uint16_t varIndex = 0;    // variable columns: place in the offset table
    std::uint16_t varBefore = 0;   // fixed columns: variable columns defined before it
    std::uint16_t fixedOffset = 0; // fixed columns: place in the fixed area
    std::uint16_t length = 0;      // bytes (Text: characters * 2)
    std::uint8_t flags = 0;
    std::uint8_t miscFlags = 0;

    bool fixed() const { return flags & format::ColumnFixed; }
    bool longValue() const { return type == format::TypeMemo || type == format::TypeOle; }
};

class JetTableLayout {
public:
    // Appends a column; fixed types get their offset, the others a variable
    // index. `length` is ignored for fixed types.
    void add(std::u16string name, std::uint8_t type, std::uint16_t length, std::uint8_t flags,
             std::uint8_t miscFlags = 0);

    const std::vector<JetColumn>& columns() const { return cols; }
    std::vector<JetColumn>& columns() { return cols; }
    std::uint16_t fixedSize() const { return fixedBytes; }
    std::uint16_t varCount() const { return vars; }
    std::uint16_t nullMaskSize() const { return static_cast<std::uint16_t>((cols.size() + 7) / 8); }

private:
    std::vector<JetColumn> cols;
    std::uint16_t fixedBytes = 0;
    std::uint16_t vars = 0;
};

// The stored bytes of one cell. Fixed columns take exactly their length; a
// Bool is only its bit in the null mask (present = true).
struct CellBytes {
    const std::uint8_t* data = nullptr;
    std::uint16_t size = 0;
    bool present = false;
};

// Ends a row whose variable data ends at `at`: the end offset, the offsets of
// the variable columns last to first, their count and the null mask (bit set
// = not NULL, `present(column number)`). Returns the row's size.
template <class Present>
std::size_t endRow(const JetTableLayout& layout, const std::uint16_t* offsets, std::size_t at,
                   std::uint8_t* out, Present present) {
    if (layout.varCount() > 0) {
        format::put16(out + at, static_cast<std::uint16_t>(at));
        at += 2;
        for (int i = layout.varCount() - 1; i >= 0; --i) {
            format::put16(out + at, offsets[i]);
            at += 2;
        }
        format::put16(out + at, layout.varCount());
        at += 2;
    }
    std::uint8_t* mask = out + at;
    for (std::size_t i = 0; i < layout.nullMaskSize(); ++i)
        mask[i] = 0;
    for (const JetColumn& c : layout.columns())
        if (present(c.number)) mask[c.number / 8] |= static_cast<std::uint8_t>(1 << (c.number % 8));
    return at + layout.nullMaskSize();
}

// The size of the row that encodeRow writes for `cells` (one per column).
std::size_t rowSize(const JetTableLayout& layout, const CellBytes* cells);
// Writes the row: column count, fixed area, variable data, end offset,
// variable offsets last to first, variable count, null mask (bit set = not
// NULL). `out` holds at least rowSize bytes. Returns the size.
std::size_t encodeRow(const JetTableLayout& layout, const CellBytes* cells, std::uint8_t* out);

} // namespace quarnel::jet
