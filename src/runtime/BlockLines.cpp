#include "BlockLines.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace quarnel {

namespace {

BlockLines::Masks classifyBytes(const char* bytes) {
    BlockLines::Masks m;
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

#if defined(__x86_64__) && defined(__GNUC__)
// As signed bytes, 0x80-0xBF are -128..-65 and 0xC2-0xDF are -62..-33: the
// masks of letters above 0x7F come from signed comparisons.

BlockLines::Masks classifySse2(const char* bytes) {
    auto load = [bytes](int i) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
    };
    __m128i v[4] = {load(0), load(1), load(2), load(3)};
    auto bits = [&v](auto test) {
        std::uint64_t mask = 0;
        for (int i = 0; i < 4; ++i)
            mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(test(v[i]))))
                    << (16 * i);
        return mask;
    };
    BlockLines::Masks m;
    m.lf = bits([](__m128i x) { return _mm_cmpeq_epi8(x, _mm_set1_epi8('\n')); });
    m.cr = bits([](__m128i x) { return _mm_cmpeq_epi8(x, _mm_set1_epi8('\r')); });
    m.high = bits([](__m128i x) { return x; });
    if (m.high == 0) return m;
    m.cont = bits([](__m128i x) { return _mm_cmplt_epi8(x, _mm_set1_epi8(-64)); });
    m.lead = bits([](__m128i x) {
        return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(-63)),
                             _mm_cmplt_epi8(x, _mm_set1_epi8(-32)));
    });
    return m;
}

[[gnu::target("avx2")]] std::uint64_t bits(__m256i low, __m256i high) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(low))) |
           static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(high))) << 32;
}

[[gnu::target("avx2")]] BlockLines::Masks classifyAvx2(const char* bytes) {
    __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
    BlockLines::Masks m;
    __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
    m.lf = bits(_mm256_cmpeq_epi8(v0, lf), _mm256_cmpeq_epi8(v1, lf));
    m.cr = bits(_mm256_cmpeq_epi8(v0, cr), _mm256_cmpeq_epi8(v1, cr));
    m.high = bits(v0, v1);
    if (m.high == 0) return m;
    __m256i contAbove = _mm256_set1_epi8(-64), leadFrom = _mm256_set1_epi8(-63),
            leadBelow = _mm256_set1_epi8(-32);
    m.cont = bits(_mm256_cmpgt_epi8(contAbove, v0), _mm256_cmpgt_epi8(contAbove, v1));
    m.lead =
        bits(_mm256_and_si256(_mm256_cmpgt_epi8(v0, leadFrom), _mm256_cmpgt_epi8(leadBelow, v0)),
             _mm256_and_si256(_mm256_cmpgt_epi8(v1, leadFrom), _mm256_cmpgt_epi8(leadBelow, v1)));
    return m;
}
#endif

BlockLines::Classify classifier(BlockLines::Vectors vectors) {
#if defined(__x86_64__) && defined(__GNUC__)
    // 64-byte vectors were tried too and made the whole export slower.
    using enum BlockLines::Vectors;
    if (vectors == Widest && __builtin_cpu_supports("avx2")) return classifyAvx2;
    if (vectors != None) return classifySse2;
#endif
    (void)vectors;
    return classifyBytes;
}

} // namespace

BlockLines::BlockLines(std::string_view block, TextDecoder decoder, Vectors vectors)
    : block_(block), p_(block.data()), end_(block.data() + block.size()), base_(block.data()), next_(block.data()),
      classify_(classifier(vectors)), decoder_(decoder), keepsUtf8_(decoder.keepsUtf8()) {}

bool BlockLines::nextChunk() {
    if (next_ >= end_) return false;
    base_ = next_;
    next_ += 64;
    Masks m;
    if (end_ - base_ >= 64) {
        m = classify_(base_);
    } else {
        // The last bytes, padded with NULs: no line end, nothing to decode.
        char padded[64] = {};
        std::memcpy(padded, base_, static_cast<std::size_t>(end_ - base_));
        m = classify_(padded);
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
