#include "Utf16Transcoder.h"

#include "Unicode.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace quarnel {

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
            if (isLowSurrogate(unit)) {
                o = putUtf8(o, joinSurrogates(pendingHigh_, unit));
                pendingHigh_ = 0;
                continue;
            }
            o = putUtf8(o, replacementCharacter);
            pendingHigh_ = 0;
        }
        if (isHighSurrogate(unit))
            pendingHigh_ = unit;
        else
            o = putUtf8(o, isLowSurrogate(unit) ? replacementCharacter : unit);
    }
    return {static_cast<std::size_t>(p - in), static_cast<std::size_t>(o - out)};
}

std::size_t Utf16Transcoder::finish(char* out) {
    if (!pendingHigh_) return 0;
    pendingHigh_ = 0;
    return static_cast<std::size_t>(putUtf8(out, replacementCharacter) - out);
}

} // namespace quarnel
