#pragma once

#include <array>
#include <string>
#include <string_view>

namespace quarnel {

// The single-byte code pages of Windows, DOS and the Macintosh that GED files
// come in. Their lower halves are ASCII; a table holds the upper half.
enum class CodePage { Windows1252, Cp850, Cp437, MacRoman };

// The characters of the bytes 0x80 to 0xFF, in byte order.
using CodePageHigh = std::array<char16_t, 128>;

const CodePageHigh& codePageHigh(CodePage page);

// Appends the bytes of s, read in the code page, as UTF-8. Every byte stands
// for one character, so nothing is ever invalid.
void appendCodePage(std::string& out, std::string_view s, CodePage page);

} // namespace quarnel
