#pragma once

#include "InputEncoding.h"
#include "TextDecoder.h"
#include "Utf16Transcoder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarnel {

// Up to `size` bytes at `offset` of a file that had `fileSize` bytes when it
// was first read: fewer mean it was cut short since, and what stood in the
// lost part would be missing without a word (LineReader::cutShort, 62). A
// read error raises 57.
std::size_t readAt(int fd, void* into, std::size_t size, std::uint64_t offset,
                   std::uint64_t fileSize);

// The decoded lines of one record of a file, from its byte offset on, read a
// piece at a time: for the records a first pass found, read again when they
// are asked for. The lines are those of LineReader: the same line ends (LF,
// CR LF, a lone CR), the same character sets and transcoding, the same limit
// of LineReader::maxLineLength bytes a line, and ASCII lines handed out as
// they stand. A longer line raises 7, naming the record by `id`.
class LinesFrom {
public:
    // `head`: the first bytes from `offset` on, read already (it must stay
    // as it is until the next call of next()); `id`: the record's.
    LinesFrom(int fd, std::uint64_t fileSize, std::uint64_t offset, InputEncoding encoding,
              std::string_view head, std::string_view id);

    // The next line without its line end; the view stays valid until the
    // next call.
    bool next(std::string_view& line);

private:
    [[noreturn]] void tooLong() const;
    std::string_view decoded(std::size_t end, bool ascii);
    void more();
    void roomFor(std::size_t more);

    int fd_;
    std::uint64_t fileSize_;
    std::uint64_t offset_;
    TextDecoder decoder_;
    std::optional<Utf16Transcoder> utf16_;
    std::string_view head_;
    std::string_view id_;
    std::array<char, 64 << 10> piece_;
    std::size_t readSize_ = 4 << 10;
    std::string raw_;  // UTF-16 bytes not yet transcoded
    std::string text_; // bytes read (UTF-8 for UTF-16 input)
    std::size_t start_ = 0;
    std::size_t scanned_ = 0;    // bytes before it hold no line end after start_
    bool scannedAscii_ = true;   // and none above 0x7F
    bool end_ = false;
    std::string scratch_;
};

} // namespace quarnel
