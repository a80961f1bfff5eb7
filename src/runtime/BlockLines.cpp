#include "BlockLines.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quarnel {

namespace {

// Bit masks of 64 bytes: bit i stands for byte i.
struct ChunkMasks {
    std::uint64_t lf = 0;
    std::uint64_t cr = 0;
    std::uint64_t high = 0; // above 0x7F
    std::uint64_t lead = 0; // 0xC2-0xDF: the first byte of a two-byte letter
    std::uint64_t cont = 0; // 0x80-0xBF: a continuation byte
};

#ifdef __SSE2__
std::uint64_t bits(__m128i a, __m128i b, __m128i c, __m128i d) {
    auto mask = [](__m128i v) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v)));
    };
    return mask(a) | mask(b) << 16 | mask(c) << 32 | mask(d) << 48;
}

ChunkMasks classify(const char* bytes) {
    auto load = [bytes](int i) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
    };
    __m128i v0 = load(0), v1 = load(1), v2 = load(2), v3 = load(3);
    auto lf = [](__m128i v) { return _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')); };
    auto cr = [](__m128i v) { return _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')); };
    ChunkMasks m;
    m.lf = bits(lf(v0), lf(v1), lf(v2), lf(v3));
    m.cr = bits(cr(v0), cr(v1), cr(v2), cr(v3));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(v0, v1), _mm_or_si128(v2, v3))) == 0) return m;
    m.high = bits(v0, v1, v2, v3);
    // As signed bytes: 0x80-0xBF are -128..-65, 0xC2-0xDF are -62..-33.
    auto cont = [](__m128i v) { return _mm_cmplt_epi8(v, _mm_set1_epi8(-64)); };
    auto lead = [](__m128i v) {
        return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-63)),
                             _mm_cmplt_epi8(v, _mm_set1_epi8(-32)));
    };
    m.cont = bits(cont(v0), cont(v1), cont(v2), cont(v3));
    m.lead = bits(lead(v0), lead(v1), lead(v2), lead(v3));
    return m;
}
#else
ChunkMasks classify(const char* bytes) {
    ChunkMasks m;
    for (int i = 0; i < 64; ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        std::uint64_t bit = 1ull << i;
        if (b == '\n') m.lf |= bit;
        if (b == '\r') m.cr |= bit;
        if (b >= 0x80) m.high |= bit;
        if (b >= 0xC2 && b <= 0xDF) m.lead |= bit;
        if (b >= 0x80 && b <= 0xBF) m.cont |= bit;
    }
    return m;
}
#endif

} // namespace

bool BlockLines::nextChunk() {
    if (next_ >= end_) return false;
    base_ = next_;
    next_ += 64;
    ChunkMasks m;
    if (end_ - base_ >= 64) {
        m = classify(base_);
    } else {
        // The last bytes, padded with NULs: no line end, nothing to decode.
        char padded[64] = {};
        std::memcpy(padded, base_, static_cast<std::size_t>(end_ - base_));
        m = classify(padded);
    }
    // An LF right after a CR belongs to it.
    ends_ = m.cr | (m.lf & ~((m.cr << 1) | crCarry_));
    bool lfAfter = next_ < end_ && *next_ == '\n';
    crLf_ = m.cr & ((m.lf >> 1) | static_cast<std::uint64_t>(lfAfter) << 63);
    crCarry_ = m.cr >> 63;
    if (!keepsUtf8_) {
        marks_ = m.high;
        return true;
    }
    // Every lead byte must be followed by a continuation byte and every
    // continuation byte preceded by a lead byte; other high bytes are marked.
    std::uint64_t leadBefore = (m.lead << 1) | carry_;
    marks_ = (m.high & ~(m.lead | m.cont)) | (m.cont ^ leadBefore);
    carry_ = m.lead >> 63;
    return true;
}

} // namespace quarnel
