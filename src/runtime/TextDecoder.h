#pragma once

#include "InputEncoding.h"
#include "Unicode.h"

#include <string>
#include <string_view>

namespace quarnel {

// Turns the bytes of one input line into UTF-8 text. This is the one place
// where the input's character set is known: the scanner and the exporters see
// decoded text only.
//
// The line reader calls it only for lines with a byte above 0x7F, since every
// supported character set keeps ASCII as it is. UTF-16 input reaches it
// already transcoded to UTF-8 and is returned as it is.
class TextDecoder {
public:
    explicit TextDecoder(InputEncoding encoding = InputEncoding::Utf8OrWindows1252)
        : encoding_(encoding) {}

    InputEncoding encoding() const { return encoding_; }
    // True when decode() gives every well-formed UTF-8 line back as it is.
    bool keepsUtf8() const;

    // Returns the decoded line: `raw` itself when it needs no change,
    // otherwise a view of `scratch`.
    std::string_view decode(std::string_view raw, std::string& scratch) const;

private:
    InputEncoding encoding_;
};

// Appends the Windows-1252 bytes of s as UTF-8; the five unassigned bytes
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 controls of the same number,
// as Windows does, so nothing is lost.
void appendWindows1252(std::string& out, std::string_view s);

} // namespace quarnel
