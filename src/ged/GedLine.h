#pragma once

#include <string_view>

namespace quarnel {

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

    bool isLevel(char digit) const { return level.size() == 1 && level[0] == digit; }
    // True when the tag, upper-cased, begins with prefix (upper case ASCII).
    bool tagStartsWith(std::string_view prefix) const;
    bool tagIs(std::string_view upper) const;
};

GedLine parseGedLine(std::string_view line);

// The text between the first two @ of s, trimmed of blanks; without a second
// @, up to the next blank or the end; empty without any @. "0 @I12@ INDI"
// gives "I12".
std::string_view TakeRecordId(std::string_view s);

} // namespace quarnel
