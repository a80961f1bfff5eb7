#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace quarnel {

// The first four characters of a tag, upper-cased and packed into a number
// (blanks where the tag is shorter), so that the scanner compares tags as
// numbers: tagKey("NAME"), tagKey("CHR"). Always worked out by the compiler.
consteval std::uint32_t tagKey(std::string_view tag) {
    std::uint32_t key = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        char c = i < tag.size() ? tag[i] : ' ';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        key |= static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << (8 * i);
    }
    return key;
}

// The same for the tag of a line, read four bytes at once: letters a-z
// lose 0x20, every other byte stays.
inline std::uint32_t tagKeyOf(const char* tag, std::size_t size) {
    std::uint32_t w = 0x20202020; // blanks
    if (size >= 4) std::memcpy(&w, tag, 4);
    else
        for (std::size_t i = 0; i < size; ++i)
            w = (w & ~(0xFFu << (8 * i))) | (static_cast<std::uint32_t>(static_cast<unsigned char>(tag[i])) << (8 * i));
    std::uint32_t low7 = w & 0x7F7F7F7Fu;
    std::uint32_t atLeastA = low7 + 0x1F1F1F1Fu; // high bit: byte >= 'a'
    std::uint32_t aboveZ = low7 + 0x05050505u;   // high bit: byte > 'z'
    std::uint32_t lower = atLeastA & ~aboveZ & ~w & 0x80808080u;
    return w - (lower >> 2);
}

// One GEDCOM line taken apart: `level [@xref@] tag [value]`.
//
// Blanks or tabs before the level are skipped, and a run of blanks or tabs
// after the level and after the cross-reference id counts as one blank, so
// "  1   NAME Karl /Meier/" reads like "1 NAME Karl /Meier/". The value is
// everything after the one delimiter that follows the tag, as it stands:
// "2 CONC  x" has the value " x", so a note split at a blank keeps its blank.
struct GedLine {
    std::string_view level; // digits; empty for a line that is not GEDCOM
    std::string_view xref;  // "@I1@" (or the token up to the next blank when the second @ is missing)
    std::string_view tag;
    std::string_view value;
    std::uint32_t key = 0; // tagKey(tag)

    bool isLevel(char digit) const { return level.size() == 1 && level[0] == digit; }
};

GedLine parseGedLine(std::string_view line);

// A value as text: one that starts with "@@" stands for one "@" (GEDCOM 7
// doubles a leading @ so that a text cannot read like a pointer).
inline std::string_view unescapedValue(std::string_view value) {
    return value.starts_with("@@") ? value.substr(1) : value;
}

// The id of GEDCOM 7's pointer to nothing, "@VOID@".
inline constexpr std::string_view voidId = "VOID";

// True for a value that is a pointer to a record, "@N4@", and not a text:
// not "@@…", and no further @ inside.
inline bool isPointer(std::string_view value) {
    return value.size() >= 3 && value.front() == '@' && value.back() == '@' && value[1] != '@' &&
           value.substr(1, value.size() - 2).find('@') == std::string_view::npos;
}

// The text between the first two @ of s, trimmed of blanks; without a second
// @, up to the next blank or the end; empty without any @. "0 @I12@ INDI"
// gives "I12".
std::string_view TakeRecordId(std::string_view s);

} // namespace quarnel
