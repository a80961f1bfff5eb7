#include "platform/jet/JetTableDef.h"

#include "platform/dao/DaoError.h"

#include <algorithm>
#include <numeric>

namespace quarnel::jet {

using namespace format;

namespace {

class Bytes {
public:
    std::vector<std::uint8_t> v;
    std::uint8_t* grow(std::size_t n) {
        v.resize(v.size() + n, 0);
        return v.data() + v.size() - n;
    }
    void u8(std::uint8_t x) { *grow(1) = x; }
    void u16(std::uint16_t x) { put16(grow(2), x); }
    void u32(std::uint32_t x) { put32(grow(4), x); }
    void name(const std::u16string& s) {
        u16(static_cast<std::uint16_t>(s.size() * 2));
        for (char16_t c : s)
            u16(c);
    }
};

// Column order for the blocks: by name, without regard to case first.
bool nameLess(const std::u16string& a, const std::u16string& b) {
    auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    return std::lexicographical_compare(
               a.begin(), a.end(), b.begin(), b.end(),
               [&](char16_t x, char16_t y) { return fold(x) < fold(y); }) ||
           (!std::lexicographical_compare(
                b.begin(), b.end(), a.begin(), a.end(),
                [&](char16_t x, char16_t y) { return fold(x) < fold(y); }) &&
            a < b);
}

void columnBlock(Bytes& t, const JetColumn& c, bool engineTable) {
    std::uint8_t* b = t.grow(ColumnBlock);
    b[ColumnType] = c.type;
    put32(b + ColumnTag, TdefTag);
    put16(b + ColumnNumber, c.number);
    put16(b + ColumnVarIndex, c.fixed() ? c.varBefore : c.varIndex);
    put16(b + ColumnIndex, engineTable ? 0 : c.number);
    put32(b + ColumnSortOrder, GeneralSortOrder);
    b[ColumnFlags] = c.flags;
    b[ColumnMiscFlags] = c.miscFlags;
    put16(b + ColumnFixedOffset, c.fixed() ? c.fixedOffset : 0);
    put16(b + ColumnLength, c.length);
}

void realIndexBlock(Bytes& t, const JetIndexDef& ix) {
    std::uint8_t* b = t.grow(RealIndexBlock);
    put32(b, RealIndexTag);
    for (int slot = 0; slot < 10; ++slot) {
        std::uint8_t* s = b + RealIndexSlots + 3 * slot;
        if (slot < static_cast<int>(ix.columns.size())) {
            put16(s, ix.columns[slot]);
            s[2] = 0x01; // ascending
        } else {
            put16(s, 0xFFFF);
        }
    }
    put32(b + RealIndexMap, ix.mapPointer);
    put32(b + RealIndexRoot, ix.rootPage);
    b[RealIndexFlags] = ix.flags;
}

void logicalIndexBlock(Bytes& t, const JetIndexDef& ix, std::uint32_t number) {
    std::uint8_t* b = t.grow(LogicalIndexBlock);
    put32(b, TdefTag);
    put32(b + LogicalIndexNumber, number);
    put32(b + LogicalIndexReal, number); // one real index behind each logical one
    put32(b + LogicalIndexRelated, 0xFFFFFFFF); // no related index
    b[LogicalIndexMarks] = 0x04;
    b[LogicalIndexMarks + 1] = 0x04;
    b[LogicalIndexType] = ix.primary ? 0x01 : 0x00;
}

} // namespace

std::vector<std::uint8_t> tdefPage(const JetTableDef& def) {
    const JetTableLayout& layout = *def.layout;
    const auto& cols = layout.columns();
    Bytes t;
    t.u8(TdefPage);
    t.u8(0x01);
    t.u16(0); // free space, below
    t.u32(0); // no continuation page
    t.u32(0); // length, below
    t.u32(TdefTag);
    t.u32(def.rows);
    t.u32(def.lastAutoNumber);
    t.u32(1); // autonumber increment, 1 on every table
    t.grow(12);
    t.u8(def.tableType);
    t.u16(static_cast<std::uint16_t>(cols.size())); // highest column count ever
    t.u16(layout.varCount());
    t.u16(static_cast<std::uint16_t>(cols.size()));
    t.u32(static_cast<std::uint32_t>(def.indexes.size()));
    t.u32(static_cast<std::uint32_t>(def.indexes.size()));
    t.u32(def.ownedMap);
    t.u32(def.freeMap);
    for (const JetIndexDef& ix : def.indexes) {
        t.u32(0);
        t.u32(ix.uniqueKeys);
        t.u32(0);
    }

    std::vector<std::size_t> order(cols.size());
    std::iota(order.begin(), order.end(), 0);
    if (def.engineTable)
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return nameLess(cols[a].name, cols[b].name);
        });
    for (std::size_t i : order)
        columnBlock(t, cols[i], def.engineTable);
    for (std::size_t i : order)
        t.name(cols[i].name);

    for (const JetIndexDef& ix : def.indexes)
        realIndexBlock(t, ix);
    std::vector<std::size_t> byName(def.indexes.size());
    std::iota(byName.begin(), byName.end(), 0);
    std::stable_sort(byName.begin(), byName.end(), [&](std::size_t a, std::size_t b) {
        return nameLess(def.indexes[a].name, def.indexes[b].name);
    });
    for (std::size_t i : byName)
        logicalIndexBlock(t, def.indexes[i], static_cast<std::uint32_t>(i));
    for (std::size_t i : byName)
        t.name(def.indexes[i].name);

    for (std::size_t i : order) {
        const JetColumn& c = cols[i];
        if (!c.longValue()) continue;
        const auto& maps = def.longValueMaps[c.number];
        t.u16(c.number);
        t.u32(maps.first);
        t.u32(maps.second);
    }
    t.u16(0xFFFF);
    t.grow(8);

    if (t.v.size() > PageSize)
        throw RuntimeError(dao::err::InvalidArgument, "Die Tabellendefinition ist zu groß für eine Seite.");
    put32(&t.v[TdefLength], static_cast<std::uint32_t>(t.v.size() - TdefLength));
    put16(&t.v[PageFreeSpace], static_cast<std::uint16_t>(PageSize - t.v.size()));
    t.v.resize(PageSize, 0);
    return t.v;
}

} // namespace quarnel::jet
