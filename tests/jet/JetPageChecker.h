#pragma once

// A small page-level reader of Jet 4 files of our own, for tests and the fuzz
// target: it walks every page of a file and checks it against the engine's
// rules (page types and owners, free-space counts, row offsets, the global
// page map, the table's usage maps, long-value chains and lengths), then reads
// the one user table back cell by cell. It knows only the format
// (../shared/jet4), nothing of our writer. It is meant for files written at
// once, as ours are: a row the engine deleted or moved counts as a problem.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quarnel::test {

// The layout rules of the engine beyond the page structure itself. Each can
// be switched off, so that a file that breaks one is still checked for the
// rest (the checker's own tests put each fault in by hand).
struct JetRules {
    // Page 1's free-page map has a bit for every page of the file (Access
    // grows it past page 511).
    bool globalMapCoversFile = true;
    // No row holds more than 4,060 bytes (the engine's limit).
    bool rowLimit = true;
    // Every long-value page of a memo column is in that column's map only,
    // and its map lists no other page.
    bool ownLongValuePages = true;
    // No long-value row (a single-page value or a piece of a chain) holds
    // more than 4,076 bytes.
    bool longValueSize = true;
    // Texts are read as the engine reads them: in a text stored in the
    // compressed form (FF FE …) every byte 00 switches between one and two
    // bytes a character, in either mode. Off: a text that starts FF FE 00
    // is read as two bytes a character to its end.
    bool compressionSwitchAtEveryZero = true;
    // A memo's length stays within 8,388,607 bytes (above it, both open
    // readers take a length bit for a flag).
    bool memoLengthLimit = true;
};

// The rules the engine keeps, all switched on.
inline JetRules allEngineRules() {
    return {true, true, true, true, true, true};
}

// A cell as read back: NULL, a Long or a text in UTF-16.
using JetCell = std::variant<std::monostate, std::int32_t, std::u16string>;

struct JetCheck {
    std::vector<std::string> problems; // empty: the file keeps every rule checked
    std::vector<std::u16string> columns; // the user table's columns by number
    std::vector<std::vector<JetCell>> rows; // in the order they were added
    std::uint32_t pages = 0;
};

// A stored text as the checker reads it (see compressionSwitchAtEveryZero);
// false for a text that ends in the middle of a character.
bool readJetText(const std::uint8_t* bytes, std::size_t size, bool switchAtEveryZero,
                 std::u16string& out);

// Checks the file at `path`, whose one user table is read back.
JetCheck checkJetFile(const std::string& path, const JetRules& rules = {});

} // namespace quarnel::test
