#include "platform/jet/JetText.h"

#include <algorithm>
#include <cstring>

namespace quarnel::jet::text {

namespace {

constexpr std::uint64_t HighBits = 0x8080808080808080ull;
constexpr std::uint64_t LowBits = 0x0101010101010101ull;

// Whether eight bytes are all ASCII and none is NUL.
bool plainAscii(std::uint64_t w) {
    return ((w & HighBits) | ((w - LowBits) & ~w & HighBits)) == 0;
}

// Writes `n` characters of compressed text from the UTF-8 at `p`: every
// character is ASCII or a sequence C2/C3 xx, and eight ASCII bytes are copied
// at a time. Returns where the input stops.
const unsigned char* storeLatin1(const unsigned char* p, std::uint8_t* out, std::size_t n) {
    while (n > 0) {
        if (n >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            if ((w & HighBits) == 0) {
                std::memcpy(out, p, 8);
                out += 8;
                p += 8;
                n -= 8;
                continue;
            }
        }
        const unsigned char b = *p;
        if (b < 0x80) {
            *out++ = b;
            ++p;
        } else {
            *out++ = static_cast<std::uint8_t>(((b & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        }
        --n;
    }
    return p;
}

} // namespace

Stored measure(std::string_view in, std::size_t maxUnits, std::size_t compressLimit) {
    const auto* begin = reinterpret_cast<const unsigned char*>(in.data());
    const auto* end = begin + in.size();
    const auto* p = begin;
    // Plain ASCII, the common case: one unit per byte, eight bytes at a time.
    const auto* asciiEnd = begin + std::min(in.size(), maxUnits);
    while (asciiEnd - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        if (!plainAscii(w)) break;
        p += 8;
    }
    while (p < asciiEnd && *p - 1u < 0x7Fu)
        ++p;
    std::size_t units = static_cast<std::size_t>(p - begin);
    // Then Latin-1, the next most common: ASCII and the sequences C2/C3 xx,
    // one unit each.
    while (p < end && units < maxUnits) {
        if (*p - 1u < 0x7Fu) {
            ++p;
        } else if ((*p == 0xC2 || *p == 0xC3) && end - p > 1 && (p[1] & 0xC0) == 0x80) {
            p += 2;
        } else {
            break;
        }
        ++units;
    }
    bool narrow = true; // every unit in 1..FF
    bool low00 = false; // a unit whose low byte is 00
    while (p < end && units < maxUnits) {
        const unsigned char* at = p;
        const char32_t cp = nextCodePoint(p, end);
        const std::size_t n = cp >= 0x10000 ? 2 : 1;
        if (units + n > maxUnits) {
            p = at;
            break;
        }
        if (cp == 0 || cp > 0xFF) narrow = false;
        if (n == 2)
            low00 = low00 || (highSurrogateOf(cp) & 0xFF) == 0 || (lowSurrogateOf(cp) & 0xFF) == 0;
        else
            low00 = low00 || (cp & 0xFF) == 0;
        units += n;
    }
    Stored s;
    s.units = units;
    s.input = static_cast<std::size_t>(p - begin);
    s.cut = p < end;
    if (units == 0) return s;
    s.compressed = narrow && units <= compressLimit;
    if (s.compressed) {
        s.bytes = units + 2;
        return s;
    }
    const auto* first = begin;
    const bool mark = nextCodePoint(first, end) == 0xFEFF;
    s.joined = mark && low00;
    s.marked = mark && !low00;
    s.bytes = units * 2 + (s.marked ? 3 : 0);
    return s;
}

void store(std::string_view in, const Stored& stored, std::uint8_t* out) {
    if (stored.compressed) {
        out[0] = 0xFF;
        out[1] = 0xFE;
        // Plain ASCII is its own compressed form.
        if (stored.input == stored.units)
            std::memcpy(out + 2, in.data(), stored.units);
        else
            storeLatin1(reinterpret_cast<const unsigned char*>(in.data()), out + 2, stored.units);
        return;
    }
    StoredWriter(in, stored).write(out, stored.bytes);
}

StoredWriter::StoredWriter(std::string_view in, const Stored& stored)
    : p(reinterpret_cast<const unsigned char*>(in.data())), end(p + stored.input), form(stored) {
    if (stored.compressed || stored.marked) {
        prefix[0] = 0xFF;
        prefix[1] = 0xFE;
        header = stored.compressed ? 2 : 3;
    }
}

void StoredWriter::write(std::uint8_t* out, std::size_t n) {
    while (n > 0 && prefixAt < header) {
        *out++ = prefix[prefixAt++];
        --n;
    }
    if (n > 0 && pending >= 0) {
        *out++ = static_cast<std::uint8_t>(pending);
        pending = -1;
        --n;
    }
    if (form.compressed) {
        p = storeLatin1(p, out, n);
        return;
    }
    while (n > 0) {
        if (low == 0 && !(first && form.joined) && n >= 2 && p < end && *p - 1u < 0x7Fu) {
            // ASCII widened to UCS-2.
            *out++ = *p++;
            *out++ = 0;
            n -= 2;
            first = false;
            continue;
        }
        char16_t u;
        if (low != 0) {
            u = low;
            low = 0;
        } else {
            const char32_t cp = nextCodePoint(p, end);
            if (cp >= 0x10000) {
                u = highSurrogateOf(cp);
                low = lowSurrogateOf(cp);
            } else {
                u = static_cast<char16_t>(cp);
            }
            if (first && form.joined) u = 0x2060;
            first = false;
        }
        *out++ = static_cast<std::uint8_t>(u);
        if (--n == 0) {
            pending = u >> 8;
            return;
        }
        *out++ = static_cast<std::uint8_t>(u >> 8);
        --n;
    }
}

} // namespace quarnel::jet::text
