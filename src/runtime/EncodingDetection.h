#pragma once

#include "InputEncoding.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quarnel {

// Where the encoding of a GED file came from, in the order they are tried.
enum class EncodingSource {
    Chosen,          // given by the caller (ged-export --encoding)
    ByteOrderMark,   // EF BB BF, FF FE or FE FF
    LeadingBytes,    // UTF-16 without a mark: "0\0" or "\0" "0" at the start
    Header,          // the header's "1 CHAR" line
    BytesOverHeader, // the header names another set, but the bytes are UTF-8
    Default,         // nothing to go by
};

struct EncodingChoice {
    InputEncoding encoding = InputEncoding::Utf8OrWindows1252;
    EncodingSource source = EncodingSource::Default;
    std::size_t markLength = 0; // bytes of a byte-order mark to skip
    std::string declared;       // the value of the header's "1 CHAR" line, if any
};

// How much of the start of a file detection looks at: the header of any real
// file fits many times over.
inline constexpr std::size_t detectionWindow = 64 * 1024;

// Decides the encoding of a file from `head`, its first bytes (up to
// detectionWindow; `wholeFile` when that is all there is). In this order:
// 1. `chosen`, when given (UTF-16 takes its byte order from a mark or the
//    first bytes; a mark of the chosen encoding is skipped);
// 2. a byte-order mark: UTF-8, UTF-16 LE or BE;
// 3. a UTF-16 file without a mark, from a zero byte beside an ASCII byte in the
//    first two;
// 4. the "1 CHAR" line among the header lines (those before the second level-0
//    line), unless its set differs from UTF-8 while the bytes are valid UTF-8
//    with non-ASCII content: then the bytes win. "UNICODE" in a file that
//    reads as single bytes cannot mean UTF-16 and counts as no declaration;
// 5. otherwise each line as UTF-8 when valid, else Windows-1252.
EncodingChoice detectEncoding(std::string_view head, bool wholeFile,
                              std::optional<InputEncoding> chosen = std::nullopt);

// A German sentence naming the encoding and where it came from, for
// ged-export --verbose.
std::string describeEncoding(const EncodingChoice& choice);

} // namespace quarnel
