#pragma once

#include <string>
#include <string_view>

namespace quarnel::spreadsheet {

// UTF-8 to UTF-16, the workbook's own encoding of texts. A character outside
// the Basic Multilingual Plane becomes a surrogate pair; a byte that starts no
// valid UTF-8 sequence becomes U+FFFD.
std::u16string toUtf16(std::string_view utf8);
// The same into `out`, reusing its memory.
void toUtf16(std::string_view utf8, std::u16string& out);

// The length in bytes of the longest start of utf8 whose UTF-16 form has at
// most `units` units: a cut there splits neither a character nor a pair.
std::size_t utf8PrefixOfUnits(std::string_view utf8, std::size_t units);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view utf16);

inline bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
inline bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace quarnel::spreadsheet
