#pragma once

// The table definition page (TDEF): header, real-index counts, column blocks,
// column names, real and logical index blocks, index names and the usage maps
// of the long-value columns.

#include "platform/jet/JetTableLayout.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quarnel::jet {

struct JetIndexDef {
    std::u16string name;
    std::vector<std::uint16_t> columns; // column numbers, all ascending
    std::uint8_t flags = 0;
    bool primary = false;
    std::uint32_t rootPage = 0;
    std::uint32_t mapPointer = 0; // row of the usage map of its pages
    std::uint32_t uniqueKeys = 0; // distinct keys in the index
};

struct JetTableDef {
    const JetTableLayout* layout = nullptr;
    std::uint8_t tableType = format::UserTable;
    std::uint32_t rows = 0;
    std::uint32_t lastAutoNumber = 0;
    std::uint32_t ownedMap = 0; // row pointers of the table's usage maps
    std::uint32_t freeMap = 0;
    // Index numbers are positions here; logical blocks are stored by name.
    std::vector<JetIndexDef> indexes;
    // Per long-value column (by number): its owned and free map pointers.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> longValueMaps;
    // The engine's own tables store the column blocks sorted by name and
    // leave the second column number zero; tables it creates for a user keep
    // definition order.
    bool engineTable = false;
};

inline JetTableDef tableDef(const JetTableLayout& layout, std::uint8_t type, std::uint32_t rows,
                            std::uint32_t lastAutoNumber, std::uint32_t ownedMap,
                            std::uint32_t freeMap) {
    JetTableDef d;
    d.layout = &layout;
    d.tableType = type;
    d.rows = rows;
    d.lastAutoNumber = lastAutoNumber;
    d.ownedMap = ownedMap;
    d.freeMap = freeMap;
    return d;
}

// The TDEF as one page; throws 3001 when it would need a second page.
std::vector<std::uint8_t> tdefPage(const JetTableDef& def);

} // namespace quarnel::jet
