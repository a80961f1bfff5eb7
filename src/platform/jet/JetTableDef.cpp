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
    std::uint8_t* b = t.grow(25);
    b[0] = c.type;
    put32(b + 1, TdefTag);
    put16(b + 5, c.number);
    put16(b + 7, c.fixed() ? c.varBefore : c.varIndex);
    put16(b + 9, engineTable ? 0 : c.number);
    put32(b + 11, GeneralSortOrder);
    b[15] = c.flags;
    b[16] = c.miscFlags;
    put16(b + 21, c.fixed() ? c.fixedOffset : 0);
    put16(b + 23, c.length);
}

void realIndexBlock(Bytes& t, const JetIndexDef& ix) {
    std::uint8_t* b = t.grow(52);
    put32(b, RealIndexTag);
    for (int slot = 0; slot < 10; ++slot) {
        std::uint8_t* s = b + 4 + 3 * slot;
        if (slot < static_cast<int>(ix.columns.size())) {
            put16(s, ix.columns[slot]);
            s[2] = 0x01; // ascending
        } else {
            put16(s, 0xFFFF);
        }
    }
    put32(b + 34, ix.mapPointer);
    put32(b + 38, ix.rootPage);
    b[46] = ix.flags;
}

void logicalIndexBlock(Bytes& t, const JetIndexDef& ix, std::uint32_t number) {
    std::uint8_t* b = t.grow(28);
    put32(b, TdefTag);
    put32(b + 4, number);
    put32(b + 8, number);      // one real index behind each logical one
    put32(b + 13, 0xFFFFFFFF); // no related index
    b[21] = 0x04;
    b[22] = 0x04;
    b[23] = ix.primary ? 0x01 : 0x00;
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
        throw RuntimeError(dao::err::InvalidArgument,
                           "Die Tabellendefinition ist zu groß für eine Seite.");
    put32(&t.v[8], static_cast<std::uint32_t>(t.v.size() - 8));
    put16(&t.v[2], static_cast<std::uint16_t>(PageSize - t.v.size()));
    t.v.resize(PageSize, 0);
    return t.v;
}

} // namespace quarnel::jet
