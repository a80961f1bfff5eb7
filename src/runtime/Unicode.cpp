#include "Unicode.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// The end of the whole words of eight ASCII bytes from p on: names and
// places are mostly ASCII, and a word is looked at at once.
const unsigned char* asciiWordsEnd(const unsigned char* p, const unsigned char* end) {
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        if (w & 0x8080808080808080ull) break;
        p += 8;
    }
    return p;
}

} // namespace

char32_t nextCodePoint(const unsigned char*& p, const unsigned char* end) {
    const unsigned char lead = *p;
    if (lead < 0x80) {
        ++p;
        return lead;
    }
    bool complete;
    const std::size_t n = wellFormedPrefix(p, end, complete);
    if (!complete) {
        p += n == 0 ? 1 : n;
        return replacementCharacter;
    }
    char32_t cp = lead & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i)
        cp = (cp << 6) | (p[i] & 0x3F);
    p += n;
    return cp;
}

bool isValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        p = asciiWordsEnd(p, end);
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

void appendUtf8Replacing(std::string& out, std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end)
        appendUtf8(out, nextCodePoint(p, end));
}

void utf8ToUtf16(std::string_view in, std::u16string& out) {
    out.resize(in.size()); // never more units than bytes
    char16_t* o = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const auto* end = p + in.size();
    while (p < end) {
        const unsigned char* ascii = asciiWordsEnd(p, end);
        for (; p < ascii; p += 8, o += 8) {
#ifdef __SSE2__
            __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                             _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
#else
            for (int k = 0; k < 8; ++k)
                o[k] = p[k];
#endif
        }
        if (p == end) break;
        char32_t c = nextCodePoint(p, end);
        if (c < 0x10000) {
            *o++ = static_cast<char16_t>(c);
        } else {
            *o++ = highSurrogateOf(c);
            *o++ = lowSurrogateOf(c);
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
}

char* putUtf8(char* out, char32_t cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

void appendUtf8(std::string& out, char32_t cp) {
    char bytes[maxUtf8Bytes];
    out.append(bytes, putUtf8(bytes, cp));
}

std::string utf16ToUtf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (isHighSurrogate(c) && i + 1 < units.size() && isLowSurrogate(units[i + 1]))
            c = joinSurrogates(c, units[++i]);
        else if (isHighSurrogate(c) || isLowSurrogate(c))
            c = replacementCharacter;
        appendUtf8(out, c);
    }
    return out;
}

std::size_t cutUnits(std::u16string_view units, std::size_t maxUnits) {
    if (units.size() <= maxUnits) return units.size();
    std::size_t n = maxUnits;
    if (n > 0 && isHighSurrogate(units[n - 1])) --n;
    return n;
}

std::size_t utf8PrefixOfBytes(std::string_view utf8, std::size_t bytes) {
    if (utf8.size() <= bytes) return utf8.size();
    // The first byte left out must start a character.
    while (bytes > 0 && (static_cast<unsigned char>(utf8[bytes]) & 0xC0) == 0x80)
        --bytes;
    return bytes;
}

std::size_t utf8PrefixOfUnits(std::string_view utf8, std::size_t units) {
    // Never more units than bytes: a text short enough in bytes is whole.
    if (utf8.size() <= units) return utf8.size();
    const auto* begin = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = begin + utf8.size();
    std::size_t used = 0;
    for (const unsigned char* p = begin; p < end;) {
        const unsigned char* next = p;
        std::size_t width = nextCodePoint(next, end) >= 0x10000 ? 2 : 1;
        if (used + width > units) return static_cast<std::size_t>(p - begin);
        used += width;
        p = next;
    }
    return utf8.size();
}

} // namespace quarnel
