#pragma once

#include "runtime/Unicode.h"

#include <string>
#include <string_view>

namespace quarnel::spreadsheet {

// UTF-8 to UTF-16, the workbook's own encoding of texts. A character outside
// the Basic Multilingual Plane becomes a surrogate pair; bad bytes become
// U+FFFD as everywhere (runtime/Unicode.h).
inline std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    utf8ToUtf16(utf8, out);
    return out;
}
// The same into `out`, reusing its memory.
inline void toUtf16(std::string_view utf8, std::u16string& out) {
    utf8ToUtf16(utf8, out);
}

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
inline std::string toUtf8(std::u16string_view utf16) {
    return utf16ToUtf8(utf16);
}

using quarnel::isHighSurrogate;
using quarnel::isLowSurrogate;
using quarnel::utf8PrefixOfUnits;

} // namespace quarnel::spreadsheet
