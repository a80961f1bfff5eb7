#include "Utf16.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quarnel::spreadsheet {

namespace {

constexpr char32_t Replacement = 0xFFFD;

// Decodes one UTF-8 sequence at s[i] and advances i past it; overlong forms,
// surrogates and values past U+10FFFF are refused like a stray byte.
char32_t decodeOne(std::string_view s, std::size_t& i) {
    unsigned char lead = static_cast<unsigned char>(s[i]);
    ++i;
    if (lead < 0x80) return lead;
    int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4) return Replacement;
    char32_t c = lead & (0x3F >> (length - 1));
    for (int k = 1; k < length; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return Replacement;
        c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        ++i;
    }
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return Replacement;
    return c;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::size_t utf8PrefixOfUnits(std::string_view utf8, std::size_t units) {
    // Never more units than bytes: a text short enough in bytes is whole.
    if (utf8.size() <= units) return utf8.size();
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t next = i;
        std::size_t width = decodeOne(utf8, next) >= 0x10000 ? 2 : 1;
        if (used + width > units) break;
        used += width;
        i = next;
    }
    return i;
}

std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    toUtf16(utf8, out);
    return out;
}

void toUtf16(std::string_view utf8, std::u16string& out) {
    out.resize(utf8.size()); // never more units than bytes
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        // Most cell texts are ASCII: eight bytes at a time while they are.
        while (utf8.size() - i >= 8) {
            std::uint64_t w;
            std::memcpy(&w, utf8.data() + i, 8);
            if (w & 0x8080808080808080ull) break;
#ifdef __SSE2__
            __m128i units = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(w)),
                                              _mm_setzero_si128());
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + n), units);
#else
            for (int k = 0; k < 8; ++k)
                out[n + k] = static_cast<char16_t>((w >> (8 * k)) & 0x7F);
#endif
            n += 8;
            i += 8;
        }
        if (i == utf8.size()) break;
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            out[n++] = static_cast<char16_t>(utf8[i++]);
            continue;
        }
        char32_t c = decodeOne(utf8, i);
        if (c < 0x10000) {
            out[n++] = static_cast<char16_t>(c);
        } else {
            c -= 0x10000;
            out[n++] = static_cast<char16_t>(0xD800 + (c >> 10));
            out[n++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    }
    out.resize(n);
}

std::string toUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (isHighSurrogate(utf16[i]) && i + 1 < utf16.size() && isLowSurrogate(utf16[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (isHighSurrogate(utf16[i]) || isLowSurrogate(utf16[i])) {
            c = Replacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

} // namespace quarnel::spreadsheet
