#include "platform/jet/JetText.h"

namespace quarnel::jet::text {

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

} // namespace quarnel::jet::text
