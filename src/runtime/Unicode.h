#pragma once

// The one place that knows UTF-8 and UTF-16: decoding with replacement,
// encoding, surrogate pairs and cuts by UTF-16 units. The line reader, the
// workbook and the database writer all go through it, so that a broken byte
// becomes the same text in every output.

#include <cstddef>
#include <string>
#include <string_view>

namespace quarnel {

inline constexpr char32_t replacementCharacter = 0xFFFD;

inline bool isHighSurrogate(char32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
inline bool isLowSurrogate(char32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}
// The two halves of the surrogate pair of a code point above U+FFFF.
inline char16_t highSurrogateOf(char32_t cp) {
    return static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
}
inline char16_t lowSurrogateOf(char32_t cp) {
    return static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
}
// The code point of a high and a low surrogate.
inline char32_t joinSurrogates(char32_t high, char32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// ---- decoding ----------------------------------------------------------------

// Decodes the character at p (p < end) and moves p past it. An ill-formed
// sequence gives U+FFFD once for each maximal part of it that could have
// begun a character (as Unicode recommends), so that a broken byte never
// swallows the letters after it: overlong forms, surrogates, code points
// above U+10FFFF, bytes C0, C1 and F5 to FF, stray continuation bytes and
// sequences cut short are all refused this way.
char32_t nextCodePoint(const unsigned char*& p, const unsigned char* end);

// True when s is well-formed UTF-8 (no overlongs, no surrogates, <= U+10FFFF).
bool isValidUtf8(std::string_view s);

// Appends s with every ill-formed sequence replaced as nextCodePoint does.
void appendUtf8Replacing(std::string& out, std::string_view s);

// Replaces `out` by the UTF-16 code units of the UTF-8 text `in` (bad bytes
// replaced as nextCodePoint does); a character outside the Basic
// Multilingual Plane becomes a surrogate pair.
void utf8ToUtf16(std::string_view in, std::u16string& out);

// ---- encoding ----------------------------------------------------------------

// The longest UTF-8 form of one code point.
inline constexpr std::size_t maxUtf8Bytes = 4;

// Writes the UTF-8 form of code point cp at out (room for maxUtf8Bytes) and
// returns the position after it.
char* putUtf8(char* out, char32_t cp);

// Appends the UTF-8 form of code point cp to out.
void appendUtf8(std::string& out, char32_t cp);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view units);

// ---- cuts --------------------------------------------------------------------

// How many leading units of `units` make up at most `maxUnits` units
// without ending between the halves of a surrogate pair.
std::size_t cutUnits(std::u16string_view units, std::size_t maxUnits);

// The length in bytes of the longest start of utf8 whose UTF-16 form has at
// most `units` units: a cut there splits neither a character nor a pair.
std::size_t utf8PrefixOfUnits(std::string_view utf8, std::size_t units);

// The length in bytes of the longest start of utf8 of at most `bytes` bytes
// that ends between characters.
std::size_t utf8PrefixOfBytes(std::string_view utf8, std::size_t bytes);

} // namespace quarnel
