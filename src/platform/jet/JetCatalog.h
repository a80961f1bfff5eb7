#pragma once

// The engine's own part of the file: page 0, the global page maps on page 1,
// the four system tables (MSysObjects, MSysACEs, MSysQueries,
// MSysRelationships) with their usage maps, their seven indexes and their
// rows, as the engine writes them for a new database, plus the catalogue row,
// the permissions and the property page of each user table.

#include "platform/jet/JetPageFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarnel::jet::catalog {

// Pages the catalogue takes at the start of every file.
inline constexpr std::uint32_t MSysObjectsTdef = 2;
inline constexpr std::uint32_t MSysObjectsMaps = 6;
inline constexpr std::uint32_t MSysObjectsData = 17;
inline constexpr std::uint32_t MSysAcesData = 18;
// The catalogue's last page; each user table's definition, usage maps and
// property blob follow on pages of its own (19, 20, 21 for the first).
inline constexpr std::uint32_t LastCataloguePage = 18;

// The creation date at page 0 0x72, and the mask that the account SIDs of this
// file are stored XOR with. The engine binds the two together and no rule to
// derive one from the other is known, so they are used as one fixed pair taken
// from a database the engine made.
inline constexpr std::uint8_t CreationDate[8] = {0x81, 0xAF, 0xD4, 0x6B, 0x4F, 0xEC, 0xE4, 0x40};
inline constexpr std::uint8_t SidMask[2] = {0x04, 0xE9};

struct UserTable {
    std::u16string name;
    std::uint32_t tdefPage = 0;       // also the table's object id
    std::uint32_t propertiesPage = 0; // the long-value page of its blob
    double created = 0; // Jet date of DateCreate and DateUpdate
    // The property blob (MSysObjects.LvProp) of the table, at most one
    // long-value row.
    std::vector<std::uint8_t> properties;
};

// Writes page 0, page 1, every system-table page and, for each user table,
// its catalogue row, ACEs and property page. Call after every other page is
// allocated: page 1 marks the pages from the end of the file on as free.
void write(JetPageFile& file, const std::vector<UserTable>& tables);

// Whether the catalogue can index a table of this name.
bool validTableName(std::u16string_view name);

// Whether the catalogue's pages (its rows, permissions and index leaves, one
// page each) hold these tables.
bool holds(const std::vector<UserTable>& tables);

// The current local time as a Jet date: days since 1899-12-30.
double jetNow();

} // namespace quarnel::jet::catalog
