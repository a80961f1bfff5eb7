#pragma once

// Text as Jet 4 stores it: UTF-16 code units, either as UCS-2 little-endian or
// in the "compressed Unicode" form (FF FE, then one byte per character) when
// every character lies in U+0001..U+00FF. The readers switch between one and
// two bytes per character at every byte 00 after FF FE, so a stored form that
// starts with FF FE holds no unit whose low byte is 00.

#include "runtime/Unicode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarnel::jet::text {

// Replaces `out` by the UTF-16 code units of the UTF-8 text `in`. Bad bytes
// become U+FFFD as everywhere (runtime/Unicode.h), so no input is refused.
inline void decodeUtf8(std::string_view in, std::u16string& out) {
    utf8ToUtf16(in, out);
}

// How a UTF-8 text is stored: measured first, so that the row or long-value
// page it goes to has its room ready, then written there straight from the
// UTF-8 (StoredWriter).
struct Stored {
    std::size_t units = 0;   // UTF-16 units kept
    std::size_t bytes = 0;   // bytes of the stored form
    std::size_t input = 0;   // UTF-8 bytes the kept units come from
    bool cut = false;        // the text had more than maxUnits units
    bool compressed = false; // FF FE, then one byte per character
    // Uncompressed, starting with U+FEFF: FF FE 00 before the UCS-2 units,
    // so that the readers do not take the character for the compressed form's
    // mark.
    bool marked = false;
    // Uncompressed, starting with U+FEFF and holding a unit whose low byte is
    // 00, which no stored form starting with FF FE can hold (every 00 byte
    // there switches the form): the first character is stored as U+2060 WORD
    // JOINER, the character Unicode gives for U+FEFF's zero-width no-break
    // use, and the text reads back with it.
    bool joined = false;
};

// Measures the UTF-8 text `in` as stored: at most `maxUnits` UTF-16 units
// (a character of two units is kept whole or not at all), compressed when
// every kept character lies in U+0001..U+00FF and there are at most
// `compressLimit` of them. Plain ASCII is scanned eight bytes at a time.
Stored measure(std::string_view in, std::size_t maxUnits, std::size_t compressLimit);

// Writes the whole stored form that measure() gave for `in` at `out`.
void store(std::string_view in, const Stored& stored, std::uint8_t* out);

// Writes the stored form that measure() gave for `in`, in pieces of any size
// (a long value's chain splits it over pages, even inside a character).
class StoredWriter {
public:
    StoredWriter(std::string_view in, const Stored& stored);
    // Writes the next `n` bytes of the stored form at `out`.
    void write(std::uint8_t* out, std::size_t n);

private:
    const unsigned char* p;
    const unsigned char* end;
    Stored form;
    std::size_t header = 0;  // bytes of the prefix still to write
    std::uint8_t prefix[3] = {};
    std::size_t prefixAt = 0;
    int pending = -1; // high byte of a unit whose low byte was written
    char16_t low = 0; // second unit of a pair still to write
    bool first = true;
};

// How many leading units make up at most `maxUnits` units without splitting a
// surrogate pair.
inline std::size_t cutLength(std::u16string_view units, std::size_t maxUnits) {
    return cutUnits(units, maxUnits);
}

} // namespace quarnel::jet::text
