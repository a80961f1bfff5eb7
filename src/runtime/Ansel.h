#pragma once

#include <string>
#include <string_view>

namespace quarnel {

// ANSEL (ANSI Z39.47) as GED files use it: ASCII below 0x80; above it spacing
// characters (Ł, Ø, Æ, ß ...) and, from 0xE0, combining diacritics. A
// diacritic stands before the letter it belongs to, while Unicode puts it
// after: "\xE8" "a" is "a" + U+0308, which composes to "ä".

// The character of a spacing byte (0x80-0xDF), or of a diacritic byte
// (0xE0-0xFF) as its combining mark; 0 for a byte ANSEL leaves unassigned.
char32_t anselCharacter(unsigned char byte);

// True for the diacritic bytes, which precede their base letter.
bool isAnselDiacritic(unsigned char byte);

// Appends the ANSEL bytes of s as UTF-8: each base letter is written first and
// its diacritics after it, composed to one precomposed character where
// Unicode has one (several diacritics compose one after the other as long as
// they can), kept as combining marks otherwise. A diacritic at the end of the
// text has no base and is kept as it is; unassigned bytes become U+FFFD.
void appendAnsel(std::string& out, std::string_view s);

// The precomposed character for base + combining mark, or 0 if there is none.
char32_t composeCharacter(char32_t base, char32_t mark);

} // namespace quarnel
