#include "platform/jet/JetText.h"

namespace quarnel::jet::text {

namespace {

constexpr char16_t Replacement = 0xFFFD;

// The length of the UTF-8 sequence that starts with `lead`, 0 for a byte that
// cannot start one.
int sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Decodes one multi-byte sequence of `length` bytes at `p` (length 2..4);
// returns false when it is malformed, overlong or a surrogate.
bool decodeSequence(const unsigned char* p, int length, char32_t& cp) {
    cp = p[0] & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
    if (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
    return true;
}

} // namespace

void decodeUtf8(std::string_view in, std::u16string& out) {
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const auto* end = p + in.size();
    while (p < end) {
        if (*p < 0x80) {
            out.push_back(*p++);
            continue;
        }
        int length = sequenceLength(*p);
        char32_t cp = 0;
        if (length == 0 || end - p < length || !decodeSequence(p, length, cp)) {
            out.push_back(Replacement);
            ++p;
            continue;
        }
        p += length;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
}

bool compressible(std::u16string_view units) {
    for (char16_t u : units)
        if (u == 0 || u > 0xFF) return false;
    return true;
}

std::size_t encode(std::u16string_view units, bool compress, std::uint8_t* out) {
    if (units.empty()) return 0;
    if (compress) {
        out[0] = 0xFF;
        out[1] = 0xFE;
        for (std::size_t i = 0; i < units.size(); ++i)
            out[2 + i] = static_cast<std::uint8_t>(units[i]);
        return units.size() + 2;
    }
    std::size_t at = 0;
    if (units[0] == 0xFEFF) {
        // UCS-2 starting with FF FE would read as the compressed form; the
        // compressed form switching to two bytes per character at once says
        // the same without that doubt.
        out[0] = 0xFF;
        out[1] = 0xFE;
        out[2] = 0x00;
        at = 3;
    }
    for (char16_t u : units) {
        out[at++] = static_cast<std::uint8_t>(u);
        out[at++] = static_cast<std::uint8_t>(u >> 8);
    }
    return at;
}

Encoded encodeUtf8(std::string_view in, std::size_t maxUnits, std::size_t compressLimit,
                   ValueBytes& out, std::u16string& scratch) {
    // Latin-1 pass: ASCII (without NUL) and the two-byte sequences C2/C3 xx
    // are one byte each in the compressed form.
    out.resize(in.size() + 2);
    std::uint8_t* o = out.data() + 2;
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const auto* end = p + in.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b - 1u < 0x7Fu) {
            *o++ = b;
            ++p;
        } else if ((b == 0xC2 || b == 0xC3) && end - p > 1 && (p[1] & 0xC0) == 0x80) {
            *o++ = static_cast<std::uint8_t>(((b & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else {
            break;
        }
    }
    if (p == end) {
        Encoded e{static_cast<std::size_t>(o - (out.data() + 2)), false};
        if (e.units > maxUnits) {
            e.units = maxUnits;
            e.cut = true;
        }
        if (e.units <= compressLimit) {
            if (e.units == 0) {
                out.clear();
                return e;
            }
            out[0] = 0xFF;
            out[1] = 0xFE;
            out.resize(e.units + 2);
            return e;
        }
    }
    decodeUtf8(in, scratch);
    Encoded e{cutLength(scratch, maxUnits), false};
    if (e.units < scratch.size()) {
        scratch.resize(e.units);
        e.cut = true;
    }
    const bool compress = scratch.size() <= compressLimit && compressible(scratch);
    out.resize(encodedSize(scratch, compress));
    encode(scratch, compress, out.data());
    return e;
}

std::size_t cutLength(std::u16string_view units, std::size_t maxUnits) {
    if (units.size() <= maxUnits) return units.size();
    std::size_t n = maxUnits;
    if (n > 0 && units[n - 1] >= 0xD800 && units[n - 1] <= 0xDBFF) --n;
    return n;
}

} // namespace quarnel::jet::text
