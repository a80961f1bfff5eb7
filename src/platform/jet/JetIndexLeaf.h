#pragma once

// Index keys and the index leaf page. Every index the writer makes (those of
// the engine's catalogue) fits on one leaf page, which is also its root.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quarnel::jet {

// Appends the key of a Long: 7F, then the value with its sign bit flipped,
// big-endian, so that the bytes sort as the numbers do.
void appendLongKey(std::vector<std::uint8_t>& key, std::int32_t value);

// Appends the key of a text in the sort order "General" (legacy): 7F, one code
// per character (the same for both cases), then 01 00. Only ASCII letters and
// digits have codes here; returns false for a text with any other character.
bool appendTextKey(std::vector<std::uint8_t>& key, std::u16string_view text);

// Whether appendTextKey can encode `text`.
bool hasTextKey(std::u16string_view text);

struct JetIndexEntry {
    std::vector<std::uint8_t> key;
    std::uint32_t page = 0;
    std::uint8_t row = 0;
};

// The leaf page of an index of the table whose TDEF is `tdefPage`: entries
// sorted by their bytes (key, then row pointer), each start marked in the
// bitmask at 0x1B. Throws 3001 when they do not fit one page.
std::vector<std::uint8_t> leafPage(std::uint32_t tdefPage, std::vector<JetIndexEntry> entries);

// Whether `entries` fit one leaf page.
bool leafFits(const std::vector<JetIndexEntry>& entries);

// The number of distinct keys among `entries`.
std::uint32_t distinctKeys(const std::vector<JetIndexEntry>& entries);

} // namespace quarnel::jet
