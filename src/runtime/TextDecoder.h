#pragma once

#include <string>
#include <string_view>

namespace quarnel {

// Turns the bytes of one input line into UTF-8 text. This is the one place
// where the input's character set is known: the scanner and the exporters see
// decoded text only.
//
// By default each line is read on its own: as UTF-8 when its bytes are valid
// UTF-8, otherwise as Windows-1252, so that files mixing both keep every
// umlaut.
class TextDecoder {
public:
    // Returns the decoded line: `raw` itself when it needs no change,
    // otherwise a view of `scratch`.
    std::string_view decode(std::string_view raw, std::string& scratch) const;
};

// True when s is well-formed UTF-8 (no overlongs, no surrogates, <= U+10FFFF).
bool isValidUtf8(std::string_view s);

// Appends the UTF-8 form of code point cp to out.
void appendUtf8(std::string& out, char32_t cp);

// Appends the Windows-1252 bytes of s as UTF-8; the five unassigned bytes
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 controls of the same number,
// as Windows does, so nothing is lost.
void appendWindows1252(std::string& out, std::string_view s);

} // namespace quarnel
