#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quarnel {

// Where the search for a line end stopped.
struct LineEndSearch {
    const char* stop; // the LF or CR, or `end` when there is none
    bool found;
    bool ascii; // no byte above 0x7F before `stop`
};

// Finds the first LF or CR in [p, end) and notes on the way whether the
// bytes before it are ASCII: sixteen bytes at a time where the processor
// allows, else eight. `asciiSoFar` carries the answer of an earlier search
// of the same line.
[[gnu::always_inline]] inline LineEndSearch findLineEnd(const char* p, const char* end, bool asciiSoFar = true) {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highBits = 0x8080808080808080ull;
    // High bit of every byte of w that is zero.
    auto zeroBytes = [](std::uint64_t w) { return (w - ones) & ~w & highBits; };
    std::uint64_t high = asciiSoFar ? 0 : highBits;
#ifdef __SSE2__
    while (end - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        auto upper = static_cast<unsigned>(_mm_movemask_epi8(v));
        __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                    _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
        if (auto hits = static_cast<unsigned>(_mm_movemask_epi8(ends))) {
            unsigned byte = static_cast<unsigned>(__builtin_ctz(hits));
            return {p + byte, true, high == 0 && (upper & ((1u << byte) - 1)) == 0};
        }
        if (upper) high = highBits;
        p += 16;
    }
#endif
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        // The lowest flagged byte is exact; only bytes above it can be false.
        std::uint64_t hits = zeroBytes(w ^ (ones * '\n')) | zeroBytes(w ^ (ones * '\r'));
        if (hits) {
            int byte = __builtin_ctzll(hits) / 8;
            std::uint64_t before = byte == 0 ? 0 : (~0ull >> (64 - 8 * byte));
            return {p + byte, true, ((high | (w & before)) & highBits) == 0};
        }
        high |= w;
        p += 8;
    }
    for (; p < end; ++p) {
        if (*p == '\n' || *p == '\r') return {p, true, (high & highBits) == 0};
        high |= static_cast<unsigned char>(*p) & 0x80u;
    }
    return {end, false, (high & highBits) == 0};
}

// The position after the line end at `stop` (LF, CR LF or CR) in [stop, end).
inline const char* afterLineEnd(const char* stop, const char* end) {
    if (stop == end) return end;
    if (*stop == '\r' && stop + 1 < end && stop[1] == '\n') return stop + 2;
    return stop + 1;
}

// A record of a GED file begins with a line of level 0: after any blanks or
// tabs, the digit 0 followed by a blank, a tab or the line's end ("0 @I1@
// INDI", "  0 TRLR", "0"; not "01 …" or "0x"), as the GED line parser reads
// a level. The reader's blocks and the readers of single records end at such
// a line, so that they agree with the scanner. The line starts at
// p; `end` is the end of what is known of it, which is the line's end only
// when `complete` (a "0" right before an unknown byte is not yet level 0).
inline bool levelZeroAt(const char* p, const char* end, bool complete = true) {
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    if (p == end || *p != '0') return false;
    if (++p == end) return complete;
    return *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r';
}
inline bool isLevelZeroLine(std::string_view line) {
    return levelZeroAt(line.data(), line.data() + line.size());
}

} // namespace quarnel
