#include "TextDecoder.h"

#include "Ansel.h"
#include "CodePage.h"

#include <cstdint>
#include <cstring>

namespace quarnel {

namespace {

// The length of the well-formed prefix of a sequence starting at p (at most
// end - p bytes), and in `complete` whether that prefix is a whole character.
// The second byte's range depends on the lead byte (Unicode table 3-7): this
// excludes overlongs, surrogates and code points above U+10FFFF.
std::size_t wellFormedPrefix(const unsigned char* p, const unsigned char* end, bool& complete) {
    unsigned char c = *p;
    int length;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        length = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        complete = false;
        return 0;
    }
    std::size_t n = 1;
    for (; n < static_cast<std::size_t>(length); ++n) {
        if (p + n >= end) break;
        unsigned char next = p[n];
        if (n == 1 ? (next < low || next > high) : (next & 0xC0) != 0x80) break;
    }
    complete = n == static_cast<std::size_t>(length);
    return n;
}

} // namespace

bool isValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        // Names and places are mostly ASCII: skip it eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            if (std::uint64_t high = w & 0x8080808080808080ull) {
                p += __builtin_ctzll(high) / 8; // to the first byte above 0x7F
                break;
            }
            p += 8;
        }
        if (p == end) break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        // Two-byte letters (umlauts, ß, most accents) are the common case.
        if (*p >= 0xC2 && *p <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            p += 2;
            continue;
        }
        bool complete;
        std::size_t n = wellFormedPrefix(p, end, complete);
        if (!complete) return false;
        p += n;
    }
    return true;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void appendUtf8Replacing(std::string& out, std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        if (*p < 0x80) {
            out.push_back(static_cast<char>(*p++));
            continue;
        }
        bool complete;
        std::size_t n = wellFormedPrefix(p, end, complete);
        if (complete)
            out.append(reinterpret_cast<const char*>(p), n);
        else
            appendUtf8(out, 0xFFFD);
        p += n == 0 ? 1 : n;
    }
}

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
