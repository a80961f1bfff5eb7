#include "TextDecoder.h"

#include "Ansel.h"
#include "CodePage.h"

namespace quarnel {

void appendWindows1252(std::string& out, std::string_view s) {
    appendCodePage(out, s, CodePage::Windows1252);
}

bool TextDecoder::keepsUtf8() const {
    using enum InputEncoding;
    return encoding_ == Utf8 || encoding_ == Utf8OrWindows1252 || encoding_ == Ascii ||
           isUtf16(encoding_);
}

std::string_view TextDecoder::decode(std::string_view raw, std::string& scratch) const {
    using enum InputEncoding;
    switch (encoding_) {
    case Utf16Le:
    case Utf16Be:
        return raw; // transcoded by the reader, always well-formed
    case Utf8:
        if (isValidUtf8(raw)) return raw;
        scratch.clear();
        appendUtf8Replacing(scratch, raw);
        return scratch;
    case Utf8OrWindows1252:
    case Ascii:
        if (isValidUtf8(raw)) return raw; // ASCII included
        scratch.clear();
        appendWindows1252(scratch, raw);
        return scratch;
    default:
        break;
    }
    scratch.clear();
    switch (encoding_) {
    case Ansel:
        appendAnsel(scratch, raw);
        break;
    case Cp850:
        appendCodePage(scratch, raw, CodePage::Cp850);
        break;
    case Cp437:
        appendCodePage(scratch, raw, CodePage::Cp437);
        break;
    case MacRoman:
        appendCodePage(scratch, raw, CodePage::MacRoman);
        break;
    default:
        appendWindows1252(scratch, raw);
        break; // Windows-1252, Latin-1
    }
    return scratch;
}

} // namespace quarnel
