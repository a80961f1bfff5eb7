#include "Utf16Transcoder.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace quarnel {

namespace {

char* put(char* out, char32_t cp) {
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

constexpr char32_t replacement = 0xFFFD;

bool isHigh(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLow(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

} // namespace

Utf16Transcoder::Step Utf16Transcoder::transcode(const unsigned char* in, std::size_t size,
                                                 char* out, std::size_t room) {
    const unsigned char* p = in;
    const unsigned char* end = in + (size & ~std::size_t{1});
    char* o = out;
    char* oEnd = out + room;
    // In ASCII text every other byte is zero: the byte that is not must
    // stay below 0x80.
    const bool sameOrder = bigEndian_ == (std::endian::native == std::endian::big);
    const std::uint64_t asciiMask = sameOrder ? 0xFF80FF80FF80FF80ull : 0x80FF80FF80FF80FFull;
    const int low = bigEndian_ ? 1 : 0;
    while (end - p >= 2 && oEnd - o >= static_cast<std::ptrdiff_t>(minRoom)) {
        if (pendingHigh_ == 0 && end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            if ((w & asciiMask) == 0) {
                o[0] = static_cast<char>(p[low]);
                o[1] = static_cast<char>(p[2 + low]);
                o[2] = static_cast<char>(p[4 + low]);
                o[3] = static_cast<char>(p[6 + low]);
                o += 4;
                p += 8;
                continue;
            }
        }
        auto unit = static_cast<char16_t>(bigEndian_ ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8));
        p += 2;
        if (pendingHigh_) {
            if (isLow(unit)) {
                o = put(o, 0x10000 + ((pendingHigh_ - 0xD800) << 10) + (unit - 0xDC00));
                pendingHigh_ = 0;
                continue;
            }
            o = put(o, replacement);
            pendingHigh_ = 0;
        }
        if (isHigh(unit))
            pendingHigh_ = unit;
        else
            o = put(o, isLow(unit) ? replacement : unit);
    }
    return {static_cast<std::size_t>(p - in), static_cast<std::size_t>(o - out)};
}

std::size_t Utf16Transcoder::finish(char* out) {
    if (!pendingHigh_) return 0;
    pendingHigh_ = 0;
    return static_cast<std::size_t>(put(out, replacement) - out);
}

} // namespace quarnel
