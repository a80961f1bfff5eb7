#include "SharedStrings.h"

#include "RecordStream.h"
#include "platform/spreadsheet/Utf16.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quarnel::spreadsheet::biff8 {

namespace {

constexpr std::uint16_t Sst = 0x00FC;
constexpr std::uint16_t Continue = 0x003C;
constexpr std::uint16_t ExtSst = 0x00FF;
constexpr std::size_t MaxBuckets = 128;

// Where a bucket's first text starts, for EXTSST.
struct BucketStart {
    std::uint32_t streamPosition;
    std::uint16_t offsetInRecord;
};

void nextContinue(RecordStream& out) {
    out.end();
    out.begin(Continue);
}

// Bytes the first piece of a text needs in the current record: its length and
// option bytes and its first character (both halves of a pair).
std::size_t firstPieceSize(std::u16string_view text, bool oneByte) {
    if (text.empty()) return 3;
    if (oneByte) return 4;
    return isHighSurrogate(text[0]) ? 7 : 5;
}

// How many of the characters from `from` fit into `room` bytes, without
// ending between the halves of a surrogate pair.
std::size_t piece(std::u16string_view text, std::size_t from, std::size_t room, bool oneByte) {
    return cutUnits(text.substr(from), oneByte ? room : room / 2);
}

void writeText(RecordStream& out, std::u16string_view text, bool oneByte) {
    char* head = put16(out.extend(3), static_cast<std::uint16_t>(text.size()));
    *head = oneByte ? 0 : 1;
    std::size_t done = 0;
    for (;;) {
        std::size_t n = piece(text, done, out.room(), oneByte);
        characters(out, text.substr(done, n), oneByte);
        done += n;
        if (done == text.size()) return;
        nextContinue(out);
        out.u8(oneByte ? 0 : 1);
    }
}

std::size_t textsPerBucket(std::size_t count) {
    return std::max<std::size_t>(8, (count + MaxBuckets - 1) / MaxBuckets);
}

void writeExtSst(RecordStream& out, std::size_t perBucket,
                 const std::vector<BucketStart>& buckets) {
    out.begin(ExtSst);
    out.u16(static_cast<std::uint16_t>(perBucket));
    for (const BucketStart& b : buckets) {
        out.u32(b.streamPosition);
        out.u16(b.offsetInRecord);
        out.u16(0);
    }
    out.end();
}

// FNV-1a over the UTF-16 units, its bits mixed at the end since the table
// uses the low ones: a few instructions per unit for the many short texts.
std::uint32_t textHash(std::u16string_view text) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (char16_t unit : text)
        h = (h ^ unit) * 0x100000001B3ull;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

std::uint64_t load64(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

std::uint64_t load32(const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// The UTF-8 bytes eight at a time; the last word overlaps the one before it
// rather than take the bytes one by one, the length in the seed keeping
// the overlap from making two texts alike.
std::uint32_t bytesHash(std::string_view text) {
    const char* p = text.data();
    std::size_t n = text.size();
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    auto mix = [&h](std::uint64_t w) {
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
    };
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8)
            mix(load64(p + i));
        mix(load64(p + n - 8));
    } else if (n >= 4) {
        mix(load32(p) | (load32(p + n - 4) << 32));
    } else if (n > 0) {
        auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
        mix(byte(0) | (byte(n / 2) << 8) | (byte(n - 1) << 16));
    }
    h *= 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

} // namespace

std::uint32_t SharedStrings::find(std::string_view utf8) const {
    if (remembered_.empty() || utf8.size() > LongestRemembered) return NotFound;
    const Remembered& r = remembered_[bytesHash(utf8) & (RememberedCount - 1)];
    if (r.length != utf8.size() || std::memcmp(r.bytes, utf8.data(), utf8.size()) != 0)
        return NotFound;
    return r.index;
}

std::uint32_t SharedStrings::add(std::u16string_view text, std::string_view utf8) {
    std::uint32_t index = add(text);
    if (utf8.size() > LongestRemembered) return index;
    if (remembered_.empty()) remembered_.resize(RememberedCount);
    Remembered& r = remembered_[bytesHash(utf8) & (RememberedCount - 1)];
    r.index = index;
    r.length = static_cast<std::uint8_t>(utf8.size());
    std::memcpy(r.bytes, utf8.data(), utf8.size());
    return index;
}

std::uint32_t SharedStrings::add(std::u16string_view text) {
    if (2 * (spans_.size() + 1) > slots_.size()) grow();
    std::uint32_t hash = textHash(text);
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        std::uint64_t slot = slots_[i];
        auto index = static_cast<std::uint32_t>(slot);
        if (index == 0) {
            spans_.push_back({pool_.size(), text.size()});
            pool_ += text;
            slots_[i] = (std::uint64_t{hash} << 32) | spans_.size();
            return static_cast<std::uint32_t>(spans_.size() - 1);
        }
        if ((slot >> 32) == hash && (*this)[index - 1] == text) return index - 1;
    }
}

void SharedStrings::grow() {
    std::vector<std::uint64_t> slots(std::max<std::size_t>(1024, 2 * slots_.size()), 0);
    std::size_t mask = slots.size() - 1;
    for (std::uint64_t slot : slots_) {
        if (static_cast<std::uint32_t>(slot) == 0) continue;
        std::size_t i = (slot >> 32) & mask;
        while (slots[i] != 0)
            i = (i + 1) & mask;
        slots[i] = slot;
    }
    slots_ = std::move(slots);
}

void writeSharedStrings(RecordStream& out, const SharedStrings& strings, std::uint32_t references) {
    std::size_t perBucket = textsPerBucket(strings.size());
    std::vector<BucketStart> buckets;
    out.begin(Sst);
    out.u32(references);
    out.u32(static_cast<std::uint32_t>(strings.size()));
    for (std::uint32_t i = 0; i < strings.size(); ++i) {
        std::u16string_view text = strings[i];
        bool oneByte = fitsOneByte(text);
        if (out.room() < firstPieceSize(text, oneByte)) nextContinue(out);
        if (i % perBucket == 0)
            buckets.push_back({static_cast<std::uint32_t>(out.position()),
                               static_cast<std::uint16_t>(out.offsetInRecord())});
        writeText(out, text, oneByte);
    }
    out.end();
    writeExtSst(out, perBucket, buckets);
}

} // namespace quarnel::spreadsheet::biff8
